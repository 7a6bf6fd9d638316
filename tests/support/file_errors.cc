/*
 * Runs a conversion that has to fail and checks the error's text, the path it names and that as
 * many files are open afterwards as before.
 */
#include "file_errors.h"

#include <gtest/gtest.h>

#include "quarvell/convert.h"
#include "quarvell/io_error.h"
#include "test_files.h"

namespace quarvell {

const std::string testing::kSmallHex =
    testing::Record(0, 0, {1, 2, 3, 0, 4, 5, 6, 0}) + testing::kEndOfFile;

void testing::ExpectConversionFailure(const std::filesystem::path& input,
                                      const std::filesystem::path& output, const std::string& text,
                                      const std::filesystem::path& failedPath,
                                      const FileSeams& seams) {
  // Taken before the call, so that files the test process already holds open do not count as left
  // behind.
  const int openBefore = OpenFileCount();
  try {
    ConvertHexFile(seams, input, output);
    ADD_FAILURE() << "no error for " << input << " -> " << output;
  } catch (const IoError& error) {
    EXPECT_EQ(error.what(), text);
    EXPECT_EQ(error.path(), failedPath);
  }
  EXPECT_EQ(OpenFileCount(), openBefore);
}

}  // namespace quarvell

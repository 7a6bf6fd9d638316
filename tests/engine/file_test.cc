/*
 * Checks what a conversion does with its files when something goes wrong: the text a failure
 * carries, the path it is laid to, and what is left on disk afterwards. The cases build a
 * temporary folder, run a conversion or open its input and output classes directly, then read the
 * files back, since a right message over a damaged file would still be a failure. The input is
 * opened before the output, so a bad input must not cost an earlier image. Where a failure cannot
 * be had from the file system on demand, a replaced close function supplies it.
 */
#include <gtest/gtest.h>

#include "file_errors.h"
#include "file_layer.h"
#include "io_codes.h"
#include "quarvell/convert.h"
#include "quarvell/decode.h"
#include "quarvell/io_error.h"
#include "test_files.h"

// In the helpers' namespace, whose names the cases use throughout.
namespace quarvell::testing {
namespace {

namespace fs = std::filesystem;

TEST(FileErrors, Texts) {
  const std::pair<int, const char*> table[] = {{2, "File not found"},
                                               {3, "Invalid filename"},
                                               {4, "Too many open files"},
                                               {5, "File access denied"},
                                               {100, "Read beyond end of file"},
                                               {101, "Disk full"},
                                               {106, "Invalid numeric input"},
                                               {32, "I/O error 32"},
                                               {0, "I/O error 0"}};
  // Codes 32 and 0 are not in the table and fall back to their number. EXPECT_STREQ compares the
  // characters; a comparison of the two pointers would prove nothing.
  for (const auto& [code, text] : table) EXPECT_STREQ(IoError(code, "f").what(), text);
  // The table's text stays first; a system code outside the table keeps its
  // number, even one that is also a table code.
  EXPECT_EQ(IoError::Explained(3, "x", "no such folder").what(),
            std::string("Invalid filename (no such folder)"));
  EXPECT_EQ(IoError::Unlisted(5, "x", "Input/output error").what(),
            std::string("I/O error 5 (Input/output error)"));
  EXPECT_EQ(IoError::InSystemWords(32, "x", "Broken pipe").what(), std::string("Broken pipe"));
  // Shares its code with the refusal of a second writer further down; the words in parentheses
  // tell the two apart.
  EXPECT_EQ(IoError::OutputIsInput("x").code(), 32);
}

TEST(FullPath, IsTheNameInTheCurrentFolderAndNothingForNoName) {
  const fs::path folder = fs::current_path();
  const std::pair<fs::path, fs::path> cases[] = {
      {"fw.hex", folder / "fw.hex"},
      {folder / "fw.hex", folder / "fw.hex"},
      {"", ""},
  };
  // Compared as native strings, because path equality goes by elements and would take a doubled
  // separator for a single one.
  for (const auto& [name, full] : cases) EXPECT_EQ(FullPath(name).native(), full.native()) << name;
}

TEST(FileErrors, InputThatCannotBeOpenedLeavesTheOutputUntouched) {
  const TempDir dir;
  fs::create_directory(dir / "folder");
  // Content that no conversion writes, so that an output emptied or rewritten before the input was
  // found bad would show.
  WriteFile(dir / "out.bin", "keep");
  ExpectConversionFailure(dir / "missing.hex", dir / "out.bin", "File not found",
                          dir / "missing.hex");
  ExpectConversionFailure(dir / "nowhere" / "in.hex", dir / "out.bin",
                          "Invalid filename (no such folder)", dir / "nowhere" / "in.hex");
  ExpectConversionFailure(dir / "folder", dir / "out.bin",
                          "File access denied (a folder, not a file)", dir / "folder");
  EXPECT_EQ(ReadFile(dir / "out.bin"), "keep");
}

TEST(FileErrors, OutputThatCannotBeCreated) {
  const TempDir dir;
  WriteFile(dir / "in.hex", kSmallHex);
  fs::create_directory(dir / "folder");
  // A name that ends in a separator is a folder's, whether or not it exists.
  const std::pair<fs::path, const char*> cases[] = {
      {dir / "folder", "File access denied (a folder, not a file)"},
      {dir / "folder/", "File access denied (a folder, not a file)"},
      {dir / "nowhere" / "out.bin", "Invalid filename (no such folder)"},
      {dir / "nowhere/", "Invalid filename (no such folder)"},
  };
  for (const auto& [output, text] : cases)
    ExpectConversionFailure(dir / "in.hex", output, text, output);
  // The refusal must neither remove the folder it names nor create the missing one on the way.
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

TEST(FileErrors, InputNamedAsOutputByNameOrHardLinkIsRefusedUntouched) {
  const TempDir dir;
  WriteFile(dir / "in.hex", kSmallHex);
  // A hard link is the same file under an unrelated name, so a comparison of paths alone cannot
  // find it out.
  fs::create_hard_link(dir / "in.hex", dir / "hard.bin");
  for (const char* output : {"in.hex", "hard.bin"}) {
    ExpectConversionFailure(dir / "in.hex", dir / output,
                            "I/O error 32 (the output is the input file)", dir / output);
    // Opening an output empties it, so a refusal that came after the opening would show here, with
    // the message still right.
    EXPECT_EQ(ReadFile(dir / "in.hex"), kSmallHex) << output;
  }
}

TEST(FileErrors, SecondWriterOfAnOutputIsRefusedAndTheFirstsImageIsWhole) {
  const TempDir dir;
  WriteFile(dir / "in.hex", kSmallHex);
  const InputFile input(dir / "in.hex", kNoSeams);
  OutputFile first(dir / "out.bin", input);
  try {
    // Opened while the first writer still holds the file; the constructor itself has to throw.
    const OutputFile second(dir / "out.bin", input);
    ADD_FAILURE() << "a second writer was let in";
  } catch (const IoError& error) {
    EXPECT_EQ(error.what(), std::string("I/O error 32"));
  }
  // 11 is the length of the text without its terminating NUL. The first writer must work on as if
  // the second had not tried.
  first.Write("whole image", 11);
  first.Close();
  EXPECT_EQ(ReadFile(dir / "out.bin"), "whole image");
}

TEST(FileErrors, LongerEarlierOutputIsReplacedWhole) {
  // Emptied when opened: a tail of the longer image would follow the new one.
  const TempDir dir;
  WriteFile(dir / "in.hex", kSmallHex);
  // The new file has ten bytes, four of header and six of image, so 790 of these would remain if
  // the old content were kept.
  WriteFile(dir / "out.bin", std::string(800, '\x5A'));
  ConvertHexFile(dir / "in.hex", dir / "out.bin");
  EXPECT_EQ(testing::ReadBytes(dir / "out.bin"),
            (std::vector<std::uint8_t>{0, 0, 0, 6, 3, 2, 1, 6, 5, 4}));
}

TEST(FileErrors, ClosingIsPartOfTheWriteButNotOfTheRead) {
  // A failing close of the output is a failed write, whose image goes as a
  // short write's does; one of the input after it was read loses nothing.
  struct Case {
    const char* failingClose;
    bool converts;
  };
  for (const Case& c : {Case{"out.bin", false}, Case{"in.hex", true}}) {
    SCOPED_TRACE(c.failingClose);
    const TempDir dir;
    WriteFile(dir / "in.hex", kSmallHex);
    WriteFile(dir / "out.bin", "an older image");
    bool failed = false;
    FileSeams seams;
    seams.close = [&](std::intptr_t handle, const fs::path& path) {
      // Fails the first close of the chosen file and hands the others to the system, so that a
      // later close of the same path can still succeed.
      if (path != dir / c.failingClose || failed) return testing::CloseAsTheSystemDoes(handle);
      failed = true;
      return testing::CloseFailingAsDiskFull(handle);
    };
    if (c.converts) {
      ConvertHexFile(seams, dir / "in.hex", dir / "out.bin");
      EXPECT_EQ(testing::HeaderOf(dir / "out.bin"), 6u);
    } else {
      ExpectConversionFailure(dir / "in.hex", dir / "out.bin", "Disk full", dir / "out.bin", seams);
      // The older image is gone too: it was emptied when the output was opened, so there is
      // nothing to go back to.
      EXPECT_FALSE(fs::exists(dir / "out.bin"));
    }
    // Without this the converting case would pass even if the input's close did not go through the
    // seam at all.
    EXPECT_TRUE(failed);
    EXPECT_EQ(ReadFile(dir / "in.hex"), kSmallHex);
  }
}

TEST(FileErrors, RetryAfterAFailureWorks) {
  const TempDir dir;
  WriteFile(dir / "in.hex", kSmallHex);
  ExpectConversionFailure(dir / "in.hex", dir / "in.hex",
                          "I/O error 32 (the output is the input file)", dir / "in.hex");
  // Same process and same input: the refused attempt must leave neither an open handle nor state
  // that stops the next one.
  ConvertHexFile(dir / "in.hex", dir / "out.bin");
  EXPECT_EQ(testing::HeaderOf(dir / "out.bin"), 6u);
}

}  // namespace
}  // namespace quarvell::testing

#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "failure.h"
#include "quarvell/image.h"
#include "quarvell/info.h"
#include "quarvell/merge.h"
#include "quarvell/report.h"
#include "quarvell/verify.h"

namespace quarvell {

// "-" is the standard stream: standard input as INPUT, standard output as
// OUTPUT. "./-" names a file called "-".
inline bool IsStandardStream(const std::filesystem::path& file) { return file == "-"; }

// A command line as RunCli parsed it.
struct Command {
  std::string name;  // "convert", "decode", "info" or "verify"
  bool encode = false;
  bool verbose = false;
  bool strict = false;
  bool json = false;
  std::filesystem::path input;  // "-": standard input; verify's HEX
  std::filesystem::path output;  // as named, or the default; verify's IMAGE
  // Every INPUT in the order given, input the first: several are converted
  // into the one image OUTPUT.
  std::vector<std::filesystem::path> inputs;
  // OUTPUT is "-", or another name of the file that standard output writes
  // to: the image goes there, and what the user asked for to standard error.
  bool toStandardOutput = false;
  // Standard output is a terminal: info draws its memory map there.
  bool terminal = false;
};

// Where a command's report goes as the command runs: said in words
// (WordsReport) or gathered into the --json object (JsonReport). Every
// command takes the same road and tells its sink what happened on it.
class ReportSink {
 public:
  virtual ~ReportSink() = default;
  // The input is read; the output is not opened yet.
  virtual void Read(const ConversionReport& report) = 0;
  // --strict refused the input: nothing written.
  virtual void Refused(const ConversionReport& report) = 0;
  virtual void Converted(const ConversionReport& report) = 0;
  virtual void Decoded(const ImageFileSums& sums) = 0;
  // Inside the catch block, while failure points into the exception.
  virtual void Failed(const Failure& failure) = 0;
  // verify: how IMAGE compares, after Read was told of the conversion.
  virtual void Verified(const ImageVerification& verification) = 0;
  // The same three of a conversion of several inputs into one image.
  virtual void ReadInputs(const MergeReport& merge) = 0;
  virtual void RefusedInputs(const MergeReport& merge) = 0;
  virtual void ConvertedInputs(const MergeReport& merge) = 0;
  // What info found the file to hold.
  virtual void Informed(const FileInfo& info) = 0;
};

// The command line args (without the program name) as a Command; raises
// UsageError for one that quarvell-cli does not take.
Command ParseCommand(const std::vector<std::filesystem::path>& args);

// What convert writes to when no OUTPUT is named: INPUT with the extension
// .bin, formed on the path itself.
std::filesystem::path DefaultOutput(const std::filesystem::path& input);

}  // namespace quarvell

#include "command.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "names.h"
#include "quarvell/file.h"

namespace quarvell {
namespace {

// Whether the input, when it exists, is something other than a file or a
// folder (a pipe, a device), or is named among the system's devices: no place
// to put the image beside. A missing input is the engine's to report.
bool IsNoPlaceForTheOutput(const std::filesystem::path& input) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(input, error);
  if (!error && !std::filesystem::is_regular_file(status) && !std::filesystem::is_directory(status))
    return true;
  return IsDeviceName(input);
}

// An OUTPUT that names one of the system's devices is refused; "-" is
// standard output.
void CheckOutputIsNoDevice(const std::string& command, const std::filesystem::path& output) {
  if (IsStandardStream(output)) return;
  const std::string device = RefusedOutputDevice(output);
  if (!device.empty())
    throw UsageError{command + ": the OUTPUT " + ShownName(output) + " is the device " + device +
                     ", not a file: name a file, or '-' for standard output"};
}

void CheckOutputIsNamedWhereNeeded(const std::string& command,
                                   const std::vector<std::filesystem::path>& files) {
  if (files.size() > 1) {
    CheckOutputIsNoDevice(command, files[1]);
    return;
  }
  if (IsStandardStream(files[0]))
    throw UsageError{command + ": the INPUT is standard input: name the OUTPUT"};
  if (IsNoPlaceForTheOutput(files[0]))
    throw UsageError{command + ": " + ShownName(files[0]) +
                     " is not a regular file: name the OUTPUT"};
}

// info reads one FILE, standard input too, and writes nothing.
void CheckInfoFiles(const std::vector<std::filesystem::path>& files) {
  if (files.empty()) throw UsageError{"info needs a FILE"};
  if (files.size() > 1) throw UsageError{"too many files: " + ShownName(files[1])};
  if (files[0].empty()) throw UsageError{"info: the file name is empty"};
}

void CheckFiles(const Command& command, const std::vector<std::filesystem::path>& files) {
  if (command.name == "info") return CheckInfoFiles(files);
  const std::size_t least = command.name == "convert" ? 1 : 2;
  if (files.size() < least)
    throw UsageError{command.name + " needs " +
                     (least == 1 ? "an INPUT file" : "INPUT and OUTPUT")};
  if (files.size() > 2) throw UsageError{"too many files: " + ShownName(files[2])};
  if (command.json && command.verbose)
    throw UsageError{"convert: --json and --verbose exclude each other"};
  for (std::size_t index = 0; index < files.size(); ++index)
    if (files[index].empty())
      throw UsageError{command.name + ": the " + (index == 0 ? "input" : "output") +
                       " name is empty"};
  CheckOutputIsNamedWhereNeeded(command.name, files);
}

// convert with --output: every file named is an INPUT.
void CheckInputs(const Command& command, const std::vector<std::filesystem::path>& inputs) {
  if (inputs.empty()) throw UsageError{"convert needs an INPUT file"};
  if (command.json && command.verbose)
    throw UsageError{"convert: --json and --verbose exclude each other"};
  if (command.output.empty()) throw UsageError{"convert: the output name is empty"};
  std::size_t standardInputs = 0;
  for (const std::filesystem::path& input : inputs) {
    if (input.empty()) throw UsageError{"convert: an input name is empty"};
    standardInputs += IsStandardStream(input) ? 1 : 0;
  }
  if (standardInputs > 1) throw UsageError{"convert: standard input can be one INPUT only"};
  CheckOutputIsNoDevice(command.name, command.output);
}

void CheckVerifyFiles(const std::vector<std::filesystem::path>& files) {
  if (files.size() < 2) throw UsageError{"verify needs HEX and IMAGE"};
  if (files.size() > 2) throw UsageError{"too many files: " + ShownName(files[2])};
  for (std::size_t index = 0; index < files.size(); ++index)
    if (files[index].empty())
      throw UsageError{std::string("verify: the ") + (index == 0 ? "HEX" : "IMAGE") +
                       " name is empty"};
  if (IsStandardStream(files[0]) && IsStandardStream(files[1]))
    throw UsageError{"verify: HEX and IMAGE cannot both be standard input"};
}

// The files as the command takes them. Any name of the file that standard
// output writes to (/dev/stdout, a link to it, the file that it was
// redirected to) is the standard stream, so that a summary never goes into
// the image. Asked once: the answer is the system's.
void NameFiles(const std::vector<std::filesystem::path>& files, Command& command) {
  command.input = files[0];
  command.inputs = {files[0]};
  if (command.name == "info") return;
  command.output = files.size() > 1 ? files[1] : DefaultOutput(files[0]);
  command.toStandardOutput =
      IsStandardStream(command.output) || LeadsToStandardOutput(command.output);
}

// -o OUT, -oOUT, --output OUT and --output=OUT, as GNU programs take them:
// the name, when this argument is the option; arg moves past a name that
// follows it.
std::optional<std::filesystem::path> OutputOption(
    std::vector<std::filesystem::path>::const_iterator& arg,
    std::vector<std::filesystem::path>::const_iterator end) {
  using String = std::filesystem::path::string_type;
  const String& text = arg->native();
  const String shortName{'-', 'o'};
  const String longName{'-', '-', 'o', 'u', 't', 'p', 'u', 't'};
  if (text == shortName || text == longName) {
    if (++arg == end) throw UsageError{"convert: " + ShownName(text) + " needs the OUTPUT"};
    return *arg;
  }
  if (text.starts_with(longName + String(1, '='))) return text.substr(longName.size() + 1);
  if (text.starts_with(shortName)) return text.substr(shortName.size());
  return std::nullopt;
}

}  // namespace

Command ParseCommand(const std::vector<std::filesystem::path>& args) {
  Command command;
  command.name = ShownName(args.front());
  if (command.name != "convert" && command.name != "decode" && command.name != "info" &&
      command.name != "verify")
    throw UsageError{"unknown command '" + command.name + "'"};
  std::vector<std::filesystem::path> files;
  std::optional<std::filesystem::path> output;
  bool optionsEnded = false;
  for (auto arg = args.begin() + 1; arg != args.end(); ++arg) {
    const std::string text = ShownName(*arg);
    if (optionsEnded || text.size() < 2 || text.front() != '-') {
      files.push_back(*arg);
    } else if (text == "--") {
      optionsEnded = true;
    } else if ((command.name == "convert" || command.name == "verify") && text == "--encode") {
      command.encode = true;
    } else if (command.name == "convert" && text == "--verbose") {
      command.verbose = true;
    } else if (command.name == "convert" && text == "--strict") {
      command.strict = true;
    } else if (text == "--json") {
      command.json = true;
    } else if (const auto named =
                   command.name == "convert" ? OutputOption(arg, args.end()) : std::nullopt) {
      if (output) throw UsageError{"convert: the OUTPUT is named twice"};
      output = named;
    } else {
      throw UsageError{"unknown option '" + text + "' for " + command.name};
    }
  }
  if (command.name == "verify") {
    CheckVerifyFiles(files);
    command.input = files[0];
    command.inputs = {files[0]};
    command.output = files[1];
    return command;
  }
  if (!output) {
    CheckFiles(command, files);
    NameFiles(files, command);
    return command;
  }
  command.output = *output;
  CheckInputs(command, files);
  command.input = files[0];
  command.inputs = files;
  command.toStandardOutput =
      IsStandardStream(command.output) || LeadsToStandardOutput(command.output);
  return command;
}

std::filesystem::path DefaultOutput(const std::filesystem::path& input) {
  return NameAsTheSystemTakesIt(input).replace_extension(".bin");
}

}  // namespace quarvell

#include "cli.h"

#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "command.h"
#include "json_report.h"
#include "merge_command.h"
#include "names.h"
#include "quarvell/convert.h"
#include "quarvell/decode.h"
#include "quarvell/file.h"
#include "quarvell/info.h"
#include "quarvell/io_error.h"
#include "usage.h"
#include "verify_command.h"
#include "words_report.h"

namespace quarvell {
namespace {

bool IsHelp(const std::string& word) { return word == "--help" || word == "-h"; }

FileOrStream InputOf(const Command& command) {
  if (IsStandardStream(command.input)) return StandardStream{};
  return command.input;
}

FileOrStream OutputOf(const Command& command) {
  if (command.toStandardOutput) return StandardStream{};
  return command.output;
}

// A summary, in words or in JSON, needs every record checked and the
// image file's CRC-32; --strict checks every record and refuses.
Checking CheckingOf(const Command& command) {
  if (command.strict) return Checking::kStrict;
  return command.verbose || command.json ? Checking::kEveryRecord : Checking::kForWarnings;
}

Sums SumsOf(const Command& command) {
  return command.verbose || command.json ? Sums::kComputed : Sums::kSkipped;
}

// The road of every command: one call of the engine, and all it finds told
// to sink as it happens.
int Execute(const Command& command, ReportSink& sink) {
  try {
    if (command.name == "info") {
      sink.Informed(InfoOfFile(InputOf(command)));
      return kExitDone;
    }
    if (command.name == "decode") {
      sink.Decoded(DecodeImageFile(InputOf(command), OutputOf(command)));
      return kExitDone;
    }
    if (command.name == "verify") return VerifyImage(command, sink);
    if (command.inputs.size() > 1)
      return ConvertInputs(command, sink, CheckingOf(command), SumsOf(command));
    const ConversionReport report = ConvertHexFile(
        InputOf(command), OutputOf(command), command.encode ? Encoding::kEncoded : Encoding::kPlain,
        CheckingOf(command), [&](const ConversionReport& read) { sink.Read(read); },
        SumsOf(command));
    if (command.strict && report.problemCount > 0) {
      sink.Refused(report);
      return kExitRefused;
    }
    sink.Converted(report);
    return kExitDone;
  } catch (const std::exception&) {
    const Failure failure = HandledFailure();
    sink.Failed(failure);
    return failure.status;
  }
}

// What the user asked for goes to standard output, unless that holds the
// image, and only the image.
int RunCommand(const Command& command, std::ostream& out, std::ostream& err) {
  std::ostream& report = command.toStandardOutput ? err : out;
  if (!command.json) {
    WordsReport words(command, report, err);
    return Execute(command, words);
  }
  JsonReport json(command);
  const int code = Execute(command, json);
  report << json.Text() << '\n';
  return code;
}

// --help or -h anywhere among a command's options asks for the help; after
// "--" it is a file name.
bool AsksForHelp(const std::vector<std::filesystem::path>& args) {
  // Scans all arguments, the command's name included. RunCommandLine asks before it parses, so
  // help wins over mistakes elsewhere: "decode --unknown -h" prints the help and succeeds.
  for (const std::filesystem::path& arg : args) {
    const std::string text = ShownName(arg);
    if (text == "--") return false;
    if (IsHelp(text)) return true;
  }
  return false;
}

int RunCommandLine(const std::vector<std::filesystem::path>& args, std::ostream& out,
                   std::ostream& err, bool outIsTerminal) {
  if (args.empty()) {
    err << kUsage;
    return kExitUsage;
  }
  const std::string first = ShownName(args[0]);
  if (IsHelp(first) || first == "--version") {
    if (args.size() > 1)
      throw UsageError{first + " takes no arguments, but '" + ShownName(args[1]) + "' follows it"};
    if (first == "--version") {
      out << kProgram << ' ' << QUARVELL_VERSION << '\n' << kCopyright;
    } else {
      out << kUsage;
    }
    return kExitDone;
  }
  if (AsksForHelp(args)) {
    out << kUsage;
    return kExitDone;
  }
  Command command = ParseCommand(args);
  command.terminal = outIsTerminal;
  return RunCommand(command, out, err);
}

}  // namespace

// Whatever escapes, even from a handler that runs out of memory while it
// names a file, ends here, printed without a new allocation: a stream that
// cannot grow only sets its error state.
int RunCli(const std::vector<std::filesystem::path>& args, std::ostream& out, std::ostream& err,
           bool outIsTerminal) {
  try {
    return RunCommandLine(args, out, err, outIsTerminal);
  } catch (...) {
    const Failure failure = HandledFailure();
    err << kProgram << ": " << failure.text;
    if (failure.status == kExitUsage) {
      err << "\nTry '" << kProgram << " --help'.\n";
    } else {
      err << ".\n";
    }
    return failure.status;
  }
}

// Builds the message for a failed standard output in the form Run uses for an IoError: the
// program, the name of the stream, then the reason.
std::string StandardOutputFailure() {
  const IoError error = LastSystemError(kStandardOutputName);
  return std::string(kProgram) + ": " + ShownName(error.path()) + ": " + error.what() + ".\n";
}

}  // namespace quarvell

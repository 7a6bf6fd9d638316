#include "cli.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "names.h"
#include "quarvell/convert.h"
#include "quarvell/file.h"
#include "quarvell/image.h"
#include "quarvell/io_error.h"
#include "quarvell/stream.h"

namespace quarvell {
namespace {

constexpr const char* kProgram = "quarvell-cli";

constexpr const char* kUsage =
    "Usage: quarvell-cli convert [--encode] [--verbose] [--strict] INPUT [OUTPUT]\n"
    "       quarvell-cli decode INPUT OUTPUT\n"
    "       quarvell-cli --help | --version\n"
    "\n"
    "Turns the Intel HEX-32 file of a dsPIC/PIC24 build (four bytes per 24-bit\n"
    "program word) into a device image: a four-byte big-endian length, then\n"
    "three bytes per word, high byte first.\n"
    "\n"
    "convert     writes the image of INPUT to OUTPUT (default: INPUT with the\n"
    "            extension .bin; to be named when INPUT is not a regular file)\n"
    "  --encode  encodes the image bytes\n"
    "  --verbose prints a summary of the input and the image\n"
    "  --strict  refuses, without opening OUTPUT, an input with a line that\n"
    "            is not a record, a checksum mismatch, a non-hex character in a\n"
    "            record, a record shorter or longer than its count, a data\n"
    "            record whose count or address is not a multiple of 4, a filler\n"
    "            byte that is not 0, a data record that writes image bytes an\n"
    "            earlier one wrote, a type-02 record, a type-04 record whose\n"
    "            count is not 2, program words past the end of the image, no\n"
    "            end-of-file record or no data record in the image\n"
    "decode      undoes the encoding of an encoded image file\n"
    "\n"
    "- as INPUT reads standard input, and OUTPUT must be given; - as OUTPUT\n"
    "writes the image to standard output, and --verbose prints to standard\n"
    "error. ./- is a file named -.\n"
    "\n"
    "--help, -h  prints this help, also after a command\n"
    "\n"
    "Warnings, on standard error; the image is written all the same:\n"
    "  N program words past the end of the image were left out\n"
    "            the program does not fit in the image, and a device loading it\n"
    "            runs without them: make the program smaller, or use a device\n"
    "            whose image holds it. Configuration words, EEPROM data and\n"
    "            erased flash outside the image are expected and not counted.\n"
    "  no data record placed in the image\n"
    "            the image is empty: check that INPUT is the hex file of the\n"
    "            build.\n"
    "\n"
    "Exit status:\n"
    "  0 done\n"
    "  1 a file error (standard input and output too), memory running out, or,\n"
    "    for decode, a file that is not an image\n"
    "  2 wrong usage\n"
    "  3 refused by --strict; nothing written\n";

constexpr const char* kCopyright =
    "Copyright (c) 2026 the Quarvell developers\n"
    "MIT License: see the LICENSE file that came with the program.\n";

struct UsageError {
  std::string text;
};

struct Command {
  std::string name;
  bool encode = false;
  bool verbose = false;
  bool strict = false;
  std::vector<std::filesystem::path> files;
};

bool IsHelp(const std::string& word) { return word == "--help" || word == "-h"; }

[[noreturn]] void RefuseEmptyName(const Command& command, std::size_t index) {
  throw UsageError{command.name + ": the " + (index == 0 ? "input" : "output") + " name is empty"};
}

Command ParseCommand(const std::vector<std::filesystem::path>& args) {
  Command command;
  command.name = ShownName(args.front());
  if (command.name != "convert" && command.name != "decode")
    throw UsageError{"unknown command '" + command.name + "'"};
  bool optionsEnded = false;
  for (auto arg = args.begin() + 1; arg != args.end(); ++arg) {
    const std::string text = ShownName(*arg);
    if (optionsEnded || text.size() < 2 || text.front() != '-') {
      command.files.push_back(*arg);
    } else if (text == "--") {
      optionsEnded = true;
    } else if (command.name == "convert" && text == "--encode") {
      command.encode = true;
    } else if (command.name == "convert" && text == "--verbose") {
      command.verbose = true;
    } else if (command.name == "convert" && text == "--strict") {
      command.strict = true;
    } else {
      throw UsageError{"unknown option '" + text + "' for " + command.name};
    }
  }
  const std::size_t least = command.name == "convert" ? 1 : 2;
  if (command.files.size() < least)
    throw UsageError{command.name + " needs " +
                     (least == 1 ? "an INPUT file" : "INPUT and OUTPUT")};
  if (command.files.size() > 2) throw UsageError{"too many files: " + ShownName(command.files[2])};
  for (std::size_t index = 0; index < command.files.size(); ++index)
    if (command.files[index].empty()) RefuseEmptyName(command, index);
  return command;
}

// "-" is the standard stream: standard input as INPUT, standard output as
// OUTPUT. "./-" names a file called "-".
bool IsStandardStream(const std::filesystem::path& file) { return file == "-"; }

FileName NameOf(const std::filesystem::path& file) {
  if (IsStandardStream(file)) return StandardStream{};
  return file;
}

// How messages name a file, or the stream that "-" stands for there.
std::string Shown(const std::filesystem::path& file, const char* stream) {
  return IsStandardStream(file) ? stream : ShownName(file);
}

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

void CheckOutputIsNamedWhereNeeded(const Command& command) {
  if (command.files.size() > 1) return;
  if (IsStandardStream(command.files[0]))
    throw UsageError{command.name + ": the INPUT is standard input: name the OUTPUT"};
  if (IsNoPlaceForTheOutput(command.files[0]))
    throw UsageError{command.name + ": " + ShownName(command.files[0]) +
                     " is not a regular file: name the OUTPUT"};
}

// The toolchain and the datasheets count program memory in program addresses,
// two to a 24-bit word, where the hex file counts four bytes a word.
std::string ProgramAndByteAddress(std::uint32_t byteAddress) {
  char text[40];
  std::snprintf(text, sizeof text, "0x%06X [byte 0x%08X]", byteAddress / 2, byteAddress);
  return text;
}

std::string ProgramAddress(std::uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%06X", address);
  return text;
}

std::string Crc32Text(std::uint32_t crc) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", crc);
  return text;
}

void PrintSummary(const ConversionReport& report, std::ostream& out) {
  out << "lines read              " << report.linesRead << '\n'
      << "data records placed     " << report.dataRecordsPlaced << '\n'
      << "data records dropped    " << report.dataRecordsDropped;
  if (!report.firstDroppedAddresses.empty()) {
    out << " (outside the image, at program address";
    const char* separator = " ";
    for (const std::uint32_t address : report.firstDroppedAddresses) {
      out << separator << ProgramAndByteAddress(address);
      separator = ", ";
    }
    if (report.dataRecordsDropped > static_cast<std::int64_t>(report.firstDroppedAddresses.size()))
      out << " ...";
    out << ')';
  }
  out << '\n' << "program words left out  " << report.programWordsLeftOut;
  if (report.programWordsLeftOut > 0)
    out << " (past the end of the image, the first at program address "
        << ProgramAddress(report.firstWordLeftOut) << ')';
  out << '\n'
      << "records of other types  " << report.otherRecords << '\n'
      << "lines skipped           " << report.linesSkipped << '\n'
      << "records cut short       " << report.recordsCutShort << '\n'
      << "records with non-hex    " << report.recordsWithNonHex << '\n'
      << "checksum mismatches     " << report.checksumMismatches << '\n'
      << "fillers that are not 0  " << report.nonZeroFillers << '\n'
      << "end-of-file record      " << (report.endOfFileRecord ? "yes" : "no") << '\n'
      << "image length            " << report.imageLength << " bytes, " << report.imageLength / 3
      << " program words\n"
      << "image file CRC-32       " << Crc32Text(report.imageFileCrc32)
      << " (CRC-32/ISO-HDLC, header included)\n";
}

// What the written image lacks, whether or not a summary was asked for.
void PrintWarnings(const std::string& input, const ConversionOutcome& outcome, std::ostream& err) {
  const std::int64_t words = outcome.programWordsLeftOut;
  if (words > 0)
    err << kProgram << ": " << input << ": warning: " << words
        << (words == 1 ? " program word past the end of the image was left out"
                       : " program words past the end of the image were left out")
        << ", the first at program address " << ProgramAddress(outcome.firstWordLeftOut) << '\n';
  if (outcome.dataRecordsPlaced == 0)
    err << kProgram << ": " << input << ": warning: no data record placed in the image\n";
}

int RefuseProblems(const std::string& input, const ConversionReport& report, std::ostream& err) {
  for (const ConversionReport::Problem& problem : report.problems)
    err << input << ':' << problem.line << ": " << problem.text << '\n';
  const auto shown = static_cast<std::int64_t>(report.problems.size());
  if (report.problemCount > shown)
    err << input << ": " << report.problemCount - shown << " more problems\n";
  err << kProgram << ": " << input << ": refused by --strict, nothing written.\n";
  return kExitRefused;
}

int Convert(const Command& command, std::ostream& out, std::ostream& err) {
  const std::filesystem::path& input = command.files[0];
  const std::filesystem::path output =
      command.files.size() > 1 ? command.files[1] : DefaultOutput(input);
  const std::string shownInput = Shown(input, kStandardInputName);
  ConversionReport report;
  if (command.strict) {
    if (!ConvertHexFileStrictly(NameOf(input), NameOf(output), command.encode, report))
      return RefuseProblems(shownInput, report, err);
  } else {
    // --strict refuses whatever these warn of.
    PrintWarnings(shownInput,
                  ConvertHexFile(NameOf(input), NameOf(output), command.encode,
                                 command.verbose ? &report : nullptr),
                  err);
  }
  if (command.verbose) {
    // Standard output then holds the image, and only the image.
    std::ostream& summary = IsStandardStream(output) ? err : out;
    summary << shownInput << " -> " << Shown(output, kStandardOutputName)
            << (command.encode ? " (encoded)" : "") << '\n';
    PrintSummary(report, summary);
  }
  return kExitDone;
}

int Run(const Command& command, std::ostream& out, std::ostream& err) {
  try {
    if (command.name == "decode") {
      DecodeImageFile(NameOf(command.files[0]), NameOf(command.files[1]));
      return kExitDone;
    }
    return Convert(command, out, err);
  } catch (const IoError& error) {
    err << kProgram << ": " << ShownName(error.path()) << ": " << error.what() << ".\n";
  } catch (const std::bad_alloc&) {
    err << kProgram << ": " << Shown(command.files[0], kStandardInputName) << ": Out of memory.\n";
  } catch (const std::exception& error) {
    err << kProgram << ": " << Shown(command.files[0], kStandardInputName) << ": " << error.what()
        << ".\n";
  }
  return kExitIoError;
}

// --help or -h anywhere among a command's options asks for the help; after
// "--" it is a file name.
bool AsksForHelp(const std::vector<std::filesystem::path>& args) {
  for (const std::filesystem::path& arg : args) {
    const std::string text = ShownName(arg);
    if (text == "--") return false;
    if (IsHelp(text)) return true;
  }
  return false;
}

int RunCommandLine(const std::vector<std::filesystem::path>& args, std::ostream& out,
                   std::ostream& err) {
  if (args.empty()) {
    err << kUsage;
    return kExitUsage;
  }
  try {
    const std::string first = ShownName(args[0]);
    if (IsHelp(first) || first == "--version") {
      if (args.size() > 1)
        throw UsageError{first + " takes no arguments, but '" + ShownName(args[1]) +
                         "' follows it"};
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
    const Command command = ParseCommand(args);
    CheckOutputIsNamedWhereNeeded(command);
    return Run(command, out, err);
  } catch (const UsageError& error) {
    err << kProgram << ": " << error.text << "\nTry '" << kProgram << " --help'.\n";
    return kExitUsage;
  }
}

}  // namespace

std::filesystem::path DefaultOutput(const std::filesystem::path& input) {
  return std::filesystem::path(input).replace_extension(".bin");
}

// Whatever escapes, even from a handler that runs out of memory while it
// names a file, ends here, printed without a new allocation: a stream that
// cannot grow only sets its error state.
int RunCli(const std::vector<std::filesystem::path>& args, std::ostream& out, std::ostream& err) {
  try {
    return RunCommandLine(args, out, err);
  } catch (const std::bad_alloc&) {
    err << kProgram << ": Out of memory.\n";
  } catch (const std::exception& error) {
    err << kProgram << ": " << error.what() << ".\n";
  } catch (...) {
    err << kProgram << ": unexpected error.\n";
  }
  return kExitIoError;
}

std::string StandardOutputFailure() {
  const IoError error = LastSystemError(kStandardOutputName);
  return std::string(kProgram) + ": " + ShownName(error.path()) + ": " + error.what() + ".\n";
}

}  // namespace quarvell

#include "cli.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>

#include "quarvell/convert.h"
#include "quarvell/file.h"
#include "quarvell/image.h"
#include "quarvell/io_error.h"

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
    "            extension .bin)\n"
    "  --encode  encodes the image bytes\n"
    "  --verbose prints a summary of the input and the image\n"
    "  --strict  refuses, without opening OUTPUT, an input with a line that\n"
    "            is not a record, a checksum mismatch, a non-hex character in a\n"
    "            record, a record shorter than its count, a data record whose\n"
    "            count is not a multiple of 4, a filler byte that is not 0, a\n"
    "            type-04 record whose count is not 2, no end-of-file record or\n"
    "            no data record in the image\n"
    "decode      undoes the encoding of an encoded image file\n"
    "\n"
    "Exit status: 0 done, 1 file error, 2 wrong usage, 3 refused by --strict.\n";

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

// Messages are UTF-8 on every system; on Windows the path's own UTF-16 name is
// converted, never passed through the ANSI code page.
std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

Command ParseCommand(const std::vector<std::filesystem::path>& args) {
  Command command;
  command.name = Utf8(args.front());
  if (command.name != "convert" && command.name != "decode")
    throw UsageError{"unknown command '" + command.name + "'"};
  bool optionsEnded = false;
  for (auto arg = args.begin() + 1; arg != args.end(); ++arg) {
    const std::string text = Utf8(*arg);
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
  if (command.files.size() > 2) throw UsageError{"too many files: " + Utf8(command.files[2])};
  return command;
}

// The toolchain and the datasheets count program memory in program addresses,
// two to a 24-bit word, where the hex file counts four bytes a word.
std::string ProgramAndByteAddress(std::uint32_t byteAddress) {
  char text[40];
  std::snprintf(text, sizeof text, "0x%06X [byte 0x%08X]", byteAddress / 2, byteAddress);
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
  out << '\n'
      << "records of other types  " << report.otherRecords << '\n'
      << "lines skipped           " << report.linesSkipped << '\n'
      << "checksum mismatches     " << report.checksumMismatches << '\n'
      << "fillers that are not 0  " << report.nonZeroFillers << '\n'
      << "end-of-file record      " << (report.endOfFileRecord ? "yes" : "no") << '\n'
      << "image length            " << report.imageLength << " bytes\n";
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
  ConversionReport report;
  if (command.strict) {
    if (!ConvertHexFileStrictly(input, output, command.encode, report))
      return RefuseProblems(Utf8(input), report, err);
  } else {
    ConvertHexFile(input, output, command.encode, command.verbose ? &report : nullptr);
  }
  if (command.verbose) {
    out << Utf8(input) << " -> " << Utf8(output) << (command.encode ? " (encoded)" : "") << '\n';
    PrintSummary(report, out);
  }
  return kExitDone;
}

int Run(const Command& command, std::ostream& out, std::ostream& err) {
  try {
    if (command.name == "decode") {
      DecodeImageFile(command.files[0], command.files[1]);
      return kExitDone;
    }
    return Convert(command, out, err);
  } catch (const IoError& error) {
    err << kProgram << ": " << Utf8(error.path()) << ": " << error.what() << ".\n";
  } catch (const std::bad_alloc&) {
    err << kProgram << ": " << Utf8(command.files[0]) << ": Out of memory.\n";
  } catch (const std::exception& error) {
    err << kProgram << ": " << Utf8(command.files[0]) << ": " << error.what() << ".\n";
  }
  return kExitIoError;
}

}  // namespace

std::filesystem::path DefaultOutput(const std::filesystem::path& input) {
  return std::filesystem::path(input).replace_extension(".bin");
}

int RunCli(const std::vector<std::filesystem::path>& args, std::ostream& out, std::ostream& err) {
  const std::string only = args.size() == 1 ? Utf8(args[0]) : "";
  if (only == "--help" || only == "-h") {
    out << kUsage;
    return kExitDone;
  }
  if (only == "--version") {
    out << kProgram << ' ' << QUARVELL_VERSION << '\n' << kCopyright;
    return kExitDone;
  }
  if (args.empty()) {
    err << kUsage;
    return kExitUsage;
  }
  try {
    return Run(ParseCommand(args), out, err);
  } catch (const UsageError& error) {
    err << kProgram << ": " << error.text << "\nTry '" << kProgram << " --help'.\n";
    return kExitUsage;
  }
}

std::string StandardOutputFailure() {
  const IoError error = LastSystemError("standard output");
  return std::string(kProgram) + ": " + Utf8(error.path()) + ": " + error.what() + ".\n";
}

}  // namespace quarvell

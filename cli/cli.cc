#include "cli.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "json_report.h"
#include "names.h"
#include "quarvell/convert.h"
#include "quarvell/decode.h"
#include "quarvell/file.h"
#include "quarvell/io_error.h"

namespace quarvell {
namespace {

constexpr const char* kProgram = "quarvell-cli";

constexpr const char* kUsage =
    "Usage: quarvell-cli convert [--encode] [--verbose | --json] [--strict]\n"
    "                            INPUT [OUTPUT]\n"
    "       quarvell-cli decode [--json] INPUT OUTPUT\n"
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
    "  --json    prints one JSON object in its place: the names, the summary,\n"
    "            the image's length and CRC-32 sums, the warnings and the\n"
    "            --strict problems, or the error (keys: see the manual page)\n"
    "  --strict  refuses, without opening OUTPUT, an input with anything a\n"
    "            warning below is given for, or a line that is not a record, a\n"
    "            NUL in a line, a record longer than its count, a data record\n"
    "            whose count or address is not a multiple of 4, a filler byte\n"
    "            that is not 0, a data record that writes image bytes an earlier\n"
    "            one wrote, a type-04 record whose count is not 2, or a record\n"
    "            of type 06 to FF\n"
    "decode      undoes the encoding of an encoded image file\n"
    "\n"
    "- as INPUT reads standard input, and OUTPUT must be given; - as OUTPUT,\n"
    "or any name of the file that standard output writes to (/dev/stdout, a\n"
    "link to it, the file it is redirected to), writes the image to standard\n"
    "output, and --verbose and --json print to standard error. ./- is a file\n"
    "named -, unless standard output writes to it.\n"
    "\n"
    "--help, -h  prints this help, also after a command\n"
    "\n"
    "Warnings, one line each on standard error before the image is written;\n"
    "the image is written all the same (--strict refuses them):\n"
    "  the input is UTF-16 text\n"
    "            save it as ANSI, ASCII or UTF-8 text and convert that.\n"
    "  N corrupt records\n"
    "            a wrong checksum, a character that is not a hex digit (a NUL\n"
    "            too), a record shorter than its count or two records on one\n"
    "            line: the image may lack their data or hold it wrongly.\n"
    "  N records behind a byte-order mark or blanks\n"
    "            a record must start its line: they are skipped.\n"
    "  N program words of M placed with a filler byte that is not 0\n"
    "            no dsPIC/PIC24 build writes one; when most words have one,\n"
    "            INPUT is not the hex file of a dsPIC/PIC24 build.\n"
    "  N records longer than a line holds\n"
    "            a line keeps 100 characters; the words past them are left out.\n"
    "  N program words split between records\n"
    "            a record that ends inside a word and the next that starts\n"
    "            there: neither places it.\n"
    "  N extended linear address records (type 04) whose count is not 2\n"
    "            the data after them may be at other addresses.\n"
    "  N program words placed after an extended segment address record (type 02)\n"
    "            type 02 is not applied: they are at wrong addresses.\n"
    "  N program words written twice\n"
    "            a later record wrote them again: two files merged by hand?\n"
    "  no end-of-file record\n"
    "            the file may be cut short.\n"
    "  N records after the end-of-file record\n"
    "            they are not read: two hex files joined into one?\n"
    "  N records after a 0x1A, which ends the input\n"
    "            they are not read: two hex files joined into one?\n"
    "  N program words were left out\n"
    "            the image ends at program address 0x00FF52, and a record that\n"
    "            crosses or passes it is left out whole: a device loading the\n"
    "            image runs without them. Link the program below that address,\n"
    "            or use a device whose image holds where it sits.\n"
    "            Configuration words, EEPROM data and erased flash outside the\n"
    "            image are expected and not counted.\n"
    "  N program words in auxiliary flash were left out\n"
    "            the image holds main flash only.\n"
    "  no program word placed in the image\n"
    "            check that INPUT is the hex file of the build.\n"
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
  bool json = false;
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
    } else if (text == "--json") {
      command.json = true;
    } else {
      throw UsageError{"unknown option '" + text + "' for " + command.name};
    }
  }
  const std::size_t least = command.name == "convert" ? 1 : 2;
  if (command.files.size() < least)
    throw UsageError{command.name + " needs " +
                     (least == 1 ? "an INPUT file" : "INPUT and OUTPUT")};
  if (command.files.size() > 2) throw UsageError{"too many files: " + ShownName(command.files[2])};
  if (command.json && command.verbose)
    throw UsageError{"convert: --json and --verbose exclude each other"};
  for (std::size_t index = 0; index < command.files.size(); ++index)
    if (command.files[index].empty()) RefuseEmptyName(command, index);
  return command;
}

// "-" is the standard stream: standard input as INPUT, standard output as
// OUTPUT. "./-" names a file called "-".
bool IsStandardStream(const std::filesystem::path& file) { return file == "-"; }

FileOrStream NameOf(const std::filesystem::path& file) {
  if (IsStandardStream(file)) return StandardStream{};
  return file;
}

// OUTPUT as the engine gets it: "-", and any name of the file that standard
// output writes to (/dev/stdout, a link to it, the file that it was
// redirected to), is the standard stream, so that a summary never goes into
// the image. Asked once: the answer is the system's.
FileOrStream OutputNameOf(const std::filesystem::path& file) {
  if (IsStandardStream(file) || LeadsToStandardOutput(file)) return StandardStream{};
  return file;
}

bool IsStandardOutput(const FileOrStream& output) {
  return std::holds_alternative<StandardStream>(output);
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
  if (command.files.size() > 1) {
    const std::filesystem::path& output = command.files[1];
    if (IsStandardStream(output)) return;
    const std::string device = RefusedOutputDevice(output);
    if (!device.empty())
      throw UsageError{command.name + ": the OUTPUT " + ShownName(output) + " is the device " +
                       device + ", not a file: name a file, or '-' for standard output"};
    return;
  }
  if (IsStandardStream(command.files[0]))
    throw UsageError{command.name + ": the INPUT is standard input: name the OUTPUT"};
  if (IsNoPlaceForTheOutput(command.files[0]))
    throw UsageError{command.name + ": " + ShownName(command.files[0]) +
                     " is not a regular file: name the OUTPUT"};
}

// The toolchain and the datasheets count program memory in program addresses,
// two to a 24-bit word, where the hex file counts four bytes a word.
std::string ProgramAndByteAddress(std::uint32_t byteAddress) {
  char byte[24];
  std::snprintf(byte, sizeof byte, " [byte 0x%08X]", byteAddress);
  return ProgramAddressText(byteAddress / 2) + byte;
}

std::string Words(std::int64_t count) {
  return CountedText(count, "program word", "program words");
}

std::string AtLine(std::int64_t line) { return "line " + std::to_string(line); }

void PrintDroppedRecords(const ConversionReport& report, std::ostream& out) {
  out << "data records dropped    " << report.dataRecordsDropped;
  if (report.firstDroppedAddresses.empty()) return;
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

// A count, and where its first one is when there is one.
void PrintCount(const char* label, std::int64_t count, const std::string& first,
                std::ostream& out) {
  out << label << count;
  if (count > 0) out << " (" << first << ')';
  out << '\n';
}

void PrintSummary(const ConversionReport& report, std::ostream& out) {
  out << "lines read              " << report.linesRead << '\n'
      << "data records placed     " << report.outcome.dataRecordsPlaced << '\n';
  PrintDroppedRecords(report, out);
  out << '\n' << "program words placed    " << report.programWordsPlaced << '\n';
  PrintCount("program words left out  ", report.outcome.programWordsLeftOut,
             "past the end of the image, the first at program address " +
                 ProgramAddressText(report.outcome.firstWordLeftOut),
             out);
  PrintCount("auxiliary flash words   ", report.auxiliaryWordsLeftOut,
             "left out, the first at program address " +
                 ProgramAddressText(report.firstAuxiliaryWordLeftOut),
             out);
  out << "records of other types  " << report.otherRecords << '\n';
  PrintCount("type-02 records         ", report.segmentAddressRecords,
             "the first at " + AtLine(report.firstSegmentAddressRecord), out);
  out << "lines skipped           " << report.linesSkipped << '\n';
  PrintCount("corrupt records         ", report.corruptRecords,
             "the first at " + AtLine(report.firstCorruptLine), out);
  out << "records cut short       " << report.recordsCutShort << '\n'
      << "records with non-hex    " << report.recordsWithNonHex << '\n'
      << "checksum mismatches     " << report.checksumMismatches << '\n'
      << "records joined          " << report.recordsJoined << '\n';
  PrintCount("records too long        ", report.recordsTooLong,
             "the first at " + AtLine(report.firstRecordTooLong) + ", " +
                 Words(report.wordsLostToLength) + " lost",
             out);
  PrintCount("fillers that are not 0  ", report.nonZeroFillers,
             "of " + Words(report.programWordsPlaced) + " placed", out);
  out << "end-of-file record      " << (report.endOfFileRecord ? "yes" : "no") << '\n';
  PrintCount("records after it        ", report.recordsAfterEnd,
             "not read, the first at " + AtLine(report.firstRecordAfterEnd), out);
  out << "image length            " << CountedText(report.imageLength, "byte", "bytes") << ", "
      << Words(report.imageLength / 3) << '\n'
      << "image file CRC-32       " << Crc32Text(report.imageFileCrc32)
      << " (CRC-32/ISO-HDLC, header included)\n";
}

// A warning's words, after "INPUT: warning: ".
std::string WarningText(const ConversionWarning& warning) {
  using Kind = ConversionWarning::Kind;
  const std::int64_t count = warning.count;
  switch (warning.kind) {
    case Kind::kUtf16:
      return "the input is UTF-16 text, not the plain text of a hex file: save it as ANSI, "
             "ASCII or UTF-8 text (in PowerShell: Out-File -Encoding ascii) and convert that";
    case Kind::kCorruptRecords:
      return CountedText(count, "corrupt record", "corrupt records") + ", the first at " +
             AtLine(warning.firstLine) + ": " + CorruptCausesText(warning.causes) +
             "; the image may lack their data or hold it wrongly";
    case Kind::kRecordsNotAtLineStart:
      return CountedText(count, "record", "records") +
             " behind a byte-order mark or blanks, the first at " + AtLine(warning.firstLine) +
             ", skipped: a record must start its line, and the image lacks what " +
             (count == 1 ? "it holds" : "they hold");
    case Kind::kNonZeroFillers:
      return Words(count) + " of " + std::to_string(warning.total) +
             " placed with a filler byte that is not 0, the first at " + AtLine(warning.firstLine) +
             ", which no dsPIC/PIC24 build writes";
    case Kind::kNotProgramWords:
      return Words(count) + " of " + std::to_string(warning.total) +
             " placed with a filler byte that is not 0, the first at " + AtLine(warning.firstLine) +
             ": the input does not look like the hex file of a dsPIC/PIC24 build";
    case Kind::kRecordsTooLong:
      return CountedText(warning.total, "record", "records") +
             " longer than a line holds (100 characters), the first at " +
             AtLine(warning.firstLine) + ": " + Words(count) + (count == 1 ? " was" : " were") +
             " left out, the first at program address " + ProgramAddressText(warning.firstAddress);
    case Kind::kSplitWords:
      return Words(count) + " split between records, the first at program address " +
             ProgramAddressText(warning.firstAddress) + " at " + AtLine(warning.firstLine) +
             ": the image lacks them or holds them wrongly";
    case Kind::kLinearAddressCount:
      return CountedText(count, "extended linear address record",
                         "extended linear address records") +
             " (type 04) whose count is not 2, the first at " + AtLine(warning.firstLine) +
             ": the data after them may be at other addresses";
    case Kind::kSegmentAddress:
      return Words(count) +
             " placed after an extended segment address record (type 02) of a segment other "
             "than 0, from " +
             AtLine(warning.firstLine) +
             ", are at wrong addresses: type 02 is not applied; convert the linker's own hex file";
    case Kind::kWordsWrittenTwice:
      return Words(count) + " written twice, the first at program address " +
             ProgramAddressText(warning.firstAddress) + " by " + AtLine(warning.earlierLine) +
             " and again by " + AtLine(warning.firstLine) +
             ": two files merged? The image holds the later words";
    // A placeholder: no conversion of the command line gives it yet.
    case Kind::kInputsOverlap: return Words(count) + " written by an earlier input too";
    case Kind::kNoEndOfFile: return "no end-of-file record: the file may be cut short";
    case Kind::kRecordsAfterEnd:
      return CountedText(count, "record", "records") + " after the end-of-file record, from " +
             AtLine(warning.firstLine) + ", not read: two files joined into one?";
    case Kind::kRecordsAfterMark:
      return CountedText(count, "record", "records") +
             " after a 0x1A, which ends the input, from " + AtLine(warning.firstLine) +
             ", not read: two files joined into one?";
    case Kind::kProgramLeftOut:
      return Words(count) + (count == 1 ? " was" : " were") +
             " left out, the first at program address " + ProgramAddressText(warning.firstAddress) +
             ": the image ends at program address " + ProgramAddressText(kLastImageAddress) +
             ", and records that cross or pass it are left out whole";
    case Kind::kAuxiliaryLeftOut:
      return Words(count) + " in auxiliary flash " + (count == 1 ? "was" : "were") +
             " left out, the first at program address " + ProgramAddressText(warning.firstAddress) +
             ": the image holds main flash only, up to program address " +
             ProgramAddressText(kLastImageAddress);
    case Kind::kNoProgramWord: return "no program word placed in the image";
  }
  return {};
}

// What the written image lacks, or may hold wrongly, whether or not a
// summary was asked for.
void PrintWarnings(const std::string& input, const ConversionOutcome& outcome, std::ostream& err) {
  for (const ConversionWarning& warning : outcome.warnings)
    err << kProgram << ": " << input << ": warning: " << WarningText(warning) << '\n';
}

int RefuseProblems(const std::string& input, const ConversionReport& report, std::ostream& err) {
  for (const ConversionReport::Problem& problem : report.problems)
    err << input << ':' << problem.line << ": " << problem.text << '\n';
  const auto shown = static_cast<std::int64_t>(report.problems.size());
  if (report.problemCount > shown)
    err << input << ": "
        << CountedText(report.problemCount - shown, "more problem", "more problems") << '\n';
  err << kProgram << ": " << input << ": refused by --strict, nothing written.\n";
  return kExitRefused;
}

std::filesystem::path OutputOf(const Command& command) {
  return command.files.size() > 1 ? command.files[1] : DefaultOutput(command.files[0]);
}

// Where what the user asked for is printed: standard output, unless that
// holds the image, and only the image.
std::ostream& ReportStream(const FileOrStream& output, std::ostream& out, std::ostream& err) {
  return IsStandardOutput(output) ? err : out;
}

int Convert(const Command& command, const FileOrStream& output, std::ostream& out,
            std::ostream& err) {
  const std::filesystem::path& input = command.files[0];
  const std::string shownInput = Shown(input, kStandardInputName);
  const Encoding encoding = command.encode ? Encoding::kEncoded : Encoding::kPlain;
  // The summary gives the image file's CRC-32.
  const Sums sums = command.verbose ? Sums::kComputed : Sums::kSkipped;
  ConversionReport report;
  if (command.strict) {
    report = ConvertHexFile(NameOf(input), output, encoding, Checking::kStrict, {}, sums);
  } else {
    // --strict refuses whatever these warn of.
    report = ConvertHexFile(
        NameOf(input), output, encoding,
        command.verbose ? Checking::kEveryRecord : Checking::kForWarnings,
        [&](const ConversionReport& read) { PrintWarnings(shownInput, read.outcome, err); }, sums);
  }
  if (command.strict && report.problemCount > 0) return RefuseProblems(shownInput, report, err);
  if (command.verbose) {
    std::ostream& summary = ReportStream(output, out, err);
    summary << shownInput << " -> "
            << (IsStandardOutput(output) ? kStandardOutputName : ShownName(OutputOf(command)))
            << (command.encode ? " (encoded)" : "") << '\n';
    PrintSummary(report, summary);
  }
  return kExitDone;
}

// --json: the messages' content goes into the one object, and nothing else is
// printed, so that the stream holds the object alone.
int ConvertForJson(const Command& command, const FileOrStream& output, JsonReport& json) {
  const FileOrStream input = NameOf(command.files[0]);
  const Encoding encoding = command.encode ? Encoding::kEncoded : Encoding::kPlain;
  // Noted once the input is read, so that an output that then fails still
  // reports what the input holds. Under --strict the problems hold what the
  // warnings would say; written, there is nothing to warn of.
  const ConversionReport report = ConvertHexFile(
      input, output, encoding, command.strict ? Checking::kStrict : Checking::kEveryRecord,
      [&](const ConversionReport& read) {
        json.SetConversion(
            read, command.strict ? std::vector<ConversionWarning>{} : read.outcome.warnings);
      },
      Sums::kComputed);
  if (command.strict && report.problemCount > 0) {
    json.SetRefused();
    return kExitRefused;
  }
  json.SetWritten({report.imageLength, report.imageFileCrc32, report.imageCrc32});
  return kExitDone;
}

int RunForJson(const Command& command, std::ostream& out, std::ostream& err) {
  JsonReport json(command.name, command.files[0], OutputOf(command), command.encode);
  const FileOrStream output = OutputNameOf(OutputOf(command));
  int code = kExitIoError;
  try {
    if (command.name == "decode") {
      json.SetWritten(DecodeImageFile(NameOf(command.files[0]), output));
      code = kExitDone;
    } else {
      code = ConvertForJson(command, output, json);
    }
  } catch (const IoError& error) {
    json.SetFailed(error.path(), error.what());
  } catch (const std::bad_alloc&) {
    json.SetFailed(command.files[0], "Out of memory");
  } catch (const std::exception& error) {
    json.SetFailed(command.files[0], error.what());
  }
  ReportStream(output, out, err) << json.Text() << '\n';
  return code;
}

int Run(const Command& command, std::ostream& out, std::ostream& err) {
  if (command.json) return RunForJson(command, out, err);
  try {
    const FileOrStream output = OutputNameOf(OutputOf(command));
    if (command.name == "decode") {
      DecodeImageFile(NameOf(command.files[0]), output);
      return kExitDone;
    }
    return Convert(command, output, out, err);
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
  return NameAsTheSystemTakesIt(input).replace_extension(".bin");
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

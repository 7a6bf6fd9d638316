#include "window_rules.h"

#include <algorithm>
#include <new>
#include <string>

namespace quarvell::window {

std::u16string ProposedOutputName(std::u16string_view inputName) {
  // The min keeps the unsigned subtraction from wrapping for names shorter than three characters:
  // for "ab" it is 2 - 2 = 0, so nothing is kept.
  const std::size_t kept = inputName.size() - std::min<std::size_t>(inputName.size(), 3);
  std::u16string proposal(inputName.substr(0, kept));
  proposal.append(u"bin");
  return proposal;
}

std::u16string TitleFromProgramFile(std::u16string_view programFile, LowerCase lowerCase) {
  std::u16string_view name = programFile;
  // Without a slash the whole text is the name. The folder has to go first, or a full stop in a
  // folder's name would end the title.
  if (const std::size_t slash = name.find_last_of(u"/\\"); slash != std::u16string_view::npos)
    name.remove_prefix(slash + 1);
  // When there is no full stop, find gives npos and substr then keeps the whole name.
  name = name.substr(0, name.find(u'.'));
  // Needed before the split below: substr(1) on an empty view throws std::out_of_range. A name of
  // one character is fine, as its rest is empty.
  if (name.empty()) return {};
  // The first character is kept as it stands, not raised to upper case: "quarvell.exe" gives
  // "quarvell".
  std::u16string title(name.substr(0, 1));
  title.append(lowerCase(name.substr(1)));
  return title;
}

std::u16string FileToConvert(std::span<const std::u16string> names, IsFolder isFolder) {
  // The count is tested first, since front() must not be called on an empty span.
  if (names.size() != 1 || isFolder(names.front())) return {};
  return names.front();
}

StartingFile FileOfArguments(std::span<const std::u16string> names) {
  if (names.size() > 1)
    return {{},
            "Started on " + std::to_string(names.size()) +
                " files, the window converts none: it takes one file at a time. Start it on "
                "each, or drop them onto it one by one"};
  if (names.size() == 1 && names.front().empty())
    return {{}, "The name of the file to convert is empty"};
  if (names.empty()) return {};
  return {names.front(), {}};
}

std::string ErrorBoxText(const std::exception& error) {
  // The cast to a pointer gives null for other errors instead of throwing, and it also matches
  // types derived from std::bad_alloc.
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return "Out of memory.";
  return std::string(error.what()) + '.';
}

namespace {

std::string AtLine(std::int64_t line) { return "line " + std::to_string(line); }

// Was or were, after count.
const char* Was(std::int64_t count) { return count == 1 ? " was" : " were"; }

std::string WarningText(const ConversionWarning& warning) {
  using Kind = ConversionWarning::Kind;
  const std::int64_t count = warning.count;
  switch (warning.kind) {
    case Kind::kUtf16:
      return "The input is UTF-16 text, not the plain text of a hex file. Save it as ANSI, ASCII "
             "or UTF-8 text (in Notepad: Save As, Encoding; in PowerShell: Out-File -Encoding "
             "ascii) and convert that.";
    case Kind::kCorruptRecords:
      return CountedText(count, "record is", "records are") + " corrupt (" +
             CorruptCausesText(warning.causes) + "), the first at " + AtLine(warning.firstLine) +
             ": the image may lack their data or hold it wrongly.";
    case Kind::kRecordsNotAtLineStart:
      return CountedText(count, "record", "records") +
             " behind a byte-order mark or blanks, the first at " + AtLine(warning.firstLine) +
             "," + Was(count) +
             " skipped: a record must start its line, and the image lacks what " +
             (count == 1 ? "it holds." : "they hold.");
    case Kind::kNonZeroFillers:
      return CountedText(count, "program word", "program words") + " of " +
             std::to_string(warning.total) + (count == 1 ? " has" : " have") +
             " a filler byte that is not 0, the first at " + AtLine(warning.firstLine) +
             ", which no dsPIC/PIC24 build writes.";
    case Kind::kNotProgramWords:
      return CountedText(count, "program word", "program words") + " of " +
             std::to_string(warning.total) + (count == 1 ? " has" : " have") +
             " a filler byte that is not 0, the first at " + AtLine(warning.firstLine) +
             ": the input does not look like the hex file of a dsPIC/PIC24 build.";
    case Kind::kRecordsTooLong:
      return CountedText(warning.total, "record is", "records are") +
             " longer than a line holds (100 characters), the first at " +
             AtLine(warning.firstLine) + ": " +
             CountedText(count, "program word", "program words") + Was(count) +
             " left out, the first at program address " + ProgramAddressText(warning.firstAddress) +
             ".";
    case Kind::kSplitWords:
      return CountedText(count, "program word is", "program words are") +
             " split between records, the first at program address " +
             ProgramAddressText(warning.firstAddress) + " at " + AtLine(warning.firstLine) +
             ": the image lacks " + (count == 1 ? "it or holds it" : "them or holds them") +
             " wrongly.";
    case Kind::kLinearAddressCount:
      return CountedText(count, "extended linear address record",
                         "extended linear address records") +
             " (type 04), the first at " + AtLine(warning.firstLine) +
             (count == 1 ? ", has a count other than 2" : ", have a count other than 2") +
             ": the data after " + (count == 1 ? "it" : "them") + " may be at other addresses.";
    case Kind::kWordsWrittenTwice:
      return CountedText(count, "program word was", "program words were") +
             " written twice, the first at program address " +
             ProgramAddressText(warning.firstAddress) + " by " + AtLine(warning.earlierLine) +
             " and again by " + AtLine(warning.firstLine) +
             ": are two files merged? The image holds the later words.";
    // Only a conversion of several inputs gives it, which the windows do not
    // make.
    case Kind::kInputsOverlap:
      return CountedText(count, "program word of this input was",
                         "program words of this input were") +
             " written by an earlier input too.";
    case Kind::kNoEndOfFile: return "The input has no end-of-file record: it may be cut short.";
    case Kind::kRecordsAfterEnd:
      return CountedText(count, "record", "records") + " after the end-of-file record, from " +
             AtLine(warning.firstLine) + "," + Was(count) +
             " not read: are two files joined into one?";
    case Kind::kRecordsAfterMark:
      return CountedText(count, "record", "records") +
             " after a 0x1A, which ends the input, from " + AtLine(warning.firstLine) + "," +
             Was(count) + " not read: are two files joined into one?";
    case Kind::kSegmentAddress:
      return CountedText(count, "program word", "program words") +
             " placed after an extended segment address record (type 02) of a segment other "
             "than 0, from " +
             AtLine(warning.firstLine) + "," + (count == 1 ? " is" : " are") +
             " at wrong addresses: type 02 is not applied. Convert the linker's own hex file.";
    case Kind::kProgramLeftOut:
      return CountedText(count, "program word", "program words") + Was(count) +
             " left out, the first at program address " + ProgramAddressText(warning.firstAddress) +
             ": the image ends at program address " + ProgramAddressText(kLastImageAddress) +
             ", and records that cross or pass it are left out whole. A device loading the "
             "image runs without them: link the program below that address, or use a device "
             "whose image holds where it sits.";
    case Kind::kAuxiliaryLeftOut:
      return CountedText(count, "program word", "program words") + " in auxiliary flash" +
             Was(count) + " left out, the first at program address " +
             ProgramAddressText(warning.firstAddress) +
             ": the image holds main flash only, up to program address " +
             ProgramAddressText(kLastImageAddress) + ".";
    case Kind::kNoProgramWord:
      return "The input places no program word in the image: check that it is the hex file of "
             "the build.";
  }
  return {};
}

}  // namespace

std::u16string ConversionWarnings(const ConversionOutcome& outcome) {
  std::string text;
  for (const ConversionWarning& warning : outcome.warnings) {
    // The separator goes before each paragraph but the first, so the text neither starts nor ends
    // with a blank line, and no warnings give an empty text.
    if (!text.empty()) text += "\n\n";
    text += WarningText(warning);
  }
  // The texts are ASCII.
  return {text.begin(), text.end()};
}

}  // namespace quarvell::window

/*
 * Puts a ConversionWarning into words: a fixed name, flags for the number fields that go with its
 * kind, a text for a single line and a paragraph of full sentences. WordsOf picks one builder by
 * kind, and the builders share small helpers that make nouns, verbs and pronouns agree with a
 * count. The two texts are mostly joined from shared pieces, so that they give the same numbers; a
 * change to a piece's spaces or punctuation shows in both.
 */
#include "quarvell/warning_words.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace quarvell {
namespace {

using Warning = ConversionWarning;

// The word that agrees with count: one for 1, many otherwise.
const char* OneOrMany(std::int64_t count, const char* one, const char* many) {
  // Only exactly 1 takes the singular, so 0 reads as the plural does: "0 records were".
  return count == 1 ? one : many;
}

// Begins with a space, as it is joined straight onto the text before it.
const char* Was(std::int64_t count) { return OneOrMany(count, " was", " were"); }

std::string Words(std::int64_t count) {
  return CountedText(count, "program word", "program words");
}

std::string Records(std::int64_t count) { return CountedText(count, "record", "records"); }

std::string FirstAt(std::uint32_t address) {
  return "the first at program address " + ProgramAddressText(address);
}

// This kind has no number to tell, so the warning goes unused and no flag is set. Only the
// paragraph has room for the Notepad way.
WarningWords Utf16(const Warning&) {
  return {"utf16",
          {},
          "the input is UTF-16 text, not the plain text of a hex file: save it as ANSI, ASCII or "
          "UTF-8 text (in PowerShell: Out-File -Encoding ascii) and convert that",
          "The input is UTF-16 text, not the plain text of a hex file. Save it as ANSI, ASCII or "
          "UTF-8 text (in Notepad: Save As, Encoding; in PowerShell: Out-File -Encoding ascii) "
          "and convert that."};
}

WarningWords CorruptRecords(const Warning& warning) {
  const std::string first = "the first at " + LineText(warning.firstLine);
  const std::string causes = CorruptCausesText(warning.causes);
  return {"corrupt_records",
          {.count = true, .firstLine = true},
          CountedText(warning.count, "corrupt record", "corrupt records") + ", " + first + ": " +
              causes + "; the image may lack their data or hold it wrongly",
          CountedText(warning.count, "record is", "records are") + " corrupt (" + causes + "), " +
              first + ": the image may lack their data or hold it wrongly."};
}

WarningWords RecordsNotAtLineStart(const Warning& warning) {
  const std::int64_t count = warning.count;
  const std::string records = Records(count) +
                              " behind a byte-order mark or blanks, the first at " +
                              LineText(warning.firstLine) + ",";
  const std::string skipped = " skipped: a record must start its line, and the image lacks what " +
                              std::string(OneOrMany(count, "it holds", "they hold"));
  return {"records_not_at_line_start",
          {.count = true, .firstLine = true},
          records + skipped,
          records + Was(count) + skipped + "."};
}

// Placed words whose filler byte is not 0; ends says what that means.
WarningWords Fillers(const Warning& warning, const char* name, const char* ends) {
  // The noun agrees with the count and not with the total: "1 program word of 5".
  const std::string words = Words(warning.count) + " of " + std::to_string(warning.total);
  // What ends holds must bring its own punctuation, because one caller goes on with a comma and
  // the other with a colon.
  const std::string filler =
      " a filler byte that is not 0, the first at " + LineText(warning.firstLine) + ends;
  return {name,
          {.count = true, .total = true, .firstLine = true},
          words + " placed with" + filler,
          words + OneOrMany(warning.count, " has", " have") + filler + "."};
}

// Some fillers are wrong but the input still passes for a build's hex file, as with 1 word of 5.
// The reading chooses between this kind and the next; here only the name and the ending differ.
WarningWords NonZeroFillers(const Warning& warning) {
  return Fillers(warning, "non_zero_fillers", ", which no dsPIC/PIC24 build writes");
}

// The fillers speak against the whole input, as when 2 words of 2 have one that is not 0.
WarningWords NotProgramWords(const Warning& warning) {
  return Fillers(warning, "not_program_words",
                 ": the input does not look like the hex file of a dsPIC/PIC24 build");
}

// Here total counts the long records and count the words they lost, unlike the filler warnings,
// whose total is words placed. Two records of 13 words each, where a line holds 11, give total 2
// and count 4.
WarningWords RecordsTooLong(const Warning& warning) {
  const std::string tooLong = " longer than a line holds (100 characters), the first at " +
                              LineText(warning.firstLine) + ": " + Words(warning.count) +
                              Was(warning.count) + " left out, " + FirstAt(warning.firstAddress);
  return {"records_too_long",
          {.count = true, .total = true, .firstLine = true, .firstAddress = true},
          Records(warning.total) + tooLong,
          CountedText(warning.total, "record is", "records are") + tooLong + "."};
}

WarningWords SplitWords(const Warning& warning) {
  const std::int64_t count = warning.count;
  // Stops after "lacks " so that each text can add its own object and verb.
  const std::string split = " split between records, " + FirstAt(warning.firstAddress) + " at " +
                            LineText(warning.firstLine) + ": the image lacks ";
  return {"split_words",
          {.count = true, .firstLine = true, .firstAddress = true},
          Words(count) + split + "them or holds them wrongly",
          CountedText(count, "program word is", "program words are") + split +
              OneOrMany(count, "it or holds it", "them or holds them") + " wrongly."};
}

WarningWords LinearAddressCount(const Warning& warning) {
  const std::int64_t count = warning.count;
  const std::string records =
      CountedText(count, "extended linear address record", "extended linear address records") +
      " (type 04)";
  const std::string first = "the first at " + LineText(warning.firstLine);
  return {"linear_address_count",
          {.count = true, .firstLine = true},
          records + " whose count is not 2, " + first +
              ": the data after them may be at other addresses",
          records + ", " + first + OneOrMany(count, ", has", ", have") +
              " a count other than 2: the data after " + OneOrMany(count, "it", "them") +
              " may be at other addresses."};
}

// The count is of words placed, not of type 02 records, and the line is where those words begin.
// The comma after it closes the aside before the verb.
WarningWords SegmentAddress(const Warning& warning) {
  const std::string placed = Words(warning.count) +
                             " placed after an extended segment address record (type 02) of a "
                             "segment other than 0, from " +
                             LineText(warning.firstLine) + ",";
  const std::string wrong = " at wrong addresses: type 02 is not applied";
  return {"segment_address",
          {.count = true, .firstLine = true},
          placed + " are" + wrong + "; convert the linker's own hex file",
          placed + OneOrMany(warning.count, " is", " are") + wrong +
              ". Convert the linker's own hex file."};
}

WarningWords WordsWrittenTwice(const Warning& warning) {
  const std::string twice = " written twice, " + FirstAt(warning.firstAddress) + " by " +
                            LineText(warning.earlierLine) + " and again by " +
                            LineText(warning.firstLine) + ": ";
  return {"words_written_twice",
          {.count = true, .firstLine = true, .firstAddress = true, .earlierLine = true},
          Words(warning.count) + twice + "two files merged? The image holds the later words",
          CountedText(warning.count, "program word was", "program words were") + twice +
              "are two files merged? The image holds the later words."};
}

// The same pair of writes, but in two inputs: earlierInput goes with earlierLine, and input with
// firstLine. A line number alone would not say which file it belongs to, so each stands beside its
// input's name.
WarningWords InputsOverlap(const Warning& warning, std::span<const std::string> names) {
  const std::string both = " written by " + InputName(names, warning.earlierInput) + " at " +
                           LineText(warning.earlierLine) + " and again by " +
                           InputName(names, warning.input) + " at " + LineText(warning.firstLine) +
                           ", " + FirstAt(warning.firstAddress) + ": ";
  return {"inputs_overlap",
          {.count = true, .firstLine = true, .firstAddress = true, .earlierLine = true},
          Words(warning.count) + both + "the image holds the later words",
          CountedText(warning.count, "program word was", "program words were") + both +
              "the image holds the later words."};
}

WarningWords NoEndOfFile(const Warning&) {
  return {"no_end_of_file",
          {},
          "no end-of-file record: the file may be cut short",
          "The input has no end-of-file record: it may be cut short."};
}

// Records that the reading never reached, after what after says.
WarningWords RecordsNotRead(const Warning& warning, const char* name, const char* after) {
  // The line number follows directly, so after has to end in "from " with its space.
  const std::string records = Records(warning.count) + after + LineText(warning.firstLine) + ",";
  return {name,
          {.count = true, .firstLine = true},
          records + " not read: two files joined into one?",
          records + Was(warning.count) + " not read: are two files joined into one?"};
}

// Differs from the next kind only in what ended the reading; in both, the line is where the unread
// records begin.
WarningWords RecordsAfterEnd(const Warning& warning) {
  return RecordsNotRead(warning, "records_after_end", " after the end-of-file record, from ");
}

WarningWords RecordsAfterMark(const Warning& warning) {
  return RecordsNotRead(warning, "records_after_mark",
                        " after a 0x1A, which ends the input, from ");
}

// Program words that the image leaves out: where they are, and why.
WarningWords WordsLeftOut(const Warning& warning, const char* name, const char* where,
                          const std::string& why) {
  // where is empty or starts with a space, and why has no full stop, so that a caller can still
  // add to the paragraph.
  const std::string text = Words(warning.count) + where + Was(warning.count) + " left out, " +
                           FirstAt(warning.firstAddress) + ": " + why;
  // One text serves as line and paragraph. The first line is flagged although the text gives only
  // the address.
  return {name, {.count = true, .firstLine = true, .firstAddress = true}, text, text};
}

// Takes the limit from kLastImageAddress, so the text follows the image's size when that constant
// changes.
WarningWords ProgramLeftOut(const Warning& warning) {
  WarningWords words =
      WordsLeftOut(warning, "program_left_out", "",
                   "the image ends at program address " + ProgramAddressText(kLastImageAddress) +
                       ", and records that cross or pass it are left out whole");
  // Only the paragraph gets the advice. It starts with the full stop that the shared text leaves
  // off.
  words.paragraph +=
      ". A device loading the image runs without them: link the program below that address, or "
      "use a device whose image holds where it sits.";
  return words;
}

// Kept apart from program left out at the image's end, because the advice to link below that
// address does not fit words in auxiliary flash.
WarningWords AuxiliaryLeftOut(const Warning& warning) {
  WarningWords words = WordsLeftOut(warning, "auxiliary_left_out", " in auxiliary flash",
                                    "the image holds main flash only, up to program address " +
                                        ProgramAddressText(kLastImageAddress));
  // The shared text ends without a stop, which suits the line but not the paragraph.
  words.paragraph += '.';
  return words;
}

// Tells nothing but that the image is without a placed word; its length may still be more than 0,
// as records of no data can set it.
WarningWords NoProgramWord(const Warning&) {
  return {"no_program_word",
          {},
          "no program word placed in the image",
          "The input places no program word in the image: check that it is the hex file of the "
          "build."};
}

}  // namespace

// Counts inputs from 0 but shows them from 1: input 1 without a name becomes "input 2". A negative
// number turns into a huge index in the cast, so it takes the same way out instead of reading
// before the names.
std::string InputName(std::span<const std::string> names, std::int64_t input) {
  const auto index = static_cast<std::size_t>(input);
  return index < names.size() ? names[index] : "input " + std::to_string(input + 1);
}

// The names matter to an overlap of inputs alone; for the other kinds they may be empty.
WarningWords WordsOf(const ConversionWarning& warning, std::span<const std::string> inputNames) {
  using Kind = ConversionWarning::Kind;
  // No default: a build with warnings as errors stops at a kind left out.
  switch (warning.kind) {
    case Kind::kUtf16: return Utf16(warning);
    case Kind::kCorruptRecords: return CorruptRecords(warning);
    case Kind::kRecordsNotAtLineStart: return RecordsNotAtLineStart(warning);
    case Kind::kNonZeroFillers: return NonZeroFillers(warning);
    case Kind::kNotProgramWords: return NotProgramWords(warning);
    case Kind::kRecordsTooLong: return RecordsTooLong(warning);
    case Kind::kSplitWords: return SplitWords(warning);
    case Kind::kLinearAddressCount: return LinearAddressCount(warning);
    case Kind::kSegmentAddress: return SegmentAddress(warning);
    case Kind::kWordsWrittenTwice: return WordsWrittenTwice(warning);
    case Kind::kInputsOverlap: return InputsOverlap(warning, inputNames);
    case Kind::kNoEndOfFile: return NoEndOfFile(warning);
    case Kind::kRecordsAfterEnd: return RecordsAfterEnd(warning);
    case Kind::kRecordsAfterMark: return RecordsAfterMark(warning);
    case Kind::kProgramLeftOut: return ProgramLeftOut(warning);
    case Kind::kAuxiliaryLeftOut: return AuxiliaryLeftOut(warning);
    case Kind::kNoProgramWord: return NoProgramWord(warning);
  }
  // Reached only by a value that is none of the enumerators. Every number is flagged and both
  // texts stay empty, so a caller still gets a name to show.
  return {
      "unknown",
      {.count = true, .total = true, .firstLine = true, .firstAddress = true, .earlierLine = true},
      {},
      {}};
}

}  // namespace quarvell

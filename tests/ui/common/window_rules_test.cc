/*
 * Checks the window's naming and message rules on plain strings, with no window opened and no file
 * touched. Most tests are a table of inputs and expected results run through one loop, so a new
 * case is usually one more row. What a rule must ask of its surroundings, such as whether a name
 * is a folder's or how to lower its case, is passed in as a function, and the tests pass simple
 * substitutes. The expected messages are compared whole, so a change of wording, number format or
 * punctuation in a rule has to be made here too.
 */
#include "window_rules.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using quarvell::ConversionOutcome;
using quarvell::ConversionWarning;
using quarvell::window::ConversionWarnings;
using quarvell::window::ErrorBoxText;
using quarvell::window::FileOfArguments;
using quarvell::window::FileToConvert;
using quarvell::window::ProposedOutputName;
using quarvell::window::StartingFile;
using quarvell::window::TitleFromProgramFile;

// The cut goes by count, not by the extension: "fw.ihex" loses "hex" and keeps its "i", giving
// "fw.ibin", while "fw.h" loses ".h" and the "w" before it, giving "fbin". A name shorter than
// three characters is used up entirely, which leaves "bin" alone.
TEST(ProposedOutputName, CutsThreeCharactersAndAppendsBin) {
  const std::vector<std::pair<std::u16string, std::u16string>> cases = {
      {u"C:\\work\\fw.hex", u"C:\\work\\fw.bin"},
      {u"fw.ihex", u"fw.ibin"},
      {u"fw.h", u"fbin"},
      {u"ab", u"bin"},
      {u"", u"bin"},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after one fails.
  for (const auto& [input, proposal] : cases) EXPECT_EQ(ProposedOutputName(input), proposal);
}

// Lower case for the letters A to Z, which is all these names need.
std::u16string AsciiLowerCase(std::u16string_view text) {
  std::u16string lower(text);
  for (char16_t& c : lower) {
    // The arithmetic is done in int, hence the cast back. For 'Q', 0x51 - 0x41 + 0x61 gives 0x71,
    // 'q'; characters outside the range stay as they are.
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return lower;
}

// The first character keeps its case and the rest is lowered, so "QUARVELL.EXE" gives "Quarvell"
// but "quarvell.gui.tests.exe" gives "quarvell". Both kinds of slash end a folder, and a full stop
// in a folder's name, as in "a.b", does not cut. A name that begins with a full stop leaves an
// empty title.
TEST(TitleFromProgramFile, IsTheNameCutAtItsFirstFullStopInCapitalisedLowerCase) {
  const std::vector<std::pair<std::u16string, std::u16string>> cases = {
      {u"/usr/local/bin/Quarvell", u"Quarvell"},
      {u"C:\\Program Files\\Quarvell\\QUARVELL.EXE", u"Quarvell"},
      {u"C:/Tools/quarvell.gui.tests.exe", u"quarvell"},
      {u"D:\\a.b\\Tool", u"Tool"},
      {u"C:\\.hidden", u""},
  };
  for (const auto& [file, title] : cases)
    EXPECT_EQ(TitleFromProgramFile(file, AsciiLowerCase), title);
}

TEST(FileToConvert, IsTheOnlyNameUnlessItIsAFolders) {
  // Stands in for a look at the disk: in this test a trailing slash is what makes a name a
  // folder's.
  const auto isFolder = [](std::u16string_view name) { return name.ends_with(u'/'); };
  // An empty result means there is nothing to convert. The last row shows that a folder is not
  // dropped from the list to leave a single file: two names give none, whatever they are.
  const std::vector<std::pair<std::vector<std::u16string>, std::u16string>> cases = {
      {{u"fw.hex"}, u"fw.hex"},        {{}, u""},
      {{u"a.hex", u"b.hex"}, u""},     {{u"firmware/"}, u""},
      {{u"firmware/", u"a.hex"}, u""},
  };
  for (const auto& [names, file] : cases) EXPECT_EQ(FileToConvert(names, isFolder), file);
}

TEST(FileOfArguments, IsTheOnlyNameOrTheFaultOfAnEmptyOneOrOfSeveral) {
  // A folder's name is the front's to check: it is the file to convert.
  const std::string several =
      " files, the window converts none: it takes one file at a time. Start it on each, or "
      "drop them onto it one by one";
  // No arguments at all is no fault, whereas one empty argument is. The count in the message takes
  // in empty names too, so "a.hex", "" and "c.hex" make 3.
  const struct {
    std::vector<std::u16string> names;
    std::u16string file;
    std::string fault;
  } cases[] = {
      {{}, u"", ""},
      {{u"fw.hex"}, u"fw.hex", ""},
      {{u"firmware/"}, u"firmware/", ""},
      {{u""}, u"", "The name of the file to convert is empty"},
      {{u"a.hex", u"b.hex"}, u"", "Started on 2" + several},
      {{u"a.hex", u"", u"c.hex"}, u"", "Started on 3" + several},
  };
  for (const auto& [names, file, fault] : cases) {
    const StartingFile starting = FileOfArguments(names);
    // Both members are checked in every row, so a fault that still came with a file name would
    // fail.
    EXPECT_EQ(starting.file, file);
    EXPECT_EQ(starting.fault, fault);
  }
}

// The closing full stop is added here, which is why the faults expected of FileOfArguments end
// without one. For bad_alloc the text is fixed, since what() differs between standard libraries.
TEST(ErrorBoxText, IsTheErrorsTextWithAFullStopAndOutOfMemoryForBadAlloc) {
  EXPECT_EQ(ErrorBoxText(std::runtime_error("Disk full")), "Disk full.");
  EXPECT_EQ(ErrorBoxText(std::bad_alloc()), "Out of memory.");
}

TEST(ConversionWarnings, IsOneTextOfEveryWarningAParagraphEach) {
  using Kind = ConversionWarning::Kind;
  // Kept apart because two rows use it: alone, and as the first paragraph of two.
  const std::u16string leftOut =
      u"2196 program words were left out, the first at program address 0x0297FC: the image "
      u"ends at program address 0x00FF52, and records that cross or pass it are left out whole. "
      u"A device loading the image runs without them: link the program below that address, or "
      u"use a device whose image holds where it sits.";
  const std::u16string noWord =
      u"The input places no program word in the image: check that it is the hex file of the "
      u"build.";
  // Rows without field names give kind, count, a second number, first line and first address. The
  // second number depends on the kind: for kNonZeroFillers it is the total, "1 program word of 5",
  // and for kRecordsTooLong the records, 1302, against 6508 words. Counts of 1 and above are both
  // used, as noun and verb change with them. The last row fixes the join: a blank line between
  // paragraphs and none after the last.
  const std::vector<std::pair<std::vector<ConversionWarning>, std::u16string>> cases = {
      {{}, u""},
      {{{Kind::kProgramLeftOut, 2196, 0, 8, 0x0297FC}}, leftOut},
      {{{.kind = Kind::kCorruptRecords,
         .count = 1,
         .firstLine = 100,
         .causes = ConversionWarning::kWrongChecksum | ConversionWarning::kNonHexCharacter |
                   ConversionWarning::kLostLineBreak}},
       u"1 record is corrupt (a wrong checksum, a character that is not a hex digit, or a lost "
       u"line break), the first at line 100: the image may lack their data or hold it wrongly."},
      {{{.kind = Kind::kCorruptRecords,
         .count = 2,
         .firstLine = 7,
         .causes = ConversionWarning::kNulCharacter | ConversionWarning::kFewerCharacters}},
       u"2 records are corrupt (a NUL character or fewer characters than their count), the "
       u"first at line 7: the image may lack their data or hold it wrongly."},
      {{{Kind::kUtf16}},
       u"The input is UTF-16 text, not the plain text of a hex file. Save it as ANSI, ASCII or "
       u"UTF-8 text (in Notepad: Save As, Encoding; in PowerShell: Out-File -Encoding ascii) "
       u"and convert that."},
      {{{Kind::kRecordsNotAtLineStart, 1, 0, 1}},
       u"1 record behind a byte-order mark or blanks, the first at line 1, was skipped: a record "
       u"must start its line, and the image lacks what it holds."},
      {{{.kind = Kind::kSplitWords, .count = 3, .firstLine = 12, .firstAddress = 0x000102}},
       u"3 program words are split between records, the first at program address 0x000102 at "
       u"line 12: the image lacks them or holds them wrongly."},
      {{{Kind::kLinearAddressCount, 1, 0, 4}},
       u"1 extended linear address record (type 04), the first at line 4, has a count other "
       u"than 2: the data after it may be at other addresses."},
      {{{.kind = Kind::kWordsWrittenTwice,
         .count = 2,
         .firstLine = 420,
         .firstAddress = 0x000000,
         .earlierLine = 3}},
       u"2 program words were written twice, the first at program address 0x000000 by line 3 "
       u"and again by line 420: are two files merged? The image holds the later words."},
      {{{Kind::kRecordsAfterMark, 12, 0, 88}},
       u"12 records after a 0x1A, which ends the input, from line 88, were not read: are two "
       u"files joined into one?"},
      {{{Kind::kNonZeroFillers, 1, 5, 9}},
       u"1 program word of 5 has a filler byte that is not 0, the first at line 9, which no "
       u"dsPIC/PIC24 build writes."},
      {{{Kind::kNotProgramWords, 1869, 1875, 2}},
       u"1869 program words of 1875 have a filler byte that is not 0, the first at line 2: the "
       u"input does not look like the hex file of a dsPIC/PIC24 build."},
      {{{Kind::kRecordsTooLong, 6508, 1302, 2, 0x000016}},
       u"1302 records are longer than a line holds (100 characters), the first at line 2: 6508 "
       u"program words were left out, the first at program address 0x000016."},
      {{{Kind::kNoEndOfFile}}, u"The input has no end-of-file record: it may be cut short."},
      {{{Kind::kRecordsAfterEnd, 377, 0, 255}},
       u"377 records after the end-of-file record, from line 255, were not read: are two files "
       u"joined into one?"},
      {{{Kind::kSegmentAddress, 20839, 0, 9}},
       u"20839 program words placed after an extended segment address record (type 02) of a "
       u"segment other than 0, from line 9, are at wrong addresses: type 02 is not applied. "
       u"Convert the linker's own hex file."},
      {{{Kind::kAuxiliaryLeftOut, 1, 0, 3, 0x7F0000}},
       u"1 program word in auxiliary flash was left out, the first at program address 0x7F0000: "
       u"the image holds main flash only, up to program address 0x00FF52."},
      {{{Kind::kProgramLeftOut, 2196, 0, 8, 0x0297FC}, {Kind::kNoProgramWord}},
       leftOut + u"\n\n" + noWord},
  };
  for (const auto& [warnings, text] : cases) {
    // A fresh outcome for each row, with only its warnings set, so nothing carries over from the
    // row before.
    ConversionOutcome outcome;
    outcome.warnings = warnings;
    EXPECT_EQ(ConversionWarnings(outcome), text);
  }
}

}  // namespace

// --json, read back with the library that writes it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "cli_run.h"
#include "test_files.h"

namespace quarvell {
namespace {

using nlohmann::json;
using testing::Cli;
using testing::CliTest;
using testing::ExtendedAddress;
using testing::kEndOfFile;
using testing::kTwoReplacements;
using testing::Record;
using testing::Result;
using testing::WithUnshowable;
using testing::WriteFile;

// The keys every object has, documented in the manual page.
const std::set<std::string> kKeys = {"command",  "input",         "output", "encoded",
                                     "result",   "summary",       "image",  "warnings",
                                     "problems", "problem_count", "error"};
// Compared as a whole set with the keys of the summary object, so a key that is added, renamed or
// removed fails the test until this list follows.
const std::set<std::string> kSummaryKeys = {"lines_read",
                                            "data_records_placed",
                                            "data_records_dropped",
                                            "first_dropped_addresses",
                                            "program_words_placed",
                                            "program_words_left_out",
                                            "auxiliary_words_left_out",
                                            "records_of_other_types",
                                            "segment_address_records",
                                            "lines_skipped",
                                            "corrupt_records",
                                            "records_cut_short",
                                            "records_with_non_hex",
                                            "checksum_mismatches",
                                            "records_joined",
                                            "records_too_long",
                                            "words_lost_to_length",
                                            "fillers_not_zero",
                                            "end_of_file_record",
                                            "records_after_end",
                                            "first_dropped_addresses_hex"};

// CRC-32/ISO-HDLC, bit by bit, as the test's own reference.
std::string Crc32Of(const std::vector<std::uint8_t>& bytes) {
  // The register starts as all ones and is complemented at the end, so no bytes at all give
  // "00000000".
  std::uint32_t crc = 0xFFFFFFFF;
  for (const std::uint8_t byte : bytes) {
    crc ^= byte;
    // Low bit first: a set low bit is shifted out and the reflected polynomial is then XORed in.
    // The shift binds tighter than ^, so this reads (crc >> 1) ^ (...).
    for (int bit = 0; bit < 8; ++bit) crc = crc >> 1 ^ (crc & 1 ? 0xEDB88320 : 0);
  }
  char text[16];
  // Eight lower-case digits with leading zeros kept, because the sum is compared as text with the
  // string in the report.
  std::snprintf(text, sizeof text, "%08x", ~crc);
  return text;
}

using CliJsonTest = CliTest;

// Collects names only, at the top level. A null value has no items and gives an empty set, so a
// summary that is null shows up as a difference in keys, not as an exception.
std::set<std::string> KeysOf(const json& object) {
  std::set<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.insert(key);
  return keys;
}

// The one object printed on standard output, nothing else beside it.
json Parsed(const Result& result) {
  // With --json the program's own errors belong in the object, so this helper fits only runs that
  // leave standard error empty, failed and refused ones included.
  EXPECT_EQ(result.err, "");
  // Throws unless the output is exactly one JSON value with nothing but white space around it,
  // which is what makes stray text beside the object fail the test.
  json object = json::parse(result.out);
  // Holds whatever the result is: a part that does not apply is present as null, not left out.
  EXPECT_EQ(KeysOf(object), kKeys);
  return object;
}

// Follows one encoded conversion through the whole object. The image's sums are recomputed from
// the file on disk, so the test needs no known encoded bytes.
TEST_F(CliJsonTest, RealShapedInputGivesEveryKeyAndTheImagesSums) {
  const std::string out = (dir / "fw.bin").string();
  const json object = Parsed(Cli({"convert", "--json", "--encode", in, out}));
  EXPECT_EQ(object["command"], "convert");
  EXPECT_EQ(object["input"], in);
  EXPECT_EQ(object["output"], out);
  EXPECT_EQ(object["encoded"], true);
  EXPECT_EQ(object["result"], "written");
  const json& summary = object["summary"];
  EXPECT_EQ(KeysOf(summary), kSummaryKeys);
  EXPECT_EQ(summary["lines_read"], 5);
  EXPECT_EQ(summary["data_records_placed"], 1);
  EXPECT_EQ(summary["data_records_dropped"], 1);
  // The configuration word at byte address 0x1F00000.
  EXPECT_EQ(summary["first_dropped_addresses"], json::array({0xF80000}));
  // Hex files count bytes, two to a program address, so 0x1F00000 / 2 = 0xF80000. JSON has no
  // hexadecimal numbers, hence the second list as strings.
  EXPECT_EQ(summary["first_dropped_addresses_hex"], json::array({"0xF80000"}));
  EXPECT_EQ(summary["program_words_placed"], 2);
  // The counts that this input must leave at zero; the key is streamed so that a failure names it.
  for (const char* zero :
       {"program_words_left_out", "auxiliary_words_left_out", "records_of_other_types",
        "segment_address_records", "lines_skipped", "corrupt_records", "records_cut_short",
        "records_with_non_hex", "checksum_mismatches", "records_joined", "records_too_long",
        "words_lost_to_length", "fillers_not_zero", "records_after_end"})
    EXPECT_EQ(summary[zero], 0) << zero;
  EXPECT_EQ(summary["end_of_file_record"], true);
  // The file's CRC-32 as crc32(1) prints it for fw.bin, and that of its
  // bytes after the header.
  const std::vector<std::uint8_t> file = testing::ReadBytes(dir / "fw.bin");
  // Four header bytes and two program words of three bytes each. It has to be an ASSERT, since
  // begin() + 4 below needs at least the header to be there.
  ASSERT_EQ(file.size(), 10U);
  // The length leaves out the 4-byte header: 10 - 4 = 6. The second sum is of the bytes as they
  // stand in the file, so here it covers encoded ones.
  EXPECT_EQ(object["image"], json({{"length", 6},
                                   {"program_words", 2},
                                   {"file_crc32", Crc32Of(file)},
                                   {"image_crc32", Crc32Of({file.begin() + 4, file.end()})}}));
  // Lists with nothing in them are empty arrays, while an absent error is null; the comparison
  // tells the two apart.
  EXPECT_EQ(object["warnings"], json::array());
  EXPECT_EQ(object["problems"], json::array());
  EXPECT_EQ(object["problem_count"], 0);
  EXPECT_EQ(object["error"], nullptr);
}

// Uses fixed sums instead of Crc32Of, so a mistake shared by the program and the reference above
// would still be caught.
TEST_F(CliJsonTest, PlainImageSumsAreKnownValues) {
  const json object = Parsed(Cli({"convert", "--json", in, (dir / "fw.bin").string()}));
  // Of 00 00 00 06 03 02 01 06 05 04, and of 03 02 01 06 05 04.
  EXPECT_EQ(object["image"]["file_crc32"], "ba255709");
  EXPECT_EQ(object["image"]["image_crc32"], "8bbdabe6");
  EXPECT_EQ(object["encoded"], false);
}

// One damaged file seen from three sides: the counts of the summary, the warnings, which gather
// faults by kind, and the problems, which name them line by line.
TEST_F(CliJsonTest, DamagedInputCountsItsFaultsAndWarnsOfEachAsItsMessageDoes) {
  // A checksum mismatch, a record with a non-hex character, a line that is no
  // record, and two program words past the end of the image, at program
  // address 0xFF54, in the record at line 6.
  std::string bad = Record(0, 0, {1, 2, 3, 0});
  // The third character from the end is the last checksum digit, before the CR and LF. The bytes
  // 04 00 00 00 01 02 03 00 add up to 0x0A, so the checksum is 0xF6, and flipping the lowest bit
  // turns '6' into '7'. With other data this can yield a character that is no hex digit: 'F' would
  // become 'G'.
  bad[bad.size() - 3] ^= 1;
  WriteFile(dir / "bad.hex", bad + ":04000400zz020300F1\r\nnot a record\r\n" + ExtendedAddress(1) +
                                 Record(0xFEA4, 0, {1, 2, 3, 0}) +
                                 Record(0xFEA8, 0, {1, 2, 3, 0, 4, 5, 6, 0}) + kEndOfFile);
  const Result result = Cli({"convert", "--json", (dir / "bad.hex").string()});
  // Without --strict, damage in the input does not change the exit code; it is only reported.
  EXPECT_EQ(result.code, 0);
  const json object = Parsed(result);
  EXPECT_EQ(object["result"], "written");
  EXPECT_EQ(object["summary"]["checksum_mismatches"], 1);
  EXPECT_EQ(object["summary"]["records_with_non_hex"], 1);
  EXPECT_EQ(object["summary"]["corrupt_records"], 2);
  EXPECT_EQ(object["summary"]["lines_skipped"], 1);
  EXPECT_EQ(object["summary"]["program_words_left_out"], 2);
  const json expected = json::array({
      {{"kind", "corrupt_records"},
       {"count", 2},
       {"total", nullptr},
       {"first_line", 1},
       {"first_address", nullptr},
       {"earlier_line", nullptr},
       {"first_address_hex", nullptr},
       {"message",
        "2 corrupt records, the first at line 1: a wrong checksum or a character that is not a "
        "hex digit; the image may lack their data or hold it wrongly"}},
      {{"kind", "program_left_out"},
       {"count", 2},
       {"total", nullptr},
       {"first_line", 6},
       {"first_address", 0xFF54},
       {"earlier_line", nullptr},
       {"first_address_hex", "0x00FF54"},
       {"message",
        "2 program words were left out, the first at program address 0x00FF54: the image ends "
        "at program address 0x00FF52, and records that cross or pass it are left out whole"}},
  });
  EXPECT_EQ(object["warnings"], expected);
  // What --strict would refuse is there without it too.
  const std::string input = (dir / "bad.hex").string();
  // Builds a problem as the report holds it: the message is the text with "path:line: " put before
  // it.
  const auto problem = [&](int line, const std::string& text) {
    return json({{"line", line},
                 {"text", text},
                 {"message", input + ':' + std::to_string(line) + ": " + text}});
  };
  const json problems = json::array({
      problem(1, "checksum is 0xF7, should be 0xF6"),
      problem(2, "non-hex character 'z' at column 10"),
      problem(3, "not a record: the line starts with 'n', not ':'"),
      problem(6,
              "2 program words past the end of the image, the first at program address "
              "0x00FF54"),
  });
  // Array order counts in this comparison, so the problems must come in line order. The two
  // corrupt records, one warning above, are two entries here.
  EXPECT_EQ(object["problems"], problems);
  EXPECT_EQ(object["problem_count"], 4);
  // No OUTPUT was given, so the image takes the input's name with .bin, in the same folder.
  EXPECT_EQ(object["output"], (dir / "bad.bin").string());
  EXPECT_TRUE(std::filesystem::exists(dir / "bad.bin"));
}

// The input is read in full before the output is opened for good, so a failed write still leaves a
// summary and warnings to report, but no image.
TEST_F(CliJsonTest, OutputThatFailsAfterTheReadStillReportsWhatTheInputHolds) {
  // Without --strict the warnings come too; under it an input that it
  // accepts has none to give.
  WriteFile(dir / "empty.hex", kEndOfFile);
  const struct {
    std::vector<std::filesystem::path> args;
    std::vector<std::string> warnings;
  } cases[] = {
      {{"convert", "--json", dir / "empty.hex"}, {"no_program_word"}},
      {{"convert", "--json", "--strict", in}, {}},
  };
  const std::string output = (dir / "gone" / "fw.bin").string();
  // Taken by value, because each pass appends the output to its own copy of args and the table is
  // const.
  for (auto [args, warnings] : cases) {
    SCOPED_TRACE(args[2].string());
    args.emplace_back(output);
    const Result result = Cli(args);
    EXPECT_EQ(result.code, 1);
    const json object = Parsed(result);
    EXPECT_EQ(object["result"], "failed");
    EXPECT_EQ(object["error"],
              json({{"path", output}, {"text", "Invalid filename (no such folder)"}}));
    EXPECT_EQ(object["summary"]["end_of_file_record"], true);
    std::vector<std::string> kinds;
    for (const json& warning : object["warnings"]) kinds.push_back(warning["kind"]);
    EXPECT_EQ(kinds, warnings);
    // Indexing element 0 of an empty const array is not allowed, and the strict case has no
    // warnings.
    if (!kinds.empty()) {
      // This warning states a fact about the whole file, so it has no number to give.
      EXPECT_EQ(object["warnings"][0]["count"], nullptr);
    }
    EXPECT_EQ(object["image"], nullptr);
  }
}

// A refusal has its own exit code, 3, and leaves error null: the reasons are in the problems, and
// the summary is still there.
TEST_F(CliJsonTest, StrictRefusalListsEachProblemWithItsLineAndWritesNothing) {
  WriteFile(dir / "bad.hex", Record(0, 0, {1, 2, 3, 9}) + "junk\r\n");
  const Result result = Cli({"convert", "--json", "--strict", (dir / "bad.hex").string()});
  EXPECT_EQ(result.code, 3);
  const json object = Parsed(result);
  EXPECT_EQ(object["result"], "refused");
  EXPECT_EQ(object["image"], nullptr);
  EXPECT_EQ(object["error"], nullptr);
  EXPECT_EQ(object["problem_count"], 3);
  ASSERT_EQ(object["problems"].size(), 3U);
  std::vector<std::int64_t> lines;
  for (const json& problem : object["problems"]) {
    // The parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(KeysOf(problem), (std::set<std::string>{"line", "text", "message"}));
    EXPECT_FALSE(problem["text"].get<std::string>().empty());
    lines.push_back(problem["line"]);
  }
  EXPECT_EQ(lines, (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_EQ(object["summary"]["end_of_file_record"], false);
  EXPECT_FALSE(std::filesystem::exists(dir / "bad.bin"));
}

// The problems that --strict would refuse are listed without it too, those
// of records that are sound as lines among them, beside the warnings, whose
// every field is there.
TEST_F(CliJsonTest, WithoutStrictTheProblemsAreListedBesideTheWarnings) {
  WriteFile(dir / "odd.hex", Record(0x0000, 0, {1, 2, 3, 0, 4, 5, 6, 0}) +
                                 Record(0x0008, 0, {7, 8, 9, 0x0A}) +
                                 Record(0x0000, 0, {9, 9, 9, 0}) +
                                 Record(0x0100, 0, std::vector<std::uint8_t>(52, 0)) + kEndOfFile);
  const Result result = Cli({"convert", "--json", (dir / "odd.hex").string()});
  EXPECT_EQ(result.code, 0);
  const json object = Parsed(result);
  EXPECT_EQ(object["result"], "written");
  // The long record's line holds 11 of its 13 words: the first lost is at
  // byte address 0x0100 + 44, program address 150.
  const json warnings = json::array({
      {{"kind", "non_zero_fillers"},
       {"count", 1},
       {"total", 15},
       {"first_line", 2},
       {"first_address", nullptr},
       {"earlier_line", nullptr},
       {"first_address_hex", nullptr},
       {"message",
        "1 program word of 15 placed with a filler byte that is not 0, the first at line 2, "
        "which no dsPIC/PIC24 build writes"}},
      {{"kind", "records_too_long"},
       {"count", 2},
       {"total", 1},
       {"first_line", 4},
       {"first_address", 150},
       {"earlier_line", nullptr},
       {"first_address_hex", "0x000096"},
       {"message",
        "1 record longer than a line holds (100 characters), the first at line 4: 2 program "
        "words were left out, the first at program address 0x000096"}},
      {{"kind", "words_written_twice"},
       {"count", 1},
       {"total", nullptr},
       {"first_line", 3},
       {"first_address", 0},
       {"earlier_line", 1},
       {"first_address_hex", "0x000000"},
       {"message",
        "1 program word written twice, the first at program address 0x000000 by line 1 and "
        "again by line 3: two files merged? The image holds the later words"}},
  });
  // Warnings are not in line order: their first lines are 2, 4 and 3. The total of 15 is 2 + 1 + 1
  // + 11 words placed, so the word written twice counts twice. For the long record, count is the
  // words lost and total the records.
  EXPECT_EQ(object["warnings"], warnings);
  const std::string input = (dir / "odd.hex").string() + ':';
  const json problems = json::array({
      {{"line", 2},
       {"text", "filler byte of the program word at offset 0x0008 is 0x0A, not 0"},
       {"message", input + "2: filler byte of the program word at offset 0x0008 is 0x0A, not 0"}},
      {{"line", 3},
       {"text", "data record overwrites program address 0x000000, written at line 1"},
       {"message",
        input + "3: data record overwrites program address 0x000000, written at line 1"}},
      {{"line", 4},
       {"text", "record cut at 100 characters: its count says 52 data bytes"},
       {"message", input + "4: record cut at 100 characters: its count says 52 data bytes"}},
  });
  EXPECT_EQ(object["problems"], problems);
  EXPECT_EQ(object["problem_count"], 3);
}

// The list stops at 50 entries while the count goes on, with --strict and without it.
TEST_F(CliJsonTest, ProblemCountCountsThemAllPastTheFiftyListed) {
  // Records with a wrong checksum, and no program word at the end.
  std::string hex;
  // The bytes add up to 0x0D, so the checksum should be 0xF3, not 0xF5. The type is 03, not data,
  // so no program word is placed, and that is the 61st problem after these 60.
  for (int i = 0; i < 60; ++i) hex += ":0400000301020300F5\r\n";
  WriteFile(dir / "bad.hex", hex + kEndOfFile);
  for (const bool strict : {false, true}) {
    SCOPED_TRACE(strict ? "strict" : "not strict");
    std::vector<std::filesystem::path> args = {"convert", "--json", dir / "bad.hex"};
    // Goes in after the command name. The list is built anew on each pass, so the option does not
    // carry over.
    if (strict) args.insert(args.begin() + 1, "--strict");
    const json object = Parsed(Cli(args));
    EXPECT_EQ(object["result"], strict ? "refused" : "written");
    EXPECT_EQ(object["problem_count"], 61);
    // Stops the test here if the list is shorter, as entry 49 is read next.
    ASSERT_EQ(object["problems"].size(), 50U);
    EXPECT_EQ(
        object["problems"][49],
        json({{"line", 50},
              {"text", "checksum is 0xF5, should be 0xF3"},
              {"message", (dir / "bad.hex").string() + ":50: checksum is 0xF5, should be 0xF3"}}));
  }
}

// An input that cannot be opened leaves the summary null, unlike an output that fails after the
// input was read.
TEST_F(CliJsonTest, FileErrorIsTheObjectsWithTheSameExitCode) {
  const std::string missing = (dir / "missing.hex").string();
  const Result result = Cli({"convert", "--json", missing});
  EXPECT_EQ(result.code, 1);
  const json object = Parsed(result);
  EXPECT_EQ(object["result"], "failed");
  EXPECT_EQ(object["error"], json({{"path", missing}, {"text", "File not found"}}));
  EXPECT_EQ(object["summary"], nullptr);
  EXPECT_EQ(object["image"], nullptr);
}

TEST_F(CliJsonTest, DecodeGivesTheDecodedFilesSums) {
  const std::string encoded = (dir / "fw.enc").string();
  // An ASSERT, since the decoding below needs this file.
  ASSERT_EQ(Cli({"convert", "--encode", in, encoded}).code, 0);
  const json object = Parsed(Cli({"decode", "--json", encoded, (dir / "fw.bin").string()}));
  EXPECT_EQ(object["command"], "decode");
  EXPECT_EQ(object["result"], "written");
  // The same sum as that of the plain conversion above: decoding gives back the very file that
  // convert writes without --encode.
  EXPECT_EQ(object["image"]["file_crc32"], "ba255709");
  EXPECT_EQ(object["image"]["length"], 6);

  // Two bytes of text, too short for even the 4-byte header, so there is no length to read.
  WriteFile(dir / "short.bin", "12");
  const Result refused = Cli({"decode", "--json", (dir / "short.bin").string(), encoded});
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(Parsed(refused)["error"]["text"],
            "not an image file: 2 bytes, shorter than the 4-byte header");
}

TEST_F(CliJsonTest, NameThatUtf8CannotShowIsReplacedAndTheObjectStillParses) {
  // A missing file, as wine holds no such name.
  const std::filesystem::path input = WithUnshowable(dir.path() / "fw-", ".hex");
  // Taken as UTF-8 whatever the system's own path encoding is, and copied by iterators because a
  // std::u8string does not convert to std::string.
  const std::u8string folder = (dir.path() / "fw-").u8string();
  const std::string shown = std::string(folder.begin(), folder.end()) + kTwoReplacements + ".hex";
  // The input is passed as a path: turning it into text first could lose the part that cannot be
  // shown.
  const Result result = Cli({"convert", "--json", input, dir / "fw.bin"});
  EXPECT_EQ(result.code, 1);
  // The parser rejects text that is not valid UTF-8, so getting an object at all shows that the
  // name was replaced before printing.
  const json object = Parsed(result);
  EXPECT_EQ(object["input"], shown);
  EXPECT_EQ(object["error"]["path"], shown);
}

// Wrong usage is found before there is anything to report, so the message goes to standard error
// and no object is printed; Parsed does not fit here.
TEST_F(CliJsonTest, WithVerboseIsWrongUsage) {
  const Result result = Cli({"convert", "--json", "--verbose", in});
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("--json and --verbose exclude each other"), std::string::npos);
}

}  // namespace
}  // namespace quarvell

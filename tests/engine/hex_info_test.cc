// What info shows of a hex file: the words it holds, in runs by program
// address, each in its region, and how much of the image it uses, read by
// the conversion's own rules.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <numeric>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "quarvell/convert.h"
#include "quarvell/image.h"
#include "quarvell/info.h"
#include "quarvell/io_error.h"
#include "real_hex_files.h"
#include "test_files.h"

namespace quarvell {

// GoogleTest finds this by the argument's namespace, so it stands outside the unnamed one. The
// base is set back to decimal after the address, because std::hex stays in force on the stream;
// the region is shown as its number.
void PrintTo(const WordRun& run, std::ostream* os) {
  *os << "{0x" << std::hex << run.first << std::dec << ", " << run.words << " words"
      << (run.erased ? ", erased" : "") << (run.inImage ? ", in the image" : "") << ", region "
      << static_cast<int>(run.region) << '}';
}

namespace {

using testing::ExtendedAddress;
using testing::kEndOfFile;
using testing::Record;
using testing::WordsAt;
using Kind = ConversionWarning::Kind;

// Needs more than 16 bits, unlike values such as 0x00AB that the cases use for data EEPROM.
constexpr std::uint32_t kCode = 0x123456;
// All 24 bits of a program word set, as in flash that holds no program.
constexpr std::uint32_t kErased = 0xFFFFFF;

std::vector<std::uint32_t> Times(std::size_t count, std::uint32_t value) {
  // The parentheses matter: braces would ask for a list of the two numbers instead of count copies
  // of one.
  std::vector<std::uint32_t> values(count, value);
  return values;
}

// Two separate types, so that a call of Run cannot swap the flags unnoticed, as it could with two
// bools.
enum class Placed { kNo, kYes };
enum class Held { kProgram, kErased };

// Builds an expected run. A word takes two program addresses, so Run(0xFF4E, 4, ...) covers
// 0xFF4E, 0xFF50, 0xFF52 and 0xFF54. With the defaults it is programmed and left out of the image.
WordRun Run(std::uint32_t first, std::int64_t words, Region region, Placed placed = Placed::kNo,
            Held held = Held::kProgram) {
  return {.first = first,
          .words = words,
          .erased = held == Held::kErased,
          .inImage = placed == Placed::kYes,
          .region = region};
}

// One hex text with what info must say of it. The runs are compared as a vector, so they must be
// given in the order of their addresses.
struct InfoCase {
  const char* name;
  std::string hex;  // before the end-of-file record
  std::vector<WordRun> runs;
  // Its words count from address 0 up to the last word placed, gaps included: a last address of
  // 0x20 gives 0x20 / 2 + 1 = 17, however few of them the file holds. It stays empty when no word
  // is placed.
  ImageUse image;
};

// Keeps failure messages and test listings to the case's name; GoogleTest would otherwise print
// the bytes of the object.
void PrintTo(const InfoCase& c, std::ostream* os) { *os << c.name; }

// Parameterized cases run under their prefix, as in Words/HexInfo, so the plain HexInfo tests
// further down make a suite of their own.
class HexInfo : public ::testing::TestWithParam<InfoCase> {};

constexpr Region kMain = Region::kMainFlash;
constexpr Region kConfiguration = Region::kConfiguration;

// The expected region totals are added up from the case's own runs, not from the result, so a case
// states its words once and a wrong total cannot confirm itself.
TEST_P(HexInfo, ListsTheWordsByRegion) {
  const InfoCase& c = GetParam();
  const std::string hex = c.hex + kEndOfFile;
  const HexFileInfo info = InfoOfHexText(hex);
  EXPECT_EQ(info.runs, c.runs);
  EXPECT_EQ(info.image, c.image);
  // The regions count the runs.
  std::array<RegionWords, kRegionCount> regions{};
  for (const WordRun& run : c.runs) {
    // The region's value is the index, so the enumerators have to run from 0 to kRegionCount - 1.
    RegionWords& words = regions[static_cast<std::size_t>(run.region)];
    words.words += run.words;
    // Erased words are also counted in words: the two other counts are parts of the first, not
    // additions to it.
    words.erased += run.erased ? run.words : 0;
    words.inImage += run.inImage ? run.words : 0;
  }
  EXPECT_EQ(info.regions, regions);
  // The conversion's report, all of it.
  const auto image = std::make_unique<ProgramImage>();
  // Info and conversion must agree on the same text; a rule changed in one reading and not in the
  // other fails here.
  EXPECT_EQ(info.report, ReadHexText(hex, *image));
}

// A run ends at a gap and where the words change between erased and programmed, or between placed
// and left out. Five words from 0 with erased ones at 4 and 6 give runs at 0, 4 and 8. A record is
// placed or dropped whole: four words from 0xFF4E start at image byte 98037 and would end at
// 98049, past the last whole word's end at 98046, so even those that would fit are left out. A
// word in the image is shown over a dropped one at its address, even when the dropped record comes
// later.
INSTANTIATE_TEST_SUITE_P(
    Words, HexInfo,
    ::testing::Values(
        InfoCase{"NoWords", "", {}, {}},
        InfoCase{"ErasedWordsApartFromProgrammedOnes",
                 WordsAt(0, {kCode, kCode, kErased, kErased, kCode}) + WordsAt(0x20, {kCode}),
                 {Run(0, 2, kMain, Placed::kYes), Run(4, 2, kMain, Placed::kYes, Held::kErased),
                  Run(8, 1, kMain, Placed::kYes), Run(0x20, 1, kMain, Placed::kYes)},
                 {.words = 17, .wordsPlaced = 6, .lastAddress = 0x20}},
        InfoCase{"WordsWrittenAgainAreTheImagesOnce",
                 WordsAt(0, {kCode, kCode}) + WordsAt(2, {kErased}),
                 {Run(0, 1, kMain, Placed::kYes), Run(2, 1, kMain, Placed::kYes, Held::kErased)},
                 {.words = 2, .wordsPlaced = 2, .lastAddress = 2}},
        InfoCase{"WordsDroppedAgainAreTheLastOnes",
                 WordsAt(0xF80000, {kCode, kCode}) + WordsAt(0xF80000, {kErased}),
                 {Run(0xF80000, 1, kConfiguration, Placed::kNo, Held::kErased),
                  Run(0xF80002, 1, kConfiguration)},
                 {}},
        // 0x01F00006 is program address 0xF80003, in the word at 0xF80002.
        InfoCase{"UnalignedWordsFallInTheirWord",
                 ExtendedAddress(0x01F0) + Record(0x0006, 0, {1, 2, 3, 0}),
                 {Run(0xF80002, 1, kConfiguration)},
                 {}},
        // Four words from 0xFF4E pass 0xFF52, the image's last word.
        InfoCase{"ARecordThatCrossesTheEndLeavesOutItsWordsBelowIt",
                 WordsAt(0xFF4C, {kCode}) + WordsAt(0xFF4E, Times(4, kCode)),
                 {Run(0xFF4C, 1, kMain, Placed::kYes), Run(0xFF4E, 4, kMain)},
                 {.words = 32679, .wordsPlaced = 1, .lastAddress = 0xFF4C}},
        InfoCase{"TheImagesWordOverADroppedOne",
                 WordsAt(0xFF4E, {kCode}) + WordsAt(0xFF4E, Times(4, kErased)),
                 {Run(0xFF4E, 1, kMain, Placed::kYes),
                  Run(0xFF50, 3, kMain, Placed::kNo, Held::kErased)},
                 {.words = 32680, .wordsPlaced = 1, .lastAddress = 0xFF4E}},
        InfoCase{"LastWordOfTheImage",
                 WordsAt(0xFF52, {kCode}),
                 {Run(0xFF52, 1, kMain, Placed::kYes)},
                 {.words = 32682, .wordsPlaced = 1, .lastAddress = 0xFF52}}));

// Configuration words: in configuration space, or at the top of the flash a
// build uses, as the fit rule tells them.
INSTANTIATE_TEST_SUITE_P(
    Configuration, HexInfo,
    ::testing::Values(
        InfoCase{"ConfigurationSpace",
                 WordsAt(0, {kCode}) + WordsAt(0xF80000, {0x00CF, kErased}),
                 {Run(0, 1, kMain, Placed::kYes), Run(0xF80000, 1, kConfiguration),
                  Run(0xF80002, 1, kConfiguration, Placed::kNo, Held::kErased)},
                 {.words = 1, .wordsPlaced = 1}},
        InfoCase{"TopOfTheFlashPastTheImage",
                 WordsAt(0, Times(3, kCode)) + WordsAt(0x2ABFC, {kCode, kCode}),
                 {Run(0, 3, kMain, Placed::kYes), Run(0x2ABFC, 2, kConfiguration)},
                 {.words = 3, .wordsPlaced = 3, .lastAddress = 4}},
        // A small device's flash, all in the image.
        InfoCase{"TopOfTheFlashInTheImage",
                 WordsAt(0, Times(3, kCode)) + WordsAt(0x57F0, Times(5, kCode)),
                 {Run(0, 3, kMain, Placed::kYes), Run(0x57F0, 5, kConfiguration, Placed::kYes)},
                 {.words = 11261, .wordsPlaced = 8, .lastAddress = 0x57F8}},
        // A device with configuration space keeps none in its flash.
        InfoCase{"NotInTheFlashOfADeviceWithConfigurationSpace",
                 WordsAt(0, {kCode}) + WordsAt(0x2ABFC, {kCode}) + WordsAt(0xF80000, {kCode}),
                 {Run(0, 1, kMain, Placed::kYes), Run(0x2ABFC, 1, kMain),
                  Run(0xF80000, 1, kConfiguration)},
                 {.words = 1, .wordsPlaced = 1}},
        // The word below the top block's lowest holds data: a program that
        // runs on into it, left out.
        InfoCase{"ProgramThatRunsIntoTheTopBlock",
                 WordsAt(0x2AAF8, Times(8, kCode)),
                 {Run(0x2AAF8, 8, kMain)},
                 {}},
        // The erased configuration words of a PIC24FJ512GU410, apart from
        // one another, below the lowest that holds data.
        InfoCase{"ErasedWordsApartInTheTopBlock",
                 WordsAt(0, {kCode}) + WordsAt(0x55F00, {kErased}) + WordsAt(0x55F10, {kErased}) +
                     WordsAt(0x55F18, {kCode}) + WordsAt(0x55F40, {kErased}),
                 {Run(0, 1, kMain, Placed::kYes),
                  Run(0x55F00, 1, kConfiguration, Placed::kNo, Held::kErased),
                  Run(0x55F10, 1, kConfiguration, Placed::kNo, Held::kErased),
                  Run(0x55F18, 1, kConfiguration),
                  Run(0x55F40, 1, kConfiguration, Placed::kNo, Held::kErased)},
                 {.words = 1, .wordsPlaced = 1}},
        // A full-flash export: the erased flash that runs up to them stays
        // flash.
        InfoCase{
            "ErasedFlashThatRunsUpToThem",
            WordsAt(0x2AAFC, Times(128, kErased)) + WordsAt(0x2ABFC, {kCode, kCode}),
            {Run(0x2AAFC, 128, kMain, Placed::kNo, Held::kErased), Run(0x2ABFC, 2, kConfiguration)},
            {}}));

// What 0x7FF000 is depends on the rest of the file: auxiliary flash when code stands at 0x7FC000,
// data EEPROM when the only other word is an erased one at 0x7F0000. Runs end at a region's edge
// even without a gap, as at 0x800000, where four consecutive words give two runs of two.
// 0x7FFFFFFE is the highest word a hex file can name, at byte address 0xFFFFFFFC.
INSTANTIATE_TEST_SUITE_P(
    OtherRegions, HexInfo,
    ::testing::Values(
        // 16-bit words: the data EEPROM of a dsPIC30F.
        InfoCase{"DataEeprom",
                 WordsAt(0x7FF000, {0x00AB, 0x00CD}) + WordsAt(0x7FFFFE, {0x0012}),
                 {Run(0x7FF000, 2, Region::kDataEeprom), Run(0x7FFFFE, 1, Region::kDataEeprom)},
                 {}},
        // Code in auxiliary flash makes all of it auxiliary flash.
        InfoCase{
            "AuxiliaryFlash",
            WordsAt(0x7FC000, {kCode, kCode}) + WordsAt(0x7FF000, {0x00AB}),
            {Run(0x7FC000, 2, Region::kAuxiliaryFlash), Run(0x7FF000, 1, Region::kAuxiliaryFlash)},
            {}},
        InfoCase{"ErasedAuxiliaryFlash",
                 WordsAt(0x7F0000, {kErased}) + WordsAt(0x7FF000, {0x00AB}),
                 {Run(0x7F0000, 1, Region::kAuxiliaryFlash, Placed::kNo, Held::kErased),
                  Run(0x7FF000, 1, Region::kDataEeprom)},
                 {}},
        InfoCase{
            "DeviceAndUserId",
            WordsAt(0x800000, {kCode}) + WordsAt(0x801800, {kErased}) + WordsAt(0xFF0000, {0x4123}),
            {Run(0x800000, 1, Region::kDeviceOrUserId),
             Run(0x801800, 1, Region::kDeviceOrUserId, Placed::kNo, Held::kErased),
             Run(0xFF0000, 1, Region::kDeviceOrUserId)},
            {}},
        InfoCase{"OutsideProgramMemory",
                 WordsAt(0x1000000, {kCode}) + WordsAt(0x7FFFFFFE, {kCode}),
                 {Run(0x1000000, 1, Region::kOutsideProgramMemory),
                  Run(0x7FFFFFFE, 1, Region::kOutsideProgramMemory)},
                 {}},
        InfoCase{
            "RunsEndWhereRegionsMeet",
            WordsAt(0x7FFFFC, {0x0001, 0x0002, kCode, kCode}) + WordsAt(0xFEFFFC, Times(4, kCode)),
            {Run(0x7FFFFC, 2, Region::kDataEeprom), Run(0x800000, 2, Region::kDeviceOrUserId),
             Run(0xFEFFFC, 2, kConfiguration), Run(0xFF0000, 2, Region::kDeviceOrUserId)},
            {}}));

TEST(HexInfo, CountsTheWordsOfEachRegion) {
  const HexFileInfo info = InfoOfHexText(
      WordsAt(0, {kCode, kErased, kCode}) + WordsAt(0xFF4E, Times(4, kCode)) +
      WordsAt(0x7FF000, {0x00AB}) + WordsAt(0xF80000, {0x00CF, kErased}) + kEndOfFile);
  // Three words from 0 and the four from 0xFF4E make 7. The erased word at 2 counts as in the
  // image, since its record was placed, so inImage is 3 and not 2.
  EXPECT_EQ(info.in(Region::kMainFlash), (RegionWords{.words = 7, .erased = 1, .inImage = 3}));
  EXPECT_EQ(info.in(Region::kConfiguration), (RegionWords{.words = 2, .erased = 1}));
  EXPECT_EQ(info.in(Region::kDataEeprom), (RegionWords{.words = 1}));
  // Regions without a word are still there to ask for, with zero counts.
  EXPECT_EQ(info.in(Region::kAuxiliaryFlash), RegionWords{});
  EXPECT_EQ(info.in(Region::kDeviceOrUserId), RegionWords{});
  EXPECT_EQ(info.in(Region::kOutsideProgramMemory), RegionWords{});
}

TEST(HexInfo, GivesEveryWarningOfTheConversion) {
  // The word below the dropped ones holds data: they are program.
  const std::string hex =
      WordsAt(0xFF4C, {kCode}) + WordsAt(0xFF4E, Times(4, kCode)) + ":0400000001020300F7\r\n";
  // No end-of-file record is added here, which gives the second of the expected warnings.
  const HexFileInfo info = InfoOfHexText(hex, Checking::kStrict);
  const std::vector<ConversionWarning> warnings = {{.kind = Kind::kCorruptRecords,
                                                    .count = 1,
                                                    .firstLine = 5,
                                                    .causes = ConversionWarning::kWrongChecksum},
                                                   {Kind::kNoEndOfFile},
                                                   {Kind::kProgramLeftOut, 4, 0, 4, 0xFF4E}};
  EXPECT_EQ(info.report.outcome.warnings, warnings);
  const auto image = std::make_unique<ProgramImage>();
  EXPECT_EQ(info.report, ReadHexText(hex, *image, Checking::kStrict));
  // Two reports that found nothing would also be equal, so this shows that the strict checks had
  // something to report.
  EXPECT_GT(info.report.problemCount, 0);
}

TEST(HexInfo, ReadsAFileAsItsText) {
  const testing::TempDir dir;
  // Holds a placed word, an erased one and one past the image, so that the parts of the result
  // being compared are not empty.
  const std::string hex = WordsAt(0, {kCode, kErased}) + WordsAt(0x2ABFC, {kCode}) + kEndOfFile;
  testing::WriteFile(dir / "in.hex", hex);
  EXPECT_EQ(InfoOfHexFile(dir / "in.hex"), InfoOfHexText(hex));
  EXPECT_EQ(InfoOfHexFile(dir / "in.hex", Checking::kStrict),
            InfoOfHexText(hex, Checking::kStrict));
  // A file that cannot be opened must throw, not come back as a file without words.
  EXPECT_THROW(InfoOfHexFile(dir / "missing.hex"), IoError);
}

// Random records, some over others, in and out of the image: every word
// once, in order, as a plain model of the reading places and drops them,
// each run inside one region, the counts the reading's, and the image the
// conversion's.
TEST(HexInfo, RandomInputsHoldTheirWordsOnce) {
  // The fixed seed gives the same inputs on each run of a build, so a failure can be had again.
  std::mt19937 random(39);
  // With starts up to 126 addresses above a base and up to four words a record, most of these
  // bases reach across an edge: 0xFF00 the image's end after 0xFF52, 0x7FEFF0 the edge at
  // 0x7FF000, 0xF7FFF0 the one at 0xF80000, and 0xFEFFF0 the one at 0xFF0000.
  const std::uint32_t bases[] = {0, 0xFF00, 0x2AB00, 0x7FEFF0, 0xF7FFF0, 0xFEFFF0};
  // Each is the first address past a stretch that a run may not leave. They must ascend for the
  // binary search below, and the last, 2 to the 32nd, needs 64 bits and lies above any address, so
  // the search finds an end for every run.
  const std::uint64_t regionEnds[] = {
      0x7F0000, 0x7FF000, 0x800000, 0xF80000, 0xFF0000, 0x1000000, std::uint64_t{1} << 32};
  for (int input = 0; input < 300; ++input) {
    std::string hex;
    // By program address: erased, and in the image.
    std::map<std::uint32_t, std::pair<bool, bool>> placed;
    // Kept apart from the placed words while the records are made, because the order of the
    // records does not decide between the two.
    std::map<std::uint32_t, std::pair<bool, bool>> dropped;
    for (int record = 0; record < 40; ++record) {
      const std::uint32_t first =
          bases[random() % std::size(bases)] + 2 * static_cast<std::uint32_t>(random() % 64);
      std::vector<std::uint32_t> values(1 + random() % 4);
      // A third of the words are erased, which breaks the runs up often.
      for (std::uint32_t& value : values)
        value = random() % 3 == 0 ? kErased : static_cast<std::uint32_t>(random() & 0xFFFFFF);
      hex += WordsAt(first, values);
      // Decided for the whole record, at three image bytes a word: from 0xFF4E, three words end at
      // byte 98046 and fit, while four end at 98049 and are dropped together.
      const bool fits = std::size_t{first / 2} * 3 + 3 * values.size() <= ImageCapacity;
      // Within one map a later record replaces an earlier one at the same address, as in the
      // reading.
      for (std::size_t k = 0; k < values.size(); ++k)
        (fits ? placed : dropped)[first + 2 * static_cast<std::uint32_t>(k)] = {
            values[k] == kErased, fits};
    }
    hex += kEndOfFile;
    // Puts the whole hex text into a failure's message, enough to repeat that input by itself.
    SCOPED_TRACE(hex);
    // Makes dropped the full expectation: words outside the image, with the image's own words laid
    // over them whatever the order of the records.
    for (const auto& [address, word] : placed) dropped[address] = word;
    // Read into an image, the same one as the conversion's.
    const auto image = std::make_unique<ProgramImage>();
    const HexFileInfo info = InfoOfHexText(hex, *image);
    const auto converted = std::make_unique<ProgramImage>();
    EXPECT_EQ(info.report, ReadHexText(hex, *converted));
    // Asking for info must leave the caller's image just as a conversion would, in its bytes and
    // in its length.
    EXPECT_EQ(image->bytes, converted->bytes);
    EXPECT_EQ(image->ImageLength, converted->ImageLength);
    std::map<std::uint32_t, std::pair<bool, bool>> held;
    std::int64_t inImage = 0;
    for (const WordRun& run : info.runs) {
      // An empty run would add nothing to held and so pass the comparison below unseen.
      EXPECT_GT(run.words, 0);
      // The first end greater than the run's start. A run that starts at 0x7FF000 itself belongs
      // to the stretch up to 0x800000.
      const auto regionEnd =
          *std::upper_bound(std::begin(regionEnds), std::end(regionEnds), std::uint64_t{run.first});
      EXPECT_LT(std::uint64_t{run.last()}, regionEnd);
      // Spreads the run into single words. emplace reports false for an address already held,
      // which catches a word listed in two runs.
      for (std::int64_t k = 0; k < run.words; ++k)
        EXPECT_TRUE(held.emplace(run.first + 2 * static_cast<std::uint32_t>(k),
                                 std::pair(run.erased, run.inImage))
                        .second);
      inImage += run.inImage ? run.words : 0;
    }
    // Equal maps mean no word missing and none made up, with the erased and in-the-image flags
    // right for each.
    EXPECT_EQ(held, dropped);
    // programWordsPlaced counts a word again when a later record writes over it; less those
    // repeats, it is the number of different words in the image.
    EXPECT_EQ(inImage, info.report.programWordsPlaced - info.report.wordsWrittenTwice);
    EXPECT_EQ(info.image.wordsPlaced, inImage);
  }
}

// Where each real file's configuration words and EEPROM data are, as the
// files' own account of them (their device's datasheet) has it: first and
// last program address, 0 for none.
struct Expected {
  std::uint32_t configurationFirst;
  std::uint32_t configurationLast;
  // Stays 0 for a file without EEPROM data. Extent gives 0 for a region without words as well, so
  // one comparison serves both kinds of file.
  std::uint32_t eepromFirst = 0;
  std::uint32_t eepromLast = 0;
};

// Keyed by file name without its folder. Both ends are addresses of words that belong to the
// region, so a single configuration word has the same address twice.
const std::map<std::string, Expected> kRealFiles = {
    {"audiofx_33FJ128GP802_pedal.hex", {0xF80004, 0xF8000A}},
    {"buspirate_24FJ256GB106_fwv6_fullflash.hex", {0x2ABF8, 0x2ABFE}},
    {"dar_33EP32MC204_test.hex", {0x57F0, 0x57F8}},
    {"embsys_30F4011_assign1.hex", {0xF80000, 0xF8000C}},
    {"fangyan_30F6012A_big.hex", {0xF80000, 0xF8000C, 0x7FF000, 0x7FFFFE}},
    {"fangyan_30F6012A_eeprom.hex", {0xF80000, 0xF8000C, 0x7FFC00, 0x7FFFFE}},
    {"fangyan_30F6012A_unified.hex", {0xF80000, 0xF8000C, 0x7FF000, 0x7FFFFE}},
    {"flyingpic24_24FJ128GA010_wave.hex", {0x157FC, 0x157FE}},
    {"hidboot_24FJ256GB106_boot.hex", {0x2ABFA, 0x2ABFE}},
    {"mikromedia_24FJ256GB110_alarm.hex", {0x2ABFC, 0x2ABFE}},
    {"mikromedia_24FJ256GB110_bootloader.hex", {0x2ABFA, 0x2ABFE}},
    {"p14p_24HJ64GP502_pymite_c30.hex", {0xF80000, 0xF8000E}},
    {"pic24lib_33FJ128GP802_boot.hex", {0xF80000, 0xF8000E}},
    {"pilow_33EP512GM604_boot.hex", {0x557F0, 0x557FA}},
    {"qmlab_24FJ256DA206_reset.hex", {0x2ABFC, 0x2ABFC}},
    {"redtesla_30F5015_ccs.hex", {0xF80000, 0xF8000C}},
    {"tictoc_30F4013_c30coff.hex", {0xF80000, 0xF8000A}},
    {"uttam_24FJ512GU410_adc.hex", {0x55F00, 0x55F40}},
};

// The lowest and highest program address of the region's words, or 0s.
std::pair<std::uint32_t, std::uint32_t> Extent(const HexFileInfo& info, Region region) {
  std::pair<std::uint32_t, std::uint32_t> extent{0, 0};
  // An address of 0 cannot mark "nothing found yet", since a run of main flash may start there.
  bool any = false;
  for (const WordRun& run : info.runs) {
    if (run.region != region) continue;
    // Relies on the runs being in ascending order: the first match gives the lowest address and
    // the last match the highest. Gaps between them do not show in the result.
    if (!any) extent.first = run.first;
    extent.second = run.last();
    any = true;
  }
  return extent;
}

TEST(HexInfo, RealFilesAddUpAsTheirConversionCounts) {
  const std::vector<std::filesystem::path> files = testing::RealHexFiles();
  // GTEST_SKIP also returns, so a build without the files reports a skipped test and not one that
  // passed over an empty list.
  if (files.empty()) GTEST_SKIP() << "QUARVELL_HEX_FILES names no folder of hex files";
  for (const std::filesystem::path& file : files) {
    SCOPED_TRACE(file.string());
    const HexFileInfo info = InfoOfHexFile(file);
    const ConversionReport& report = info.report;
    std::int64_t placed = 0;
    std::int64_t programLeftOut = 0;
    std::int64_t auxiliaryCode = 0;
    for (const WordRun& run : info.runs) {
      placed += run.inImage ? run.words : 0;
      // Only programmed main flash counts as program left out. Erased words carry nothing, and
      // configuration, EEPROM and auxiliary words are no part of this count.
      if (!run.inImage && !run.erased && run.region == Region::kMainFlash)
        programLeftOut += run.words;
      if (run.region == Region::kAuxiliaryFlash && !run.erased) auxiliaryCode += run.words;
    }
    // What --verbose counts: the words placed (each once) and the image's
    // length; what the warnings count as left out.
    EXPECT_EQ(placed, report.programWordsPlaced - report.wordsWrittenTwice);
    EXPECT_EQ(info.image.wordsPlaced, placed);
    // The image packs three bytes to a word, and its length includes the erased gaps, unlike the
    // count of words placed.
    EXPECT_EQ(info.image.words, report.imageLength / 3);
    EXPECT_EQ(programLeftOut, report.outcome.programWordsLeftOut);
    EXPECT_EQ(auxiliaryCode, report.auxiliaryWordsLeftOut);
    const auto expected = kRealFiles.find(file.filename().string());
    // Files that are not in the table still had their sums checked above; just the addresses need
    // an entry.
    if (expected == kRealFiles.end()) continue;
    EXPECT_EQ(Extent(info, Region::kConfiguration),
              std::pair(expected->second.configurationFirst, expected->second.configurationLast));
    EXPECT_EQ(Extent(info, Region::kDataEeprom),
              std::pair(expected->second.eepromFirst, expected->second.eepromLast));
    // None of the listed files has auxiliary flash, so their words from 0x7FF000 up must not have
    // been taken for it.
    EXPECT_EQ(info.in(Region::kAuxiliaryFlash).words, 0);
  }
}

}  // namespace
}  // namespace quarvell

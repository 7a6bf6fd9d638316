/*
 * Writes the findings about a file as lines of text. PrintFileInfo picks the form by the
 * alternative held in the variant: a hex file gets its runs, regions, image use, optional map and
 * warnings; an image file gets its length, header, checksums and the outcome of decoding. The
 * small helpers return strings, and the Print functions put them on the stream in order. The JSON
 * output takes its region keys from NameOf and its percentage from ImageShareInTenths, so both
 * forms agree.
 */
#include "info_report.h"

#include <algorithm>
#include <array>
#include <vector>

#include "quarvell/warning_words.h"

namespace quarvell {
namespace {

// 28953 as "28,953".
std::string Grouped(std::int64_t count) {
  const std::string digits = std::to_string(count);
  std::string text;
  for (std::size_t at = 0; at < digits.size(); ++at) {
    const std::size_t left = digits.size() - at;
    // A comma goes in where the digits left are a multiple of three: in 28953 that is at index 2,
    // with 3 left. The test for '-' keeps -123 from becoming -,123.
    if (at > 0 && digits[at - 1] != '-' && left % 3 == 0) text.push_back(',');
    text.push_back(digits[at]);
  }
  return text;
}

std::string GroupedCount(std::int64_t count, const char* one, const char* many) {
  return Grouped(count) + ' ' + (count == 1 ? one : many);
}

std::string GroupedWords(std::int64_t count) { return GroupedCount(count, "word", "words"); }

std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string RunPlace(const WordRun& run) {
  std::string place = NameOf(run.region).words;
  if (run.region == Region::kMainFlash) place += run.inImage ? ", in the image" : ", left out";
  if (run.erased) place += ", erased";
  return place;
}

void PrintRuns(const std::vector<WordRun>& runs, std::ostream& out) {
  out << "program words, by program address:" << (runs.empty() ? " none" : "") << '\n';
  std::size_t width = 0;
  // The widest count is found before anything is printed, so that the counts line up on the right.
  for (const WordRun& run : runs) width = std::max(width, Grouped(run.words).size());
  for (const WordRun& run : runs)
    out << "  " << ProgramAddressText(run.first) << '-' << ProgramAddressText(run.last()) << "  "
        << Padded(Grouped(run.words), width) << (run.words == 1 ? " word   " : " words  ")
        << RunPlace(run) << '\n';
}

void PrintRegions(const HexFileInfo& info, std::ostream& out) {
  const bool none = info.runs.empty();
  out << "words by region:" << (none ? " none" : "") << '\n';
  std::size_t width = 0;
  for (const RegionWords& words : info.regions)
    width = std::max(width, Grouped(words.words).size());
  for (std::size_t index = 0; index < kRegionCount; ++index) {
    const auto region = static_cast<Region>(index);
    const RegionWords& words = info.in(region);
    // Empty regions are skipped here, while the JSON form lists them with zeros.
    if (words.words == 0) continue;
    std::string name = NameOf(region).words;
    // The longest name, "outside program memory", has 22 characters, so 23 leaves a space before
    // the count. Taking the maximum keeps a longer name from being cut.
    name.resize(std::max<std::size_t>(name.size(), 23), ' ');
    out << "  " << name << Padded(Grouped(words.words), width)
        << (words.words == 1 ? " word" : " words");
    if (words.inImage > 0) out << ", " << Grouped(words.inImage) << " in the image";
    if (words.erased > 0) out << ", " << Grouped(words.erased) << " erased";
    out << '\n';
  }
}

// "28,953 of 32,682 words, 88.6 %, ends at 0x00E230".
std::string ImageUseText(const ImageUse& use) {
  const std::int64_t tenths = ImageShareInTenths(use.words);
  std::string text = Grouped(use.words) + " of " + GroupedWords(kImageWords) + ", " +
                     std::to_string(tenths / 10) + '.' + std::to_string(tenths % 10) + " %";
  // An image without words has no last address to name.
  if (use.words > 0)
    text += ", ends at " + ProgramAddressText(use.lastAddress) + "; " + Grouped(use.wordsPlaced) +
            " of them from the input";
  return text;
}

void PrintHexFileInfo(const HexFileInfo& info, const std::string& input, bool mapBar,
                      std::ostream& out) {
  out << input << ": hex file\n";
  PrintRuns(info.runs, out);
  PrintRegions(info, out);
  out << "image: " << ImageUseText(info.image) << '\n';
  if (mapBar) out << MapBar(info) << '\n';
  const std::vector<ConversionWarning>& warnings = info.report.outcome.warnings;
  out << "warnings:" << (warnings.empty() ? " none" : "") << '\n';
  for (const ConversionWarning& warning : warnings) out << "  " << WordsOf(warning).line << '\n';
}

std::string Bytes(std::int64_t count) { return GroupedCount(count, "byte", "bytes"); }

std::string HeaderText(const ImageFileInfo& info) {
  if (!info.hasHeader) return "none: the file is shorter than the 4-byte header";
  return "says " + GroupedCount(info.headerLength, "image byte", "image bytes") +
         (info.consistent ? ", as the file holds" : ", which the file does not hold");
}

void PrintImageFileInfo(const ImageFileInfo& info, const std::string& input, std::ostream& out) {
  // For an overlong file the length is only a lower bound: a fileSize of 101 would read "more than
  // 100 bytes".
  out << input << ": image file\n"
      << "file length    "
      << (info.longerThanAnImageFile
              ? "more than " + Bytes(static_cast<std::int64_t>(info.fileSize) - 1) +
                    ", longer than any image file"
              : Bytes(static_cast<std::int64_t>(info.fileSize)))
      << '\n'
      << "header         " << HeaderText(info) << '\n';
  if (info.hasHeader && !info.longerThanAnImageFile)
    out << "after it       " << Bytes(info.imageBytes) << ", "
        << GroupedCount(info.programWords, "program word", "program words") << '\n';
  if (!info.longerThanAnImageFile) {
    out << "file CRC-32    " << Crc32Text(info.fileCrc32)
        << " (CRC-32/ISO-HDLC, header included)\n";
    if (info.hasHeader) out << "image CRC-32   " << Crc32Text(info.imageCrc32) << '\n';
  }
  out << "decode         ";
  // A fault ends the report here, because the decoded sums below apply only when decoding
  // succeeds.
  if (!info.decodeFault.empty()) {
    out << "refuses it: " << info.decodeFault << '\n';
    return;
  }
  out << "would write " << Bytes(info.decoded.imageLength) << " of image, file CRC-32 "
      << Crc32Text(info.decoded.fileCrc32) << ", image CRC-32 "
      << Crc32Text(info.decoded.imageCrc32) << '\n';
}

// The map's columns: each holds an equal share of the image's words.
constexpr std::int64_t kMapColumns = 64;

// Multiplying before dividing keeps the fraction that picks the column: with 32,682 image words,
// word 0 falls in column 0 and word 32,681 in column 63. A word at or past kImageWords would give
// a column outside the bar, so callers keep below it.
std::int64_t ColumnOf(std::int64_t word) { return word * kMapColumns / kImageWords; }

}  // namespace

RegionName NameOf(Region region) {
  // Indexed by the Region value, so the rows must stay in the order of the enumerators.
  static constexpr std::array<RegionName, kRegionCount> kNames{{
      {"main flash", "main_flash"},
      {"configuration", "configuration"},
      {"auxiliary flash", "auxiliary_flash"},
      {"data EEPROM", "data_eeprom"},
      {"device or user ID", "device_or_user_id"},
      {"outside program memory", "outside_program_memory"},
  }};
  return kNames[static_cast<std::size_t>(region)];
}

// Rounded, but a full image alone is 100.0 %.
std::int64_t ImageShareInTenths(std::int64_t words) {
  // Adding half the divisor rounds to nearest: 28,953 words give 28,969,341 / 32,682 = 886. For
  // 32,681 words the result would be 1000, which the cap below turns into 999.
  const std::int64_t tenths = (words * 1000 + kImageWords / 2) / kImageWords;
  return words < kImageWords ? std::min<std::int64_t>(tenths, 999) : tenths;
}

// '#' where the input writes program words, '-' where it writes only erased
// ones, '.' where the image holds erased words that the input leaves out,
// ' ' past the image file's end.
std::string MapBar(const HexFileInfo& info) {
  const std::int64_t used = info.image.words;
  std::string bar(kMapColumns, ' ');
  // The last word used is used - 1, and the added 1 turns its column into a count of columns:
  // 28,953 words end in column 56, so 57 columns get a dot and 7 stay blank.
  if (used > 0) std::fill_n(bar.begin(), ColumnOf(used - 1) + 1, '.');
  for (const WordRun& run : info.runs) {
    // Runs outside the image have no column on the bar.
    if (!run.inImage) continue;
    // Program addresses advance by two for each word, so address 0x200 is word 256.
    const std::int64_t first = run.first / 2;
    // The last word is inclusive, and the limit keeps a run from reaching past the final column.
    const std::int64_t last = std::min(first + run.words, kImageWords) - 1;
    for (std::int64_t column = ColumnOf(first); column <= ColumnOf(last); ++column) {
      char& mark = bar[static_cast<std::size_t>(column)];
      // Several runs can share a column. A '#' is never replaced by '-', so the result does not
      // depend on the order of the runs.
      if (!run.erased)
        mark = '#';
      else if (mark != '#')
        mark = '-';
    }
  }
  std::string line =
      "map " + ProgramAddressText(0) + " [" + bar + "] " + ProgramAddressText(kLastImageAddress);
  const RegionWords& main = info.in(Region::kMainFlash);
  // Only main flash is counted here; words in the other regions do not appear in the map's line.
  if (main.words > main.inImage)
    line += "; " + GroupedWords(main.words - main.inImage) + " of main flash left out";
  return line;
}

void PrintFileInfo(const FileInfo& info, const std::string& input, bool mapBar, std::ostream& out) {
  if (const auto* hex = std::get_if<HexFileInfo>(&info)) {
    PrintHexFileInfo(*hex, input, mapBar, out);
  } else {
    // std::get throws for any other alternative, so a further kind of file would need its own
    // branch before this one.
    PrintImageFileInfo(std::get<ImageFileInfo>(info), input, out);
  }
}

}  // namespace quarvell

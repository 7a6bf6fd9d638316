#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "quarvell/file.h"
#include "quarvell/image.h"
#include "quarvell/report.h"

namespace quarvell {

// What a hex file and an image file hold, for a front that shows it (the
// command line's info). Plain data: the fronts word it.

// Where in program memory a word lies, as the dsPIC/PIC24 devices lay it
// out, in program addresses.
enum class Region {
  // Main flash, below 0x7F0000: in the image where inImage says so.
  kMainFlash,
  // Configuration words: from 0xF80000 to 0xFEFFFE (dsPIC30F/33F, PIC24H),
  // or those that the fit rule (see ConversionOutcome) finds at the top of
  // the flash that a build uses (PIC24F, dsPIC33E), with the words beside
  // them there, erased ones too; also in the image, on a device whose flash
  // the image holds, when the program lies below their block.
  kConfiguration,
  // Auxiliary flash, from 0x7F0000 to 0x7FFFFE (at 0x7FC000 on dsPIC33E and
  // PIC24E): all of it when a word there is code, as the fit rule tells it;
  // else only below 0x7FF000.
  kAuxiliaryFlash,
  // dsPIC30F data EEPROM, from 0x7FF000 to 0x7FFFFE (a smaller one starts
  // higher, at 0x7FFC00 or 0x7FFE00): 16-bit words there, when no word from
  // 0x7F0000 is code.
  kDataEeprom,
  // Device and user ID: from 0x800000 to 0xF7FFFE (user IDs, the executive
  // and, on some PIC24F, FBOOT) and from 0xFF0000 to 0xFFFFFE (the device ID).
  kDeviceOrUserId,
  // Above 0xFFFFFE, where no device has program memory.
  kOutsideProgramMemory,
};
inline constexpr std::size_t kRegionCount = 6;

// Adjacent words that a hex file holds, two program addresses apart, of one
// region and one kind: all erased (0xFFFFFF) or none, all in the image or
// none.
struct WordRun {
  std::uint32_t first = 0;  // program address
  std::int64_t words = 0;
  bool erased = false;
  // Placed in the image. The words of a record that crosses or passes the
  // image's end are not, also those below it.
  bool inImage = false;
  Region region = Region::kMainFlash;

  // The program address of the last word.
  std::uint32_t last() const { return first + static_cast<std::uint32_t>(2 * (words - 1)); }

  bool operator==(const WordRun&) const = default;
};

// The words of one region.
struct RegionWords {
  std::int64_t words = 0;
  std::int64_t erased = 0;  // of them
  std::int64_t inImage = 0;  // of them

  bool operator==(const RegionWords&) const = default;
};

// The program words that an image holds at most: 32,682, program addresses
// 0x000000 to kLastImageAddress.
inline constexpr std::int64_t kImageWords = ImageCapacity / 3;

// How much of the image a hex file uses.
struct ImageUse {
  // The words the image file holds: its length in words, the erased gaps
  // between the words placed included; of kImageWords.
  std::int64_t words = 0;
  // Of them, the words that the input wrote, each once.
  std::int64_t wordsPlaced = 0;
  // The program address of its last word, when words is above 0.
  std::uint32_t lastAddress = 0;

  bool operator==(const ImageUse&) const = default;
};

// What a hex file holds, read by the rules of its conversion.
struct HexFileInfo {
  // Every word the input holds, by program address, each once: where records
  // write a word again, the image's word, or else the last one read. A
  // record's words lie at its byte address halved, rounded down to a whole
  // word; those past a line's 100 characters in a dropped record count, as
  // the fit rule takes them, as programmed.
  std::vector<WordRun> runs{};
  // The runs' words by region, indexed by Region.
  std::array<RegionWords, kRegionCount> regions{};
  ImageUse image{};
  // What the conversion of the input reports: its warnings and, as asked,
  // problems. No image file is written, so its sums stay 0.
  ConversionReport report{};

  const RegionWords& in(Region region) const { return regions[static_cast<std::size_t>(region)]; }

  bool operator==(const HexFileInfo&) const = default;
};

// Reads the hex file input as ConvertHexFile reads it, and writes nothing.
// Raises IoError on a file failure.
HexFileInfo InfoOfHexFile(const FileOrStream& input, Checking checking = Checking::kForWarnings);

// The same for hex text held in memory, read as ReadHexText reads it.
HexFileInfo InfoOfHexText(std::string_view text, Checking checking = Checking::kForWarnings);

// The same, reading into image (normally a fresh one) as ReadHexText does:
// for a front that shows what the input holds beside the image it makes,
// from one reading.
HexFileInfo InfoOfHexText(std::string_view text, ProgramImage& image,
                          Checking checking = Checking::kForWarnings);

// What an image file holds, and what decode would make of it.
struct ImageFileInfo {
  // The bytes the file holds; reading stops one byte past the longest image
  // file (ImageCapacity + 4 bytes), so a longer one shows that many.
  std::uint64_t fileSize = 0;
  bool longerThanAnImageFile = false;
  // The length that the header says, when the file holds the 4 bytes.
  bool hasHeader = false;
  std::uint32_t headerLength = 0;
  // The header says the bytes that follow it, and no more than an image
  // holds: what decode takes.
  bool consistent = false;
  // The bytes after the header, and the whole program words in them.
  std::int64_t imageBytes = 0;
  std::int64_t programWords = 0;
  // CRC-32/ISO-HDLC of the whole file and of the bytes after the header, as
  // a conversion's report gives them; 0 for a file longer than an image file.
  std::uint32_t fileCrc32 = 0;
  std::uint32_t imageCrc32 = 0;
  // What decode refuses the file for, in the words of its ImageFormatError;
  // empty when it decodes it, and then the sums of the image file that
  // decode would write.
  std::string decodeFault{};
  ImageFileSums decoded{};

  bool operator==(const ImageFileInfo&) const = default;
};

// Reads the image file input; writes nothing. Raises IoError on a file
// failure.
ImageFileInfo InfoOfImageFile(const FileOrStream& input);

// The same for an image file's bytes held in memory.
ImageFileInfo InfoOfImageBytes(std::span<const std::uint8_t> file);

// What a file holds, told by its content, never by its name.
using FileInfo = std::variant<HexFileInfo, ImageFileInfo>;

// Whether a file that begins with start is an image file: its first byte is
// 0, as the high byte of every image's length is (no image reaches 2^24
// bytes), where hex text begins with a record mark, a byte-order mark or a
// blank. A second byte ':' is UTF-16 text without a byte-order mark, which
// the hex reading warns of. An empty file is hex text.
bool IsImageFileStart(std::span<const std::uint8_t> start);

// Reads input, a hex file or an image file as IsImageFileStart tells them
// apart, as InfoOfHexText or InfoOfImageBytes reads it, and writes nothing.
// A hex file is read whole into memory. Raises IoError on a file failure.
FileInfo InfoOfFile(const FileOrStream& input, Checking checking = Checking::kForWarnings);

}  // namespace quarvell

#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "quarvell/report.h"
#include "temp_dir.h"

namespace quarvell::testing {

void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);

// The ImageLength that an image file's header holds.
std::uint32_t HeaderOf(const std::filesystem::path& path);

// Converts hex text through real files and returns the image file's bytes.
std::vector<std::uint8_t> ConvertText(const std::string& hex, bool encode = false);
// The same bytes, read from memory: what the image file would hold.
std::vector<std::uint8_t> ImageFileOfText(const std::string& hex);
// The plain image file of an image whose used bytes are image: its header,
// then those bytes.
std::vector<std::uint8_t> WithHeader(const std::vector<std::uint8_t>& image);

// A case of a table of conversions: hex text and the image bytes it gives,
// named for the test.
struct ImageCase {
  const char* name;
  std::string hex;
  std::vector<std::uint8_t> image;
};
void PrintTo(const ImageCase& c, std::ostream* os);

// An image of length bytes, all 0xFF but for the given bytes at offset.
std::vector<std::uint8_t> ImageWith(std::size_t length, std::size_t offset,
                                    const std::vector<std::uint8_t>& bytes);

// A record line with its checksum, e.g. Record(0x0000, 0, {0x00, 0x01}).
std::string Record(unsigned address, unsigned type, const std::vector<std::uint8_t>& data,
                   const std::string& lineEnd = "\r\n");
// A type-04 record that sets the upper 16 bits of the addresses after it.
std::string ExtendedAddress(unsigned upper, const std::string& lineEnd = "\r\n");
inline const std::string kEndOfFile = ":00000001FF\r\n";
// Data records of the 24-bit words values from the program address first on
// (byte addresses twice as large), four a record, each after the type-04
// record of its upper address.
std::string WordsAt(std::uint32_t first, const std::vector<std::uint32_t>& values);

// The warning of count corrupt records, the first at firstLine, corrupt by
// causes (ConversionWarning::Cause).
ConversionWarning CorruptRecords(std::int64_t count, std::int64_t firstLine, unsigned causes);

}  // namespace quarvell::testing

namespace quarvell {

// A warning in a failed expectation: its kind's number and its fields.
void PrintTo(const ConversionWarning& warning, std::ostream* os);

}  // namespace quarvell

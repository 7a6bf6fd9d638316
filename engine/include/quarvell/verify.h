#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "quarvell/convert.h"
#include "quarvell/file.h"
#include "quarvell/report.h"

namespace quarvell {

// Whether an image file is what a hex file converts to.
struct ImageVerification {
  // The image file is byte for byte the one that the conversion writes, in
  // the form asked: plain or encoded.
  bool equal = false;
  // It is byte for byte the one of the other form: encoded where plain was
  // asked, or plain where encoded.
  bool otherForm = false;
  // Its header holds the length that the conversion gives.
  bool headerMatches = false;
  // The image bytes that the conversion gives, and those that the file
  // holds after its header: 0 for a file shorter than a header, and for one
  // longer than an image file ImageCapacity + 1, as far as it is read.
  std::int64_t imageLength = 0;
  std::int64_t fileImageLength = 0;
  // Where the program that the file holds first differs from the
  // conversion's: the program address of the word that holds the first
  // image byte that differs or, where the shorter is the start of the
  // longer, of the first word that only the longer holds. An encoded file
  // is decoded for it as a loader decodes it, seeded from its own header.
  // None when the image bytes do not differ (a file can still differ in its
  // header alone).
  std::optional<std::uint32_t> firstDifference{};
  // What the conversion of the hex file reports; no image file is written.
  ConversionReport report{};

  bool operator==(const ImageVerification&) const = default;
};

// Reads the hex file hex as ConvertHexFile reads it and compares the image
// file image (not the same stream) with what the conversion would write, in
// the form encoding says; writes nothing. Raises IoError on a file failure.
ImageVerification VerifyImageFile(const FileOrStream& hex, const FileOrStream& image,
                                  Encoding encoding = Encoding::kPlain,
                                  Checking checking = Checking::kForWarnings);

// The same for hex text and an image file's bytes held in memory.
ImageVerification VerifyImageBytes(std::string_view hex, std::span<const std::uint8_t> file,
                                   Encoding encoding = Encoding::kPlain,
                                   Checking checking = Checking::kForWarnings);

}  // namespace quarvell

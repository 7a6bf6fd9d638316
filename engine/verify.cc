/*
 * Compares the image that a hex input converts to with the bytes of an image file, and reports
 * whether they are equal and where they first part. Both entry points convert the hex first, then
 * pass Verify the file's bytes together with a size that may be one more than the bytes held,
 * which marks a file too long to be any image. Verify tests equality on whole files, header
 * included, but looks for the first difference in the bodies alone, decoded first when the encoded
 * form is asked for.
 */
#include "quarvell/verify.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "file_layer.h"
#include "file_seams.h"
#include "hex_input.h"
#include "image_file.h"
#include "image_reading.h"

namespace quarvell {
namespace {

using Bytes = std::vector<std::uint8_t>;

Encoding OtherForm(Encoding encoding) {
  return encoding == Encoding::kPlain ? Encoding::kEncoded : Encoding::kPlain;
}

// The program address of the word that holds the first byte where a and b
// differ, or where the shorter ends.
std::optional<std::uint32_t> FirstDifference(std::span<const std::uint8_t> a,
                                             std::span<const std::uint8_t> b) {
  // std::mismatch takes no end for b here, so a is cut to the shorter length to keep it from
  // reading past b.
  const std::size_t common = std::min(a.size(), b.size());
  const auto differ =
      std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(common), b.begin());
  const auto at = static_cast<std::size_t>(differ.first - a.begin());
  // When one is the start of the other, the difference is at the shorter one's end; only equal
  // sizes as well mean no difference.
  if (at == common && a.size() == b.size()) return std::nullopt;
  // A word is three image bytes and two program addresses. Dividing first keeps the address even:
  // byte 7 gives 7 / 3 = 2, so address 4.
  return static_cast<std::uint32_t>(2 * (at / 3));
}

// fileSize as ReadImageFile counts it, file its bytes, at most
// kMaxImageFileSize.
ImageVerification Verify(const ProgramImage& image, ConversionReport report, Encoding encoding,
                         std::uint64_t fileSize, std::span<const std::uint8_t> file) {
  ImageVerification verification;
  // False when the reading stopped at the limit; neither form can then be equal, whatever the
  // bytes that were read.
  const bool whole = fileSize == file.size();
  const auto isFile = [whole, file](const Bytes& bytes) {
    return whole && std::equal(file.begin(), file.end(), bytes.begin(), bytes.end());
  };
  verification.equal = isFile(ImageFileOf(image, encoding));
  // Built in the other encoding too, so that the right program in the wrong form can be told from
  // another program.
  verification.otherForm = isFile(ImageFileOf(image, OtherForm(encoding)));
  verification.imageLength = image.ImageLength;
  const auto converted =
      std::span<const std::uint8_t>(image.bytes).first(static_cast<std::size_t>(image.ImageLength));
  if (fileSize >= ImageHeaderSize) {
    // The length by the file's size, kept apart from the length its header states, since the two
    // may disagree.
    verification.fileImageLength = static_cast<std::int64_t>(fileSize - ImageHeaderSize);
    const std::uint32_t length = LengthInHeader(file.first<ImageHeaderSize>());
    verification.headerMatches = length == static_cast<std::uint32_t>(image.ImageLength);
    Bytes program(file.begin() + ImageHeaderSize, file.end());
    // Decoding goes by the length in the file's own header, not by that of the converted image.
    if (encoding == Encoding::kEncoded) DecodeImage(program, length);
    // A file read only that far differs past what was read.
    if (!whole) program.push_back(0);
    verification.firstDifference = FirstDifference(converted, program);
  } else {
    // A file shorter than a header has no body: the difference is at address 0, or there is none
    // if the converted image is empty too.
    verification.firstDifference = FirstDifference(converted, {});
  }
  verification.report = std::move(report);
  return verification;
}

}  // namespace

ImageVerification VerifyImageFile(const FileOrStream& hexName, const FileOrStream& imageName,
                                  Encoding encoding, Checking checking) {
  const auto image = std::make_unique<ProgramImage>();
  ConversionReport report;
  {
    const std::unique_ptr<InputFile> hex = OpenInput(hexName, kNoSeams);
    report = ReadHexInput(*hex, *image, checking);
    hex->Close();
  }
  const std::unique_ptr<InputFile> input = OpenInput(imageName, kNoSeams);
  Bytes file;
  const std::uint64_t fileSize = ReadImageFile(*input, file);
  input->Close();
  return Verify(*image, std::move(report), encoding, fileSize, file);
}

ImageVerification VerifyImageBytes(std::string_view hex, std::span<const std::uint8_t> file,
                                   Encoding encoding, Checking checking) {
  const auto image = std::make_unique<ProgramImage>();
  ConversionReport report = ReadHexInMemory(hex, *image, checking);
  // As a file is read: no further than one byte past the longest image file.
  const std::uint64_t fileSize = std::min<std::uint64_t>(file.size(), kMaxImageFileSize + 1);
  // A longer file is cut to the limit while fileSize stays one above it, which Verify takes as not
  // read whole.
  return Verify(*image, std::move(report), encoding, fileSize,
                file.first(std::min(file.size(), kMaxImageFileSize)));
}

}  // namespace quarvell

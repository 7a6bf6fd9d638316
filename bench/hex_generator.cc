#include "hex_generator.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <span>
#include <stdexcept>
#include <string>

#include "hex_record.h"
#include "quarvell/image.h"

namespace quarvell::bench {
namespace {

constexpr std::uint8_t kDataRecord = 0x00;
constexpr std::uint8_t kExtendedLinearAddressRecord = 0x04;
constexpr std::uint32_t kUpperSpan = 0x10000;
constexpr std::uint32_t kProgramUppers = 2;  // 0x0000 and 0x0001: what the image holds
// The byte address after the image's last word: a build for the device ends
// its program there.
constexpr std::uint32_t kImageEnd = 4 * (ImageCapacity / 3);
constexpr std::uint16_t kConfigurationUpper = 0x01F0;
constexpr std::size_t kRecordBytes = 16;
constexpr std::size_t kFlushSize = std::size_t{1} << 16;  // keeps this process small

class HexWriter {
 public:
  HexWriter(const std::filesystem::path& path, LineEnding lineEnding)
      : file_(std::fopen(path.c_str(), "wb")),
        lineEnd_(lineEnding == LineEnding::CrLf ? "\r\n" : "\n") {
    if (!file_) throw std::runtime_error("cannot create " + path.string());
    pending_.reserve(kFlushSize + 64);
  }
  ~HexWriter() {
    if (file_) std::fclose(file_);
  }
  HexWriter(const HexWriter&) = delete;
  HexWriter& operator=(const HexWriter&) = delete;

  void Record(std::uint8_t type, std::uint16_t address, std::span<const std::uint8_t> data) {
    testing::AppendHexRecord(pending_, address, type, data, testing::HexDigits::Lower);
    EndLine();
  }

  void ExtendedLinearAddress(std::uint16_t upper) {
    const std::array<std::uint8_t, 2> data{static_cast<std::uint8_t>(upper >> 8),
                                           static_cast<std::uint8_t>(upper)};
    Record(kExtendedLinearAddressRecord, 0, data);
  }

  // Upper case, as the toolchain writes this one record.
  void EndOfFile() {
    pending_ += ":00000001FF";
    EndLine();
  }

  std::uintmax_t size() const { return written_ + pending_.size(); }

  void Finish() {
    Flush();
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!closed) throw std::runtime_error("cannot write the generated hex file");
  }

 private:
  void EndLine() {
    pending_ += lineEnd_;
    if (pending_.size() >= kFlushSize) Flush();
  }

  void Flush() {
    if (std::fwrite(pending_.data(), 1, pending_.size(), file_) != pending_.size()) {
      throw std::runtime_error("cannot write the generated hex file");
    }
    written_ += pending_.size();
    pending_.clear();
  }

  std::FILE* file_;
  const char* lineEnd_;
  std::string pending_;
  std::uintmax_t written_ = 0;
};

// Program words as the toolchain writes them: low, middle, high, filler 0.
class ProgramWords {
 public:
  std::span<const std::uint8_t> Next(std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; i += 4) {
      const std::uint32_t word = random_();
      buffer_[i] = static_cast<std::uint8_t>(word);
      buffer_[i + 1] = static_cast<std::uint8_t>(word >> 8);
      buffer_[i + 2] = static_cast<std::uint8_t>(word >> 16);
      buffer_[i + 3] = 0;
    }
    return {buffer_.data(), bytes};
  }

  std::uint32_t SectionLength() { return 32 + random_() % 480; }
  std::size_t ShortRecordBytes() { return 4 * (1 + random_() % 3); }

 private:
  std::mt19937 random_{20261222};  // fixed, so every run measures the same file
  std::array<std::uint8_t, kRecordBytes> buffer_{};
};

// One pass over the program memory of one upper address that the image
// holds, in sections that each end with a short record and a repeated
// type-04 record, the way the linker lays out its output sections. Stops
// early once the file is large enough; returns whether it did.
bool WriteProgramSpan(HexWriter& out, ProgramWords& words, std::uint16_t upper,
                      std::uint32_t firstAddress, std::uintmax_t minimumSize) {
  out.ExtendedLinearAddress(upper);
  const std::uint32_t end = std::min(kUpperSpan, kImageEnd - upper * kUpperSpan);
  std::uint32_t address = firstAddress;
  while (address < end) {
    for (std::uint32_t left = words.SectionLength(); left > 0 && address < end; --left) {
      const std::size_t bytes = std::min<std::size_t>(kRecordBytes, end - address);
      out.Record(kDataRecord, static_cast<std::uint16_t>(address), words.Next(bytes));
      address += static_cast<std::uint32_t>(bytes);
      if (out.size() >= minimumSize) return true;
    }
    if (address >= end) break;
    const std::size_t bytes = std::min<std::size_t>(words.ShortRecordBytes(), end - address);
    out.Record(kDataRecord, static_cast<std::uint16_t>(address), words.Next(bytes));
    address += static_cast<std::uint32_t>(bytes);
    out.ExtendedLinearAddress(upper);
  }
  return out.size() >= minimumSize;
}

void WriteConfigurationBlock(HexWriter& out, ProgramWords& words) {
  for (std::uint16_t address = 0; address < 0x18; address += 4) {
    out.ExtendedLinearAddress(0);
    out.ExtendedLinearAddress(kConfigurationUpper);
    out.Record(kDataRecord, address, words.Next(4));
  }
  out.ExtendedLinearAddress(0);
}

}  // namespace

void WriteToolchainHex(const std::filesystem::path& path, const HexShape& shape) {
  HexWriter out(path, shape.lineEnding);
  ProgramWords words;
  out.ExtendedLinearAddress(0);
  out.Record(kDataRecord, 0, words.Next(8));  // the reset vector
  std::uint32_t firstAddress = 8;  // the interrupt vectors follow it
  bool full = false;
  while (!full) {
    for (std::uint16_t upper = 0; upper < kProgramUppers && !full; ++upper) {
      full = WriteProgramSpan(out, words, upper, firstAddress, shape.minimumSize);
      firstAddress = 0;
    }
  }
  if (shape.configurationBlock) WriteConfigurationBlock(out, words);
  out.EndOfFile();
  out.Finish();
}

}  // namespace quarvell::bench

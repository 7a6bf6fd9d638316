#pragma once

#include <cstdint>
#include <vector>

#include "hex_reader.h"
#include "quarvell/image.h"

namespace quarvell {

// Adjacent words that an input holds, two program addresses apart, all
// erased or none, all placed in the image or none.
struct HeldRun {
  std::uint64_t first = 0;  // program address, even
  std::uint64_t words = 0;
  bool erased = false;
  bool inImage = false;

  std::uint64_t end() const { return first + 2 * words; }  // past the last word

  bool operator==(const HeldRun&) const = default;
};

// Every word that a reading into image, which kept words, found: by program
// address, each once. A placed word is the image's; of a word dropped more
// than once, the last. A word lies at its program address rounded down to a
// whole word, as the image places it.
std::vector<HeldRun> WordsHeld(const ProgramImage& image, const ReadWords& words);

}  // namespace quarvell

#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "quarvell/info.h"

namespace quarvell {

// How info names a region: in words, and as its key in --json.
struct RegionName {
  const char* words;  // "main flash"
  const char* key;  // "main_flash"
};
RegionName NameOf(Region region);

// The share of the image that words fill, in tenths of a percent: 886 for
// 28,953 words, 999 for 32,681.
std::int64_t ImageShareInTenths(std::int64_t words);

// info's answer in words on out: input as the messages show it, and
// with the memory map's line when mapBar.
void PrintFileInfo(const FileInfo& info, const std::string& input, bool mapBar, std::ostream& out);

// The memory map in one line: the image's extent, what fills it and what is
// left out past it.
std::string MapBar(const HexFileInfo& info);

}  // namespace quarvell

#pragma once

#include <nlohmann/json.hpp>

#include "quarvell/info.h"

namespace quarvell {

// What info's --json object says of a hex file and of an image file (see the
// manual page). Each program address is there twice: a number, and its
// "_hex" twin as the messages write it.
nlohmann::ordered_json HexFileJson(const HexFileInfo& info);
nlohmann::ordered_json ImageFileJson(const ImageFileInfo& info);

}  // namespace quarvell

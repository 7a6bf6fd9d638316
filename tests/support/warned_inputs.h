#pragma once

// Inputs whose warnings both windows' tests compare in full, with the box
// text each gives.

#include <string>
#include <string_view>

namespace quarvell::testing {

// A bootloader and an application merged by deleting the first file's
// end-of-file line: the application's reset vector at 0x000000 overwrites the
// bootloader's.
inline constexpr char kMergedByHand[] =
    ":020000040000FA\r\n:080000000002040000000000F2\r\n:040400001122330092\r\n"
    ":020000040000FA\r\n:080000000010040000000000E4\r\n:0420000044556600DD\r\n"
    ":00000001FF\r\n";
inline constexpr char kMergedWarning[] =
    "2 program words were written twice, the first at program address 0x000000 by line 2 and "
    "again by line 5: are two files merged? The image holds the later words.";

inline constexpr char kUtf16Warning[] =
    "The input is UTF-16 text, not the plain text of a hex file. Save it as ANSI, ASCII or "
    "UTF-8 text (in Notepad: Save As, Encoding; in PowerShell: Out-File -Encoding ascii) and "
    "convert that.";

// text as Notepad saves it as "Unicode": UTF-16, little-endian, after its
// byte-order mark.
inline std::string Utf16(std::string_view text) {
  std::string wide = "\xFF\xFE";
  for (const char c : text) wide += {c, '\0'};
  return wide;
}

}  // namespace quarvell::testing

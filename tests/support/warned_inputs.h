#pragma once

// Inputs whose warnings both windows' tests compare in full, with the box
// text each gives.

#include <string>
#include <string_view>

namespace quarvell::testing {

// A word at the image's last program address, 0xFF52, and two past it at
// 0xFF54 and 0xFF56.
inline constexpr char kProgramPastTheEnd[] =
    ":020000040001F9\r\n:04FEA40056341200BE\r\n:08FEA80056341200563412001A\r\n"
    ":00000001FF\r\n";
inline constexpr char kPastTheEndWarning[] =
    "2 program words were left out, the first at program address 0x00FF54: the image ends at "
    "program address 0x00FF52, and records that cross or pass it are left out whole. A device "
    "loading the image runs without them: link the program below that address, or use a device "
    "whose image holds where it sits.";

// A dsPIC33E build whose one program word lies past the image: the image
// lacks it and holds nothing else.
inline constexpr char kLoneWordPastTheImage[] =
    ":020000040002F8\r\n:044000005634120020\r\n:0200000401F009\r\n:0400000003C7000032\r\n"
    ":00000001FF\r\n";
inline constexpr char kLoneWordWarning[] =
    "1 program word was left out, the first at program address 0x012000: the image ends at "
    "program address 0x00FF52, and records that cross or pass it are left out whole. A device "
    "loading the image runs without them: link the program below that address, or use a device "
    "whose image holds where it sits.\n\n"
    "The input places no program word in the image: check that it is the hex file of the "
    "build.";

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

// The window at the dpi it runs at: scripts/windows.sh runs these tests at
// 96 dpi and again with the prefix set to 144 dpi (wine's LogPixels).
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "main.h"
#include "resources.h"

namespace {

class DpiTest : public testing::Test {
 protected:
  void SetUp() override { form_.Show(); }
  UINT Dpi() const { return GetDpiForWindow(form_.Handle()); }
  TForm1 form_;
};

// A bitmap face is drawn at its few sizes, never smoothed: only at 96 dpi,
// where the layout's sizes are its own, may the window's text be in one.
TEST_F(DpiTest, TextIsInAnOutlineFontAtAnyDpiBut96) {
  if (Dpi() == 96) GTEST_SKIP() << "at 96 dpi the bitmap face will do";
  for (HWND control : {form_.Label1, form_.GoButton, form_.cbEncodeOutput, form_.lblComplete}) {
    HDC context = GetDC(control);
    const HGDIOBJ previous =
        SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(context, &metrics);
    SelectObject(context, previous);
    ReleaseDC(control, context);
    EXPECT_NE(metrics.tmPitchAndFamily & (TMPF_TRUETYPE | TMPF_VECTOR), 0) << Dpi() << " dpi";
  }
}

// The sizes an icon resource of the program holds, from its directory.
std::vector<int> SizesOf(int icon) {
#pragma pack(push, 2)
  struct Entry {
    BYTE width, height, colours, reserved;
    WORD planes, bitsPerPixel;
    DWORD bytes;
    WORD id;
  };
  struct Directory {
    WORD reserved, type, count;
    Entry entries[1];
  };
#pragma pack(pop)
  HRSRC found =
      FindResourceW(nullptr, MAKEINTRESOURCEW(icon), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
  if (found == nullptr) return {};
  const auto* directory = static_cast<const Directory*>(LockResource(LoadResource(nullptr, found)));
  std::vector<int> sizes;
  for (WORD i = 0; i < directory->count; ++i) {
    const Entry& entry = directory->entries[i];
    sizes.push_back(entry.width == 0 ? 256 : entry.width);
  }
  std::sort(sizes.begin(), sizes.end());
  return sizes;
}

// Drawn at 16, 24, 32 and 48 px, so that the system takes the size of the dpi
// (100, 150, 200, 300 %) rather than stretching a small one.
TEST(Pictures, HoldTheirFourSizes) {
  for (const int icon : {QUARVELL_ICON, QUARVELL_GLYPH, QUARVELL_GLYPH_DISABLED})
    EXPECT_EQ(SizesOf(icon), (std::vector<int>{16, 24, 32, 48})) << "icon " << icon;
}

TEST_F(DpiTest, GlyphIsTheButtonsSizeAtTheDpi) {
  BUTTON_IMAGELIST glyph{};
  ASSERT_TRUE(SendMessageW(form_.GoButton, BCM_GETIMAGELIST, 0, reinterpret_cast<LPARAM>(&glyph)));
  int width = 0;
  int height = 0;
  ImageList_GetIconSize(glyph.himl, &width, &height);
  EXPECT_EQ(width, MulDiv(16, static_cast<int>(Dpi()), 96));
  EXPECT_EQ(height, width);
}

// The focus frame, inside the button's own frame, keeps a space from the
// glyph and the text at every dpi: 6 px a side at 96 dpi besides the label.
TEST_F(DpiTest, ButtonLeavesRoomAroundItsLabel) {
  SIZE label{};
  ASSERT_TRUE(SendMessageW(form_.GoButton, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&label)));
  RECT button;
  GetClientRect(form_.GoButton, &button);
  EXPECT_GE(button.right - label.cx, 2 * MulDiv(6, static_cast<int>(Dpi()), 96)) << Dpi() << " dpi";
}

}  // namespace

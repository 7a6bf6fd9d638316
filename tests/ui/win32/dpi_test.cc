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

// Drawn at 16, 20, 24, 28, 32 and 48 px, so that the system takes the size of
// the dpi (100, 125, 150, 175, 200, 300 %) rather than stretching another.
TEST(Pictures, HoldTheirSixSizes) {
  for (const int icon : {QUARVELL_ICON, QUARVELL_GLYPH, QUARVELL_GLYPH_DISABLED})
    EXPECT_EQ(SizesOf(icon), (std::vector<int>{16, 20, 24, 28, 32, 48})) << "icon " << icon;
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

std::vector<HWND> Controls(const TForm1& form) {
  return {form.Label1,         form.Label2,      form.GoButton,
          form.cbEncodeOutput, form.lblComplete, form.Label3};
}

// Each control shown has a part waiting to be painted, and the form too.
bool AllWaitToBePainted(const TForm1& form) {
  bool all = GetUpdateRect(form.Handle(), nullptr, FALSE) != FALSE;
  for (HWND control : Controls(form)) {
    if (IsWindowVisible(control)) all = all && GetUpdateRect(control, nullptr, FALSE) != FALSE;
  }
  return all;
}

void PaintNow(const TForm1& form) {
  RedrawWindow(form.Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

int FontHeightOf(HWND control) {
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
  return font.lfHeight;
}

// The window is moved to a monitor of another dpi: it answers the size its
// layout needs there, takes the rectangle the system then suggests, and
// repaints every control in its new font.
TEST_F(DpiTest, MovedToAnotherDpiTakesTheSuggestedRectangleAndRepaintsEveryControl) {
  const UINT other = Dpi() == 96 ? 144 : 96;
  SIZE asked{};
  ASSERT_TRUE(
      SendMessageW(form_.Handle(), WM_GETDPISCALEDSIZE, other, reinterpret_cast<LPARAM>(&asked)));
  RECT frame = {0, 0, MulDiv(367, static_cast<int>(other), 96),
                MulDiv(148, static_cast<int>(other), 96)};
  AdjustWindowRectExForDpi(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0, other);
  EXPECT_GE(asked.cx, frame.right - frame.left);
  EXPECT_EQ(asked.cy, frame.bottom - frame.top);

  PaintNow(form_);
  // As a user may have made it bigger: the suggestion keeps that.
  const RECT suggested = {40, 30, 60 + asked.cx, 40 + asked.cy};
  SendMessageW(form_.Handle(), WM_DPICHANGED, MAKEWPARAM(other, other),
               reinterpret_cast<LPARAM>(&suggested));
  RECT now;
  GetWindowRect(form_.Handle(), &now);
  EXPECT_TRUE(EqualRect(&now, &suggested));
  EXPECT_TRUE(AllWaitToBePainted(form_));
  for (HWND control : Controls(form_)) {
    const int height = control == form_.lblComplete ? 16 : 11;
    EXPECT_EQ(FontHeightOf(control), -MulDiv(height, static_cast<int>(other), 96));
  }
}

// Where the system does not ask first (per-monitor awareness of the first
// kind), the window takes the place it suggests and the size it scaled, but
// no less than its layout needs.
TEST_F(DpiTest, MovedToAnotherDpiWithoutBeingAskedKeepsItsTextsWhole) {
  const UINT other = Dpi() == 96 ? 144 : 96;
  PaintNow(form_);
  const RECT tooSmall = {40, 30, 140, 90};
  SendMessageW(form_.Handle(), WM_DPICHANGED, MAKEWPARAM(other, other),
               reinterpret_cast<LPARAM>(&tooSmall));
  EXPECT_TRUE(AllWaitToBePainted(form_));
  RECT now;
  GetWindowRect(form_.Handle(), &now);
  EXPECT_EQ(now.left, 40);
  EXPECT_EQ(now.top, 30);
  // What the layout needs there, as the window answers when asked.
  SIZE needed{};
  SendMessageW(form_.Handle(), WM_GETDPISCALEDSIZE, other, reinterpret_cast<LPARAM>(&needed));
  EXPECT_GE(now.right - now.left, needed.cx);
  EXPECT_GE(now.bottom - now.top, needed.cy);
}

// A window that the user made bigger keeps its proportion on a monitor of
// another dpi: the size the system passes is scaled, not replaced by the
// layout's.
TEST_F(DpiTest, SizeAskedForAnotherDpiIsThePendingSizeScaled) {
  const UINT dpi = Dpi();
  const UINT other = dpi == 96 ? 144 : 96;
  const auto frameOf = [](int width, int height, UINT frameDpi) {
    RECT frame = {0, 0, width, height};
    AdjustWindowRectExForDpi(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0, frameDpi);
    return SIZE{frame.right - frame.left, frame.bottom - frame.top};
  };
  const int width = MulDiv(600, static_cast<int>(dpi), 96);
  const int height = MulDiv(300, static_cast<int>(dpi), 96);
  SIZE size = frameOf(width, height, dpi);
  ASSERT_TRUE(
      SendMessageW(form_.Handle(), WM_GETDPISCALEDSIZE, other, reinterpret_cast<LPARAM>(&size)));
  const SIZE expected =
      frameOf(MulDiv(width, static_cast<int>(other), static_cast<int>(dpi)),
              MulDiv(height, static_cast<int>(other), static_cast<int>(dpi)), other);
  EXPECT_EQ(size.cx, expected.cx);
  EXPECT_EQ(size.cy, expected.cy);
}

}  // namespace

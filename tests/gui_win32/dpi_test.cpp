// The window at the dpi it runs at: scripts/windows.sh runs these tests at
// 96 dpi and again with the prefix set to 144 dpi (wine's LogPixels).
#include <windows.h>
#include <gtest/gtest.h>

#include "main.h"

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

}  // namespace

// The frame on real windows: band and tiles read back from real rendering,
// the caption strip driven by real messages, placement and the animation
// point.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cmath>
#include <vector>

#include "shared/handles.h"
#include "shared/ui.h"
#include "skin/command.h"
#include "skin/design.h"
#include "skin/frame.h"
#include "skin/picture_box.h"
#include "skin/skin_host.h"
#include "support/test_support.h"

namespace tavrin {
namespace {

using test::Capture;
using test::Pump_Messages;
using test::Skin_Host;

// ---- the band --------------------------------------------------------------

TEST(Frame, BandValuesOfTheWindowsPanels) {
  // row may equal height: such an anchor lies one past the last row and checks that the curve
  // comes back to 0 at the bottom.
  struct Anchor {
    int height, row, b;
  };
  // The value is |sin(row / (height / 3.142))| * 220, rounded. For height 397 the divisor is
  // 126.35: row 1 gives 1.74, so 2; row 99 gives sin(0.7835) * 220 = 155.3, so 155; row 397 gives
  // sin(3.142), slightly below zero, which the absolute value and the rounding turn into 0.
  for (Anchor a : {Anchor{397, 0, 0}, Anchor{397, 1, 2}, Anchor{397, 99, 155}, Anchor{397, 198, 220},
                   Anchor{397, 199, 220}, Anchor{397, 396, 2}, Anchor{397, 397, 0}, Anchor{93, 46, 220},
                   Anchor{93, 47, 220}, Anchor{93, 93, 0}, Anchor{117, 0, 0}, Anchor{153, 0, 0}})
    EXPECT_EQ(Band_Value(a.row, a.height), a.b) << a.height << " rows, row " << a.row;
}

TEST(Frame, BandIsPaintedRowByRow) {
  Skin_Host host(40, 40, 700, 460);
  for (int h : {397, 117, 153, 93}) {
    SCOPED_TRACE(h);
    Picture_Box* panel = Picture_Box::Create(host.Hwnd(), 1, 0, 0, 573, h);
    ASSERT_NE(panel, nullptr);
    Paint_Band(*panel);
    Capture shot(panel->Hwnd());
    ASSERT_EQ(shot.Height(), h);
    // The expected colours are worked out here on their own instead of by calling Band_Value, so
    // an error in that function can't hide in the comparison.
    const double a = h / 3.142;
    for (int i = 0; i < h; ++i) {
      const int b = static_cast<int>(std::lround(std::fabs(std::sin(i / a)) * 220.0));
      // Left edge, middle and right edge of the 573 columns stand for the whole row. Blue runs 30
      // above red and green and peaks at 220 + 30 = 250, so it stays within a byte.
      for (int x : {0, 286, 572}) ASSERT_EQ(shot.Pixel(x, i), RGB(b, b, b + 30)) << "row " << i << " x " << x;
    }
    if (h == 397) {
      EXPECT_EQ(shot.Pixel(10, 0), RGB(0, 0, 30));
      EXPECT_EQ(shot.Pixel(10, 198), RGB(220, 220, 250));
      // The picture is written out when Artifact_Path gives a place for it; an empty path skips
      // the saving and does not fail the test.
      if (const auto path = test::Artifact_Path(L"skin_band_397.bmp"); !path.empty()) shot.Save_Bmp(path);
    }
    ::DestroyWindow(panel->Hwnd());
  }
}

// ---- the tiles ---------------------------------------------------------------

// The texture's own pixels, read from the embedded picture.
struct Texture_Pixels {
  int width = 0, height = 0;
  std::vector<unsigned> bits;
  // Reads the whole texture once into bits, so the tests can compare against it without a device
  // context. If the bitmap can't be had, width and height stay 0 and bits stays empty; each test
  // asserts the width before it calls At.
  Texture_Pixels() {
    HBITMAP texture = Skin_Bitmap(Skin_Picture::Texture);
    BITMAP bm{};
    if (!texture || !::GetObjectW(texture, sizeof(bm), &bm)) return;
    width = bm.bmWidth;
    height = bm.bmHeight;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    // A negative height asks GDI for the rows top to bottom. With a positive one row 0 would be
    // the bottom row and At would read the picture upside down.
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    // At 32 bits a pixel the rows need no padding, so a pixel's index is simply y * width + x.
    bi.bmiHeader.biBitCount = 32;
    bits.resize(static_cast<size_t>(width) * height);
    Window_Dc screen(nullptr);
    ::GetDIBits(screen.Get(), texture, 0, height, bits.data(), &bi, DIB_RGB_COLORS);
  }
  // No bounds check: x must lie in 0 to width - 1 and y in 0 to height - 1. Callers that go past
  // the texture take the remainder first.
  COLORREF At(int x, int y) const {
    const unsigned v = bits[static_cast<size_t>(y) * width + x];
    // The DIB keeps red in bits 16 to 23 and blue in the low byte, while a COLORREF has red
    // lowest, so the bytes are taken apart and put together again.
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
};

TEST(Frame, TexturePictureLooksAsDescribed) {
  Texture_Pixels t;
  ASSERT_EQ(t.width, 579);
  ASSERT_EQ(t.height, 21);
  // sum gathers the three channels over the whole picture; left and right gather red alone over
  // the outermost 20 columns at each side.
  double sum[3] = {0, 0, 0}, left = 0, right = 0;
  for (int y = 0; y < t.height; ++y)
    for (int x = 0; x < t.width; ++x) {
      const COLORREF c = t.At(x, y);
      sum[0] += GetRValue(c);
      sum[1] += GetGValue(c);
      sum[2] += GetBValue(c);
      if (x < 20) left += GetRValue(c);
      if (x >= t.width - 20) right += GetRValue(c);
    }
  const double n = t.width * t.height;
  // The mean of each channel may be off by 2, so these lines pin the overall tone and not single
  // pixels.
  EXPECT_NEAR(sum[0] / n, 0xC3, 2);
  EXPECT_NEAR(sum[1] / n, 0xBF, 2);
  EXPECT_NEAR(sum[2] / n, 0xBE, 2);
  // Each side has 20 * 21 = 420 pixels. The left mean must exceed the right one by more than 30,
  // which also catches a mirrored picture.
  EXPECT_GT(left / (20 * t.height), right / (20 * t.height) + 30) << "lighter at the left";
}

TEST(Frame, TilesLieAtTheTexturesSteps) {
  Texture_Pixels t;
  ASSERT_GT(t.width, 0);
  Skin_Host host(40, 40, 700, 300);
  // The holder is a hidden panel that serves as a tile source for the cases with from_holder set.
  Picture_Box* holder = Create_Texture_Holder(host.Hwnd(), 9);
  ASSERT_NE(holder, nullptr);
  EXPECT_FALSE(::IsWindowVisible(holder->Hwnd()));
  struct Case {
    int width, height;
    bool from_holder;
  };
  // None of the heights is a multiple of 21, so the last row of tiles is cut: 101 = 4 * 21 + 17
  // and 57 = 2 * 21 + 15. All the widths are below 579, so a single column of tiles is cut at the
  // right; the next test covers several columns.
  for (Case c : {Case{545, 101, false}, Case{545, 221, false}, Case{197, 57, true}, Case{197, 97, true}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    Picture_Box* panel = Picture_Box::Create(host.Hwnd(), 1, 10, 10, c.width, c.height);
    ASSERT_NE(panel, nullptr);
    // Both forms of the call must give the same pixels, whether the source is named or not.
    if (c.from_holder)
      Pic_Tile(*panel, *holder);
    else
      Pic_Tile(*panel);
    Capture shot(panel->Hwnd());
    // Wrong pixels are counted and checked once, since a failure for each of up to 545 * 221
    // pixels would bury the log.
    int wrong = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        if (shot.Pixel(x, y) != t.At(x % t.width, y % t.height)) ++wrong;
    EXPECT_EQ(wrong, 0);
    // The rows where a new tile starts repeat the texture's first row.
    for (int y0 = 0; y0 < c.height; y0 += 21) EXPECT_EQ(shot.Pixel(3, y0), t.At(3, 0)) << "tile at y " << y0;
    if (c.width == 545 && c.height == 101)
      if (const auto path = test::Artifact_Path(L"skin_tiles_545x101.bmp"); !path.empty()) shot.Save_Bmp(path);
    ::DestroyWindow(panel->Hwnd());
  }
}

// Tiles straight into a memory bitmap, because a target wider than 579 is needed to see the second
// and third columns.
TEST(Frame, TilesContinuePastTheTexturesWidth) {
  Texture_Pixels t;
  ASSERT_GT(t.width, 0);
  Window_Dc screen(nullptr);
  Memory_Dc target(::CreateCompatibleDC(screen.Get()));
  // 1300 = 2 * 579 + 142 and 50 = 2 * 21 + 8, so three columns and three rows of tiles start
  // inside the target, the last of each cut short.
  Unique_Bitmap bmp(::CreateCompatibleBitmap(screen.Get(), 1300, 50));
  // Locals are destroyed in reverse order, so the selection ends before its bitmap and its device
  // context go. Keep the declarations in this order.
  Selected_Object sel(target.Get(), bmp.Get());
  Memory_Dc src(::CreateCompatibleDC(screen.Get()));
  Selected_Object tex(src.Get(), Skin_Bitmap(Skin_Picture::Texture));
  Pic_Tile(target.Get(), 1300, 50, src.Get(), t.width, t.height);
  for (int x0 : {0, 579, 1158})
    for (int y0 : {0, 21, 42}) {
      EXPECT_EQ(::GetPixel(target.Get(), x0, y0), t.At(0, 0)) << x0 << "," << y0;
      // A second point inside each tile catches one that starts at the right place but is copied
      // with a wrong source offset. The farthest, 1163,46, still lies within 1300 x 50 and within
      // the 8 rows of the cut tile.
      EXPECT_EQ(::GetPixel(target.Get(), x0 + 5, y0 + 4), t.At(5, 4)) << x0 << "," << y0;
    }
}

// ---- styling ----------------------------------------------------------------

TEST(Frame, CmdStyleReachesButtonsOnPanels) {
  Skin_Host host(40, 40, 400, 200);
  Picture_Box* panel = Picture_Box::Create(host.Hwnd(), 1, 0, 0, 300, 100);
  Command* on_form = Command::Create(host.Hwnd(), 2, 0, 120, 97, 25, {});
  // This button is a grandchild of the host. Cmd_Style is given the host's window alone, so it has
  // to go down through the panel to reach it.
  Command* on_panel = Command::Create(panel->Hwnd(), 3, 10, 10, 97, 25, {});
  ASSERT_TRUE(on_form && on_panel);
  EXPECT_EQ(on_panel->Face_State(), 0);
  Cmd_Style(host.Hwnd(), true, false);
  EXPECT_EQ(on_form->Face_State(), 1);
  EXPECT_EQ(on_panel->Face_State(), 1);
  EXPECT_TRUE(on_panel->Enabled()) << "init leaves Enabled alone";
  // With the second argument false the call does set Enabled, here to off, on both levels.
  Cmd_Style(host.Hwnd(), false, false);
  EXPECT_FALSE(on_form->Enabled());
  EXPECT_FALSE(on_panel->Enabled());
}

// ---- placement and animation point ------------------------------------------

TEST(Frame, WindowsArePlacedCentredAtAThirdOfTheFreeHeight) {
  struct Case {
    int w, h, sw, sh, left, top;
  };
  // left is (sw - w) / 2 and top is (sh - h) / 3, in whole numbers: (1920 - 573) / 2 = 673 and
  // (1080 - 417) / 3 = 221. A window larger than the screen gets a negative place, -80 / 2 = -40
  // and -120 / 3 = -40; Dialog_Place does not clamp it.
  for (Case c : {Case{573, 417, 1920, 1080, 673, 221}, Case{317, 117, 1920, 1080, 801, 321},
                 Case{317, 153, 1920, 1080, 801, 309}, Case{573, 417, 1024, 768, 225, 117},
                 Case{2000, 1200, 1920, 1080, -40, -40}}) {
    const POINT p = Dialog_Place(c.w, c.h, c.sw, c.sh);
    EXPECT_EQ(p.x, c.left) << c.w << " on " << c.sw;
    EXPECT_EQ(p.y, c.top) << c.h << " on " << c.sh;
  }
  // The test display is 1920 x 1080: the main window's place there.
  ASSERT_EQ(::GetSystemMetrics(SM_CXSCREEN), 1920);
  // The form without a screen size must agree with the first case above, so the expected top also
  // needs a display 1080 high.
  const POINT main = Dialog_Place(573, 417);
  EXPECT_EQ(main.x, 673);
  EXPECT_EQ(main.y, 221);
}

TEST(Frame, WindowsAreKeptInsideTheWorkArea) {
  struct Case {
    POINT place;
    int w, h;
    RECT work;
    POINT kept;
  };
  const RECT screen{0, 0, 1920, 1080};
  const RECT right{1920, 40, 3200, 1024};  // a second monitor, its task bar at the top
  // The far edge is applied first and the near edge last, so the near one wins when the window
  // doesn't fit. With height 1251 the bottom limit would be 1080 - 1251 = -171, and the top edge
  // brings that to 0. A window that fits is just pulled in: 1920 - 317 = 1603.
  for (const Case c : {
           Case{{673, 221}, 573, 417, screen, {673, 221}},        // inside: left alone
           Case{{100, -57}, 1719, 1251, screen, {100, 0}},        // taller: the top row first
           Case{{-40, -40}, 2000, 1200, screen, {0, 0}},          // larger both ways: the corner
           Case{{1800, 900}, 317, 117, screen, {1603, 900}},      // past the right edge: pulled in
           Case{{500, 1000}, 317, 117, screen, {500, 963}},       // past the bottom: pulled up
           Case{{1800, 10}, 317, 117, right, {1920, 40}},         // left of and above the monitor
           Case{{3000, 1000}, 317, 117, right, {2883, 907}},
           Case{{2100, 0}, 600, 1200, right, {2100, 40}},
       }) {
    const POINT p = Keep_Inside(c.place, c.w, c.h, c.work);
    EXPECT_EQ(p.x, c.kept.x) << c.place.x << ", " << c.place.y;
    EXPECT_EQ(p.y, c.kept.y) << c.place.x << ", " << c.place.y;
  }
  // Centred in a work area that does not start at 0, 0.
  const POINT centred = Dialog_Place(317, 117, right);
  // The free space is measured in the work area and its origin added afterwards: (1280 - 317) / 2
  // = 481 and (984 - 117) / 3 = 289.
  EXPECT_EQ(centred.x, 1920 + 481);
  EXPECT_EQ(centred.y, 40 + 289);
}

TEST(Frame, AnimationPointFromThePointer) {
  struct Case {
    bool read;
    POINT pointer, expect;
  };
  // A failed read gives 0, 0 whatever the pointer holds. Otherwise each coordinate is judged by
  // itself: 40000 and -40000 lie outside the signed 16-bit range and become 0, while their
  // partners 300 and -5 are kept.
  for (Case c : {Case{false, {812, 333}, {0, 0}}, Case{true, {0, 0}, {0, 0}}, Case{true, {812, 333}, {812, 333}},
                 Case{true, {40000, 300}, {0, 300}}, Case{true, {-5, -40000}, {-5, 0}}}) {
    const POINT p = Anim_Point(c.read, c.pointer);
    EXPECT_EQ(p.x, c.expect.x);
    EXPECT_EQ(p.y, c.expect.y);
  }
  ASSERT_TRUE(::SetCursorPos(321, 123));
  // The form without arguments reads the real pointer, hence the SetCursorPos before it.
  const POINT live = Anim_Point();
  EXPECT_EQ(live.x, 321);
  EXPECT_EQ(live.y, 123);
}

// ---- the caption strip -----------------------------------------------------

struct Strip_Fixture {
  // A host with the strip on top and Pic_C filling the rest: 20 + 397 = 417 rows. Tests use a
  // fresh fixture for each scenario, so no drag, capture or exit count carries over.
  Skin_Host host{300, 200, 573, 417};
  Caption_Strip* strip = nullptr;
  Picture_Box* pic_c = nullptr;
  int exits = 0;
  Strip_Fixture() {
    // The callback holds this, so the fixture must stay at its address while the strip lives;
    // don't copy or move it.
    strip = Caption_Strip::Create(host.Hwnd(), 50, [this] { ++exits; });
    pic_c = Picture_Box::Create(host.Hwnd(), 51, 0, 20, 573, 397);
    Pump_Messages();
  }
  RECT Form() const {
    RECT rc{};
    ::GetWindowRect(host.Hwnd(), &rc);
    return rc;
  }
  // The answer depends on where the window is now. A drag test must take its starting point once,
  // before the window moves.
  POINT Screen(POINT client) const {
    ::ClientToScreen(strip->Hwnd(), &client);
    return client;
  }
  // The pointer goes to client point p of the strip and the strip hears it.
  void Post(UINT msg, WPARAM keys, POINT client) {
    // The real pointer is moved before the message is posted, because the strip's drag follows the
    // pointer's position on the screen and not just the coordinates in the message.
    const POINT s = Screen(client);
    ::SetCursorPos(s.x, s.y);
    ::PostMessageW(strip->Hwnd(), msg, keys, MAKELPARAM(client.x, client.y));
    // Pumping here means the strip has handled the message by the time Post returns, so callers
    // can check its state at once.
    Pump_Messages();
  }
};

TEST(Frame, DraggingTheStripMovesTheWindowByThePointersTravel) {
  Strip_Fixture f;
  const RECT before = f.Form();
  f.Post(WM_LBUTTONDOWN, MK_LBUTTON, POINT{300, 10});
  EXPECT_EQ(f.strip->Drag_On(), 1);
  // The grab point is kept in units of a fifteenth of a pixel: 300 becomes 4500 and 10 becomes
  // 150.
  EXPECT_EQ(f.strip->Drag_DX(), 300 * 15);
  EXPECT_EQ(f.strip->Drag_DY(), 10 * 15);
  // The strip keeps the mouse: moves far outside it still move the window.
  const POINT start = f.Screen(POINT{300, 10});
  struct Travel {
    int dx, dy;
  };
  // Each travel counts from the start and not from the step before, so the window is compared with
  // its first place every time. The moves carry 0 as their coordinates, which shows that the
  // pointer itself is read. The last travel takes the window past the left and top edges while the
  // pointer, near 20,5, is still on the screen.
  for (Travel t : {Travel{1, 0}, Travel{-120, 75}, Travel{500, -150}, Travel{-580, -205}}) {
    ::SetCursorPos(start.x + t.dx, start.y + t.dy);
    ::PostMessageW(f.strip->Hwnd(), WM_MOUSEMOVE, MK_LBUTTON, 0);
    Pump_Messages();
    const RECT now = f.Form();
    EXPECT_EQ(now.left - before.left, t.dx) << "no threshold, no screen limit";
    EXPECT_EQ(now.top - before.top, t.dy);
    // The width is checked as well, so a move that also resizes the window fails.
    EXPECT_EQ(now.right - now.left, 573);
  }
  EXPECT_LT(f.Form().top, 0) << "partly off the screen";
  EXPECT_LT(f.Form().left, 0);
  // The right button comes up while the left is still reported as held, and the drag ends all the
  // same.
  f.Post(WM_RBUTTONUP, MK_LBUTTON, POINT{300, 10});
  EXPECT_EQ(f.strip->Drag_On(), 0) << "any release ends the drag";
  // Once the drag is over, a further move of the pointer must leave the window where it was
  // dropped.
  const RECT parked = f.Form();
  ::SetCursorPos(start.x + 30, start.y + 30);
  ::PostMessageW(f.strip->Hwnd(), WM_MOUSEMOVE, 0, 0);
  Pump_Messages();
  EXPECT_EQ(f.Form().left, parked.left);
  EXPECT_EQ(f.Form().top, parked.top);
}

TEST(Frame, PressesThatDoNotStartADrag) {
  struct Case {
    const char* name;
    UINT down;
    WPARAM keys;
    POINT at;
  };
  // The first two cases vary the button at a point where the left one would drag; the last two
  // keep the left button and press on parts of the strip that don't start a drag.
  for (Case c : {Case{"right button on the strip", WM_RBUTTONDOWN, MK_RBUTTON, {300, 10}},
                 Case{"middle button on the strip", WM_MBUTTONDOWN, MK_MBUTTON, {300, 10}},
                 Case{"left button on the icon", WM_LBUTTONDOWN, MK_LBUTTON, {10, 8}},
                 Case{"left button on the caption text", WM_LBUTTONDOWN, MK_LBUTTON, {40, 10}}}) {
    SCOPED_TRACE(c.name);
    Strip_Fixture f;
    const RECT before = f.Form();
    f.Post(c.down, c.keys, c.at);
    EXPECT_EQ(f.strip->Drag_On(), 0);
    const POINT s = f.Screen(c.at);
    ::SetCursorPos(s.x + 80, s.y + 60);
    ::PostMessageW(f.strip->Hwnd(), WM_MOUSEMOVE, c.keys, 0);
    Pump_Messages();
    EXPECT_EQ(f.Form().left, before.left);
    EXPECT_EQ(f.Form().top, before.top);
    EXPECT_EQ(f.exits, 0);
  }
}

// A press on the exit image shows pressed while the pointer is on it and
// raised off it; only a release on it exits, and a capture taken away ends
// the press.
TEST(Frame, ExitImageEndsOnAReleaseOnIt) {
  const POINT on{559, 7};
  // These are coordinates in the strip, which is 20 rows high, so row 300 lies well below it. Such
  // a move would really arrive through the mouse capture; Post sends it to the strip directly.
  const POINT off{200, 300};
  for (UINT button : {WM_LBUTTONDOWN, WM_RBUTTONDOWN}) {
    SCOPED_TRACE(button == WM_LBUTTONDOWN ? "left" : "right");
    const UINT up = button == WM_LBUTTONDOWN ? WM_LBUTTONUP : WM_RBUTTONUP;
    const WPARAM held = button == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON;
    {
      Strip_Fixture f;
      // The pixel before the press is the reference for the pictures that follow, so the test
      // needs no fixed colours.
      const COLORREF normal = Capture(f.strip->Hwnd()).Pixel(559, 7);
      f.Post(button, held, on);
      EXPECT_TRUE(f.strip->Exit_Pressed());
      const COLORREF pressed = Capture(f.strip->Hwnd()).Pixel(559, 7);
      EXPECT_NE(pressed, normal) << "the pressed picture is shown";
      // The capture lets the strip hear the release even when it happens outside its window.
      EXPECT_EQ(::GetCapture(), f.strip->Hwnd());
      f.Post(WM_MOUSEMOVE, held, off);
      EXPECT_FALSE(f.strip->Exit_Pressed()) << "taken off it";
      EXPECT_EQ(Capture(f.strip->Hwnd()).Pixel(559, 7), normal);
      f.Post(WM_MOUSEMOVE, held, on);
      EXPECT_TRUE(f.strip->Exit_Pressed()) << "brought back";
      EXPECT_EQ(f.exits, 0) << "the press alone does not end";
      f.Post(up, 0, on);
      EXPECT_EQ(f.exits, 1);
      EXPECT_FALSE(f.strip->Exit_Pressed());
      EXPECT_EQ(Capture(f.strip->Hwnd()).Pixel(559, 7), normal) << "the normal picture is back";
      EXPECT_EQ(f.strip->Drag_On(), 0);
    }
    {
      // Second path: press, leave, release. The press must end without an exit and the capture
      // must be given back.
      Strip_Fixture f;
      f.Post(button, held, on);
      f.Post(WM_MOUSEMOVE, held, off);
      f.Post(up, 0, off);
      EXPECT_EQ(f.exits, 0) << "released off the image";
      EXPECT_NE(::GetCapture(), f.strip->Hwnd());
    }
    {
      Strip_Fixture f;
      // Third path: the host takes the capture during the press. The strip must drop the press
      // then, so that the release posted later, though right on the image, counts for nothing.
      f.Post(button, held, on);
      ::SetCapture(f.host.Hwnd());
      ::ReleaseCapture();
      Pump_Messages();
      EXPECT_FALSE(f.strip->Exit_Pressed()) << "the capture taken away";
      f.Post(up, 0, on);
      EXPECT_EQ(f.exits, 0);
    }
  }
}

TEST(Frame, StripShowsItsPartsWithToolTipAndHandPointer) {
  Strip_Fixture f;
  RECT rc{};
  ::GetWindowRect(f.strip->Hwnd(), &rc);
  EXPECT_EQ(rc.right - rc.left, 573);
  EXPECT_EQ(rc.bottom - rc.top, 20) << "Pic_C covers the picture's last two rows";
  // Pic_C lies above the strip.
  EXPECT_EQ(::ChildWindowFromPointEx(f.host.Hwnd(), POINT{300, 21}, CWP_SKIPINVISIBLE), f.pic_c->Hwnd());
  EXPECT_EQ(::ChildWindowFromPointEx(f.host.Hwnd(), POINT{300, 10}, CWP_SKIPINVISIBLE), f.strip->Hwnd());

  Capture shot(f.strip->Hwnd());
  // A point clear of icon, text and exit image. The colours here are tested by range, since the
  // exact shade is not what matters.
  const COLORREF strip = shot.Pixel(300, 10);
  EXPECT_LT(GetRValue(strip) + GetGValue(strip), 160) << "dark indigo";
  EXPECT_GT(GetBValue(strip), GetRValue(strip));
  const COLORREF icon = shot.Pixel(8, 12);
  EXPECT_GT(GetRValue(icon), 180) << "yellow folder";
  EXPECT_GT(GetGValue(icon), 130);
  EXPECT_LT(GetBValue(icon), 120);
  // Pure white pixels are counted in the 65 x 13 area of the caption. Smoothed edges of the
  // letters don't count, so the limit is low and doesn't depend on the exact glyphs.
  int white = 0;
  for (int y = 4; y < 17; ++y)
    for (int x = 24; x < 89; ++x)
      if (shot.Pixel(x, y) == RGB(255, 255, 255)) ++white;
  EXPECT_GT(white, 10) << "the caption in white";
  EXPECT_EQ(shot.Pixel(559, 7), RGB(255, 255, 255)) << "white face of the exit image";
  if (const auto path = test::Artifact_Path(L"skin_caption_strip.bmp"); !path.empty()) shot.Save_Bmp(path);

  // The tool tip comes with the pointer's first move over the strip.
  const POINT over_exit = f.Screen(POINT{559, 7});
  ::SetCursorPos(over_exit.x, over_exit.y);
  ::PostMessageW(f.strip->Hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(559, 7));
  Pump_Messages();
  ASSERT_NE(f.strip->Tooltip(), nullptr);
  // Filled with zeros, so a tool that isn't found leaves an empty text and the comparison fails
  // cleanly.
  wchar_t text[64] = {};
  TOOLINFOW info{};
  // The size of the structure without its last, later field. Older common controls refuse a larger
  // cbSize.
  info.cbSize = TTTOOLINFOW_V2_SIZE;
  info.hwnd = f.strip->Hwnd();
  // The window and this id together name the tool whose text is asked for.
  info.uId = 1;
  info.lpszText = text;
  ::SendMessageW(f.strip->Tooltip(), TTM_GETTEXTW, 64, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(std::wstring(text), L"exit button");

  ASSERT_NE(Hand_Cursor(), nullptr);
  ICONINFO ii{};
  ASSERT_TRUE(::GetIconInfo(Hand_Cursor(), &ii));
  EXPECT_EQ(ii.xHotspot, 12u);
  EXPECT_EQ(ii.yHotspot, 1u);
  // GetIconInfo makes new bitmaps that belong to the caller. The cursor itself is not ours to
  // destroy.
  if (ii.hbmColor) ::DeleteObject(ii.hbmColor);
  if (ii.hbmMask) ::DeleteObject(ii.hbmMask);
  // WM_SETCURSOR carries no position, so the pointer is placed first. The arrow is set before each
  // message, so a hand seen afterwards can't be left over from the round before.
  for (POINT at : {POINT{559, 7}, POINT{300, 10}}) {
    const POINT s = f.Screen(at);
    ::SetCursorPos(s.x, s.y);
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    ::SendMessageW(f.strip->Hwnd(), WM_SETCURSOR, reinterpret_cast<WPARAM>(f.strip->Hwnd()),
                   MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(::GetCursor() == Hand_Cursor(), at.x == 559) << at.x;
  }
  for (int size : {16, 32, 48}) EXPECT_NE(Program_Icon(size), nullptr) << size;
}

// ---- a whole panel as a person sees it -------------------------------------

TEST(Frame, ScreenshotOfASkinnedPanel) {
  Skin_Host host(100, 100, 573, 417);
  Caption_Strip::Create(host.Hwnd(), 50, [] {});
  Picture_Box* pic_c = Picture_Box::Create(host.Hwnd(), 51, 0, 20, 573, 397);
  // The band's curve depends on the panel's height, so a new size needs a full repaint. The
  // pointer is captured by value and is good as long as the panel lives.
  pic_c->On_Resize = [pic_c] { Paint_Band(*pic_c); };
  Paint_Band(*pic_c);
  Picture_Box* pic_d = Picture_Box::Create(pic_c->Hwnd(), 52, 14, 20, 545, 101, RGB(0x80, 0x80, 0x80), true);
  Pic_Tile(*pic_d);
  const wchar_t* names[] = {L"Cmd(0)", L"Cmd(1)", L"Cmd(2)", L"Cmd(3)"};
  std::vector<Command*> buttons;
  // The buttons start at 10, 140, 270 and 400; the last ends at 497, inside the 545 columns of the
  // panel.
  for (int i = 0; i < 4; ++i)
    buttons.push_back(Command::Create(pic_d->Hwnd(), i, 10 + 130 * i, 60, 97, 25, Button_Design(L"Tavr_Main", names[i])));
  // Styling comes before the single button is disabled and the focus is set, so the picture shows
  // one button in each of those states beside two plain ones.
  Cmd_Style(host.Hwnd(), true, false);
  buttons[1]->Set_Enabled(false);
  ::SetFocus(buttons[2]->Hwnd());
  Pump_Messages();
  Capture shot(host.Hwnd());
  EXPECT_EQ(shot.Pixel(300, 20), RGB(0, 0, 30)) << "the band starts under the strip";
  // Row 21 of the window is row 1 of the band, whose value at height 397 is 2, hence 2, 2 and 2 +
  // 30.
  EXPECT_EQ(shot.Pixel(300, 21), RGB(2, 2, 32));
  EXPECT_EQ(Capture(buttons[2]->Hwnd()).Pixel(48, 3), RGB(0xB1, 0xCC, 0xF2)) << "focused button Selected";
  if (const auto path = test::Artifact_Path(L"skin_panel.bmp"); !path.empty()) {
    EXPECT_TRUE(shot.Save_Bmp(path));
  }
}

// ---- the frame of a panel on screen ------------------------------------------

// What the X server shows at a window's place, read from the screen itself:
// a panel without a frame leaves its non-client painting undone, and one with
// a border must still get it.
COLORREF Screen_Pixel(POINT at) {
  Window_Dc screen(nullptr);
  // The mask clears the top byte, so the result compares directly with an RGB value.
  return ::GetPixel(screen.Get(), at.x, at.y) & 0xFFFFFF;
}

TEST(Frame, PanelsOnScreenWithAndWithoutTheirBorder) {
  Skin_Host host(100, 100, 300, 120);
  Picture_Box* plain = Picture_Box::Create(host.Hwnd(), 61, 10, 10, 100, 60, RGB(0x20, 0x60, 0xA0));
  Picture_Box* framed = Picture_Box::Create(host.Hwnd(), 62, 150, 10, 100, 60, RGB(0x20, 0x60, 0xA0), true);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(framed, nullptr);
  ::RedrawWindow(host.Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Pump_Messages();
  RECT p{}, f{};
  ::GetWindowRect(plain->Hwnd(), &p);
  ::GetWindowRect(framed->Hwnd(), &f);
  // Polled: the X server shows what was drawn once Wine has flushed it.
  const auto shows = [](POINT at, COLORREF want) {
    // Up to 100 tries with 10 ms between them, about a second before giving up; a match returns at
    // once. Messages are pumped in between so that painting still waiting can happen.
    for (int i = 0; i < 100; ++i) {
      if (Screen_Pixel(at) == want) return true;
      Pump_Messages();
      ::Sleep(10);
    }
    return false;
  };
  EXPECT_TRUE(shows(POINT{p.left, p.top}, RGB(0x20, 0x60, 0xA0))) << "the plain panel's corner is its own picture";
  // The right and bottom of a window rectangle lie just outside it, so the last pixel is one less
  // in both directions.
  EXPECT_TRUE(shows(POINT{p.right - 1, p.bottom - 1}, RGB(0x20, 0x60, 0xA0)));
  // The system's frame colour, neither the panel's picture nor the host's grey behind it.
  const COLORREF frame = ::GetSysColor(COLOR_WINDOWFRAME);
  // Guards for the border checks: if the frame colour matched the picture or the host's
  // background, a missing border would go unnoticed.
  ASSERT_NE(frame, RGB(0x20, 0x60, 0xA0));
  ASSERT_NE(frame, Screen_Pixel(POINT{f.left - 2, f.top + 10}));
  // Two opposite corners and the middle of the top edge.
  for (const POINT at : {POINT{f.left, f.top}, POINT{f.right - 1, f.bottom - 1}, POINT{(f.left + f.right) / 2, f.top}})
    EXPECT_TRUE(shows(at, frame)) << "the border at " << at.x << "," << at.y << " is "
                                         << std::hex << Screen_Pixel(at);
  // One pixel in from the corner is picture again, so the border is exactly one pixel thick there.
  EXPECT_TRUE(shows(POINT{f.left + 1, f.top + 1}, RGB(0x20, 0x60, 0xA0))) << "inside the border, the picture";
}

}  // namespace
}  // namespace tavrin

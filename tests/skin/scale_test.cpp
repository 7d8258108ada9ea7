// The skin at other display scales: the pictures drawn at run time for a
// dpi, and the image button drawn with them on a real window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "shared/dpi.h"
#include "shared/handles.h"
#include "skin/command.h"
#include "skin/frame.h"
#include "skin/picture_box.h"
#include "skin/scaled_pictures.h"
#include "skin/skin_host.h"
#include "support/test_support.h"

namespace tavrin {
namespace {

using test::Capture;
using test::Pump_Messages;
using test::Skin_Host;

struct Pixels {
  int width = 0, height = 0;
  std::vector<unsigned> bgra;  // top-down, straight from the bitmap
  COLORREF At(int x, int y) const {
    const unsigned v = bgra[static_cast<size_t>(y) * width + x];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
  int Alpha(int x, int y) const { return static_cast<int>(bgra[static_cast<size_t>(y) * width + x] >> 24); }
};

Pixels Read(HBITMAP bitmap) {
  Pixels p;
  BITMAP bm{};
  if (!bitmap || !::GetObjectW(bitmap, sizeof(bm), &bm)) return p;
  p.width = bm.bmWidth;
  p.height = bm.bmHeight;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = p.width;
  bi.bmiHeader.biHeight = -p.height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  p.bgra.resize(static_cast<size_t>(p.width) * p.height);
  Window_Dc screen(nullptr);
  if (::GetDIBits(screen.Get(), bitmap, 0, p.height, p.bgra.data(), &bi, DIB_RGB_COLORS) != p.height) p.bgra.clear();
  return p;
}

constexpr COLORREF Hex(unsigned rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// The main window's design (573 x 417 at 96 dpi, its panel in twips).
SIZE Main_Window_At(int dpi) { return SIZE{Scale(573, dpi), Twips_To_Px(5955, dpi) + Scale(20, dpi)}; }

bool Fits(SIZE s, const RECT& work) { return s.cx <= work.right - work.left && s.cy <= work.bottom - work.top; }

// The scale a window is laid out at: its monitor's where it fits; else the
// largest below it that fits; never below the design's own.
TEST(Skin_Scale, A_Window_Takes_The_Largest_Scale_That_Fits_Its_Work_Area) {
  struct Case {
    int monitor_dpi;
    RECT work;
    int low, high;  // the answer lies between, both included
  };
  const Case cases[] = {
      {96, {0, 0, 1920, 1080}, 96, 96},
      {144, {0, 0, 1920, 1080}, 144, 144},
      {192, {0, 0, 1920, 1080}, 192, 192},
      {288, {0, 0, 1920, 1080}, 97, 287},    // 1719 x 1251 at 288
      {288, {0, 0, 1366, 728}, 97, 287},
      {288, {1920, -40, 3286, 728}, 97, 287},  // a second monitor, left of its corner
      {192, {0, 0, 1366, 728}, 97, 191},
      {144, {0, 0, 800, 560}, 97, 143},
      {288, {0, 0, 500, 300}, 96, 96},       // not even the design fits: its own size
      {72, {0, 0, 1920, 1080}, 72, 72},      // a monitor below the design's dpi
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.monitor_dpi << " dpi in " << c.work.right - c.work.left << " x "
                                    << c.work.bottom - c.work.top);
    const int dpi = Fitting_Dpi(c.monitor_dpi, c.work, &Main_Window_At);
    EXPECT_GE(dpi, c.low);
    EXPECT_LE(dpi, c.high);
    if (dpi > 96 || c.monitor_dpi <= 96) {
      EXPECT_TRUE(Fits(Main_Window_At(dpi), c.work));
    }
    // The largest: one more dpi would not fit.
    if (dpi < c.monitor_dpi) {
      EXPECT_FALSE(Fits(Main_Window_At(dpi + 1), c.work));
    }
  }
}

// A line wider than the room is broken: after a path's separator when that
// keeps at least half the room, else where it passes the room; every
// character kept, in order, no drawn line wider than the room.
TEST(Skin_Scale, A_Long_Line_Goes_On_Over_The_Next_Ones_Within_Its_Width) {
  Window_Dc screen(nullptr);
  Selected_Object font(screen.Get(), Ui_Font_For(288));
  const auto width = [&](const std::wstring& line) {
    SIZE s{0, 0};
    ::GetTextExtentPoint32W(screen.Get(), line.c_str(), static_cast<int>(line.size()), &s);
    return static_cast<int>(s.cx);
  };
  const std::wstring path = L"C:\\Users\\利用者\\とても長いフォルダの名前\\その下のフォルダ\\偽装したいフォルダ";
  const std::wstring unbroken(60, L'偽');
  const std::wstring text = L"次のﾌｫﾙﾀﾞ:\r" + path + L"\r" + unbroken;
  const int room = width(path) / 3;
  ASSERT_GT(room, width(L"偽偽"));
  const std::vector<std::wstring> lines = Drawn_Lines(screen.Get(), text, room);
  ASSERT_GT(lines.size(), 5u);
  std::wstring joined;
  for (const std::wstring& line : lines) {
    EXPECT_LE(width(line), room);
    EXPECT_FALSE(line.empty());
    joined += line;
  }
  EXPECT_EQ(joined, L"次のﾌｫﾙﾀﾞ:" + path + unbroken);
  EXPECT_EQ(lines[0], L"次のﾌｫﾙﾀﾞ:");
  // The path's first piece ends at a separator.
  EXPECT_EQ(lines[1].back(), L'\\');
  // Unbroken: not broken at all; a room of zero breaks nothing.
  EXPECT_EQ(Drawn_Lines(screen.Get(), text, 0).size(), 3u);
  EXPECT_EQ(Drawn_Lines(screen.Get(), path, width(path)).size(), 1u);
  const Text_Extent extent = Measure_Text(Ui_Font_For(288), text, room);
  EXPECT_EQ(extent.lines, static_cast<int>(lines.size()));
  EXPECT_LE(extent.size.cx, room);
}

TEST(Skin_Scale, At_96_Dpi_The_Embedded_Pictures_Serve) {
  for (Skin_Picture p : {Skin_Picture::Strip, Skin_Picture::Texture, Skin_Picture::Title_Plate,
                         Skin_Picture::Exit_Normal, Skin_Picture::Btn_Normal, Skin_Picture::Icon_Error})
    EXPECT_EQ(Skin_Bitmap(p, 96), Skin_Bitmap(p)) << static_cast<int>(p);
}

TEST(Skin_Scale, Pictures_Are_Made_At_The_Scaled_Size) {
  const struct {
    Skin_Picture picture;
    int dpi, width, height;
  } cases[] = {
      {Skin_Picture::Btn_Normal, 144, 96, 38},   {Skin_Picture::Btn_Pressed, 192, 128, 50},
      {Skin_Picture::Btn_Selected, 120, 80, 31}, {Skin_Picture::Texture, 144, 869, 32},
      {Skin_Picture::Strip, 120, 716, 28},       {Skin_Picture::Title_Plate, 192, 190, 44},
      {Skin_Picture::Exit_Normal, 144, 23, 23},  {Skin_Picture::Exit_Pressed, 288, 48, 45},
      {Skin_Picture::Icon_Question, 144, 48, 48},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.picture));
    SCOPED_TRACE(c.dpi);
    const Pixels p = Read(Skin_Bitmap(c.picture, c.dpi));
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    EXPECT_FALSE(p.bgra.empty());
  }
}

// The message icons drawn at run time follow the generator that made the
// embedded pictures: drawn for 96 dpi they are those pictures, give or take
// a rounding step where a shape's edge meets a sample (the two square roots
// may part in the last bit). Other dpis are compared with the generator on
// the screen, by the display-scale run.
TEST(Skin_Scale, The_Message_Icons_Are_Drawn_As_The_Generator_Draws_Them) {
  for (Skin_Picture p : {Skin_Picture::Icon_Error, Skin_Picture::Icon_Warning, Skin_Picture::Icon_Information,
                         Skin_Picture::Icon_Question}) {
    SCOPED_TRACE(static_cast<int>(p));
    const Pixels embedded = Read(Skin_Bitmap(p));
    Unique_Bitmap drawn_bitmap(Draw_Scaled_Picture(p, 96));
    const Pixels drawn = Read(drawn_bitmap.Get());
    ASSERT_EQ(drawn.width, 32);
    ASSERT_EQ(drawn.height, 32);
    ASSERT_EQ(embedded.width, 32);
    int off = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const COLORREF a = drawn.At(x, y), b = embedded.At(x, y);
        const int d = std::max({std::abs(GetRValue(a) - GetRValue(b)), std::abs(GetGValue(a) - GetGValue(b)),
                                std::abs(GetBValue(a) - GetBValue(b))});
        EXPECT_LE(d, 1) << x << "," << y;
        if (d > 0) ++off;
      }
    EXPECT_LE(off, 10);
  }
}

// The four layers of the ring, each a quarter of the scaled depth.
TEST(Skin_Scale, The_Ring_Keeps_Its_Layers_At_Every_Depth) {
  const unsigned top[4] = {0xE0DCC9, 0x003C74, 0xF3F3EE, 0xF3F3EE};
  const unsigned bottom[4] = {0xF8F7F0, 0x003C74, 0xD5CFC3, 0xE0DED4};
  for (int dpi : {120, 144, 192, 288}) {
    SCOPED_TRACE(dpi);
    const int depth = static_cast<int>(std::lround(60.0 * dpi / 1440));
    const Pixels p = Read(Skin_Bitmap(Skin_Picture::Btn_Normal, dpi));
    ASSERT_FALSE(p.bgra.empty());
    const int mid = p.width / 2;
    for (int row = 0; row < depth; ++row) {
      const int layer = static_cast<int>(std::floor((row + 0.5) * 4 / depth));
      EXPECT_EQ(p.At(mid, row), Hex(top[layer])) << "top row " << row;
      EXPECT_EQ(p.At(mid, p.height - 1 - row), Hex(bottom[layer])) << "bottom row " << row;
    }
    EXPECT_EQ(p.At(mid, depth), Hex(0xF4F3EE)) << "inside the ring";
  }
}

TEST(Skin_Scale, The_Texture_Keeps_Its_Look_And_The_Exit_Picture_Its_Round_Clear_Corners) {
  const Pixels t = Read(Skin_Bitmap(Skin_Picture::Texture, 144));
  ASSERT_FALSE(t.bgra.empty());
  double sum[3] = {0, 0, 0}, left = 0, right = 0;
  for (int y = 0; y < t.height; ++y)
    for (int x = 0; x < t.width; ++x) {
      const COLORREF c = t.At(x, y);
      sum[0] += GetRValue(c);
      sum[1] += GetGValue(c);
      sum[2] += GetBValue(c);
      if (x < 40) left += GetRValue(c);
      if (x >= t.width - 40) right += GetRValue(c);
    }
  const double n = static_cast<double>(t.width) * t.height;
  EXPECT_NEAR(sum[0] / n, 0xC3, 2.0);
  EXPECT_NEAR(sum[1] / n, 0xBF, 2.0);
  EXPECT_NEAR(sum[2] / n, 0xBE, 2.0);
  EXPECT_GT(left / (40.0 * t.height), right / (40.0 * t.height) + 30) << "lighter at the left";

  const Pixels e = Read(Skin_Bitmap(Skin_Picture::Exit_Normal, 192));
  ASSERT_FALSE(e.bgra.empty());
  EXPECT_EQ(e.Alpha(0, 0), 0);
  EXPECT_EQ(e.Alpha(e.width - 1, e.height - 1), 0);
  EXPECT_EQ(e.Alpha(e.width / 2, e.height / 2), 255);
}

// An image button laid out for 144 dpi draws a six-pixel ring round its
// gradient, with the caption in the font made for 144 dpi.
TEST(Skin_Scale, A_Button_At_144_Dpi_Draws_The_Scaled_Ring) {
  Skin_Host host(200, 200, 400, 200);
  Command* button = Command::Create(host.Hwnd(), 7, 20, 20, 146, 38, Property_Bag{{L"Caption", L"偽装の実行"}});
  ASSERT_NE(button, nullptr);
  button->Set_Dpi(144);
  Pump_Messages();
  EXPECT_EQ(button->Dpi(), 144);
  LOGFONTW lf{};
  ::GetObjectW(button->Font(), sizeof(lf), &lf);
  EXPECT_EQ(lf.lfHeight, -::MulDiv(975, 144, 7200));
  const RECT caption = button->Caption_Rect();
  EXPECT_EQ(caption.bottom - caption.top, 20) << "195 twips at 144 dpi";
  const Capture shot(button->Hwnd());
  const Pixels ring = Read(Skin_Bitmap(Skin_Picture::Btn_Normal, 144));
  ASSERT_FALSE(ring.bgra.empty());
  const int mid = 146 / 2;
  for (int row = 0; row < 6; ++row) {
    EXPECT_EQ(shot.Pixel(mid, row), ring.At(ring.width / 2, row)) << "top row " << row;
    EXPECT_EQ(shot.Pixel(mid, 37 - row), ring.At(ring.width / 2, ring.height - 1 - row)) << "bottom row " << row;
    EXPECT_EQ(shot.Pixel(row, 19), ring.At(row, 19)) << "left column " << row;
  }
  // Inside the ring: the gradient, white at the top going to lavender grey.
  const COLORREF face = shot.Pixel(mid, 6);
  EXPECT_GT(GetBValue(face), 240);
  EXPECT_NE(face, ring.At(ring.width / 2, 6));
  ::DestroyWindow(button->Hwnd());
}

}  // namespace
}  // namespace tavrin

#include "skin/frame.h"

#include <cmath>
#include <map>

#include "shared/handles.h"
#include "skin/command.h"
#include "skin/picture_box.h"

namespace tavrin {

HBITMAP Skin_Bitmap(Skin_Picture picture) {
  static std::map<int, Unique_Bitmap> cache;
  const int id = static_cast<int>(picture);
  auto it = cache.find(id);
  if (it == cache.end()) {
    auto* bmp = static_cast<HBITMAP>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0,
                                                  0, LR_CREATEDIBSECTION));
    it = cache.emplace(id, Unique_Bitmap(bmp)).first;
  }
  return it->second.Get();
}

int Band_Value(int row, int height) {
  const double a = height / 3.142;
  return static_cast<int>(std::nearbyint(std::fabs(std::sin(row / a)) * 220.0));
}

void Paint_Band(Picture_Box& panel) {
  HDC dc = panel.Surface();
  const int h = panel.Height();
  for (int i = 0; i <= h; ++i) {
    const int b = Band_Value(i, h);
    Unique_Pen pen(::CreatePen(PS_SOLID, 1, RGB(b, b, b + 30)));
    Selected_Object sel(dc, pen.Get());
    ::MoveToEx(dc, 0, i, nullptr);
    ::LineTo(dc, panel.Width(), i);
  }
  panel.Refresh();
}

void Pic_Tile(HDC target, int target_width, int target_height, HDC texture, int texture_width, int texture_height) {
  if (texture_width <= 0 || texture_height <= 0) return;
  for (int x = 0;; x += texture_width) {
    for (int y = 0;; y += texture_height) {
      ::BitBlt(target, x, y, texture_width, texture_height, texture, 0, 0, SRCCOPY);
      if (y > target_height) break;
    }
    if (x > target_width) break;
  }
}

void Pic_Tile(Picture_Box& target) {
  HBITMAP texture = Skin_Bitmap(Skin_Picture::Texture);
  if (!texture) return;
  BITMAP bm{};
  if (!::GetObjectW(texture, sizeof(bm), &bm)) return;
  Memory_Dc src(::CreateCompatibleDC(target.Surface()));
  Selected_Object sel(src.Get(), texture);
  Pic_Tile(target.Surface(), target.Width(), target.Height(), src.Get(), bm.bmWidth, bm.bmHeight);
  target.Refresh();
}

namespace {

struct Style_Args {
  bool init;
  bool on;
};

BOOL CALLBACK Style_One(HWND hwnd, LPARAM lp) {
  auto* args = reinterpret_cast<Style_Args*>(lp);
  if (Command* button = Command::From(hwnd)) {
    if (args->init)
      button->Initialize();
    else
      button->Set_Enabled(args->on);
  }
  return TRUE;
}

}  // namespace

void Cmd_Style(HWND window, bool init, bool on) {
  Style_Args args{init, on};
  ::EnumChildWindows(window, &Style_One, reinterpret_cast<LPARAM>(&args));
}

void Anim_Open(HWND window, short x, short y) {
  RECT to{};
  if (!::GetWindowRect(window, &to)) return;
  RECT from{x, y, x, y};
  ::DrawAnimatedRects(window, IDANI_CAPTION, &from, &to);
}

void Anim_Close(HWND window, short x, short y) {
  RECT from{};
  if (!::GetWindowRect(window, &from)) return;
  RECT to{x, y, x, y};
  ::DrawAnimatedRects(window, IDANI_CAPTION, &from, &to);
}

POINT Anim_Point() {
  POINT p{};
  if (!::GetCursorPos(&p)) return POINT{0, 0};
  POINT result{0, 0};
  if (p.x >= -32768 && p.x <= 32767) result.x = p.x;
  if (p.y >= -32768 && p.y <= 32767) result.y = p.y;
  return result;
}

POINT Dialog_Place(int width, int height) {
  const int sw = ::GetSystemMetrics(SM_CXSCREEN);
  const int sh = ::GetSystemMetrics(SM_CYSCREEN);
  return POINT{(sw - width) / 2, (sh - height) / 3};
}

}  // namespace tavrin

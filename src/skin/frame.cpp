/*
 * Loads and scales the skin's pictures and icons, paints panels with them, places windows and runs
 * the caption strip. Pictures come from caches that live as long as the program, and the band and
 * tiled textures go to a Picture_Box's off-screen surface before Refresh asks for a repaint.
 * Placement takes a share of the free space first, then clamps the result to a monitor's work
 * area. The strip handles one press at a time: On_Down stores it in pressed_item_, On_Move drags
 * or shows the exit image by it, and On_Up or On_Capture_Lost ends it.
 */
#include "skin/frame.h"

#include <commctrl.h>
#include <windowsx.h>

#include <cmath>
#include <map>
#include <memory>

#include "shared/dpi.h"
#include "shared/handles.h"
#include "shared/ui.h"
#include "skin/command.h"
#include "skin/picture_box.h"
#include "skin/scaled_pictures.h"

namespace tavrin {

// The cache owns the bitmap: a caller may select it but must not delete it. A failed load is kept
// too, so later calls return the same null without trying again.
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

HBITMAP Skin_Bitmap(Skin_Picture picture, int dpi) {
  if (dpi == kDesign_Dpi) return Skin_Bitmap(picture);
  static std::map<std::pair<int, int>, Unique_Bitmap> cache;
  // Picture and dpi together make the key, so the strip at 120 and at 144 dpi are two bitmaps, and
  // both stay when a window changes scale.
  const std::pair<int, int> key{static_cast<int>(picture), dpi};
  auto it = cache.find(key);
  if (it == cache.end()) {
    HBITMAP made = Draw_Scaled_Picture(picture, dpi);
    if (!made) {
      // Not drawn (no memory for it): the embedded picture at the scaled size, smoothed.
      HBITMAP source = Skin_Bitmap(picture);
      BITMAP bm{};
      if (source && ::GetObjectW(source, sizeof(bm), &bm)) {
        const int w = Scale(bm.bmWidth, dpi), h = Scale(bm.bmHeight, dpi);
        Window_Dc screen(nullptr);
        // Made from the screen DC because a new memory DC still holds a 1 x 1 monochrome bitmap,
        // and a bitmap compatible with that would have two colours.
        made = ::CreateCompatibleBitmap(screen.Get(), w, h);
        Memory_Dc to(::CreateCompatibleDC(screen.Get()));
        Memory_Dc from(::CreateCompatibleDC(screen.Get()));
        if (made && to && from) {
          Selected_Object to_sel(to.Get(), made);
          Selected_Object from_sel(from.Get(), source);
          ::SetStretchBltMode(to.Get(), HALFTONE);
          ::SetBrushOrgEx(to.Get(), 0, 0, nullptr);
          ::StretchBlt(to.Get(), 0, 0, w, h, from.Get(), 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
        }
      }
    }
    it = cache.emplace(key, Unique_Bitmap(made)).first;
  }
  return it->second.Get();
}

HICON Program_Icon_For(int size) { return Program_Icon(size); }

HICON Program_Icon(int size) {
  static std::map<int, Unique_Icon> cache;
  auto it = cache.find(size);
  if (it == cache.end()) {
    // A size the icon does not hold (24 at 150 %) is reduced from the next
    // larger image, never enlarged from a smaller one.
    // comctl32's LoadIconWithScaleDown (version 6, which the manifest asks
    // for), looked up: not every import library lists it.
    using Scale_Down_Fn = HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, int, HICON*);
    // GetModuleHandleW finds only a library already loaded and adds no reference, so nothing is
    // freed here. Without the library or the function, LoadImageW does the work.
    HMODULE comctl = ::GetModuleHandleW(L"comctl32.dll");
    const auto scale_down = comctl ? reinterpret_cast<Scale_Down_Fn>(reinterpret_cast<void*>(
                                         ::GetProcAddress(comctl, "LoadIconWithScaleDown")))
                                   : nullptr;
    HICON icon = nullptr;
    if (!scale_down ||
        FAILED(scale_down(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIcon_Program), size, size, &icon)))
      icon = static_cast<HICON>(
          ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIcon_Program), IMAGE_ICON, size, size, 0));
    it = cache.emplace(size, Unique_Icon(icon)).first;
  }
  return it->second.Get();
}

HCURSOR Hand_Cursor() {
  // Shared: the system keeps it, nothing to free.
  static HCURSOR cursor = static_cast<HCURSOR>(
      ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kCursor_Hand), IMAGE_CURSOR, 0, 0,
                   LR_DEFAULTSIZE | LR_SHARED));
  return cursor;
}

int Band_Value(int row, int height) {
  // Stretches half a sine wave over the height. For height 100, row 0 gives 0, row 50 gives 220
  // and row 100 gives 0 again, as sin(3.142) is about -0.0004.
  const double a = height / 3.142;
  // nearbyint in the default rounding mode rounds halves to even.
  return static_cast<int>(std::nearbyint(std::fabs(std::sin(row / a)) * 220.0));
}

void Paint_Band(Picture_Box& panel) {
  HDC dc = panel.Surface();
  if (!dc) return;
  const int h = panel.Height();
  // One stock pen recoloured per row, rather than a pen made for each.
  Selected_Object pen(dc, ::GetStockObject(DC_PEN));
  for (int i = 0; i <= h; ++i) {
    // At most 220, so b + 30 reaches 250 and still fits the blue byte. LineTo leaves out its end
    // point, so a line to Width() fills columns 0 to Width() - 1.
    const int b = Band_Value(i, h);
    ::SetDCPenColor(dc, RGB(b, b, b + 30));
    ::MoveToEx(dc, 0, i, nullptr);
    ::LineTo(dc, panel.Width(), i);
  }
  panel.Refresh();
}

void Pic_Tile(HDC target, int target_width, int target_height, HDC texture, int texture_width, int texture_height) {
  // With a step of zero or less the loops would never pass the target's edge and never end.
  if (texture_width <= 0 || texture_height <= 0) return;
  // The copy at the first place past the edge is made too (and clipped).
  for (int x = 0;; x += texture_width) {
    for (int y = 0;; y += texture_height) {
      ::BitBlt(target, x, y, texture_width, texture_height, texture, 0, 0, SRCCOPY);
      // Tested after the copy: a height of 60 with 21-row tiles gets copies at 0, 21, 42 and 63.
      if (y > target_height) break;
    }
    if (x > target_width) break;
  }
}

void Pic_Tile(Picture_Box& target) {
  HBITMAP texture = Skin_Bitmap(Skin_Picture::Texture, target.Dpi());
  if (!texture || !target.Surface()) return;
  BITMAP bm{};
  if (!::GetObjectW(texture, sizeof(bm), &bm)) return;
  Memory_Dc src(::CreateCompatibleDC(target.Surface()));
  // Declared after the DC, so destroyed before it. The texture is the shared cached bitmap, and
  // GDI lets a bitmap be selected into only one DC at a time.
  Selected_Object sel(src.Get(), texture);
  Pic_Tile(target.Surface(), target.Width(), target.Height(), src.Get(), bm.bmWidth, bm.bmHeight);
  target.Refresh();
}

// Copies pixel for pixel and does not look at either dpi, so the holder must already be filled for
// the target's scale.
void Pic_Tile(Picture_Box& target, const Picture_Box& texture) {
  if (!target.Surface() || !texture.Surface()) return;
  Pic_Tile(target.Surface(), target.Width(), target.Height(), texture.Surface(), texture.Width(), texture.Height());
  target.Refresh();
}

Picture_Box* Create_Texture_Holder(HWND form, int id) {
  HBITMAP texture = Skin_Bitmap(Skin_Picture::Texture, Window_Dpi(form));
  BITMAP bm{};
  if (!texture || !::GetObjectW(texture, sizeof(bm), &bm)) return nullptr;
  // Placed wholly outside the form's client area: a 579 x 21 texture goes to -1158, -42 and ends
  // at -579, -21.
  Picture_Box* holder = Picture_Box::Create(form, id, -2 * bm.bmWidth, -2 * bm.bmHeight, bm.bmWidth, bm.bmHeight);
  if (!holder) return nullptr;
  ::ShowWindow(holder->Hwnd(), SW_HIDE);
  Fill_Texture_Holder(*holder, holder->Dpi());
  return holder;
}

void Fill_Texture_Holder(Picture_Box& holder, int dpi) {
  HBITMAP texture = Skin_Bitmap(Skin_Picture::Texture, dpi);
  BITMAP bm{};
  if (!texture || !::GetObjectW(texture, sizeof(bm), &bm)) return;
  holder.Set_Dpi(dpi);
  // Resize makes a new surface, so it must come before the copy. It leaves the window where it
  // was, hence the separate move that keeps the box outside at its new size.
  if (holder.Width() != bm.bmWidth || holder.Height() != bm.bmHeight) {
    holder.Resize(bm.bmWidth, bm.bmHeight);
    ::SetWindowPos(holder.Hwnd(), nullptr, -2 * bm.bmWidth, -2 * bm.bmHeight, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (!holder.Surface()) return;
  Memory_Dc src(::CreateCompatibleDC(holder.Surface()));
  Selected_Object sel(src.Get(), texture);
  ::BitBlt(holder.Surface(), 0, 0, bm.bmWidth, bm.bmHeight, src.Get(), 0, 0, SRCCOPY);
}

namespace {

// Reaches Style_One as a pointer in the LPARAM. It can live on the stack of Cmd_Style because
// EnumChildWindows returns only after its last callback.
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
  // All four sides come from the one point, so the rectangle is empty. The point must be in screen
  // coordinates, as the window's rectangle is.
  const RECT from{x, y, x, y};
  ::DrawAnimatedRects(window, IDANI_CAPTION, &from, &to);
}

// Must run while the window still exists: once it is destroyed GetWindowRect fails and there is no
// animation.
void Anim_Close(HWND window, short x, short y) {
  RECT from{};
  if (!::GetWindowRect(window, &from)) return;
  const RECT to{x, y, x, y};
  ::DrawAnimatedRects(window, IDANI_CAPTION, &from, &to);
}

// Each axis is checked alone, so 40000, 500 becomes 0, 500. The result then fits the short
// parameters of Anim_Open and Anim_Close, where 40000 would turn into -25536.
POINT Anim_Point(bool read, POINT pointer) {
  POINT result{0, 0};
  if (!read) return result;
  if (pointer.x >= -32768 && pointer.x <= 32767) result.x = pointer.x;
  if (pointer.y >= -32768 && pointer.y <= 32767) result.y = pointer.y;
  return result;
}

POINT Anim_Point() {
  POINT p{};
  const bool read = ::GetCursorPos(&p) != FALSE;
  return Anim_Point(read, p);
}

namespace {

// (screen - size) in twips rounded half to even, \ divisor, back to pixels.
int Place(int screen_px, int size_px, int divisor, double twips_per_px) {
  // Twips keep fractions that whole pixels would lose. At 15 twips to the pixel, 401 free pixels
  // are 6015 twips; a third is 2005, or 133.67 pixels, which rounds to 134. Dividing the pixels
  // would give 133.
  const double free_twips = std::nearbyint(screen_px * twips_per_px - size_px * twips_per_px);
  const long long place_twips = static_cast<long long>(free_twips) / divisor;
  return static_cast<int>(std::lround(place_twips / twips_per_px));
}

}  // namespace

// The result is negative on an axis where the window is larger than the screen; the overload that
// takes a work area corrects this through Keep_Inside.
POINT Dialog_Place(int width, int height, int screen_width, int screen_height) {
  return POINT{Place(screen_width, width, 2, Twips_Per_Px_X()), Place(screen_height, height, 3, Twips_Per_Px_Y())};
}

RECT Work_Area_Of(HWND window) {
  HMONITOR monitor = nullptr;
  if (window) {
    monitor = ::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
  } else {
    POINT p{};
    if (::GetCursorPos(&p)) monitor = ::MonitorFromPoint(p, MONITOR_DEFAULTTOPRIMARY);
  }
  MONITORINFO info{};
  // GetMonitorInfoW fails unless the size is filled in before the call.
  info.cbSize = sizeof(info);
  if (monitor && ::GetMonitorInfoW(monitor, &info)) return info.rcWork;
  return RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
}

HWND Opening_Window() {
  // Looks only at the calling thread's windows, so another program's foreground window does not
  // decide the place.
  const HWND active = ::GetActiveWindow();
  return active && ::IsWindowVisible(active) ? active : nullptr;
}

POINT Keep_Inside(POINT place, int width, int height, const RECT& work) {
  const auto axis = [](LONG at, int size, LONG low, LONG high) -> LONG {
    // The size test comes first because for a window larger than the span, high - size would lie
    // before low. With low 0, high 1040 and size 300, a place of 900 becomes 740 and -20 becomes
    // 0.
    if (size >= high - low || at < low) return low;
    if (at + size > high) return high - size;
    return at;
  };
  return POINT{axis(place.x, width, work.left, work.right), axis(place.y, height, work.top, work.bottom)};
}

POINT Dialog_Place(int width, int height, const RECT& work) {
  // Worked out as if the area began at 0, 0, then shifted. On a work area from 1920 to 3840, a
  // window 400 wide gets 760 and opens at 2680.
  const POINT in = Dialog_Place(width, height, work.right - work.left, work.bottom - work.top);
  return Keep_Inside(POINT{work.left + in.x, work.top + in.y}, width, height, work);
}

POINT Dialog_Place(int width, int height) { return Dialog_Place(width, height, Work_Area_Of(Opening_Window())); }

void Keep_On_Monitor(HWND window) {
  RECT r{};
  if (!window || !::GetWindowRect(window, &r)) return;
  const POINT at = Keep_Inside(POINT{r.left, r.top}, r.right - r.left, r.bottom - r.top, Work_Area_Of(window));
  if (at.x != r.left || at.y != r.top)
    ::SetWindowPos(window, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------------------
// Caption strip.

bool Caption_Strip::Register() { return Register_Class(kClass, 0, nullptr, nullptr); }

Caption_Strip* Caption_Strip::Create(HWND form, int id, std::function<void()> on_exit) {
  if (!Register()) return nullptr;
  std::unique_ptr<Caption_Strip> owned(new Caption_Strip());
  owned->On_Exit = std::move(on_exit);
  // Set before the sizes are asked for, since Width and Visible_Height scale by it.
  owned->dpi_ = Window_Dpi(form);
  // Read before the call below: arguments have no fixed order of evaluation, so owned could
  // already be empty when its size was wanted.
  const int width = owned->Width();
  const int height = owned->Visible_Height();
  return Create_Owned(std::move(owned), 0, kClass, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, width, height,
                      form, id);
}

RECT Caption_Strip::Icon_Rect() const { return Scale(kIcon_Rect, dpi_); }
RECT Caption_Strip::Caption_Rect() const { return Scale(kCaption_Rect, dpi_); }
RECT Caption_Strip::Exit_Rect() const { return Scale(kExit_Rect, dpi_); }
int Caption_Strip::Width() const { return Scale(kWidth, dpi_); }
int Caption_Strip::Visible_Height() const { return Scale(kVisible_Height, dpi_); }

void Caption_Strip::Set_Dpi(int dpi) {
  dpi_ = dpi;
  // Without a window only the number is kept; the sizes and places are computed from it whenever
  // they are asked for.
  if (!hwnd_) return;
  ::SetWindowPos(hwnd_, nullptr, 0, 0, Width(), Visible_Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (tooltip_) {
    TOOLINFOW info{};
    info.cbSize = TTTOOLINFOW_V2_SIZE;
    info.hwnd = hwnd_;
    // hwnd and uId together name the tool and must match those in Add_Tooltip. The control keeps
    // its own copy of the rectangle, so without this message the tip would stay at the old place.
    info.uId = 1;
    info.rect = Exit_Rect();
    ::SendMessageW(tooltip_.Get(), TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&info));
  }
  ::InvalidateRect(hwnd_, nullptr, FALSE);
}

void Caption_Strip::Add_Tooltip() {
  INITCOMMONCONTROLSEX init{sizeof(init), ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&init);
  tooltip_.Reset(::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr));
  // tooltip_ stays empty after a failure, so the next pointer move tries again.
  if (!tooltip_) return;
  static wchar_t text[] = L"exit button";
  TOOLINFOW info{};
  // This size leaves out the structure's last field, which comctl32 before version 6 does not know
  // and would refuse.
  info.cbSize = TTTOOLINFOW_V2_SIZE;
  info.uFlags = TTF_SUBCLASS;
  info.hwnd = hwnd_;
  info.uId = 1;
  info.rect = Exit_Rect();
  info.lpszText = text;
  ::SendMessageW(tooltip_.Get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

Caption_Strip::Item Caption_Strip::Item_At(POINT client) const {
  // PtInRect leaves out the right and bottom edges: at 96 dpi x = 552 is on the exit image and 567
  // is not. What lies in none of the three places is the strip, so None is left to mean no press.
  const RECT exit = Exit_Rect(), icon = Icon_Rect(), caption = Caption_Rect();
  if (::PtInRect(&exit, client)) return Item::Exit;
  if (::PtInRect(&icon, client)) return Item::Icon;
  if (::PtInRect(&caption, client)) return Item::Caption;
  return Item::Strip;
}

// Draws back to front, the strip first and the exit image last. The DC belongs to the caller, so
// its state is saved and put back, which undoes the clip, text colour and modes set here.
void Caption_Strip::Paint(HDC dc) const {
  // WM_PRINTCLIENT does not clip to the window: keep to the visible rows.
  const int saved = ::SaveDC(dc);
  const int width = Width();
  ::IntersectClipRect(dc, 0, 0, width, Visible_Height());
  // At 96 dpi the 500-pixel picture is stretched along its ridges; at any
  // other dpi the picture is drawn at the strip's own size.
  if (HBITMAP strip = Skin_Bitmap(Skin_Picture::Strip, dpi_)) {
    BITMAP bm{};
    ::GetObjectW(strip, sizeof(bm), &bm);
    Memory_Dc src(::CreateCompatibleDC(dc));
    Selected_Object sel(src.Get(), strip);
    ::SetStretchBltMode(dc, COLORONCOLOR);
    ::StretchBlt(dc, 0, 0, width, Scale(kHeight, dpi_), src.Get(), 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
  }
  const RECT icon_rect = Icon_Rect();
  // Taken from the scaled edges so that the icon fills its rectangle exactly. At 96 dpi this is 21
  // - 4 = 17, and DrawIconEx reduces the 32-pixel icon to it.
  const int icon_size = icon_rect.right - icon_rect.left;
  if (HICON icon = dpi_ == kDesign_Dpi ? Program_Icon(32) : Program_Icon_For(icon_size)) {
    ::DrawIconEx(dc, icon_rect.left, icon_rect.top, icon, icon_size, icon_rect.bottom - icon_rect.top, 0, nullptr,
                 DI_NORMAL);
  }
  {
    Selected_Object font(dc, Ui_Font_For(dpi_));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
    RECT rc = Caption_Rect();
    ::DrawTextW(dc, L"Tavrin", -1, &rc, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  }
  // The exit image shows its picture at the picture's own size. The picture
  // is a round button whose corners are clear (32 bits, premultiplied
  // alpha), so the ridged strip shows around it.
  if (HBITMAP exit = Skin_Bitmap(exit_pressed_ ? Skin_Picture::Exit_Pressed : Skin_Picture::Exit_Normal, dpi_)) {
    BITMAP bm{};
    ::GetObjectW(exit, sizeof(bm), &bm);
    Memory_Dc src(::CreateCompatibleDC(dc));
    Selected_Object sel(src.Get(), exit);
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    const RECT exit_rect = Exit_Rect();
    ::GdiAlphaBlend(dc, exit_rect.left, exit_rect.top, bm.bmWidth, bm.bmHeight, src.Get(), 0, 0, bm.bmWidth,
                    bm.bmHeight, blend);
  }
  ::RestoreDC(dc, saved);
}

void Caption_Strip::Show_Exit_Pressed(bool pressed) {
  // On_Move calls this for each move of a held press, so an unchanged state must not cause a
  // repaint.
  if (pressed == exit_pressed_) return;
  exit_pressed_ = pressed;
  const RECT exit = Exit_Rect();
  ::InvalidateRect(hwnd_, &exit, FALSE);
}

void Caption_Strip::On_Down(UINT msg, POINT client) {
  // Like any control, the one pressed keeps the mouse until the buttons are up.
  const Item item = pressed_item_ != Item::None ? pressed_item_ : Item_At(client);
  pressed_item_ = item;
  ::SetCapture(hwnd_);
  if (item == Item::Exit) {
    Show_Exit_Pressed(true);
    return;
  }
  // Only the left button on the bare strip starts a drag; a press on the icon or the caption text
  // is held but moves nothing.
  if (item != Item::Strip || msg != WM_LBUTTONDOWN) return;
  POINT p{};
  drag_on_ = 1;
  if (!::GetCursorPos(&p)) return;
  RECT window{};
  HWND form = ::GetAncestor(hwnd_, GA_ROOT);
  if (!::GetWindowRect(form, &window)) return;
  const double tx = Twips_Per_Px_X();
  const double ty = Twips_Per_Px_Y();
  // The pointer's distance from the window's left edge. At 15 twips to the pixel, pointer 330 and
  // edge 300 give 450; when On_Move later finds the pointer at 400, (6000 - 450) / 15 puts the
  // edge at 370.
  drag_dx_ = static_cast<int>(std::nearbyint(p.x * tx - window.left * tx));
  drag_dy_ = static_cast<int>(std::nearbyint(p.y * ty - window.top * ty));
}

void Caption_Strip::On_Move(POINT client) {
  // A held press on the exit image shows pressed while the pointer is on
  // it and raised once it has been taken off: a release there will not exit.
  if (pressed_item_ == Item::Exit) {
    const RECT exit = Exit_Rect();
    Show_Exit_Pressed(::PtInRect(&exit, client) != FALSE);
    return;
  }
  // A right-button press also holds the strip, but leaves drag_on_ at 0. Set_Drag_On(0) stops a
  // drag in the middle in the same way.
  if (pressed_item_ != Item::Strip || drag_on_ != 1) return;
  POINT p{};
  // Screen coordinates are needed: client coordinates shift with the strip as the form follows the
  // pointer.
  if (!::GetCursorPos(&p)) return;
  const double tx = Twips_Per_Px_X();
  const double ty = Twips_Per_Px_Y();
  const int top = static_cast<int>(std::lround((p.y * ty - drag_dy_) / ty));
  const int left = static_cast<int>(std::lround((p.x * tx - drag_dx_) / tx));
  // No threshold and no limit to the screen.
  ::SetWindowPos(::GetAncestor(hwnd_, GA_ROOT), nullptr, left, top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Caption_Strip::On_Up(WPARAM keys, POINT client) {
  const Item item = pressed_item_ != Item::None ? pressed_item_ : Item_At(client);
  const bool all_up = !(keys & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON));
  if (item == Item::Exit && !all_up) {
    // Another button still held: the press goes on.
    return;
  }
  // Read before the capture goes: its WM_CAPTURECHANGED finds no press then.
  const bool exit_shown = exit_pressed_;
  if (all_up) {
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED during the call;
    // On_Capture_Lost would otherwise take this release for an interrupted press.
    pressed_item_ = Item::None;
    if (::GetCapture() == hwnd_) ::ReleaseCapture();
  }
  if (item == Item::Strip) {
    drag_on_ = 0;
  } else if (item == Item::Exit && exit_shown) {
    // Released on the exit image (it shows pressed only while the pointer
    // is on it): the exit. Released elsewhere: nothing.
    const RECT exit = Exit_Rect();
    // Tested again because On_Down shows the pressed picture for a second button even when the
    // pointer has left the image.
    const bool inside = ::PtInRect(&exit, client) != FALSE;
    Show_Exit_Pressed(false);
    ::UpdateWindow(hwnd_);
    // The callback may destroy this window: nothing of `this` after it.
    if (inside && On_Exit) {
      // Runs a copy on the stack: if the window is destroyed in the call, On_Exit goes with the
      // object while its code is still running.
      auto on_exit = On_Exit;
      on_exit();
    }
  }
}

void Caption_Strip::On_Capture_Lost() {
  // Capture taken away (another window, a menu): the press is over, with
  // no exit and no drag.
  if (pressed_item_ == Item::None) return;
  pressed_item_ = Item::None;
  drag_on_ = 0;
  Show_Exit_Pressed(false);
}

long Caption_Strip::Role(long child) const {
  return child == kExit_Child ? ROLE_SYSTEM_PUSHBUTTON : ROLE_SYSTEM_TITLEBAR;
}

std::optional<std::wstring> Caption_Strip::Name(long child) const {
  // The exit image does what the 終了 command does, and is named like it.
  return std::wstring(child == kExit_Child ? L"終了" : L"Tavrin");
}

long Caption_Strip::State(long child) const {
  return child == kExit_Child && exit_pressed_ ? STATE_SYSTEM_PRESSED : 0;
}

std::optional<std::wstring> Caption_Strip::Default_Action(long child) const {
  if (child != kExit_Child) return std::nullopt;
  return std::wstring(kAction_Press);
}

bool Caption_Strip::Do_Default_Action(long child) {
  if (child != kExit_Child || !hwnd_) return false;
  // Posted, not called, so that the reader's request returns before the callback can destroy the
  // window. True means queued, not that the exit has happened.
  return ::PostMessageW(hwnd_, kMsg_Exit_Press, 0, 0) != FALSE;
}

RECT Caption_Strip::Part_Rect(long child) const { return child == kExit_Child ? Exit_Rect() : RECT{}; }

LRESULT Caption_Strip::Handle_Message(UINT msg, WPARAM wp, LPARAM lp) {
  if (LRESULT painted = 0; Painting_Message(msg, wp, painted)) return painted;
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      On_Down(msg, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      return 0;
    case WM_MOUSEMOVE:
      // The tool tip is made when the pointer first comes over the strip
      // (the command-line mode never shows it); this first move is handed
      // to it, the later ones reach it through its subclass.
      if (!tooltip_) {
        Add_Tooltip();
        if (tooltip_) {
          MSG move{hwnd_, msg, wp, lp, static_cast<DWORD>(::GetMessageTime()), {}};
          const DWORD pos = ::GetMessagePos();
          move.pt = POINT{GET_X_LPARAM(pos), GET_Y_LPARAM(pos)};
          ::SendMessageW(tooltip_.Get(), TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
        }
      }
      // With the capture held the pointer may be left of or above the strip. These macros keep the
      // sign, where LOWORD would read -5 as 65531.
      On_Move(POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      On_Up(wp, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      return 0;
    case WM_CAPTURECHANGED:
      // A second button calls SetCapture again during a press; a change that names this window as
      // the new owner does not end it.
      if (reinterpret_cast<HWND>(lp) != hwnd_) On_Capture_Lost();
      return 0;
    case WM_SETCURSOR: {
      POINT p{};
      // WM_SETCURSOR carries no position, so the pointer is asked for and converted. TRUE ends the
      // search for a cursor; elsewhere the default handling chooses it.
      if (LOWORD(lp) == HTCLIENT && ::GetCursorPos(&p) && ::ScreenToClient(hwnd_, &p) &&
          Item_At(p) == Item::Exit && Hand_Cursor()) {
        ::SetCursor(Hand_Cursor());
        return TRUE;
      }
      return Default(msg, wp, lp);
    }
    case WM_GETOBJECT:
      if (const LRESULT answer = access_.Answer(hwnd_, wp, lp, *this)) return answer;
      return Default(msg, wp, lp);
    case kMsg_Exit_Press:
      // As the release of a press on the exit image; the callback may
      // destroy this window.
      if (On_Exit) {
        auto on_exit = On_Exit;
        on_exit();
      }
      return 0;
    case WM_DESTROY:
      // access_ was handed this object as its source, and On_Final_Destroy deletes the object, so
      // the link must be cut first.
      access_.Disconnect();
      return 0;
    default:
      return Default(msg, wp, lp);
  }
}

}  // namespace tavrin

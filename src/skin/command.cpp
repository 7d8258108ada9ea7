#include "skin/command.h"

#include <windowsx.h>

#include "shared/ui.h"

namespace tavrin {

bool Command::Register() { return Register_Class(kClass, 0, nullptr, nullptr); }

Command* Command::From(HWND hwnd) {
  wchar_t name[64] = {};
  if (!::GetClassNameW(hwnd, name, 64) || wcscmp(name, kClass) != 0) return nullptr;
  return From_Hwnd(hwnd);
}

Command* Command::Create(HWND parent, int id, int x, int y, int width, int height, const Property_Bag& stored) {
  if (!Register()) return nullptr;
  auto* button = new Command();
  button->width_ = width;
  button->height_ = height;
  HWND hwnd = ::CreateWindowExW(0, kClass, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, x, y, width, height, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), button);
  if (!hwnd) {
    delete button;
    return nullptr;
  }
  button->Apply_Stored(stored);
  return button;
}

void Command::Apply_Stored(const Property_Bag& stored) {
  auto find = [&](const wchar_t* key, const wchar_t* fallback) {
    auto it = stored.find(key);
    return it == stored.end() ? std::wstring(fallback) : it->second;
  };
  enabled_ = find(L"Enabled", L"True") != L"False";
  Set_Caption(find(L"Caption", L"Command1"));
  Face_Paint();
}

void Command::Initialize() {
  face_state_ = 1;
  ::SetTimer(hwnd_, 1, 100, nullptr);
}

bool Command::Enabled() { return enabled_; }

void Command::Set_Enabled(bool on) {
  enabled_ = on;
  Face_Paint();
}

void Command::Set_Caption(std::wstring caption) {
  caption_ = std::move(caption);
  ::SetWindowTextW(hwnd_, caption_.c_str());
  Face_Paint();
}

HFONT Command::Font() const noexcept { return font_ ? font_.Get() : Ui_Font(); }

void Command::Set_Font(const LOGFONTW& font) {
  font_.Reset(::CreateFontIndirectW(&font));
  Face_Paint();
}

void Command::Set_FontColour(COLORREF colour) {
  font_colour_ = colour;
  Face_Paint();
}

void Command::Set_Visible(std::uint8_t value) {
  opaque_ = value != 0;
  Face_Paint();
}

void Command::Face_Paint() {
  if (!hwnd_) return;
  Window_Dc screen(nullptr);
  if (!face_dc_) {
    face_dc_.Reset(::CreateCompatibleDC(screen.Get()));
    face_.Reset(::CreateCompatibleBitmap(screen.Get(), width_, height_));
    original_bitmap_ = ::SelectObject(face_dc_.Get(), face_.Get());
  }
  HDC dc = face_dc_.Get();
  RECT rc{0, 0, width_, height_};
  Unique_Brush fill(::CreateSolidBrush(enabled_ ? RGB(0xF0, 0xF0, 0xF8) : RGB(0xF5, 0xF4, 0xEA)));
  ::FillRect(dc, &rc, fill.Get());
  Unique_Brush ring(::CreateSolidBrush(enabled_ ? RGB(0x00, 0x3C, 0x74) : RGB(0xC9, 0xC7, 0xBA)));
  ::FrameRect(dc, &rc, ring.Get());
  Selected_Object font(dc, Font());
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, enabled_ ? font_colour_ : ::GetSysColor(COLOR_GRAYTEXT));
  RECT text = rc;
  text.top = (height_ - 13 - 1) / 2;
  ::DrawTextW(dc, caption_.c_str(), static_cast<int>(caption_.size()), &text, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
  ::InvalidateRect(hwnd_, nullptr, FALSE);
}

void Command::Paint(HDC dc) const {
  if (face_dc_) ::BitBlt(dc, 0, 0, width_, height_, face_dc_.Get(), 0, 0, SRCCOPY);
}

void Command::Raise_Click() {
  ::SendMessageW(::GetParent(hwnd_), WM_COMMAND,
                 MAKEWPARAM(static_cast<WORD>(::GetDlgCtrlID(hwnd_)), BN_CLICKED), reinterpret_cast<LPARAM>(hwnd_));
}

LRESULT Command::Handle_Message(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      Paint_Dc dc(hwnd_);
      Paint(dc.Get());
      return 0;
    }
    case WM_PRINTCLIENT:
      Paint(reinterpret_cast<HDC>(wp));
      return 0;
    case WM_LBUTTONDOWN:
      ::SetFocus(hwnd_);
      if (enabled_) btn_down_ = true;
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      if (!enabled_) return 0;
      btn_down_ = false;
      if (face_state_ != 3) Raise_Click();
      return 0;
    case WM_GETDLGCODE:
      return DLGC_BUTTON;
    case WM_DESTROY:
      ::KillTimer(hwnd_, 1);
      return 0;
    default:
      return Default(msg, wp, lp);
  }
}

}  // namespace tavrin

#include "main_window/path_field.h"

#include <memory>

namespace tavrin {

Path_Field* Path_Field::Create(HWND panel, int id, const RECT& rect) {
  if (!Register_Class(kClass, 0, nullptr, nullptr)) return nullptr;
  return Create_Owned(std::unique_ptr<Path_Field>(new Path_Field()), 0, kClass,
                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, rect.left, rect.top,
                      rect.right - rect.left, rect.bottom - rect.top, panel, id);
}

void Path_Field::Set_Text(const std::wstring& text) {
  if (text == text_) return;
  text_ = text;
  if (!hwnd_) return;
  ::SetWindowTextW(hwnd_, text_.c_str());
  ::InvalidateRect(hwnd_, nullptr, FALSE);
  // Raised after text_ has changed, so a reader asking back gets the new path.
  Announce(EVENT_OBJECT_VALUECHANGE, hwnd_);
}

void Path_Field::Paint(HDC dc) const {
  // The panel's own picture of this place: its surface and the label.
  if (HWND panel = ::GetParent(hwnd_)) {
    // With the field at (48, 68) in the panel, the origin moves by (-48, -68) and that panel point
    // lands on the field's (0, 0).
    POINT origin{0, 0};
    ::MapWindowPoints(hwnd_, panel, &origin, 1);
    POINT old{};
    ::OffsetViewportOrgEx(dc, -origin.x, -origin.y, &old);
    ::SendMessageW(panel, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    ::SetViewportOrgEx(dc, old.x, old.y, nullptr);
  }
  // DrawFocusRect XORs its pixels, so it needs the fresh panel picture beneath and the restored
  // origin.
  if (::GetFocus() == hwnd_) {
    RECT rc{};
    ::GetClientRect(hwnd_, &rc);
    ::InflateRect(&rc, -2, -2);
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::SetBkColor(dc, RGB(255, 255, 255));
    ::DrawFocusRect(dc, &rc);
  }
}

long Path_Field::Role(long) const { return ROLE_SYSTEM_TEXT; }
std::optional<std::wstring> Path_Field::Name(long) const { return std::wstring(L"Path :"); }
std::optional<std::wstring> Path_Field::Value(long) const { return text_; }
long Path_Field::State(long) const { return STATE_SYSTEM_READONLY; }

LRESULT Path_Field::Handle_Message(UINT msg, WPARAM wp, LPARAM lp) {
  if (LRESULT painted = 0; Painting_Message(msg, wp, painted)) return painted;
  switch (msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      ::InvalidateRect(hwnd_, nullptr, FALSE);
      // The panel's form marks the focus round the field, as an edit
      // control's parent hears of its focus.
      ::SendMessageW(::GetParent(hwnd_), WM_COMMAND,
                     MAKEWPARAM(static_cast<WORD>(::GetDlgCtrlID(hwnd_)), msg == WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS),
                     reinterpret_cast<LPARAM>(hwnd_));
      return 0;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_GETOBJECT:
      if (const LRESULT answer = access_.Answer(hwnd_, wp, lp, *this)) return answer;
      return Default(msg, wp, lp);
    case WM_DESTROY:
      access_.Disconnect();
      return 0;
    default:
      return Default(msg, wp, lp);
  }
}

}  // namespace tavrin

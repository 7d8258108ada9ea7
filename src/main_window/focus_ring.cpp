#include "main_window/focus_ring.h"

#include <memory>

#include "shared/dpi.h"
#include "shared/handles.h"

namespace tavrin {

namespace {
// The blues of the image buttons' Selected ring: its dark outer edge and
// its body.
constexpr COLORREF kRing_Edge = RGB(0x00, 0x3C, 0x74);
constexpr COLORREF kRing_Body = RGB(0x46, 0x76, 0xA5);
}  // namespace

Focus_Ring* Focus_Ring::Create(HWND control) {
  if (!control || !Register_Class(kClass, 0, nullptr, nullptr)) return nullptr;
  std::unique_ptr<Focus_Ring> owned(new Focus_Ring());
  owned->control_ = control;
  return Create_Owned(std::move(owned), 0, kClass, WS_CHILD | WS_CLIPSIBLINGS | WS_DISABLED, 0, 0, 1, 1,
                      ::GetParent(control), 0);
}

void Focus_Ring::Follow(int dpi) {
  if (!hwnd_ || !::IsWindow(control_)) return;
  depth_ = Scale(kDepth, dpi);
  RECT rc{};
  ::GetWindowRect(control_, &rc);
  ::MapWindowPoints(HWND_DESKTOP, ::GetParent(control_), reinterpret_cast<POINT*>(&rc), 2);
  ::InflateRect(&rc, depth_, depth_);
  const int width = rc.right - rc.left, height = rc.bottom - rc.top;
  // The ring alone: the outer rectangle less the control's.
  Unique_Region outer(::CreateRectRgn(0, 0, width, height));
  Unique_Region inner(::CreateRectRgn(depth_, depth_, width - depth_, height - depth_));
  if (outer && inner && ::CombineRgn(outer.Get(), outer.Get(), inner.Get(), RGN_DIFF) != ERROR &&
      ::SetWindowRgn(hwnd_, outer.Get(), FALSE))
    outer.Release();  // the window owns the region now
  ::SetWindowPos(hwnd_, HWND_TOP, rc.left, rc.top, width, height, SWP_NOACTIVATE);
  ::InvalidateRect(hwnd_, nullptr, FALSE);
}

void Focus_Ring::Show(bool shown, int dpi) {
  if (!hwnd_) return;
  if (shown) {
    Follow(dpi);
    ::ShowWindow(hwnd_, SW_SHOWNA);
    ::UpdateWindow(hwnd_);
  } else {
    ::ShowWindow(hwnd_, SW_HIDE);
  }
}

void Focus_Ring::Paint(HDC dc) const {
  RECT rc{};
  ::GetClientRect(hwnd_, &rc);
  Unique_Brush edge(::CreateSolidBrush(kRing_Edge));
  Unique_Brush body(::CreateSolidBrush(kRing_Body));
  ::FillRect(dc, &rc, edge.Get());
  // The dark edge a third of the depth (a pixel at least), the body within.
  const int edge_depth = depth_ / 3 > 0 ? depth_ / 3 : 1;
  RECT inside = rc;
  ::InflateRect(&inside, -edge_depth, -edge_depth);
  if (inside.right > inside.left && inside.bottom > inside.top) ::FillRect(dc, &inside, body.Get());
}

LRESULT Focus_Ring::Handle_Message(UINT msg, WPARAM wp, LPARAM lp) {
  if (LRESULT painted = 0; Painting_Message(msg, wp, painted)) return painted;
  if (msg == WM_NCHITTEST) return HTTRANSPARENT;
  return Default(msg, wp, lp);
}

}  // namespace tavrin

// A real top-level window for the skin tests: buttons and panels are created
// on it, and it counts the Click notifications it receives. One window serves
// every test of the process (placed and sized afresh, its children destroyed
// after each): hiding a top-level window costs Wine a two-second wait for a
// window manager that Xvfb does not have.
#pragma once
#include <windows.h>

#include <cstdlib>
#include <map>
#include <string>

#include "support/test_support.h"

namespace tavrin::test {

class Skin_Host {
 public:
  Skin_Host(int x, int y, int width, int height) {
    static bool registered = false;
    if (!registered) {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof(wc);
      wc.lpfnWndProc = &Skin_Host::Proc;
      wc.hInstance = ::GetModuleHandleW(nullptr);
      wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
      wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH));
      wc.lpszClassName = L"Tavrin.Test.Skin_Host";
      registered = ::RegisterClassExW(&wc) != 0;
    }
    static HWND shared = nullptr;
    if (!::IsWindow(shared)) {
      shared = ::CreateWindowExW(WS_EX_TOOLWINDOW, L"Tavrin.Test.Skin_Host", L"skin test", WS_POPUP | WS_VISIBLE, x, y,
                                 width, height, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    }
    hwnd_ = shared;
    ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SetWindowPos(hwnd_, HWND_TOP, x, y, width, height, SWP_SHOWWINDOW);
    ::SetForegroundWindow(hwnd_);
    ::SetActiveWindow(hwnd_);
    Pump_Messages();
  }
  ~Skin_Host() {
    if (::GetCapture()) ::ReleaseCapture();
    while (HWND child = ::GetWindow(hwnd_, GW_CHILD)) ::DestroyWindow(child);
    ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    Pump_Messages();
  }
  Skin_Host(const Skin_Host&) = delete;
  Skin_Host& operator=(const Skin_Host&) = delete;

  HWND Hwnd() const { return hwnd_; }
  int Clicks(int id) const {
    auto it = clicks_.find(id);
    return it == clicks_.end() ? 0 : it->second;
  }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<Skin_Host*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED) {
      ++self->clicks_[LOWORD(wp)];
      return 0;
    }
    return ::DefWindowProcW(hwnd, msg, wp, lp);
  }

  HWND hwnd_ = nullptr;
  std::map<int, int> clicks_;
};

inline POINT Screen_Centre(HWND hwnd) {
  RECT rc{};
  ::GetWindowRect(hwnd, &rc);
  return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

}  // namespace tavrin::test

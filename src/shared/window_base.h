// Base of every window class: `this` travels in lpCreateParams, one static
// procedure dispatches to the object, and the link is cut at WM_NCDESTROY.
//
// Who owns the object of a window, by kind of window:
// - Controls (Command, Picture_Box, Caption_Strip) belong to their window:
//   made by Create_Owned, deleted by their On_Final_Destroy. A parent can be
//   destroyed at any moment (its own unload, a close request) and takes its
//   children with it, so nothing outside may own them.
// - Dialogs (Tavr_Msg, Pass_Toch, Pass_Henko, Tavr_Rescue) live on the stack
//   of the function that shows them: the object outlasts its modal loop, so
//   what the dialog left behind (an answer, a result) is read after its
//   window has gone, and its destructor destroys a window left by WM_QUIT.
// - The main form Tavr_Main is made with new by its Load and held by Main
//   for the whole run: its window can go while a command of it still runs
//   in a nested loop (a dialog, the folder browser), and the object must
//   still be there to tell that command that its window is gone (Hwnd()
//   is null then).
// A window's pointers to its controls own nothing. The controls are deleted
// after their parent's WM_DESTROY, so each window clears its pointers there:
// a step that runs after its window has gone finds null, never a freed
// control.
#pragma once
#include <windows.h>

#include <memory>

#include "shared/handles.h"

namespace tavrin {

template <class Derived>
class Window_Base {
 public:
  Window_Base() = default;
  Window_Base(const Window_Base&) = delete;
  Window_Base& operator=(const Window_Base&) = delete;
  virtual ~Window_Base() = default;

  HWND Hwnd() const noexcept { return hwnd_; }

  static Derived* From_Hwnd(HWND hwnd) noexcept {
    return reinterpret_cast<Derived*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }

 protected:
  // Called for every message while the window is linked to its object.
  virtual LRESULT Handle_Message(UINT msg, WPARAM wp, LPARAM lp) = 0;
  // Called once after the window is gone; the object may delete itself here.
  virtual void On_Final_Destroy() {}

  LRESULT Default(UINT msg, WPARAM wp, LPARAM lp) { return ::DefWindowProcW(hwnd_, msg, wp, lp); }

  // Creates the window of an object that belongs to its window (deleted by
  // On_Final_Destroy). Until WM_NCCREATE links the two, the object belongs
  // to this call, and goes with it when no window came; from then on it
  // belongs to the window, whose WM_NCDESTROY deletes it also when the
  // creation fails later (a WM_CREATE answered -1), so it is never deleted
  // twice. nullptr when there is no window.
  static Derived* Create_Owned(std::unique_ptr<Derived> object, DWORD ex_style, const wchar_t* window_class, DWORD style,
                               int x, int y, int width, int height, HWND parent, int id) {
    Derived* const raw = object.get();
    raw->creator_ = &object;
    const HWND hwnd = ::CreateWindowExW(ex_style, window_class, L"", style, x, y, width, height, parent,
                                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr),
                                        raw);
    if (object) object->creator_ = nullptr;  // never linked: deleted on return
    return hwnd ? raw : nullptr;
  }

  // The painting messages of a window drawn whole by its public Paint(HDC):
  // no background erase, and WM_PAINT and WM_PRINTCLIENT both through Paint,
  // so a window renders into any DC the same way. True when `msg` was one
  // of them; `result` then holds the answer.
  bool Painting_Message(UINT msg, WPARAM wp, LRESULT& result) {
    switch (msg) {
      case WM_ERASEBKGND:
        result = 1;
        return true;
      case WM_NCPAINT:
        // A window without a frame has nothing outside its client area, and
        // the default handling would still take a window DC only to find so.
        if (Has_No_Frame()) {
          result = 0;
          return true;
        }
        return false;
      case WM_PAINT: {
        Paint_Dc dc(hwnd_);
        static_cast<Derived*>(this)->Paint(dc.Get());
        result = 0;
        return true;
      }
      case WM_PRINTCLIENT:
        static_cast<Derived*>(this)->Paint(reinterpret_cast<HDC>(wp));
        result = 0;
        return true;
      default:
        return false;
    }
  }

  bool Has_No_Frame() const {
    RECT window{}, client{};
    if (!::GetWindowRect(hwnd_, &window) || !::GetClientRect(hwnd_, &client)) return false;
    return window.right - window.left == client.right && window.bottom - window.top == client.bottom;
  }

  static LRESULT CALLBACK Static_Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Derived* self = nullptr;
    if (msg == WM_NCCREATE) {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
      self = static_cast<Derived*>(cs->lpCreateParams);
      if (self) {
        self->hwnd_ = hwnd;
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        // From here on the window owns an object made by Create_Owned.
        Window_Base* base = self;
        if (base->creator_) {
          base->creator_->release();
          base->creator_ = nullptr;
        }
      }
    } else {
      self = From_Hwnd(hwnd);
    }
    if (!self) return ::DefWindowProcW(hwnd, msg, wp, lp);
    Window_Base* base = self;
    LRESULT result = 0;
    try {
      result = base->Handle_Message(msg, wp, lp);
    } catch (...) {
      // Nothing may leave a window procedure; the message gets its default.
      result = ::DefWindowProcW(hwnd, msg, wp, lp);
    }
    if (msg == WM_NCDESTROY) {
      ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      base->hwnd_ = nullptr;
      base->On_Final_Destroy();
    }
    return result;
  }

  // Registers the class once per process; later calls are no-ops.
  static bool Register_Class(const wchar_t* name, UINT style, HCURSOR cursor, HBRUSH background) {
    WNDCLASSEXW wc{};
    HINSTANCE inst = ::GetModuleHandleW(nullptr);
    if (::GetClassInfoExW(inst, name, &wc)) return true;
    wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = style;
    wc.lpfnWndProc = &Static_Proc;
    wc.hInstance = inst;
    wc.hCursor = cursor ? cursor : ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    return ::RegisterClassExW(&wc) != 0;
  }

  HWND hwnd_ = nullptr;

 private:
  // The owner of an object while Create_Owned makes its window.
  std::unique_ptr<Derived>* creator_ = nullptr;
};

}  // namespace tavrin

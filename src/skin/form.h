// What every form of the program (the main window, the gate, the change
// dialog, the message dialog, the search window) does the same way, so that
// a form gets it by being one:
// - WM_DPICHANGED: laid out anew for the new scale (Layout), moved to the
//   rectangle the system suggests, and kept inside that monitor's work area.
// - WM_DESTROY: the reader's object cut off and the pointers to the
//   controls cleared (Forget_Controls; the controls are deleted after this,
//   see window_base.h).
// - WM_GETOBJECT: the form's own client object for a reader, when the form
//   says more of itself than the standard object does (Reader_Source).
// - The keyboard focus: when the form becomes active it goes to the control
//   that had it when the form last went inactive (a dialog or the folder
//   browser over it has closed), or, the first time and when that control
//   can no longer take it, to First_Focus(); never to the form itself, where
//   a reader would hear only a window. A reader hears of every such move
//   (EVENT_OBJECT_FOCUS, see Set_Focus).
// Nothing here touches a control's window procedure: the lists fill with no
// subclass in their way.
#pragma once
#include <windows.h>

#include "shared/dpi.h"
#include "shared/ui.h"
#include "shared/window_base.h"
#include "skin/accessible.h"
#include "skin/command.h"
#include "skin/frame.h"

namespace tavrin {

template <class Derived>
class Form : public Window_Base<Derived> {
 public:
  // The control the focus goes back to when the form is active again.
  HWND Focus_To_Restore() const noexcept { return last_focus_; }

 protected:
  // Places, sizes, fonts and pictures of every control for `dpi`.
  virtual void Layout(int dpi) = 0;
  // Clears every pointer to a control.
  virtual void Forget_Controls() = 0;
  // Where the focus goes when the form appears: its first control that
  // takes it. Null: the form keeps none.
  virtual HWND First_Focus() const = 0;
  // What the form says of itself to a reader; null leaves the standard
  // object (a plain window).
  virtual Access_Source* Reader_Source() { return nullptr; }

  // The messages above; true when `msg` was one of them, `result` then
  // holding its answer. A form calls it first from its Handle_Message.
  bool Form_Message(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    const HWND hwnd = this->hwnd_;
    switch (msg) {
      case WM_DPICHANGED:
        Layout(Dpi_Of_Change(wp));
        Take_Suggested_Rect(hwnd, lp);
        Keep_On_Monitor(hwnd);
        result = 0;
        return true;
      case WM_DESTROY:
        access_.Disconnect();
        last_focus_ = nullptr;
        Forget_Controls();
        result = 0;
        return true;
      case WM_GETOBJECT:
        if (Access_Source* source = Reader_Source()) {
          result = access_.Answer(hwnd, wp, lp, *source);
          if (result) return true;
        }
        return false;
      case WM_ACTIVATE:
        if (LOWORD(wp) == WA_INACTIVE) {
          const HWND focus = ::GetFocus();
          if (focus && ::IsChild(hwnd, focus)) last_focus_ = focus;
        } else if (!HIWORD(wp)) {  // not while minimised
          Focus_Control();
        }
        // Not the default, which would put the focus on the form itself.
        result = 0;
        return true;
      default:
        return false;
    }
  }

  // Puts the focus where WM_ACTIVATE puts it: the control that last had it
  // when it can still take it, else First_Focus(). A control of the form
  // that has it already keeps it (an activation without a deactivation
  // before it).
  void Focus_Control() {
    if (Can_Take_Focus(::GetFocus())) return;
    HWND target = last_focus_;
    if (!Can_Take_Focus(target)) target = First_Focus();
    if (!Can_Take_Focus(target)) return;
    Set_Focus(target);
  }

  // Forgets the control to go back to: the next activation starts again at
  // First_Focus().
  void Forget_Focus() noexcept { last_focus_ = nullptr; }
  // The control to go back to at the next activation, in place of the one
  // that had the focus when the form went inactive (it is going away).
  void Remember_Focus(HWND control) noexcept { last_focus_ = control; }

  // A control of this form that is shown and enabled (an image button by
  // its own Enabled, its window staying enabled).
  bool Can_Take_Focus(HWND control) const {
    if (!control || !::IsWindow(control) || !::IsChild(this->hwnd_, control) || !::IsWindowVisible(control) ||
        !::IsWindowEnabled(control))
      return false;
    Command* button = Command::From(control);
    return !button || button->Enabled();
  }

  Access_Link access_;

 private:
  HWND last_focus_ = nullptr;
};

}  // namespace tavrin

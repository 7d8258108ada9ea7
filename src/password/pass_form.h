// Pieces shared by the two password dialogs: the frame of the form (band
// panel, framed title box, textured entry panel, the two buttons) and the
// password boxes.
//
// The two panels take no input: they are painted by the form itself
// (Picture_Box::Create_Painted), and the boxes and buttons are the form's
// own children, placed on them. A dialog is up the sooner for each window
// it does not make, the gate before every start.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "shared/dpi.h"
#include "shared/ui.h"
#include "skin/form.h"
#include "skin/frame.h"
#include "skin/picture_box.h"

namespace tavrin {

class Command;

namespace pass_form {

inline constexpr int kId_Cmd_OK = 1001;
inline constexpr int kId_Cmd_CAN = 1002;
// Posted to the form so that a button's click is handled after the button
// has finished raising it (the handler may destroy the button's form).
inline constexpr UINT kMsg_Commit = WM_APP + 0x201;
inline constexpr UINT kMsg_Cancel = WM_APP + 0x202;
// Posted to the dialog as it is shown: runs the work given to Show_Modal
// from its loop, once the dialog is on screen and painted.
inline constexpr UINT kMsg_While_Waiting = WM_APP + 0x203;

// The controls a password dialog is built from: the two panels painted by
// the form (owned here), the buttons (owned by their windows).
struct Parts {
  std::unique_ptr<Picture_Box> pic_c;
  std::unique_ptr<Picture_Box> pic_k;
  Command* cmd_ok = nullptr;
  Command* cmd_can = nullptr;
};

// Creates the borderless tool popup (hidden) of the panel's size (design
// pixels, scaled for the system's dpi) at the dialogs' place, with `title`
// as window text.
HWND Create_Form(const wchar_t* window_class, const std::wstring& title, int width, int height, void* self);

// The index of the title among Pic_C's labels (the framed box comes first).
inline constexpr int kLabel_Title = 1;
// Pic_C filling the form with its band, the framed box lbl at 8,8 (97 x 45)
// with the centred title at 8,24 (97 x 17), and Pic_K at 112,8 (197 wide,
// `pic_k_height` high, a single border included), both painted by the form.
// Pic_C's labels are the parts 1 and 2 of the form's object for a reader,
// Pic_K's follow (see Part_Count and the like below).
bool Create_Panels(HWND form, int height, int pic_k_height, const std::wstring& title, Parts& parts);
// Cmd_OK at 112,top (101 x 25) and Cmd_CAN at 212,top (97 x 25) on Pic_C.
bool Create_Buttons(const wchar_t* form_name, int top, Parts& parts);
// Lays the shared parts out anew for `dpi` (the design places above scaled):
// the form and Pic_C sized `width` x `height`, the title box and title,
// Pic_K (`pic_k_height` high) tiled again, and the buttons at `buttons_top`.
void Layout(HWND form, Parts& parts, int dpi, int width, int height, int pic_k_height, int buttons_top);
// Places a child window of the form at a design rectangle scaled to `dpi`,
// in the client area of `panel` (Pic_C: the form's own).
void Place(HWND child, const Picture_Box& panel, const RECT& design, int dpi);

// A password box ("*") of the form at a design rectangle of `panel`'s client
// area, in the program's font for the panel's dpi.
HWND Create_Password_Box(const Picture_Box& panel, int id, const RECT& design);

// The panels' labels as parts of the form's object: how many, and the
// panel and label index of part `child` (1 on); null when none.
long Part_Count(const Parts& parts);
const Picture_Box* Part_Panel(const Parts& parts, long child, int& index);
// Both panels drawn on the form's DC.
void Paint_Panels(const Parts& parts, HDC dc);
// The box's text; the caller wipes it.
std::wstring Box_Text(HWND box);
// Overwrites the box's text in place before emptying it, and drops its undo copy.
void Scrub_Box(HWND box);

}  // namespace pass_form

// What the gate and the change dialog share beyond their controls: the end of
// the load, the modal showing, the unload with its animation, the keys the
// form sees first, the buttons' clicks and the focus coming back after a
// message (the form's). A dialog supplies its commit, its first box
// (First_Focus), its layout and its box scrubbing. To a reader each is a
// dialog named by its title.
template <class Derived>
class Pass_Dialog : public Form<Derived>, private Access_Source {
 public:
  // Shows the loaded dialog, focus in its first box, and waits until it is unloaded.
  // `while_waiting`, when given, runs once from the dialog's own loop after
  // its first paint: work the program needs only later, kept off the time
  // until the dialog is seen.
  void Show_Modal(std::function<void()> while_waiting = {}) {
    if (!this->hwnd_) return;
    while_waiting_ = std::move(while_waiting);
    if (while_waiting_) ::PostMessageW(this->hwnd_, pass_form::kMsg_While_Waiting, 0, 0);
    Show_Modal_Dialog(this->hwnd_, this->First_Focus());
  }
  // Closing animation back to the load point, then the window goes.
  void Unload() {
    if (!this->hwnd_ || unloading_) return;
    unloading_ = true;
    Anim_Close(this->hwnd_, anim_x_, anim_y_);
    Scrub_Boxes();
    ::DestroyWindow(this->hwnd_);
  }
  const pass_form::Parts& Parts() const noexcept { return parts_; }
  int Dpi() const noexcept { return dpi_; }
  POINT Anim_Point() const noexcept { return POINT{anim_x_, anim_y_}; }
  // Pic_C covers the whole client area, Pic_K lies on it.
  void Paint(HDC dc) const { pass_form::Paint_Panels(parts_, dc); }

 protected:
  virtual void Commit() = 0;
  virtual void Scrub_Boxes() = 0;
  void Forget_Controls() override { parts_ = pass_form::Parts{}; }
  Access_Source* Reader_Source() override { return this; }
  SIZE Size_At(int dpi, const RECT&) const override {
    return SIZE{Scale(Derived::kWidth, dpi), Scale(Derived::kHeight, dpi)};
  }
  // The dialog, and the panels' labels (painted by it) as its static texts.
  long Role(long child) const override {
    if (child == CHILDID_SELF) return ROLE_SYSTEM_DIALOG;
    int index = 0;
    const Picture_Box* panel = pass_form::Part_Panel(parts_, child, index);
    return panel ? panel->Label_Role() : 0;
  }
  std::optional<std::wstring> Name(long child) const override {
    int index = 0;
    const Picture_Box* panel = child == CHILDID_SELF ? nullptr : pass_form::Part_Panel(parts_, child, index);
    return panel ? panel->Label_Name(index) : std::nullopt;
  }
  long State(long child) const override {
    int index = 0;
    const Picture_Box* panel = child == CHILDID_SELF ? nullptr : pass_form::Part_Panel(parts_, child, index);
    return panel ? panel->Label_State(index) : 0;
  }
  long Part_Count() const override { return pass_form::Part_Count(parts_); }
  RECT Part_Rect(long child) const override {
    int index = 0;
    const Picture_Box* panel = pass_form::Part_Panel(parts_, child, index);
    return panel ? panel->Label_Rect_In_Host(index) : RECT{};
  }

  // Each dialog scrubs its boxes in its own destructor (no virtual call
  // reaches it from here).
  ~Pass_Dialog() override {
    if (this->hwnd_) ::DestroyWindow(this->hwnd_);
  }

  // The load's last steps: buttons initialised, Pic_K tiled, the pointer
  // taken and the opening animation.
  void Finish_Load() {
    Cmd_Style(this->hwnd_, true, false);
    if (parts_.pic_k) Pic_Tile(*parts_.pic_k);
    const POINT at = tavrin::Anim_Point();
    anim_x_ = static_cast<short>(at.x);
    anim_y_ = static_cast<short>(at.y);
    Anim_Open(this->hwnd_, anim_x_, anim_y_);
  }

  // The message dialog leaves no window active when it goes; the focus
  // returns to the box that had it.
  void Regain_Focus() {
    if (!::IsWindow(this->hwnd_)) return;
    // Active is not enough: without the foreground the keyboard stays with
    // the display's root window, and typing reaches nothing.
    ::SetForegroundWindow(this->hwnd_);
    ::SetActiveWindow(this->hwnd_);
    this->Focus_Control();
  }

  LRESULT Handle_Message(UINT msg, WPARAM wp, LPARAM lp) override {
    if (LRESULT painted = 0; this->Painting_Message(msg, wp, painted)) return painted;
    if (LRESULT result = 0; this->Form_Message(msg, wp, lp, result)) return result;
    switch (msg) {
      case kMsg_Key_Preview:
        if (unloading_) return 1;
        if (wp == VK_RETURN) {
          // The button that has the focus takes Enter (ｷｬﾝｾﾙ cancels); in a
          // box Enter commits.
          if (Focused_Button(this->hwnd_)) return 0;
          Commit();
          return 1;
        }
        if (Arrow_Between(wp, {parts_.cmd_ok, parts_.cmd_can})) return 1;
        if (wp == VK_ESCAPE) {
          Unload();
          return 1;
        }
        return 0;
      case WM_COMMAND:
        if (HIWORD(wp) == BN_CLICKED && !unloading_) {
          if (LOWORD(wp) == pass_form::kId_Cmd_OK) ::PostMessageW(this->hwnd_, pass_form::kMsg_Commit, 0, 0);
          if (LOWORD(wp) == pass_form::kId_Cmd_CAN) ::PostMessageW(this->hwnd_, pass_form::kMsg_Cancel, 0, 0);
        }
        return 0;
      case pass_form::kMsg_Commit:
        if (!unloading_) Commit();
        return 0;
      case pass_form::kMsg_Cancel:
      case WM_CLOSE:
        Unload();
        return 0;
      case pass_form::kMsg_While_Waiting:
        if (auto work = std::exchange(while_waiting_, {})) work();
        return 0;
      default:
        return this->Default(msg, wp, lp);
    }
  }

  pass_form::Parts parts_;
  int dpi_ = 96;
  bool unloading_ = false;

 private:
  short anim_x_ = 0;
  short anim_y_ = 0;
  std::function<void()> while_waiting_;
};

}  // namespace tavrin

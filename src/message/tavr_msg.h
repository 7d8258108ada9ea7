// The message dialog `Tavr_Msg`: the one modal dialog for every refusal,
// notice and Yes/No question. Callers set tavr_b::Msg_Text and Msg_Kind
// (and clear Msg_Answer before a question), show it, then read Msg_Answer.
#pragma once
#include <windows.h>

#include <array>
#include <string>

#include "skin/accessible.h"
#include "skin/form.h"

namespace tavrin {

class Picture_Box;
class Command;

// To a reader the dialog is a dialog named "Tavrin" whose message is its
// static text (child 1); the focus starts on its default button, OK or Yes.
// Enter presses the button that has the focus, the arrow keys move between
// the buttons, Escape answers No.
class Tavr_Msg : public Form<Tavr_Msg>, private Access_Source {
 public:
  static constexpr const wchar_t* kClass = L"Tavrin.Msg";
  static constexpr int kId_Pic_C = 100;
  static constexpr int kId_Cmd_OK = 1001;
  static constexpr int kId_Cmd_CAN = 1002;
  // Design sizes and places, pixels at 96 dpi; every one is scaled by the
  // window's dpi / 96. A text of more than three lines makes the dialog
  // taller by its extra lines; a line wider than the work area allows goes
  // on over the next ones. Where the dialog at its monitor's dpi is larger
  // than the work area, it is laid out at the largest dpi at which it fits
  // (see Form).
  static constexpr int kMin_Width = 253;
  static constexpr int kHeight = 93;
  static constexpr int kDesign_Lines = 3;

  Tavr_Msg() = default;
  ~Tavr_Msg() override;

  // Creates the hidden window with its design controls and runs the load:
  // reads Msg_Text and Msg_Kind, sizes and places itself, makes itself
  // topmost and plays the opening animation. False when the window could
  // not be made at all.
  bool Load();
  // Shows the loaded dialog and waits until it has been unloaded.
  void Show_Modal();
  // Closing animation back to the load point, then the window goes.
  void Unload();

  // What the dialog's tests read.
  Picture_Box* Pic_C() const noexcept { return pic_c_; }
  Command* Cmd_OK() const noexcept { return cmd_ok_; }
  Command* Cmd_CAN() const noexcept { return cmd_can_; }
  SIZE Label_Size() const noexcept { return label_size_; }
  POINT Anim_Point() const noexcept { return POINT{anim_x_, anim_y_}; }
  HBITMAP Icon() const noexcept;
  int Dpi() const noexcept { return dpi_; }

  // Pic_C covers the whole client area: the form itself draws nothing.
  void Paint(HDC) const {}

 protected:
  LRESULT Handle_Message(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  static bool Register();
  bool Create_Controls();
  void Run_Load_Steps();
  bool Key_Down(WPARAM key);
  // Steps 2 to 5 and 7 of the load for `dpi`: icon, label, panel and window
  // size, buttons. Run again when the window's dpi changes.
  void Layout(int dpi) override;
  // The dialog's size at `dpi` in `work`, and what gives it: the label's
  // size with its lines broken at `wrap_width`, and the height its lines
  // past three add.
  struct Shape {
    SIZE size{0, 0};
    SIZE label{0, 0};
    int wrap_width = 0;
    int extra = 0;
  };
  static Shape Shape_At(int dpi, const RECT& work);
  SIZE Size_At(int dpi, const RECT& work) const override;
  void Forget_Controls() override;
  HWND First_Focus() const override;
  Access_Source* Reader_Source() override { return this; }

  long Role(long child) const override;
  std::optional<std::wstring> Name(long child) const override;
  long Part_Count() const override { return 1; }
  RECT Part_Rect(long child) const override;

  Picture_Box* pic_c_ = nullptr;
  Command* cmd_ok_ = nullptr;
  Command* cmd_can_ = nullptr;
  int img_0_ = -1;     // image item of Pic_C
  int lbl_msg_ = -1;   // label item of Pic_C
  // Img(0) to Img(4): Img(0) starts empty, 1 to 4 hold the kinds' icons.
  std::array<HBITMAP, 5> img_{};
  SIZE label_size_{0, 0};
  int dpi_ = 96;
  short anim_x_ = 0;
  short anim_y_ = 0;
  bool unloading_ = false;
};

// Shows the dialog for tavr_b::Msg_Text and Msg_Kind; may set Msg_Answer.
void Show_Tavr_Msg();
// A notice of `kind` (1 error, 2 warning, 3 information).
void Show_Notice(const std::wstring& text, short kind);
// An error notice (kind 1): how the core's failures are told (a Tell_Fn).
void Show_Error_Notice(const std::wstring& text);
// A Yes/No question; true for Yes (Enter on はい, or with no button focused).
bool Ask_Question(const std::wstring& text);

}  // namespace tavrin

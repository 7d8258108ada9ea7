#include "password/pass_henko.h"

#include "message/tavr_msg.h"
#include "password/pass_store.h"
#include "shared/codepage.h"
#include "shared/dpi.h"
#include "shared/handles.h"
#include "shared/system_error.h"
#include "shared/tavr_b.h"
#include "shared/ui.h"
#include "skin/accessible.h"
#include "skin/frame.h"
#include "skin/picture_box.h"

namespace tavrin {

namespace {
// Design places in pixels at 96 dpi. The labels are given at least the room
// their text measures: "新しいﾊﾟｽﾜｰﾄﾞの確認入力" needs more than its design
// width of 144 pixels.
constexpr RECT kLbl_1{8, 4, 8 + 79, 4 + 13};
constexpr RECT kLbl_3{8, 48, 8 + 144, 48 + 13};
constexpr RECT kNew1{8, 20, 8 + 177, 20 + 19};
constexpr RECT kNew2{8, 64, 8 + 177, 64 + 19};
constexpr int kPic_K_Height = 97;
constexpr int kButtons_Top = 116;

// The label at its design place scaled, widened and heightened to its text.
void Fit_Label(Picture_Box& panel, int index, const RECT& design, int dpi) {
  panel.Label(index).rect = Scale(design, dpi);
  panel.Fit_Label(index);
}
}  // namespace

bool Pass_Henko::Register() { return Register_Class(kClass, 0, nullptr, nullptr); }

bool Pass_Henko::Load() {
  if (!Register()) return false;
  if (!pass_form::Create_Form(kClass, kTitle, kWidth, kHeight, this)) return false;
  dpi_ = System_Dpi();
  if (pass_form::Create_Panels(hwnd_, kHeight, kPic_K_Height, kTitle, parts_)) {
    Picture_Box& pic_k = *parts_.pic_k;
    Label_Item first;
    first.text = L"新しいﾊﾟｽﾜｰﾄﾞ";
    first.colour = RGB(0, 0, 0);
    pic_k.Add_Label(first);
    Label_Item second = first;
    second.text = L"新しいﾊﾟｽﾜｰﾄﾞの確認入力";
    pic_k.Add_Label(second);
    Fit_Label(pic_k, 0, kLbl_1, pic_k.Dpi());
    Fit_Label(pic_k, 1, kLbl_3, pic_k.Dpi());
    new1_ = pass_form::Create_Password_Box(pic_k, kId_Pass_W_New1, kNew1);
    new2_ = pass_form::Create_Password_Box(pic_k, kId_Pass_W_New2, kNew2);
    // Each box is read with the label above it.
    Name_For_Reader(new1_, first.text);
    Name_For_Reader(new2_, second.text);
  }
  if (parts_.pic_c) pass_form::Create_Buttons(L"Pass_Henko", kButtons_Top, parts_);
  // Made for the system's dpi; a monitor of another scale, or a work area
  // too small for the dialog at it, lays it out anew.
  if (const int dpi = Layout_Dpi_For(Work_Area_Of(Opening_Window())); dpi != dpi_) {
    Layout(dpi);
    const RECT r = Scale(RECT{0, 0, kWidth, kHeight}, dpi);
    const POINT place = Dialog_Place(r.right, r.bottom);
    ::SetWindowPos(hwnd_, nullptr, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  Finish_Load();
  return true;
}

void Pass_Henko::Layout(int dpi) {
  dpi_ = dpi;
  pass_form::Layout(hwnd_, parts_, dpi, kWidth, kHeight, kPic_K_Height, kButtons_Top);
  if (Picture_Box* pic_k = parts_.pic_k.get()) {
    Fit_Label(*pic_k, 0, kLbl_1, dpi);
    Fit_Label(*pic_k, 1, kLbl_3, dpi);
    pass_form::Place(new1_, *pic_k, kNew1, dpi);
    pass_form::Place(new2_, *pic_k, kNew2, dpi);
  }
  for (HWND box : {new1_, new2_})
    if (box) ::SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(Ui_Font_For(dpi)), TRUE);
}

void Pass_Henko::Henko_Commit() {
  std::wstring first = pass_form::Box_Text(new1_);
  std::wstring second = pass_form::Box_Text(new2_);
  const wchar_t* refusal = nullptr;
  if (first.empty())
    refusal = L"新ﾊﾟｽﾜｰﾄﾞを入力してください。";
  else if (second.empty())
    refusal = L"確認入力を入力してください。";
  else if (first != second)
    refusal = L"新ﾊﾟｽﾜｰﾄﾞが確認入力と違います。";
  bool stored = false;
  DWORD error = 0;
  if (!refusal) {
    Wait_Cursor wait;  // the hash takes a good part of a second
    stored = Store_Password(first, pass_file_);
    error = ::GetLastError();
  }
  Wipe(first);
  Wipe(second);
  if (refusal) {
    Show_Notice(refusal, kMsg_Information);
    Regain_Focus();
    return;
  }
  if (!stored) {
    // The previous password stays in force; the entries stay for another try.
    Show_Notice(Failure_Notice(kText_Store_Failed, pass_file_, error), kMsg_Error);
    Regain_Focus();
    return;
  }
  Unload();
}

void Show_Pass_Henko(const std::wstring& pass_file) {
  Pass_Henko dialog(pass_file);
  if (!dialog.Load()) return;
  dialog.Show_Modal();
}

}  // namespace tavrin

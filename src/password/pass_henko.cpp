#include "password/pass_henko.h"

#include "message/tavr_msg.h"
#include "password/pass_store.h"
#include "shared/codepage.h"
#include "shared/handles.h"
#include "shared/system_error.h"
#include "shared/tavr_b.h"
#include "shared/ui.h"
#include "skin/accessible.h"
#include "skin/frame.h"
#include "skin/picture_box.h"

namespace tavrin {

bool Pass_Henko::Register() { return Register_Class(kClass, 0, nullptr, nullptr); }

bool Pass_Henko::Load() {
  if (!Register()) return false;
  if (!pass_form::Create_Form(kClass, kTitle, kWidth, kHeight, this)) return false;
  if (pass_form::Create_Panels(hwnd_, kHeight, 97, kTitle, parts_)) {
    Picture_Box& pic_k = *parts_.pic_k;
    Label_Item first;
    first.rect = RECT{8, 4, 8 + 79, 4 + 13};
    first.text = L"新しいﾊﾟｽﾜｰﾄﾞ";
    first.colour = RGB(0, 0, 0);
    pic_k.Add_Label(first);
    Label_Item second = first;
    second.rect = RECT{8, 48, 8 + 144, 48 + 13};
    second.text = L"新しいﾊﾟｽﾜｰﾄﾞの確認入力";
    pic_k.Add_Label(second);
    new1_ = pass_form::Create_Password_Box(pic_k.Hwnd(), kId_Pass_W_New1, 8, 20, 177, 19);
    new2_ = pass_form::Create_Password_Box(pic_k.Hwnd(), kId_Pass_W_New2, 8, 64, 177, 19);
    // Each box is read with the label above it.
    Name_For_Reader(new1_, first.text);
    Name_For_Reader(new2_, second.text);
  }
  if (parts_.pic_c) pass_form::Create_Buttons(L"Pass_Henko", 116, parts_);
  Finish_Load();
  return true;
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

#include "password/pass_henko.h"

#include "message/tavr_msg.h"
#include "password/pass_store.h"
#include "shared/codepage.h"
#include "shared/handles.h"
#include "shared/tavr_b.h"
#include "shared/ui.h"
#include "skin/frame.h"
#include "skin/picture_box.h"

namespace tavrin {

bool Pass_Henko::Register() { return Register_Class(kClass, 0, nullptr, nullptr); }

Pass_Henko::~Pass_Henko() {
  if (hwnd_) {
    pass_form::Scrub_Box(new1_);
    pass_form::Scrub_Box(new2_);
    ::DestroyWindow(hwnd_);
  }
}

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
  }
  if (parts_.pic_c) pass_form::Create_Buttons(L"Pass_Henko", 116, parts_);
  Cmd_Style(hwnd_, true, false);
  if (parts_.pic_k) Pic_Tile(*parts_.pic_k);
  const POINT at = tavrin::Anim_Point();
  anim_x_ = static_cast<short>(at.x);
  anim_y_ = static_cast<short>(at.y);
  Anim_Open(hwnd_, anim_x_, anim_y_);
  return true;
}

void Pass_Henko::Show_Modal() {
  if (!hwnd_) return;
  ::ShowWindow(hwnd_, SW_SHOW);
  ::SetForegroundWindow(hwnd_);
  if (new1_) ::SetFocus(new1_);
  Run_Modal(hwnd_);
}

void Pass_Henko::Unload() {
  if (!hwnd_ || unloading_) return;
  unloading_ = true;
  Anim_Close(hwnd_, anim_x_, anim_y_);
  pass_form::Scrub_Box(new1_);
  pass_form::Scrub_Box(new2_);
  ::DestroyWindow(hwnd_);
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
  const bool stored = !refusal && Store_Password(first);
  Wipe(first);
  Wipe(second);
  if (refusal) {
    Show_Notice(refusal, kMsg_Information);
    Regain_Focus();
    return;
  }
  if (!stored) {
    // The previous password stays in force; the entries stay for another try.
    Show_Notice(kText_Store_Failed, kMsg_Error);
    Regain_Focus();
    return;
  }
  Unload();
}

// The message dialog leaves no window active when it goes; the focus
// returns to the box that had it.
void Pass_Henko::Regain_Focus() {
  if (!::IsWindow(hwnd_)) return;
  ::SetActiveWindow(hwnd_);
  ::SetFocus(last_focus_ && ::IsWindow(last_focus_) ? last_focus_ : new1_);
}

LRESULT Pass_Henko::Handle_Message(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case kMsg_Key_Preview:
      if (unloading_) return 1;
      if (wp == VK_RETURN) {
        Henko_Commit();
        return 1;
      }
      if (wp == VK_ESCAPE) {
        Unload();
        return 1;
      }
      return 0;
    case WM_COMMAND:
      if (HIWORD(wp) == BN_CLICKED && !unloading_) {
        if (LOWORD(wp) == pass_form::kId_Cmd_OK) ::PostMessageW(hwnd_, pass_form::kMsg_Commit, 0, 0);
        if (LOWORD(wp) == pass_form::kId_Cmd_CAN) ::PostMessageW(hwnd_, pass_form::kMsg_Cancel, 0, 0);
      }
      return 0;
    case pass_form::kMsg_Commit:
      if (!unloading_) Henko_Commit();
      return 0;
    case pass_form::kMsg_Cancel:
    case WM_CLOSE:
      Unload();
      return 0;
    case WM_ACTIVATE:
      // Give the focus back where it was when a message dialog took it.
      if (LOWORD(wp) == WA_INACTIVE) {
        HWND focus = ::GetFocus();
        if (focus && ::IsChild(hwnd_, focus)) last_focus_ = focus;
      } else {
        ::SetFocus(last_focus_ && ::IsWindow(last_focus_) ? last_focus_ : new1_);
      }
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      // Pic_C covers the whole client area.
      Paint_Dc dc(hwnd_);
      return 0;
    }
    case WM_PRINTCLIENT:
      return 0;
    default:
      return Default(msg, wp, lp);
  }
}

void Show_Pass_Henko() {
  Pass_Henko dialog;
  if (!dialog.Load()) return;
  dialog.Show_Modal();
}

}  // namespace tavrin

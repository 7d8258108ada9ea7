#include "password/pass_toch.h"

#include "message/tavr_msg.h"
#include "password/pass_store.h"
#include "shared/codepage.h"
#include "shared/handles.h"
#include "shared/tavr_b.h"
#include "shared/ui.h"
#include "skin/frame.h"
#include "skin/picture_box.h"

namespace tavrin {

namespace {
constexpr const wchar_t* kText_Enter = L"ﾊﾟｽﾜｰﾄﾞを入力してください。";
constexpr const wchar_t* kText_Wrong = L"ﾊﾟｽﾜｰﾄﾞが違います。";
}  // namespace

bool Pass_Toch::Register() { return Register_Class(kClass, 0, nullptr, nullptr); }

Pass_Toch::~Pass_Toch() {
  if (hwnd_) {
    pass_form::Scrub_Box(pass_w_);
    ::DestroyWindow(hwnd_);
  }
}

bool Pass_Toch::Load() {
  if (!Register()) return false;
  registration_ = !tavr_b::Pass_FileExists;
  title_ = registration_ ? kTitle_Register : kTitle_Check;
  // Size from Pic_C and the dialogs' place.
  if (!pass_form::Create_Form(kClass, title_, kWidth, kHeight, this)) return false;
  pass_form::Create_Panels(hwnd_, kHeight, 57, title_, parts_);
  if (parts_.pic_k) pass_w_ = pass_form::Create_Password_Box(parts_.pic_k->Hwnd(), kId_Pass_W, 8, 12, 177, 19);
  if (parts_.pic_c) pass_form::Create_Buttons(L"Pass_Toch", 76, parts_);
  Cmd_Style(hwnd_, true, false);
  if (parts_.pic_k) Pic_Tile(*parts_.pic_k);
  const POINT at = tavrin::Anim_Point();
  anim_x_ = static_cast<short>(at.x);
  anim_y_ = static_cast<short>(at.y);
  Anim_Open(hwnd_, anim_x_, anim_y_);
  return true;
}

void Pass_Toch::Show_Modal() {
  if (!hwnd_) return;
  ::ShowWindow(hwnd_, SW_SHOW);
  ::SetForegroundWindow(hwnd_);
  if (pass_w_) ::SetFocus(pass_w_);
  Run_Modal(hwnd_);
}

void Pass_Toch::Unload() {
  if (!hwnd_ || unloading_) return;
  unloading_ = true;
  Anim_Close(hwnd_, anim_x_, anim_y_);
  pass_form::Scrub_Box(pass_w_);
  ::DestroyWindow(hwnd_);
}

void Pass_Toch::Toch_Commit() {
  std::wstring entry = pass_form::Box_Text(pass_w_);
  if (entry.empty()) {
    Show_Notice(kText_Enter, kMsg_Information);
    Regain_Focus();
    return;
  }
  if (registration_) {
    tavr_b::Pass_Accepted = true;
    // A failed store passes the gate all the same; with no file written the
    // next start registers again, and an old file is never left half-written.
    Store_Password(entry);
    Wipe(entry);
    Unload();
    return;
  }
  // The file is read anew at every try.
  const bool accepted = Check_Password(entry);
  Wipe(entry);
  if (accepted) {
    tavr_b::Pass_Accepted = true;
    Unload();
    return;
  }
  Show_Notice(kText_Wrong, kMsg_Error);
  pass_form::Scrub_Box(pass_w_);
  Regain_Focus();
}

// The message dialog leaves no window active when it goes; the focus
// returns to the box that had it.
void Pass_Toch::Regain_Focus() {
  if (!::IsWindow(hwnd_)) return;
  ::SetActiveWindow(hwnd_);
  ::SetFocus(last_focus_ && ::IsWindow(last_focus_) ? last_focus_ : pass_w_);
}

LRESULT Pass_Toch::Handle_Message(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case kMsg_Key_Preview:
      if (unloading_) return 1;
      if (wp == VK_RETURN) {
        Toch_Commit();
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
      if (!unloading_) Toch_Commit();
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
        ::SetFocus(last_focus_ && ::IsWindow(last_focus_) ? last_focus_ : pass_w_);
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

void Show_Pass_Toch() {
  Pass_Toch gate;
  if (!gate.Load()) return;
  gate.Show_Modal();
}

}  // namespace tavrin

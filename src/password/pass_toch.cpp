#include "password/pass_toch.h"

#include "message/tavr_msg.h"
#include "password/pass_store.h"
#include "shared/codepage.h"
#include "shared/handles.h"
#include "shared/system_error.h"
#include "shared/tavr_b.h"
#include "shared/ui.h"
#include "skin/frame.h"
#include "skin/picture_box.h"

namespace tavrin {

namespace {
constexpr const wchar_t* kText_Enter = L"ﾊﾟｽﾜｰﾄﾞを入力してください。";
constexpr const wchar_t* kText_Wrong = L"ﾊﾟｽﾜｰﾄﾞが違います。";
constexpr const wchar_t* kText_Unreadable = L"ﾊﾟｽﾜｰﾄﾞﾌｧｲﾙを読めません。";

}  // namespace

bool Pass_Toch::Register() { return Register_Class(kClass, 0, nullptr, nullptr); }

bool Pass_Toch::Load() {
  if (!Register()) return false;
  registration_ = !tavr_b::Pass_FileExists;
  title_ = registration_ ? kTitle_Register : kTitle_Check;
  // Size from Pic_C and the dialogs' place.
  if (!pass_form::Create_Form(kClass, title_, kWidth, kHeight, this)) return false;
  pass_form::Create_Panels(hwnd_, kHeight, 57, title_, parts_);
  if (parts_.pic_k) pass_w_ = pass_form::Create_Password_Box(parts_.pic_k->Hwnd(), kId_Pass_W, 8, 12, 177, 19);
  if (parts_.pic_c) pass_form::Create_Buttons(L"Pass_Toch", 76, parts_);
  Finish_Load();
  return true;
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
    // A failed store passes the gate all the same, but is told; with no file
    // written the next start registers again, and an old file is never left
    // half-written.
    bool stored = false;
    DWORD error = 0;
    {
      Wait_Cursor wait;  // the hash takes a good part of a second
      stored = Store_Password(entry, pass_file_);
      error = ::GetLastError();
    }
    Wipe(entry);
    if (!stored) Show_Notice(Failure_Notice(kText_Register_Failed, pass_file_, error), kMsg_Error);
    Unload();
    return;
  }
  // The file is read anew at every try.
  DWORD error = 0;
  Pass_Check check = Pass_Check::Refused;
  {
    Wait_Cursor wait;
    check = Check_Password_File(entry, pass_file_, error);
  }
  Wipe(entry);
  if (check == Pass_Check::Accepted) {
    tavr_b::Pass_Accepted = true;
    Unload();
    return;
  }
  // A file that is there but cannot be read refuses every entry, and says why.
  Show_Notice(check == Pass_Check::Unreadable ? Failure_Notice(kText_Unreadable, pass_file_, error)
                                              : std::wstring(kText_Wrong),
              kMsg_Error);
  pass_form::Scrub_Box(pass_w_);
  Regain_Focus();
}

void Show_Pass_Toch(const std::wstring& pass_file) {
  Pass_Toch gate(pass_file);
  if (!gate.Load()) return;
  gate.Show_Modal();
}

}  // namespace tavrin

#include "password/pass_toch.h"

#include <utility>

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
constexpr const wchar_t* kText_Enter = L"ﾊﾟｽﾜｰﾄﾞを入力してください。";
constexpr const wchar_t* kText_Wrong = L"ﾊﾟｽﾜｰﾄﾞが違います。";
constexpr const wchar_t* kText_Unreadable = L"ﾊﾟｽﾜｰﾄﾞﾌｧｲﾙを読めません。";
constexpr RECT kPass_W{8, 12, 8 + 177, 12 + 19};
constexpr int kPic_K_Height = 57;
constexpr int kButtons_Top = 76;

}  // namespace

bool Pass_Toch::Register() { return Register_Class(kClass, 0, nullptr, nullptr); }

bool Pass_Toch::Load() {
  if (!Register()) return false;
  registration_ = !tavr_b::Pass_FileExists && older_pass_.empty();
  title_ = registration_ ? kTitle_Register : kTitle_Check;
  // Size from Pic_C and the dialogs' place.
  if (!pass_form::Create_Form(kClass, title_, kWidth, kHeight, this)) return false;
  dpi_ = System_Dpi();
  pass_form::Create_Panels(hwnd_, kHeight, kPic_K_Height, title_, parts_);
  if (parts_.pic_k) pass_w_ = pass_form::Create_Password_Box(*parts_.pic_k, kId_Pass_W, kPass_W);
  // The box is read with the dialog's title.
  Name_For_Reader(pass_w_, title_);
  if (parts_.pic_c) pass_form::Create_Buttons(L"Pass_Toch", kButtons_Top, parts_);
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

void Pass_Toch::Layout(int dpi) {
  dpi_ = dpi;
  pass_form::Layout(hwnd_, parts_, dpi, kWidth, kHeight, kPic_K_Height, kButtons_Top);
  if (parts_.pic_k) pass_form::Place(pass_w_, *parts_.pic_k, kPass_W, dpi);
  if (pass_w_) ::SendMessageW(pass_w_, WM_SETFONT, reinterpret_cast<WPARAM>(Ui_Font_For(dpi)), TRUE);
}

void Pass_Toch::Toch_Commit() {
  std::wstring entry = pass_form::Box_Text(pass_w_);
  if (entry.empty()) {
    Show_Notice(kText_Enter, kMsg_Information);
    Regain_Focus();
    return;
  }
  if (registration_) {
    // Only a file made here counts as registered: one that appeared while the
    // gate was open (another copy, the user restoring a backup) is kept.
    bool stored = false;
    DWORD error = 0;
    {
      Wait_Cursor wait;  // the hash takes a good part of a second
      stored = Store_Password(entry, pass_file_, kPass_Iterations, Replace_Mode::Create_New);
      error = ::GetLastError();
    }
    Wipe(entry);
    if (!stored && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) &&
        ::GetFileAttributesW(pass_file_.c_str()) != INVALID_FILE_ATTRIBUTES) {
      Show_Notice(std::wstring(kText_Appeared) + L"\r" + pass_file_ + L"\r" + kText_Appeared_Start_Over, kMsg_Error);
      Switch_To_Check();
      pass_form::Scrub_Box(pass_w_);
      Regain_Focus();
      return;
    }
    // A failed store passes the gate all the same, but is told; with no file
    // written the next start registers again, and an old file is never left
    // half-written.
    tavr_b::Pass_Accepted = true;
    if (!stored) Show_Notice(Failure_Notice(kText_Register_Failed, pass_file_, error), kMsg_Error);
    Unload();
    return;
  }
  // The file is read anew at every try; an earlier version's file only read.
  const bool older = !older_pass_.empty();
  const std::wstring& file = older ? older_pass_ : pass_file_;
  DWORD error = 0;
  Pass_Check check = Pass_Check::Refused;
  {
    Wait_Cursor wait;
    check = Check_Password_File(entry, file, error, older ? 0 : kPass_Iterations);
  }
  Wipe(entry);
  if (check == Pass_Check::Accepted) {
    tavr_b::Pass_Accepted = true;
    Unload();
    return;
  }
  // A file that is there but cannot be read refuses every entry, and says
  // why; a damaged one says so, lest the user believe the password forgotten.
  std::wstring text = kText_Wrong;
  if (check == Pass_Check::Unreadable) text = Failure_Notice(kText_Unreadable, file, error) + L"\r" + kText_Unreadable_Retry;
  if (check == Pass_Check::Damaged) text = std::wstring(kText_Damaged) + L"\r" + file + L"\r" + kText_Damaged_Delete;
  Show_Notice(text, kMsg_Error);
  pass_form::Scrub_Box(pass_w_);
  Regain_Focus();
}

void Pass_Toch::Switch_To_Check() {
  registration_ = false;
  title_ = kTitle_Check;
  ::SetWindowTextW(hwnd_, title_.c_str());
  if (parts_.pic_c) parts_.pic_c->Set_Label_Text(pass_form::kLabel_Title, title_);
}

void Show_Pass_Toch(const std::wstring& pass_file, const std::wstring& older_pass,
                    std::function<void()> while_waiting) {
  Pass_Toch gate(pass_file, older_pass);
  if (!gate.Load()) return;
  gate.Show_Modal(std::move(while_waiting));
}

}  // namespace tavrin

// The password gate `Pass_Toch`, shown before either mode at every start:
// registers the first password when there is no password file
// (tavr_b::Pass_FileExists false), else checks the entry against the file.
// Passing it sets tavr_b::Pass_Accepted; Cancel or Escape leaves it as it was.
#pragma once
#include <windows.h>

#include <string>

#include "password/pass_form.h"

namespace tavrin {

class Pass_Toch : public Pass_Dialog<Pass_Toch> {
 public:
  static constexpr const wchar_t* kClass = L"Tavrin.PassToch";
  static constexpr int kId_Pass_W = 102;
  static constexpr int kWidth = 317;
  static constexpr int kHeight = 117;
  static constexpr const wchar_t* kTitle_Check = L"ﾊﾟｽﾜｰﾄﾞﾁｪｯｸ";
  static constexpr const wchar_t* kTitle_Register = L"ﾊﾟｽﾜｰﾄﾞの登録";
  // The headline of the notice of a registration that could not be stored;
  // the password file's path and the system's reason follow.
  static constexpr const wchar_t* kText_Register_Failed = L"ﾊﾟｽﾜｰﾄﾞを登録できませんでした。今回はこのまま続けます。";

  // The notice of a registration refused because a password file appeared
  // while the gate was open (another copy registered first): the file's
  // password counts. The file's path and the way to start over follow.
  static constexpr const wchar_t* kText_Appeared =
      L"ﾊﾟｽﾜｰﾄﾞﾌｧｲﾙが作られていたため、登録しませんでした。このﾌｧｲﾙのﾊﾟｽﾜｰﾄﾞを入力してください。";
  static constexpr const wchar_t* kText_Appeared_Start_Over =
      L"そのﾊﾟｽﾜｰﾄﾞがわからないときは、このﾌｧｲﾙを削除して Tavrin を起動し直すと、新しいﾊﾟｽﾜｰﾄﾞを登録できます。";
  // The last line of the notice of a password file that cannot be read; it
  // is read anew at every try.
  static constexpr const wchar_t* kText_Unreadable_Retry =
      L"ほかのﾌﾟﾛｸﾞﾗﾑがﾌｧｲﾙを開いているときは、そのﾌﾟﾛｸﾞﾗﾑを終了してから、もう一度入力してください。";
  // The headline of the notice of a damaged password file; its path and the
  // way out (kText_Damaged_Delete) follow.
  static constexpr const wchar_t* kText_Damaged = L"ﾊﾟｽﾜｰﾄﾞﾌｧｲﾙが壊れています。";
  static constexpr const wchar_t* kText_Damaged_Delete = L"このﾌｧｲﾙを削除すると、新しいﾊﾟｽﾜｰﾄﾞを登録できます。";

  // `older_pass`, when given, is the password file of an earlier version not
  // yet taken over: the gate checks against it where it stands, never
  // writing it, and does not register.
  explicit Pass_Toch(std::wstring pass_file, std::wstring older_pass = {})
      : pass_file_(std::move(pass_file)), older_pass_(std::move(older_pass)) {}
  ~Pass_Toch() override { Scrub_Boxes(); }

  // Creates the hidden window and runs the load; the mode (from
  // Pass_FileExists) holds for the dialog's life. False when no window.
  bool Load();

  // What the dialog's tests read.
  HWND Pass_W() const noexcept { return pass_w_; }
  const std::wstring& Title() const noexcept { return title_; }
  bool Registration() const noexcept { return registration_; }

 protected:
  HWND First_Focus() const override { return pass_w_; }
  void Commit() override { Toch_Commit(); }
  void Scrub_Boxes() override { pass_form::Scrub_Box(pass_w_); }
  void Layout(int dpi) override;

 private:
  static bool Register();
  void Toch_Commit();

  void Switch_To_Check();

  std::wstring pass_file_;
  std::wstring older_pass_;
  HWND pass_w_ = nullptr;
  std::wstring title_;
  bool registration_ = false;
};

// Loads the gate for Pass_FileExists over `pass_file` (or `older_pass`, see
// Pass_Toch) and shows it modally; `while_waiting` runs from its loop once it
// is on screen (see Pass_Dialog::Show_Modal).
void Show_Pass_Toch(const std::wstring& pass_file, const std::wstring& older_pass = {},
                    std::function<void()> while_waiting = {});

}  // namespace tavrin

// The password change dialog `Pass_Henko`: the new password twice; when both
// agree the password file is replaced. A store that fails is told (kind 1)
// with the password file's path and the system's reason, and the dialog stays
// open with both entries, the old password still valid.
#pragma once
#include <windows.h>

#include <string>

#include "password/pass_form.h"

namespace tavrin {

class Pass_Henko : public Pass_Dialog<Pass_Henko> {
 public:
  static constexpr const wchar_t* kClass = L"Tavrin.PassHenko";
  static constexpr int kId_Pass_W_New1 = 102;
  static constexpr int kId_Pass_W_New2 = 103;
  static constexpr int kWidth = 317;
  static constexpr int kHeight = 153;
  static constexpr const wchar_t* kTitle = L"ﾊﾟｽﾜｰﾄﾞの変更";
  // The headline of the notice; the password file's path and the system's
  // reason follow on lines of their own.
  static constexpr const wchar_t* kText_Store_Failed = L"ﾊﾟｽﾜｰﾄﾞを保存できませんでした。これまでのﾊﾟｽﾜｰﾄﾞが有効です。";

  explicit Pass_Henko(std::wstring pass_file) : pass_file_(std::move(pass_file)) {}
  ~Pass_Henko() override { Scrub_Boxes(); }

  // Creates the hidden window and runs the load. False when no window.
  bool Load();

  // What the dialog's tests read.
  HWND Pass_W_New1() const noexcept { return new1_; }
  HWND Pass_W_New2() const noexcept { return new2_; }

 protected:
  HWND First_Focus() const override { return new1_; }
  void Commit() override { Henko_Commit(); }
  void Layout(int dpi) override;
  void Scrub_Boxes() override {
    pass_form::Scrub_Box(new1_);
    pass_form::Scrub_Box(new2_);
  }

 private:
  static bool Register();
  void Henko_Commit();

  std::wstring pass_file_;
  HWND new1_ = nullptr;
  HWND new2_ = nullptr;
};

// Loads the change dialog over `pass_file` and shows it modally.
void Show_Pass_Henko(const std::wstring& pass_file);

}  // namespace tavrin

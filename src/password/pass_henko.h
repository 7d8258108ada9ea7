// The password change dialog `Pass_Henko`: the new password twice; when both
// agree the password file is replaced. A store that fails is told (kind 1)
// and the dialog stays open with both entries, the old password still valid.
#pragma once
#include <windows.h>

#include <string>

#include "password/pass_form.h"
#include "shared/window_base.h"

namespace tavrin {

class Pass_Henko : public Window_Base<Pass_Henko> {
 public:
  static constexpr const wchar_t* kClass = L"Tavrin.PassHenko";
  static constexpr int kId_Pass_W_New1 = 102;
  static constexpr int kId_Pass_W_New2 = 103;
  static constexpr int kWidth = 317;
  static constexpr int kHeight = 153;
  static constexpr const wchar_t* kTitle = L"ﾊﾟｽﾜｰﾄﾞの変更";
  static constexpr const wchar_t* kText_Store_Failed = L"ﾊﾟｽﾜｰﾄﾞを保存できませんでした。";

  Pass_Henko() = default;
  ~Pass_Henko() override;

  // Creates the hidden window and runs the load. False when no window.
  bool Load();
  // Shows the loaded dialog, focus in Pass_W_New1, and waits until it is unloaded.
  void Show_Modal();
  // Closing animation back to the load point, then the window goes.
  void Unload();

  // What the dialog's tests read.
  HWND Pass_W_New1() const noexcept { return new1_; }
  HWND Pass_W_New2() const noexcept { return new2_; }
  const pass_form::Parts& Parts() const noexcept { return parts_; }
  POINT Anim_Point() const noexcept { return POINT{anim_x_, anim_y_}; }

 protected:
  LRESULT Handle_Message(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  static bool Register();
  void Regain_Focus();
  void Henko_Commit();

  pass_form::Parts parts_;
  HWND new1_ = nullptr;
  HWND new2_ = nullptr;
  HWND last_focus_ = nullptr;
  short anim_x_ = 0;
  short anim_y_ = 0;
  bool unloading_ = false;
};

// Loads the change dialog and shows it modally.
void Show_Pass_Henko();

}  // namespace tavrin

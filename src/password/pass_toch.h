// The password gate `Pass_Toch`, shown before either mode at every start:
// registers the first password when no password file could be opened
// (tavr_b::Pass_FileExists false), else checks the entry against the file.
// Passing it sets tavr_b::Pass_Accepted; Cancel or Escape leaves it as it was.
#pragma once
#include <windows.h>

#include <string>

#include "password/pass_form.h"
#include "shared/window_base.h"

namespace tavrin {

class Pass_Toch : public Window_Base<Pass_Toch> {
 public:
  static constexpr const wchar_t* kClass = L"Tavrin.PassToch";
  static constexpr int kId_Pass_W = 102;
  static constexpr int kWidth = 317;
  static constexpr int kHeight = 117;
  static constexpr const wchar_t* kTitle_Check = L"ﾊﾟｽﾜｰﾄﾞﾁｪｯｸ";
  static constexpr const wchar_t* kTitle_Register = L"ﾊﾟｽﾜｰﾄﾞの登録";

  Pass_Toch() = default;
  ~Pass_Toch() override;

  // Creates the hidden window and runs the load; the mode (from
  // Pass_FileExists) holds for the dialog's life. False when no window.
  bool Load();
  // Shows the loaded dialog, focus in Pass_W, and waits until it is unloaded.
  void Show_Modal();
  // Closing animation back to the load point, then the window goes.
  void Unload();

  // What the dialog's tests read.
  HWND Pass_W() const noexcept { return pass_w_; }
  const pass_form::Parts& Parts() const noexcept { return parts_; }
  const std::wstring& Title() const noexcept { return title_; }
  bool Registration() const noexcept { return registration_; }
  POINT Anim_Point() const noexcept { return POINT{anim_x_, anim_y_}; }

 protected:
  LRESULT Handle_Message(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  static bool Register();
  void Regain_Focus();
  void Toch_Commit();

  pass_form::Parts parts_;
  HWND pass_w_ = nullptr;
  HWND last_focus_ = nullptr;
  std::wstring title_;
  bool registration_ = false;
  short anim_x_ = 0;
  short anim_y_ = 0;
  bool unloading_ = false;
};

// Loads the gate for Pass_FileExists and shows it modally.
void Show_Pass_Toch();

}  // namespace tavrin

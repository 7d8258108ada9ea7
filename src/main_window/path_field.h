// The window over the `Path` label of the disguise panel: the label stays
// the panel's (drawn by it, read by the commands), and this window lets the
// keyboard stop on it and a screen reader read it as a read-only text named
// "Path :". It draws what the panel draws under it, and a focus rectangle
// inside the border while it has the focus; its parent hears of the focus
// (WM_COMMAND with EN_SETFOCUS, EN_KILLFOCUS) and marks it round the field.
// A click on it does nothing.
#pragma once
#include <windows.h>

#include <string>

#include "shared/window_base.h"
#include "skin/accessible.h"

namespace tavrin {

class Path_Field : public Window_Base<Path_Field>, private Access_Source {
 public:
  static constexpr const wchar_t* kClass = L"Tavrin.Path_Field";
  // Creates the field on `panel` over `rect` (the label's place, pixels).
  // The object belongs to the window and dies with it.
  static Path_Field* Create(HWND panel, int id, const RECT& rect);

  // The path shown; a reader hears of each change.
  void Set_Text(const std::wstring& text);

  void Paint(HDC dc) const;

 protected:
  LRESULT Handle_Message(UINT msg, WPARAM wp, LPARAM lp) override;
  void On_Final_Destroy() override { delete this; }

 private:
  Path_Field() = default;
  long Role(long child) const override;
  std::optional<std::wstring> Name(long child) const override;
  std::optional<std::wstring> Value(long child) const override;
  long State(long child) const override;

  std::wstring text_;
  Access_Link access_;
};

}  // namespace tavrin

// The image button `Command` (window class "Tavrin.Command"). Its one event,
// `Click`, reaches the parent as WM_COMMAND with the button's id in the low
// word of wParam and BN_CLICKED in the high word; a button array uses the
// index as id.
#pragma once
#include <windows.h>

#include <cstdint>
#include <map>
#include <string>

#include "shared/handles.h"
#include "shared/window_base.h"

namespace tavrin {

// A button's stored properties as its window's design holds them: key to
// text, under the keys "Enabled", "Caption", "Font", "FirstRun",
// "FontColour" and "Visible". Missing keys read as their defaults.
using Property_Bag = std::map<std::wstring, std::wstring>;

class Command : public Window_Base<Command> {
 public:
  static constexpr const wchar_t* kClass = L"Tavrin.Command";
  static bool Register();
  // Creates button `id` on `parent` (pixels) and applies its stored properties.
  // The object belongs to the window and dies with it.
  static Command* Create(HWND parent, int id, int x, int y, int width, int height, const Property_Bag& stored);
  static Command* From(HWND hwnd);

  // Starts hover tracking: Face_State 1 and the 100 ms leave timer.
  void Initialize();

  bool Enabled();
  void Set_Enabled(bool on);
  const std::wstring& Caption() const noexcept { return caption_; }
  void Set_Caption(std::wstring caption);
  HFONT Font() const noexcept;
  void Set_Font(const LOGFONTW& font);
  COLORREF FontColour() const noexcept { return font_colour_; }
  void Set_FontColour(COLORREF colour);
  std::uint8_t Visible() const noexcept { return opaque_ ? 255 : 0; }
  void Set_Visible(std::uint8_t value);

  // Inner state, readable for the window's tests.
  std::uint8_t Face_State() const noexcept { return face_state_; }
  bool Btn_Down() const noexcept { return btn_down_; }
  bool Grad_Invert() const noexcept { return grad_invert_; }

  // Draws the last face; used by WM_PAINT and WM_PRINTCLIENT.
  void Paint(HDC dc) const;

 protected:
  LRESULT Handle_Message(UINT msg, WPARAM wp, LPARAM lp) override;
  void On_Final_Destroy() override { delete this; }

 private:
  Command() = default;
  void Apply_Stored(const Property_Bag& stored);
  void Face_Paint();
  void Raise_Click();

  int width_ = 0;
  int height_ = 0;
  std::wstring caption_ = L"Command1";
  Unique_Font font_;
  COLORREF font_colour_ = RGB(0, 0, 0);
  bool opaque_ = true;
  bool enabled_ = true;
  std::uint8_t first_run_ = 1;
  std::uint8_t face_state_ = 0;
  bool btn_down_ = false;
  bool grad_invert_ = false;
  Memory_Dc face_dc_;
  Unique_Bitmap face_;
  HGDIOBJ original_bitmap_ = nullptr;
};

}  // namespace tavrin

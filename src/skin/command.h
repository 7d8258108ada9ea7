// The image button `Command` (window class "Tavrin.Command"). Its one event,
// `Click`, reaches the parent as WM_COMMAND with the button's id in the low
// word of wParam and BN_CLICKED in the high word; a button array uses the
// index as id. Space (on its release) and Enter on the focused button raise
// `Click` as a release of the mouse button does.
//
// The face (gradient plus the four-pixel ring of a state image) is painted
// into an off-screen bitmap only when the state changes (while the window is
// hidden, at its first paint); WM_PAINT copies it and draws the caption over
// it. The caption is drawn by the control itself,
// so every mouse message over it is the control's own.
#pragma once
#include <windows.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "shared/handles.h"
#include "shared/window_base.h"
#include "skin/accessible.h"

namespace tavrin {

// A button's stored properties as its window's design holds them: key to
// text, under the keys "Enabled", "Caption", "Font", "FirstRun",
// "FontColour" and "Visible". Missing keys read as their defaults.
using Property_Bag = std::map<std::wstring, std::wstring>;

// A font as stored text: "face,points,charset" and optionally ",Bold",
// ",Italic", ",Underline", ",Strikeout", e.g. "ＭＳ Ｐゴシック,9.75,128".
std::wstring Font_To_Text(const LOGFONTW& font);
std::optional<LOGFONTW> Font_From_Text(std::wstring_view text);
// The font of the forms that hold buttons (the program's font).
LOGFONTW Form_Font();

// Where the pointer is, for the leave check of the timer message being
// handled: its screen position and the window under it. The buttons of a
// thread share one GetCursorPos and WindowFromPoint per tick (under Wine each
// is a trip to the wineserver, the first also to the X server); nothing when
// the position cannot be read.
// A Wine workaround: on Windows both calls read the system's own state in
// the process, and each button could ask them for itself at every tick.
struct Pointer_Sample {
  POINT at;
  HWND under;
};
std::optional<Pointer_Sample> Pointer_For_Tick();

// To a screen reader the button is a push button named by its caption,
// "unavailable" while `Enabled` is False.
class Command : public Window_Base<Command>, private Access_Source {
 public:
  static constexpr const wchar_t* kClass = L"Tavrin.Command";
  // Timer id and period of `TmrMouse`, the leave detection.
  static constexpr UINT_PTR kTmrMouse = 1;
  static constexpr UINT kTmrMouse_Period = 100;
  // How long one pointer sample serves the leave checks of the thread's
  // buttons: the timers of one tick arrive within this time.
  static constexpr int kPointer_Share_Ms = 5;

  static bool Register();
  // Creates button `id` on `parent` (pixels) and applies its stored properties.
  // The object belongs to the window and dies with it.
  static Command* Create(HWND parent, int id, int x, int y, int width, int height, const Property_Bag& stored);
  static Command* From(HWND hwnd);

  // The dpi the button is drawn for (its parent's when made): its twips
  // geometry, ring depth, state pictures and font. The owner sets it anew
  // with the layout, then sizes the button.
  int Dpi() const noexcept { return dpi_; }
  void Set_Dpi(int dpi);

  // Starts hover tracking: Face_State 1. The 100 ms leave timer runs only
  // while the face shows the pointer over the button (states 2 and 4): from
  // the move that enters it to the tick, focus loss or disabling that ends it.
  void Initialize();
  // The leave timer's period; tests that post their own ticks lengthen it.
  static void Set_Leave_Period(UINT ms) noexcept { tmr_mouse_period_ = ms; }

  // Reading Enabled of a button never set up (First_Run 0) initialises it.
  bool Enabled();
  void Set_Enabled(bool on);
  const std::wstring& Caption() const noexcept { return caption_; }
  void Set_Caption(std::wstring caption);
  HFONT Font() const noexcept;
  const LOGFONTW& Font_Spec() const noexcept { return font_spec_; }
  void Set_Font(const LOGFONTW& font);
  COLORREF FontColour() const noexcept { return font_colour_; }
  void Set_FontColour(COLORREF colour);
  std::uint8_t Visible() const noexcept { return opaque_ ? 255 : 0; }
  void Set_Visible(std::uint8_t value);
  std::uint8_t First_Run() const noexcept { return first_run_; }

  // The properties as the design stores them; a value equal to its written
  // default is left out.
  Property_Bag Stored_Properties() const;

  // Inner state, readable for the window's tests.
  std::uint8_t Face_State() const noexcept { return face_state_; }
  bool Btn_Down() const noexcept { return btn_down_; }
  bool Grad_Invert() const noexcept { return grad_invert_; }
  // How many times the face has been drawn (a repaint must not add one).
  unsigned Face_Paints() const noexcept { return face_paints_; }
  // The caption's area in pixels.
  RECT Caption_Rect() const noexcept { return caption_rect_; }

  // Draws the last face and the caption; used by WM_PAINT and WM_PRINTCLIENT.
  void Paint(HDC dc) const;

 protected:
  LRESULT Handle_Message(UINT msg, WPARAM wp, LPARAM lp) override;
  void On_Final_Destroy() override { delete this; }

 private:
  enum class Picture { Normal, HighLight, HighLightSelect, Selected, Pressed, Disable };

  Command();
  void Apply_Stored(const Property_Bag& stored);
  // Asks for the face with `picture`; drawn at once while the window is
  // visible, else at its first paint.
  void Face_Paint(Picture picture);
  void Render_Face();
  void Face_Gradient(HDC dc);
  void Face_Enabled();
  void Face_Normal();
  void Mouse_Leave();
  // Starts or stops TmrMouse as the state now asks.
  void Follow_Timer();
  void On_Mouse_Move();
  void On_Button_Down(UINT msg);
  void On_Button_Up(UINT msg, WPARAM keys);
  void On_Focus_Gained();
  void On_Focus_Lost();
  void On_Key_Down(WPARAM key, LPARAM flags);
  void On_Key_Up(WPARAM key);
  void On_Timer();
  void On_Size(int width, int height);
  void Raise_Click();
  void Draw_Caption(HDC dc) const;

  // What a screen reader reads and does.
  long Role(long child) const override;
  std::optional<std::wstring> Name(long child) const override;
  long State(long child) const override;
  std::optional<std::wstring> Default_Action(long child) const override;
  bool Do_Default_Action(long child) override;
  // Posted by the reader's default action: a Click, when enabled.
  static constexpr UINT kMsg_Press = WM_APP + 0x119;
  Access_Link access_;

  void Make_Font();

  int dpi_ = 96;
  int width_ = 0;
  int height_ = 0;
  std::wstring caption_ = L"Command1";
  LOGFONTW font_spec_{};
  Unique_Font font_;
  COLORREF font_colour_ = RGB(0, 0, 0);
  bool caption_enabled_ = true;
  RECT caption_rect_{};
  bool opaque_ = true;
  bool enabled_ = true;
  std::uint8_t first_run_ = 1;
  std::uint8_t face_state_ = 0;
  bool btn_down_ = false;
  bool key_down_ = false;  // Space went down on the focused button
  bool grad_invert_ = false;
  unsigned face_paints_ = 0;
  bool timer_on_ = false;
  inline static UINT tmr_mouse_period_ = kTmrMouse_Period;
  bool loading_ = false;  // being created: the face is painted once at the end
  Picture face_picture_ = Picture::Normal;  // the face last asked for
  bool face_pending_ = false;               // asked for, not drawn yet
  // The bitmap outlives the DC it is selected into (members die in reverse).
  Unique_Bitmap face_;
  Memory_Dc face_dc_;
  HGDIOBJ original_bitmap_ = nullptr;
};

}  // namespace tavrin

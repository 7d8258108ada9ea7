// The image button `Command` (window class "Tavrin.Command"). Its one event,
// `Click`, reaches the parent as WM_COMMAND with the button's id in the low
// word of wParam and BN_CLICKED in the high word; a button array uses the
// index as id. Space (on its release) and Enter on the focused button raise
// `Click` as a release of the mouse button does.
//
// The button follows the pointer by events: its first WM_MOUSEMOVE asks for
// a WM_MOUSELEAVE (TrackMouseEvent), which takes the lit face back. A left
// press captures the mouse; while it is held the face shows pressed with the
// pointer inside and raised outside, the release inside raises `Click`, one
// outside does not, and a capture taken away (a menu, another window) ends
// the press without one. No timer runs in the button.
//
// The face (gradient plus the four-pixel ring of a state image) is painted
// into an off-screen bitmap only when the state changes (while the window is
// hidden, at its first paint); WM_PAINT copies it and draws the caption over
// it. The caption is drawn by the control itself,
// so every mouse message over it is the control's own.
#pragma once
#include <windows.h>

#include <cstdint>
#include <initializer_list>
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

// How a button of a dialog stands to Enter when no button has the focus.
enum class Default_Role : std::uint8_t {
  None,          // a button of a window without a default (the main window)
  When_Focused,  // a dialog's other button: the default while it has the focus
  Designated,    // the dialog's default (OK, Yes), unless another has the focus
};

// To a screen reader the button is a push button named by its caption,
// "unavailable" while `Enabled` is False, "default" while Enter would press
// it (see Default_Role).
class Command : public Window_Base<Command>, private Access_Source {
 public:
  static constexpr const wchar_t* kClass = L"Tavrin.Command";
  // Values of Face_State: where the pointer and the focus are.
  static constexpr std::uint8_t kState_None = 0;            // before Initialize
  static constexpr std::uint8_t kState_Normal = 1;          // neither
  static constexpr std::uint8_t kState_HighLight = 2;       // pointer over, no focus
  static constexpr std::uint8_t kState_Selected = 3;        // focus, pointer not over
  static constexpr std::uint8_t kState_HighLightSelect = 4; // both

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

  // Starts following the pointer: Face_State 1. Until then the button
  // neither lights up nor raises `Click` for the mouse.
  void Initialize();

  // Reading Enabled of a button never set up (First_Run 0) initialises it.
  bool Enabled();
  // Enabled without the first-use step, for whoever only looks.
  bool Is_Enabled() const noexcept { return enabled_; }
  // Disabling the button that has the focus hands the focus on: the form
  // gets WM_NEXTDLGCTL (wParam 0, lParam FALSE: the next control), as a
  // dialog's own navigation would be asked for it.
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
  void Set_Default_Role(Default_Role role) noexcept { default_role_ = role; }
  // Enter would press this button now: it has the focus, or it is the
  // designated default and no other button of its dialog has the focus.
  bool Is_Default() const;

  // The properties as the design stores them; a value equal to its written
  // default is left out.
  Property_Bag Stored_Properties() const;

  // Inner state, readable for the window's tests.
  std::uint8_t Face_State() const noexcept;
  // The left button went down on the button and is held (the mouse captured).
  bool Btn_Down() const noexcept { return btn_down_; }
  // The pointer is over the button (inside it, while a press is held).
  bool Hot() const noexcept { return hot_; }
  // How the last Click was raised: by a key (Space, Enter) or otherwise.
  bool Clicked_By_Key() const noexcept { return clicked_by_key_; }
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
  // The one place that says which face the state calls for.
  Picture Face_For_State() const noexcept;

  Command();
  void Apply_Stored(const Property_Bag& stored);
  // Asks for the face with `picture`; drawn at once while the window is
  // visible, else at its first paint.
  void Face_Paint(Picture picture);
  // Shows the face the state now calls for, painting only when it differs
  // from the face shown; `always` paints it anew in any case.
  void Refresh_Face(bool always = false);
  void Render_Face();
  void Face_Gradient(HDC dc);
  void Face_Enabled();
  void Face_Normal();
  // Asks the system for the WM_MOUSELEAVE of this pointer's visit.
  void Track_Leave();
  void On_Mouse_Move(POINT client);
  void On_Mouse_Leave();
  void On_Button_Down(UINT msg);
  void On_Button_Up(UINT msg, POINT client);
  void On_Capture_Lost();
  bool Inside(POINT client) const noexcept;
  void On_Focus_Gained();
  void On_Focus_Lost();
  void On_Key_Down(WPARAM key, LPARAM flags);
  void On_Key_Up(WPARAM key);
  void On_Size(int width, int height);
  void Raise_Click(bool by_key);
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
  bool initialized_ = false;
  bool hot_ = false;        // the pointer is over the button
  bool tracking_ = false;   // a WM_MOUSELEAVE has been asked for
  bool focused_ = false;    // the window has the keyboard focus
  // The focus came while the pointer was over the button (not by a press):
  // shown as pressed until the pointer leaves, as the first design did.
  bool focus_under_pointer_ = false;
  Default_Role default_role_ = Default_Role::None;
  bool btn_down_ = false;   // a left press is held, the mouse captured
  bool key_down_ = false;   // Space went down on the focused button
  bool clicked_by_key_ = false;
  bool grad_invert_ = false;
  unsigned face_paints_ = 0;
  bool loading_ = false;  // being created: the face is painted once at the end
  Picture face_picture_ = Picture::Normal;  // the face last asked for
  bool face_painted_ = false;               // a face has been asked for
  bool face_pending_ = false;               // asked for, not drawn yet
  // The bitmap outlives the DC it is selected into (members die in reverse).
  Unique_Bitmap face_;
  Memory_Dc face_dc_;
  HGDIOBJ original_bitmap_ = nullptr;
};

// The enabled image button inside `form` that has the keyboard focus; null
// when the focus is anywhere else. A dialog leaves Enter to it.
Command* Focused_Button(HWND form);

// The arrow keys between a dialog's buttons, in the order given (hidden and
// disabled ones skipped, round at the ends): Left and Up to the one before,
// Right and Down to the one after. True when `key` was an arrow and the
// focus was on one of `buttons` (it has moved then).
bool Arrow_Between(WPARAM key, std::initializer_list<Command*> buttons);

}  // namespace tavrin

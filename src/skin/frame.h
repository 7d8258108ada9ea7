// The borderless frame shared by all four windows: the sine band of the
// client panel, the textured inner panels, button styling, the dialogs'
// opening and closing animation and the main window's caption strip.
//
// How a window uses it:
//   load:   size itself from Pic_C, move to Dialog_Place(w, h), Cmd_Style(hwnd,
//           true, false); a password dialog then Pic_Tile(*pic_k, *pic_mbl)
//           with the main window's texture holder (or Pic_Tile(*pic_k)).
//   resize: Paint_Band(*pic_c) (Picture_Box::On_Resize is the natural place).
//   dialog: at the end of the load anim_ = Anim_Point(); Anim_Open(hwnd,
//           anim_.x, anim_.y); show. At unload (before DestroyWindow)
//           Anim_Close(hwnd, anim_.x, anim_.y) with the same point.
//   main:   Caption_Strip::Create(hwnd, id, on_exit) makes the strip child at
//           0, 0 with icon, caption "Tavrin" and the exit image. Its picture
//           is 573 x 22 but the window is 20 rows high: Pic_C at 0, 20 covers
//           the last two rows, so neither overlaps the other. Dragging by it moves the form; on_exit runs on the release
//           of a press on the exit image (unload the main form there). Set
//           Drag_On to 0 when preparing window mode with Set_Drag_On(0).
//           Create_Texture_Holder(hwnd, id) makes the hidden Pic_Mbl; the
//           exit pictures and the title plate are Skin_Bitmap() pictures.
#pragma once
#include <windows.h>

#include <functional>

#include "shared/handles.h"
#include "shared/window_base.h"
#include "skin/accessible.h"

namespace tavrin {

class Picture_Box;

// Skin pictures embedded as bitmap resources.
enum class Skin_Picture : int {
  Strip = 201,        // caption strip, 500 x 22
  Texture = 202,      // panel texture, 579 x 21
  Title_Plate = 203,  // title plate, 95 x 22
  Exit_Normal = 204,  // 15 x 15
  Exit_Pressed = 205, // 16 x 15
  Icon_Error = 211,   // message icons, 32 x 32
  Icon_Warning = 212,
  Icon_Information = 213,
  Icon_Question = 214,
  Btn_Normal = 221,   // the image button's state images, 64 x 25
  Btn_HighLight = 222,  // also HighLightSelect
  Btn_Selected = 223,
  Btn_Pressed = 224,
  Btn_Disable = 225,
};
// The picture, loaded once and kept for the program's life; nullptr if missing.
HBITMAP Skin_Bitmap(Skin_Picture picture);
// The picture made for `dpi` (kept likewise): at 96 dpi the embedded one; at
// any other dpi drawn for it, its sizes scaled by dpi / 96.
HBITMAP Skin_Bitmap(Skin_Picture picture, int dpi);

// Resource ids of the program icon and the hand pointer.
inline constexpr int kIcon_Program = 101;
inline constexpr int kCursor_Hand = 102;
// The program icon at exactly `size` pixels (kept for the program's life):
// the image of that size, or the next larger one reduced to it; and the
// hand pointer (32 x 32, hot spot 12, 1). nullptr when missing.
HICON Program_Icon(int size);
// The icon to show at `size` pixels (a window's big or small icon).
HICON Program_Icon_For(int size);
HCURSOR Hand_Cursor();

// Paints the band on `panel`: one line per row i = 0..h of colour (b, b, b+30),
// b = |sin(i / (h / 3.142))| * 220 rounded half to even.
void Paint_Band(Picture_Box& panel);
// The b value of row i of an h-row panel (exposed for tests).
int Band_Value(int row, int height);

// Tiles the panel texture made for the target's dpi over `target` with
// BitBlt, from the top-left corner.
void Pic_Tile(Picture_Box& target);
// The same with the texture held by a texture holder (Pic_Mbl).
void Pic_Tile(Picture_Box& target, const Picture_Box& texture);
void Pic_Tile(HDC target, int target_width, int target_height, HDC texture, int texture_width, int texture_height);
// Pic_Mbl: a hidden panel outside the visible area whose surface holds the
// texture, pixel scale, no border.
Picture_Box* Create_Texture_Holder(HWND form, int id);
// Fills a texture holder anew with the texture made for `dpi`.
void Fill_Texture_Holder(Picture_Box& holder, int dpi);

// For every Command on `window` (at any depth): init -> Initialize, else Enabled = on.
void Cmd_Style(HWND window, bool init, bool on);

// The caption animation from the empty rectangle at (x, y) to the window and back.
void Anim_Open(HWND window, short x, short y);
void Anim_Close(HWND window, short x, short y);
// The pointer's screen position as the dialogs keep it; 0, 0 when unreadable
// and 0 for a coordinate outside the 16-bit range.
POINT Anim_Point();
// The same from a GetCursorPos result (`read` false: the call failed).
POINT Anim_Point(bool read, POINT pointer);

// left = (screen - size) \ 2, top = (screen - size) \ 3 in twips, the
// differences rounded first (halves to even) and the quotients truncated
// toward zero; returned in pixels. Sizes in pixels.
POINT Dialog_Place(int width, int height, int screen_width, int screen_height);

// Where a window opens. A window opens on the monitor of the window that
// opens it (the active window of the thread when there is one; otherwise,
// as for the gate and the main window at the start, the monitor of the
// pointer), centred in that monitor's work area at a third of its free
// height, and always inside the work area: a window larger than it starts
// at its top-left corner, so that its top (the caption strip of the main
// window, the only place it is dragged by) stays on the screen.
//
// The work area of the monitor holding most of `window` (the nearest one
// when it is on none), or of the monitor under the pointer when `window` is
// null; the primary screen when the system tells no monitor.
RECT Work_Area_Of(HWND window);
// The window a dialog about to open belongs with: the thread's active
// window when it is shown, else null (the pointer's monitor).
HWND Opening_Window();
// Dialog_Place within `work` (its left and top added), kept inside it.
POINT Dialog_Place(int width, int height, const RECT& work);
// Dialog_Place on the monitor of Opening_Window().
POINT Dialog_Place(int width, int height);
// `place` moved so that a `width` x `height` window lies inside `work`; on
// an axis where the window is larger than `work`, at its left or top edge.
POINT Keep_Inside(POINT place, int width, int height, const RECT& work);
// Moves `window` inside the work area of its monitor (after a move the
// system made, a change of scale); nothing when it is inside already.
void Keep_On_Monitor(HWND window);

// The caption strip of the main window (class "Tavrin.Caption_Strip"): the
// strip picture stretched to 573 x 22 (Image1, the drag handle; its window
// shows the 20 rows above Pic_C), the program
// icon 17 x 17 at 4, 0 (Image2), "Tavrin" in white at 24, 4 (lbl(4)) and the
// exit image at 552, 4 (ImgExit, tool tip "exit button", hand pointer).
// To a screen reader the strip is the title bar "Tavrin" and the exit image
// its push button "終了" (child 1), whose default action is the exit's.
class Caption_Strip : public Window_Base<Caption_Strip>, private Access_Source {
 public:
  static constexpr const wchar_t* kClass = L"Tavrin.Caption_Strip";
  static constexpr int kWidth = 573;
  static constexpr int kHeight = 22;          // the stretched strip picture
  static constexpr int kVisible_Height = 20;  // the rows above Pic_C
  static constexpr RECT kIcon_Rect{4, 0, 21, 17};
  static constexpr RECT kCaption_Rect{24, 4, 89, 17};
  static constexpr RECT kExit_Rect{552, 4, 567, 19};

  static bool Register();
  // The places above scaled to the strip's dpi (the same at 96 dpi).
  int Dpi() const noexcept { return dpi_; }
  RECT Icon_Rect() const;
  RECT Caption_Rect() const;
  RECT Exit_Rect() const;
  int Width() const;
  int Visible_Height() const;
  // Lays the strip out for `dpi`: size, places, pictures and font.
  void Set_Dpi(int dpi);
  // Creates the strip on `form` at 0, 0; `on_exit` runs when a press on the
  // exit image (any button) is released on it; taken off it before the
  // release, the press ends without an exit, as with any button. The object
  // belongs to the window and dies with it.
  static Caption_Strip* Create(HWND form, int id, std::function<void()> on_exit);

  std::function<void()> On_Exit;

  // Drag state: Drag_On 1 while dragging; the pointer's offset from the
  // window's left and top edge in twips, taken when the drag started.
  short Drag_On() const noexcept { return drag_on_; }
  void Set_Drag_On(short value) noexcept { drag_on_ = value; }
  int Drag_DX() const noexcept { return drag_dx_; }
  int Drag_DY() const noexcept { return drag_dy_; }
  // True while the exit image shows its pressed picture.
  bool Exit_Pressed() const noexcept { return exit_pressed_; }
  // The exit image's tool tip; made at the first pointer move over the strip.
  HWND Tooltip() const noexcept { return tooltip_.Get(); }

  // Draws strip, icon, caption and exit image; WM_PAINT and WM_PRINTCLIENT.
  void Paint(HDC dc) const;

 protected:
  LRESULT Handle_Message(UINT msg, WPARAM wp, LPARAM lp) override;
  void On_Final_Destroy() override { delete this; }

 private:
  enum class Item { None, Strip, Icon, Caption, Exit };
  Caption_Strip() = default;
  Item Item_At(POINT client) const;
  void Add_Tooltip();
  void On_Down(UINT msg, POINT client);
  void On_Move(POINT client);
  void On_Up(WPARAM keys, POINT client);
  void On_Capture_Lost();
  void Show_Exit_Pressed(bool pressed);

  long Role(long child) const override;
  std::optional<std::wstring> Name(long child) const override;
  long State(long child) const override;
  std::optional<std::wstring> Default_Action(long child) const override;
  bool Do_Default_Action(long child) override;
  long Part_Count() const override { return 1; }
  RECT Part_Rect(long child) const override;
  // Posted by the reader's default action on the exit image.
  static constexpr UINT kMsg_Exit_Press = WM_APP + 0x11A;
  static constexpr long kExit_Child = 1;
  Access_Link access_;

  int dpi_ = 96;
  short drag_on_ = 0;
  int drag_dx_ = 0;
  int drag_dy_ = 0;
  bool exit_pressed_ = false;
  Item pressed_item_ = Item::None;
  Unique_Window tooltip_;
};

}  // namespace tavrin

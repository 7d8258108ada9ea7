// The borderless frame shared by all four windows: the sine band of the
// client panel, the textured inner panels, button styling and the dialogs'
// opening and closing animation.
#pragma once
#include <windows.h>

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
};
// The picture, loaded once and kept for the program's life; nullptr if missing.
HBITMAP Skin_Bitmap(Skin_Picture picture);

// Resource ids of the program icon and the hand pointer.
inline constexpr int kIcon_Program = 101;
inline constexpr int kCursor_Hand = 102;

// Paints the band on `panel`: one line per row i = 0..h of colour (b, b, b+30),
// b = |sin(i / (h / 3.142))| * 220 rounded half to even.
void Paint_Band(Picture_Box& panel);
// The b value of row i of an h-row panel (exposed for tests).
int Band_Value(int row, int height);

// Tiles the panel texture over `target` with BitBlt, from the top-left corner.
void Pic_Tile(Picture_Box& target);
void Pic_Tile(HDC target, int target_width, int target_height, HDC texture, int texture_width, int texture_height);

// For every Command on `window` (at any depth): init -> Initialize, else Enabled = on.
void Cmd_Style(HWND window, bool init, bool on);

// The caption animation from the empty rectangle at (x, y) to the window and back.
void Anim_Open(HWND window, short x, short y);
void Anim_Close(HWND window, short x, short y);
// The pointer's screen position as the dialogs keep it; 0, 0 when unreadable
// or outside the 16-bit range.
POINT Anim_Point();

// left = (screen - size) \ 2, top = (screen - size) \ 3, the differences
// rounded first (halves to even) and the quotients truncated toward zero.
POINT Dialog_Place(int width, int height);

}  // namespace tavrin

// Shared user-interface services: the program's font, twips, modal showing.
#pragma once
#include <windows.h>
#include <string>

namespace tavrin {

// "ＭＳ Ｐゴシック" 9.75 point, Japanese character set: the font of every text.
HFONT Ui_Font();
HFONT Ui_Font_Underlined();

// Pixels per logical inch of the screen, and twips converted with it.
int Screen_Dpi_X();
int Screen_Dpi_Y();
int Twips_To_Px_X(int twips);
int Twips_To_Px_Y(int twips);
// Twips per pixel, 15 at 96 dots per inch.
double Twips_Per_Px_X();
double Twips_Per_Px_Y();

// Sent to a modal window for every key pressed in it or any of its children,
// before the key reaches the control (wParam = virtual key). A nonzero result
// consumes the key.
inline constexpr UINT kMsg_Key_Preview = WM_APP + 0x101;

// Shows `window` modally: every other window of the thread is disabled until
// `window` has been destroyed. Returns when it is gone.
void Run_Modal(HWND window);

}  // namespace tavrin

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

// The wait cursor over the program's windows while a long step runs on the
// user-interface thread (the password hash, a big closing prune), which
// handles no messages meanwhile; the pointer before it comes back after.
class Wait_Cursor {
 public:
  Wait_Cursor();
  ~Wait_Cursor();
  Wait_Cursor(const Wait_Cursor&) = delete;
  Wait_Cursor& operator=(const Wait_Cursor&) = delete;

 private:
  HCURSOR previous_ = nullptr;
};

// Sent to a modal window for every key pressed in it or any of its children,
// before the key reaches the control (wParam = virtual key). A nonzero result
// consumes the key.
inline constexpr UINT kMsg_Key_Preview = WM_APP + 0x101;

// Shows a top-level window, makes it the foreground window, then paints it.
// Under Wine a window activated by its own showing is handed to the X window
// manager, and every close of it then waits seconds for a withdrawal that a
// display without one never confirms; shown without activation first, it
// stays the program's own and closes at once.
// A Wine workaround: on Windows ShowWindow(SW_SHOW) alone shows and activates
// the window, and the separate foreground call changes nothing.
void Show_Then_Activate(HWND window);

// Puts the keyboard focus on `control` and sees that a screen reader hears
// of it once (EVENT_OBJECT_FOCUS). Windows raises the event itself at every
// focus change; Wine 8 raises it only when the focus comes from another
// window of the thread, and for the first focus of a thread that had none
// (a window just activated) the program raises it. Nothing when `control`
// has the focus already.
// A Wine workaround: on Windows this is SetFocus alone.
void Set_Focus(HWND control);
// True where the system raises EVENT_OBJECT_FOCUS itself (not under Wine).
bool System_Tells_Focus();

// Shows `window` modally: every other window of the thread is disabled until
// `window` has been destroyed. Returns when it is gone.
void Run_Modal(HWND window);

// How every dialog is shown: Show_Then_Activate, the keyboard to `focus`
// (the dialog itself or one of its controls), then Run_Modal.
void Show_Modal_Dialog(HWND window, HWND focus);

}  // namespace tavrin

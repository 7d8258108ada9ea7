// Pieces shared by the two password dialogs: the frame of the form (band
// panel, framed title box, textured entry panel, the two buttons) and the
// password boxes.
#pragma once
#include <windows.h>

#include <string>

namespace tavrin {

class Picture_Box;
class Command;

namespace pass_form {

inline constexpr int kId_Pic_C = 100;
inline constexpr int kId_Pic_K = 101;
inline constexpr int kId_Cmd_OK = 1001;
inline constexpr int kId_Cmd_CAN = 1002;
// Posted to the form so that a button's click is handled after the button
// has finished raising it (the handler may destroy the button's form).
inline constexpr UINT kMsg_Commit = WM_APP + 0x201;
inline constexpr UINT kMsg_Cancel = WM_APP + 0x202;

// The controls a password dialog is built from.
struct Parts {
  Picture_Box* pic_c = nullptr;
  Picture_Box* pic_k = nullptr;
  Command* cmd_ok = nullptr;
  Command* cmd_can = nullptr;
};

// Creates the borderless tool popup (hidden) of the panel's size at the
// dialogs' place, with `title` as window text.
HWND Create_Form(const wchar_t* window_class, const std::wstring& title, int width, int height, void* self);

// Pic_C filling the form with its band, the framed box lbl at 8,8 (97 x 45)
// with the centred title at 8,24 (97 x 17), and Pic_K at 112,8 (197 wide).
bool Create_Panels(HWND form, int height, int pic_k_height, const std::wstring& title, Parts& parts);
// Cmd_OK at 112,top (101 x 25) and Cmd_CAN at 212,top (97 x 25) on Pic_C.
bool Create_Buttons(const wchar_t* form_name, int top, Parts& parts);

// A password box ("*") on `parent`, in the program's font.
HWND Create_Password_Box(HWND parent, int id, int x, int y, int width, int height);
// The box's text; the caller wipes it.
std::wstring Box_Text(HWND box);
// Overwrites the box's text in place before emptying it, and drops its undo copy.
void Scrub_Box(HWND box);

}  // namespace pass_form
}  // namespace tavrin

// Module values shared by every form.
#pragma once
#include <string>

namespace tavrin::tavr_b {

// Start-up and password gate.
extern bool Pass_FileExists;
extern bool Pass_Accepted;
// Working text of the password routines; wiped as soon as it has served.
extern std::wstring Pass_Work;

// Message dialog: the caller sets text and kind (and clears the answer before
// a question), shows the dialog, then reads the answer.
extern std::wstring Msg_Text;
extern short Msg_Kind;
extern bool Msg_Answer;

}  // namespace tavrin::tavr_b

namespace tavrin {

// Message kinds.
inline constexpr short kMsg_Error = 1;
inline constexpr short kMsg_Warning = 2;
inline constexpr short kMsg_Information = 3;
inline constexpr short kMsg_Question = 4;

// The address behind the main window's link label (a build setting).
inline constexpr const wchar_t* kWeb_Address = TAVRIN_WEB_ADDRESS;

}  // namespace tavrin

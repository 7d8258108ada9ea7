// The program's shortcut in the user's "Send To" folder, through which
// Explorer hands a folder to the command-line mode.
#pragma once
#include <optional>
#include <string>

#include "shared/own_path.h"

namespace tavrin {

// File name of the shortcut inside the Send To folder.
inline constexpr const wchar_t* kSend_To_Link_Name = L"Tavrin (偽装).lnk";
// The command-line switches that add and remove it; no folder path looks
// like either.
inline constexpr const wchar_t* kSwitch_Send_To_Add = L"/sendto-add";
inline constexpr const wchar_t* kSwitch_Send_To_Remove = L"/sendto-remove";

// The user's Send To folder (created if missing); empty when the shell has none.
std::wstring Send_To_Folder();
// Send_To_Folder() + the shortcut's name; empty when there is no such folder.
std::wstring Send_To_Link_Path();

// Writes the shortcut to `target` (replacing an older one of the same name).
// False when the folder is missing or the shell refuses the link.
bool Add_Send_To(const std::wstring& target = Own_Exe_Path());
// Deletes the shortcut. True when it is gone afterwards (also when there was none).
bool Remove_Send_To();
// The target of the shortcut file at `link`; nothing when it does not read
// as a shortcut.
std::optional<std::wstring> Shortcut_Target(const std::wstring& link);

// Runs a setup switch: nothing when `command_line` (blanks around it
// ignored) is none of the two switches, else whether the step worked.
std::optional<bool> Run_Setup_Switch(const std::wstring& command_line);
// The notice telling the user how a setup switch went.
std::wstring Setup_Switch_Message(const std::wstring& command_line, bool done);
// True when `command_line` was a setup switch and has been handled.
bool Handle_Setup_Switch(const std::wstring& command_line);

}  // namespace tavrin

// The program's shortcut in the user's "Send To" folder, through which
// Explorer hands a folder to the command-line mode.
#pragma once
#include <optional>
#include <string>

#include <windows.h>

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
// False when the folder is missing or the shell refuses the link, with
// GetLastError's value set to the reason (a Win32 code, or the shell's
// HRESULT where it is none).
bool Add_Send_To(const std::wstring& target = Own_Exe_Path());
// Deletes the shortcut. True when it is gone afterwards (also when there was
// none); false with GetLastError's value set to the reason.
bool Remove_Send_To();
// The target of the shortcut file at `link`; nothing when it does not read
// as a shortcut.
std::optional<std::wstring> Shortcut_Target(const std::wstring& link);

// How a setup switch went.
struct Setup_Outcome {
  enum class Kind { Added, Removed, Nothing_To_Remove, Add_Failed, Remove_Failed };
  Kind kind = Kind::Added;
  std::wstring link;            // the shortcut's path ("shell:sendto" when the shell has no such folder)
  DWORD error = ERROR_SUCCESS;  // the reason of a failure
  bool Done() const { return kind != Kind::Add_Failed && kind != Kind::Remove_Failed; }
};

// Runs a setup switch: nothing when `command_line` (blanks around it
// ignored, the switch in any letter case) is none of the two switches.
std::optional<Setup_Outcome> Run_Setup_Switch(const std::wstring& command_line);
// The notice telling the user how a setup switch went: a failure with the
// shortcut's path and the reason; a removal with nothing to remove says so.
std::wstring Setup_Switch_Message(const Setup_Outcome& outcome);
// True when `command_line` was a setup switch and has been handled.
bool Handle_Setup_Switch(const std::wstring& command_line);

}  // namespace tavrin

// The eligibility rules of a disguise and a release, and their notices: which
// folders the program refuses to rename, judged on a path's text, on what
// an open handle is, and on the folder's identity (core/folder_guard.h).
#pragma once
#include <optional>
#include <string>

#include <windows.h>

#include "shared/path_form.h"

namespace tavrin {

// The refusals of the eligibility rules, in the order of their rules.
enum class Refusal {
  None,
  Already_Disguised,  // rule 1 (window copy only)
  Hidden,             // 2: attributes exactly 18
  System,             // 3: exactly 20
  Hidden_System,      // 4: exactly 22
  Windows_Folder,     // 5
  Drive_Root,         // 6
  Recycled,           // 7
  Too_Long,           // 8
  Program_Folder,     // 9
  Data_Folder,        // the program's data folder or a folder above it (rule 9's text)
  Device_Path,        // a device path without a plain form ("\\.\PhysicalDrive0")
  Unsound_Path,       // a record of which no full folder path can be made
  File_Named,         // a record naming a file
};
// The refusal for a path without a canonical form (Path_Fault), or None.
Refusal Refusal_Of(Path_Fault fault);
// The notice's whole text: the rule's message, and for every rule but 1 a CR
// and the path.
std::wstring Refusal_Text(Refusal refusal, const std::wstring& path);

// Both copies refuse a device path, and the data folder `data_folder` (the
// folder of the list and the password) and every folder above it, level by
// level in any letter case. Both judge the text rules (5 to 7, 9 and the data
// folder) once more on the folder's final path, compared in any letter case
// there, also against the final paths of the program's and the data folder:
// a path through a junction is refused when either spelling is. Last, both
// compare the folder's identity with the guarded folders' (Identity_Refusal):
// another name for one of them is refused with that rule's notice.
//
// The command-line copy (rules 2 to 9, rule 8 only for a path without ".{";
// rule 9 compared in capitals). Unreadable attributes skip rules 2 to 4.
Refusal Check_CmdLine_Rules(const std::wstring& path, const std::wstring& program_folder,
                            const std::wstring& data_folder = {});
// The window copy: rule 1 first, then 2 to 9 with rule 9 compared exactly.
// std::nullopt when the attribute query fails: the check ends silently.
std::optional<Refusal> Check_Window_Rules(const std::wstring& path, const std::wstring& program_folder,
                                          const std::wstring& data_folder = {});

// Which copy of the rules a disguise is judged by.
enum class Rule_Copy { Window, Command_Line };

// One copy of the rules over the folder at `path` and, when `opened` is a
// handle, the folder it is open on: its attributes, its present path's text
// and its identity. Nothing only for the window copy's quiet end (the
// attributes cannot be read), which a rename never takes (`for_rename`).
std::optional<Refusal> Judge_Rules(Rule_Copy copy, const std::wstring& path, HANDLE opened,
                                   const std::wstring& program_folder, const std::wstring& data_folder,
                                   bool for_rename);

}  // namespace tavrin

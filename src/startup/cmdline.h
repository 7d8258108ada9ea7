// The command-line mode: one folder path from the command line is checked,
// confirmed and disguised, or released when it carries the suffix.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "shared/data_files.h"

namespace tavrin {

// The form-level values of the parse, kept together so that one parse can be
// looked at as a whole.
struct CmdLine_State {
  std::wstring Target_Path;               // the path to work on
  bool Multi_Path = false;                // the command line names more than one path
  std::vector<std::wstring> Arg_Tokens;   // the command line split at single spaces
  std::vector<std::wstring> Arg_Paths;    // the paths assembled from the tokens
  int Arg_Index = 0;                      // the token being read
  int Path_Count = 0;                     // the number of paths assembled
};

// Splits `text` at single spaces, joins quoted paths and sets either
// Multi_Path or Target_Path (a single path with "~" turned into its long
// form). When the tokens run out inside a quoted path or the long form
// cannot be made, Multi_Path and Target_Path keep the values they had.
void CmdLine_Parse(CmdLine_State& state, const std::wstring& text);

// `path` with every short (8.3) name replaced by its long name, level by
// level, from the directory search that finds neither hidden nor system
// entries; a level the search does not find keeps the name the path gives
// it, so the result still names the same entry. A relative path is made
// whole against the current folder first. Nothing when the attributes of
// `path` cannot be read.
std::optional<std::wstring> Long_PathName(const std::wstring& path);

// `path` made whole against the current folder (GetFullPathNameW: ".",
// "..", forward slashes, doubled backslashes, trailing dots and spaces),
// without a trailing backslash except at a root, with a capital drive
// letter and every existing level in the letter case the file system holds. A path GetFullPathNameW
// refuses (empty, holding a NUL) comes back as it is.
std::wstring Canonical_Path(const std::wstring& path);

// The switch that releases every listed folder (after the password gate,
// as every start).
inline constexpr const wchar_t* kSwitch_Release_All = L"/release-all";
// True when `command_line` (blanks around it ignored) is that switch, in any letter case.
bool Is_Release_All_Switch(const std::wstring& command_line);

// How a run of the mode ended; the program ends after each of them.
enum class CmdLine_Outcome {
  Released_All,    // the /release-all switch ran (its question, whatever the answer)
  Several_Paths,   // the several-paths notice
  Refused,         // an eligibility rule's notice
  Released,        // Release_ByPath ran (its questions, whatever the answers)
  File_Named,      // the file notice
  Not_Found,       // no such folder: silent
  Unrecordable,    // a name code page 932 cannot hold: its notice
  Declined,        // the question answered No
  Disguised,       // answered Yes and Disguise_Folder ran (its failure told)
};

// The text after the program's own name in a full command line, as Windows
// quotes that name; the blanks that separate it from the arguments dropped.
std::wstring Command_Line_Text(const wchar_t* full_command_line);

// The whole mode for the command line as received (the text after the
// program's own name). The caller then ends it by unloading the main form.
CmdLine_Outcome CmdLine_Process(const Data_Files& files, const std::wstring& command_line);

}  // namespace tavrin

// Disguise core: the eligibility rules, renaming in both directions, and the
// list file of disguised folders with its rewrite.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

#include "core/record_file.h"

namespace tavrin {

inline constexpr std::wstring_view kDisguise_Suffix = L".{645FF040-5081-101B-9F08-00AA002F954E}";

// A path counts as disguised when it contains ".{" anywhere.
bool Is_Disguised(std::wstring_view path);
// The part of `path` before its first ".{" (the whole path when there is none).
std::wstring Cut_Before_Marker(std::wstring_view path);
// The name a release of the unlisted `path` proposes, in the same parent
// folder: the last level without the suffix when it ends with it (in any
// letter case), else the last level cut before its first ".{". `path`
// itself when its last level holds no ".{" (there is nothing to release).
std::wstring Released_Name(std::wstring_view path);

// Directory search by name, folders included: true when an entry is found
// that is neither hidden nor system. `*` and `?` are never wildcards (such a
// path does not exist). A drive root exists when it holds such an entry.
bool Path_Exists(const std::wstring& path);
// True when the path (one trailing backslash removed) opens as a file for reading.
bool File_Exists(const std::wstring& path);
// True when the file system reports attributes for the path (any attributes).
bool Entry_Exists(const std::wstring& path);
// True when the disguised folder of list record `record` exists (any
// attributes): the probe by which a list record's encoding is told.
bool Disguised_Exists(const std::wstring& record);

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
};
// The notice's whole text: the rule's message, and for every rule but 1 a CR
// and the path.
std::wstring Refusal_Text(Refusal refusal, const std::wstring& path);

// The folder's final path: where the file system arrives after every
// junction and symbolic link on the way (GetFinalPathNameByHandleW), in
// plain form. Nothing when the path does not open.
std::optional<std::wstring> Final_Path(const std::wstring& path);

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

// Tells the user of a step that failed: gets the notice's whole text. The
// core shows no window; the caller decides how the notice is shown.
using Tell_Fn = std::function<void(const std::wstring& notice)>;

// The notices of the failures the core tells: the headline, then the
// folder's path (for a record, the list file's too) and the system's reason
// for `error` on lines of their own.
std::wstring Record_Failed_Text(const std::wstring& path, const std::wstring& list, DWORD error);
// The reason line of those notices: the system's text for `error`, but for
// a name code page 932 cannot hold (ERROR_NO_UNICODE_TRANSLATION) the
// characters it cannot hold ("表せない文字 : é (U+00E9)").
std::wstring Failure_Reason_Text(const std::wstring& path, DWORD error);
std::wstring Disguise_Failed_Text(const std::wstring& path, DWORD error);
std::wstring Release_Failed_Text(const std::wstring& path, DWORD error);
// The folder was renamed back but its records could not be taken out of the
// list file (they stay; the closing drops them, as their folder is gone).
std::wstring Record_Not_Removed_Text(const std::wstring& path, const std::wstring& list, DWORD error);
// For a path with a character code page 932 cannot hold: such a folder
// could never be recorded in the list file, or found there.
std::wstring Unrecordable_Path_Text(const std::wstring& path);

enum class Disguise_Result {
  Disguised,        // record written and folder renamed
  Refused,          // a rule refused the folder: nothing written, nothing renamed
  Rename_Failed,    // record written, rename refused (the record stays)
  Record_Failed,    // the record could not be written: nothing renamed
};
// Which copy of the rules a disguise is judged by.
enum class Rule_Copy { Window, Command_Line };

// Opens the folder once, judges it by the rules of `copy` (also what the
// handle is open on: its attributes, present path and identity) against the
// program's folder and `files.folder`, and only then appends `path` to the
// list file and renames the folder to path + suffix through that same
// handle, so that nothing put at the path meanwhile is renamed. A refusal is
// told with the rule's notice, and nothing is written or renamed. A path
// code page 932 cannot hold is neither written nor renamed. A failed record
// or rename is told through `tell`. The open and the rename wait out another
// program's brief hold on the folder. The folder's volume is kept beside the
// list (core/volumes.h).
Disguise_Result Disguise_Folder(const Data_Files& files, const std::wstring& path, const Tell_Fn& tell = {},
                                Rule_Copy copy = Rule_Copy::Window);

// Release_State values.
inline constexpr int kRelease_Nothing = 0;
inline constexpr int kRelease_Found = 1;
inline constexpr int kRelease_Renamed = 2;

// Every rename back is made through a handle to the folder, which is judged
// first: a folder the rules guard by identity (the Windows folder, a drive
// root, a folder holding the program or its data) is never renamed, and
// the refusal is told with the rule's notice.
//
// Main window's release of listed `entry` (undisguised path). Renames the
// first matching record's folder back; the records go only when that worked.
// Returns Release_State: 0 no record, 1 found (rename back failed), 2 renamed.
// A rename back that failed, a list file that exists but cannot be read,
// and records that could not be removed after the rename back are told
// through `tell`. An entry the list shows for a record that names another
// place (Record_Shown_At: one of the places of a folder found twice) is
// renamed back too; its record goes only when that was its folder's last
// place. Likewise a record's own path, when another drive's folder was
// there and its own drive holds its folder elsewhere (Held_Elsewhere).
int Release_Listed(const Data_Files& files, const std::wstring& entry, const Tell_Fn& tell = {});

// A Yes/No question to the user; true for Yes.
using Ask_Fn = std::function<bool(const std::wstring& question)>;
// Command-line release of disguised `path`, asking through `ask` once per
// matching record (or, when none is listed, the "ReName : " question for
// Released_Name, a rename in place; none when that is `path` itself).
// Records go only when the rename back worked. A path code page 932
// cannot hold is not asked about and not renamed. A rename answered Yes
// that failed, and records that could not be removed after the rename back,
// are told through `tell`. Returns Release_State.
int Release_ByPath(const Data_Files& files, const std::wstring& path, const Ask_Fn& ask, const Tell_Fn& tell = {});

// Rewrites the list file without the records equal to `entry`.
Rewrite_Result Remove_ListEntry(const Data_Files& files, const std::wstring& entry);

// What Load_FolderList shows: the records whose disguised folder
// Path_Exists finds, in file order, duplicates included. A list file that is
// there but cannot be read (held beyond the waits, denied) shows nothing and
// is told through `tell` (List_Unreadable_Text), lest the user believe the
// folders gone. A folder whose drive came back under another letter is shown
// at its new place, its records rewritten there and the change told once
// through `told_moved` (core/volumes.h).
std::vector<std::wstring> Listed_Folders(const Data_Files& files, const Tell_Fn& tell = {},
                                         const Tell_Fn& told_moved = {});
// The notice of a list file that cannot be read: the file, the system's
// reason and the way out.
std::wstring List_Unreadable_Text(const std::wstring& list, DWORD error);

}  // namespace tavrin

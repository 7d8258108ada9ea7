// Disguise core: renaming in both directions, and the list file of
// disguised folders with its rewrite. The eligibility rules are in
// core/rules.h, the notices the core tells in core/notices.h.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

#include "core/notices.h"
#include "core/record_file.h"
#include "core/rules.h"
#include "shared/path_form.h"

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
// The attributes of the entry Path_Exists finds at `path` (a drive root's
// are FILE_ATTRIBUTE_DIRECTORY); nothing where it finds none.
std::optional<DWORD> Existing_Attributes(const std::wstring& path);
// True when the path (one trailing backslash removed) opens as a file for reading.
bool File_Exists(const std::wstring& path);
// True when the file system reports attributes for the path (any attributes).
bool Entry_Exists(const std::wstring& path);
// True when the disguised folder of list record `record` exists (any
// attributes): the probe by which a list record's encoding is told.
bool Disguised_Exists(const std::wstring& record);

enum class Disguise_Result {
  Disguised,        // record written and folder renamed
  Refused,          // a rule refused the folder: nothing written, nothing renamed
  Rename_Failed,    // record written, rename refused (the record stays)
  Record_Failed,    // the record could not be written: nothing renamed
};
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

// While one lives (on the thread of the releases), releases of many folders
// share what each would ask again: the levels above the folders' parents
// (Judgement_Run), the names on disk of the levels above the folders
// (Spelling_Run), and the handle to the parent of the last folder renamed
// back, with its identity, kept open for the next folder in that parent.
// Every check a release makes before and after its rename is still made:
// a parent taken over must still be at the folder's parent path then.
struct Release_Run_State;
class Release_Run {
 public:
  Release_Run();
  ~Release_Run();
  Release_Run(const Release_Run&) = delete;
  Release_Run& operator=(const Release_Run&) = delete;

 private:
  Release_Run_State* state_;
};

// Release_Listed over `records`, the list the caller has just read, with
// the records' removal left to the caller: `remove` is set to the record
// text whose records are to go (nothing when they stay). Release-all renames
// every folder so, then rewrites the list once.
int Release_From_Records(const Data_Files& files, const std::vector<Record>& records, const std::wstring& entry,
                         const Tell_Fn& tell, std::optional<std::wstring>& remove);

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
}  // namespace tavrin

// A folder known by what it is rather than by how its path is spelt: its
// volume and file identifier, the same through every drive letter, junction,
// symbolic link, short name or network share that reaches it. And the
// rename through an open handle, so that the folder judged is the folder
// renamed, whatever is put at its path in between.
#pragma once
#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "shared/handles.h"
#include "shared/path_form.h"

namespace tavrin {

struct Folder_Identity {
  // From FILE_ID_INFO (128-bit identifiers, as ReFS needs), when `wide`.
  bool wide = false;
  ULONGLONG volume = 0;
  unsigned char file[16] = {};
  // From BY_HANDLE_FILE_INFORMATION (a 64-bit index, unique on NTFS), when
  // `narrow`.
  bool narrow = false;
  DWORD short_volume = 0;
  ULONGLONG short_index = 0;
  // The entry's attributes, whichever kinds were asked.
  DWORD attributes = 0;
};
// Two identities name the same folder when they agree in a kind both have,
// the 128-bit one first. Two with no kind in common are not taken for the
// same folder: a rename then refuses, and the guard compares a candidate
// only with identities that have both kinds (Identity_Kinds::Both).
bool Same_Folder(const Folder_Identity& a, const Folder_Identity& b);

// Which kinds of identity Identity_Of asks for. Each kind is one query of
// the volume (under Wine a round trip to its mount manager, about half a
// millisecond).
enum class Identity_Kinds {
  // The 64-bit kind (nothing when it is not answered) and the 128-bit one
  // where the system answers it: compares with an identity of the folder
  // of either kind.
  Both,
  // The 128-bit kind, or the 64-bit one where that is not answered: compares
  // with an identity of the folder reached the same way (one file system
  // answers one way) and with one of both kinds.
  One,
};
std::optional<Folder_Identity> Identity_Of(HANDLE h, Identity_Kinds kinds = Identity_Kinds::Both);

// Opens `path` to be looked at only: attributes, no data, every sharing
// allowed, so another program's hold does not stop it. `follow_link` false
// opens a junction or symbolic link at the last level itself.
File_Handle Open_To_Look(const std::wstring& path, bool follow_link = true);
// How many times Open_To_Look was asked to open a path in this process: the
// trips to the file system a judgement costs, which tests count.
size_t Look_Opens();
// The identity of the folder at `path` (links followed, or the link itself).
std::optional<Folder_Identity> Identity_Of_Path(const std::wstring& path, bool follow_link = true,
                                                Identity_Kinds kinds = Identity_Kinds::Both);

// Opens the folder at `path` for a rename: delete access, the last level
// itself when it is a link (a link is renamed, never the folder it points
// to). Another program's brief hold is waited out; GetLastError tells why
// when nothing opens.
File_Handle Open_For_Rename(const std::wstring& path);

// Opens the folder that holds the last level of the full path `path`, to be
// looked at and renamed in: links followed, as the path reaches it.
File_Handle Open_Parent(const std::wstring& path);

// What a rename checked after it was done came to.
struct Rename_Check {
  enum class Outcome {
    Renamed,      // the folder has its new name in the parent judged
    Not_Renamed,  // nothing changed (`error` says why)
    Undone,       // the rename made something else and was undone: the folder is at `now` again
    Astray,       // the rename made something else and could not be undone: the folder is at `now`
  };
  Outcome outcome = Outcome::Not_Renamed;
  DWORD error = ERROR_SUCCESS;
  std::wstring now;  // empty when the system does not say
};

// Renames the folder `folder` is open on, judged at the canonical full path
// `path` in the folder `parent` is open on (judged too), to `new_name` (one
// level) in that same parent. `folder_identity`, when given, is the
// identity of `folder` as its judgement found it (a handle's identity does
// not change); `parent_identity` likewise for `parent`. Before the rename
// the path must still lead to this folder,
// its parent to that parent, and the file system must have the folder in
// that parent. The rename is made relative to the parent's handle where the
// system takes one (a volume that refused it once is not asked again), else
// by the parent's full path in the "\\?\" form. After it, the entry at the
// new path must be this folder and the path's parent still the parent
// judged; otherwise the folder is renamed back through the same handle. A
// brief hold is waited out.
Rename_Check Rename_In_Parent(HANDLE folder, HANDLE parent, const std::wstring& path, const std::wstring& new_name,
                              const std::optional<Folder_Identity>& folder_identity = std::nullopt,
                              const std::optional<Folder_Identity>& parent_identity = std::nullopt);

// How many renames relative to a parent's handle were tried in this
// process: what a volume that refuses them costs, which tests count.
size_t Parent_Handle_Renames_Tried();

// Run with the full target of a rename made by path, which it may change:
// empty in the program; a test makes a rename land elsewhere with it.
void Set_Rename_Target_Seam(std::function<void(std::wstring& target)> seam);

}  // namespace tavrin

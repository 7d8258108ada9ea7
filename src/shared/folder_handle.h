// A folder known by what it is rather than by how its path is spelt: its
// volume and file identifier, the same through every drive letter, junction,
// symbolic link, short name or network share that reaches it. And the
// rename through an open handle, so that the folder judged is the folder
// renamed, whatever is put at its path in between.
#pragma once
#include <windows.h>

#include <optional>
#include <string>

#include "shared/handles.h"

namespace tavrin {

struct Folder_Identity {
  // From FILE_ID_INFO where the system answers it (128-bit identifiers, as
  // ReFS needs); otherwise from BY_HANDLE_FILE_INFORMATION.
  bool wide = false;
  ULONGLONG volume = 0;
  unsigned char file[16] = {};
  DWORD short_volume = 0;
  ULONGLONG short_index = 0;
  DWORD attributes = 0;
};
// Two identities of the same kind name the same folder when they agree.
bool Same_Folder(const Folder_Identity& a, const Folder_Identity& b);

std::optional<Folder_Identity> Identity_Of(HANDLE h);

// Opens `path` to be looked at only: attributes, no data, every sharing
// allowed, so another program's hold does not stop it. `follow_link` false
// opens a junction or symbolic link at the last level itself.
File_Handle Open_To_Look(const std::wstring& path, bool follow_link = true);
// How many times Open_To_Look was asked to open a path in this process: the
// trips to the file system a judgement costs, which tests count.
size_t Look_Opens();
// The identity of the folder at `path` (links followed, or the link itself).
std::optional<Folder_Identity> Identity_Of_Path(const std::wstring& path, bool follow_link = true);

// Where the file system has the handle's folder now, in plain form
// ("C:\...", "\\server\share\..."); nothing when it does not say.
std::optional<std::wstring> Final_Path_Of(HANDLE h);

// Opens the folder at `path` for a rename: delete access, the last level
// itself when it is a link (a link is renamed, never the folder it points
// to). Another program's brief hold is waited out; GetLastError tells why
// when nothing opens.
File_Handle Open_For_Rename(const std::wstring& path);

// Renames the folder `folder` is open on (opened by the full path
// `opened_as`) to `new_name` (one level, no separator) in the folder that
// holds it now. Before the rename the folder's present path (`opened_as`
// where the system does not give it) is opened anew and must still lead to
// this folder: where a system answers an old path for a moved handle,
// nothing is renamed (ERROR_FILE_INVALID). A brief hold is waited out.
// False, with GetLastError's value set, when the folder keeps its name.
bool Rename_Open_Folder(HANDLE folder, const std::wstring& opened_as, const std::wstring& new_name);

// The last level of `path` (after its last backslash).
std::wstring Last_Level(const std::wstring& path);

}  // namespace tavrin

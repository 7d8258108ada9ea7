// The history file of folders disguised from the main window.
#pragma once
#include <string>
#include <vector>

#include <windows.h>

#include "core/disguise.h"
#include "shared/data_files.h"

namespace tavrin {

// Appends the canonical form of `path` to the history file unless an equal
// record (exact, case-sensitive) is there; nothing for a path without one.
void Add_History(const Data_Files& files, const std::wstring& path);
// The history records whose folder Path_Exists finds, in file order, but
// those naming a file or without a canonical form (Canonical_Folder).
std::vector<std::wstring> Existing_History(const Data_Files& files);
// Deletes the history file when there is one, waiting out another program's
// brief hold on it; a deletion that fails is told through `tell`.
void Delete_History(const Data_Files& files, const Tell_Fn& tell = {});
// The notice of a history file that could not be deleted.
std::wstring History_Delete_Failed_Text(const std::wstring& history, DWORD error);

}  // namespace tavrin

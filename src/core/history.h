// The history file of folders disguised from the main window.
#pragma once
#include <string>
#include <vector>

#include "shared/data_files.h"

namespace tavrin {

// Appends `path` to the history file unless an equal record (exact,
// case-sensitive) is there.
void Add_History(const Data_Files& files, const std::wstring& path);
// The history records whose folder Path_Exists finds, in file order.
std::vector<std::wstring> Existing_History(const Data_Files& files);
// Deletes the history file if File_Exists finds it.
void Delete_History(const Data_Files& files);

}  // namespace tavrin

// The history file of folders disguised from the main window.
#pragma once
#include <string>
#include <vector>

namespace tavrin {

// Appends `path` to C:\5_TavrFL.his unless an equal record (exact,
// case-sensitive) is there.
void Add_History(const std::wstring& path);
// The history records whose folder Path_Exists finds, in file order.
std::vector<std::wstring> Existing_History();
// Deletes the history file if File_Exists finds it.
void Delete_History();

}  // namespace tavrin

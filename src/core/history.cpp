#include "core/history.h"

#include <windows.h>

#include "core/disguise.h"
#include "core/record_file.h"

namespace tavrin {

void Add_History(const Data_Files& files, const std::wstring& path) {
  if (File_Exists(files.history)) {
    if (auto records = Read_Record_File(files.history, Entry_Exists)) {
      for (const Record& r : *records) {
        if (r.text == path || r.other == path) return;
      }
    }
  }
  Append_Record(files.history, path);
}

std::vector<std::wstring> Existing_History(const Data_Files& files) {
  std::vector<std::wstring> out;
  if (!File_Exists(files.history)) return out;
  auto records = Read_Record_File(files.history, Entry_Exists);
  if (!records) return out;
  for (const Record& r : *records) {
    if (r.text && Path_Exists(*r.text)) out.push_back(*r.text);
  }
  return out;
}

void Delete_History(const Data_Files& files) {
  if (File_Exists(files.history)) ::DeleteFileW(files.history.c_str());
}

}  // namespace tavrin

#include "core/history.h"

#include <windows.h>

#include "core/disguise.h"
#include "core/record_file.h"
#include "shared/tavr_b.h"

namespace tavrin {

void Add_History(const std::wstring& path) {
  if (File_Exists(kHistory_File)) {
    if (auto records = Read_Record_File(kHistory_File)) {
      for (const Record& r : *records) {
        if (r.text && *r.text == path) return;
      }
    }
  }
  Append_Record(kHistory_File, path);
}

std::vector<std::wstring> Existing_History() {
  std::vector<std::wstring> out;
  if (!File_Exists(kHistory_File)) return out;
  auto records = Read_Record_File(kHistory_File);
  if (!records) return out;
  for (const Record& r : *records) {
    if (r.text && Path_Exists(*r.text)) out.push_back(*r.text);
  }
  return out;
}

void Delete_History() {
  if (File_Exists(kHistory_File)) ::DeleteFileW(kHistory_File);
}

}  // namespace tavrin

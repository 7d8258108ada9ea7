#include "core/history.h"

#include <windows.h>

#include "core/disguise.h"
#include "core/record_file.h"
#include "shared/path_form.h"
#include "shared/retry.h"
#include "shared/system_error.h"

namespace tavrin {

void Add_History(const Data_Files& files, const std::wstring& given) {
  // Recorded in the form the folder was disguised by.
  const Canonical_Path_Form form = Canonical_Folder(given);
  if (form.fault != Path_Fault::None) return;
  const std::wstring& path = form.path;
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
    // A record that names a file, or of which no full folder path can be
    // made, is not offered. Judged on the text and the one attribute query
    // the fill makes anyway: the names on disk are looked up when a record
    // is picked, not for each of a long history.
    if (!r.text) continue;
    const std::optional<DWORD> attrs = Existing_Attributes(*r.text);
    if (attrs && (*attrs & FILE_ATTRIBUTE_DIRECTORY) && Form_Fault(*r.text) == Path_Fault::None)
      out.push_back(*r.text);
  }
  return out;
}

std::wstring History_Delete_Failed_Text(const std::wstring& history, DWORD error) {
  return Failure_Notice(L"履歴を削除できませんでした。", history, error);
}

void Delete_History(const Data_Files& files, const Tell_Fn& tell) {
  // A file another program holds does not open for File_Exists, yet it is
  // there, and the user asked for it to go.
  const DWORD attrs = ::GetFileAttributesW(files.history.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY)) return;
  if (Retry_While_Busy([&] { return ::DeleteFileW(files.history.c_str()) != FALSE; })) return;
  const DWORD error = ::GetLastError();
  if (tell) tell(History_Delete_Failed_Text(files.history, error));
}

}  // namespace tavrin

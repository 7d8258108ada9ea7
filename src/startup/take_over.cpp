#include "startup/take_over.h"

#include <windows.h>

#include <optional>
#include <set>

#include "core/record_file.h"
#include "shared/codepage.h"
#include "shared/file_bytes.h"

namespace tavrin {

namespace {

// True only when nothing at all stands at `path`: a file that is there but
// cannot be looked at counts as present, so it is never written over.
bool Surely_Absent(const std::wstring& path) {
  if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD error = ::GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The records of every readable file of `sources`, in order, each exact
// duplicate of an earlier one left out; nothing when no source could be read.
std::optional<std::string> Merged_Records(const std::vector<std::wstring>& sources) {
  std::optional<std::string> out;
  std::set<std::string> seen;
  for (const std::wstring& source : sources) {
    DWORD error = 0;
    const auto bytes = Read_File_Bytes(source, error);
    if (!bytes) continue;
    if (!out) out.emplace();
    for (const Record& r : Parse_Records(*bytes)) {
      if (seen.insert(r.raw).second) Append_Line(*out, r.raw);
    }
  }
  return out;
}

enum class Copy { Written, Nothing_To_Take, Failed };

// The records of `sources` into `target` when the data folder has no such file.
Copy Take_Records(const std::vector<std::wstring>& sources, const std::wstring& target, const std::wstring& temp) {
  if (!Surely_Absent(target)) return Copy::Nothing_To_Take;
  const auto merged = Merged_Records(sources);
  if (!merged) return Copy::Nothing_To_Take;
  return Replace_File(target, temp, *merged) == Replace_Result::Replaced ? Copy::Written : Copy::Failed;
}

Copy Take_First_Pass(const std::vector<std::wstring>& sources, const std::wstring& target, const std::wstring& temp) {
  for (const std::wstring& source : sources) {
    DWORD error = 0;
    auto bytes = Read_File_Bytes(source, error);
    if (!bytes) continue;
    // An earlier version's record may hold the password merely scrambled.
    const bool written = Replace_File(target, temp, *bytes) == Replace_Result::Replaced;
    Wipe(*bytes);
    return written ? Copy::Written : Copy::Failed;
  }
  return Copy::Nothing_To_Take;
}

}  // namespace

std::vector<std::wstring> Earlier_Places() {
  std::vector<std::wstring> places{L"C:\\"};
  const std::wstring local = Local_App_Data_Folder();
  if (!local.empty()) places.push_back(local + (local.back() == L'\\' ? L"" : L"\\") + L"VirtualStore");
  return places;
}

Taken_Over Take_Over_Earlier_Files(const Data_Files& files, const std::vector<std::wstring>& places) {
  Taken_Over taken;
  if (!Surely_Absent(files.pass) || !Surely_Absent(files.list)) return taken;
  std::vector<std::wstring> lists, histories, passes;
  for (const std::wstring& place : places) {
    const Data_Files old = Data_Files_In(place);
    lists.push_back(old.list);
    histories.push_back(old.history);
    passes.push_back(old.pass);
  }
  // The history has no temporary file of its own; the list's is free until
  // the list itself is written, right after. A copy that fails stops the
  // rest, so that the next start, still finding neither file, tries again.
  const Copy history = Take_Records(histories, files.history, files.list_temp);
  taken.history = history == Copy::Written;
  if (history == Copy::Failed) return taken;
  const Copy list = Take_Records(lists, files.list, files.list_temp);
  taken.list = list == Copy::Written;
  if (list == Copy::Failed) return taken;
  taken.pass = Take_First_Pass(passes, files.pass, files.pass_temp) == Copy::Written;
  return taken;
}

}  // namespace tavrin

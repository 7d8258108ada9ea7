#include "core/release_all.h"

#include <optional>
#include <unordered_set>

#include <windows.h>

#include "core/disguise.h"
#include "core/folder_guard.h"
#include "core/record_file.h"
#include "core/volumes.h"
#include "shared/path_form.h"

namespace tavrin {

namespace {

// A notice names at most this many folders; the rest are counted.
constexpr size_t kNamed_In_Notice = 10;

// A told notice without its headline: the path and the reason.
std::wstring Without_Headline(const std::wstring& notice) {
  const size_t cr = notice.find(L'\r');
  return cr == std::wstring::npos ? notice : notice.substr(cr + 1);
}

std::wstring Upper(std::wstring text) {
  if (!text.empty()) ::CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

std::wstring Not_Listed_Text(const std::wstring& folder) { return folder + L"\r一覧ﾌｧｲﾙに記録が見つかりません。"; }

std::function<void(const std::wstring&)>& After_Each_Release() {
  static std::function<void(const std::wstring&)> action;
  return action;
}

// With 12 items, ten are named on lines of their own and the last line counts the other 2; with
// exactly ten there is no such line.
void Add_Named(std::wstring& text, const std::vector<std::wstring>& items) {
  for (size_t i = 0; i < items.size() && i < kNamed_In_Notice; ++i) text += L"\r" + items[i];
  if (items.size() > kNamed_In_Notice) text += L"\rほか " + std::to_wstring(items.size() - kNamed_In_Notice) + L" 個";
}

}  // namespace

std::vector<std::wstring> Distinct_Folders(const std::vector<std::wstring>& listed) {
  std::vector<std::wstring> out;
  std::unordered_set<std::wstring> seen;
  for (const std::wstring& folder : listed)
    if (seen.insert(Upper(folder)).second) out.push_back(folder);
  return out;
}

void Set_After_Each_Release(std::function<void(const std::wstring& folder)> action) {
  After_Each_Release() = std::move(action);
}

Release_All_Result Release_All(const Data_Files& files, const std::vector<std::wstring>& folders) {
  Release_All_Result result;
  const std::vector<std::wstring> distinct = Distinct_Folders(folders);
  if (distinct.empty()) return result;
  auto records = Read_Record_File(files.list, Disguised_Exists);
  if (!records) {
    // No list: no record to release by. One that cannot be read leaves every
    // folder disguised, each told as the list's release tells it.
    const DWORD error = ::GetLastError();
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    for (const std::wstring& folder : distinct)
      result.failures.push_back(missing ? Not_Listed_Text(folder) : Without_Headline(Release_Failed_Text(folder, error)));
    return result;
  }
  // Every folder renamed back first, its records kept: a folder still
  // disguised is listed at every moment of the run.
  std::vector<std::wstring> released, gone_records;
  {
    // The folders above the folders' parents, shared by most of them, opened
    // once for the run, the names on disk of the levels above the folders
    // looked up once, a parent opened once for the folders in it.
    const Release_Run run;
    for (const std::wstring& folder : distinct) {
      std::vector<std::wstring> told;
      std::optional<std::wstring> remove;
      const int state = Release_From_Records(
          files, *records, folder, [&told](const std::wstring& notice) { told.push_back(notice); }, remove);
      if (state == kRelease_Renamed) {
        released.push_back(folder);
        if (remove) gone_records.push_back(std::move(*remove));
        if (const auto& action = After_Each_Release()) action(folder);
      } else if (!told.empty()) {
        result.failures.push_back(Without_Headline(told.front()));
      } else {
        // Its record went from the list meanwhile (another editor).
        result.failures.push_back(Not_Listed_Text(folder));
      }
    }
  }
  records.reset();
  result.released = released.size();
  if (gone_records.empty()) return result;

  // Then the records of the folders renamed back go, in one rewrite: a record
  // in either reading (as the list's release removes it), and one in another
  // letter case whose disguised folder has gone with the rename.
  std::unordered_set<std::wstring> gone(gone_records.begin(), gone_records.end());
  std::unordered_set<std::wstring> gone_upper;
  for (const std::wstring& record : gone_records) gone_upper.insert(Upper(record));
  std::vector<std::wstring> kept;
  const Rewrite_Result rewritten = Rewrite_List(
      files,
      [&](const Record& r) {
        const bool drop = (r.text && gone.count(*r.text)) || (r.other && gone.count(*r.other)) ||
                          (r.text && gone_upper.count(Upper(*r.text)) && !Disguised_Exists(*r.text));
        if (!drop && r.text) kept.push_back(*r.text);
        return !drop;
      },
      Disguised_Exists);
  if (rewritten == Rewrite_Result::Rewritten) {
    // The volumes of the records gone go with them.
    if (Entry_Exists(Volume_File(files))) Write_Volumes(files, Read_Volumes(files), kept);
    return result;
  }
  if (rewritten == Rewrite_Result::No_List) return result;
  DWORD error = ::GetLastError();
  if (error == ERROR_SUCCESS) error = ERROR_WRITE_FAULT;
  for (const std::wstring& record : gone_records)
    result.notes.push_back(Without_Headline(Record_Not_Removed_Text(record, files.list, error)));
  return result;
}

std::wstring Release_All_Question(size_t count) {
  return L"一覧の偽装ﾌｫﾙﾀﾞ " + std::to_wstring(count) + L" 個の偽装をすべて解除しますか？";
}

std::wstring Release_All_Notice(const Release_All_Result& result) {
  std::wstring text = std::to_wstring(result.released) + L" 個のﾌｫﾙﾀﾞの偽装を解除しました。";
  if (!result.failures.empty()) {
    text += L"\r解除できなかったﾌｫﾙﾀﾞ : " + std::to_wstring(result.failures.size()) + L" 個";
    Add_Named(text, result.failures);
  }
  if (!result.notes.empty()) {
    text += L"\r解除しましたが一覧ﾌｧｲﾙから記録を消せなかったﾌｫﾙﾀﾞ : " + std::to_wstring(result.notes.size()) + L" 個";
    Add_Named(text, result.notes);
  }
  return text;
}

}  // namespace tavrin

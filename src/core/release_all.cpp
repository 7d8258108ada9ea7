/*
 * Releases the disguise of each listed folder in one run and words the question before it and the
 * notice after it. Release_All calls Release_Listed folder by folder and sorts each outcome into
 * the result's count, failures or notes; Release_All_Notice then turns that result into one text
 * whose lines are parted by \r.
 */
#include "core/release_all.h"

#include <unordered_set>

#include "core/disguise.h"

namespace tavrin {

namespace {

// A notice names at most this many folders; the rest are counted.
constexpr size_t kNamed_In_Notice = 10;

// A told notice without its headline: the path and the reason.
std::wstring Without_Headline(const std::wstring& notice) {
  const size_t cr = notice.find(L'\r');
  return cr == std::wstring::npos ? notice : notice.substr(cr + 1);
}

// With 12 items, ten are named on lines of their own and the last line counts the other 2; with
// exactly ten there is no such line.
void Add_Named(std::wstring& text, const std::vector<std::wstring>& items) {
  for (size_t i = 0; i < items.size() && i < kNamed_In_Notice; ++i) text += L"\r" + items[i];
  if (items.size() > kNamed_In_Notice) text += L"\rほか " + std::to_wstring(items.size() - kNamed_In_Notice) + L" 個";
}

}  // namespace

// The set compares exactly, so paths that differ only in letter case both stay.
std::vector<std::wstring> Distinct_Folders(const std::vector<std::wstring>& listed) {
  std::vector<std::wstring> out;
  std::unordered_set<std::wstring> seen;
  for (const std::wstring& folder : listed)
    if (seen.insert(folder).second) out.push_back(folder);
  return out;
}

Release_All_Result Release_All(const Data_Files& files, const std::vector<std::wstring>& folders) {
  Release_All_Result result;
  for (const std::wstring& folder : Distinct_Folders(folders)) {
    // Fresh for each folder, so that one folder's notices are not put down to the next.
    std::vector<std::wstring> told;
    const int state = Release_Listed(files, folder, [&told](const std::wstring& notice) { told.push_back(notice); });
    if (state == kRelease_Renamed) {
      ++result.released;
      // A renamed folder counts as released even when something was told; that goes to the notes.
      for (const std::wstring& notice : told) result.notes.push_back(Without_Headline(notice));
    } else if (!told.empty()) {
      result.failures.push_back(Without_Headline(told.front()));
    } else {
      // Its record went from the list meanwhile (another editor).
      result.failures.push_back(folder + L"\r一覧ﾌｧｲﾙに記録が見つかりません。");
    }
  }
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

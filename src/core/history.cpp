#include "core/history.h"

#include <windows.h>

#include <algorithm>

#include "core/disguise.h"
#include "core/record_file.h"
#include "shared/file_bytes.h"
#include "shared/path_form.h"
#include "shared/retry.h"
#include "shared/system_error.h"

namespace tavrin {

namespace {

// Whether a history record's folder is shown: a visible folder there.
bool Shown_Folder(const std::wstring& text) {
  const std::optional<DWORD> attrs = Existing_Attributes(text);
  return attrs && (*attrs & FILE_ATTRIBUTE_DIRECTORY);
}

// The sort key of `text` by which the sorted list box of `locale` orders it
// (its comparison: CompareString with the case ignored), made in `scratch`
// (one call for a key that fits it); nullopt when none can be made.
std::optional<std::string> Sort_Key(const std::wstring& text, LCID locale, std::string& scratch) {
  constexpr DWORD kFlags = LCMAP_SORTKEY | NORM_IGNORECASE;
  // With LCMAP_SORTKEY the output is bytes, its size counted in bytes.
  auto make = [&](int size) {
    return ::LCMapStringW(locale, kFlags, text.c_str(), -1, reinterpret_cast<LPWSTR>(scratch.data()), size);
  };
  // Enough for the key of a path of a hundred or so characters (two bytes
  // or so a character).
  if (scratch.size() < 256) scratch.resize(256);
  int size = make(static_cast<int>(scratch.size()));
  if (size <= 0 && ::GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    const int needed = ::LCMapStringW(locale, kFlags, text.c_str(), -1, nullptr, 0);
    if (needed <= 0) return std::nullopt;
    scratch.resize(static_cast<size_t>(needed));
    size = make(needed);
  }
  if (size <= 0) return std::nullopt;
  return scratch.substr(0, static_cast<size_t>(size));
}

}  // namespace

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
    if (Shown_Folder(*r.text) && Form_Fault(*r.text) == Path_Fault::None) out.push_back(*r.text);
  }
  return out;
}

void History_Shown::Rebuild(std::string bytes, LCID locale) {
  bytes_ = std::move(bytes);
  locale_ = locale;
  readings_vary_ = false;
  keyed_ = true;
  sorted_.clear();
  Add_Records(bytes_);
  // Sort keys compare as bytes in the order CompareString gives the texts:
  // one key per entry instead of a comparison for each step of each add.
  std::stable_sort(sorted_.begin(), sorted_.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
}

void History_Shown::Add_Records(std::string_view bytes) {
  std::string scratch;
  for (Record& r : Parse_Records(bytes, Entry_Exists)) {
    if (r.other) readings_vary_ = true;
    // Judged on the text alone, as Existing_History judges.
    if (!r.text || Form_Fault(*r.text) != Path_Fault::None) continue;
    std::optional<std::string> key = Sort_Key(*r.text, locale_, scratch);
    if (!key) keyed_ = false;
    sorted_.push_back(Entry{std::move(*r.text), key ? std::move(*key) : std::string()});
  }
}

bool History_Shown::Append(const std::string& bytes) {
  // Only whole lines after whole lines of a file without a byte-order mark:
  // the new lines then read alone as they do in the whole file.
  if (bytes_.empty() || bytes.size() <= bytes_.size() || bytes_.back() != '\n' ||
      Encoding_Of(bytes_) != Record_Encoding::Ansi || bytes.compare(0, bytes_.size(), bytes_) != 0)
    return false;
  const std::string_view tail = std::string_view(bytes).substr(bytes_.size());
  if (Encoding_Of(tail) != Record_Encoding::Ansi) return false;
  const size_t kept = sorted_.size();
  Add_Records(tail);
  // Merged in after the entries they sort equal to, as in a sort of the
  // whole file.
  const auto by_key = [](const Entry& a, const Entry& b) { return a.key < b.key; };
  const auto middle = sorted_.begin() + static_cast<std::ptrdiff_t>(kept);
  std::stable_sort(middle, sorted_.end(), by_key);
  std::inplace_merge(sorted_.begin(), middle, sorted_.end(), by_key);
  bytes_ = bytes;
  return true;
}

const std::optional<std::vector<std::wstring>>& History_Shown::Refill(const Data_Files& files, LCID locale) {
  DWORD error = 0;
  std::optional<std::string> bytes =
      File_Exists(files.history) ? Read_File_Bytes(files.history, error) : std::optional<std::string>();
  // A missing or unreadable file shows nothing.
  if (!bytes) bytes.emplace();
  // The program itself only appends to the file (a disguise): those records
  // alone are read and sorted in.
  if (!read_ || readings_vary_ || locale != locale_ || (*bytes != bytes_ && !Append(*bytes)))
    Rebuild(std::move(*bytes), locale);
  read_ = true;
  if (!keyed_) {
    shown_.reset();
    return shown_;
  }
  if (!shown_) shown_.emplace();
  shown_->clear();
  for (const Entry& e : sorted_)
    if (Shown_Folder(e.text)) shown_->push_back(e.text);
  return shown_;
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

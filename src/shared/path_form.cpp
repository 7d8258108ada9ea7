#include "shared/path_form.h"

#include <unordered_map>

#include "shared/device_path.h"
#include "shared/handles.h"
#include "shared/long_path.h"

namespace tavrin {

namespace {

bool Is_Letter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

}  // namespace

std::optional<std::wstring> System_Final_Path_Of(HANDLE h) {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()), VOLUME_NAME_DOS);
    if (n == 0) return std::nullopt;
    if (n < buf.size()) {
      buf.resize(n);
      return buf;
    }
    buf.assign(n, L'\0');
  }
}

namespace {

// The name the directory search finds for the entry at `path` (its long
// name in the letter case it has on disk); nothing when there is none.
std::optional<std::wstring> Name_On_Disk(const std::wstring& path) {
  WIN32_FIND_DATAW fd{};
  Find_Handle find(
      ::FindFirstFileExW(Long_Form(path).c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0));
  if (!find) return std::nullopt;
  return std::wstring(fd.cFileName);
}

bool Ends_Trimmed(std::wstring_view level) { return !level.empty() && (level.back() == L'.' || level.back() == L' '); }

}  // namespace

bool Same_Path_Text(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

bool Starts_With_Path_Text(std::wstring_view text, std::wstring_view prefix) {
  return text.size() >= prefix.size() && Same_Path_Text(text.substr(0, prefix.size()), prefix);
}

bool Is_Drive_Path(std::wstring_view path) {
  return path.size() >= 3 && Is_Letter(path[0]) && path[1] == L':' && path[2] == L'\\';
}

size_t Root_Length(std::wstring_view path) {
  if (Is_Drive_Path(path)) return 3;
  if (path.size() > 2 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'?' && path[2] != L'.' &&
      path[2] != L'\\') {
    const size_t server_end = path.find(L'\\', 2);
    if (server_end == std::wstring_view::npos || server_end + 1 >= path.size() || path[server_end + 1] == L'\\')
      return 0;
    const size_t share_end = path.find(L'\\', server_end + 1);
    return share_end == std::wstring_view::npos ? path.size() : share_end + 1;
  }
  return 0;
}

std::wstring_view Without_Trailing_Separators(std::wstring_view path) {
  const size_t root = Root_Length(path);
  const size_t keep = root == 0 ? 1 : root;
  while (path.size() > keep && path.back() == L'\\') path.remove_suffix(1);
  return path;
}

bool Holds_Path(std::wstring_view path, std::wstring_view folder) {
  path = Without_Trailing_Separators(path);
  folder = Without_Trailing_Separators(folder);
  if (path.empty() || !Starts_With_Path_Text(folder, path)) return false;
  return folder.size() == path.size() || path.back() == L'\\' || folder[path.size()] == L'\\';
}

size_t Last_Level_Start(std::wstring_view path) {
  const size_t root = Root_Length(path);
  if (root == 0 || root >= path.size()) return std::wstring_view::npos;
  const size_t slash = path.find_last_of(L'\\');
  return slash + 1 > root ? slash + 1 : root;
}

std::wstring Last_Level(const std::wstring& path) {
  const size_t slash = path.find_last_of(L'\\');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring Parent_Of(const std::wstring& path) {
  const std::wstring_view whole = Without_Trailing_Separators(path);
  const size_t start = Last_Level_Start(whole);
  if (start == std::wstring_view::npos) return std::wstring();
  const size_t root = Root_Length(whole);
  // "C:\" keeps its backslash; "C:\a\b" gives "C:\a".
  return std::wstring(whole.substr(0, start > root ? start - 1 : root));
}

std::vector<std::wstring> Levels(std::wstring path) {
  std::vector<std::wstring> out;
  const size_t root = Root_Length(path);
  if (root == 0) {
    if (!path.empty()) out.push_back(path);
    return out;
  }
  path = std::wstring(Without_Trailing_Separators(path));
  for (;;) {
    out.push_back(path);
    if (path.size() <= root) break;
    path = Parent_Of(path);
    if (path.empty()) break;
  }
  return out;
}

std::optional<std::wstring> Final_Path_Of(HANDLE h) {
  auto raw = System_Final_Path_Of(h);
  if (!raw) return std::nullopt;
  return Reduce_Device_Path(*raw);
}

std::optional<std::wstring> Final_Path(const std::wstring& path) {
  if (path.empty() || path.find(L'\0') != std::wstring::npos) return std::nullopt;
  // Attributes only: another program's hold without sharing does not stop it.
  const File_Handle h(::CreateFileW(Long_Form(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h) return std::nullopt;
  return Final_Path_Of(h.Get());
}

namespace {

// The text's part of the canonical form: everything but the names on disk.
// Leaves `out.fault` Unsound or Device_Path when no form can be made, else
// sets it to None with `out.path` the full path, trimmed, each level sound.
void Canonical_Text(const std::wstring& given, Path_Source source, Canonical_Path_Form& out) {
  out = Canonical_Path_Form{given, Path_Fault::Unsound};
  if (given.empty() || given.find(L'\0') != std::wstring::npos) return;
  const std::optional<std::wstring> plain = Reduce_Device_Path(given);
  if (!plain) {
    out.fault = Path_Fault::Device_Path;
    return;
  }
  std::wstring path = *plain;
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  // No folder name holds these; a colon past the drive's names a stream.
  if (path.find_first_of(L"*?\"<>|") != std::wstring::npos) return;
  if (path.find(L':', 2) != std::wstring::npos) return;
  // A stored record read against whatever the current folder is would name
  // another folder with every start.
  if (source == Path_Source::Stored && Root_Length(path) == 0) return;
  std::optional<std::wstring> full = Full_Path(path);
  if (!full || Root_Length(*full) == 0 || Is_Device_Path(*full)) return;
  path = std::wstring(Without_Trailing_Separators(*full));
  const size_t root = Root_Length(path);
  if (Is_Drive_Path(path) && path[0] >= L'a' && path[0] <= L'z') path[0] = static_cast<wchar_t>(path[0] - L'a' + L'A');
  // Windows trims the last level's trailing dots and blanks before it opens
  // a path; a level above ending so would be opened as written, and names
  // no folder the plain form can reach.
  while (path.size() > root && Ends_Trimmed(path)) path.pop_back();
  path = std::wstring(Without_Trailing_Separators(path));
  if (path.size() > root && path.back() == L'\\') return;
  for (size_t start = root; start < path.size();) {
    size_t end = path.find(L'\\', start);
    if (end == std::wstring::npos) end = path.size();
    const std::wstring_view level = std::wstring_view(path).substr(start, end - start);
    if (level.empty() || level == L"." || level == L".." || Ends_Trimmed(level)) return;
    start = end + 1;
  }
  out.path = std::move(path);
  out.fault = Path_Fault::None;
}

}  // namespace

Path_Fault Form_Fault(const std::wstring& given, Path_Source source) {
  Canonical_Path_Form out;
  Canonical_Text(given, source, out);
  return out.fault;
}

struct Spelling_Cache {
  // A level's path, its levels above already spelt as on disk, and the
  // name the directory search found for it.
  std::unordered_map<std::wstring, std::wstring> names;
};

namespace {

Spelling_Cache*& Current_Spellings() {
  thread_local Spelling_Cache* cache = nullptr;
  return cache;
}

}  // namespace

Spelling_Run::Spelling_Run() : cache_(new Spelling_Cache) {
  if (!Current_Spellings()) Current_Spellings() = cache_;
}

Spelling_Run::~Spelling_Run() {
  if (Current_Spellings() == cache_) Current_Spellings() = nullptr;
  delete cache_;
}

Canonical_Path_Form Canonical_Folder(const std::wstring& given, Path_Source source) {
  Canonical_Path_Form out;
  Canonical_Text(given, source, out);
  if (out.fault != Path_Fault::None) return out;
  std::wstring path = std::move(out.path);
  out.path = given;
  const size_t root = Root_Length(path);
  // Each level as the folder has it on disk, from the root down, as far as
  // the levels exist (every level's text is sound: Canonical_Text).
  size_t start = root;
  bool found_all = true;
  while (start < path.size()) {
    size_t end = path.find(L'\\', start);
    if (end == std::wstring::npos) end = path.size();
    const std::wstring_view level = std::wstring_view(path).substr(start, end - start);
    if (found_all) {
      // A level above the last is asked once in a run; the folder itself
      // always.
      Spelling_Cache* const run = end < path.size() ? Current_Spellings() : nullptr;
      const std::wstring key = path.substr(0, end);
      std::optional<std::wstring> name;
      if (run) {
        if (const auto it = run->names.find(key); it != run->names.end()) name = it->second;
      }
      if (!name) {
        name = Name_On_Disk(key);
        if (run && name) run->names.emplace(key, *name);
      }
      if (name) {
        path.replace(start, level.size(), *name);
        end = start + name->size();
      } else {
        found_all = false;
      }
    }
    start = end + 1;
  }
  out.path = std::move(path);
  const DWORD attrs = ::GetFileAttributesW(Long_Form(out.path).c_str());
  out.fault = attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY) ? Path_Fault::File
                                                                                      : Path_Fault::None;
  return out;
}

}  // namespace tavrin

#include "core/rescue.h"

#include <windows.h>

#include <string_view>
#include <unordered_set>

#include "core/disguise.h"
#include "shared/handles.h"
#include "shared/long_path.h"

namespace tavrin {

namespace {

bool Equal_No_Case(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() &&
         ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
             CSTR_EQUAL;
}

// The key under which paths that name the same folder meet: the file system
// does not tell letter cases apart.
std::wstring Folded(std::wstring_view path) {
  std::wstring key(path);
  if (!key.empty()) ::CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
  return key;
}

bool Ends_With_Suffix(std::wstring_view name) {
  const size_t n = kDisguise_Suffix.size();
  // Most names are shorter or end otherwise: the last character decides first.
  return name.size() > n && name.back() == L'}' && Equal_No_Case(name.substr(name.size() - n), kDisguise_Suffix);
}

// Whether the walk enters a folder entry. A reparse point is left only when
// it is a name surrogate (a junction, a symbolic link, a mount point, the
// profile's old-name junctions such as "Application Data"), which can loop
// or lead off the drive; the rest are folders in their own right, such as a
// cloud-files placeholder (OneDrive's folders carry 0x9000701A). The tag is
// valid only with the reparse-point attribute; a reparse point without one
// is taken for a link.
bool Enters(const WIN32_FIND_DATAW& data) {
  if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
  const DWORD tag = data.dwReserved0;
  return tag != 0 && !IsReparseTagNameSurrogate(tag);
}

bool Is_Skipped_Name(std::wstring_view name) {
  if (name == L"." || name == L"..") return true;
  for (const wchar_t* skipped : kRescue_Skipped)
    if (Equal_No_Case(name, skipped)) return true;
  return false;
}

// SEM_FAILCRITICALERRORS for the calling thread while it lives.
class Fail_Critical_Errors {
 public:
  Fail_Critical_Errors() : set_(::SetThreadErrorMode(SEM_FAILCRITICALERRORS, &old_) != FALSE) {}
  ~Fail_Critical_Errors() {
    if (set_) ::SetThreadErrorMode(old_, nullptr);
  }
  Fail_Critical_Errors(const Fail_Critical_Errors&) = delete;
  Fail_Critical_Errors& operator=(const Fail_Critical_Errors&) = delete;

 private:
  DWORD old_ = 0;
  bool set_;
};

// The walk over one or more roots; its state is the path it is in and one
// open search per level.
class Walker {
 public:
  Walker(const std::vector<std::wstring>& listed, Rescue_Progress* progress) : progress_(progress) {
    for (const std::wstring& record : listed) listed_.insert(Folded(record));
  }

  void Walk(const std::wstring& root) {
    path_ = root;
    // "C:\" is walked as "C:", so that every child is path + "\" + name.
    while (path_.size() > 2 && path_.back() == L'\\') path_.pop_back();
    // The search takes the path in its long form ("\\?\"), so that folders
    // deeper than MAX_PATH are read too; what is shown and recorded is the path.
    if (path_.rfind(L"\\\\", 0) == 0) {
      prefix_ = L"\\\\?\\UNC";
      prefix_skip_ = 1;  // the UNC form drops the first of the two backslashes
    } else {
      prefix_ = L"\\\\?\\";
      prefix_skip_ = 0;
    }
    stack_.clear();
    if (!Open()) return;
    bool have_entry = true;  // data_ holds the first entry of the top level
    while (!stack_.empty()) {
      if (Cancel_Asked()) {
        result_.cancelled = true;
        stack_.clear();
        return;
      }
      if (!have_entry && !::FindNextFileW(stack_.back().find.Get(), &data_)) {
        const DWORD error = ::GetLastError();
        // A read cut short by the cancel (CancelSynchronousIo) is no failure.
        if (error != ERROR_NO_MORE_FILES && !(error == ERROR_OPERATION_ABORTED && Cancel_Asked())) ++result_.unreadable;
        stack_.pop_back();
        continue;
      }
      have_entry = false;
      if (!Enters(data_)) continue;
      const std::wstring_view name(data_.cFileName);
      if (Is_Skipped_Name(name)) continue;
      path_.resize(stack_.back().length);
      path_ += L'\\';
      path_ += name;
      if (Ends_With_Suffix(name)) Consider(data_.dwFileAttributes);
      have_entry = Open();
    }
  }

  Rescue_Result Take() { return std::move(result_); }
  bool Cancel_Asked() const { return progress_ && progress_->cancel.load(std::memory_order_relaxed); }
  bool Cancelled() const { return result_.cancelled; }

 private:
  struct Level {
    Find_Handle find;
    size_t length;  // of path_ while this level is read
  };

  // Starts reading the folder path_ names; on success its first entry is in data_.
  bool Open() {
    if (progress_) progress_->Entering(path_);
    pattern_.assign(prefix_);
    pattern_.append(path_, prefix_skip_, std::wstring::npos);
    pattern_ += L"\\*";
    Find_Handle find(::FindFirstFileExW(pattern_.c_str(), FindExInfoBasic, &data_, FindExSearchNameMatch, nullptr,
                                        FIND_FIRST_EX_LARGE_FETCH));
    if (!find) {
      // No entry at all is an empty drive root, not a failure.
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_NOT_FOUND && !(error == ERROR_OPERATION_ABORTED && Cancel_Asked()))
        ++result_.unreadable;
      return false;
    }
    ++result_.searched;
    if (progress_) progress_->searched.store(result_.searched, std::memory_order_relaxed);
    stack_.push_back(Level{std::move(find), path_.size()});
    return true;
  }

  // path_ names a disguised folder with attributes `attrs`.
  void Consider(DWORD attrs) {
    std::wstring plain = path_.substr(0, path_.size() - kDisguise_Suffix.size());
    if (!Can_Be_Record(plain)) {
      ++result_.unholdable;
    } else if (listed_.count(Folded(plain))) {
      ++result_.listed;
    } else if (attrs & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) {
      // The list shows only folders the existence test sees: such a record
      // would stand in the file and never show.
      ++result_.hidden;
    } else {
      result_.found.push_back(std::move(plain));
      if (progress_) progress_->found.store(result_.found.size(), std::memory_order_relaxed);
    }
  }

  Rescue_Progress* progress_;
  std::unordered_set<std::wstring> listed_;
  std::wstring path_;
  std::wstring pattern_;
  std::wstring prefix_;
  size_t prefix_skip_ = 0;
  std::vector<Level> stack_;
  WIN32_FIND_DATAW data_{};
  Rescue_Result result_;
};

}  // namespace

Rescue_Result Find_Disguised(const std::vector<std::wstring>& roots, const std::vector<std::wstring>& listed,
                             Rescue_Progress* progress) {
  // An empty card reader or floppy drive must not bring up the system's
  // "insert a disk" box on the walk's thread: it reads as unreadable.
  const Fail_Critical_Errors error_mode;
  Walker walker(listed, progress);
  for (const std::wstring& root : roots) {
    if (walker.Cancelled()) break;
    walker.Walk(root);
  }
  return walker.Take();
}

std::vector<std::wstring> Listed_Records(const Data_Files& files) {
  std::vector<std::wstring> texts;
  // A record that reads two ways (code page 932 and UTF-8) names either folder.
  if (auto records = Read_Record_File(files.list, Disguised_Exists)) {
    for (Record& r : *records) {
      if (r.text) texts.push_back(std::move(*r.text));
      if (r.other) texts.push_back(std::move(*r.other));
    }
  }
  return texts;
}

std::vector<std::wstring> Rescue_Drives() {
  std::vector<std::wstring> drives;
  // A removable drive without its medium must not bring up the system's
  // "insert a disk" box: it is simply left out.
  DWORD old_mode = 0;
  const bool mode_set = ::SetThreadErrorMode(SEM_FAILCRITICALERRORS, &old_mode) != FALSE;
  const DWORD mask = ::GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (!(mask & (1u << i))) continue;
    const std::wstring root{static_cast<wchar_t>(L'A' + i), L':', L'\\'};
    const UINT type = ::GetDriveTypeW(root.c_str());
    if (type != DRIVE_FIXED && type != DRIVE_REMOVABLE) continue;
    if (::GetFileAttributesW(root.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    drives.push_back(root);
  }
  if (mode_set) ::SetThreadErrorMode(old_mode, nullptr);
  return drives;
}

std::optional<std::wstring> Rescue_Root(const std::wstring& folder) {
  if (folder.empty() || folder.find(L'\0') != std::wstring::npos) return std::nullopt;
  const DWORD n = ::GetFullPathNameW(folder.c_str(), 0, nullptr, nullptr);
  if (n == 0) return std::nullopt;
  std::wstring full(n, L'\0');
  const DWORD got = ::GetFullPathNameW(folder.c_str(), n, full.data(), nullptr);
  if (got == 0 || got >= n) return std::nullopt;
  full.resize(got);
  // A drive root keeps its backslash ("D:\"); any other folder loses it.
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();
  const std::wstring call_form = Long_Form(full);
  const DWORD attrs = ::GetFileAttributesW(call_form.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
  // Records hold long names, as the walk reads them below this folder.
  const DWORD long_n = ::GetLongPathNameW(call_form.c_str(), nullptr, 0);
  if (long_n > 0) {
    std::wstring long_form(long_n, L'\0');
    const DWORD long_got = ::GetLongPathNameW(call_form.c_str(), long_form.data(), long_n);
    if (long_got > 0 && long_got < long_n) {
      long_form.resize(long_got);
      full = Plain_Form(long_form);
    }
  }
  return full;
}

Rewrite_Result Add_Found_Folders(const Data_Files& files, const std::vector<std::wstring>& found) {
  return Rewrite_List(files, [](const Record&) { return true; }, Disguised_Exists, found);
}

}  // namespace tavrin

#include "shared/folder_handle.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "shared/device_path.h"
#include "shared/long_path.h"
#include "shared/retry.h"

namespace tavrin {

namespace {

constexpr DWORD kShare_All = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// FILE_ID_INFO and its class (FileIdInfo, 18), which the headers offer only
// to builds for Windows 8 and later; the program runs on Windows 7 as well,
// where the call fails and the older identity is taken.
struct Id_Info {
  ULONGLONG VolumeSerialNumber;
  unsigned char FileId[16];
};
constexpr auto kFile_Id_Info = static_cast<FILE_INFO_BY_HANDLE_CLASS>(18);

// The handle's path as the system gives it: "\\?\C:\..." or "\\?\UNC\...".
std::optional<std::wstring> Raw_Final_Path(HANDLE h) {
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

}  // namespace

bool Same_Folder(const Folder_Identity& a, const Folder_Identity& b) {
  if (a.wide && b.wide)
    return a.volume == b.volume && std::memcmp(a.file, b.file, sizeof a.file) == 0;
  return a.short_volume == b.short_volume && a.short_index == b.short_index;
}

std::optional<Folder_Identity> Identity_Of(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(h, &info)) return std::nullopt;
  Folder_Identity id;
  id.short_volume = info.dwVolumeSerialNumber;
  id.short_index = (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  id.attributes = info.dwFileAttributes;
  // Windows 8 and later; older systems, and file systems that do not answer,
  // leave the 64-bit index, unique on NTFS.
  Id_Info wide{};
  if (::GetFileInformationByHandleEx(h, kFile_Id_Info, &wide, sizeof wide)) {
    id.wide = true;
    id.volume = wide.VolumeSerialNumber;
    std::memcpy(id.file, wide.FileId, sizeof id.file);
  }
  return id;
}

namespace {
std::atomic<size_t> look_opens{0};
}  // namespace

size_t Look_Opens() { return look_opens; }

File_Handle Open_To_Look(const std::wstring& path, bool follow_link) {
  ++look_opens;
  if (path.empty() || path.find(L'\0') != std::wstring::npos) return File_Handle();
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow_link ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  return File_Handle(
      ::CreateFileW(Long_Form(path).c_str(), FILE_READ_ATTRIBUTES, kShare_All, nullptr, OPEN_EXISTING, flags, nullptr));
}

std::optional<Folder_Identity> Identity_Of_Path(const std::wstring& path, bool follow_link) {
  const File_Handle h = Open_To_Look(path, follow_link);
  if (!h) return std::nullopt;
  return Identity_Of(h.Get());
}

std::optional<std::wstring> Final_Path_Of(HANDLE h) {
  auto raw = Raw_Final_Path(h);
  if (!raw) return std::nullopt;
  return Plain_Form(*raw);
}

File_Handle Open_For_Rename(const std::wstring& path) {
  File_Handle h;
  if (path.empty() || path.find(L'\0') != std::wstring::npos) {
    ::SetLastError(ERROR_INVALID_NAME);
    return h;
  }
  const std::wstring name = Long_Form(path);
  // A scanner holding the folder without sharing its deletion keeps the
  // open from having delete access for a moment.
  Retry_While_Busy(
      [&] {
        h.Reset(::CreateFileW(name.c_str(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, kShare_All, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        return static_cast<bool>(h);
      },
      Busy_Errors::Sharing);
  return h;
}

std::wstring Last_Level(const std::wstring& path) {
  const size_t slash = path.find_last_of(L'\\');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

bool Rename_Open_Folder(HANDLE folder, const std::wstring& opened_as, const std::wstring& new_name) {
  if (new_name.empty() || new_name.find_first_of(L"\\/") != std::wstring::npos) {
    ::SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  const std::optional<Folder_Identity> self = Identity_Of(folder);
  if (!self) return false;
  // The path the system has for the folder now ("\\?\C:\..."), then the
  // one it was opened by: a system may answer a drive letter since removed,
  // or nothing for a long path. The first that leads to this folder still
  // gives the target, in the system's own form: a bare name would be taken
  // against the current folder by some systems, not the folder's parent.
  const auto target_of = [&](std::wstring& target) {
    std::vector<std::wstring> paths;
    if (auto raw = Raw_Final_Path(folder)) paths.push_back(std::move(*raw));
    // Put in order as the system read it when it opened the folder.
    const std::wstring opened = Full_Path(opened_as).value_or(opened_as);
    if (opened.size() > 3 && opened[1] == L':' && opened[2] == L'\\') {
      paths.push_back(L"\\\\?\\" + opened);
    } else if (opened.rfind(L"\\\\", 0) == 0 && opened.size() > 2 && opened[2] != L'?' && opened[2] != L'.') {
      paths.push_back(L"\\\\?\\UNC\\" + opened.substr(2));
    }
    DWORD error = ERROR_FILE_INVALID;
    for (std::wstring& now : paths) {
      while (now.size() > 7 && now.back() == L'\\') now.pop_back();
      const size_t slash = now.find_last_of(L'\\');
      if (now.rfind(L"\\\\?\\", 0) != 0 || slash == std::wstring::npos || slash + 1 >= now.size()) {
        error = ERROR_ACCESS_DENIED;  // a volume's root has no name to change
        continue;
      }
      const std::optional<Folder_Identity> there = Identity_Of_Path(now, false);
      if (!there || !Same_Folder(*there, *self)) continue;
      target = L"\\??\\" + now.substr(4, slash - 4) + L"\\" + new_name;
      return true;
    }
    // Nothing leads to the folder judged any more: nothing is renamed.
    ::SetLastError(error);
    return false;
  };
  return Retry_While_Busy(
      [&] {
        std::wstring target;
        if (!target_of(target)) return false;
        std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
        auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
        info->ReplaceIfExists = FALSE;
        info->RootDirectory = nullptr;
        info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
        std::memcpy(info->FileName, target.data(), target.size() * sizeof(wchar_t));
        return ::SetFileInformationByHandle(folder, FileRenameInfo, info, static_cast<DWORD>(buffer.size())) != FALSE;
      },
      Busy_Errors::Sharing_Or_Denied);
}

}  // namespace tavrin

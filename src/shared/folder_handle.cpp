#include "shared/folder_handle.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "shared/device_path.h"
#include "shared/long_path.h"
#include "shared/retry.h"

namespace tavrin {

namespace {

constexpr DWORD kShare_All = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// How long a rename reported failed, whose folder left its old path, is
// looked for at its new name: 30 looks 50 ms apart.
constexpr int kLooks_After_Failure = 30;
constexpr DWORD kLook_Pause_Ms = 50;

// FILE_ID_INFO and its class (FileIdInfo, 18), which the headers offer only
// to builds for Windows 8 and later; the program runs on Windows 7 as well,
// where the call fails and the older identity is taken.
struct Id_Info {
  ULONGLONG VolumeSerialNumber;
  unsigned char FileId[16];
};
constexpr auto kFile_Id_Info = static_cast<FILE_INFO_BY_HANDLE_CLASS>(18);

std::function<void(std::wstring&)>& Rename_Target_Seam() {
  static std::function<void(std::wstring&)> seam;
  return seam;
}

bool Same_As(const std::optional<Folder_Identity>& id, const Folder_Identity& judged) {
  return id && Same_Folder(*id, judged);
}

// True when the entry `folder` is open on (`self`) stands at `path` in the
// folder `parent` is open on (`par`): the path leads to it, the path's
// parent leads to that parent, and the file system has it there under the
// path's last level.
bool In_Parent(HANDLE folder, HANDLE parent, const Folder_Identity& self, const Folder_Identity& par,
               const std::wstring& path) {
  const std::wstring parent_path = Parent_Of(path);
  if (parent_path.empty()) return false;
  // The file system's own place for the folder is in the parent, under the
  // path's last level. A link the system opens as its target (a Unix
  // symbolic link under Wine) has the target's place: the target would be
  // moved, not the link. Both places are the system's, in one spelling.
  // Asked of the handles first: they do not change with the paths.
  const auto now = Final_Path_Of(folder);
  const auto parent_now = Final_Path_Of(parent);
  if (now && parent_now) {
    if (!Same_Path_Text(Parent_Of(*now), Without_Trailing_Separators(*parent_now)) ||
        !Same_Path_Text(Last_Level(*now), Last_Level(path)))
      return false;
  }
  // The parent's path last: a rename by that path follows at once, so what
  // the path leads to is judged as close to the rename as it can be.
  if (!Same_As(Identity_Of_Path(path, false, Identity_Kinds::One), self)) return false;
  return Same_As(Identity_Of_Path(parent_path, true, Identity_Kinds::One), par);
}

bool Set_Rename(HANDLE folder, HANDLE root, const std::wstring& name) {
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + (name.size() + 1) * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = FALSE;
  info->RootDirectory = root;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
  return ::SetFileInformationByHandle(folder, FileRenameInfo, info, static_cast<DWORD>(buffer.size())) != FALSE;
}

// The volumes on which the system refused a rename relative to a parent's
// handle as an invalid parameter (Wine does on every volume): a refusal
// that does not depend on the folder, so the next rename there goes by
// path at once. A volume is known by its parent's identity's serial, of
// the kind the identity has.
struct Refusing_Volumes {
  std::mutex lock;
  std::vector<std::pair<bool, ULONGLONG>> volumes;
};
Refusing_Volumes& Refusing() {
  static auto* refusing = new Refusing_Volumes;
  return *refusing;
}
std::pair<bool, ULONGLONG> Volume_Key(const Folder_Identity& id) {
  return {id.wide, id.wide ? id.volume : id.short_volume};
}
bool Refuses_Parent_Handle(const Folder_Identity& par) {
  Refusing_Volumes& r = Refusing();
  const std::lock_guard<std::mutex> hold(r.lock);
  for (const auto& v : r.volumes)
    if (v == Volume_Key(par)) return true;
  return false;
}
void Remember_Refusal(const Folder_Identity& par) {
  if (Refuses_Parent_Handle(par)) return;
  Refusing_Volumes& r = Refusing();
  const std::lock_guard<std::mutex> hold(r.lock);
  r.volumes.push_back(Volume_Key(par));
}

std::atomic<size_t> parent_handle_renames{0};

// The "\\?\" form of a full path, taken as written.
std::wstring Taken_As_Written(const std::wstring& path) {
  return Is_Drive_Path(path) ? L"\\\\?\\" + path : L"\\\\?\\UNC\\" + path.substr(2);
}

// Renames `folder` to the single level `name` in the folder `parent` is
// open on (`par`): relative to the parent's handle, or, where the system
// refuses a root handle (Wine answers ERROR_INVALID_PARAMETER), by the
// parent's full path in the "\\?\" form, which is taken as written.
// `checked_parent`, when not empty, is the parent's canonical path just
// found leading to `par`: its "\\?\" form is the same path for the system
// (a canonical path has no level Windows would read otherwise), so it is
// the target as it stands. Without it, the parent's path as the system has
// it or as it was opened (`opened_parent`), whichever still leads to the
// parent judged.
bool Rename_Into(HANDLE folder, HANDLE parent, const Folder_Identity& par, const std::wstring& checked_parent,
                 const std::wstring& opened_parent, const std::wstring& name) {
  const bool seamed = static_cast<bool>(Rename_Target_Seam());
  if (!seamed && !Refuses_Parent_Handle(par)) {
    ++parent_handle_renames;
    if (Set_Rename(folder, parent, name)) return true;
    const DWORD error = ::GetLastError();
    if (error == ERROR_INVALID_PARAMETER) Remember_Refusal(par);
    else if (error != ERROR_NOT_SUPPORTED) return false;
  }
  std::wstring target;
  if (!checked_parent.empty() && Root_Length(checked_parent) > 0) {
    target = Taken_As_Written(checked_parent);
  } else {
    std::vector<std::wstring> paths;
    if (auto now = System_Final_Path_Of(parent)) paths.push_back(std::move(*now));
    if (!opened_parent.empty() && Root_Length(opened_parent) > 0) paths.push_back(Taken_As_Written(opened_parent));
    for (const std::wstring& p : paths) {
      if (Same_As(Identity_Of_Path(p, true, Identity_Kinds::One), par)) {
        target = p;
        break;
      }
    }
  }
  if (target.empty()) {
    ::SetLastError(ERROR_FILE_INVALID);
    return false;
  }
  if (target.back() != L'\\') target += L'\\';
  target += name;
  if (seamed) Rename_Target_Seam()(target);
  return Set_Rename(folder, nullptr, target);
}

// Whether the folder `parent` is open on holds an entry `name` that is the
// entry of `self`, asked of the parent's handle (its listing, not a path):
// what a path leads to can change between two calls, the folder a handle is
// open on cannot. Nothing when the listing cannot be read (the handle has
// no right to list, the system does not answer, or the file system gives no
// 64-bit identifier to compare). The listing has the 64-bit kind: asked of
// `folder` when `self` lacks it.
std::optional<bool> Holds_Entry(HANDLE parent, HANDLE folder, const std::wstring& name, const Folder_Identity& self) {
  std::optional<Folder_Identity> narrow;
  if (self.narrow) narrow = self;
  else narrow = Identity_Of(folder, Identity_Kinds::Both);
  if (!narrow || !narrow->narrow) return std::nullopt;
  const ULONGLONG index = narrow->short_index;
  if (index == 0 || index == ~0ULL) return std::nullopt;
  std::vector<unsigned char> buffer(64 * 1024);
  bool first = true;
  for (;;) {
    const FILE_INFO_BY_HANDLE_CLASS kind = first ? FileIdBothDirectoryRestartInfo : FileIdBothDirectoryInfo;
    if (!::GetFileInformationByHandleEx(parent, kind, buffer.data(), static_cast<DWORD>(buffer.size()))) {
      if (::GetLastError() == ERROR_NO_MORE_FILES) return false;
      return std::nullopt;
    }
    first = false;
    for (size_t at = 0;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + at);
      const std::wstring_view entry_name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      if (Same_Path_Text(entry_name, name))
        return static_cast<ULONGLONG>(entry->FileId.QuadPart) == index;
      if (entry->NextEntryOffset == 0) break;
      at += entry->NextEntryOffset;
    }
  }
}

// After the rename: the parent judged holds the folder judged under the new
// name. The new path leading to both, by identity, shows it at once. When
// it does not, a parent swapped for a link while this looks may be the
// reason, not the rename: the parent's handle is asked for its listing
// (read whole, so only then), which no path changes.
bool Renamed_As_Meant(HANDLE folder, HANDLE parent, const Folder_Identity& self, const Folder_Identity& par,
                      const std::wstring& new_path) {
  if (In_Parent(folder, parent, self, par, new_path)) return true;
  return Holds_Entry(parent, folder, Last_Level(new_path), self).value_or(false);
}

}  // namespace

bool Same_Folder(const Folder_Identity& a, const Folder_Identity& b) {
  if (a.wide && b.wide) return a.volume == b.volume && std::memcmp(a.file, b.file, sizeof a.file) == 0;
  if (a.narrow && b.narrow) return a.short_volume == b.short_volume && a.short_index == b.short_index;
  return false;
}

namespace {

// Windows 8 and later; older systems, and file systems that do not answer,
// leave the 64-bit index.
bool Ask_Wide(HANDLE h, Folder_Identity& id) {
  Id_Info wide{};
  if (!::GetFileInformationByHandleEx(h, kFile_Id_Info, &wide, sizeof wide)) return false;
  id.wide = true;
  id.volume = wide.VolumeSerialNumber;
  std::memcpy(id.file, wide.FileId, sizeof id.file);
  return true;
}

bool Ask_Narrow(HANDLE h, Folder_Identity& id) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(h, &info)) return false;
  id.narrow = true;
  id.short_volume = info.dwVolumeSerialNumber;
  id.short_index = (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  id.attributes = info.dwFileAttributes;
  return true;
}

}  // namespace

std::optional<Folder_Identity> Identity_Of(HANDLE h, Identity_Kinds kinds) {
  Folder_Identity id;
  if (kinds == Identity_Kinds::One && Ask_Wide(h, id)) {
    // The attributes come without a volume query.
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (::GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag)) {
      id.attributes = tag.FileAttributes;
      return id;
    }
  }
  if (!Ask_Narrow(h, id)) return std::nullopt;
  if (kinds == Identity_Kinds::Both) Ask_Wide(h, id);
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

std::optional<Folder_Identity> Identity_Of_Path(const std::wstring& path, bool follow_link, Identity_Kinds kinds) {
  const File_Handle h = Open_To_Look(path, follow_link);
  if (!h) return std::nullopt;
  return Identity_Of(h.Get(), kinds);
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

File_Handle Open_Parent(const std::wstring& path) {
  const std::wstring parent = Parent_Of(path);
  if (parent.empty()) {
    ::SetLastError(ERROR_INVALID_NAME);
    return File_Handle();
  }
  // With the right to list it, for the check after the rename; a parent
  // that may be passed through but not listed is opened without.
  for (const DWORD access : {FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_TRAVERSE | SYNCHRONIZE,
                             FILE_READ_ATTRIBUTES | FILE_TRAVERSE | SYNCHRONIZE}) {
    File_Handle h(::CreateFileW(Long_Form(parent).c_str(), access, kShare_All, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (h || ::GetLastError() != ERROR_ACCESS_DENIED) return h;
  }
  return File_Handle();
}

void Set_Rename_Target_Seam(std::function<void(std::wstring& target)> seam) { Rename_Target_Seam() = std::move(seam); }

size_t Parent_Handle_Renames_Tried() { return parent_handle_renames; }

Rename_Check Rename_In_Parent(HANDLE folder, HANDLE parent, const std::wstring& path, const std::wstring& new_name,
                              const std::optional<Folder_Identity>& folder_identity,
                              const std::optional<Folder_Identity>& parent_identity) {
  Rename_Check out;
  const auto fail = [&out](DWORD error) {
    out.outcome = Rename_Check::Outcome::Not_Renamed;
    out.error = error == ERROR_SUCCESS ? ERROR_FILE_INVALID : error;
    return out;
  };
  // One level that Windows would not trim into another name.
  if (new_name.empty() || new_name.find_first_of(L"\\/") != std::wstring::npos || new_name == L"." ||
      new_name == L".." || new_name.back() == L'.' || new_name.back() == L' ')
    return fail(ERROR_INVALID_NAME);
  const std::wstring parent_path = Parent_Of(path);
  const std::wstring old_name = Last_Level(path);
  if (parent_path.empty() || old_name.empty()) return fail(ERROR_INVALID_NAME);
  // The paths' identities are asked in one kind (Identity_Kinds::One): each
  // is compared with the handle's reached the same way.
  const std::optional<Folder_Identity> self =
      folder_identity ? folder_identity : Identity_Of(folder, Identity_Kinds::One);
  if (!self) return fail(::GetLastError());
  const std::optional<Folder_Identity> par =
      parent_identity ? parent_identity : Identity_Of(parent, Identity_Kinds::One);
  if (!par) return fail(::GetLastError());
  const std::wstring new_path =
      parent_path.back() == L'\\' ? parent_path + new_name : parent_path + L'\\' + new_name;
  bool renamed = false, asked = false;
  const bool ok = Retry_While_Busy(
      [&] {
        // Nothing leads to the folder judged, in the parent judged, any more:
        // nothing is renamed.
        asked = false;
        if (!In_Parent(folder, parent, *self, *par, path)) {
          ::SetLastError(ERROR_FILE_INVALID);
          return false;
        }
        asked = true;
        renamed = Rename_Into(folder, parent, *par, parent_path, parent_path, new_name);
        return renamed;
      },
      Busy_Errors::Sharing_Or_Denied);
  if (!ok) {
    const DWORD error = ::GetLastError();
    // A rename the system said it failed may have been made all the same
    // (Wine's server says so when a folder on the new path moved just after,
    // and the handle loses its path). A folder no longer at its old path is
    // looked for at its new name in the parent judged, for a moment: a
    // parent swapped for a link meanwhile may take that long to come back.
    // Found there, the rename is done; else it stays told failed.
    if (asked && !Same_As(Identity_Of_Path(path, false, Identity_Kinds::One), *self)) {
      for (int look = 0; look < kLooks_After_Failure; ++look) {
        if (Renamed_As_Meant(folder, parent, *self, *par, new_path)) {
          out.outcome = Rename_Check::Outcome::Renamed;
          return out;
        }
        ::Sleep(kLook_Pause_Ms);
      }
    }
    return fail(error);
  }
  if (Renamed_As_Meant(folder, parent, *self, *par, new_path)) {
    out.outcome = Rename_Check::Outcome::Renamed;
    return out;
  }
  // It made something else: back to the name and parent judged, through the
  // same handle, each target found leading to the parent anew. The seam
  // that sent it astray is not asked again.
  const auto seam = std::move(Rename_Target_Seam());
  Rename_Target_Seam() = nullptr;
  const bool back = Retry_While_Busy(
      [&] { return Rename_Into(folder, parent, *par, std::wstring(), parent_path, old_name); },
      Busy_Errors::Sharing_Or_Denied);
  Rename_Target_Seam() = seam;
  if (back && Same_As(Identity_Of_Path(path, false, Identity_Kinds::One), *self)) {
    out.outcome = Rename_Check::Outcome::Undone;
    out.now = path;
    return out;
  }
  out.outcome = Rename_Check::Outcome::Astray;
  out.now = Final_Path_Of(folder).value_or(std::wstring());
  return out;
}

}  // namespace tavrin

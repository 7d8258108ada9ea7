#include "core/disguise.h"

#include <windows.h>

#include "core/folder_guard.h"
#include "core/volumes.h"
#include "shared/codepage.h"
#include "shared/device_path.h"
#include "shared/folder_handle.h"
#include "shared/handles.h"
#include "shared/long_path.h"
#include "shared/own_path.h"
#include "shared/path_form.h"
#include "shared/system_error.h"

namespace tavrin {

namespace {

bool Visible(const WIN32_FIND_DATAW& fd) {
  return !(fd.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
}

bool Names_Fit_Code_Page(const std::wstring& from, const std::wstring& to) {
  // A name the code page cannot hold could never be recorded or found again.
  if (Cp932_Can_Hold(from) && Cp932_Can_Hold(to)) return true;
  ::SetLastError(ERROR_NO_UNICODE_TRANSLATION);
  return false;
}

}  // namespace

struct Release_Run_State {
  Judgement_Run levels;
  Spelling_Run spellings;
  // The parent of the last folder renamed back: its canonical path, the
  // handle opened there and its identity.
  std::wstring parent_path;
  File_Handle parent;
  std::optional<Folder_Identity> parent_identity;
};

namespace {

Release_Run_State*& Current_Release_Run() {
  thread_local Release_Run_State* run = nullptr;
  return run;
}

// What a release's rename came to, and what is to be told of it.
struct Release_Done {
  bool renamed = false;
  std::wstring notice;
};

// The rename of a release: the disguised folder `from` back to its name
// without the suffix, in the same parent folder, through the handles the
// folder and its parent were judged by; a folder the rules guard is never
// renamed. `to` is the name the user was shown. Returns once the handles
// are closed, so that its notice is shown with nothing held (in a
// Release_Run the parent's stays open for the next folder: the run's
// notices are told after it).
Release_Done Release_Rename(const Data_Files& files, const std::wstring& from, const std::wstring& to) {
  Release_Done out;
  if (!Names_Fit_Code_Page(from, to)) {
    out.notice = Release_Failed_Text(to, ::GetLastError());
    return out;
  }
  const Canonical_Path_Form form = Canonical_Folder(from);
  if (const Refusal r = Refusal_Of(form.fault); r != Refusal::None) {
    out.notice = Refusal_Text(r, form.path);
    return out;
  }
  const std::wstring& path = form.path;
  // The name made is the canonical name without the suffix, as Windows
  // would open it (a trailing dot or blank gone).
  const std::wstring released = Released_Name(path);
  std::wstring name = released == path ? std::wstring() : Last_Level(released);
  while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) name.pop_back();
  if (name.empty()) {
    out.notice = Release_Failed_Text(to, ERROR_INVALID_NAME);
    return out;
  }
  const File_Handle folder = Open_For_Rename(path);
  if (!folder) {
    out.notice = Release_Failed_Text(to, ::GetLastError());
    return out;
  }
  // The folder's identity as the judgement found it: the rename takes it
  // over (the handle's identity does not change) instead of asking again.
  std::optional<Folder_Identity> judged;
  if (const Refusal r = Identity_Refusal(path, folder.Get(), Program_Folder(), files.folder, &judged);
      r != Refusal::None) {
    out.notice = Refusal_Text(r, path);
    return out;
  }
  // The parent the run's last release opened, when this folder is in it
  // too; else opened here (and kept for the next in a run).
  File_Handle own_parent;
  HANDLE parent = nullptr;
  std::optional<Folder_Identity> parent_identity;
  const std::wstring parent_path = Parent_Of(path);
  Release_Run_State* const run = Current_Release_Run();
  const auto open_parent = [&]() {
    own_parent = Open_Parent(path);
    if (!own_parent) return false;
    parent = own_parent.Get();
    parent_identity.reset();
    if (run) {
      run->parent_identity = Identity_Of(parent, Identity_Kinds::One);
      run->parent = std::move(own_parent);
      run->parent_path = parent_path;
      parent_identity = run->parent_identity;
    }
    return true;
  };
  bool taken_over = false;
  if (run && run->parent && run->parent_path == parent_path) {
    parent = run->parent.Get();
    parent_identity = run->parent_identity;
    taken_over = true;
  } else if (!open_parent()) {
    out.notice = Release_Failed_Text(to, ::GetLastError());
    return out;
  }
  After_Judgement(path);
  // A scanner or indexer looking into the folder holds it for a moment; one
  // that has a file inside it open makes the rename say access denied.
  Rename_Check done = Rename_In_Parent(folder.Get(), parent, path, name, judged, parent_identity);
  // The parent taken over is no longer at the folder's parent path (moved
  // since the release before): nothing was renamed, and the parent now
  // there is opened, as a release alone would.
  if (taken_over && done.outcome == Rename_Check::Outcome::Not_Renamed && done.error == ERROR_FILE_INVALID) {
    run->parent.Reset();
    if (!open_parent()) {
      out.notice = Release_Failed_Text(to, ::GetLastError());
      return out;
    }
    done = Rename_In_Parent(folder.Get(), parent, path, name, judged, parent_identity);
  }
  switch (done.outcome) {
    case Rename_Check::Outcome::Renamed: out.renamed = true; break;
    case Rename_Check::Outcome::Not_Renamed: out.notice = Release_Failed_Text(to, done.error); break;
    case Rename_Check::Outcome::Undone: out.notice = Rename_Astray_Text(path, done.now, true, true); break;
    case Rename_Check::Outcome::Astray: out.notice = Rename_Astray_Text(path, done.now, false, true); break;
  }
  return out;
}

void Tell(const Tell_Fn& tell, const std::wstring& notice) {
  if (tell) tell(notice);
}

// After a rename back: the records of `entry` go, and a rewrite that failed
// is told, since the user would otherwise believe the list clean.
void Remove_Released(const Data_Files& files, const std::wstring& entry, const Tell_Fn& tell) {
  const Rewrite_Result removed = Remove_ListEntry(files, entry);
  if (removed == Rewrite_Result::Rewritten || removed == Rewrite_Result::No_List) return;
  DWORD error = ::GetLastError();
  if (error == ERROR_SUCCESS) error = ERROR_WRITE_FAULT;
  Tell(tell, Record_Not_Removed_Text(entry, files.list, error));
}

// The disguise itself, with the folder and its parent open; what is to be
// told is left in `notice`.
Disguise_Result Disguise_Held(const Data_Files& files, const std::wstring& given, Rule_Copy copy,
                              std::wstring& notice) {
  // Whatever chose the path (the folder browser, the history, the command
  // line, a record taken over), it is judged, recorded and renamed in its
  // one canonical form, on the handles it is renamed through.
  const Canonical_Path_Form form = Canonical_Folder(given);
  if (const Refusal r = Refusal_Of(form.fault); r != Refusal::None) {
    notice = Refusal_Text(r, form.path);
    return Disguise_Result::Refused;
  }
  const std::wstring& path = form.path;
  const File_Handle folder = Open_For_Rename(path);
  const DWORD open_error = folder ? ERROR_SUCCESS : ::GetLastError();
  const Refusal refused =
      *Judge_Rules(copy, path, folder ? folder.Get() : nullptr, Program_Folder(), files.folder, true);
  if (refused != Refusal::None) {
    notice = Refusal_Text(refused, path);
    return Disguise_Result::Refused;
  }
  const File_Handle parent = folder ? Open_Parent(path) : File_Handle();
  const DWORD parent_error = parent ? ERROR_SUCCESS : ::GetLastError();
  After_Judgement(path);
  // No record, no rename: a disguised folder the list does not name could not
  // be found again from the program.
  if (!Append_Record(files.list, path)) {
    // A step that failed without saying why still counts as a failed write.
    DWORD error = ::GetLastError();
    if (error == ERROR_SUCCESS) error = ERROR_WRITE_FAULT;
    notice = Record_Failed_Text(path, files.list, error);
    return Disguise_Result::Record_Failed;
  }
  // Known before the rename, so that a record whose rename failed is known
  // gone at the closing, and a disguised one followed to another letter.
  Remember_Volume(files, path);
  const std::wstring disguised = path + std::wstring(kDisguise_Suffix);
  if (!folder || !parent || !Names_Fit_Code_Page(path, disguised)) {
    const DWORD error = !folder ? open_error : !parent ? parent_error : ::GetLastError();
    notice = Disguise_Failed_Text(path, error);
    return Disguise_Result::Rename_Failed;
  }
  const Rename_Check done = Rename_In_Parent(folder.Get(), parent.Get(), path, Last_Level(disguised));
  switch (done.outcome) {
    case Rename_Check::Outcome::Renamed: return Disguise_Result::Disguised;
    case Rename_Check::Outcome::Not_Renamed: notice = Disguise_Failed_Text(path, done.error); break;
    case Rename_Check::Outcome::Undone: notice = Rename_Astray_Text(path, done.now, true, false); break;
    case Rename_Check::Outcome::Astray:
      // Disguised where it should not be: the list names it there, so that
      // it can be found and released.
      if (done.now.size() > kDisguise_Suffix.size() && Released_Name(done.now) != done.now &&
          Cp932_Can_Hold(done.now))
        Append_Record(files.list, Released_Name(done.now));
      notice = Rename_Astray_Text(path, done.now, false, false);
      break;
  }
  return Disguise_Result::Rename_Failed;
}

}  // namespace

bool Is_Disguised(std::wstring_view path) { return path.find(L".{") != std::wstring_view::npos; }

std::wstring Cut_Before_Marker(std::wstring_view path) { return std::wstring(path.substr(0, path.find(L".{"))); }

std::wstring Released_Name(std::wstring_view path) {
  const size_t slash = path.find_last_of(L'\\');
  const size_t start = slash == std::wstring_view::npos ? 0 : slash + 1;
  const std::wstring_view level = path.substr(start);
  if (level.size() > kDisguise_Suffix.size() &&
      Same_Path_Text(level.substr(level.size() - kDisguise_Suffix.size()), kDisguise_Suffix))
    return std::wstring(path.substr(0, path.size() - kDisguise_Suffix.size()));
  // A level that is nothing but the marker and what follows has no name to go back to.
  const size_t marker = level.find(L".{");
  if (marker == std::wstring_view::npos || marker == 0) return std::wstring(path);
  return std::wstring(path.substr(0, start + marker));
}

bool Path_Exists(const std::wstring& path) { return Existing_Attributes(path).has_value(); }

std::optional<DWORD> Existing_Attributes(const std::wstring& path) {
  auto visible = [](DWORD attrs) -> std::optional<DWORD> {
    if (attrs & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) return std::nullopt;
    return attrs;
  };
  if (path.empty() || path.find_first_of(std::wstring_view(L"*?\0", 3)) != std::wstring::npos) return std::nullopt;
  if (!(Is_Drive_Path(path) && path.size() == 3) && path.back() != L'\\' && path.size() < MAX_PATH - 12) {
    // The common case, a plain name of ordinary length, asked as it stands
    // (a long list asks this once per record).
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    return visible(data.dwFileAttributes);
  }
  std::wstring name = path;
  const bool root = Is_Drive_Path(path) && path.size() == 3;
  if (root) {
    name += L'*';
  } else if (name.back() == L'\\') {
    name.pop_back();
  }
  if (!root) {
    // For one name without wildcards, the attribute query finds exactly the
    // entry the directory search would (short names included), at a fraction
    // of its cost.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(Long_Form(name).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    return visible(data.dwFileAttributes);
  }
  WIN32_FIND_DATAW fd{};
  Find_Handle find(::FindFirstFileExW(name.c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0));
  if (!find) return std::nullopt;
  // A drive root is there when it holds a visible entry; it is a folder.
  do {
    const std::wstring_view entry = fd.cFileName;
    if (entry != L"." && entry != L".." && Visible(fd)) return DWORD{FILE_ATTRIBUTE_DIRECTORY};
  } while (::FindNextFileW(find.Get(), &fd));
  return std::nullopt;
}

bool File_Exists(const std::wstring& path) {
  std::wstring name = path;
  if (!name.empty() && name.back() == L'\\') name.pop_back();
  if (name.empty() || name.find(L'\0') != std::wstring::npos) return false;
  File_Handle h(::CreateFileW(Long_Form(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  // Device names (CON, NUL, COM1) open too but are no files.
  return h && ::GetFileType(h.Get()) == FILE_TYPE_DISK;
}

bool Entry_Exists(const std::wstring& path) {
  return path.find(L'\0') == std::wstring::npos &&
         ::GetFileAttributesW(Long_Form(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool Disguised_Exists(const std::wstring& record) { return Entry_Exists(record + std::wstring(kDisguise_Suffix)); }

Disguise_Result Disguise_Folder(const Data_Files& files, const std::wstring& given, const Tell_Fn& tell,
                                Rule_Copy copy) {
  // Told only once the folder's handles are closed: while a notice waits
  // for the user, every other program opens the folder as it likes.
  std::wstring notice;
  const Disguise_Result result = Disguise_Held(files, given, copy, notice);
  if (!notice.empty()) Tell(tell, notice);
  return result;
}

Release_Run::Release_Run() : state_(new Release_Run_State) {
  if (!Current_Release_Run()) Current_Release_Run() = state_;
}

Release_Run::~Release_Run() {
  if (Current_Release_Run() == state_) Current_Release_Run() = nullptr;
  delete state_;
}

int Release_From_Records(const Data_Files& files, const std::vector<Record>& records, const std::wstring& entry,
                         const Tell_Fn& tell, std::optional<std::wstring>& remove) {
  remove.reset();
  for (const Record& r : records) {
    if (!r.text || *r.text != entry) continue;
    // A folder that stays disguised keeps its records.
    const Release_Done done = Release_Rename(files, entry + std::wstring(kDisguise_Suffix), entry);
    if (!done.renamed) {
      Tell(tell, done.notice);
      return kRelease_Found;
    }
    // Another drive's folder of its name was at its path: its own volume,
    // mounted elsewhere, still holds the record's folder.
    if (!Held_Elsewhere(files, entry)) remove = entry;
    return kRelease_Renamed;
  }
  // Shown at a place of its volume that its record does not name: a drive
  // under another letter, or one of two drives with one serial. The record
  // stays while another place still holds its folder.
  if (const auto shown = Record_Shown_At(files, records, entry)) {
    const Release_Done done = Release_Rename(files, entry + std::wstring(kDisguise_Suffix), entry);
    if (!done.renamed) {
      Tell(tell, done.notice);
      return kRelease_Found;
    }
    if (shown->only_place) remove = shown->record;
    return kRelease_Renamed;
  }
  return kRelease_Nothing;
}

int Release_Listed(const Data_Files& files, const std::wstring& entry, const Tell_Fn& tell) {
  auto kept = Read_Records_Kept(files.list, Disguised_Exists);
  if (!kept) {
    // No list file: nothing was ever disguised from here. One that is there
    // but cannot be read leaves the folder disguised, and the user must know.
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) Tell(tell, Release_Failed_Text(entry, error));
    return kRelease_Nothing;
  }
  std::optional<std::wstring> remove;
  const int state = Release_From_Records(files, **kept, entry, tell, remove);
  if (remove) {
    // The records just read are the list: it is rewritten from them, as
    // Remove_ListEntry would after a read of its own.
    const std::wstring& gone = *remove;
    const Rewrite_Result removed = Rewrite_Kept_Records(
        files, std::move(*kept), [&gone](const Record& r) { return r.text != gone && r.other != gone; });
    if (removed != Rewrite_Result::Rewritten) {
      DWORD error = ::GetLastError();
      if (error == ERROR_SUCCESS) error = ERROR_WRITE_FAULT;
      Tell(tell, Record_Not_Removed_Text(gone, files.list, error));
    }
  }
  return state;
}

int Release_ByPath(const Data_Files& files, const std::wstring& path, const Ask_Fn& ask, const Tell_Fn& tell) {
  int state = kRelease_Nothing;
  std::wstring released;
  if (File_Exists(files.list)) {
    if (auto records = Read_Record_File(files.list, Disguised_Exists)) {
      for (const Record& r : *records) {
        if (!r.text || *r.text + std::wstring(kDisguise_Suffix) != path) continue;
        state = kRelease_Found;
        if (!ask(L"ﾌｫﾙﾀﾞ名 : " + *r.text + L"\r" + L"の偽装を解除しますか？")) continue;
        const Release_Done done = Release_Rename(files, path, *r.text);
        if (done.renamed) {
          state = kRelease_Renamed;
          released = *r.text;
        } else {
          Tell(tell, done.notice);
        }
        break;
      }
    }
  }
  if (state == kRelease_Renamed) {
    Remove_Released(files, released, tell);
  } else if (state == kRelease_Nothing && Cp932_Can_Hold(path)) {
    // A release renames in place, never out of a parent folder.
    const std::wstring name = Released_Name(path);
    if (name == path) {
      Tell(tell, L"このﾌｫﾙﾀﾞは偽装されていません。\r" + path);
      return state;
    }
    if (ask(L"ReName : ﾌｫﾙﾀﾞ名 : " + name + L"\r" + L"の偽装を解除しますか？")) {
      const Release_Done done = Release_Rename(files, path, name);
      if (!done.renamed) Tell(tell, done.notice);
    }
  }
  return state;
}

Rewrite_Result Remove_ListEntry(const Data_Files& files, const std::wstring& entry) {
  // A record read in either encoding is the entry's: its folder may be
  // renamed back already, and then no existence test tells the two apart.
  return Rewrite_List(
      files, [&entry](const Record& r) { return r.text != entry && r.other != entry; }, Disguised_Exists);
}

std::vector<std::wstring> Listed_Folders(const Data_Files& files, const Tell_Fn& tell, const Tell_Fn& told_moved) {
  std::vector<std::wstring> out;
  const auto records = Read_Records_Kept(files.list, Disguised_Exists);
  if (!records) {
    // No list file: nothing disguised yet.
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) Tell(tell, List_Unreadable_Text(files.list, error));
    return out;
  }
  return Listed_With_Volumes(files, **records, told_moved);
}

}  // namespace tavrin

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
#include "shared/system_error.h"

namespace tavrin {

namespace {

constexpr DWORD kAttr_Hidden_Folder = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN;          // 18
constexpr DWORD kAttr_System_Folder = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM;          // 20
constexpr DWORD kAttr_Hidden_System_Folder = kAttr_Hidden_Folder | FILE_ATTRIBUTE_SYSTEM;         // 22

std::wstring Upper(std::wstring_view text) {
  std::wstring out(text);
  if (!out.empty()) ::CharUpperBuffW(out.data(), static_cast<DWORD>(out.size()));
  return out;
}

bool Starts_With(std::wstring_view text, std::wstring_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

bool Is_Drive_Root(std::wstring_view path) { return path.size() == 3 && path[1] == L':' && path[2] == L'\\'; }

bool Visible(const WIN32_FIND_DATAW& fd) {
  return !(fd.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
}

// Rules 2 to 4: the whole attribute word, not single bits.
Refusal Attribute_Rule(DWORD attrs) {
  switch (attrs) {
    case kAttr_Hidden_Folder: return Refusal::Hidden;
    case kAttr_System_Folder: return Refusal::System;
    case kAttr_Hidden_System_Folder: return Refusal::Hidden_System;
    default: return Refusal::None;
  }
}

bool Same_Ignoring_Case(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() && ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                                        static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::wstring_view Without_Trailing_Backslashes(std::wstring_view path) {
  while (path.size() > 1 && path.back() == L'\\') path.remove_suffix(1);
  return path;
}

// True when `folder` is `path` or lies below it, level by level and in any
// letter case: C:\Users holds C:\Users\bob\AppData, C:\Use does not.
bool Holds_Folder(std::wstring_view path, std::wstring_view folder) {
  path = Without_Trailing_Backslashes(path);
  folder = Without_Trailing_Backslashes(folder);
  if (path.empty() || folder.size() < path.size()) return false;
  if (!Same_Ignoring_Case(folder.substr(0, path.size()), path)) return false;
  return folder.size() == path.size() || folder[path.size()] == L'\\';
}

// The folders the rules protect, each as given and, when it opens, as its
// final path.
struct Guarded {
  std::vector<std::wstring> program;
  std::vector<std::wstring> data;
};

void Add_With_Final(std::vector<std::wstring>& out, const std::wstring& folder) {
  if (folder.empty()) return;
  out.push_back(folder);
  if (auto final_path = Final_Path(folder); final_path && *final_path != folder) out.push_back(std::move(*final_path));
}

Guarded Guard(const std::wstring& program_folder, const std::wstring& data_folder) {
  Guarded g;
  Add_With_Final(g.program, program_folder);
  Add_With_Final(g.data, data_folder);
  return g;
}

// Rules 5 to 9 and the data folder; `check_length` for rule 8, `fold_case`
// for rule 9. `programs` are the program's folder's spellings rule 9 reads.
Refusal Text_Rules(const std::wstring& path, const std::vector<std::wstring>& programs, const Guarded& guarded,
                   bool check_length, bool fold_case) {
  // A device path no plain form stands for names what no text rule can read.
  if (Is_Device_Path(path)) return Refusal::Device_Path;
  if (Upper(path.substr(0, 10)) == L"C:\\WINDOWS") return Refusal::Windows_Folder;
  if (path.size() == 3) return Refusal::Drive_Root;
  if (path.size() > 3 && Upper(path.substr(3, 8)) == L"RECYCLED") return Refusal::Recycled;
  if (check_length && path.size() + kDisguise_Suffix.size() > 255) return Refusal::Too_Long;
  for (const std::wstring& program : programs) {
    if (fold_case ? Starts_With(Upper(program), Upper(path)) : Starts_With(program, path))
      return Refusal::Program_Folder;
  }
  // The list and the password would vanish into a disguised folder, and a
  // new data folder at its plain name would keep it from being released.
  for (const std::wstring& data : guarded.data) {
    if (Holds_Folder(path, data)) return Refusal::Data_Folder;
  }
  return Refusal::None;
}

// The text rules once more on the folder's final path, when a junction or
// symbolic link on the way makes it another folder than the spelling reads
// (not only another letter case): the rename works on the folder the final
// path names. Rule 9 is compared in any case there, against the program's
// folder as given and as its final path.
Refusal Final_Path_Rules(const std::wstring& path, const Guarded& guarded) {
  const std::optional<std::wstring> final_path = Final_Path(path);
  if (!final_path || Same_Ignoring_Case(*final_path, path)) return Refusal::None;
  return Text_Rules(*final_path, guarded.program, guarded, false, true);
}

// One copy of the rules over the folder at `path` and, when given, the
// folder `opened` is open on: its attributes, its present path's text and
// its identity. Nothing only for the window copy's quiet end, which a
// rename never takes (`for_rename`): it goes on with the text rules.
std::optional<Refusal> Rules_Of(Rule_Copy copy, const std::wstring& path, HANDLE opened,
                                const std::wstring& program_folder, const std::wstring& data_folder,
                                bool for_rename) {
  const bool window = copy == Rule_Copy::Window;
  if (window && Is_Disguised(path)) return Refusal::Already_Disguised;
  const DWORD attrs = path.find(L'\0') == std::wstring::npos ? ::GetFileAttributesW(Long_Form(path).c_str())
                                                             : INVALID_FILE_ATTRIBUTES;
  if (attrs == INVALID_FILE_ATTRIBUTES && window && !for_rename) return std::nullopt;
  if (attrs != INVALID_FILE_ATTRIBUTES) {
    if (Refusal r = Attribute_Rule(attrs); r != Refusal::None) return r;
  }
  std::optional<Folder_Identity> held;
  if (opened) {
    held = Identity_Of(opened);
    if (held) {
      if (Refusal r = Attribute_Rule(held->attributes); r != Refusal::None) return r;
    }
  }
  const Guarded guarded = Guard(program_folder, data_folder);
  const bool check_length = window || !Is_Disguised(path);
  if (Refusal r = Text_Rules(path, {program_folder}, guarded, check_length, !window); r != Refusal::None) return r;
  // The form Windows puts the path in before it opens it: trailing dots and
  // blanks gone, "." and ".." levels resolved ("...\Tavrin." is the data
  // folder, also before it exists).
  if (!Is_Device_Path(path)) {
    if (const auto full = Full_Path(path); full && *full != path) {
      if (Refusal r = Text_Rules(*full, {program_folder}, guarded, false, !window); r != Refusal::None) return r;
    }
  }
  if (Refusal r = Final_Path_Rules(path, guarded); r != Refusal::None) return r;
  if (opened) {
    if (const auto now = Final_Path_Of(opened); now && !Same_Ignoring_Case(*now, path)) {
      if (Refusal r = Text_Rules(*now, guarded.program, guarded, false, true); r != Refusal::None) return r;
    }
  }
  return Identity_Refusal(path, opened, program_folder, data_folder);
}

bool Names_Fit_Code_Page(const std::wstring& from, const std::wstring& to) {
  // A name the code page cannot hold could never be recorded or found again.
  if (Cp932_Can_Hold(from) && Cp932_Can_Hold(to)) return true;
  ::SetLastError(ERROR_NO_UNICODE_TRANSLATION);
  return false;
}

// The rename of a release: `from` to `to` in the same parent folder, through
// the handle the folder was judged by; a folder the rules guard is never
// renamed (`refused` tells which rule). False, with GetLastError's value
// set, when the folder keeps its name.
bool Release_Rename(const Data_Files& files, const std::wstring& from, const std::wstring& to, Refusal& refused) {
  refused = Refusal::None;
  if (!Names_Fit_Code_Page(from, to)) return false;
  const File_Handle folder = Open_For_Rename(from);
  if (!folder) return false;
  refused = Identity_Refusal(from, folder.Get(), Program_Folder(), files.folder);
  if (refused != Refusal::None) return false;
  After_Judgement(from);
  // A scanner or indexer looking into the folder holds it for a moment; one
  // that has a file inside it open makes the rename say access denied.
  return Rename_Open_Folder(folder.Get(), from, Last_Level(to));
}

// Tells a release's rename that failed: the rule that refused it, or the
// system's reason.
void Tell_Release_Failed(const Tell_Fn& tell, const std::wstring& from, const std::wstring& to, Refusal refused) {
  if (!tell) return;
  if (refused != Refusal::None) {
    tell(Refusal_Text(refused, from));
    return;
  }
  const DWORD error = ::GetLastError();
  tell(Release_Failed_Text(to, error));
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

}  // namespace

bool Is_Disguised(std::wstring_view path) { return path.find(L".{") != std::wstring_view::npos; }

std::wstring Cut_Before_Marker(std::wstring_view path) { return std::wstring(path.substr(0, path.find(L".{"))); }

std::wstring Released_Name(std::wstring_view path) {
  const size_t slash = path.find_last_of(L'\\');
  const size_t start = slash == std::wstring_view::npos ? 0 : slash + 1;
  const std::wstring_view level = path.substr(start);
  if (level.size() > kDisguise_Suffix.size() &&
      Same_Ignoring_Case(level.substr(level.size() - kDisguise_Suffix.size()), kDisguise_Suffix))
    return std::wstring(path.substr(0, path.size() - kDisguise_Suffix.size()));
  // A level that is nothing but the marker and what follows has no name to go back to.
  const size_t marker = level.find(L".{");
  if (marker == std::wstring_view::npos || marker == 0) return std::wstring(path);
  return std::wstring(path.substr(0, start + marker));
}

std::optional<std::wstring> Final_Path(const std::wstring& path) {
  if (path.empty() || path.find(L'\0') != std::wstring::npos) return std::nullopt;
  // Attributes only: another program's hold without sharing does not stop it.
  File_Handle h(::CreateFileW(Long_Form(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h) return std::nullopt;
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetFinalPathNameByHandleW(h.Get(), buf.data(), static_cast<DWORD>(buf.size()), VOLUME_NAME_DOS);
    if (n == 0) return std::nullopt;
    if (n < buf.size()) {
      buf.resize(n);
      break;
    }
    buf.assign(n, L'\0');
  }
  // The system answers "\\?\C:\..." or "\\?\UNC\...".
  return Reduce_Device_Path(buf);
}

bool Path_Exists(const std::wstring& path) {
  if (path.empty() || path.find_first_of(L"*?") != std::wstring::npos) return false;
  if (path.find(L'\0') != std::wstring::npos) return false;
  std::wstring name = path;
  const bool root = Is_Drive_Root(path);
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
    if (!::GetFileAttributesExW(Long_Form(name).c_str(), GetFileExInfoStandard, &data)) return false;
    return (data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0;
  }
  WIN32_FIND_DATAW fd{};
  Find_Handle find(::FindFirstFileExW(name.c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0));
  if (!find) return false;
  do {
    const std::wstring_view entry = fd.cFileName;
    if (entry != L"." && entry != L".." && Visible(fd)) return true;
  } while (::FindNextFileW(find.Get(), &fd));
  return false;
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

std::wstring Refusal_Text(Refusal refusal, const std::wstring& path) {
  const wchar_t* message = nullptr;
  switch (refusal) {
    case Refusal::None: return std::wstring();
    case Refusal::Already_Disguised: return L"このﾌｫﾙﾀﾞはすでに偽装されています。";
    case Refusal::Hidden: message = L"隠し属性ﾌｫﾙﾀﾞは指定できません。"; break;
    case Refusal::System: message = L"ｼｽﾃﾑ属性ﾌｫﾙﾀﾞは指定できません。"; break;
    case Refusal::Hidden_System: message = L"隠し属性とｼｽﾃﾑ属性ﾌｫﾙﾀﾞは指定できません。"; break;
    case Refusal::Windows_Folder: message = L"Windowsﾌｫﾙﾀﾞは指定できません。"; break;
    case Refusal::Drive_Root: message = L"ﾙｰﾄﾃﾞｨﾚｸﾄﾘｰは指定できません。"; break;
    case Refusal::Recycled: message = L"Recycledﾌｫﾙﾀﾞは指定できません。"; break;
    case Refusal::Too_Long: message = L"指定したﾌｫﾙﾀﾞのﾊﾟｽが長すぎます。"; break;
    case Refusal::Program_Folder:
    case Refusal::Data_Folder: message = L"このｿﾌﾄを含む上位ﾌｫﾙﾀﾞは指定できません。"; break;
    case Refusal::Device_Path:
      // The device forms that name no drive-letter folder; the way out follows the path.
      return L"ﾃﾞﾊﾞｲｽ ﾊﾟｽ (\\\\?\\、\\\\.\\、\\??\\ で始まり、ﾌｫﾙﾀﾞのﾊﾟｽに直せないもの) は指定できません。\r" +
             path + L"\rﾄﾞﾗｲﾌﾞ文字で始まるﾊﾟｽ (C:\\... など) で指定してください。";
  }
  return std::wstring(message) + L"\r" + path;
}

Refusal Check_CmdLine_Rules(const std::wstring& path, const std::wstring& program_folder,
                            const std::wstring& data_folder) {
  return *Rules_Of(Rule_Copy::Command_Line, path, nullptr, program_folder, data_folder, false);
}

std::optional<Refusal> Check_Window_Rules(const std::wstring& path, const std::wstring& program_folder,
                                          const std::wstring& data_folder) {
  return Rules_Of(Rule_Copy::Window, path, nullptr, program_folder, data_folder, false);
}

std::wstring Failure_Reason_Text(const std::wstring& path, DWORD error) {
  // The system's "no mapping for the Unicode character" tells a user nothing:
  // the characters are named instead.
  if (error == ERROR_NO_UNICODE_TRANSLATION) {
    const std::wstring unwritable = Cp932_Unwritable(path);
    if (!unwritable.empty())
      return L"一覧ﾌｧｲﾙ (ｼﾌﾄJIS) に書けない文字 : " + unwritable +
             L"\rこれらの文字を含まない名前にﾌｫﾙﾀﾞ名を変えてから、もう一度指定してください。";
  }
  return System_Error_Text(error);
}

std::wstring Record_Failed_Text(const std::wstring& path, const std::wstring& list, DWORD error) {
  return L"一覧ﾌｧｲﾙに記録できないため、ﾌｫﾙﾀﾞを偽装できませんでした。\r" + path + L"\r一覧ﾌｧｲﾙ : " + list +
         L"\r" + Failure_Reason_Text(path, error);
}

std::wstring Disguise_Failed_Text(const std::wstring& path, DWORD error) {
  return L"ﾌｫﾙﾀﾞを偽装できませんでした。\r" + path + L"\r" + Failure_Reason_Text(path, error);
}

std::wstring Release_Failed_Text(const std::wstring& path, DWORD error) {
  return L"ﾌｫﾙﾀﾞの偽装を解除できませんでした。\r" + path + L"\r" + Failure_Reason_Text(path, error);
}

std::wstring Record_Not_Removed_Text(const std::wstring& path, const std::wstring& list, DWORD error) {
  return L"ﾌｫﾙﾀﾞの偽装は解除しましたが、一覧ﾌｧｲﾙから記録を消せませんでした。\r" + path + L"\r一覧ﾌｧｲﾙ : " + list +
         L"\r" + System_Error_Text(error);
}

std::wstring Unrecordable_Path_Text(const std::wstring& path) {
  return L"一覧ﾌｧｲﾙの文字ｺｰﾄﾞ (ｼﾌﾄJIS) で表せない文字を含むﾌｫﾙﾀﾞ名は扱えません。\r" + path + L"\r" +
         Failure_Reason_Text(path, ERROR_NO_UNICODE_TRANSLATION);
}

Disguise_Result Disguise_Folder(const Data_Files& files, const std::wstring& path, const Tell_Fn& tell,
                                Rule_Copy copy) {
  // Whatever chose the path (the folder browser, the history, the command
  // line), the folder is judged here, on the handle it is renamed through.
  const File_Handle folder = Open_For_Rename(path);
  const DWORD open_error = folder ? ERROR_SUCCESS : ::GetLastError();
  const Refusal refused =
      *Rules_Of(copy, path, folder ? folder.Get() : nullptr, Program_Folder(), files.folder, true);
  if (refused != Refusal::None) {
    Tell(tell, Refusal_Text(refused, path));
    return Disguise_Result::Refused;
  }
  After_Judgement(path);
  // No record, no rename: a disguised folder the list does not name could not
  // be found again from the program.
  if (!Append_Record(files.list, path)) {
    // A step that failed without saying why still counts as a failed write.
    DWORD error = ::GetLastError();
    if (error == ERROR_SUCCESS) error = ERROR_WRITE_FAULT;
    Tell(tell, Record_Failed_Text(path, files.list, error));
    return Disguise_Result::Record_Failed;
  }
  // Known before the rename, so that a record whose rename failed is known
  // gone at the closing, and a disguised one followed to another letter.
  Remember_Volume(files, path);
  const std::wstring disguised = path + std::wstring(kDisguise_Suffix);
  if (!folder || !Names_Fit_Code_Page(path, disguised) ||
      !Rename_Open_Folder(folder.Get(), path, Last_Level(disguised))) {
    const DWORD error = folder ? ::GetLastError() : open_error;
    Tell(tell, Disguise_Failed_Text(path, error));
    return Disguise_Result::Rename_Failed;
  }
  return Disguise_Result::Disguised;
}

int Release_Listed(const Data_Files& files, const std::wstring& entry, const Tell_Fn& tell) {
  auto records = Read_Record_File(files.list, Disguised_Exists);
  if (!records) {
    // No list file: nothing was ever disguised from here. One that is there
    // but cannot be read leaves the folder disguised, and the user must know.
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) Tell(tell, Release_Failed_Text(entry, error));
    return kRelease_Nothing;
  }
  for (const Record& r : *records) {
    if (!r.text || *r.text != entry) continue;
    // A folder that stays disguised keeps its records.
    Refusal refused = Refusal::None;
    if (!Release_Rename(files, entry + std::wstring(kDisguise_Suffix), entry, refused)) {
      Tell_Release_Failed(tell, entry + std::wstring(kDisguise_Suffix), entry, refused);
      return kRelease_Found;
    }
    // Another drive's folder of its name was at its path: its own volume,
    // mounted elsewhere, still holds the record's folder.
    if (!Held_Elsewhere(files, entry)) Remove_Released(files, entry, tell);
    return kRelease_Renamed;
  }
  // Shown at a place of its volume that its record does not name: a drive
  // under another letter, or one of two drives with one serial. The record
  // stays while another place still holds its folder.
  if (const auto shown = Record_Shown_At(files, *records, entry)) {
    Refusal refused = Refusal::None;
    if (!Release_Rename(files, entry + std::wstring(kDisguise_Suffix), entry, refused)) {
      Tell_Release_Failed(tell, entry + std::wstring(kDisguise_Suffix), entry, refused);
      return kRelease_Found;
    }
    if (shown->only_place) Remove_Released(files, shown->record, tell);
    return kRelease_Renamed;
  }
  return kRelease_Nothing;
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
        Refusal refused = Refusal::None;
        if (Release_Rename(files, path, *r.text, refused)) {
          state = kRelease_Renamed;
          released = *r.text;
        } else {
          Tell_Release_Failed(tell, path, *r.text, refused);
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
    Refusal refused = Refusal::None;
    if (ask(L"ReName : ﾌｫﾙﾀﾞ名 : " + name + L"\r" + L"の偽装を解除しますか？") &&
        !Release_Rename(files, path, name, refused))
      Tell_Release_Failed(tell, path, name, refused);
  }
  return state;
}

Rewrite_Result Remove_ListEntry(const Data_Files& files, const std::wstring& entry) {
  // A record read in either encoding is the entry's: its folder may be
  // renamed back already, and then no existence test tells the two apart.
  return Rewrite_List(
      files, [&entry](const Record& r) { return r.text != entry && r.other != entry; }, Disguised_Exists);
}

std::wstring List_Unreadable_Text(const std::wstring& list, DWORD error) {
  return Failure_Notice(L"一覧ﾌｧｲﾙを読めないため、偽装したﾌｫﾙﾀﾞを一覧に表示できません。", list, error) + L"\r" +
         kText_Close_Holder;
}

std::vector<std::wstring> Listed_Folders(const Data_Files& files, const Tell_Fn& tell, const Tell_Fn& told_moved) {
  std::vector<std::wstring> out;
  auto records = Read_Record_File(files.list, Disguised_Exists);
  if (!records) {
    // No list file: nothing disguised yet.
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) Tell(tell, List_Unreadable_Text(files.list, error));
    return out;
  }
  return Listed_With_Volumes(files, *records, told_moved);
}

}  // namespace tavrin

#include "core/disguise.h"

#include <windows.h>

#include "shared/codepage.h"
#include "shared/handles.h"
#include "shared/long_path.h"
#include "shared/retry.h"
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

// Rules 5 to 9; `check_length` for rule 8, `fold_case` for rule 9.
Refusal Text_Rules(const std::wstring& path, const std::wstring& program_folder, bool check_length, bool fold_case) {
  if (Upper(path.substr(0, 10)) == L"C:\\WINDOWS") return Refusal::Windows_Folder;
  if (path.size() == 3) return Refusal::Drive_Root;
  if (path.size() > 3 && Upper(path.substr(3, 8)) == L"RECYCLED") return Refusal::Recycled;
  if (check_length && path.size() + kDisguise_Suffix.size() > 255) return Refusal::Too_Long;
  if (fold_case ? Starts_With(Upper(program_folder), Upper(path)) : Starts_With(program_folder, path))
    return Refusal::Program_Folder;
  return Refusal::None;
}

// False, with GetLastError's value set, when the folder keeps its name.
bool Rename(const std::wstring& from, const std::wstring& to) {
  // A name the code page cannot hold could never be recorded or found again.
  if (!Cp932_Can_Hold(from) || !Cp932_Can_Hold(to)) {
    ::SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return false;
  }
  // A scanner or indexer looking into the folder holds it for a moment.
  const std::wstring long_from = Long_Form(from);
  const std::wstring long_to = Long_Form(to);
  return Retry_While_Busy([&] { return ::MoveFileW(long_from.c_str(), long_to.c_str()) != FALSE; });
}

void Tell(const Tell_Fn& tell, const std::wstring& notice) {
  if (tell) tell(notice);
}

}  // namespace

bool Is_Disguised(std::wstring_view path) { return path.find(L".{") != std::wstring_view::npos; }

std::wstring Cut_Before_Marker(std::wstring_view path) { return std::wstring(path.substr(0, path.find(L".{"))); }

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
    case Refusal::Program_Folder: message = L"このｿﾌﾄを含む上位ﾌｫﾙﾀﾞは指定できません。"; break;
  }
  return std::wstring(message) + L"\r" + path;
}

Refusal Check_CmdLine_Rules(const std::wstring& path, const std::wstring& program_folder) {
  const DWORD attrs = path.find(L'\0') == std::wstring::npos ? ::GetFileAttributesW(Long_Form(path).c_str())
                                                             : INVALID_FILE_ATTRIBUTES;
  if (attrs != INVALID_FILE_ATTRIBUTES) {
    if (Refusal r = Attribute_Rule(attrs); r != Refusal::None) return r;
  }
  return Text_Rules(path, program_folder, !Is_Disguised(path), true);
}

std::optional<Refusal> Check_Window_Rules(const std::wstring& path, const std::wstring& program_folder) {
  if (Is_Disguised(path)) return Refusal::Already_Disguised;
  const DWORD attrs = path.find(L'\0') == std::wstring::npos ? ::GetFileAttributesW(Long_Form(path).c_str())
                                                             : INVALID_FILE_ATTRIBUTES;
  if (attrs == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  if (Refusal r = Attribute_Rule(attrs); r != Refusal::None) return r;
  return Text_Rules(path, program_folder, true, false);
}

std::wstring Record_Failed_Text(const std::wstring& path, const std::wstring& list, DWORD error) {
  return L"一覧ﾌｧｲﾙに記録できないため、ﾌｫﾙﾀﾞを偽装できませんでした。\r" + path + L"\r一覧ﾌｧｲﾙ : " + list +
         L"\r" + System_Error_Text(error);
}

std::wstring Disguise_Failed_Text(const std::wstring& path, DWORD error) {
  return Failure_Notice(L"ﾌｫﾙﾀﾞを偽装できませんでした。", path, error);
}

std::wstring Release_Failed_Text(const std::wstring& path, DWORD error) {
  return Failure_Notice(L"ﾌｫﾙﾀﾞの偽装を解除できませんでした。", path, error);
}

std::wstring Unrecordable_Path_Text(const std::wstring& path) {
  return Failure_Notice(L"一覧ﾌｧｲﾙの文字ｺｰﾄﾞ (ｼﾌﾄJIS) で表せない文字を含むﾌｫﾙﾀﾞ名は扱えません。", path,
                        ERROR_NO_UNICODE_TRANSLATION);
}

Disguise_Result Disguise_Folder(const Data_Files& files, const std::wstring& path, const Tell_Fn& tell) {
  // No record, no rename: a disguised folder the list does not name could not
  // be found again from the program.
  if (!Append_Record(files.list, path)) {
    // A step that failed without saying why still counts as a failed write.
    DWORD error = ::GetLastError();
    if (error == ERROR_SUCCESS) error = ERROR_WRITE_FAULT;
    Tell(tell, Record_Failed_Text(path, files.list, error));
    return Disguise_Result::Record_Failed;
  }
  if (!Rename(path, path + std::wstring(kDisguise_Suffix))) {
    const DWORD error = ::GetLastError();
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
    if (!Rename(entry + std::wstring(kDisguise_Suffix), entry)) {
      const DWORD error = ::GetLastError();
      Tell(tell, Release_Failed_Text(entry, error));
      return kRelease_Found;
    }
    Remove_ListEntry(files, entry);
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
        if (Rename(path, *r.text)) {
          state = kRelease_Renamed;
          released = *r.text;
        } else {
          const DWORD error = ::GetLastError();
          Tell(tell, Release_Failed_Text(*r.text, error));
        }
        break;
      }
    }
  }
  if (state == kRelease_Renamed) {
    Remove_ListEntry(files, released);
  } else if (state == kRelease_Nothing && Cp932_Can_Hold(path)) {
    const std::wstring name = Cut_Before_Marker(path);
    if (ask(L"ReName : ﾌｫﾙﾀﾞ名 : " + name + L"\r" + L"の偽装を解除しますか？") && !Rename(path, name)) {
      const DWORD error = ::GetLastError();
      Tell(tell, Release_Failed_Text(name, error));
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

std::vector<std::wstring> Listed_Folders(const Data_Files& files) {
  std::vector<std::wstring> out;
  if (!File_Exists(files.list)) return out;
  auto records = Read_Record_File(files.list, Disguised_Exists);
  if (!records) return out;
  for (const Record& r : *records) {
    if (r.text && Path_Exists(*r.text + std::wstring(kDisguise_Suffix))) out.push_back(*r.text);
  }
  return out;
}

}  // namespace tavrin

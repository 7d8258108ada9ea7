#include "core/rules.h"

#include "core/disguise.h"
#include "core/folder_guard.h"
#include "shared/device_path.h"
#include "shared/folder_handle.h"
#include "shared/long_path.h"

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

// Rules 2 to 4: the whole attribute word, not single bits.
Refusal Attribute_Rule(DWORD attrs) {
  switch (attrs) {
    case kAttr_Hidden_Folder: return Refusal::Hidden;
    case kAttr_System_Folder: return Refusal::System;
    case kAttr_Hidden_System_Folder: return Refusal::Hidden_System;
    default: return Refusal::None;
  }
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
    if (Holds_Path(path, data)) return Refusal::Data_Folder;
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
  if (!final_path || Same_Path_Text(*final_path, path)) return Refusal::None;
  return Text_Rules(*final_path, guarded.program, guarded, false, true);
}

}  // namespace

std::optional<Refusal> Judge_Rules(Rule_Copy copy, const std::wstring& path, HANDLE opened,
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
    if (const auto now = Final_Path_Of(opened); now && !Same_Path_Text(*now, path)) {
      if (Refusal r = Text_Rules(*now, guarded.program, guarded, false, true); r != Refusal::None) return r;
    }
  }
  return Identity_Refusal(path, opened, program_folder, data_folder);
}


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
    case Refusal::Unsound_Path:
      return L"ﾌｫﾙﾀﾞのﾊﾟｽとして読めないため、指定できません。\r" + path +
             L"\rﾄﾞﾗｲﾌﾞ文字から始まるﾌｫﾙﾀﾞのﾊﾟｽ (C:\\... など) で指定してください。";
    case Refusal::File_Named: return L"ﾌｧｲﾙ名は指定できません。\r" + path + L"\rﾌｫﾙﾀﾞ名で指定してください。";
    case Refusal::Device_Path:
      // The device forms that name no drive-letter folder; the way out follows the path.
      return L"ﾃﾞﾊﾞｲｽ ﾊﾟｽ (\\\\?\\、\\\\.\\、\\??\\ で始まり、ﾌｫﾙﾀﾞのﾊﾟｽに直せないもの) は指定できません。\r" +
             path + L"\rﾄﾞﾗｲﾌﾞ文字で始まるﾊﾟｽ (C:\\... など) で指定してください。";
  }
  return std::wstring(message) + L"\r" + path;
}

Refusal Refusal_Of(Path_Fault fault) {
  switch (fault) {
    case Path_Fault::None: return Refusal::None;
    case Path_Fault::Device_Path: return Refusal::Device_Path;
    case Path_Fault::Unsound: return Refusal::Unsound_Path;
    case Path_Fault::File: return Refusal::File_Named;
  }
  return Refusal::Unsound_Path;
}

Refusal Check_CmdLine_Rules(const std::wstring& path, const std::wstring& program_folder,
                            const std::wstring& data_folder) {
  return *Judge_Rules(Rule_Copy::Command_Line, path, nullptr, program_folder, data_folder, false);
}

std::optional<Refusal> Check_Window_Rules(const std::wstring& path, const std::wstring& program_folder,
                                          const std::wstring& data_folder) {
  return Judge_Rules(Rule_Copy::Window, path, nullptr, program_folder, data_folder, false);
}

}  // namespace tavrin

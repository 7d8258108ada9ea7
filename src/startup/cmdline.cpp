#include "startup/cmdline.h"

#include <windows.h>

#include "core/disguise.h"
#include "main_window/tavr_release_all.h"
#include "message/tavr_msg.h"
#include "shared/codepage.h"
#include "shared/device_path.h"
#include "shared/handles.h"
#include "shared/long_path.h"
#include "shared/own_path.h"
#include "shared/path_form.h"
#include "shared/tavr_b.h"
#include "shared/text.h"
#include "shared/ui.h"

namespace tavrin {

namespace {

bool Begins_With_Quote(const std::wstring& token) { return !token.empty() && token.front() == L'"'; }
bool Ends_With_Quote(const std::wstring& token) { return !token.empty() && token.back() == L'"'; }

// The name the directory search finds for `path` (its long name), skipping
// hidden and system entries as the existence test does; folders are found
// only when `folders` is set. A name is never a search pattern.
std::optional<std::wstring> Found_Name(const std::wstring& path, bool folders) {
  if (path.empty() || path.find_first_of(L"*?") != std::wstring::npos) return std::nullopt;
  WIN32_FIND_DATAW fd{};
  Find_Handle find(
      ::FindFirstFileExW(Long_Form(path).c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0));
  if (!find) return std::nullopt;
  if (fd.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) return std::nullopt;
  if (!folders && (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
  return std::wstring(fd.cFileName);
}

// The last level of `upto` as the path writes it: the text after its last
// backslash (after the drive's two characters when there is none).
std::wstring Level_Name(const std::wstring& upto) {
  const size_t slash = upto.find_last_of(L'\\');
  if (slash == std::wstring::npos) return upto.size() > 2 ? upto.substr(2) : std::wstring();
  return upto.substr(slash + 1);
}

// Appends a backslash and the level's long name, or the name as written when
// the search finds none (a hidden level, or the empty name after a trailing
// backslash), so that the result still names the same entry.
void Append_Level(std::wstring& result, const std::wstring& upto, bool folders) {
  const std::wstring written = Level_Name(upto);
  std::optional<std::wstring> found;
  if (!written.empty()) found = Found_Name(upto, folders);
  result += L'\\';
  result += found ? *found : written;
}

std::wstring File_Named_Text(const std::wstring& path) {
  return L"ﾌｧｲﾙ名は指定できません。\r" + path + L"\rﾌｫﾙﾀﾞ名で指定してください。処理を中断します。";
}

// True when an entry that is no folder stands at `path` (whether or not it
// opens now).
bool Names_File(const std::wstring& path) {
  const DWORD attrs = ::GetFileAttributesW(Long_Form(path).c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

// True when a record of the list names the disguised folder `path`.
bool Listed_As(const Data_Files& files, const std::wstring& path) {
  const auto records = Read_Record_File(files.list, Disguised_Exists);
  if (!records) return false;
  for (const Record& r : *records)
    if (r.text && *r.text + std::wstring(kDisguise_Suffix) == path) return true;
  return false;
}

}  // namespace

std::wstring Canonical_Path(const std::wstring& path) {
  return Canonical_Folder(path, Path_Source::Command_Line).path;
}

std::optional<std::wstring> Long_PathName(const std::wstring& given) {
  // A device spelling is read in its plain form, level by level.
  const std::optional<std::wstring> plain = Reduce_Device_Path(given);
  if (!plain) return std::nullopt;
  // A path typed relative to the current folder is made whole first: the
  // levels below are searched from its drive.
  const std::optional<std::wstring> full = Full_Path(*plain);
  if (!full) return std::nullopt;
  const std::wstring& path = *full;
  std::wstring result = path.substr(0, 2);
  for (size_t i = 3; i < path.size(); ++i) {
    if (path[i] == L'\\') Append_Level(result, path.substr(0, i), true);
  }
  const DWORD attrs = ::GetFileAttributesW(Long_Form(path).c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || path.find(L'\0') != std::wstring::npos) return std::nullopt;
  Append_Level(result, path, (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0);
  return result;
}

std::wstring Command_Line_Text(const wchar_t* full_command_line) {
  if (!full_command_line) return std::wstring();
  const wchar_t* p = full_command_line;
  // The program's name ends at its closing quote when it opens with one,
  // else at the first blank: the rule by which Windows reads argv[0].
  if (*p == L'"') {
    ++p;
    while (*p && *p != L'"') ++p;
    if (*p == L'"') ++p;
  } else {
    while (*p && *p != L' ' && *p != L'\t') ++p;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  return std::wstring(p);
}

void CmdLine_Parse(CmdLine_State& state, const std::wstring& text) {
  state.Arg_Tokens = Split_At(text, L' ');
  state.Arg_Paths.clear();
  state.Arg_Index = 0;
  state.Path_Count = 0;
  const auto& tokens = state.Arg_Tokens;
  const int last = static_cast<int>(tokens.size()) - 1;
  do {
    state.Arg_Paths.resize(static_cast<size_t>(state.Path_Count) + 1);
    std::wstring& path = state.Arg_Paths[static_cast<size_t>(state.Path_Count)];
    const std::wstring& token = tokens[static_cast<size_t>(state.Arg_Index)];
    if (!Begins_With_Quote(token)) {
      path = token;
    } else if (token.size() > 1 && Ends_With_Quote(token)) {
      path = token.substr(1, token.size() - 2);
    } else {
      std::wstring joined = token.substr(1) + L' ';
      ++state.Arg_Index;
      for (;;) {
        // The closing quote never came: the parse stops, nothing is set.
        if (state.Arg_Index > last) return;
        const std::wstring& next = tokens[static_cast<size_t>(state.Arg_Index)];
        if (Ends_With_Quote(next)) break;
        joined += next;
        joined += L' ';
        ++state.Arg_Index;
      }
      const std::wstring& closing = tokens[static_cast<size_t>(state.Arg_Index)];
      path = joined + closing.substr(0, closing.size() - 1);
    }
    ++state.Arg_Index;
    ++state.Path_Count;
  } while (state.Arg_Index <= last);

  if (state.Path_Count > 1) {
    state.Multi_Path = true;
    return;
  }
  std::wstring single = state.Arg_Paths[0];
  if (single.find(L'~') != std::wstring::npos) {
    std::optional<std::wstring> long_form = Long_PathName(single);
    if (!long_form) return;
    single = std::move(*long_form);
  }
  state.Target_Path = std::move(single);
}

bool Is_Release_All_Switch(const std::wstring& command_line) {
  const std::wstring text = Trim(command_line);
  const std::wstring_view word(kSwitch_Release_All);
  return text.size() == word.size() && ::CompareStringOrdinal(text.data(), static_cast<int>(text.size()), word.data(),
                                                              static_cast<int>(word.size()), TRUE) == CSTR_EQUAL;
}

CmdLine_Outcome CmdLine_Process(const Data_Files& files, const std::wstring& command_line) {
  if (Is_Release_All_Switch(command_line)) {
    Run_Release_All(files);
    return CmdLine_Outcome::Released_All;
  }
  CmdLine_State state;
  state.Multi_Path = false;
  state.Target_Path = command_line;
  CmdLine_Parse(state, std::wstring(state.Target_Path));
  if (state.Multi_Path) {
    Show_Notice(L"複数指定はできません。処理を中断します。", kMsg_Error);
    return CmdLine_Outcome::Several_Paths;
  }
  // A device spelling ("\\?\C:\x", "\\.\C:\x") names the folder of its
  // plain form, which every rule reads; any other device path is refused.
  const std::optional<std::wstring> plain = Reduce_Device_Path(state.Target_Path);
  if (!plain) {
    Show_Notice(Refusal_Text(Refusal::Device_Path, state.Target_Path), kMsg_Error);
    return CmdLine_Outcome::Refused;
  }
  // One canonical path for everything that follows: the rules, the
  // question, the record and the rename. A quote left open is no path: no
  // folder is named so, and nothing is made of it against the current
  // folder.
  const Canonical_Path_Form form = Canonical_Folder(*plain, Path_Source::Command_Line);
  if (form.fault == Path_Fault::Unsound && plain->find(L'"') != std::wstring::npos) return CmdLine_Outcome::Not_Found;
  state.Target_Path = form.path;
  const std::wstring& path = state.Target_Path;
  const Refusal refusal = Check_CmdLine_Rules(path, Program_Folder(), files.folder);
  if (refusal != Refusal::None) {
    Show_Notice(Refusal_Text(refusal, path), kMsg_Error);
    return CmdLine_Outcome::Refused;
  }
  // A name the list file's code page cannot hold could never be recorded or
  // found there: it is neither disguised nor released, and the user is told.
  if (Is_Disguised(path)) {
    // A release renames folders only.
    if (Names_File(path)) {
      Show_Notice(File_Named_Text(path), kMsg_Error);
      return CmdLine_Outcome::File_Named;
    }
    if (!Cp932_Can_Hold(path)) {
      Show_Error_Notice(Unrecordable_Path_Text(path));
      return CmdLine_Outcome::Unrecordable;
    }
    // A folder named at a drive's new letter: its record, still at the old
    // one, is put at the new place first, so that it is found in the list.
    // A long list is not walked when the path is listed as it is.
    if (!Listed_As(files, path)) Listed_Folders(files, {}, Show_Information_Notice);
    Release_ByPath(files, path, Ask_Question, Show_Error_Notice);
    return CmdLine_Outcome::Released;
  }
  if (File_Exists(path)) {
    Show_Notice(File_Named_Text(path), kMsg_Error);
    return CmdLine_Outcome::File_Named;
  }
  if (!Path_Exists(path)) return CmdLine_Outcome::Not_Found;
  if (!Cp932_Can_Hold(path)) {
    Show_Error_Notice(Unrecordable_Path_Text(path));
    return CmdLine_Outcome::Unrecordable;
  }
  if (!Ask_Question(L"ﾌｫﾙﾀﾞ名 : " + path + L"\r" + L"を偽装しますか？")) return CmdLine_Outcome::Declined;
  // A record or rename that failed is told.
  Disguise_Folder(files, path, Show_Error_Notice, Rule_Copy::Command_Line);
  return CmdLine_Outcome::Disguised;
}

}  // namespace tavrin

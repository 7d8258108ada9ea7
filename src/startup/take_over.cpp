#include "startup/take_over.h"

#include <windows.h>

#include <optional>
#include <set>

#include "core/record_file.h"
#include "shared/codepage.h"
#include "shared/file_bytes.h"
#include "shared/system_error.h"

namespace tavrin {

namespace {

constexpr const char* kState_Password = "*password";
constexpr const char* kState_Done = "*done";

// True only when nothing at all stands at `path`: a file that is there but
// cannot be looked at counts as present, so it is never written over.
bool Is_Absent_Error(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

bool Surely_Absent(const std::wstring& path) {
  if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  return Is_Absent_Error(::GetLastError());
}

// A record worth taking names a folder: a drive or UNC form (a device path
// is neither), without control characters. Junk read from a binary file or
// a mis-read encoding is left behind, since a record without a folder would
// stand in the list for good.
bool Reads_As_Path(const std::wstring& text) {
  for (const wchar_t c : text)
    if (c < 0x20 || c == 0x7F) return false;
  const auto letter = [](wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); };
  if (text.size() >= 3 && letter(text[0]) && text[1] == L':' && text[2] == L'\\') return true;
  if (text.size() < 5 || text[0] != L'\\' || text[1] != L'\\') return false;
  const size_t server_end = text.find(L'\\', 2);
  if (server_end == std::wstring::npos || server_end == 2 || server_end + 1 >= text.size()) return false;
  const std::wstring_view server(text.data() + 2, server_end - 2);
  if (server == L"." || server == L"?") return false;
  return text[server_end + 1] != L'\\';
}

// A UTF-16 file saved without its byte-order mark: a path's ASCII characters
// ("C:\", the quotes, CR LF) put a NUL in every other byte, while text in
// code page 932 holds no NUL at all. The mark it should have had, or nothing.
std::string_view Missing_Utf16_Mark(std::string_view bytes) {
  if (bytes.size() < 4 || bytes.size() % 2 != 0 || Encoding_Of(bytes) != Record_Encoding::Ansi) return {};
  size_t even = 0, odd = 0;
  for (size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] == '\0') ++(i % 2 ? odd : even);
  const size_t units = bytes.size() / 2;
  if (even == 0 && odd * 4 >= units) return "\xFF\xFE";
  if (odd == 0 && even * 4 >= units) return "\xFE\xFF";
  return {};
}

std::vector<Record> Older_Records(const std::string& bytes) {
  const std::string_view mark = Missing_Utf16_Mark(bytes);
  return mark.empty() ? Parse_Records(bytes) : Parse_Records(std::string(mark) + bytes);
}

// One file of a place: absent, or its bytes.
struct Source {
  std::wstring path;
  bool present = false;
  std::string bytes;
};

// Reads `path` unless it is surely absent; false, with the failure added,
// when it is there and cannot be read.
bool Read_Source(const std::wstring& path, Source& source, std::vector<Take_Over_Failure>& failures) {
  source.path = path;
  if (Surely_Absent(path)) return true;
  source.present = true;
  DWORD error = 0;
  auto bytes = Read_File_Bytes(path, error);
  if (!bytes) {
    // The open's "not found" settles what a look that was denied could not.
    if (Is_Absent_Error(error)) {
      source.present = false;
      return true;
    }
    failures.push_back({path, error});
    return false;
  }
  source.bytes = std::move(*bytes);
  return true;
}

// The records of `older` that `target` lacks, added after its own; false,
// with the failure added, when the target cannot be read or written.
bool Merge_Into(const Source& older, const std::wstring& target, const std::wstring& temp,
                std::vector<Take_Over_Failure>& failures) {
  if (!older.present) return true;
  std::string merged;
  std::set<std::string> seen;
  if (!Surely_Absent(target)) {
    DWORD error = 0;
    const auto own = Read_File_Bytes(target, error);
    if (!own && !Is_Absent_Error(error)) {
      failures.push_back({target, error});
      return false;
    }
    // The data folder's own records stay as every rewrite keeps them.
    if (own) {
      for (const Record& r : Parse_Records(*own))
        if (seen.insert(r.raw).second) Append_Line(merged, r.raw);
    }
  }
  bool added = false;
  for (const Record& r : Older_Records(older.bytes)) {
    if (!r.text || !Reads_As_Path(*r.text)) continue;
    if (seen.insert(r.raw).second) {
      Append_Line(merged, r.raw);
      added = true;
    }
  }
  if (!added) return true;
  if (Replace_File(target, temp, merged) != Replace_Result::Replaced) {
    failures.push_back({target, ::GetLastError()});
    return false;
  }
  return true;
}

struct State {
  std::set<std::wstring> places;  // the places whose files are in
  bool password = false;          // the password that counts is settled
  bool done = false;
  bool on_disk = false;           // the state file stands in the data folder
};

std::string State_Bytes(const State& state) {
  std::string out;
  for (const std::wstring& place : state.places) {
    if (const auto raw = To_Cp932(place)) Append_Line(out, *raw);
  }
  if (state.password) Append_Line(out, kState_Password);
  if (state.done) Append_Line(out, kState_Done);
  return out;
}

bool Write_State(const Data_Files& files, State& state, std::vector<Take_Over_Failure>& failures) {
  const std::wstring path = Take_Over_State_File(files);
  if (Replace_File(path, files.list_temp, State_Bytes(state)) != Replace_Result::Replaced) {
    failures.push_back({path, ::GetLastError()});
    return false;
  }
  state.on_disk = true;
  return true;
}

// The state as the data folder holds it; nothing, with the failure added,
// when the file is there and cannot be read.
std::optional<State> Read_State(const Data_Files& files, std::vector<Take_Over_Failure>& failures) {
  State state;
  Source source;
  if (!Read_Source(Take_Over_State_File(files), source, failures)) return std::nullopt;
  state.on_disk = source.present;
  for (const Record& r : Parse_Records(source.bytes)) {
    if (r.raw == kState_Password) {
      state.password = true;
    } else if (r.raw == kState_Done) {
      state.done = true;
    } else if (r.text) {
      state.places.insert(*r.text);
    }
  }
  return state;
}

}  // namespace

std::vector<std::wstring> Earlier_Places() {
  std::vector<std::wstring> places{L"C:\\"};
  const std::wstring local = Local_App_Data_Folder();
  if (!local.empty()) places.push_back(local + (local.back() == L'\\' ? L"" : L"\\") + L"VirtualStore");
  return places;
}

std::wstring Take_Over_State_File(const Data_Files& files) { return files.folder + L"\\" + kTake_Over_Name; }

Take_Over_Result Take_Over_Earlier_Files(const Data_Files& files, const std::vector<std::wstring>& places) {
  Take_Over_Result result;
  std::optional<State> read = Read_State(files, result.failures);
  if (read && read->done) {
    result.complete = true;
    return result;
  }
  // An unreadable state file stops the job; the gate still keeps to the older password.
  State state = read ? *read : State{};
  bool complete = static_cast<bool>(read);
  // An earlier place holds a password that could not be taken yet: no later
  // place's password may take its part, so those places wait too.
  bool pass_pending = false;
  bool wrote = false;
  for (const std::wstring& place : places) {
    if (!read) break;
    if (state.places.count(place)) continue;
    const Data_Files old = Data_Files_In(place);
    Source history, list, pass;
    const bool readable = Read_Source(old.history, history, result.failures) &
                          Read_Source(old.list, list, result.failures) & Read_Source(old.pass, pass, result.failures);
    const bool pass_counts = pass.present && !state.password;
    if (!readable || (pass_counts && pass_pending)) {
      complete = false;
      pass_pending = pass_pending || pass_counts;
      continue;
    }
    if (!history.present && !list.present && !pass.present && !state.on_disk) continue;  // nothing to write down
    if (!Merge_Into(history, files.history, files.list_temp, result.failures) ||
        !Merge_Into(list, files.list, files.list_temp, result.failures)) {
      complete = false;
      pass_pending = pass_pending || pass_counts;
      continue;
    }
    if (pass_counts) {
      // A password already in the data folder is the user's own and stays.
      if (Surely_Absent(files.pass)) {
        const Replace_Result put = Replace_File(files.pass, files.pass_temp, pass.bytes, Replace_Mode::Create_New);
        const DWORD error = ::GetLastError();
        const bool there = put == Replace_Result::Replace_Failed &&
                           (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS);
        if (put != Replace_Result::Replaced && !there) {
          result.failures.push_back({files.pass, error});
          Wipe(pass.bytes);
          complete = false;
          pass_pending = true;
          continue;
        }
      }
      state.password = true;
    }
    // An earlier version's record may hold the password merely scrambled.
    Wipe(pass.bytes);
    state.places.insert(place);
    if (!Write_State(files, state, result.failures)) {
      complete = false;
      continue;
    }
    wrote = true;
  }
  if (complete && (wrote || state.on_disk)) {
    state.done = true;
    complete = Write_State(files, state, result.failures);
  }
  result.complete = complete;
  // Until its password is settled, the first place holding one keeps it.
  if (!state.password && Surely_Absent(files.pass) && !result.complete) {
    for (const std::wstring& place : places) {
      const std::wstring older = Data_Files_In(place).pass;
      if (!Surely_Absent(older)) {
        result.older_pass = older;
        break;
      }
    }
  }
  return result;
}

std::wstring Take_Over_Notice(const std::vector<Take_Over_Failure>& failures) {
  std::wstring text = kText_Take_Over_Incomplete;
  for (const Take_Over_Failure& f : failures) text += L"\r" + f.path + L"\r" + System_Error_Text(f.error);
  return text + L"\r" + kText_Close_Holder;
}

}  // namespace tavrin

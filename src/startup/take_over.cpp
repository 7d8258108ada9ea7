#include "startup/take_over.h"

#include <windows.h>

#include <optional>
#include <set>

#include "core/disguise.h"
#include "core/folder_guard.h"
#include "core/record_file.h"
#include "password/pass_store.h"
#include "shared/codepage.h"
#include "shared/path_form.h"
#include "shared/device_path.h"
#include "shared/file_bytes.h"
#include "shared/own_path.h"
#include "shared/system_error.h"
#include "startup/cmdline.h"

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

bool Has_Control(const std::wstring& text) {
  for (const wchar_t c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// A record as the program writes it now: a device spelling ("\\?\C:\x",
// "\\.\C:\x", "\??\C:\x") and forward slashes reduced to the plain path,
// as the command line and the closing read them, without a trailing
// backslash. A device path without a plain form is kept as written, since
// its folder may still be disguised; nothing for junk.
std::optional<std::wstring> Taken_Text(const std::wstring& text) {
  if (Has_Control(text)) return std::nullopt;
  const bool device = Is_Device_Path(text);
  if (!device && text.find(L'/') == std::wstring::npos) {
    if (Reads_As_Path(text)) return text;
    return std::nullopt;
  }
  // Only a whole path with slashes for backslashes; a relative one is junk.
  std::wstring backslashed = text;
  for (wchar_t& c : backslashed)
    if (c == L'/') c = L'\\';
  if (!device && !Reads_As_Path(backslashed)) return std::nullopt;
  std::optional<std::wstring> plain = Reduce_Device_Path(text);
  if (plain && plain->find(L'/') != std::wstring::npos) plain = Full_Path(*plain);
  if (plain && !Is_Device_Path(*plain)) {
    std::wstring reduced = Canonical_Path(*plain);
    if (Reads_As_Path(reduced)) return reduced;
  }
  if (device) return text;
  return std::nullopt;
}

// What an older record becomes in the data folder's file: its bytes, or
// nothing when it is left behind.
using Take_Fn = std::function<std::optional<std::string>(const Record&)>;

// A list record: every folder it may name stays findable.
std::optional<std::string> Take_List_Record(const Record& r) {
  if (!r.text) return std::nullopt;
  const std::optional<std::wstring> text = Taken_Text(*r.text);
  if (!text) return std::nullopt;
  if (*text == *r.text) return r.raw;
  return To_Cp932(*text);
}

// A history record is offered for a disguise: one the rules refuse (the
// Windows folder, a drive root, the program's or the data folder and those
// above them, however spelt) is left behind.
Take_Fn Take_History_Record(const Data_Files& files) {
  return [&files](const Record& r) -> std::optional<std::string> {
    if (!r.text) return std::nullopt;
    std::optional<std::wstring> text = Taken_Text(*r.text);
    if (!text || Is_Device_Path(*text)) return std::nullopt;
    // Taken in the canonical form it is judged and offered by; one without
    // (a file, a level no folder has) stays as written, and the history
    // does not offer it.
    if (const Canonical_Path_Form form = Canonical_Folder(*text); form.fault == Path_Fault::None) text = form.path;
    if (Check_CmdLine_Rules(*text, Program_Folder(), files.folder) != Refusal::None) return std::nullopt;
    if (*text == *r.text) return r.raw;
    return To_Cp932(*text);
  };
}

// What an older place's password file is.
enum class Older_Pass { Absent, Sound, Damaged, Unreadable };

Older_Pass Older_Pass_At(const std::wstring& path) {
  if (Surely_Absent(path)) return Older_Pass::Absent;
  DWORD error = 0;
  auto bytes = Read_File_Bytes(path, error);
  if (!bytes) return Is_Absent_Error(error) ? Older_Pass::Absent : Older_Pass::Unreadable;
  const bool sound = Pass_Record_Sound(*bytes);
  Wipe(*bytes);
  return sound ? Older_Pass::Sound : Older_Pass::Damaged;
}

bool Sound_Elsewhere(const std::vector<Older_Pass>& passes, size_t except) {
  for (size_t i = 0; i < passes.size(); ++i)
    if (i != except && passes[i] == Older_Pass::Sound) return true;
  return false;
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
bool Merge_Into(const Source& older, const std::wstring& target, const std::wstring& temp, const Take_Fn& take,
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
    const std::optional<std::string> raw = take(r);
    if (!raw) continue;
    if (seen.insert(*raw).second) {
      Append_Line(merged, *raw);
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
  // The VirtualStore first: an older version that was not elevated read its
  // copy whenever one was there, so its password is the one the user knew.
  std::vector<std::wstring> places;
  const std::wstring local = Local_App_Data_Folder();
  if (!local.empty()) places.push_back(local + (local.back() == L'\\' ? L"" : L"\\") + L"VirtualStore");
  places.push_back(L"C:\\");
  return places;
}

std::wstring Take_Over_State_File(const Data_Files& files) { return files.folder + L"\\" + kTake_Over_Name; }

Take_Over_Result Take_Over_Earlier_Files(const Data_Files& files, const std::vector<std::wstring>& places) {
  Take_Over_Result result;
  std::optional<State> read = Read_State(files, result.failures);
  std::vector<Older_Pass> passes;
  for (const std::wstring& place : places) passes.push_back(Older_Pass_At(Data_Files_In(place).pass));
  const auto any_older_pass = [&passes] {
    for (const Older_Pass p : passes)
      if (p != Older_Pass::Absent) return true;
    return false;
  };
  if (read && read->done) {
    // Done without the password ever settled, while the data folder has none
    // and an older one is there: the places' records stay in, only the
    // password is taken. (One settled and deleted since is the user's way
    // to register anew.)
    if (read->password || !Surely_Absent(files.pass) || !any_older_pass()) {
      result.complete = true;
      return result;
    }
    read->done = false;
    read->password = false;
  }
  // An unreadable state file stops the job; the gate still keeps to the older password.
  State state = read ? *read : State{};
  bool complete = static_cast<bool>(read);
  // An earlier place holds a password that could not be taken yet: no later
  // place's password may take its part, so those places wait too.
  bool pass_pending = false;
  bool wrote = false;
  for (size_t i = 0; i < places.size(); ++i) {
    if (!read) break;
    const std::wstring& place = places[i];
    // A place already in is looked at again only for the password.
    const bool in = state.places.count(place) != 0;
    if (in && (state.password || !Surely_Absent(files.pass))) continue;
    const Data_Files old = Data_Files_In(place);
    Source history, list, pass;
    const bool readable = (in || (Read_Source(old.history, history, result.failures) &
                                  Read_Source(old.list, list, result.failures))) &
                          Read_Source(old.pass, pass, result.failures);
    bool pass_counts = pass.present && !state.password;
    // A damaged password gives way to a sound one of another place.
    if (pass_counts && readable && !Pass_Record_Sound(pass.bytes) && Sound_Elsewhere(passes, i)) {
      pass_counts = false;
      result.passed_over.push_back(old.pass);
    }
    if (!readable || (pass_counts && pass_pending)) {
      complete = false;
      pass_pending = pass_pending || pass_counts;
      Wipe(pass.bytes);
      continue;
    }
    if (in && !pass_counts) {
      Wipe(pass.bytes);
      continue;
    }
    if (!in && !history.present && !list.present && !pass.present && !state.on_disk) continue;  // nothing to write down
    bool merged = in;
    if (!in) {
      merged = Merge_Into(history, files.history, files.list_temp, Take_History_Record(files), result.failures) &&
               Merge_Into(list, files.list, files.list_temp, Take_List_Record, result.failures);
    }
    if (!merged) {
      complete = false;
      pass_pending = pass_pending || pass_counts;
      Wipe(pass.bytes);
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
  // Until its password is settled, the first place holding one keeps it,
  // but a damaged one gives way to a sound one of another place (one that
  // cannot be read now is not known to be damaged).
  if (!state.password && Surely_Absent(files.pass) && !result.complete) {
    for (size_t i = 0; i < places.size(); ++i) {
      const std::wstring older = Data_Files_In(places[i]).pass;
      if (Surely_Absent(older) || (passes[i] == Older_Pass::Damaged && Sound_Elsewhere(passes, i))) continue;
      result.older_pass = older;
      break;
    }
  }
  return result;
}

std::wstring Passed_Over_Notice(const std::vector<std::wstring>& passed_over) {
  std::wstring text = kText_Pass_Passed_Over;
  for (const std::wstring& path : passed_over) text += L"\r" + path;
  return text;
}

std::wstring Take_Over_Notice(const std::vector<Take_Over_Failure>& failures) {
  std::wstring text = kText_Take_Over_Incomplete;
  for (const Take_Over_Failure& f : failures) text += L"\r" + f.path + L"\r" + System_Error_Text(f.error);
  return text + L"\r" + kText_Close_Holder;
}

}  // namespace tavrin

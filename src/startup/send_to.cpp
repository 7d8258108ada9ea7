/*
 * Makes, deletes and reads back a shortcut in the user's Send To folder, and runs the two switches
 * for it. Run_Setup_Switch picks the action and fills a Setup_Outcome, which Setup_Switch_Message
 * turns into the text to show. Add_Send_To and Remove_Send_To give the reason for a false through
 * the thread's last-error value, so it has to be read straight after them.
 */
#include "startup/send_to.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <vector>

#include "shared/com_scope.h"
#include "shared/handles.h"
#include "shared/retry.h"
#include "shared/system_error.h"
#include "shared/text.h"

namespace tavrin {
namespace {

// The Win32 code inside a shell's HRESULT, else the HRESULT itself, whose
// text the system knows too.
DWORD Reason_Of(HRESULT hr) {
  // 0x80070005 gives 5, access denied; E_FAIL (0x80004005) has another facility and stays whole.
  if (HRESULT_FACILITY(hr) == FACILITY_WIN32) return HRESULT_CODE(hr);
  return static_cast<DWORD>(hr);
}

// False with GetLastError's value set to the reason of `hr`.
bool Failed_With(HRESULT hr) {
  ::SetLastError(Reason_Of(hr));
  return false;
}

// The whole text must be the word, so a switch with anything after it does not match.
bool Is_Switch(const std::wstring& text, std::wstring_view word) {
  return text.size() == word.size() &&
         ::CompareStringOrdinal(text.data(), static_cast<int>(text.size()), word.data(), static_cast<int>(word.size()),
                                TRUE) == CSTR_EQUAL;
}

// Where the notices say the shortcut goes when the shell has no Send To folder.
constexpr const wchar_t* kSend_To_Shell_Name = L"shell:sendto";

}  // namespace

std::wstring Send_To_Folder() {
  PWSTR raw = nullptr;
  const HRESULT hr = ::SHGetKnownFolderPath(FOLDERID_SendTo, KF_FLAG_CREATE, nullptr, &raw);
  std::wstring folder;
  // Stays empty on failure, which callers take as "no Send To folder". `raw` is freed either way,
  // as the shell function asks.
  if (SUCCEEDED(hr) && raw) folder = raw;
  ::CoTaskMemFree(raw);
  return folder;
}

std::wstring Send_To_Link_Path() {
  std::wstring folder = Send_To_Folder();
  if (folder.empty()) return {};
  if (folder.back() != L'\\') folder += L'\\';
  return folder + kSend_To_Link_Name;
}

bool Add_Send_To(const std::wstring& target) {
  if (target.empty()) return Failed_With(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  const std::wstring link = Send_To_Link_Path();
  if (link.empty()) return Failed_With(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
  // Declared before the interface pointers, so that it is destroyed after they have released their
  // objects.
  Com_Scope com;
  if (!com.Usable()) return Failed_With(E_FAIL);
  Com_Ptr<IShellLinkW> shell_link;
  HRESULT hr = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, shell_link.Out());
  if (FAILED(hr)) return Failed_With(hr);
  if (FAILED(hr = shell_link->SetPath(target.c_str()))) return Failed_With(hr);
  // "D:\Tools\a.exe" has its last backslash at 8 and gives "D:\Tools"; "D:\a.exe" has it at 2 and
  // gives "D:\". A target without a backslash gets no working folder.
  const auto slash = target.find_last_of(L'\\');
  if (slash != std::wstring::npos) {
    // The folder of a drive root's exe keeps its backslash ("C:\").
    const std::wstring folder = target.substr(0, slash == 2 ? 3 : slash);
    if (FAILED(hr = shell_link->SetWorkingDirectory(folder.c_str()))) return Failed_With(hr);
  }
  if (FAILED(hr = shell_link->SetDescription(L"Tavrin: フォルダを偽装・解除します"))) return Failed_With(hr);
  if (FAILED(hr = shell_link->SetIconLocation(target.c_str(), 0))) return Failed_With(hr);
  Com_Ptr<IPersistFile> file;
  if (FAILED(hr = shell_link->QueryInterface(IID_IPersistFile, file.Out()))) return Failed_With(hr);
  // Nothing is on disk until this call; a shortcut already there under that name is replaced.
  if (FAILED(hr = file->Save(link.c_str(), TRUE))) return Failed_With(hr);
  return true;
}

bool Remove_Send_To() {
  const std::wstring link = Send_To_Link_Path();
  if (link.empty()) return Failed_With(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
  // A scanner may hold a new shortcut for a moment.
  if (Retry_While_Busy([&] { return ::DeleteFileW(link.c_str()) != FALSE; })) return true;
  // Kept because the attribute query below sets its own error. A failed delete still counts as
  // done when that query finds no link, since there is nothing left to remove.
  const DWORD error = ::GetLastError();
  if (::GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES) return true;
  ::SetLastError(error);
  return false;
}

std::optional<std::wstring> Shortcut_Target(const std::wstring& link) {
  Com_Scope com;
  if (!com.Usable()) return std::nullopt;
  Com_Ptr<IShellLinkW> shell_link;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, shell_link.Out())))
    return std::nullopt;
  Com_Ptr<IPersistFile> file;
  if (FAILED(shell_link->QueryInterface(IID_IPersistFile, file.Out()))) return std::nullopt;
  if (FAILED(file->Load(link.c_str(), STGM_READ))) return std::nullopt;
  std::vector<wchar_t> path(32768);
  // Compared with S_OK because GetPath answers S_FALSE, a success code, when the shortcut holds no
  // path.
  if (shell_link->GetPath(path.data(), static_cast<int>(path.size()), nullptr, SLGP_RAWPATH) != S_OK)
    return std::nullopt;
  return std::wstring(path.data());
}

std::optional<Setup_Outcome> Run_Setup_Switch(const std::wstring& command_line) {
  const std::wstring word = Trim(command_line);
  const bool add = Is_Switch(word, kSwitch_Send_To_Add);
  if (!add && !Is_Switch(word, kSwitch_Send_To_Remove)) return std::nullopt;
  Setup_Outcome outcome;
  outcome.link = Send_To_Link_Path();
  // A text for the notices only. The comparison below keeps it from being looked for as a file;
  // removal then goes through Remove_Send_To, which fails with the path-not-found reason.
  if (outcome.link.empty()) outcome.link = kSend_To_Shell_Name;
  if (add) {
    outcome.kind = Add_Send_To() ? Setup_Outcome::Kind::Added : Setup_Outcome::Kind::Add_Failed;
  } else if (outcome.link != kSend_To_Shell_Name &&
             ::GetFileAttributesW(outcome.link.c_str()) == INVALID_FILE_ATTRIBUTES &&
             ::GetLastError() == ERROR_FILE_NOT_FOUND) {
    // Only a missing file ends here; after any other error the delete is still tried, so that its
    // own reason is reported.
    outcome.kind = Setup_Outcome::Kind::Nothing_To_Remove;
  } else {
    outcome.kind = Remove_Send_To() ? Setup_Outcome::Kind::Removed : Setup_Outcome::Kind::Remove_Failed;
  }
  if (!outcome.Done()) outcome.error = ::GetLastError();
  return outcome;
}

std::wstring Setup_Switch_Message(const Setup_Outcome& outcome) {
  switch (outcome.kind) {
    case Setup_Outcome::Kind::Added: return L"「送る」ﾒﾆｭｰに登録しました。";
    case Setup_Outcome::Kind::Removed: return L"「送る」ﾒﾆｭｰから削除しました。";
    case Setup_Outcome::Kind::Nothing_To_Remove: return L"「送る」ﾒﾆｭｰには登録されていません。";
    case Setup_Outcome::Kind::Add_Failed:
      return Failure_Notice(L"「送る」ﾒﾆｭｰに登録できませんでした。", outcome.link, outcome.error);
    // Leaves the switch for the return below, so that the function ends in a return for every
    // value.
    case Setup_Outcome::Kind::Remove_Failed: break;
  }
  return Failure_Notice(L"「送る」ﾒﾆｭｰから削除できませんでした。", outcome.link, outcome.error);
}

// True says only that the line was one of the two switches; a failed outcome gives true as well,
// and its message is not shown here.
bool Handle_Setup_Switch(const std::wstring& command_line) { return Run_Setup_Switch(command_line).has_value(); }

}  // namespace tavrin

#include "startup/send_to.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <vector>

#include "shared/com_scope.h"
#include "shared/handles.h"
#include "shared/retry.h"
#include "shared/text.h"

namespace tavrin {

std::wstring Send_To_Folder() {
  PWSTR raw = nullptr;
  const HRESULT hr = ::SHGetKnownFolderPath(FOLDERID_SendTo, KF_FLAG_CREATE, nullptr, &raw);
  std::wstring folder;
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
  if (target.empty()) return false;
  const std::wstring link = Send_To_Link_Path();
  if (link.empty()) return false;
  Com_Scope com;
  if (!com.Usable()) return false;
  Com_Ptr<IShellLinkW> shell_link;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, shell_link.Out())))
    return false;
  if (FAILED(shell_link->SetPath(target.c_str()))) return false;
  const auto slash = target.find_last_of(L'\\');
  if (slash != std::wstring::npos) {
    // The folder of a drive root's exe keeps its backslash ("C:\").
    const std::wstring folder = target.substr(0, slash == 2 ? 3 : slash);
    if (FAILED(shell_link->SetWorkingDirectory(folder.c_str()))) return false;
  }
  if (FAILED(shell_link->SetDescription(L"Tavrin: フォルダを偽装・解除します"))) return false;
  if (FAILED(shell_link->SetIconLocation(target.c_str(), 0))) return false;
  Com_Ptr<IPersistFile> file;
  if (FAILED(shell_link->QueryInterface(IID_IPersistFile, file.Out()))) return false;
  return SUCCEEDED(file->Save(link.c_str(), TRUE));
}

bool Remove_Send_To() {
  const std::wstring link = Send_To_Link_Path();
  if (link.empty()) return false;
  // A scanner may hold a new shortcut for a moment.
  if (Retry_While_Busy([&] { return ::DeleteFileW(link.c_str()) != FALSE; })) return true;
  return ::GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES;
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
  if (shell_link->GetPath(path.data(), static_cast<int>(path.size()), nullptr, SLGP_RAWPATH) != S_OK)
    return std::nullopt;
  return std::wstring(path.data());
}

std::optional<bool> Run_Setup_Switch(const std::wstring& command_line) {
  const std::wstring word = Trim(command_line);
  if (word == kSwitch_Send_To_Add) return Add_Send_To();
  if (word == kSwitch_Send_To_Remove) return Remove_Send_To();
  return std::nullopt;
}

std::wstring Setup_Switch_Message(const std::wstring& command_line, bool done) {
  const bool add = Trim(command_line) == kSwitch_Send_To_Add;
  if (!done) return L"「送る」メニューを変更できませんでした。";
  return add ? L"「送る」メニューに登録しました。" : L"「送る」メニューから削除しました。";
}

bool Handle_Setup_Switch(const std::wstring& command_line) { return Run_Setup_Switch(command_line).has_value(); }

}  // namespace tavrin

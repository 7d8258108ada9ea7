#include "shared/data_files.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

namespace tavrin {

Data_Files Data_Files_In(std::wstring folder) {
  while (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
  const std::wstring base = !folder.empty() && folder.back() == L'\\' ? folder : folder + L'\\';
  Data_Files files;
  files.list = base + kList_Name;
  files.list_temp = base + kList_Temp_Name;
  files.history = base + kHistory_Name;
  files.pass = base + kPass_Name;
  files.pass_temp = base + kPass_Temp_Name;
  files.folder = std::move(folder);
  return files;
}

std::wstring Local_App_Data_Folder() {
  // The session's LOCALAPPDATA, which Windows sets at logon from the same
  // shell folder: asking the shell would load shell32 and ole32 at every
  // start. The shell is asked only when the variable is missing.
  std::wstring folder(MAX_PATH, L'\0');
  DWORD n = ::GetEnvironmentVariableW(L"LOCALAPPDATA", folder.data(), static_cast<DWORD>(folder.size()));
  if (n >= folder.size()) {
    folder.resize(n);
    n = ::GetEnvironmentVariableW(L"LOCALAPPDATA", folder.data(), static_cast<DWORD>(folder.size()));
  }
  folder.resize(n < folder.size() ? n : 0);
  if (folder.empty()) {
    PWSTR raw = nullptr;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &raw)) && raw) folder = raw;
    ::CoTaskMemFree(raw);
  }
  while (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
  return folder;
}

std::wstring User_Data_Folder() {
  std::wstring folder = Local_App_Data_Folder();
  if (folder.empty()) return folder;
  if (folder.back() != L'\\') folder += L'\\';
  return folder + kData_Folder_Name;
}

bool Make_Folder_Of(const std::wstring& file) {
  const size_t slash = file.find_last_of(L'\\');
  if (slash == std::wstring::npos || slash < 3) return true;  // a drive root is always there
  const std::wstring folder = file.substr(0, slash);
  if (::CreateDirectoryW(folder.c_str(), nullptr)) return true;
  const DWORD error = ::GetLastError();
  const DWORD attrs = ::GetFileAttributesW(folder.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) return true;
  ::SetLastError(error);  // a file at the folder's name gives ERROR_ALREADY_EXISTS
  return false;
}

}  // namespace tavrin

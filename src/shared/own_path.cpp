/*
 * Asks Windows for the path of the running executable, with a buffer that grows as needed, and
 * cuts the folder from it.
 */
#include "shared/own_path.h"

#include <windows.h>

#include <vector>

namespace tavrin {

std::wstring Own_Exe_Path() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    // A count equal to the buffer size means the path was cut short.
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::wstring Program_Folder() {
  std::wstring path = Own_Exe_Path();
  const size_t slash = path.find_last_of(L'\\');
  if (slash == std::wstring::npos) return std::wstring();
  path.resize(slash);
  // A bare "C:" would mean the current folder of that drive.
  if (path.size() == 2 && path[1] == L':') path += L'\\';
  return path;
}

}  // namespace tavrin

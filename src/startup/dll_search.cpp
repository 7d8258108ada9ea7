#include "startup/dll_search.h"

#include <delayimp.h>

#include <string>

namespace tavrin {

void Restrict_Dll_Search() {
  // Looked up rather than imported, so that a Windows 7 without the update
  // still starts.
  const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  const FARPROC found = kernel ? ::GetProcAddress(kernel, "SetDefaultDllDirectories") : nullptr;
  if (!found) return;
  using Set_Fn = BOOL(WINAPI*)(DWORD);
  const auto set = reinterpret_cast<Set_Fn>(reinterpret_cast<void*>(found));
  set(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

HMODULE Load_System_Dll(const char* name) {
  std::wstring file;
  for (const char* p = name; p && *p; ++p) {
    // System DLL names are ASCII; anything else is no name of theirs.
    if (static_cast<unsigned char>(*p) >= 0x80 || *p == '\\' || *p == '/' || *p == ':') return nullptr;
    file.push_back(static_cast<wchar_t>(*p));
  }
  if (file.empty()) return nullptr;
  if (HMODULE module = ::LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) return module;
  // A system without the search flags refuses them as an invalid parameter.
  if (::GetLastError() != ERROR_INVALID_PARAMETER) return nullptr;
  wchar_t system[MAX_PATH] = {};
  const UINT n = ::GetSystemDirectoryW(system, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  // The DLL's own folder first for what it loads in turn.
  return ::LoadLibraryExW((std::wstring(system, n) + L"\\" + file).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

namespace {

// Called by the delay-load helper before it loads one of the delayed DLLs
// (shell32, ole32, bcrypt, oleacc, oleaut32) with a plain LoadLibrary, which would look in the
// exe's folder first; a module returned here is used instead.
FARPROC WINAPI Delay_Load_Hook(unsigned notify, PDelayLoadInfo info) {
  if (notify != dliNotePreLoadLibrary || !info) return nullptr;
  return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(Load_System_Dll(info->szDll)));
}

}  // namespace

}  // namespace tavrin

// The helper's hook, by the name it looks for (declared by delayimp.h;
// const for Visual C++). It stands in this file so that it is linked with
// Restrict_Dll_Search, which Main calls.
extern "C" {
#if defined(_MSC_VER)
const PfnDliHook __pfnDliNotifyHook2 = &tavrin::Delay_Load_Hook;
#else
PfnDliHook __pfnDliNotifyHook2 = &tavrin::Delay_Load_Hook;
#endif
}

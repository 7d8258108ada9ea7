// The delayed system DLLs come from System32 only: a DLL that the plain
// search finds beside the exe is not what Load_System_Dll loads.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "startup/dll_search.h"
#include "support/test_support.h"

namespace tavrin::test {
namespace {

std::wstring Folder_Of(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\')); }

std::wstring Module_Path(HMODULE module) {
  wchar_t path[MAX_PATH] = {};
  const DWORD n = ::GetModuleFileNameW(module, path, MAX_PATH);
  return std::wstring(path, n);
}

std::wstring Lower(std::wstring text) {
  ::CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

TEST(Dll_Search, TheSystemsDllComesFromSystem32) {
  wchar_t system[MAX_PATH] = {};
  ASSERT_GT(::GetSystemDirectoryW(system, MAX_PATH), 0u);
  const HMODULE bcrypt = Load_System_Dll("bcrypt.dll");
  ASSERT_NE(bcrypt, nullptr);
  EXPECT_EQ(Lower(Folder_Of(Module_Path(bcrypt))), Lower(system));
  EXPECT_NE(::GetProcAddress(bcrypt, "BCryptOpenAlgorithmProvider"), nullptr);
  ::FreeLibrary(bcrypt);
}

TEST(Dll_Search, ADllOnlyBesideTheExeIsNotFound) {
  const char* planted = std::getenv("TAVRIN_PLANTED_DLL");
  if (!planted) GTEST_SKIP() << "TAVRIN_PLANTED_DLL is not set";
  wchar_t source[MAX_PATH] = {};
  ASSERT_GT(::MultiByteToWideChar(CP_UTF8, 0, planted, -1, source, MAX_PATH), 0);
  // Given as a Unix path by CTest: Wine's own drive Z: holds it.
  std::wstring from = source;
  if (!from.empty() && from[0] == L'/') {
    for (wchar_t& c : from)
      if (c == L'/') c = L'\\';
    from = L"Z:" + from;
  }
  const std::wstring beside = Folder_Of(Module_Path(nullptr)) + L"\\tavrin_beside_only.dll";
  ASSERT_TRUE(::CopyFileW(from.c_str(), beside.c_str(), FALSE)) << ::GetLastError();
  // The plain search finds it there: the fixture is what a planted DLL is.
  const HMODULE plain = ::LoadLibraryW(L"tavrin_beside_only.dll");
  EXPECT_NE(plain, nullptr);
  if (plain) ::FreeLibrary(plain);
  EXPECT_EQ(Load_System_Dll("tavrin_beside_only.dll"), nullptr);
  ::DeleteFileW((beside + L".loaded").c_str());
  ::DeleteFileW(beside.c_str());
}

TEST(Dll_Search, OnlyAPlainFileNameIsLoaded) {
  for (const char* name : {"", "..\\bcrypt.dll", "C:\\windows\\system32\\bcrypt.dll", "sub/bcrypt.dll", "\xE3\x81\x82.dll"}) {
    EXPECT_EQ(Load_System_Dll(name), nullptr) << name;
  }
  EXPECT_EQ(Load_System_Dll(nullptr), nullptr);
}

}  // namespace
}  // namespace tavrin::test

// What the start costs in DLLs: when the gate is on screen, the real program
// has loaded none of the system DLLs it needs only later (the folder browser,
// the web link and the Send To shortcut, COM, the password hash, what a
// screen reader asks) and not
// msimg32, whose gradient gdi32 draws itself.
#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>
#include <oleacc.h>
#include <oleauto.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include "shared/com_scope.h"
#include "startup_fixture.h"

namespace tavrin::test {
namespace {

HWND Gate_Of(DWORD pid) {
  for (HWND w = ::FindWindowExW(nullptr, nullptr, L"Tavrin.PassToch", nullptr); w;
       w = ::FindWindowExW(nullptr, w, L"Tavrin.PassToch", nullptr)) {
    DWORD owner = 0;
    ::GetWindowThreadProcessId(w, &owner);
    if (owner == pid && ::IsWindowVisible(w)) return w;
  }
  return nullptr;
}

std::vector<std::wstring> Module_Names(HANDLE process) {
  std::vector<HMODULE> modules(512);
  DWORD needed = 0;
  if (!::EnumProcessModulesEx(process, modules.data(), static_cast<DWORD>(modules.size() * sizeof(HMODULE)), &needed,
                              LIST_MODULES_ALL))
    return {};
  modules.resize(std::min<size_t>(modules.size(), needed / sizeof(HMODULE)));
  std::vector<std::wstring> names;
  for (HMODULE m : modules) {
    wchar_t name[MAX_PATH] = {};
    if (!::GetModuleBaseNameW(process, m, name, MAX_PATH)) continue;
    std::wstring lower = name;
    for (auto& c : lower) c = static_cast<wchar_t>(std::towlower(c));
    names.push_back(lower);
  }
  return names;
}

class Start_Modules : public Startup_Test {};

TEST_F(Start_Modules, TheGateShowsWithoutTheDllsUsedOnlyLater) {
  const std::wstring exe = Program_Exe();
  ASSERT_FALSE(exe.empty()) << "TAVRIN_EXE is not set";
  std::wstring line = L"\"" + exe + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(::CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  const bool shown = Pump_Until([&] { return Gate_Of(pi.dwProcessId) != nullptr; }, 30000);
  const std::vector<std::wstring> names = shown ? Module_Names(pi.hProcess) : std::vector<std::wstring>{};
  ::TerminateProcess(pi.hProcess, 0);
  ::WaitForSingleObject(pi.hProcess, 30000);
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  ASSERT_TRUE(shown) << "the gate did not appear";
  ASSERT_FALSE(names.empty()) << "the program's modules cannot be read";
  auto loaded = [&](const wchar_t* dll) { return std::find(names.begin(), names.end(), dll) != names.end(); };
  EXPECT_TRUE(loaded(L"user32.dll")) << "the list is read from the real process";
  EXPECT_TRUE(loaded(L"comctl32.dll")) << "the gate's text box comes from common controls 6";
  for (const wchar_t* later :
       {L"shell32.dll", L"ole32.dll", L"bcrypt.dll", L"msimg32.dll", L"oleacc.dll", L"oleaut32.dll"}) {
    EXPECT_FALSE(loaded(later)) << std::string(later, later + std::wcslen(later));
  }
}

BOOL CALLBACK Collect_Child(HWND hwnd, LPARAM lp) {
  reinterpret_cast<std::vector<HWND>*>(lp)->push_back(hwnd);
  return TRUE;
}

std::wstring Class_Of(HWND hwnd) {
  wchar_t name[64] = {};
  ::GetClassNameW(hwnd, name, 64);
  return name;
}

// A screen reader is another program: it asks the real gate's windows from
// its own process. The program loads oleacc only then.
TEST_F(Start_Modules, AReaderInAnotherProcessReadsTheGatesButtons) {
  Com_Scope com;
  const std::wstring exe = Program_Exe();
  ASSERT_FALSE(exe.empty()) << "TAVRIN_EXE is not set";
  std::wstring line = L"\"" + exe + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(::CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  HWND gate = nullptr;
  const bool shown = Pump_Until([&] { return (gate = Gate_Of(pi.dwProcessId)) != nullptr; }, 30000);
  std::vector<std::wstring> names;
  std::vector<long> roles;
  std::vector<HWND> children;
  if (shown) ::EnumChildWindows(gate, &Collect_Child, reinterpret_cast<LPARAM>(&children));
  std::wstring box_name, title;
  if (shown) {
    wchar_t text[64] = {};
    ::GetWindowTextW(gate, text, 64);
    title = text;
  }
  for (HWND child : children) {
    const bool box = Class_Of(child) == L"Edit";
    if (!box && Class_Of(child) != L"Tavrin.Command") continue;
    void* got = nullptr;
    if (FAILED(::AccessibleObjectFromWindow(child, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible), &got)) ||
        !got)
      continue;
    auto* button = static_cast<IAccessible*>(got);
    VARIANT self;
    ::VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    if (SUCCEEDED(button->get_accName(self, &name)) && name) {
      (box ? box_name : names.emplace_back()) = std::wstring(name, ::SysStringLen(name));
      ::SysFreeString(name);
    }
    if (box) {
      button->Release();
      continue;
    }
    VARIANT role;
    ::VariantInit(&role);
    if (SUCCEEDED(button->get_accRole(self, &role)) && role.vt == VT_I4) roles.push_back(role.lVal);
    button->Release();
  }
  const std::vector<std::wstring> modules = shown ? Module_Names(pi.hProcess) : std::vector<std::wstring>{};
  ::TerminateProcess(pi.hProcess, 0);
  ::WaitForSingleObject(pi.hProcess, 30000);
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  ASSERT_TRUE(shown) << "the gate did not appear";
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"OK", L"ｷｬﾝｾﾙ"}));
  EXPECT_EQ(roles, (std::vector<long>{ROLE_SYSTEM_PUSHBUTTON, ROLE_SYSTEM_PUSHBUTTON}));
  EXPECT_FALSE(title.empty());
  EXPECT_EQ(box_name, title) << "the password box is read with the gate's title";
  EXPECT_NE(std::find(modules.begin(), modules.end(), L"oleacc.dll"), modules.end())
      << "oleacc is loaded once a reader has asked";
}

}  // namespace
}  // namespace tavrin::test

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

#include "main_window/tavr_main.h"
#include "message/tavr_msg.h"
#include "password/pass_toch.h"
#include "shared/com_scope.h"
#include "shared/data_files.h"
#include "startup_fixture.h"

namespace tavrin::test {
namespace {

HWND Window_Of(DWORD pid, const wchar_t* window_class, bool visible = true) {
  for (HWND w = ::FindWindowExW(nullptr, nullptr, window_class, nullptr); w;
       w = ::FindWindowExW(nullptr, w, window_class, nullptr)) {
    DWORD owner = 0;
    ::GetWindowThreadProcessId(w, &owner);
    if (owner == pid && (!visible || ::IsWindowVisible(w))) return w;
  }
  return nullptr;
}

HWND Gate_Of(DWORD pid) { return Window_Of(pid, L"Tavrin.PassToch"); }

int Child_Count(HWND window) {
  int count = 0;
  ::EnumChildWindows(
      window, [](HWND, LPARAM lp) -> BOOL { return ++*reinterpret_cast<int*>(lp), TRUE; },
      reinterpret_cast<LPARAM>(&count));
  return count;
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

// The hidden main form is there from the start, but its controls, panels and
// pictures are made only for the window mode, once the gate is on screen:
// the gate does not wait for them, and the command-line mode never makes them.
TEST_F(Start_Modules, TheMainFormsControlsAreMadeOnlyForTheWindow) {
  const std::wstring exe = Program_Exe();
  ASSERT_FALSE(exe.empty()) << "TAVRIN_EXE is not set";
  const Data_Files files = Data_Files_In(User_Data_Folder());
  for (const bool window_mode : {false, true}) {
    SCOPED_TRACE(window_mode ? "window mode" : "command-line mode");
    ::DeleteFileW(files.pass.c_str());
    // The command-line mode asks whether to disguise an existing folder.
    Temp_Folder folder;
    std::wstring line = L"\"" + exe + L"\"" + (window_mode ? L"" : L" \"" + folder.Path() + L"\"");
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(::CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    HWND gate = nullptr;
    HWND form = nullptr;
    int at_gate = -1, after = -1;
    if (Pump_Until([&] { return (gate = Gate_Of(pi.dwProcessId)) != nullptr; }, 30000)) {
      // The form's window is made from the gate's loop once the gate is on
      // screen, while it waits for the password.
      Pump_Until([&] { return (form = Window_Of(pi.dwProcessId, Tavr_Main::kClass, false)) != nullptr; }, 30000);
      at_gate = form ? Child_Count(form) : -1;
      // A first password registered, as a user does it.
      HWND box = nullptr;
      ::EnumChildWindows(
          gate,
          [](HWND child, LPARAM lp) -> BOOL {
            if (::GetDlgCtrlID(child) != Pass_Toch::kId_Pass_W) return TRUE;
            *reinterpret_cast<HWND*>(lp) = child;
            return FALSE;
          },
          reinterpret_cast<LPARAM>(&box));
      if (box) {
        ::SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"start test"));
        ::PostMessageW(box, WM_KEYDOWN, VK_RETURN, 0x001C0001);
        ::PostMessageW(box, WM_KEYUP, VK_RETURN, 0xC01C0001);
      }
      // The window shown, or the command-line mode's question.
      if (Pump_Until([&] { return window_mode ? ::IsWindowVisible(form) != FALSE
                                              : Window_Of(pi.dwProcessId, Tavr_Msg::kClass) != nullptr; },
                     30000))
        after = ::IsWindow(form) ? Child_Count(form) : -1;
    }
    ::TerminateProcess(pi.hProcess, 0);
    ::WaitForSingleObject(pi.hProcess, 30000);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    ::DeleteFileW(files.pass.c_str());
    ASSERT_NE(gate, nullptr) << "the gate did not appear";
    ASSERT_NE(form, nullptr) << "no hidden main form made while the gate waits";
    // In the window mode they may be made by now, while the gate waits.
    if (!window_mode) EXPECT_EQ(at_gate, 0) << "children of the main form at the gate";
    if (window_mode)
      EXPECT_GE(after, 7 + 2) << "the shown window has its buttons and lists";
    else
      EXPECT_EQ(after, 0) << "children of the main form in the command-line mode";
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

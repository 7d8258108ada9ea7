// Only one copy of the program runs: a start while the instance object is
// held ends at once, touching no file and showing no window.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "main_window/tavr_main.h"
#include "shared/handles.h"
#include "shared/tavr_b.h"
#include "skin/frame.h"
#include "startup/startup.h"
#include "startup_fixture.h"

namespace tavrin::test {
namespace {

struct Window_Search {
  DWORD pid;
  const wchar_t* cls;  // nullptr: any window
  HWND found;
};

BOOL CALLBACK Find_Window_Of(HWND hwnd, LPARAM lp) {
  auto* s = reinterpret_cast<Window_Search*>(lp);
  DWORD pid = 0;
  ::GetWindowThreadProcessId(hwnd, &pid);
  if (pid != s->pid || !::IsWindowVisible(hwnd)) return TRUE;
  wchar_t cls[64] = {};
  ::GetClassNameW(hwnd, cls, 64);
  if (s->cls && std::wstring(cls) != s->cls) return TRUE;
  s->found = hwnd;
  return FALSE;
}

HWND Visible_Window_Of(DWORD pid, const wchar_t* cls = nullptr) {
  Window_Search s{pid, cls, nullptr};
  ::EnumWindows(Find_Window_Of, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

class Single_Instance : public Startup_Test {
 protected:
  PROCESS_INFORMATION Start(const std::wstring& folder) {
    std::wstring line = L"\"" + exe_ + L"\" \"" + folder + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    EXPECT_TRUE(::CreateProcessW(exe_.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    return pi;
  }
  void SetUp() override {
    Startup_Test::SetUp();
    exe_ = Program_Exe();
    ASSERT_FALSE(exe_.empty()) << "TAVRIN_EXE is not set";
  }
  std::wstring exe_;
  Temp_Folder root_;
};

TEST_F(Single_Instance, Second_Start_Ends_At_Once_While_A_Copy_Runs) {
  const std::wstring folder = root_.Make(L"second start");
  {
    // This process stands in for the running copy.
    Kernel_Handle running(::CreateMutexW(nullptr, TRUE, kInstance_Mutex));
    ASSERT_TRUE(running);
    ASSERT_NE(::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "a copy of the program is running";
    PROCESS_INFORMATION pi = Start(folder);
    Kernel_Handle process(pi.hProcess), thread(pi.hThread);
    ASSERT_TRUE(process);
    HWND shown = nullptr;
    const bool ended = Pump_Until([&] {
      if (!shown) shown = Visible_Window_Of(pi.dwProcessId);
      return ::WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0;
    }, 30000);
    if (!ended) ::TerminateProcess(process.Get(), 1);
    ASSERT_TRUE(ended);
    EXPECT_EQ(shown, nullptr);
    DWORD code = 1;
    ::GetExitCodeProcess(process.Get(), &code);
    EXPECT_EQ(code, 0u);
  }
  EXPECT_TRUE(Exists(folder));
  EXPECT_FALSE(Has_File(Test_Files().list));
  EXPECT_FALSE(Has_File(Test_Files().pass));

  // Without a running copy the same start goes on to the password gate.
  PROCESS_INFORMATION pi = Start(folder);
  Kernel_Handle process(pi.hProcess), thread(pi.hThread);
  ASSERT_TRUE(process);
  const bool gate = Pump_Until([&] { return Visible_Window_Of(pi.dwProcessId, L"Tavrin.PassToch") != nullptr; }, 30000);
  ::TerminateProcess(process.Get(), 1);
  ::WaitForSingleObject(process.Get(), 10000);
  EXPECT_TRUE(gate);
}

// A folder sent to the program while its window is open: the second copy
// still touches no file, but brings the running copy's window to the front.
TEST_F(Single_Instance, Second_Start_Brings_The_Running_Copys_Window_To_The_Front) {
  const std::wstring folder = root_.Make(L"sent while open");
  Kernel_Handle running(::CreateMutexW(nullptr, TRUE, kInstance_Mutex));
  ASSERT_TRUE(running);
  ASSERT_NE(::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "a copy of the program is running";
  // This process stands in for the running copy, with the real main window.
  std::unique_ptr<Tavr_Main> form(Tavr_Main::Load(Test_Files()));
  ASSERT_TRUE(form);
  form->On_QueryUnload = [] {};
  form->On_End_Program = [] {};
  Cmd_Style(form->Hwnd(), true, false);
  form->Prepare_Window();
  // Another window has the foreground now, as when the user went to Explorer.
  HWND other = ::CreateWindowExW(0, L"STATIC", L"elsewhere", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                 nullptr, nullptr);
  ASSERT_TRUE(other);
  ::SetForegroundWindow(other);
  ASSERT_TRUE(Pump_Until([&] { return ::GetForegroundWindow() == other; }));

  PROCESS_INFORMATION pi = Start(folder);
  Kernel_Handle process(pi.hProcess), thread(pi.hThread);
  ASSERT_TRUE(process);
  const bool ended = Pump_Until([&] { return ::WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0; }, 30000);
  if (!ended) ::TerminateProcess(process.Get(), 1);
  ASSERT_TRUE(ended);
  EXPECT_TRUE(Pump_Until([&] { return ::GetForegroundWindow() == form->Hwnd(); }))
      << "the foreground stayed with " << ::GetForegroundWindow();
  EXPECT_EQ(Visible_Window_Of(pi.dwProcessId), nullptr);
  ::DestroyWindow(other);
  EXPECT_TRUE(Exists(folder));
  EXPECT_FALSE(Has_File(Test_Files().list));
  EXPECT_FALSE(Has_File(Test_Files().pass));
}

}  // namespace
}  // namespace tavrin::test

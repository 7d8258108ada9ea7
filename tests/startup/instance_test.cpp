// Only one copy of the program runs: a start while the instance object is
// held ends at once, touching no file and showing no window.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "shared/handles.h"
#include "shared/tavr_b.h"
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

}  // namespace
}  // namespace tavrin::test

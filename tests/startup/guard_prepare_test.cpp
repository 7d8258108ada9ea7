// While the password gate waits for the user, the guarded folders'
// identities are looked up off the gate's thread, so that the first release
// or disguise after the gate does not wait for that look-up.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>

#include "main_window/tavr_main.h"
#include "password/pass_toch.h"
#include "shared/data_files.h"
#include "shared/folder_handle.h"
#include "startup/startup.h"
#include "startup_fixture.h"

namespace tavrin::test {
namespace {

class Guard_Prepare : public Startup_Test {};

struct Gate_Watch {
  size_t opens_before = 0;
  DWORD started = 0;
  bool gate_seen = false;
  bool looked_up = false;
};
Gate_Watch g_watch;

HWND Own_Gate() {
  for (HWND w = ::FindWindowExW(nullptr, nullptr, Pass_Toch::kClass, nullptr); w;
       w = ::FindWindowExW(nullptr, w, Pass_Toch::kClass, nullptr)) {
    DWORD pid = 0;
    ::GetWindowThreadProcessId(w, &pid);
    if (pid == ::GetCurrentProcessId() && ::IsWindowVisible(w)) return w;
  }
  return nullptr;
}

// Runs in the gate's own loop: the gate is closed once the look-up has
// opened folders while it waits, or after half a minute without that.
void CALLBACK Watch_Gate(HWND, UINT, UINT_PTR, DWORD) {
  const HWND gate = Own_Gate();
  g_watch.gate_seen = g_watch.gate_seen || gate != nullptr;
  g_watch.looked_up = g_watch.looked_up || (gate && Look_Opens() > g_watch.opens_before);
  if (gate && (g_watch.looked_up || ::GetTickCount() - g_watch.started > 30000)) ::PostMessageW(gate, WM_CLOSE, 0, 0);
}

TEST_F(Guard_Prepare, TheGuardIsLookedUpWhileTheGateWaits) {
  // A data folder no judgement of this process has met: its look-up is new.
  Temp_Folder place;
  const Data_Files files = Data_Files_In(place.Path() + L"\\data");
  std::unique_ptr<Tavr_Main> form(Tavr_Main::Create(files));
  ASSERT_TRUE(form);
  g_watch = Gate_Watch{Look_Opens(), ::GetTickCount(), false, false};
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &Watch_Gate);
  ASSERT_NE(timer, 0u);
  // The gate closed unanswered: the start goes no further.
  EXPECT_FALSE(Tavr_Main_Load(*form, L"", L""));
  ::KillTimer(nullptr, timer);
  form.reset();
  EXPECT_TRUE(g_watch.gate_seen) << "the gate was not shown";
  EXPECT_TRUE(g_watch.looked_up) << "no folder was looked at while the gate waited";
}

}  // namespace
}  // namespace tavrin::test

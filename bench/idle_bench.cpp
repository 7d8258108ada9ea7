// Idle cost of the main window with the pointer away from it: the real
// program's CPU time and peak working set in window mode (reached through
// its real password gate), beside the minimal program's; and, with the
// window loaded in this process, the paints of every face while nothing
// changes.
#include <windows.h>
#include <psapi.h>

#include <map>

#include "bench.h"
#include "main_window/tavr_main.h"
#include "password/pass_store.h"
#include "password/pass_toch.h"
#include "shared/tavr_b.h"
#include "skin/frame.h"

namespace tavrin::bench {
namespace {

constexpr double kIdle_Seconds = 10;
constexpr double kSettle_Seconds = 1.5;

double Cpu_Seconds(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!::GetProcessTimes(process, &created, &exited, &kernel, &user)) return -1;
  auto seconds = [](const FILETIME& t) {
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

double Thread_Cpu_Seconds() {
  FILETIME created, exited, kernel, user;
  if (!::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user)) return -1;
  auto seconds = [](const FILETIME& t) {
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

double Peak_Working_Set_Mib(HANDLE process) {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  if (!::GetProcessMemoryInfo(process, &counters, sizeof(counters))) return -1;
  return counters.PeakWorkingSetSize / (1024.0 * 1024.0);
}

HWND Child_With_Id(HWND parent, int id) {
  struct Search {
    int id;
    HWND found;
  } search{id, nullptr};
  ::EnumChildWindows(
      parent,
      [](HWND child, LPARAM lp) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lp);
        if (::GetDlgCtrlID(child) != s->id) return TRUE;
        s->found = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Waits `seconds`, or less when `process` ends.
void Wait(HANDLE process, double seconds) { ::WaitForSingleObject(process, static_cast<DWORD>(seconds * 1000)); }

// This thread's message loop for `seconds`.
void Pump_For(double seconds) {
  const double end = Now() + seconds;
  for (double left = seconds; left > 0; left = end - Now()) {
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left * 1000) + 1, QS_ALLINPUT);
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
}

std::map<std::wstring, int> g_paints;
int g_timers = 0;

LRESULT CALLBACK Count_Retrieved(int code, WPARAM wp, LPARAM lp) {
  if (code == HC_ACTION && wp == PM_REMOVE) {
    const MSG* msg = reinterpret_cast<const MSG*>(lp);
    if (msg->message == WM_PAINT || msg->message == WM_TIMER) {
      wchar_t name[64] = {};
      ::GetClassNameW(msg->hwnd, name, 64);
      if (msg->message == WM_PAINT) ++g_paints[name];
      else ++g_timers;
    }
  }
  return ::CallNextHookEx(nullptr, code, wp, lp);
}

bool Under_Wine() { return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// The floor of the idle cost: seven 100 ms timers on a hidden window, each
// tick doing the least a pointer-leave check can (where is the pointer,
// which window is under it).
LRESULT CALLBACK Floor_Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER) {
    POINT pt;
    ::GetCursorPos(&pt);
    volatile HWND under = ::WindowFromPoint(pt);
    (void)under;
    return 0;
  }
  return ::DefWindowProcW(hwnd, msg, wp, lp);
}

double Floor_Cpu_Ms() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = Floor_Proc;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.lpszClassName = L"Tavrin.Bench_Idle_Floor";
  ::RegisterClassW(&wc);
  HWND hwnd = ::CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
  for (UINT_PTR id = 1; id <= 7; ++id) ::SetTimer(hwnd, id, 100, nullptr);
  Pump_For(kSettle_Seconds);
  const double c0 = Thread_Cpu_Seconds();
  Pump_For(kIdle_Seconds);
  const double ms = (Thread_Cpu_Seconds() - c0) * 1000;
  ::DestroyWindow(hwnd);
  return ms;
}

void Idle_Real_Program(const Paths& paths, Table& table) {
  const std::wstring password = L"ベンチ";
  if (!Store_Password(password, paths.files.pass)) {
    table.Note("idle program not measured: cannot store the password file");
    return;
  }
  // The baseline loads the program's own system DLLs, so that the difference
  // is what the program itself adds.
  std::wstring dlls;
  if (const auto names = Imported_Dlls(Read_All(paths.tavrin_exe)))
    for (const auto& n : *names) dlls += (dlls.empty() ? L"" : L",") + std::wstring(n.begin(), n.end());
  Launched minimal = Launch_Until_Visible(paths.minimal_exe, dlls, L"Tavrin.Bench_Minimal");
  Launched program = Launch_Until_Visible(paths.tavrin_exe, L"", Pass_Toch::kClass);
  if (!program.failure.empty() || !minimal.failure.empty()) {
    table.Note("idle program not measured: " + program.failure + minimal.failure);
    ::DeleteFileW(paths.files.pass.c_str());
    return;
  }
  // The gate, answered as a user would: the password typed, then Enter.
  const HWND entry = Child_With_Id(program.window, Pass_Toch::kId_Pass_W);
  if (!entry) {
    table.Note("idle program not measured: no password box in the gate");
    ::DeleteFileW(paths.files.pass.c_str());
    return;
  }
  ::SendMessageW(entry, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(password.c_str()));
  ::PostMessageW(entry, WM_KEYDOWN, VK_RETURN, 0x001C0001);
  ::PostMessageW(entry, WM_KEYUP, VK_RETURN, 0xC01C0001);
  HWND main = nullptr;
  for (const double start = Now(); !main && Now() - start < 30;) {
    for (HWND w = ::FindWindowExW(nullptr, nullptr, Tavr_Main::kClass, nullptr); w;
         w = ::FindWindowExW(nullptr, w, Tavr_Main::kClass, nullptr)) {
      DWORD pid = 0;
      ::GetWindowThreadProcessId(w, &pid);
      if (pid == program.process.dwProcessId && ::IsWindowVisible(w)) main = w;
    }
    if (!main && ::WaitForSingleObject(program.process.hProcess, 5) == WAIT_OBJECT_0) break;
  }
  if (!main) {
    table.Note("idle program not measured: the main window did not appear after the gate");
    ::DeleteFileW(paths.files.pass.c_str());
    return;
  }
  ::SetCursorPos(1, 1);
  Wait(program.process.hProcess, kSettle_Seconds);
  const double p0 = Cpu_Seconds(program.process.hProcess);
  const double m0 = Cpu_Seconds(minimal.process.hProcess);
  Wait(program.process.hProcess, kIdle_Seconds);
  const double p1 = Cpu_Seconds(program.process.hProcess);
  const double m1 = Cpu_Seconds(minimal.process.hProcess);
  const bool alive = ::WaitForSingleObject(program.process.hProcess, 0) == WAIT_TIMEOUT;
  const double program_ms = (p1 - p0) * 1000;
  const double minimal_ms = (m1 - m0) * 1000;
  if (!alive || p0 < 0 || m0 < 0) {
    table.Note("idle program not measured: the program ended or its times cannot be read");
  } else if (Under_Wine() && p1 == p0 && m1 == m0) {
    table.Note("Wine reports no CPU times for other processes: the idle CPU is the in-process figure");
  } else {
    table.Add({"CPU of Tavrin.exe idle 10 s, pointer away", Fixed(program_ms, 1) + " ms",
               "minimal program " + Fixed(minimal_ms, 1) + " ms; target 10 ms", program_ms / 10.0, "< 10 ms",
               program_ms < 10.0});
  }
  const double program_peak = Peak_Working_Set_Mib(program.process.hProcess);
  const double minimal_peak = Peak_Working_Set_Mib(minimal.process.hProcess);
  if (program_peak > 0 && minimal_peak > 0) {
    table.Add({"peak working set, window mode", Fixed(program_peak, 1) + " MiB",
               "minimal program with its DLLs " + Fixed(minimal_peak, 1) + " MiB", program_peak / minimal_peak, "< 16 MiB",
               program_peak < 16.0});
    table.Add({"peak working set above the minimal program", Fixed(program_peak - minimal_peak, 1) + " MiB",
               "16 MiB target", (program_peak - minimal_peak) / 16.0, "(the program's own)", std::nullopt});
  }
  program.End();
  minimal.End();
  ::DeleteFileW(paths.files.pass.c_str());
}

void Idle_Faces(const Paths& paths, Table& table) {
  ::SetCursorPos(1, 1);
  const double floor_ms = Floor_Cpu_Ms();
  Tavr_Main* form = Tavr_Main::Load(paths.files);
  if (!form) {
    table.Note("face repaints not measured: the main form does not load here");
    return;
  }
  form->On_QueryUnload = nullptr;
  form->On_End_Program = nullptr;
  Cmd_Style(form->Hwnd(), true, true);
  form->Prepare_Window();
  ::SetForegroundWindow(form->Hwnd());
  ::SetCursorPos(1, 1);
  HHOOK hook = ::SetWindowsHookExW(WH_GETMESSAGE, Count_Retrieved, nullptr, ::GetCurrentThreadId());
  Pump_For(kSettle_Seconds);
  g_paints.clear();
  g_timers = 0;
  const double c0 = Thread_Cpu_Seconds();
  Pump_For(kIdle_Seconds);
  const double cpu_ms = (Thread_Cpu_Seconds() - c0) * 1000;
  ::UnhookWindowsHookEx(hook);
  int paints = 0;
  std::string which;
  for (const auto& [name, count] : g_paints) {
    paints += count;
    which += (which.empty() ? "" : ", ") + Narrow(name) + " " + std::to_string(count);
  }
  table.Add({"paints of any face in 10 s idle", std::to_string(paints), std::to_string(g_timers) + " timer ticks",
             g_timers ? static_cast<double>(paints) / g_timers : 0, "0", paints == 0});
  table.Add({"CPU of the main window idle 10 s, pointer away", Fixed(cpu_ms, 1) + " ms",
             "7 bare leave-check timers " + Fixed(floor_ms, 1) + " ms", floor_ms > 0 ? cpu_ms / floor_ms : 0, "< 10 ms",
             cpu_ms < 10.0});
  if (!which.empty()) table.Note("faces painted while idle: " + which);
  form->Unload();
  delete form;
  Pump_For(0.05);
}

}  // namespace

void Bench_Idle(const Paths& paths, Table& table) {
  Idle_Real_Program(paths, table);
  Idle_Faces(paths, table);
}

}  // namespace tavrin::bench

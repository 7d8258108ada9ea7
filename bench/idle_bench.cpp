// Idle cost of the main window with the pointer away from it: the real
// program's CPU time and peak working set in window mode (reached through
// its real password gate), beside the minimal program's; and, with the
// window loaded in this process, the paints of every face while nothing
// changes.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

#include "bench.h"
#include "main_window/tavr_main.h"
#include "password/pass_store.h"
#include "password/pass_toch.h"
#include "shared/handles.h"
#include "shared/tavr_b.h"
#include "skin/frame.h"

namespace tavrin::bench {
namespace {

// Linux counts CPU in 10 ms steps, so over ten seconds one step is 0.1 % of one processor.
constexpr double kIdle_Seconds = 10;
// Run before each measured span, so that start-up work or the effects of a pointer move are over
// when counting begins.
constexpr double kSettle_Seconds = 1.5;

double Thread_Cpu_Seconds() {
  FILETIME created, exited, kernel, user;
  if (!::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user)) return -1;
  auto seconds = [](const FILETIME& t) {
    // FILETIME counts units of 100 ns in two halves: 25,000,000 units are 2.5 seconds.
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

// The highest value since the process began, so start-up counts too and a later trim does not
// lower it. A failed query gives -1, which the caller tests before adding a row.
double Peak_Working_Set_Mib(HANDLE process) {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  if (!::GetProcessMemoryInfo(process, &counters, sizeof(counters))) return -1;
  return counters.PeakWorkingSetSize / (1024.0 * 1024.0);
}

}  // namespace

// The enumeration goes down into nested children as well, so a button inside a container is found.
// It stops at the first match; without one the result is null.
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

// Each round asks the window's thread to answer an empty message, then looks for an area still to
// be painted. Both are needed, because a paint is handed out after other messages and an answer
// alone does not show that it was done.
bool Wait_Settled(HWND window, double timeout_seconds) {
  const double start = Now();
  for (;;) {
    DWORD_PTR ignored = 0;
    // Answered once the thread is back in its loop; a window still to be
    // painted shows an update region.
    const double left = timeout_seconds - (Now() - start);
    if (left <= 0) return false;
    // The added millisecond keeps a remainder below 1 ms from becoming a timeout of zero. A window
    // that is gone also ends the wait with false.
    if (!::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, static_cast<UINT>(left * 1000) + 1, &ignored))
      return false;
    if (!::GetUpdateRect(window, nullptr, FALSE)) return true;
    ::Sleep(1);
  }
}

namespace {

// Waits `seconds`, or less when `process` ends.
void Wait(HANDLE process, double seconds) { ::WaitForSingleObject(process, static_cast<DWORD>(seconds * 1000)); }

// This thread's message loop for `seconds`.
void Pump_For(double seconds) {
  const double end = Now() + seconds;
  // The time left is worked out again from a fixed end after each batch, so a stream of messages
  // does not lengthen the span by restarting the wait.
  for (double left = seconds; left > 0; left = end - Now()) {
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left * 1000) + 1, QS_ALLINPUT);
    MSG msg;
    // The queue must be emptied before waiting again: the wait wakes for new input and not for
    // messages that an earlier call has already seen.
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
}

// Paints by window class name. Count_Retrieved fills this map and the two timer counters on the
// bench's own thread; Idle_Faces resets what it reads just before each measured span.
std::map<std::wstring, int> g_paints;
int g_timers = 0;
// WM_SYSTIMER: the system's own timers in the thread (Wine's TrackMouseEvent
// checks for the leave on one, at the hover time, while a leave is asked for).
constexpr UINT kWm_Systimer = 0x0118;
int g_system_timers = 0;

LRESULT CALLBACK Count_Retrieved(int code, WPARAM wp, LPARAM lp) {
  // The hook also runs for messages that are merely peeked at and stay queued. Counting on removal
  // keeps one message from being counted twice.
  if (code == HC_ACTION && wp == PM_REMOVE) {
    const MSG* msg = reinterpret_cast<const MSG*>(lp);
    if (msg->message == kWm_Systimer) ++g_system_timers;
    if (msg->message == WM_PAINT || msg->message == WM_TIMER) {
      wchar_t name[64] = {};
      ::GetClassNameW(msg->hwnd, name, 64);
      if (msg->message == WM_PAINT) ++g_paints[name];
      else ++g_timers;
    }
  }
  return ::CallNextHookEx(nullptr, code, wp, lp);
}

// Joins the imported names with commas, as the argument that has the minimal program load the same
// DLLs. Widening byte by byte suits plain ASCII names. An exe that is no PE32+ image gives an
// empty list.
std::wstring Dll_List_Of(const std::wstring& exe) {
  std::wstring dlls;
  if (const auto names = Imported_Dlls(Read_All(exe)))
    for (const auto& n : *names) dlls += (dlls.empty() ? L"" : L",") + std::wstring(n.begin(), n.end());
  return dlls;
}

// The floor of the idle cost in this thread: seven 100 ms timers on a hidden
// window, each tick doing the least a pointer-leave check can (where is the
// pointer, which window is under it).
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

// Runs on the calling thread, because Thread_Cpu_Seconds reads that thread's time. Other windows
// of the thread would have their messages pumped and charged here too, so call it before they
// exist.
double Floor_Cpu_Ms() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = Floor_Proc;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.lpszClassName = L"Tavrin.Bench_Idle_Floor";
  ::RegisterClassW(&wc);
  HWND hwnd = ::CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
  // Seven timers at ten ticks a second make about 700 ticks in the measured ten seconds, the
  // figure that Idle_Faces uses as its reference.
  for (UINT_PTR id = 1; id <= 7; ++id) ::SetTimer(hwnd, id, 100, nullptr);
  Pump_For(kSettle_Seconds);
  const double c0 = Thread_Cpu_Seconds();
  Pump_For(kIdle_Seconds);
  const double ms = (Thread_Cpu_Seconds() - c0) * 1000;
  ::DestroyWindow(hwnd);
  return ms;
}

// ---- CPU of the whole session, as Linux counts it --------------------------

std::string Read_Small(const std::wstring& path) {
  File_Handle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 0, nullptr));
  if (!file) return {};
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  // Files under /proc report no useful size, so reading goes on until nothing more comes. The 1
  // MiB limit is tested before each read, so the text can pass it by less than one buffer.
  while (text.size() < (1u << 20) && ::ReadFile(file.Get(), buffer, sizeof(buffer), &got, nullptr) && got > 0)
    text.append(buffer, got);
  return text;
}

// utime + stime of /proc/<pid>/stat, in seconds (USER_HZ is 100 on Linux).
double Proc_Cpu_Seconds(const std::wstring& pid) {
  const std::string stat = Read_Small(L"Z:\\proc\\" + pid + L"\\stat");
  // The process name stands in parentheses and may itself hold spaces or parentheses, so fields
  // are counted from the last closing one.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  // Fields after the name: state(3) ... utime(14) stime(15).
  std::size_t at = close + 2;
  // Eleven steps, each past one space, lead from field 3 to field 14.
  for (int field = 3; field < 14 && at != std::string::npos; ++field) at = stat.find(' ', at) + 1;
  if (at == 0 || at >= stat.size()) return -1;
  char* end = nullptr;
  const double user = std::strtod(stat.c_str() + at, &end);
  const double kernel = std::strtod(end, nullptr);
  // 150 user ticks and 50 kernel ticks give 2.00 seconds.
  return (user + kernel) / 100.0;
}

std::string Lower(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Env_Text(const char* name) {
  char value[1024] = {};
  const DWORD n = ::GetEnvironmentVariableA(name, value, sizeof(value));
  // The call returns 0 for an unset variable and the needed size for one that does not fit; both
  // come back as empty text.
  return n > 0 && n < sizeof(value) ? std::string(value) : std::string();
}

}  // namespace

// Goes through the numbered folders of /proc, sorts each process into one of three roles by its
// command line and adds up its CPU time. The figures are totals since each process began, so a
// caller needs two readings and takes the difference.
Session_Cpu Read_Session_Cpu(const std::wstring& exe_name) {
  Session_Cpu cpu;
  const std::string prefix = "WINEPREFIX=" + Env_Text("WINEPREFIX");
  const std::string display = Env_Text("DISPLAY");
  // "WINEPREFIX=" alone is 11 characters, so an empty prefix stops here. Without prefix and
  // display the session cannot be told from others, and the figures stay at -1.
  if (prefix.size() <= 11 || display.empty()) return cpu;
  const std::string exe = Lower(Narrow(exe_name));
  WIN32_FIND_DATAW fd;
  Find_Handle find(::FindFirstFileW(L"Z:\\proc\\*", &fd));
  if (!find) return cpu;
  do {
    const std::wstring pid = fd.cFileName;
    // Folders of processes have purely numeric names. Others are skipped, among them "self", which
    // would count this process a second time.
    if (pid.empty() || pid.find_first_not_of(L"0123456789") != std::wstring::npos) continue;
    std::string command = Read_Small(L"Z:\\proc\\" + pid + L"\\cmdline");
    // The arguments are separated by zero bytes; as spaces they can be searched like one line of
    // text.
    for (auto& c : command)
      if (c == '\0') c = ' ';
    command = Lower(command);
    // Spaces on both sides make the display match as a whole argument, so :1 is not found in :10.
    // The space added to the command lets it match as the last argument too.
    const bool x_server = command.rfind("xvfb ", 0) == 0 && (command + " ").find(" " + display + " ") != std::string::npos;
    const bool server = command.find("wineserver") != std::string::npos;
    const bool program = command.find(exe) != std::string::npos;
    if (!x_server && !server && !program) continue;
    // The X server is already tied to this session by its display number, so its environment is
    // not looked at.
    if (!x_server) {
      // Only this session's: other prefixes may run the same programs.
      std::string environment = Read_Small(L"Z:\\proc\\" + pid + L"\\environ");
      // Entries are separated by zero bytes. Closing the last one lets it match in full, and the
      // second test covers the first entry, which has no zero before it. A longer prefix that
      // begins the same does not match.
      environment.push_back('\0');
      if (environment.find('\0' + prefix + '\0') == std::string::npos && environment.rfind(prefix + '\0', 0) != 0)
        continue;
    }
    const double seconds = Proc_Cpu_Seconds(pid);
    // A process may end between the listing and this read; it is then left out.
    if (seconds < 0) continue;
    double& slot = x_server ? cpu.x_server : server ? cpu.wineserver : cpu.program;
    // The slot starts at -1 for not found, so the first match lifts it to 0 before adding. Two
    // processes of one role with 0.20 and 0.05 seconds give 0.25.
    slot = std::max(slot, 0.0) + seconds;
  } while (::FindNextFileW(find.Get(), &fd));
  return cpu;
}

bool Wait_Idle(HWND window, double pause_seconds) {
  if (!Wait_Settled(window)) return false;
  ::Sleep(static_cast<DWORD>(pause_seconds * 1000));
  return Wait_Settled(window);
}

double Answer_Gate(const Launched& gate, const std::wstring& password, std::string& failure) {
  const HWND entry = Child_With_Id(gate.window, Pass_Toch::kId_Pass_W);
  if (!entry) {
    failure = "no password box in the gate";
    return -1;
  }
  // A person reads the gate before typing: it is painted and its thread at
  // rest (the work it posts itself once shown done) before the first key.
  if (!Wait_Idle(gate.window) || !Wait_Settled(entry)) {
    failure = "the gate did not settle";
    return -1;
  }
  ::SendMessageW(entry, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(password.c_str()));
  if (!Wait_Idle(gate.window, 0.1)) {
    failure = "the gate did not settle after the password";
    return -1;
  }
  const double start = Now();
  ::PostMessageW(entry, WM_KEYDOWN, VK_RETURN, 0x001C0001);
  ::PostMessageW(entry, WM_KEYUP, VK_RETURN, 0xC01C0001);
  return start;
}

HWND Visible_Window_Of(DWORD pid, const wchar_t* window_class, HWND except) {
  for (HWND w = ::FindWindowExW(nullptr, nullptr, window_class, nullptr); w;
       w = ::FindWindowExW(nullptr, w, window_class, nullptr)) {
    DWORD owner = 0;
    ::GetWindowThreadProcessId(w, &owner);
    if (owner == pid && w != except && ::IsWindowVisible(w)) return w;
  }
  return nullptr;
}

Opened_Main Open_Main(const std::wstring& exe, const std::wstring& password) {
  Opened_Main run{Launch_Until_Visible(exe, L"", Pass_Toch::kClass), nullptr, 0, 0, {}};
  if (!run.program.failure.empty()) {
    run.failure = run.program.failure;
    return run;
  }
  const double start = Answer_Gate(run.program, password, run.failure);
  if (start < 0) return run;
  run.enter_start = start;
  while (!run.main && Now() - start < 60) {
    run.main = Visible_Window_Of(run.program.process.dwProcessId, Tavr_Main::kClass);
    if (!run.main && ::WaitForSingleObject(run.program.process.hProcess, 1) == WAIT_OBJECT_0) break;
  }
  run.enter_seconds = Now() - start;
  if (!run.main) run.failure = "the main window did not appear after the gate";
  return run;
}

double Click_Button(HWND form, int id) {
  const HWND button = Child_With_Id(form, id);
  if (!button) return -1;
  RECT rc{};
  ::GetWindowRect(button, &rc);
  // The pointer comes over the button and its hover face is drawn before
  // the press, as under a person's hand.
  ::SetCursorPos((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
  const LPARAM centre = MAKELPARAM((rc.right - rc.left) / 2, (rc.bottom - rc.top) / 2);
  ::PostMessageW(button, WM_MOUSEMOVE, 0, centre);
  Wait_Idle(form, 0.1);
  const double start = Now();
  ::PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, centre);
  ::PostMessageW(button, WM_LBUTTONUP, 0, centre);
  return start;
}

namespace {

// The pointer brought to rest on button `id` of `form`, with the move the
// button sees as it comes.
void Rest_Pointer_On(HWND form, int id) {
  const HWND button = Child_With_Id(form, id);
  if (!button) return;
  RECT rc{};
  ::GetWindowRect(button, &rc);
  ::SetCursorPos((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
  ::PostMessageW(button, WM_MOUSEMOVE, 0, MAKELPARAM((rc.right - rc.left) / 2, (rc.bottom - rc.top) / 2));
}

// Session CPU in kIdle_Seconds of `process` (already settled), as the
// total and as its parts for the notes; nothing when not all were found.
struct Idle_Sample {
  // Below zero means no usable sample; Idle_Real_Program then drops the round.
  double ms = -1;
  std::string parts;
};
Idle_Sample Sample_Idle(HANDLE process, const std::wstring& exe_name) {
  Wait(process, kSettle_Seconds);
  const Session_Cpu a = Read_Session_Cpu(exe_name);
  Wait(process, kIdle_Seconds);
  const Session_Cpu b = Read_Session_Cpu(exe_name);
  // Both waits return early when the process ends, which would leave a shortened span.
  // WAIT_TIMEOUT shows that it is still running, so the full ten seconds were measured.
  if (!a.Complete() || !b.Complete() || ::WaitForSingleObject(process, 0) != WAIT_TIMEOUT) return {};
  // The parts stand in the order program, wineserver, X server: "120 + 80 + 40" belongs to a total
  // of 240 ms.
  return {(b.Total() - a.Total()) * 1000, Fixed((b.program - a.program) * 1000, 0) + " + " +
                                              Fixed((b.wineserver - a.wineserver) * 1000, 0) + " + " +
                                              Fixed((b.x_server - a.x_server) * 1000, 0)};
}

// The minimal program started with `arguments`, sampled idle.
Idle_Sample Sample_Minimal(const Paths& paths, const wchar_t* arguments) {
  Launched run = Launch_Until_Visible(paths.minimal_exe, arguments, L"Tavrin.Bench_Minimal");
  // A failed start returns the default sample, whose negative figure marks it as missing.
  if (!run.failure.empty()) return {};
  ::SetCursorPos(1, 1);
  return Sample_Idle(run.process.hProcess, L"bench_minimal.exe");
}

void Idle_Real_Program(const Paths& paths, Table& table) {
  const std::wstring password = L"ベンチ";
  // The gate checks what is typed against this file, so the password is stored before the first
  // start and the file deleted after the last round.
  if (!Store_Password(password, paths.files.pass)) {
    table.Note("idle program not measured: cannot store the password file");
    return;
  }
  const std::wstring& exe = Shipped_Exe(paths);
  // Read_Session_Cpu searches command lines for the bare file name. A path without a separator is
  // kept whole, because npos + 1 is 0.
  const std::wstring exe_name = exe.substr(exe.find_last_of(L"\\/") + 1);
  // Rounds of each, one after the other (the shared machine moves these
  // figures by tens of ms): the program with the pointer away and resting on
  // Cmd(0), the minimal program at rest, seven bare leave-check timers in a
  // process of their own (the floor), seven empty timers on child windows.
  constexpr int kRounds = 3;
  // One value from each complete round goes into every one of these lists, so they have equal
  // length, their medians cover the same rounds and testing `away` for emptiness speaks for the
  // others.
  std::vector<double> away, resting, rest, floor, own;
  std::vector<std::string> notes;
  double program_peak = -1, minimal_peak = -1;
  for (int round = 0; round < kRounds; ++round) {
    Opened_Main opened = Open_Main(exe, password);
    if (!opened.failure.empty()) {
      table.Note("idle program round " + std::to_string(round) + " not measured: " + opened.failure);
      continue;
    }
    Launched& program = opened.program;
    ::SetCursorPos(1, 1);
    const Idle_Sample a = Sample_Idle(program.process.hProcess, exe_name);
    Rest_Pointer_On(opened.main, 0);
    const Idle_Sample r = Sample_Idle(program.process.hProcess, exe_name);
    ::SetCursorPos(1, 1);
    // Taken once, after both samples, so the program's peak includes its start, its idle time and
    // the button under the pointer.
    if (round == 0) {
      // Peak working set beside the bare program loading the same DLLs.
      Launched minimal = Launch_Until_Visible(paths.minimal_exe, Dll_List_Of(exe), L"Tavrin.Bench_Minimal");
      program_peak = Peak_Working_Set_Mib(program.process.hProcess);
      minimal_peak = minimal.failure.empty() ? Peak_Working_Set_Mib(minimal.process.hProcess) : -1;
    }
    // One wineserver serves the whole prefix. The program must be gone before the minimal one is
    // sampled, or its requests would be counted in that sample as well.
    program.End();
    const Idle_Sample m = Sample_Minimal(paths, L"");
    const Idle_Sample f = Sample_Minimal(paths, L"/timers");
    const Idle_Sample o = Sample_Minimal(paths, L"/own-timers");
    // One missing sample discards the whole round, which keeps the lists in step.
    if (a.ms < 0 || r.ms < 0 || m.ms < 0 || f.ms < 0 || o.ms < 0) {
      table.Note("idle round " + std::to_string(round) +
                 " not measured: a process ended, or was not found under Z:\\proc with its wineserver and X server");
      continue;
    }
    away.push_back(a.ms);
    resting.push_back(r.ms);
    rest.push_back(m.ms);
    floor.push_back(f.ms);
    own.push_back(o.ms);
    notes.push_back("round " + std::to_string(round) + ", program + wineserver + Xvfb: pointer away " + a.parts +
                    ", on a button " + r.parts + "; minimal at rest " + m.parts + "; 7 bare leave-check timers " +
                    f.parts + "; 7 empty timers " + o.parts + " ms");
  }
  ::DeleteFileW(paths.files.pass.c_str());
  if (!away.empty()) {
    const std::string rounds = " (median of " + std::to_string(away.size()) + " rounds)";
    const double a = Median(away), r = Median(resting), m = Median(rest), f = Median(floor), o = Median(own);
    const std::string floor_text = "7 bare leave-check timers " + Fixed(f, 0) + " ms";
    // Met at a tenth of the floor or less: 20 ms against 300 ms gives ratio 0.07 and meets it. A
    // floor of 0 gives ratio 0 and does not count as met.
    table.Add({"CPU of the session, main window idle 10 s, pointer away" + rounds, Fixed(a, 0) + " ms", floor_text,
               f > 0 ? a / f : 0, "<= 0.1x", f > 0 && a <= 0.1 * f});
    table.Add({"CPU of the session, idle 10 s, pointer away", Fixed(a, 0) + " ms",
               "minimal program at rest " + Fixed(m, 0) + " ms", m > 0 ? a / m : 0, "(explains)", std::nullopt});
    table.Add({"CPU of the session, idle 10 s, pointer resting on a button", Fixed(r, 0) + " ms", floor_text,
               f > 0 ? r / f : 0, "(no timer of its own)", std::nullopt});
    table.Add({"CPU of the session idle 10 s, pointer on a button against pointer away", Fixed(r, 0) + " ms",
               "pointer away " + Fixed(a, 0) + " ms", a > 0 ? r / a : 0, "(about 1x)", std::nullopt});
    table.Add({"the seven timers alone: 7 child windows, empty 100 ms timers", Fixed(o, 0) + " ms", floor_text,
               f > 0 ? o / f : 0, "(explains)", std::nullopt});
    for (const std::string& note : notes) table.Note("session CPU in 10 s, " + note + " (Linux counts in 10 ms steps)");
  }
  if (program_peak > 0 && minimal_peak > 0) {
    // The ratio compares with the minimal program, but the target is judged on the absolute
    // figure.
    table.Add({"peak working set, window mode", Fixed(program_peak, 1) + " MiB",
               "minimal program with its DLLs " + Fixed(minimal_peak, 1) + " MiB", program_peak / minimal_peak, "< 16 MiB",
               program_peak < 16.0});
    // Takes away what a bare process with these DLLs needs: 14 MiB against 6 MiB leaves 8 MiB,
    // half of the target.
    table.Add({"peak working set above the minimal program", Fixed(program_peak - minimal_peak, 1) + " MiB",
               "16 MiB target", (program_peak - minimal_peak) / 16.0, "(the program's own)", std::nullopt});
  }
}

void Idle_Faces(const Paths& paths, Table& table) {
  ::SetCursorPos(1, 1);
  // Measured before the form is loaded, so that none of the form's messages are handled during the
  // floor's span.
  const double floor_ms = Floor_Cpu_Ms();
  Tavr_Main* form = Tavr_Main::Load(paths.files);
  if (!form) {
    table.Note("face repaints not measured: the main form does not load here");
    return;
  }
  // The form runs inside the bench here, so both callbacks are emptied to keep whatever Load may
  // have attached to them from running when it unloads.
  form->On_QueryUnload = nullptr;
  form->On_End_Program = nullptr;
  Cmd_Style(form->Hwnd(), true, true);
  form->Prepare_Window();
  ::SetForegroundWindow(form->Hwnd());
  ::SetCursorPos(1, 1);
  // Hooks this thread alone, which suffices because the form lives on it and Pump_For retrieves
  // its messages.
  HHOOK hook = ::SetWindowsHookExW(WH_GETMESSAGE, Count_Retrieved, nullptr, ::GetCurrentThreadId());
  Pump_For(kSettle_Seconds);
  // Cleared after settling, so the paints of the window's first appearance are not counted as idle
  // ones.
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
  const int away_ticks = g_timers;
  // Seven timers ticking ten times a second for ten seconds give 700. A single timer message
  // misses the target.
  table.Add({"timer messages in 10 s idle, pointer away", std::to_string(away_ticks),
             "7 buttons' 100 ms timers 700", away_ticks / 700.0, "0", away_ticks == 0});
  table.Add({"paints of any face in 10 s idle", std::to_string(paints), "700 ticks of 7 timers", paints / 700.0, "0",
             paints == 0});
  table.Add({"CPU of the main window's thread idle 10 s (in process)", Fixed(cpu_ms, 1) + " ms",
             "7 bare leave-check timers' thread " + Fixed(floor_ms, 1) + " ms", floor_ms > 0 ? cpu_ms / floor_ms : 0,
             "(explains)", std::nullopt});
  if (!which.empty()) table.Note("faces painted while idle: " + which);
  // The pointer resting on Cmd(0): the button waits for its WM_MOUSELEAVE
  // and runs no timer.
  hook = ::SetWindowsHookExW(WH_GETMESSAGE, Count_Retrieved, nullptr, ::GetCurrentThreadId());
  Rest_Pointer_On(form->Hwnd(), 0);
  Pump_For(kSettle_Seconds);
  // Cleared again after the pointer has come to rest, so that what its arrival sets off stays out
  // of the count.
  g_timers = 0;
  g_system_timers = 0;
  Pump_For(kIdle_Seconds);
  ::UnhookWindowsHookEx(hook);
  ::SetCursorPos(1, 1);
  table.Add({"timer messages in 10 s idle, pointer resting on a button", std::to_string(g_timers),
             "7 buttons' 100 ms timers 700", g_timers / 700.0, "0", g_timers == 0});
  table.Add({"the system's own timer messages then (its leave tracking)", std::to_string(g_system_timers),
             "one 100 ms timer 100", g_system_timers / 100.0, "(Wine's, not the program's)", std::nullopt});
  form->Unload();
  delete form;
  // Gives messages still queued after the unload a moment to be handled.
  Pump_For(0.05);
}

}  // namespace

namespace {

// From the click on 終了 (`start`) until the window is off the screen and
// until the process has ended; negative figures: not within a minute.
struct Exit_Times {
  double gone = -1;
  double ended = -1;
};
Exit_Times Watch_Exit(HWND window, HANDLE process, double start) {
  Exit_Times t;
  while (Now() - start < 60) {
    if (t.gone < 0 && !(::IsWindow(window) && ::IsWindowVisible(window))) t.gone = Now() - start;
    if (::WaitForSingleObject(process, t.gone < 0 ? 1 : 60000) == WAIT_OBJECT_0) {
      t.ended = Now() - start;
      if (t.gone < 0) t.gone = t.ended;
      break;
    }
  }
  return t;
}

std::string Ms_Range(const std::vector<double>& seconds, int decimals = 1) {
  return Range_Text(Spread_Of(seconds), 1000, decimals, "ms");
}

}  // namespace

void Bench_Session(const Paths& paths, int runs, const std::vector<int>& sizes, Table& table) {
  const std::wstring password = L"ベンチ";
  Clean_Data_Files(paths);
  if (!Store_Password(password, paths.files.pass)) {
    table.Note("Enter and exit not measured: cannot store the password file");
    return;
  }
  const std::wstring& exe = Shipped_Exe(paths);
  // The exit with no list and with lists of the sizes asked (the list
  // benchmark's folders, half of them there), each round on a list written
  // anew with no drives file or history left by another round.
  std::vector<int> exit_sizes = {0};
  for (const int n : sizes)
    if (n > 0) exit_sizes.push_back(n);
  const std::wstring root = paths.work + L"\\lists";
  if (exit_sizes.size() > 1 && !Make_Folders(root, *std::max_element(exit_sizes.begin(), exit_sizes.end()))) {
    table.Note("the exit with a list not measured: cannot create the disguised folders");
    exit_sizes.resize(1);
  }
  std::vector<double> floor_gone, floor_ended;
  for (const int n : exit_sizes) {
    const std::string bytes = n > 0 ? List_Bytes(root, n) : std::string();
    const int rounds = n >= 100000 ? std::max(3, runs / 2) : runs;
    std::vector<double> checks, enters, gone, ended;
    std::string wrong;
    for (int i = 0; i < rounds; ++i) {
      Clean_Data_Files(paths);
      if (n > 0) {
        Write_List(paths.files.list, bytes);
        Learn_Drives(paths);
      }
      if (n == 0) {
        // The password check alone, in this process, as the reference of Enter.
        const double start = Now();
        if (!Check_Password(password, paths.files.pass)) {
          table.Note("Enter and exit not measured: the stored password is refused");
          ::DeleteFileW(paths.files.pass.c_str());
          return;
        }
        checks.push_back(Now() - start);
      }
      Opened_Main opened = Open_Main(exe, password);
      if (!opened.failure.empty()) {
        wrong = opened.failure;
        continue;
      }
      // Up to the main window painted, as the user sees it.
      if (!Wait_Settled(opened.main)) {
        wrong = "the main window did not settle";
        continue;
      }
      if (n == 0) enters.push_back(Now() - opened.enter_start);
      if (!Wait_Idle(opened.main)) continue;
      const double start = Click_Button(opened.main, 3);
      const Exit_Times t = Watch_Exit(opened.main, opened.program.process.hProcess, start);
      if (t.ended >= 0) {
        gone.push_back(t.gone);
        ended.push_back(t.ended);
      } else {
        wrong = "the program did not end within a minute of the click";
      }
      opened.program.End();
      if (n != 0) continue;
      // The floor of an exit: the same click on the minimal program's push
      // button, which destroys its window and ends it.
      Launched floor = Launch_Until_Visible(paths.minimal_exe, L"/exit-button", L"Tavrin.Bench_Minimal");
      if (floor.failure.empty() && Wait_Idle(floor.window)) {
        const double close_start = Click_Button(floor.window, 3);
        const Exit_Times f = Watch_Exit(floor.window, floor.process.hProcess, close_start);
        if (f.ended >= 0) {
          floor_gone.push_back(f.gone);
          floor_ended.push_back(f.ended);
        }
      }
      floor.End();
    }
    Clean_Data_Files(paths);
    if (!wrong.empty()) table.Note("the exit with " + std::to_string(n) + " records: " + wrong);
    if (n == 0 && !enters.empty()) {
      const double check = Median(checks);
      const double enter = Median(enters);
      table.Add({"Enter on the right password -> main window painted, no list", Fixed(enter * 1000, 0) + " ms",
                 "one password check " + Fixed(check * 1000, 0) + " ms", enter / check, "<= the check + 50 ms",
                 enter <= check + 0.050},
                Ms_Range(enters, 0), Ms_Range(checks, 0));
    }
    if (gone.empty() || floor_gone.empty()) continue;
    const std::string list = n == 0 ? "no list" : std::to_string(n) + " records (half gone, pruned)";
    const double g = Median(gone), e = Median(ended), fg = Median(floor_gone), fe = Median(floor_ended);
    table.Add({"click on 終了 -> window gone, " + list, Fixed(g * 1000, 1) + " ms",
               "the push button that quits, its window gone " + Fixed(fg * 1000, 1) + " ms", g / fg, "<= 50 ms",
               g <= 0.050},
              Ms_Range(gone), Ms_Range(floor_gone));
    table.Add({"click on 終了 -> process ended, " + list, Fixed(e * 1000, 1) + " ms",
               "the push button that quits, ended " + Fixed(fe * 1000, 1) + " ms", e / fe, "(the files written)",
               std::nullopt},
              Ms_Range(ended), Ms_Range(floor_ended));
  }
  ::DeleteFileW(paths.files.pass.c_str());
}

// Takes over three minutes. Three rounds of five samples at 11.5 seconds are about 173 seconds,
// and the three spans in this process add about 35, with program starts on top.
void Bench_Idle(const Paths& paths, Table& table) {
  Idle_Real_Program(paths, table);
  Idle_Faces(paths, table);
}

}  // namespace tavrin::bench

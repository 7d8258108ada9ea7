// Start-up: process start to the password gate on screen, against the
// minimal program doing the same with its one window.
#include <utility>

#include "bench.h"
#include "main_window/tavr_main.h"
#include "skin/frame.h"

namespace tavrin::bench {

Launched::~Launched() { End(); }

Launched::Launched(Launched&& other) noexcept
    : process(std::exchange(other.process, PROCESS_INFORMATION{})),
      window(other.window),
      seconds(other.seconds),
      failure(std::move(other.failure)) {}

void Launched::End() {
  if (!process.hProcess) return;
  if (::WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(process.hProcess, 0);
  ::WaitForSingleObject(process.hProcess, 30000);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  process = PROCESS_INFORMATION{};
}

Launched Launch_Until_Visible(const std::wstring& exe, const std::wstring& arguments, const wchar_t* window_class,
                              double timeout_seconds) {
  Launched run;
  std::wstring command_line = L"\"" + exe + L"\"";
  if (!arguments.empty()) command_line += L" " + arguments;
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  const double start = Now();
  if (!::CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &run.process)) {
    run.failure = "cannot start " + Narrow(exe) + " (error " + std::to_string(::GetLastError()) + ")";
    run.process = PROCESS_INFORMATION{};
    return run;
  }
  for (;;) {
    // Every visible window of the class, not only the first one found.
    for (HWND w = ::FindWindowExW(nullptr, nullptr, window_class, nullptr); w;
         w = ::FindWindowExW(nullptr, w, window_class, nullptr)) {
      DWORD pid = 0;
      ::GetWindowThreadProcessId(w, &pid);
      if (pid == run.process.dwProcessId && ::IsWindowVisible(w)) {
        run.seconds = Now() - start;
        run.window = w;
        return run;
      }
    }
    if (Now() - start > timeout_seconds) {
      run.failure = Narrow(window_class) + " not shown within " + Fixed(timeout_seconds, 0) + " s";
      return run;
    }
    // The poll's pause doubles as the watch for an early exit.
    if (::WaitForSingleObject(run.process.hProcess, 1) == WAIT_OBJECT_0) {
      DWORD code = 0;
      ::GetExitCodeProcess(run.process.hProcess, &code);
      run.failure = "ended (exit code " + std::to_string(code) + ") before showing " + Narrow(window_class);
      return run;
    }
  }
}

void Bench_Startup(const Paths& paths, int runs, Table& table) {
  const wchar_t* gate = L"Tavrin.PassToch";
  const wchar_t* minimal = L"Tavrin.Bench_Minimal";
  // Warm the file cache and Wine's loader for both before measuring.
  for (int i = 0; i < 2; ++i) {
    Launched m = Launch_Until_Visible(paths.minimal_exe, L"", minimal);
    Launched t = Launch_Until_Visible(paths.tavrin_exe, L"", gate);
    if (!m.failure.empty() || !t.failure.empty()) {
      table.Note("start-up not measured: " + (m.failure.empty() ? "Tavrin.exe " + t.failure : "bench_minimal " + m.failure));
      return;
    }
  }
  // A second baseline: the minimal program loading the program's system DLLs
  // first, which tells the loader's share from the program's own work.
  std::wstring dlls;
  if (const auto names = Imported_Dlls(Read_All(paths.tavrin_exe)))
    for (const auto& n : *names) dlls += (dlls.empty() ? L"" : L",") + std::wstring(n.begin(), n.end());
  std::vector<double> program, floor, with_dlls, ratios;
  for (int i = 0; i < runs; ++i) {
    Launched m = Launch_Until_Visible(paths.minimal_exe, L"", minimal);
    m.End();
    Launched d = Launch_Until_Visible(paths.minimal_exe, dlls, minimal);
    d.End();
    if (d.failure.empty()) with_dlls.push_back(d.seconds);
    Launched t = Launch_Until_Visible(paths.tavrin_exe, L"", gate);
    t.End();
    if (!m.failure.empty() || !t.failure.empty()) {
      table.Note("start-up run " + std::to_string(i) + " failed: " + m.failure + t.failure);
      continue;
    }
    program.push_back(t.seconds);
    floor.push_back(m.seconds);
    ratios.push_back(t.seconds / m.seconds);
  }
  if (program.empty()) return;
  const double p = Median(program);
  const double f = Median(floor);
  const double r = Median(ratios);
  table.Add({"start-up to gate shown (median of " + std::to_string(program.size()) + ")", Fixed(p * 1000, 1) + " ms",
             "minimal program " + Fixed(f * 1000, 1) + " ms", r, "<= 1.25x", r <= 1.25});
  if (!with_dlls.empty()) {
    const double d = Median(with_dlls);
    table.Add({"start-up to gate shown", Fixed(p * 1000, 1) + " ms",
               "minimal program loading the same DLLs " + Fixed(d * 1000, 1) + " ms", p / d, "(explains)", std::nullopt});
    // The first load of the hidden main form in this process (fonts, skin
    // pictures, every control), which the start-up does before the gate.
    const double start = Now();
    Tavr_Main* form = Tavr_Main::Load(paths.files);
    if (form) Cmd_Style(form->Hwnd(), true, true);
    const double load = Now() - start;
    if (form) {
      form->On_QueryUnload = nullptr;
      form->On_End_Program = nullptr;
      form->Unload();
      delete form;
      table.Add({"first load of the hidden main form (in process)", Fixed(load * 1000, 1) + " ms",
                 "start-up beyond the DLLs " + Fixed((p - d) * 1000, 1) + " ms", p > d ? load / (p - d) : 0,
                 "(explains)", std::nullopt});
    }
  }
}

}  // namespace tavrin::bench

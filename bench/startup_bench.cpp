// Start-up: process start to the password gate on screen, against the
// minimal program doing the same with its one window.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "bench.h"
#include "main_window/tavr_main.h"
#include "password/pass_store.h"
#include "password/pass_toch.h"
#include "shared/data_files.h"
#include "shared/handles.h"
#include "shared/tavr_b.h"
#include "shared/ui.h"
#include "skin/frame.h"
#include "skin/picture_box.h"
#include "startup/dll_search.h"
#include "startup/startup.h"
#include "startup/take_over.h"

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

const std::wstring& Shipped_Exe(const Paths& paths) {
  const bool release =
      !paths.release_exe.empty() && ::GetFileAttributesW(paths.release_exe.c_str()) != INVALID_FILE_ATTRIBUTES;
  return release ? paths.release_exe : paths.tavrin_exe;
}

namespace {

constexpr const wchar_t* kChild_Main_Form_Load = L"--child-main-form-load";
constexpr const wchar_t* kChild_Main_Form_Controls = L"--child-main-form-controls";
constexpr const wchar_t* kChild_Start_Steps = L"--child-start-steps";
constexpr const wchar_t* kChild_Floor_Steps = L"--child-floor-steps";

// The steps the start takes before the gate is on screen, in its order (see
// Main in startup/startup.cpp), each timed in a fresh process.
constexpr const char* kStart_Steps[] = {
    "DLL search limited to System32",
    "single-instance mutex",
    "data folder found",
    "take-over of earlier files checked",
    "main form made, without its window (made once the gate is painted)",
    "password file looked for",
    "the gate's font made and its text measured (taken ahead of the gate here, to be timed alone)",
    "the gate's skin pictures loaded (likewise)",
    "gate made: its window, the box and two buttons (four windows; its two panels painted by the gate)",
    "gate shown (the start-up figure's poll sees it from here)",
    "gate activated, its box given the keyboard (Wine sets up the IME and COM at a box's first focus)",
    "gate painted: its four windows, each skinned part from its own memory picture",
};
constexpr int kStep_Count = static_cast<int>(sizeof(kStart_Steps) / sizeof(kStart_Steps[0]));
// Timed in the same child after the steps, apart from their sum: the main
// form's window with its controls, made from the gate's loop after its first
// paint (the start figure does not wait for it), and what one child window
// costs Wine to make, the gate's box and buttons being three.
constexpr const char* kForm_Window_Step =
    "after the gate painted: the main form's window and its controls, made from the gate's loop";
constexpr const char* kChild_Window_Step = "one more child window made on the gate, as its panels and buttons are";
// The gate's own calls making its two painted panels (surfaces, band,
// labels, texture) and its two buttons, again on a hidden popup; and four
// bare child windows of a class doing nothing, what the panels' windows cost
// before they were painted by the gate (two of the four) and what painting
// the buttons as well would save at most (the other two; the faces would
// still be drawn).
constexpr const char* kGate_Parts_Step =
    "the gate's two painted panels and two buttons made again on a hidden popup, their drawing included";
constexpr const char* kBare_Windows_Step = "four bare child windows (DefWindowProc) on that popup: the windows alone";
constexpr int kExtra_Steps = 4;
// The same for the floor (bench/minimal.cpp as bench_floor): its window with
// the text box, its showing, its paint.
constexpr const char* kFloor_Steps[] = {
    "the floor's window and text box made",
    "the floor's window shown and activated (one call)",
    "the floor's window painted",
};
constexpr int kFloor_Step_Count = static_cast<int>(sizeof(kFloor_Steps) / sizeof(kFloor_Steps[0]));

// Where a child of a step mode leaves its figures (microseconds, one a line).
std::wstring Steps_File() {
  wchar_t temp[MAX_PATH] = {};
  const DWORD n = ::GetTempPathW(MAX_PATH, temp);
  return std::wstring(temp, n > 0 && n < MAX_PATH ? n : 0) + L"tavrin-bench-steps.txt";
}

int Write_Steps(const double* times, int count) {
  File_Handle out(::CreateFileW(Steps_File().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
  std::string text;
  for (int i = 0; i < count; ++i) text += std::to_string(static_cast<long long>(times[i] * 1e6)) + "\n";
  DWORD put = 0;
  return out && ::WriteFile(out.Get(), text.data(), static_cast<DWORD>(text.size()), &put, nullptr) ? 1 : 0;
}

// What bench_floor does before the benchmark sees its window, in the same
// process kind as the start's steps (this bench, the program's manifest).
int Run_Floor_Steps() {
  double times[kFloor_Step_Count] = {};
  double at = Now();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = ::DefWindowProcW;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = L"Tavrin.Bench_Floor_Steps";
  if (!::RegisterClassExW(&wc)) return 0;
  HWND hwnd = ::CreateWindowExW(0, wc.lpszClassName, L"minimal", WS_POPUP | WS_BORDER, 100, 100, 317, 117, nullptr,
                                nullptr, wc.hInstance, nullptr);
  if (!hwnd || !::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_PASSWORD, 66,
                                  56, 185, 20, hwnd, nullptr, wc.hInstance, nullptr))
    return 0;
  times[0] = Now() - at;
  at = Now();
  ::ShowWindow(hwnd, SW_SHOW);
  times[1] = Now() - at;
  at = Now();
  ::UpdateWindow(hwnd);
  times[2] = Now() - at;
  ::DestroyWindow(hwnd);
  return Write_Steps(times, kFloor_Step_Count);
}

// The start's steps as Main takes them, up to the gate painted; the gate is
// then destroyed without its modal loop.
int Run_Start_Steps() {
  double times[kStep_Count + kExtra_Steps] = {};
  int step = 0;
  double at = Now();
  const auto done = [&] {
    const double now = Now();
    times[step++] = now - at;
    at = now;
  };
  Restrict_Dll_Search();
  done();
  Kernel_Handle instance(::CreateMutexW(nullptr, FALSE, L"Local\\Tavrin.Bench.Start_Steps"));
  done();
  const Data_Files files = Data_Files_In(User_Data_Folder());
  done();
  const Take_Over_Result take_over = Take_Over_Earlier_Files(files, Earlier_Places());
  done();
  std::unique_ptr<Tavr_Main> form(Tavr_Main::Create(files));
  form->On_QueryUnload = nullptr;
  form->On_End_Program = nullptr;
  done();
  tavr_b::Pass_Accepted = false;
  tavr_b::Pass_FileExists = Pass_File_Present(files.pass) || !take_over.older_pass.empty();
  done();
  {
    // Both are kept for the process once made: the gate's load finds them.
    Window_Dc screen(nullptr);
    Selected_Object font(screen.Get(), Ui_Font_For(System_Dpi()));
    SIZE size{};
    const std::wstring text = std::wstring(Pass_Toch::kTitle_Check) + L"OKｷｬﾝｾﾙ";
    ::GetTextExtentPoint32W(screen.Get(), text.c_str(), static_cast<int>(text.size()), &size);
  }
  done();
  for (Skin_Picture picture : {Skin_Picture::Texture, Skin_Picture::Title_Plate, Skin_Picture::Btn_Normal,
                               Skin_Picture::Btn_HighLight, Skin_Picture::Btn_Selected, Skin_Picture::Btn_Pressed,
                               Skin_Picture::Btn_Disable})
    Skin_Bitmap(picture, System_Dpi());
  done();
  {
    Pass_Toch gate(files.pass, take_over.older_pass);
    if (!gate.Load()) return 0;
    done();
    // Show_Then_Activate call by call, then the focus Show_Modal_Dialog gives.
    ::ShowWindow(gate.Hwnd(), SW_SHOWNA);
    done();
    ::SetForegroundWindow(gate.Hwnd());
    done();
    ::UpdateWindow(gate.Hwnd());
    if (gate.Pass_W()) ::SetFocus(gate.Pass_W());
    done();
    if (!form->Make_Window()) return 0;
    form->Create_Controls();
    Cmd_Style(form->Hwnd(), true, true);
    done();
    at = Now();
    if (!Picture_Box::Create(gate.Hwnd(), 0x7F00, 0, 0, Scale(101, gate.Dpi()), Scale(25, gate.Dpi())))
      return 0;
    times[kStep_Count + 1] = Now() - at;
  }
  {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"Tavrin.Bench_Bare_Child";
    if (!::RegisterClassExW(&wc)) return 0;
    const int dpi = System_Dpi();
    Unique_Window popup(::CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT, wc.lpszClassName, L"",
                                          WS_POPUP | WS_CLIPCHILDREN, 0, 0, Scale(Pass_Toch::kWidth, dpi),
                                          Scale(Pass_Toch::kHeight, dpi), nullptr, nullptr, wc.hInstance, nullptr));
    if (!popup) return 0;
    at = Now();
    pass_form::Parts parts;
    if (!pass_form::Create_Panels(popup.Get(), Pass_Toch::kHeight, 57, Pass_Toch::kTitle_Check, parts) ||
        !pass_form::Create_Buttons(L"Pass_Toch", 76, parts))
      return 0;
    Pic_Tile(*parts.pic_k);
    times[kStep_Count + 2] = Now() - at;
    at = Now();
    for (int i = 0; i < 4; ++i)
      if (!::CreateWindowExW(0, wc.lpszClassName, L"", WS_CHILD | WS_VISIBLE, 4 + 30 * i, 4, 25, 25, popup.Get(),
                             nullptr, wc.hInstance, nullptr))
        return 0;
    times[kStep_Count + 3] = Now() - at;
  }
  form->Unload();
  return Write_Steps(times, kStep_Count + kExtra_Steps);
}
// A folder path for the command-line mode's start (the gate comes before any
// look at it).
constexpr const wchar_t* kCommand_Line_Folder = L"\"C:\\tavrin-bench-folder\"";

// The system DLLs the program imports, comma-separated for bench_minimal.
std::wstring Dll_List(const std::wstring& exe) {
  std::wstring dlls;
  if (const auto names = Imported_Dlls(Read_All(exe)))
    for (const auto& n : *names) dlls += (dlls.empty() ? L"" : L",") + std::wstring(n.begin(), n.end());
  return dlls;
}

// Runs this bench in a child mode and returns its exit code (nothing when it
// could not be run).
std::optional<DWORD> Run_Self(const Paths& paths, const wchar_t* mode) {
  std::wstring command_line = L"\"" + paths.bench_exe + L"\" " + mode;
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(paths.bench_exe.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi))
    return std::nullopt;
  ::WaitForSingleObject(pi.hProcess, 60000);
  DWORD code = 0;
  const bool read = ::GetExitCodeProcess(pi.hProcess, &code) && code != STILL_ACTIVE;
  if (!read) ::TerminateProcess(pi.hProcess, 1);
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  if (!read) return std::nullopt;
  return code;
}

// Seconds from CreateProcess to the end of `exe` (negative: it did not
// start or end within a minute).
double Run_Until_Exit(const std::wstring& exe, const std::wstring& arguments) {
  std::wstring command_line = L"\"" + exe + L"\"";
  if (!arguments.empty()) command_line += L" " + arguments;
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  const double start = Now();
  if (!::CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return -1;
  const bool ended = ::WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0;
  const double seconds = Now() - start;
  if (!ended) ::TerminateProcess(pi.hProcess, 1);
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  return ended ? seconds : -1;
}

}  // namespace

std::optional<int> Run_Child_Mode(const std::wstring& mode) {
  if (mode == kChild_Start_Steps) return Run_Start_Steps();
  if (mode == kChild_Floor_Steps) return Run_Floor_Steps();
  const bool controls = mode == kChild_Main_Form_Controls;
  if (mode != kChild_Main_Form_Load && !controls) return std::nullopt;
  // In a fresh process: the load of the hidden main form as the start does
  // it before the gate (the window alone), or the making of its controls
  // (fonts, skin pictures, every control) as the window mode does after the
  // gate; the exit code carries the microseconds (0: it did not load).
  double start = Now();
  Tavr_Main* form = Tavr_Main::Load(Data_Files_In(User_Data_Folder()), false);
  if (form) Cmd_Style(form->Hwnd(), true, true);
  if (form && controls) {
    start = Now();
    form->Create_Controls();
    Cmd_Style(form->Hwnd(), true, true);
  }
  const double load = Now() - start;
  if (!form) return 0;
  form->On_QueryUnload = nullptr;
  form->On_End_Program = nullptr;
  form->Unload();
  delete form;
  return std::max(1, static_cast<int>(load * 1e6));
}

namespace {

// A step mode's figures over fresh processes, each step's samples; empty
// when no child gave them.
std::vector<std::vector<double>> Step_Samples(const Paths& paths, const wchar_t* mode, int count) {
  std::vector<std::vector<double>> samples(static_cast<size_t>(count));
  for (int i = 0; i < 7; ++i) {
    ::DeleteFileW(Steps_File().c_str());
    const auto ok = Run_Self(paths, mode);
    const std::string bytes = Read_All(Steps_File());
    if (!ok || *ok != 1 || bytes.empty()) continue;
    std::vector<double> values;
    for (size_t from = 0, end; (end = bytes.find('\n', from)) != std::string::npos; from = end + 1)
      values.push_back(std::atof(bytes.substr(from, end - from).c_str()) / 1e6);
    if (values.size() != static_cast<size_t>(count)) continue;
    for (int s = 0; s < count; ++s) samples[static_cast<size_t>(s)].push_back(values[static_cast<size_t>(s)]);
  }
  ::DeleteFileW(Steps_File().c_str());
  if (samples[0].empty()) samples.clear();
  return samples;
}

std::vector<double> Medians_Of(const std::vector<std::vector<double>>& samples) {
  std::vector<double> medians;
  for (const auto& s : samples) medians.push_back(Median(s));
  return medians;
}

std::string Step_Range(const std::vector<double>& samples) { return Range_Text(Spread_Of(samples), 1000, 2, "ms"); }

// Each step of the start before the gate is on screen, the median of seven
// fresh processes, beside the floor's two steps measured the same way. The
// first window of a process carries Wine's set-up of the display for it,
// which the floor's first window pays as well: what the start does beyond
// its floor is the start's steps less the floor's.
void Bench_Start_Steps(const Paths& paths, double beyond, Table& table) {
  const auto step_samples = Step_Samples(paths, kChild_Start_Steps, kStep_Count + kExtra_Steps);
  const auto floor_samples = Step_Samples(paths, kChild_Floor_Steps, kFloor_Step_Count);
  const std::vector<double> steps = Medians_Of(step_samples);
  const std::vector<double> floor = Medians_Of(floor_samples);
  if (steps.empty() || floor.empty()) {
    table.Note("the start's steps not measured: the child processes gave no figures");
    return;
  }
  double sum = 0, floor_sum = 0;
  for (double t : floor) floor_sum += t;
  for (int s = 0; s < kStep_Count; ++s) {
    const double t = steps[static_cast<size_t>(s)];
    sum += t;
    table.Add({std::string("start step ") + std::to_string(s + 1) + ": " + kStart_Steps[s], Fixed(t * 1000, 2) + " ms",
               "the floor's steps " + Fixed(floor_sum * 1000, 1) + " ms", t / floor_sum, "(explains)", std::nullopt},
              Step_Range(step_samples[static_cast<size_t>(s)]));
  }
  const char* const extra_steps[kExtra_Steps] = {kForm_Window_Step, kChild_Window_Step, kGate_Parts_Step,
                                                 kBare_Windows_Step};
  for (int extra = 0; extra < kExtra_Steps; ++extra) {
    const double t = steps[static_cast<size_t>(kStep_Count + extra)];
    table.Add({extra_steps[extra], Fixed(t * 1000, 2) + " ms",
               "the floor's steps " + Fixed(floor_sum * 1000, 1) + " ms", t / floor_sum, "(explains)", std::nullopt},
              Step_Range(step_samples[static_cast<size_t>(kStep_Count + extra)]));
  }
  for (int s = 0; s < kFloor_Step_Count; ++s)
    table.Add({std::string("floor step ") + std::to_string(s + 1) + ": " + kFloor_Steps[s],
               Fixed(floor[static_cast<size_t>(s)] * 1000, 2) + " ms", "the floor's steps " + Fixed(floor_sum * 1000, 1) + " ms",
               floor[static_cast<size_t>(s)] / floor_sum, "(explains)", std::nullopt},
              Step_Range(floor_samples[static_cast<size_t>(s)]));
  table.Add({"start steps up to the gate painted, less the floor's (7 fresh processes each)",
             Fixed((sum - floor_sum) * 1000, 1) + " ms", "start-up beyond the floor " + Fixed(beyond * 1000, 1) + " ms",
             beyond > 0 ? (sum - floor_sum) / beyond : 0, "(explains)", std::nullopt});
}

}  // namespace

void Bench_Startup(const Paths& paths, int runs, Table& table) {
  const wchar_t* gate = L"Tavrin.PassToch";
  const wchar_t* minimal = L"Tavrin.Bench_Minimal";
  const std::wstring& program_exe = Shipped_Exe(paths);
  const std::string which = program_exe == paths.release_exe ? "dist/Tavrin.exe" : "Tavrin.exe (not stripped)";
  if (paths.floor_exe.empty()) {
    table.Note("start-up not measured: no --floor program");
    return;
  }
  // Warm the file cache and Wine's loader for all of them before measuring.
  for (int i = 0; i < 2; ++i) {
    Launched m = Launch_Until_Visible(paths.minimal_exe, L"", minimal);
    Launched f = Launch_Until_Visible(paths.floor_exe, L"", minimal);
    Launched t = Launch_Until_Visible(program_exe, L"", gate);
    for (const Launched* l : {&m, &f, &t}) {
      if (!l->failure.empty()) {
        table.Note("start-up not measured: " + l->failure);
        return;
      }
    }
  }
  // A third baseline: the bare program loading the program's system DLLs
  // first, which tells the loader's share from the program's own work.
  const std::wstring dlls = Dll_List(program_exe);
  std::vector<double> program, bare, floor, with_dlls, ratios, bare_ratios, command_line, command_line_ratios;
  for (int i = 0; i < runs; ++i) {
    Launched m = Launch_Until_Visible(paths.minimal_exe, L"", minimal);
    m.End();
    Launched f = Launch_Until_Visible(paths.floor_exe, L"", minimal);
    f.End();
    Launched d = Launch_Until_Visible(paths.minimal_exe, dlls, minimal);
    d.End();
    if (d.failure.empty()) with_dlls.push_back(d.seconds);
    Launched t = Launch_Until_Visible(program_exe, L"", gate);
    t.End();
    if (!m.failure.empty() || !f.failure.empty() || !t.failure.empty()) {
      table.Note("start-up run " + std::to_string(i) + " failed: " + m.failure + f.failure + t.failure);
      continue;
    }
    Launched c = Launch_Until_Visible(program_exe, kCommand_Line_Folder, gate);
    c.End();
    if (c.failure.empty()) {
      command_line.push_back(c.seconds);
      command_line_ratios.push_back(c.seconds / f.seconds);
    }
    program.push_back(t.seconds);
    bare.push_back(m.seconds);
    floor.push_back(f.seconds);
    ratios.push_back(t.seconds / f.seconds);
    bare_ratios.push_back(t.seconds / m.seconds);
  }
  if (program.empty()) return;
  const double p = Median(program);
  const double r = Median(ratios);
  const std::string floor_range = Range_Text(Spread_Of(floor), 1000, 1, "ms");
  // The ratio is the median of the rounds' ratios (each round starts the
  // floor and the program one after the other).
  table.Add({"start-up to gate shown, " + which + " (ratio: median of the rounds')", Fixed(p * 1000, 1) + " ms",
             "window + text box (program's manifest) " + Fixed(Median(floor) * 1000, 1) + " ms", r, "<= 1.05x",
             r <= 1.05},
            Range_Text(Spread_Of(program), 1000, 1, "ms"), floor_range);
  if (!command_line.empty()) {
    const double cr = Median(command_line_ratios);
    table.Add({"start-up to gate shown, command-line mode", Fixed(Median(command_line) * 1000, 1) + " ms",
               "window + text box " + Fixed(Median(floor) * 1000, 1) + " ms", cr, "<= 1.05x", cr <= 1.05},
              Range_Text(Spread_Of(command_line), 1000, 1, "ms"), floor_range);
  }
  table.Add({"start-up to gate shown", Fixed(p * 1000, 1) + " ms",
             "bare minimal program " + Fixed(Median(bare) * 1000, 1) + " ms", Median(bare_ratios), "(explains)",
             std::nullopt},
            Range_Text(Spread_Of(program), 1000, 1, "ms"), Range_Text(Spread_Of(bare), 1000, 1, "ms"));
  const std::vector<double> floor_over_bare = [&] {
    std::vector<double> v;
    for (std::size_t i = 0; i < floor.size(); ++i) v.push_back(floor[i] / bare[i]);
    return v;
  }();
  table.Add({"the floor itself: manifest and one text box", Fixed(Median(floor) * 1000, 1) + " ms",
             "bare minimal program " + Fixed(Median(bare) * 1000, 1) + " ms", Median(floor_over_bare), "(explains)",
             std::nullopt});
  if (!with_dlls.empty()) {
    const double d = Median(with_dlls);
    table.Add({"start-up to gate shown", Fixed(p * 1000, 1) + " ms",
               "bare program loading the same DLLs " + Fixed(d * 1000, 1) + " ms", p / d, "(explains)", std::nullopt});
  }
  // The process alone, before any window: the program ends at once while a
  // copy runs (this bench holds the instance object), the floors end at
  // their first line. What the start costs before its first window that the
  // floor's does not.
  {
    Kernel_Handle held(::CreateMutexW(nullptr, TRUE, kInstance_Mutex));
    std::vector<double> program_alone, floor_alone, floor_as_copy;
    if (held && ::GetLastError() != ERROR_ALREADY_EXISTS) {
      for (int i = 0; i < runs; ++i) {
        const double f = Run_Until_Exit(paths.floor_exe, L"/none");
        const double c = Run_Until_Exit(paths.floor_exe, L"/none-as-copy");
        const double t = Run_Until_Exit(program_exe, L"");
        if (f > 0 && c > 0 && t > 0) {
          floor_alone.push_back(f);
          floor_as_copy.push_back(c);
          program_alone.push_back(t);
        }
      }
    }
    if (!program_alone.empty()) {
      const double t = Median(program_alone), f = Median(floor_alone);
      table.Add({"process start to end before any window (the program: a copy already runs)",
                 Fixed(t * 1000, 1) + " ms", "the floor ending at its first line " + Fixed(f * 1000, 1) + " ms", t / f,
                 "(explains)", std::nullopt},
                Range_Text(Spread_Of(program_alone), 1000, 1, "ms"), Range_Text(Spread_Of(floor_alone), 1000, 1, "ms"));
      table.Add({"the same, the program beyond the floor", Fixed((t - f) * 1000, 1) + " ms",
                 "start-up beyond the floor " + Fixed((p - Median(floor)) * 1000, 1) + " ms",
                 p > Median(floor) ? (t - f) / (p - Median(floor)) : 0, "(explains)", std::nullopt});
      // Most of that the floor pays too, later: comctl32 when its text box
      // is made, the desktop's connection with its first window. Against a
      // floor doing both before it ends, what is left is the program's own.
      const double c = Median(floor_as_copy);
      table.Add({"process start to end before any window (the program: a copy already runs)", Fixed(t * 1000, 1) + " ms",
                 "the floor loading comctl32 and looking for a window, then ending " + Fixed(c * 1000, 1) + " ms",
                 t / c, "(explains)", std::nullopt},
                Range_Text(Spread_Of(program_alone), 1000, 1, "ms"), Range_Text(Spread_Of(floor_as_copy), 1000, 1, "ms"));
    } else {
      table.Note("the process alone not measured: the instance object is held, or a start failed");
    }
  }
  // The hidden main form before the gate, and its controls made after it,
  // each sample in a fresh process.
  const double beyond = p - Median(floor);
  for (const auto& [mode, name] : {std::pair{kChild_Main_Form_Load, "the main form's window alone, as a process's first window"},
                                   std::pair{kChild_Main_Form_Controls, "its controls, made after the gate"}}) {
    std::vector<double> loads;
    for (int i = 0; i < 7; ++i)
      if (const auto us = Run_Self(paths, mode); us && *us > 0) loads.push_back(*us / 1e6);
    if (loads.empty()) {
      table.Note(std::string(name) + " not measured: the child process gave no figure");
      continue;
    }
    const double l = Median(loads);
    table.Add({std::string(name) + " (fresh processes)", Fixed(l * 1000, 1) + " ms",
               "start-up beyond the floor " + Fixed(beyond * 1000, 1) + " ms", beyond > 0 ? l / beyond : 0,
               "(explains)", std::nullopt},
              Range_Text(Spread_Of(loads), 1000, 1, "ms"));
  }
  Bench_Start_Steps(paths, beyond, table);
}

}  // namespace tavrin::bench

// The floors of the start-up and idle benchmarks: the least a Win32 program
// does to show a window. Registers a class, shows one window, and ends when
// it is closed (the benchmark ends it once the window is visible).
//
// Built twice: bench_minimal is the bare program; bench_floor (TAVRIN_BENCH_FLOOR)
// carries the program's manifest and shows one text box, as the password gate
// does: with common controls 6 its EDIT comes from comctl32, which the bare
// program never loads. That is the honest floor of the start to the gate.
//
// Command line: comma-separated DLL names are loaded first (the baseline of a
// program that uses the same system DLLs); "/timers" instead gives the window
// seven 100 ms leave-check timers (the floor of the idle cost), and
// "/own-timers" gives seven child windows one empty 100 ms timer each (what
// seven buttons with their own timers pay before doing any check), and
// "/exit-button" a push button (id 3) whose click destroys the window and
// ends the program (the floor of a click on the program's exit button); that
// window is shown as the program shows its own, without activating it first.
// "/none" ends before any window (the floor of a process's start alone);
// "/none-as-copy" first does what a second copy of the program does before
// it ends: comctl32 loaded (the program imports it; the floor's text box
// loads it only when made) and a window looked for by its class (the first
// such call connects the process to the desktop and its display driver).
#include <windows.h>

#include <cwchar>

namespace {

LRESULT CALLBACK Child_Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER) return 0;
  return ::DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER) {
    // The least a pointer-leave check can do: where is the pointer, which
    // window is under it.
    POINT pt;
    ::GetCursorPos(&pt);
    volatile HWND under = ::WindowFromPoint(pt);
    (void)under;
    return 0;
  }
  if (msg == WM_COMMAND && LOWORD(wp) == 3 && HIWORD(wp) == BN_CLICKED) {
    ::DestroyWindow(hwnd);
    return 0;
  }
  if (msg == WM_DESTROY) {
    ::PostQuitMessage(0);
    return 0;
  }
  return ::DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR command_line, int) {
  const bool timers = command_line && std::wcscmp(command_line, L"/timers") == 0;
  const bool own_timers = command_line && std::wcscmp(command_line, L"/own-timers") == 0;
  const bool exit_button = command_line && std::wcscmp(command_line, L"/exit-button") == 0;
  // The process alone: loaded, started and ended before any window.
  if (command_line && std::wcscmp(command_line, L"/none") == 0) return 0;
  if (command_line && std::wcscmp(command_line, L"/none-as-copy") == 0) {
    ::LoadLibraryW(L"comctl32.dll");
    return ::FindWindowW(L"Tavrin.Main", nullptr) ? 1 : 0;
  }
  for (wchar_t* name = timers || own_timers || exit_button ? nullptr : command_line; name && *name;) {
    wchar_t* comma = name;
    while (*comma && *comma != L',') ++comma;
    const bool last = *comma == 0;
    *comma = 0;
    ::LoadLibraryW(name);
    if (last) break;
    name = comma + 1;
  }
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = Proc;
  wc.hInstance = instance;
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = L"Tavrin.Bench_Minimal";
  if (!::RegisterClassExW(&wc)) return 1;
  HWND hwnd = ::CreateWindowExW(0, wc.lpszClassName, L"minimal", WS_POPUP | WS_BORDER, 100, 100, 317, 117, nullptr,
                                nullptr, instance, nullptr);
  if (!hwnd) return 1;
#ifdef TAVRIN_BENCH_FLOOR
  if (!::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_PASSWORD, 66, 56, 185,
                         20, hwnd, nullptr, instance, nullptr))
    return 1;
#endif
  if (timers)
    for (UINT_PTR id = 1; id <= 7; ++id) ::SetTimer(hwnd, id, 100, nullptr);
  if (own_timers) {
    WNDCLASSEXW child{};
    child.cbSize = sizeof(child);
    child.lpfnWndProc = Child_Proc;
    child.hInstance = instance;
    child.lpszClassName = L"Tavrin.Bench_Minimal_Child";
    if (!::RegisterClassExW(&child)) return 1;
    for (int i = 0; i < 7; ++i) {
      HWND c = ::CreateWindowExW(0, child.lpszClassName, L"", WS_CHILD | WS_VISIBLE, 10 + 40 * i, 10, 30, 20, hwnd,
                                 nullptr, instance, nullptr);
      if (!c) return 1;
      ::SetTimer(c, 1, 100, nullptr);
    }
  }
  if (exit_button) {
    if (!::CreateWindowExW(0, L"BUTTON", L"exit", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 100, 40, 97, 25, hwnd,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(3)), instance, nullptr))
      return 1;
    ::ShowWindow(hwnd, SW_SHOWNA);
    ::UpdateWindow(hwnd);
    ::SetForegroundWindow(hwnd);
  } else {
    ::ShowWindow(hwnd, SW_SHOW);
    ::UpdateWindow(hwnd);
  }
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return 0;
}

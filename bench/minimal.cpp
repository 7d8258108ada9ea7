// The floor of the start-up benchmark: the least a Win32 program does to
// show a window. Registers a class, shows one window, and ends when it is
// closed (the benchmark ends it once the window is visible). A command line
// of comma-separated DLL names loads those first: the baseline of a program
// that uses the same system DLLs.
#include <windows.h>

namespace {

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DESTROY) {
    ::PostQuitMessage(0);
    return 0;
  }
  return ::DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR command_line, int) {
  for (wchar_t* name = command_line; name && *name;) {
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
  ::ShowWindow(hwnd, SW_SHOW);
  ::UpdateWindow(hwnd);
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return 0;
}

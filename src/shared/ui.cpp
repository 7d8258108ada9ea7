#include "shared/ui.h"

#include <vector>

#include "shared/handles.h"

namespace tavrin {

namespace {

HFONT Make_Font(bool underline) {
  LOGFONTW lf{};
  // 975 hundredths of a point over 7200 to the inch: at 96 dpi this is 975 * 96 / 7200 = 13. The
  // minus sign asks for the character height instead of the cell height.
  lf.lfHeight = -::MulDiv(975, Screen_Dpi_Y(), 7200);  // 9.75 pt
  lf.lfWeight = FW_NORMAL;
  lf.lfUnderline = underline ? TRUE : FALSE;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  wcscpy_s(lf.lfFaceName, L"ＭＳ Ｐゴシック");
  return ::CreateFontIndirectW(&lf);
}

int Device_Caps(int index) {
  Window_Dc dc(nullptr);
  // Without a screen DC the usual 96 dpi is assumed.
  return dc ? ::GetDeviceCaps(dc.Get(), index) : 96;
}

}  // namespace

HFONT Ui_Font() {
  static Unique_Font font(Make_Font(false));
  return font.Get();
}

HFONT Ui_Font_Underlined() {
  static Unique_Font font(Make_Font(true));
  return font.Get();
}

int Screen_Dpi_X() {
  static const int dpi = Device_Caps(LOGPIXELSX);
  return dpi;
}
int Screen_Dpi_Y() {
  static const int dpi = Device_Caps(LOGPIXELSY);
  return dpi;
}
// An inch has 1440 twips, so at 96 dpi 150 twips give 10 pixels; MulDiv rounds to the nearest.
int Twips_To_Px_X(int twips) { return ::MulDiv(twips, Screen_Dpi_X(), 1440); }
int Twips_To_Px_Y(int twips) { return ::MulDiv(twips, Screen_Dpi_Y(), 1440); }
double Twips_Per_Px_X() { return 1440.0 / Screen_Dpi_X(); }
double Twips_Per_Px_Y() { return 1440.0 / Screen_Dpi_Y(); }

void Show_Then_Activate(HWND window) {
  ::ShowWindow(window, SW_SHOWNA);
  // For Wine (see ui.h); on Windows the showing itself would activate.
  // Activated before its first paint: keys typed as soon as the window is
  // on screen find it holding the keyboard already.
  ::SetForegroundWindow(window);
  ::UpdateWindow(window);
}

namespace {

struct Disabled_Windows {
  HWND except;
  std::vector<HWND> windows;
};

BOOL CALLBACK Disable_One(HWND hwnd, LPARAM lp) {
  auto* state = reinterpret_cast<Disabled_Windows*>(lp);
  // Windows that are disabled already, for instance by an outer modal loop, are not recorded, so
  // they stay disabled when this loop ends.
  if (hwnd != state->except && ::IsWindowEnabled(hwnd)) {
    ::EnableWindow(hwnd, FALSE);
    state->windows.push_back(hwnd);
  }
  return TRUE;
}

bool Belongs_To(HWND window, HWND target) { return target == window || ::IsChild(window, target); }

}  // namespace

void Run_Modal(HWND window) {
  if (!::IsWindow(window)) return;
  const HWND previous = ::GetActiveWindow();
  Disabled_Windows disabled{window, {}};
  ::EnumThreadWindows(::GetCurrentThreadId(), &Disable_One, reinterpret_cast<LPARAM>(&disabled));
  bool quit = false;
  WPARAM quit_code = 0;
  MSG msg;
  while (::IsWindow(window)) {
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      quit = true;
      quit_code = msg.wParam;
      break;
    }
    if (got < 0) break;
    // The window sees the key before IsDialogMessageW, which may take Tab, Enter, Escape and the
    // arrows for itself.
    if (msg.message == WM_KEYDOWN && Belongs_To(window, msg.hwnd) &&
        ::SendMessageW(window, kMsg_Key_Preview, msg.wParam, msg.lParam) != 0)
      continue;
    if (Belongs_To(window, msg.hwnd) && ::IsDialogMessageW(window, &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  for (HWND hwnd : disabled.windows)
    if (::IsWindow(hwnd)) ::EnableWindow(hwnd, TRUE);
  // The window shown is usually active already when this starts; then the
  // one to return to is the topmost visible window it had disabled.
  HWND back = (previous && previous != window && ::IsWindow(previous)) ? previous : nullptr;
  for (size_t i = 0; !back && i < disabled.windows.size(); ++i)
    if (::IsWindow(disabled.windows[i]) && ::IsWindowVisible(disabled.windows[i])) back = disabled.windows[i];
  if (back) ::SetActiveWindow(back);
  // The loop took WM_QUIT out of the queue; posting it again lets the outer loop end too.
  if (quit) ::PostQuitMessage(static_cast<int>(quit_code));
}

Wait_Cursor::Wait_Cursor() : previous_(::SetCursor(::LoadCursorW(nullptr, IDC_WAIT))) {}

Wait_Cursor::~Wait_Cursor() {
  // No cursor before (none set yet on this thread): the arrow, not none.
  ::SetCursor(previous_ ? previous_ : ::LoadCursorW(nullptr, IDC_ARROW));
}

bool System_Tells_Focus() {
  static const bool tells = [] {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    // Wine's ntdll exports this function, the one of Windows does not.
    return !(ntdll && ::GetProcAddress(ntdll, "wine_get_version"));
  }();
  return tells;
}

void Set_Focus(HWND control) {
  if (!control || ::GetFocus() == control) return;
  const HWND previous = ::SetFocus(control);
  // Wine raises the event for a move from another window of the thread,
  // and none when the thread had no focus before (a window just activated).
  if (::GetFocus() == control && !previous && !System_Tells_Focus())
    ::NotifyWinEvent(EVENT_OBJECT_FOCUS, control, OBJID_CLIENT, CHILDID_SELF);
}

void Show_Modal_Dialog(HWND window, HWND focus) {
  Show_Then_Activate(window);
  Set_Focus(focus);
  Run_Modal(window);
}

}  // namespace tavrin

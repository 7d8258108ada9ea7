#include "shared/dpi.h"

#include <map>

#include "shared/handles.h"
#include "shared/ui.h"

namespace tavrin {

namespace {

// user32's per-monitor entry points, missing before Windows 10 1607 (and so
// looked up rather than imported).
using Get_Dpi_For_Window_Fn = UINT(WINAPI*)(HWND);
using Get_Metrics_For_Dpi_Fn = int(WINAPI*)(int, UINT);

template <class Fn>
Fn User32_Entry(const char* name) {
  HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
  return user32 ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(user32, name))) : nullptr;
}

HFONT Make_Font(int dpi, bool underline) {
  LOGFONTW lf{};
  // A negative height asks for the character height, not the cell height. 975 / 7200 is 9.75 / 72,
  // so 96 dpi gives -13.
  lf.lfHeight = -::MulDiv(975, dpi, 7200);  // 9.75 pt
  lf.lfWeight = FW_NORMAL;
  lf.lfUnderline = underline ? TRUE : FALSE;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  wcscpy_s(lf.lfFaceName, L"ＭＳ Ｐゴシック");
  return ::CreateFontIndirectW(&lf);
}

HFONT Font_For(int dpi, bool underline) {
  // These maps own the fonts, so a caller must not delete the HFONT it gets; index 1 holds the
  // underlined ones.
  static std::map<int, Unique_Font> fonts[2];
  auto& cache = fonts[underline ? 1 : 0];
  auto it = cache.find(dpi);
  if (it == cache.end()) it = cache.emplace(dpi, Unique_Font(Make_Font(dpi, underline))).first;
  return it->second.Get();
}

// n / d rounded to nearest, halves away from zero (d > 0).
int Divide_Rounded(long long n, long long d) {
  // Integer division truncates toward zero, so a negative n is rounded as a positive and negated:
  // -432 / 96 gives -((432 + 48) / 96) = -5.
  return static_cast<int>(n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d));
}

}  // namespace

int Scale(int design_px, int dpi) { return Divide_Rounded(static_cast<long long>(design_px) * dpi, kDesign_Dpi); }

RECT Scale(const RECT& design, int dpi) {
  // Width follows from the scaled edges: at 144 dpi edges 1 and 2 become 2 and 3, one pixel apart,
  // though Scale(1, 144) is 2.
  return RECT{Scale(design.left, dpi), Scale(design.top, dpi), Scale(design.right, dpi), Scale(design.bottom, dpi)};
}

int Twips_To_Px(int twips, int dpi) { return Divide_Rounded(static_cast<long long>(twips) * dpi, 1440); }

int System_Dpi() { return Screen_Dpi_Y(); }

int Window_Dpi(HWND window) {
  static const auto get = User32_Entry<Get_Dpi_For_Window_Fn>("GetDpiForWindow");
  // GetDpiForWindow answers 0 for an invalid window, which then takes the system's dpi like a null
  // one.
  const UINT dpi = get && window ? get(window) : 0;
  return dpi ? static_cast<int>(dpi) : System_Dpi();
}

int Metric_For_Dpi(int index, int dpi) {
  static const auto get = User32_Entry<Get_Metrics_For_Dpi_Fn>("GetSystemMetricsForDpi");
  if (get) return get(index, static_cast<UINT>(dpi));
  return ::MulDiv(::GetSystemMetrics(index), dpi, System_Dpi());
}

HFONT Ui_Font_For(int dpi) { return dpi == System_Dpi() ? Ui_Font() : Font_For(dpi, false); }
HFONT Ui_Font_Underlined_For(int dpi) { return dpi == System_Dpi() ? Ui_Font_Underlined() : Font_For(dpi, true); }

int Fitting_Dpi(int monitor_dpi, const RECT& work, const std::function<SIZE(int)>& size_at) {
  const auto fits = [&](int dpi) {
    const SIZE s = size_at(dpi);
    return s.cx <= work.right - work.left && s.cy <= work.bottom - work.top;
  };
  int low = monitor_dpi < kDesign_Dpi ? monitor_dpi : kDesign_Dpi;
  int high = monitor_dpi;
  if (high <= low || fits(high)) return high;
  if (!fits(low)) return low;
  // `low` fits and `high` does not: a window grows with its dpi.
  while (high - low > 1) {
    const int mid = low + (high - low) / 2;
    (fits(mid) ? low : high) = mid;
  }
  return low;
}

void Take_Suggested_Rect(HWND window, LPARAM lp) {
  const RECT* r = reinterpret_cast<const RECT*>(lp);
  if (!r) return;
  ::SetWindowPos(window, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace tavrin

// The one rule for every pixel: each window is its 96-dpi design scaled by
// its own dpi / 96. The window's dpi is the monitor's it stands on (per
// monitor aware), or the system's where the system cannot tell it.
#pragma once
#include <windows.h>

#include <functional>

namespace tavrin {

inline constexpr int kDesign_Dpi = 96;

// A design length in pixels at 96 dpi, scaled to `dpi` (rounded to nearest,
// halves away from zero, as MulDiv rounds).
int Scale(int design_px, int dpi);
// A design rectangle: its corners scaled, so that neighbours stay touching.
RECT Scale(const RECT& design, int dpi);
// Twips (1/1440 inch) to pixels at `dpi`, rounded likewise.
int Twips_To_Px(int twips, int dpi);

// The system's dpi (the screen's logical pixels per inch).
int System_Dpi();
// The dpi of `window`: GetDpiForWindow where the system has it (Windows 10
// 1607 on), else the system's.
int Window_Dpi(HWND window);
// A metric for `dpi` (GetSystemMetricsForDpi where the system has it, else
// the system's metric scaled from the system's dpi).
int Metric_For_Dpi(int index, int dpi);

// The program's font, "ＭＳ Ｐゴシック" 9.75 point, made for `dpi` (kept for the
// program's life, one per dpi).
HFONT Ui_Font_For(int dpi);
HFONT Ui_Font_Underlined_For(int dpi);

// The dpi a window is laid out at on a monitor of `monitor_dpi` whose work
// area is `work`, `size_at(dpi)` giving the window's size at a dpi: the
// monitor's own when the window fits there, else the largest dpi at which it
// fits, but never below the design's 96 (nor above the monitor's): a window
// whose design is larger than the work area stays at its design size.
int Fitting_Dpi(int monitor_dpi, const RECT& work, const std::function<SIZE(int)>& size_at);

// The dpi a WM_DPICHANGED carries, and the window moved to the rectangle it
// suggests.
inline int Dpi_Of_Change(WPARAM wp) { return HIWORD(wp) ? HIWORD(wp) : kDesign_Dpi; }
void Take_Suggested_Rect(HWND window, LPARAM lp);

}  // namespace tavrin

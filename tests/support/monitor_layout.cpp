/*
 * Answers the program's monitor questions from a list of made-up monitors, through three hooks in
 * the test program's import table. A window or point is matched to a monitor by overlap or
 * containment, then by the caller's flag, and gets a fake handle that Get_Info later turns back
 * into a list index. The list, the counter and the saved GetMonitorInfoW are globals shared by the
 * hook functions, so layouts must not overlap in time.
 */
#include "support/monitor_layout.h"

#include <windows.h>

#include "support/test_support.h"

namespace tavrin::test {

namespace {

std::vector<Fake_Monitor> g_monitors;
int g_info_asked = 0;
decltype(&::GetMonitorInfoW) g_get_info = nullptr;

// Fake handles: the index plus one, in a range no real handle is given.
HMONITOR Handle_Of(size_t index) { return reinterpret_cast<HMONITOR>(static_cast<INT_PTR>(0x7A5E0000 + index + 1)); }

long long Area(const RECT& r) {
  return r.right > r.left && r.bottom > r.top ? static_cast<long long>(r.right - r.left) * (r.bottom - r.top) : 0;
}

// Squared distance from `p` to the nearest point of `r`.
long long Distance(const RECT& r, POINT p) {
  // The right and bottom edges lie outside a RECT. For a monitor from 0 to 1920, x = 1919 gives 0
  // and x = 1920 gives 1.
  const long long dx = p.x < r.left ? r.left - p.x : (p.x >= r.right ? p.x - r.right + 1 : 0);
  const long long dy = p.y < r.top ? r.top - p.y : (p.y >= r.bottom ? p.y - r.bottom + 1 : 0);
  return dx * dx + dy * dy;
}

// Used when nothing overlaps or contains the place asked about. The nearest monitor is measured
// from the centre of `r`, and on a tie the earlier one stays.
HMONITOR Fallback(const RECT& r, DWORD flags) {
  if (flags == MONITOR_DEFAULTTONULL || g_monitors.empty()) return nullptr;
  if (flags == MONITOR_DEFAULTTOPRIMARY) return Handle_Of(0);
  const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  size_t best = 0;
  for (size_t i = 1; i < g_monitors.size(); ++i)
    if (Distance(g_monitors[i].monitor, centre) < Distance(g_monitors[best].monitor, centre)) best = i;
  return Handle_Of(best);
}

// Picks the largest overlap. A window from x = 1800 to 2200 across monitors 0-1920 and 1920-3840
// shares 120 and 280 columns, so the second wins. Equal areas keep the earlier monitor.
HMONITOR WINAPI From_Rect(const RECT& r, DWORD flags) {
  size_t best = 0;
  long long best_area = 0;
  for (size_t i = 0; i < g_monitors.size(); ++i) {
    RECT common{};
    if (::IntersectRect(&common, &g_monitors[i].monitor, &r) && Area(common) > best_area) {
      best = i;
      best_area = Area(common);
    }
  }
  return best_area > 0 ? Handle_Of(best) : Fallback(r, flags);
}

HMONITOR WINAPI From_Window(HWND window, DWORD flags) {
  RECT r{};
  // When the window has no rectangle, `r` is still all zero, so "nearest" is measured from the
  // origin.
  if (!::GetWindowRect(window, &r)) return Fallback(r, flags);
  return From_Rect(r, flags);
}

HMONITOR WINAPI From_Point(POINT p, DWORD flags) {
  for (size_t i = 0; i < g_monitors.size(); ++i)
    if (::PtInRect(&g_monitors[i].monitor, p)) return Handle_Of(i);
  // An empty rectangle at the point, whose centre is the point itself.
  return Fallback(RECT{p.x, p.y, p.x, p.y}, flags);
}

BOOL WINAPI Get_Info(HMONITOR monitor, LPMONITORINFO info) {
  // Counted before any check, so failed calls and calls for real handles count too.
  ++g_info_asked;
  for (size_t i = 0; i < g_monitors.size(); ++i) {
    if (monitor != Handle_Of(i)) continue;
    if (!info || info->cbSize < sizeof(MONITORINFO)) return FALSE;
    info->rcMonitor = g_monitors[i].monitor;
    info->rcWork = g_monitors[i].work;
    info->dwFlags = i == 0 ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
  }
  // A handle that is not from the list goes on to the real function.
  return g_get_info ? g_get_info(monitor, info) : FALSE;
}

}  // namespace

struct Monitor_Layout::Hooks {
  std::unique_ptr<Import_Hook> from_window;
  std::unique_ptr<Import_Hook> from_point;
  std::unique_ptr<Import_Hook> get_info;
};

Monitor_Layout::Monitor_Layout(std::vector<Fake_Monitor> monitors) : hooks_(std::make_unique<Hooks>()) {
  // The list is in place before the hooks, so no hooked call finds the previous layout's monitors
  // or none.
  g_monitors = std::move(monitors);
  g_info_asked = 0;
  hooks_->from_window =
      std::make_unique<Import_Hook>("user32.dll", "MonitorFromWindow", reinterpret_cast<void*>(&From_Window));
  hooks_->from_point =
      std::make_unique<Import_Hook>("user32.dll", "MonitorFromPoint", reinterpret_cast<void*>(&From_Point));
  // The only hook whose original is kept: the other two never call through.
  hooks_->get_info = std::make_unique<Import_Hook>("user32.dll", "GetMonitorInfoW", reinterpret_cast<void*>(&Get_Info));
  if (hooks_->get_info->Hooked()) g_get_info = reinterpret_cast<decltype(g_get_info)>(hooks_->get_info->Original());
}

Monitor_Layout::~Monitor_Layout() {
  // Unhooked before the list is cleared, so no fake answer comes from an empty list.
  hooks_.reset();
  g_get_info = nullptr;
  g_monitors.clear();
}

bool Monitor_Layout::Active() const {
  return hooks_->from_window->Hooked() && hooks_->from_point->Hooked() && hooks_->get_info->Hooked();
}

int Monitor_Layout::Info_Asked() const { return g_info_asked; }

}  // namespace tavrin::test

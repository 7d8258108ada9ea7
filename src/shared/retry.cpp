#include "shared/retry.h"

namespace tavrin {

namespace {
// Growing waits, 1,020 ms in all: short enough to stay a pause, long enough
// for a scanner's look at a small file.
constexpr DWORD kWaits_Ms[] = {10, 20, 40, 80, 150, 300, 420};
}  // namespace

bool Is_Busy_Error(DWORD error, Busy_Errors kind) {
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return true;
  return kind == Busy_Errors::Sharing_Or_Denied && error == ERROR_ACCESS_DENIED;
}

bool Retry_While_Busy(const std::function<bool()>& step, const std::function<bool(DWORD)>& busy) {
  for (const DWORD wait : kWaits_Ms) {
    if (step()) return true;
    const DWORD error = ::GetLastError();
    if (!busy(error)) return false;
    ::Sleep(wait);
  }
  if (step()) return true;
  return false;
}

bool Retry_While_Busy(const std::function<bool()>& step, Busy_Errors kind) {
  return Retry_While_Busy(step, [kind](DWORD error) { return Is_Busy_Error(error, kind); });
}

}  // namespace tavrin

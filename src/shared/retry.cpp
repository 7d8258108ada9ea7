#include "shared/retry.h"

namespace tavrin {

namespace {
// Growing waits, 1,020 ms in all: short enough to stay a pause, long enough
// for a scanner's look at a small file.
constexpr DWORD kWaits_Ms[] = {10, 20, 40, 80, 150, 300, 420};
}  // namespace

bool Is_Busy_Error(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
}

bool Retry_While_Busy(const std::function<bool()>& step) {
  for (const DWORD wait : kWaits_Ms) {
    if (step()) return true;
    const DWORD error = ::GetLastError();
    if (!Is_Busy_Error(error)) return false;
    ::Sleep(wait);
  }
  if (step()) return true;
  return false;
}

}  // namespace tavrin

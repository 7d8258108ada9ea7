// Files briefly held by other programs: antivirus scanners and search
// indexers open a new or renamed file for a moment, and a write, replace or
// rename then fails with a sharing violation, a lock violation or access
// denied. Such a step is tried again with growing waits before it counts as
// failed.
#pragma once
#include <windows.h>

#include <functional>

namespace tavrin {

// The errors another program's brief hold gives.
bool Is_Busy_Error(DWORD error);

// Runs `step` until it returns true; after a false return whose
// GetLastError is a busy error it waits and tries again, about one second in
// all. Returns the last result; after false, GetLastError holds the last
// failure's error.
bool Retry_While_Busy(const std::function<bool()>& step);

}  // namespace tavrin

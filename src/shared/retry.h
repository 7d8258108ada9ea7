// Files briefly held by other programs: antivirus scanners and search
// indexers open a new or renamed file for a moment, and a write, replace or
// rename then fails with a sharing violation or a lock violation, or, at a
// few steps, access denied. Such a step is tried again with growing waits
// before it counts as failed.
#pragma once
#include <windows.h>

#include <functional>

namespace tavrin {

// Which errors a step takes for another program's brief hold.
enum class Busy_Errors {
  // A sharing or a lock violation: the file is open, or a range of it
  // locked, by another program. Access denied is a real denial and fails at
  // once: a read-only file, a folder opened as a file, a file the account may
  // not open.
  Sharing,
  // These, and access denied, which Windows gives for a moment only at these
  // steps: creating, opening or deleting a file that another program has
  // deleted while it still holds it open (delete pending, until it lets go);
  // moving a file over one that a scanner has open; renaming a folder while a
  // scanner has a file inside it open.
  Sharing_Or_Denied,
};

// The errors another program's brief hold gives at a step of that kind.
bool Is_Busy_Error(DWORD error, Busy_Errors kind = Busy_Errors::Sharing);

// Runs `step` until it returns true; after a false return whose
// GetLastError `busy` takes for a brief hold it waits and tries again, about
// one second in all. Returns the last result; after false, GetLastError holds
// the last failure's error.
bool Retry_While_Busy(const std::function<bool()>& step, const std::function<bool(DWORD)>& busy);
bool Retry_While_Busy(const std::function<bool()>& step, Busy_Errors kind = Busy_Errors::Sharing);

}  // namespace tavrin

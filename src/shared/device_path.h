// Paths in the system's device forms ("\\?\C:\x", "\\.\C:\x", "\??\C:\x",
// "\\?\UNC\server\share\x"), which name the same folders as plain paths but
// slip past every rule that reads a path's text.
#pragma once
#include <optional>
#include <string>

namespace tavrin {

// True when `path` begins like a device path: two separators (either slash)
// then "?" or "." and a separator, or "\??\".
bool Is_Device_Path(const std::wstring& path);

// The plain form every rule judges: `path` itself when it is no device path;
// "X:\..." for "\\?\X:\...", "\??\X:\..." and "\\.\X:\..."; "\\server\share\..."
// for "\\?\UNC\server\share\..." (and its "\??\" and "\\.\" forms). Nothing
// for any other device path (a volume, a disk, a pipe, GLOBALROOT), and
// nothing for a "\\?\" or "\??\" path with a level that the plain form would
// change ("." or "..", a trailing dot or blank, a slash, an empty level):
// Windows takes those forms as they are written, so their plain form could
// name another folder. A "\\.\" path is first put in order the way Windows
// does for it (GetFullPathNameW).
std::optional<std::wstring> Reduce_Device_Path(const std::wstring& path);

}  // namespace tavrin

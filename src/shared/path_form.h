// The forms of a folder's path, in one place: its root, its levels, its
// comparisons in any letter case, the file system's final path for a
// handle, and the canonical form every path takes before anything is
// judged, recorded or renamed.
#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

// Equal in any letter case, as the file system compares names.
bool Same_Path_Text(std::wstring_view a, std::wstring_view b);
// True when `text` begins with `prefix` in any letter case.
bool Starts_With_Path_Text(std::wstring_view text, std::wstring_view prefix);

// True for "X:\..." with X a letter.
bool Is_Drive_Path(std::wstring_view path);
// How many characters of `path` its root takes: 3 for "X:\", up to and
// including the backslash after the share for "\\server\share\..." (the
// whole text for a bare "\\server\share"); 0 for a path of neither form
// (relative, a device path, a server without a share).
size_t Root_Length(std::wstring_view path);
// `path` without trailing backslashes, a root keeping its own ("C:\").
std::wstring_view Without_Trailing_Separators(std::wstring_view path);
// True when `folder` is `path` or lies below it, level by level and in any
// letter case: C:\Users holds C:\Users\bob, C:\Use does not.
bool Holds_Path(std::wstring_view path, std::wstring_view folder);
// Where the last level of a full path begins (after its root); npos for a
// root alone or a path without a root.
size_t Last_Level_Start(std::wstring_view path);
// The last level of `path` (after its last backslash; the whole text when
// there is none).
std::wstring Last_Level(const std::wstring& path);
// The folder that holds the last level of a full path ("C:\a" for
// "C:\a\b", "C:\" for "C:\a"); empty for a root or a path without one.
std::wstring Parent_Of(const std::wstring& path);
// `path` and every folder above it, up to its root: "C:\a\b", "C:\a", "C:\".
// A path without a root gives itself alone.
std::vector<std::wstring> Levels(std::wstring path);

// Where the file system has the handle's entry now, as it gives it
// ("\\?\C:\...", "\\?\UNC\..."); nothing when it does not say.
std::optional<std::wstring> System_Final_Path_Of(HANDLE h);
// Where the file system has the handle's entry now, in plain form ("C:\...",
// "\\server\share\..."). Nothing when the system does not say, or when the
// plain form would name another entry (a level with a trailing dot or blank,
// which only the "\\?\" form reaches).
std::optional<std::wstring> Final_Path_Of(HANDLE h);
// The final path of what `path` opens (links followed).
std::optional<std::wstring> Final_Path(const std::wstring& path);

// Why a path has no canonical form.
enum class Path_Fault {
  None,
  Device_Path,  // a device path without a plain form
  Unsound,      // no full folder path can be made of it (relative where a
                // full one is needed, a wildcard, a character no name holds,
                // a level Windows would open under another name)
  File,         // it names a file
};
// Where a path comes from: the command line is read against the current
// folder; a stored record (a list, history or drives file record, the
// folder browser's answer) must be a full path already.
enum class Path_Source { Stored, Command_Line };

struct Canonical_Path_Form {
  std::wstring path;  // the canonical form; the path as given when none is made
  Path_Fault fault = Path_Fault::None;
};
// The one canonical form of a folder's path: the full path, "." and ".."
// resolved, repeated and trailing separators removed, forward slashes as
// backslashes, a trailing dot or blank of the last level trimmed as Windows
// trims it, the drive letter in capitals, and every level that exists in
// the name and letter case the folder has on disk (short names expanded to
// long ones). Levels below the first one missing keep their text.
Canonical_Path_Form Canonical_Folder(const std::wstring& given, Path_Source source = Path_Source::Stored);

// While one lives (on the thread of the calls), Canonical_Folder looks up
// the names on disk of the levels above a path's last level once for the
// run: a release of many folders in one parent asks for the parent's
// spelling once, not once per folder. The names are the run's alone: a
// level renamed during the run keeps the spelling found first there; the
// next run finds the new one.
struct Spelling_Cache;
class Spelling_Run {
 public:
  Spelling_Run();
  ~Spelling_Run();
  Spelling_Run(const Spelling_Run&) = delete;
  Spelling_Run& operator=(const Spelling_Run&) = delete;

 private:
  Spelling_Cache* cache_;
};
// Why `given` has no canonical form, judged on its text alone, without a
// look at the disk (a file is not seen here): what Canonical_Folder's fault
// would be for a path that names a folder or nothing.
Path_Fault Form_Fault(const std::wstring& given, Path_Source source = Path_Source::Stored);

}  // namespace tavrin

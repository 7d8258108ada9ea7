// The notices the disguise core tells: the headline, then the folder's path
// and the system's reason on lines of their own. The core shows no window;
// the caller decides how a notice is shown.
#pragma once
#include <functional>
#include <string>

#include <windows.h>

namespace tavrin {

// Tells the user of a step that failed: gets the notice's whole text. The
// core shows no window; the caller decides how the notice is shown.
using Tell_Fn = std::function<void(const std::wstring& notice)>;

// The notices of the failures the core tells: the headline, then the
// folder's path (for a record, the list file's too) and the system's reason
// for `error` on lines of their own.
std::wstring Record_Failed_Text(const std::wstring& path, const std::wstring& list, DWORD error);
// The reason line of those notices: the system's text for `error`, but for
// a name code page 932 cannot hold (ERROR_NO_UNICODE_TRANSLATION) the
// characters it cannot hold ("表せない文字 : é (U+00E9)").
std::wstring Failure_Reason_Text(const std::wstring& path, DWORD error);
std::wstring Disguise_Failed_Text(const std::wstring& path, DWORD error);
std::wstring Release_Failed_Text(const std::wstring& path, DWORD error);
// The folder was renamed back but its records could not be taken out of the
// list file (they stay; the closing drops them, as their folder is gone).
std::wstring Record_Not_Removed_Text(const std::wstring& path, const std::wstring& list, DWORD error);
// A rename that made something else than the name meant: the folder, judged
// at `path`, is at `now` again (`undone`) or still at `now` (not undone).
// `release` for a rename back.
std::wstring Rename_Astray_Text(const std::wstring& path, const std::wstring& now, bool undone, bool release);
// For a path with a character code page 932 cannot hold: such a folder
// could never be recorded in the list file, or found there.
std::wstring Unrecordable_Path_Text(const std::wstring& path);

// The notice of a list file that cannot be read: the file, the system's
// reason and the way out.
std::wstring List_Unreadable_Text(const std::wstring& list, DWORD error);

}  // namespace tavrin

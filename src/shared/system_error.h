// The system's own words for a failed step, for the notices that tell the
// user what did not happen and why.
#pragma once
#include <windows.h>

#include <string>

namespace tavrin {

// The system's text for `error` (FormatMessageW, in the user's language),
// without its line end, followed by the code in brackets; the code alone
// when the system has no text for it.
std::wstring System_Error_Text(DWORD error);

// A notice for a step that failed: `headline`, then on lines of their own
// (CR, as every notice breaks its lines) `path` and the system's reason.
std::wstring Failure_Notice(const std::wstring& headline, const std::wstring& path, DWORD error);

// The way out of a file another program holds (or the account may not
// read), the last line of the notices of a file that could not be read.
inline constexpr const wchar_t* kText_Close_Holder =
    L"ほかのﾌﾟﾛｸﾞﾗﾑがﾌｧｲﾙを開いているときは、そのﾌﾟﾛｸﾞﾗﾑを終了してから Tavrin を起動し直してください。";

}  // namespace tavrin

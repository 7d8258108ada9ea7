/*
 * Converts paths between the plain form and the "\\?\" form. Long_Form returns a path unchanged
 * unless it is long, full, and free of slashes and dot levels; Plain_Form takes the prefix off
 * again.
 */
#include "shared/long_path.h"

#include <windows.h>

#include <string_view>

namespace tavrin {

namespace {

constexpr std::wstring_view kLong_Prefix = L"\\\\?\\";
constexpr std::wstring_view kLong_Unc_Prefix = L"\\\\?\\UNC\\";

bool Starts_With(std::wstring_view text, std::wstring_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// True when one of the levels after `from` is "." or "..", which the long
// form would take as names.
bool Has_Dot_Level(std::wstring_view path, size_t from) {
  size_t start = from;
  // After a trailing backslash `start` equals path.size(): the last level is then empty and
  // matches neither name.
  while (start <= path.size()) {
    size_t end = path.find(L'\\', start);
    if (end == std::wstring_view::npos) end = path.size();
    const std::wstring_view level = path.substr(start, end - start);
    if (level == L"." || level == L"..") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::wstring Long_Form(const std::wstring& path) {
  // MAX_PATH is 260, so 247 characters stay plain and 248 go on. Past this line path[0] to path[2]
  // exist.
  if (path.size() < MAX_PATH - 12) return path;
  if (path.find(L'/') != std::wstring::npos) return path;
  const bool drive = path[1] == L':' && path[2] == L'\\' &&
                     ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
  if (drive) return Has_Dot_Level(path, 3) ? path : std::wstring(kLong_Prefix) + path;
  // "\\server\share\...", not "\\?\" or "\\.\", which are device forms already.
  if (Starts_With(path, L"\\\\") && path[2] != L'?' && path[2] != L'.' && path[2] != L'\\')
    return Has_Dot_Level(path, 2) ? path : std::wstring(kLong_Unc_Prefix) + path.substr(2);
  return path;
}

std::wstring Plain_Form(const std::wstring& path) {
  // Tested first, because the UNC form also begins with the shorter prefix.
  if (Starts_With(path, kLong_Unc_Prefix)) return L"\\\\" + path.substr(kLong_Unc_Prefix.size());
  // The colon test leaves forms such as "\\?\Volume{...}" as they are.
  if (Starts_With(path, kLong_Prefix) && path.size() >= kLong_Prefix.size() + 3 &&
      path[kLong_Prefix.size() + 1] == L':')
    return path.substr(kLong_Prefix.size());
  return path;
}

}  // namespace tavrin

#include "shared/device_path.h"

#include <windows.h>

#include <string_view>

#include "shared/path_form.h"

namespace tavrin {

namespace {

bool Is_Separator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool Is_Letter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// The forms Windows hands to the file system as they are written, without
// putting "." and ".." or trailing dots in order.
bool Is_Verbatim(const std::wstring& path) {
  return path.rfind(L"\\\\?\\", 0) == 0 || path.rfind(L"\\??\\", 0) == 0;
}

// True when every level of `rest` (after "X:\" or "server\share\") is one
// the plain form keeps as it is.
bool Levels_Kept_Plain(std::wstring_view rest) {
  if (rest.find(L'/') != std::wstring_view::npos) return false;
  size_t start = 0;
  while (start < rest.size()) {
    size_t end = rest.find(L'\\', start);
    if (end == std::wstring_view::npos) end = rest.size();
    const std::wstring_view level = rest.substr(start, end - start);
    // A trailing backslash ends the path; an empty level inside it does not.
    if (level.empty()) return end == rest.size() || end + 1 == rest.size();
    if (level == L"." || level == L"..") return false;
    if (level.back() == L'.' || level.back() == L' ') return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::optional<std::wstring> Full_Path(const std::wstring& path) {
  if (path.empty() || path.find(L'\0') != std::wstring::npos) return std::nullopt;
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(buf.size()), buf.data(), nullptr);
    if (n == 0) return std::nullopt;
    if (n < buf.size()) {
      buf.resize(n);
      return buf;
    }
    buf.assign(n, L'\0');
  }
}

bool Is_Device_Path(const std::wstring& path) {
  if (path.rfind(L"\\??\\", 0) == 0) return true;
  return path.size() >= 4 && Is_Separator(path[0]) && Is_Separator(path[1]) && (path[2] == L'?' || path[2] == L'.') &&
         Is_Separator(path[3]);
}

std::optional<std::wstring> Reduce_Device_Path(const std::wstring& path) {
  if (!Is_Device_Path(path)) return path;
  if (path.find(L'\0') != std::wstring::npos) return std::nullopt;
  const bool verbatim = Is_Verbatim(path);
  std::wstring rest;
  if (verbatim) {
    rest = path.substr(4);
  } else {
    // "\\.\" and the slashed forms: Windows puts them in order first, and
    // so does the reduction, so that it names what Windows would open.
    const std::optional<std::wstring> full = Full_Path(path);
    if (!full || !Is_Device_Path(*full)) return std::nullopt;
    rest = full->substr(4);
  }
  // A drive: "X:\" and what follows; "X:" alone is the volume itself.
  if (rest.size() >= 3 && Is_Letter(rest[0]) && rest[1] == L':' && rest[2] == L'\\') {
    if (verbatim && !Levels_Kept_Plain(std::wstring_view(rest).substr(3))) return std::nullopt;
    return rest;
  }
  // A network share: "UNC\server\share" and what follows.
  if (rest.size() > 4 && Same_Path_Text(std::wstring_view(rest).substr(0, 4), L"UNC\\")) {
    const std::wstring_view share = std::wstring_view(rest).substr(4);
    const size_t server_end = share.find(L'\\');
    if (server_end == 0 || server_end == std::wstring_view::npos || server_end + 1 >= share.size()) return std::nullopt;
    if (share[server_end + 1] == L'\\') return std::nullopt;
    if (verbatim && !Levels_Kept_Plain(share)) return std::nullopt;
    return L"\\\\" + std::wstring(share);
  }
  return std::nullopt;
}

}  // namespace tavrin

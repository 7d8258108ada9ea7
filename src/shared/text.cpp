/*
 * Trims and splits text, and converts between UTF-16 and UTF-8 through the Windows conversion
 * calls. Each conversion asks for the length first, then fills a buffer of exactly that size;
 * invalid input gives nullopt.
 */
#include "shared/text.h"

#include <windows.h>

#include <climits>

#include "shared/codepage.h"

namespace tavrin {

std::wstring Trim(std::wstring_view text, std::wstring_view blanks) {
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::wstring_view::npos) return std::wstring();
  const size_t last = text.find_last_not_of(blanks);
  return std::wstring(text.substr(first, last - first + 1));
}

std::vector<std::wstring> Split_At(std::wstring_view text, wchar_t separator) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    if (at == std::wstring_view::npos) {
      // The rest after the last separator, possibly empty: "a," split at the comma gives "a" and
      // "", and an empty text gives one empty part.
      parts.emplace_back(text.substr(start));
      return parts;
    }
    parts.emplace_back(text.substr(start, at - start));
    start = at + 1;
  }
}

std::optional<std::string> To_Utf8(std::wstring_view text) {
  // The Windows call fails on a length of zero, so empty text is answered here.
  if (text.empty()) return std::string();
  // The call takes an int length; a larger size would not survive the cast below.
  if (text.size() > INT_MAX) return std::nullopt;
  const int size = static_cast<int>(text.size());
  const int n = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::nullopt;
  std::string out(static_cast<size_t>(n), '\0');
  if (::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, out.data(), n, nullptr, nullptr) != n) {
    // The buffer may hold part of a password by now.
    Wipe(out);
    return std::nullopt;
  }
  return out;
}

std::optional<std::wstring> From_Utf8(std::string_view bytes) {
  if (bytes.empty()) return std::wstring();
  if (bytes.size() > INT_MAX) return std::nullopt;
  const int size = static_cast<int>(bytes.size());
  const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring out(static_cast<size_t>(n), L'\0');
  if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), size, out.data(), n) != n) {
    Wipe(out);
    return std::nullopt;
  }
  return out;
}

}  // namespace tavrin

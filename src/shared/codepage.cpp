#include "shared/codepage.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include <windows.h>

namespace tavrin {

// Code page 932 holds the ASCII range one to one, byte for character: a
// path of nothing else (most of a long list) is converted without the
// system's round trips.
std::optional<std::string> To_Cp932(std::wstring_view text) {
  if (text.empty()) return std::string();
  if (std::all_of(text.begin(), text.end(), [](wchar_t c) { return c < 0x80; })) return std::string(text.begin(), text.end());
  BOOL used_default = FALSE;
  const int n = ::WideCharToMultiByte(kFile_Code_Page, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, &used_default);
  if (n <= 0 || used_default) return std::nullopt;
  std::string out(static_cast<size_t>(n), '\0');
  used_default = FALSE;
  if (::WideCharToMultiByte(kFile_Code_Page, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), out.data(), n,
                            nullptr, &used_default) != n ||
      used_default)
    return std::nullopt;
  // A code page may map a character without flagging it; only an exact round trip counts.
  auto back = From_Cp932(out);
  if (!back || *back != text) return std::nullopt;
  return out;
}

std::optional<std::wstring> From_Cp932(std::string_view bytes) {
  if (bytes.empty()) return std::wstring();
  if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return std::wstring(bytes.begin(), bytes.end());
  const int n =
      ::MultiByteToWideChar(kFile_Code_Page, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring out(static_cast<size_t>(n), L'\0');
  if (::MultiByteToWideChar(kFile_Code_Page, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), out.data(),
                            n) != n)
    return std::nullopt;
  return out;
}

bool Cp932_Can_Hold(std::wstring_view text) { return To_Cp932(text).has_value(); }

std::wstring Cp932_Unwritable(std::wstring_view text) {
  std::wstring out;
  std::vector<std::wstring_view> seen;
  for (size_t i = 0; i < text.size();) {
    // A surrogate pair is one character.
    const bool pair = i + 1 < text.size() && text[i] >= 0xD800 && text[i] <= 0xDBFF && text[i + 1] >= 0xDC00 &&
                      text[i + 1] <= 0xDFFF;
    const std::wstring_view ch = text.substr(i, pair ? 2 : 1);
    // Advances before the continue below, so a skipped character cannot stall the loop.
    i += ch.size();
    if (Cp932_Can_Hold(ch) || std::find(seen.begin(), seen.end(), ch) != seen.end()) continue;
    // The views point into text, which outlives this list.
    seen.push_back(ch);
    // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, printed as U+1F600.
    const unsigned code = pair ? 0x10000u + ((ch[0] - 0xD800u) << 10) + (ch[1] - 0xDC00u) : ch[0];
    wchar_t hex[16] = {};
    std::swprintf(hex, 16, L"U+%04X", code);
    if (!out.empty()) out += L"、";
    const bool lone = !pair && ch[0] >= 0xD800 && ch[0] <= 0xDFFF;
    if (!lone) out += std::wstring(ch) + L" (";
    out += hex;
    if (!lone) out += L")";
  }
  return out;
}

void Wipe(std::wstring& text) noexcept {
  // Zeroing comes first because clear() resets the length that size() supplies here.
  if (!text.empty()) ::SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t));
  text.clear();
}

void Wipe(std::string& bytes) noexcept {
  if (!bytes.empty()) ::SecureZeroMemory(bytes.data(), bytes.size());
  bytes.clear();
}

}  // namespace tavrin

#include "shared/codepage.h"

#include <windows.h>

namespace tavrin {

std::optional<std::string> To_Cp932(std::wstring_view text) {
  if (text.empty()) return std::string();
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

void Wipe(std::wstring& text) noexcept {
  if (!text.empty()) ::SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t));
  text.clear();
}

void Wipe(std::string& bytes) noexcept {
  if (!bytes.empty()) ::SecureZeroMemory(bytes.data(), bytes.size());
  bytes.clear();
}

}  // namespace tavrin

#include "skin/design.h"

#include <windows.h>

namespace tavrin {

namespace {

std::wstring From_Utf8(std::string_view text) {
  if (text.empty()) return std::wstring();
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::wstring Trim(std::wstring s) {
  const auto first = s.find_first_not_of(L" \t\r");
  if (first == std::wstring::npos) return std::wstring();
  const auto last = s.find_last_not_of(L" \t\r");
  return s.substr(first, last - first + 1);
}

}  // namespace

Property_Bag Parse_Design(std::string_view utf8_text, std::wstring_view form, std::wstring_view button) {
  const std::wstring text = From_Utf8(utf8_text);
  const std::wstring wanted = std::wstring(form) + L"." + std::wstring(button);
  Property_Bag bag;
  bool in_section = false;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = Trim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == L';') continue;
    if (line.front() == L'[' && line.back() == L']') {
      in_section = line.substr(1, line.size() - 2) == wanted;
      continue;
    }
    if (!in_section) continue;
    const size_t eq = line.find(L'=');
    if (eq == std::wstring::npos) continue;
    bag[Trim(line.substr(0, eq))] = Trim(line.substr(eq + 1));
  }
  return bag;
}

Property_Bag Button_Design(std::wstring_view form, std::wstring_view button) {
  HMODULE module = ::GetModuleHandleW(nullptr);
  HRSRC info = ::FindResourceW(module, MAKEINTRESOURCEW(kDesign_Resource), MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (!info) return Property_Bag();
  HGLOBAL data = ::LoadResource(module, info);
  const void* bytes = data ? ::LockResource(data) : nullptr;
  if (!bytes) return Property_Bag();
  return Parse_Design(std::string_view(static_cast<const char*>(bytes), ::SizeofResource(module, info)), form, button);
}

}  // namespace tavrin

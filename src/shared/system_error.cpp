#include "shared/system_error.h"

namespace tavrin {

std::wstring System_Error_Text(DWORD error) {
  wchar_t* buffer = nullptr;
  // No line breaks of the system's own: the message dialog shows the reason
  // as one line of its text.
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
          FORMAT_MESSAGE_MAX_WIDTH_MASK,
      nullptr, error, 0,
      reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text;
  if (n > 0 && buffer) text.assign(buffer, n);
  if (buffer) ::LocalFree(buffer);
  // The system's texts end in CR LF (and some in a blank before it).
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
  const std::wstring code = L"(" + std::to_wstring(error) + L")";
  return text.empty() ? code : text + L" " + code;
}

std::wstring Failure_Notice(const std::wstring& headline, const std::wstring& path, DWORD error) {
  return headline + L"\r" + path + L"\r" + System_Error_Text(error);
}

}  // namespace tavrin

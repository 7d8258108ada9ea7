/*
 * Looks up one button's stored properties in the design text embedded in the program.
 * Button_Design finds the resource and passes its bytes to Parse_Design, which collects the lines
 * of one section into a bag. Nothing is cached, so each lookup scans the whole text again. A
 * resource that can't be found or loaded gives an empty bag, the same as a button with no section.
 */
#include "skin/design.h"

#include <windows.h>

#include "shared/text.h"

namespace tavrin {

namespace {
// Lines end in CR LF; the CR goes with the blanks.
constexpr std::wstring_view kBlanks = L" \t\r";
}  // namespace

Property_Bag Parse_Design(std::string_view utf8_text, std::wstring_view form, std::wstring_view button) {
  const std::wstring text = From_Utf8(utf8_text).value_or(std::wstring());
  const std::wstring wanted = std::wstring(form) + L"." + std::wstring(button);
  Property_Bag bag;
  bool in_section = false;
  size_t start = 0;
  // The last line needs no newline: for "a", end becomes 1 and start 2, past the size, which ends
  // the loop.
  while (start <= text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = Trim(std::wstring_view(text).substr(start, end - start), kBlanks);
    start = end + 1;
    if (line.empty() || line[0] == L';') continue;
    // The empty check above makes front() and back() valid here; a lone "[" fails the second test,
    // so substr sees at least two characters.
    if (line.front() == L'[' && line.back() == L']') {
      in_section = line.substr(1, line.size() - 2) == wanted;
      continue;
    }
    if (!in_section) continue;
    const size_t eq = line.find(L'=');
    if (eq == std::wstring::npos) continue;
    // Only the first '=' splits, so a value may contain more; a repeated key keeps its last value,
    // even across sections of the same name.
    bag[Trim(std::wstring_view(line).substr(0, eq))] = Trim(std::wstring_view(line).substr(eq + 1));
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
  // The resource's size bounds the view, since the data need not end in a null.
  return Parse_Design(std::string_view(static_cast<const char*>(bytes), ::SizeofResource(module, info)), form, button);
}

}  // namespace tavrin

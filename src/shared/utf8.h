// UTF-8, the encoding Notepad saves in by default: the one place that turns
// it into the program's UTF-16 text and back. Strict both ways: overlong
// forms, encoded surrogates, code points past U+10FFFF and lone surrogates
// have no conversion.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

std::optional<std::wstring> From_Utf8(std::string_view bytes);
std::optional<std::string> To_Utf8(std::wstring_view text);
// The same as To_Utf8 for valid text; a lone surrogate becomes its own
// three-byte form (as WTF-8 writes it), so that any UTF-16 text has bytes
// that stand for it.
std::string To_Utf8_Lenient(std::wstring_view text);

}  // namespace tavrin

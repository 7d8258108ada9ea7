// Small text tools used all over the program: trimming, splitting at one
// character, and the strict UTF-8 conversions.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

// `text` without the leading and trailing characters found in `blanks`.
std::wstring Trim(std::wstring_view text, std::wstring_view blanks = L" \t");

// The parts of `text` between the separators: n separators give n + 1 parts,
// empty ones included (two separators in a row give an empty part between).
std::vector<std::wstring> Split_At(std::wstring_view text, wchar_t separator);

// Strict UTF-8: a lone surrogate or an invalid byte sequence gives nothing.
// A failed conversion leaves no copy of the text behind (passwords pass here).
std::optional<std::string> To_Utf8(std::wstring_view text);
std::optional<std::wstring> From_Utf8(std::string_view bytes);

}  // namespace tavrin

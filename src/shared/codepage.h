// The one boundary between the program's UTF-16 text and the code page of
// its files. The files are Shift-JIS (code page 932) on every system,
// whatever its ANSI code page (an English Windows, or the system-wide UTF-8
// option), so that they read and write the same everywhere. Conversions are
// strict: no best-fit mapping, no default character, no invalid byte
// sequence; anything that would change fails.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

// The code page of the list, history and password files.
inline constexpr unsigned kFile_Code_Page = 932;

std::optional<std::string> To_Cp932(std::wstring_view text);
std::optional<std::wstring> From_Cp932(std::string_view bytes);
// True when `text` survives the trip to code page 932 and back.
bool Cp932_Can_Hold(std::wstring_view text);
// The characters of `text` that code page 932 cannot hold, each once in
// the order they first stand, as the user reads them: the character and its
// code point, "é (U+00E9)", joined by "、" (a lone surrogate by its code
// point alone). Empty when the code page holds them all.
std::wstring Cp932_Unwritable(std::wstring_view text);

// Overwrites a buffer that held a secret; the compiler may not drop it.
void Wipe(std::wstring& text) noexcept;
void Wipe(std::string& bytes) noexcept;

}  // namespace tavrin

// The one boundary between the program's UTF-16 text and the ANSI code page
// of its files. Conversions are strict: no best-fit mapping, no default
// character, no invalid byte sequence; anything that would change fails.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

std::optional<std::string> To_Ansi(std::wstring_view text);
std::optional<std::wstring> From_Ansi(std::string_view bytes);
// True when `text` survives the trip to the ANSI code page and back.
bool Ansi_Can_Hold(std::wstring_view text);

// Overwrites a buffer that held a secret; the compiler may not drop it.
void Wipe(std::wstring& text) noexcept;
void Wipe(std::string& bytes) noexcept;

}  // namespace tavrin

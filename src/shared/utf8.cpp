/*
 * Converts between UTF-8 and UTF-16 with its own loops, without a system call. Decoding checks the
 * lead byte, the length, the continuation bytes and the range before a character is added. Both
 * encoders share Encode, which joins surrogate pairs and passes code points to Put.
 */
#include "shared/utf8.h"

namespace tavrin {

namespace {

// Writes the shortest form: U+3042 becomes E3 81 82. Surrogates are not refused here, which the
// lenient encoding relies on.
void Put(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool Is_High(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool Is_Low(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Encodes `text`; a lone surrogate fails unless `lenient`.
std::optional<std::string> Encode(std::wstring_view text, bool lenient) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (Is_High(c) && i + 1 < text.size() && Is_Low(text[i + 1])) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      Put(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00));
      ++i;
    } else if (Is_High(c) || Is_Low(c)) {
      if (!lenient) return std::nullopt;
      Put(out, static_cast<char32_t>(c));
    } else {
      Put(out, static_cast<char32_t>(c));
    }
  }
  return out;
}

}  // namespace

std::optional<std::wstring> From_Utf8(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    if (b0 < 0x80) {
      out += static_cast<wchar_t>(b0);
      ++i;
      continue;
    }
    size_t n = 0;
    char32_t cp = 0;
    // The smallest code point that needs this many bytes; a smaller result is an overlong form.
    char32_t min = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      n = 1, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      n = 2, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      n = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
      return std::nullopt;  // a continuation byte, C0, C1 or F5 and above
    }
    // i + n is the index of the character's last byte.
    if (i + n >= bytes.size()) return std::nullopt;  // cut short
    for (size_t k = 1; k <= n; ++k) {
      const auto b = static_cast<unsigned char>(bytes[i + k]);
      if ((b & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (b & 0x3F);
    }
    // E0 80 80 decodes to 0, below 0x800; ED A0 80 to the surrogate 0xD800; F4 90 80 80 to
    // 0x110000.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<wchar_t>(0xD800 + (cp >> 10));
      out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<wchar_t>(cp);
    }
    i += n + 1;
  }
  return out;
}

std::optional<std::string> To_Utf8(std::wstring_view text) { return Encode(text, false); }

// With `lenient` set Encode has no failing path, so the optional holds a value.
std::string To_Utf8_Lenient(std::wstring_view text) { return *Encode(text, true); }

}  // namespace tavrin

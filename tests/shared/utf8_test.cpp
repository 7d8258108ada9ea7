// The UTF-8 conversions against the system's converter, and the forms a
// strict decoder refuses.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "shared/utf8.h"

namespace tavrin::test {
namespace {

std::string System_Utf8(const std::wstring& text) {
  // The first call measures, the second writes. The length is passed, so no terminator is counted;
  // empty text gives 0 and an empty result.
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

TEST(Utf8, Round_Trips_Like_The_System_Converter) {
  // U+07FF is the last two-byte form, U+0800 the first of three bytes. The lone NUL must survive
  // as one character, not end the text.
  for (const std::wstring& text :
       {std::wstring(), std::wstring(L"C:\\plain"), std::wstring(L"C:\\写真, 2019\\ﾃｽﾄ"), std::wstring(L"\u00E9\u07FF\u0800\uFFFF"),
        std::wstring(L"\U0001F600 \U0010FFFF"), std::wstring(1, L'\0')}) {
    const std::string bytes = System_Utf8(text);
    EXPECT_EQ(To_Utf8(text), std::optional<std::string>(bytes));
    EXPECT_EQ(To_Utf8_Lenient(text), bytes);
    EXPECT_EQ(From_Utf8(bytes), std::optional<std::wstring>(text));
  }
}

TEST(Utf8, Refuses_What_Is_Not_Utf8) {
  for (const char* bad : {"\x80", "\xC0\xAF", "\xC1\xBF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80",
                          "\xE3\x81", "a\xE3", "\xFF", "\x82\xA0" /* CP932 あ */}) {
    EXPECT_EQ(From_Utf8(bad), std::nullopt) << bad;
  }
  // The lenient form encodes the stray surrogate DC00 like any three-byte value, ED B0 80. The
  // literal is split so that "b" is not read as another hex digit of \x80.
  const std::wstring lone{L'a', static_cast<wchar_t>(0xDC00), L'b'};
  EXPECT_EQ(To_Utf8(lone), std::nullopt);
  EXPECT_EQ(To_Utf8_Lenient(lone), "a\xED\xB0\x80" "b");
  EXPECT_EQ(To_Utf8(std::wstring(1, static_cast<wchar_t>(0xD800))), std::nullopt);
}

}  // namespace
}  // namespace tavrin::test

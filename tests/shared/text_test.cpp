/*
 * Fixed inputs and expected results for splitting and trimming wide strings and for converting
 * them to UTF-8 and back.
 */
#include <gtest/gtest.h>

#include "shared/text.h"

namespace tavrin {
namespace {

TEST(Text, SplitAtKeepsEveryEmptyPart) {
  struct Case {
    const wchar_t* text;
    std::vector<std::wstring> parts;
  };
  const Case cases[] = {
      {L"", {L""}},
      {L"a", {L"a"}},
      {L"a b", {L"a", L"b"}},
      {L"a  b", {L"a", L"", L"b"}},
      {L" a ", {L"", L"a", L""}},
  };
  for (const Case& c : cases) EXPECT_EQ(Split_At(c.text, L' '), c.parts) << c.text;
}

TEST(Text, TrimTakesOnlyTheGivenBlanks) {
  EXPECT_EQ(Trim(L" \t x y \t"), L"x y");
  EXPECT_EQ(Trim(L"   "), L"");
  // Without a second argument a carriage return is no blank; the next call names it.
  EXPECT_EQ(Trim(L"x\r"), L"x\r");
  EXPECT_EQ(Trim(L" x\r", L" \r"), L"x");
}

TEST(Text, Utf8IsStrictBothWays) {
  const std::wstring text = L"ﾊﾟｽ漢字 aB1";
  const auto bytes = To_Utf8(text);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->substr(0, 3), "\xEF\xBE\x8A");  // half-width ﾊ
  EXPECT_EQ(From_Utf8(*bytes), std::optional<std::wstring>(text));
  EXPECT_FALSE(To_Utf8(std::wstring(1, static_cast<wchar_t>(0xD800))));  // lone surrogate
  EXPECT_FALSE(From_Utf8("\xC3"));  // cut sequence
  EXPECT_FALSE(From_Utf8("\x82\xA0"));  // CP932 "あ" is not UTF-8
}

TEST(Text, Utf8RefusesOverlongSurrogateAndOutOfRangeForms) {
  // Among these, C0 AF would be an overlong "/", ED A0 80 the surrogate D800, and F4 90 80 80 the
  // value 110000, one past the last code point.
  for (const char* bad : {"\x80", "\xC0\xAF", "\xC1\xBF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                          "\xF5\x80\x80\x80", "\xE3\x81", "a\xE3", "\xFF"}) {
    EXPECT_FALSE(From_Utf8(bad)) << testing::PrintToString(std::string(bad));
  }
  // Each character is a surrogate pair in a Windows wchar_t, so two units must become four bytes.
  const std::wstring astral = L"\U0001F600\U0010FFFF";
  EXPECT_EQ(To_Utf8(astral), std::optional<std::string>("\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"));
  EXPECT_EQ(From_Utf8("\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"), std::optional<std::wstring>(astral));
}

}  // namespace
}  // namespace tavrin

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>

#include "shared/codepage.h"

namespace tavrin {
namespace {

// The suite's own runs name the code page they set up; a machine set to
// another language (a Windows developer's) is told so instead of failing.
TEST(Platform, AnsiCodePageIsJapanese) {
  if (!std::getenv("TAVRIN_EXPECT_ACP") && ::GetACP() != 932)
    GTEST_SKIP() << "the ANSI code page here is " << ::GetACP() << ", not 932 (Japanese)";
  EXPECT_EQ(::GetACP(), 932u);
}

TEST(Codepage, JapaneseTextRoundTripsThroughShiftJis) {
  const std::wstring text = L"C:\\データ\\ﾌｫﾙﾀﾞ 表";
  auto bytes = To_Cp932(text);
  ASSERT_TRUE(bytes);
  // "デ" is 0x83 0x66 and the half-width "ﾌ" is the single byte 0xCC in CP932.
  EXPECT_EQ(bytes->substr(3, 2), std::string("\x83\x66"));
  EXPECT_NE(bytes->find('\xCC'), std::string::npos);
  auto back = From_Cp932(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, text);
}

TEST(Codepage, CharactersOutsideTheCodePageAreRefusedNotReplaced) {
  struct Case {
    const wchar_t* text;
  } cases[] = {{L"C:\\caf\u00e9"}, {L"C:\\\U0001F600"}, {L"C:\\\u00c5ngstr\u00f6m"}, {L"\u0101"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    EXPECT_FALSE(To_Cp932(c.text).has_value());
    EXPECT_FALSE(Cp932_Can_Hold(c.text));
  }
}

// What a notice names for a folder the list file could not hold.
TEST(Codepage, TheCharactersTheCodePageCannotHoldAreNamedOnce) {
  const struct {
    std::wstring text;
    std::wstring named;
  } cases[] = {
      {L"C:\\写真\\ﾃｽﾄ", L""},
      {L"C:\\caf\u00e9\\\u00e9t\u00e9", L"\u00e9 (U+00E9)"},
      {L"C:\\\u00c5ngstr\u00f6m", L"\u00c5 (U+00C5)、\u00f6 (U+00F6)"},
      {L"C:\\\U0001F600x\u2665", L"\U0001F600 (U+1F600)、\u2665 (U+2665)"},
      {std::wstring(L"C:\\a") + static_cast<wchar_t>(0xD800), L"U+D800"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(Cp932_Unwritable(c.text), c.named);
  }
}

TEST(Codepage, InvalidShiftJisBytesAreRefused) {
  EXPECT_FALSE(From_Cp932(std::string("\x83")).has_value());       // lead byte alone
  EXPECT_FALSE(From_Cp932(std::string("ab\x81\x20")).has_value());  // bad trail byte
  EXPECT_TRUE(From_Cp932(std::string()).has_value());
}

}  // namespace
}  // namespace tavrin

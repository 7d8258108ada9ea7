// The command line's split into one path, the long form of short names, and
// the text after the program's own name.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "startup/cmdline.h"
#include "startup_fixture.h"

namespace tavrin::test {
namespace {

struct Parse_Case {
  const wchar_t* text;
  bool multi;                  // Multi_Path afterwards
  const wchar_t* target;       // Target_Path afterwards (nullptr: unchanged)
  int tokens;                  // size of Arg_Tokens
};

// CmdLine_Process starts Target_Path as the whole command line; the parse
// leaves it so when it stops early or finds several paths.
CmdLine_State Parse(const std::wstring& text) {
  CmdLine_State state;
  state.Target_Path = text;
  CmdLine_Parse(state, std::wstring(text));
  return state;
}

TEST(CmdLine_Parse_Table, Every_Split_And_Quote_Case) {
  const Parse_Case cases[] = {
      {L"C:\\Data", false, L"C:\\Data", 1},
      {L"C:\\My Folder", true, nullptr, 2},                        // unquoted space: two paths
      {L"\"C:\\My Folder\"", false, L"C:\\My Folder", 2},          // quoted space
      {L"\"C:\\My  Folder\"", false, L"C:\\My  Folder", 3},        // two spaces kept
      {L"\"C:\\My   Big  Folder\"", false, L"C:\\My   Big  Folder", 6},
      {L"\"C:\\Data\"", false, L"C:\\Data", 1},                    // quotes without spaces
      {L"C:\\Data ", true, nullptr, 2},                            // trailing space: empty token
      {L" C:\\Data", true, nullptr, 2},                            // leading space: empty token
      {L"\"C:\\My Folder\" C:\\Other", true, nullptr, 3},          // quoted path, then another
      {L"\"C:\\A B\" \"C:\\C D\"", true, nullptr, 4},
      {L"\"C:\\My Folder", false, nullptr, 2},                     // never closed: parse stops
      {L"\"C:\\Data", false, nullptr, 1},
      {L"\"", false, nullptr, 1},                                  // a lone quote opens and never closes
      {L"C:\\A \"C:\\B C", false, nullptr, 3},                     // stops even after a first path
      {L"\"\"", false, L"", 1},                                    // an empty quoted path
      {L"\"C:\\A \"", false, L"C:\\A ", 2},                        // closing token is the quote alone
      {L"\"C:\\A\"B C\"", false, L"C:\\A\"B C", 2},                // quote inside: not a closing token
      {L"C:\\A\"B", false, L"C:\\A\"B", 1},                        // no opening quote: taken as it is
      {L"C:\\A\"B C\"", true, nullptr, 2},
      {L"C:\\Nosuch\\NOTHER~9", false, nullptr, 1},                // "~" in a missing path: stops
      {L"C:\\データ 置き場", true, nullptr, 2},
      {L"\"C:\\データ 置き場\"", false, L"C:\\データ 置き場", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    const CmdLine_State state = Parse(c.text);
    EXPECT_EQ(state.Multi_Path, c.multi);
    EXPECT_EQ(state.Target_Path, c.target ? std::wstring(c.target) : std::wstring(c.text));
    EXPECT_EQ(state.Arg_Tokens.size(), static_cast<size_t>(c.tokens));
  }
}

TEST(CmdLine_Parse_Table, Assembles_Paths_Token_By_Token) {
  const CmdLine_State state = Parse(L"\"C:\\My  Folder\" C:\\Other ");
  EXPECT_EQ(state.Arg_Tokens, (std::vector<std::wstring>{L"\"C:\\My", L"", L"Folder\"", L"C:\\Other", L""}));
  EXPECT_EQ(state.Arg_Paths, (std::vector<std::wstring>{L"C:\\My  Folder", L"C:\\Other", L""}));
  EXPECT_EQ(state.Path_Count, 3);
  EXPECT_EQ(state.Arg_Index, 5);
  EXPECT_TRUE(state.Multi_Path);
}

TEST(CmdLine_Parse_Table, A_Stopped_Parse_Keeps_Earlier_Values) {
  CmdLine_State state;
  state.Target_Path = L"before";
  state.Multi_Path = false;
  CmdLine_Parse(state, L"\"C:\\a b");
  EXPECT_EQ(state.Target_Path, L"before");
  EXPECT_FALSE(state.Multi_Path);
}

// Real short names, as this file system makes them (never assumed).
class Short_Names : public Startup_Test {
 protected:
  void SetUp() override {
    Startup_Test::SetUp();
    outer_ = root_.Make(L"Long Outer Folder Name");
    inner_ = root_.Make(L"Long Outer Folder Name\\Inner Folder 長い名前");
    file_ = inner_ + L"\\a long file name.text";
    Write_Bytes(file_, "x");
  }
  // The short form of `path`; the test needs a real "~" from the file system.
  static std::wstring Short_Of(const std::wstring& path) {
    const std::wstring s = Short_Path(path);
    EXPECT_NE(s.find(L'~'), std::wstring::npos) << "no short name for the test path";
    return s;
  }
  Temp_Folder root_;
  std::wstring outer_, inner_, file_;
};

TEST_F(Short_Names, Parse_Turns_Short_Names_Long_Before_Any_Rule) {
  const std::wstring short_inner = Short_Of(inner_);
  ASSERT_NE(short_inner, inner_);
  for (const std::wstring& text : {short_inner, L"\"" + short_inner + L"\""}) {
    const CmdLine_State state = Parse(text);
    EXPECT_FALSE(state.Multi_Path);
    EXPECT_EQ(state.Target_Path, inner_);
  }
  EXPECT_EQ(Parse(Short_Of(file_)).Target_Path, file_);
}

TEST_F(Short_Names, Long_PathName_Cases) {
  const std::wstring short_inner = Short_Of(inner_);
  EXPECT_EQ(Long_PathName(short_inner), std::optional<std::wstring>(inner_));
  EXPECT_EQ(Long_PathName(inner_), std::optional<std::wstring>(inner_));
  EXPECT_EQ(Long_PathName(short_inner + L"\\"), std::optional<std::wstring>(inner_ + L"\\"));
  EXPECT_EQ(Long_PathName(Short_Of(file_)), std::optional<std::wstring>(file_));
  EXPECT_EQ(Long_PathName(short_inner + L"\\missing~1"), std::nullopt);
  // A real name holding "~" is its own long form.
  const std::wstring tilde = root_.Make(L"a~b");
  EXPECT_EQ(Long_PathName(tilde), std::optional<std::wstring>(tilde));
}

// The directory search does not return a hidden level: that level keeps
// the name the path gives it, and the result names the same folder.
TEST_F(Short_Names, Hidden_Level_Keeps_Its_Written_Name) {
  const std::wstring short_outer = Short_Of(outer_);
  const std::wstring short_inner = Short_Of(inner_);
  ASSERT_TRUE(::SetFileAttributesW(outer_.c_str(), FILE_ATTRIBUTE_HIDDEN));
  const std::wstring short_outer_name = short_outer.substr(short_outer.find_last_of(L'\\') + 1);
  const std::wstring inner_name = inner_.substr(inner_.find_last_of(L'\\') + 1);
  const std::wstring expected = root_.Path() + L"\\" + short_outer_name + L"\\" + inner_name;

  const std::optional<std::wstring> result = Long_PathName(short_inner);
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, expected);
  wchar_t resolved[MAX_PATH * 2] = {};
  ASSERT_NE(::GetLongPathNameW(result->c_str(), resolved, MAX_PATH * 2), 0u);
  EXPECT_EQ(std::wstring(resolved), inner_);
  // The hidden folder itself as the last level.
  EXPECT_EQ(Long_PathName(short_outer), std::optional<std::wstring>(root_.Path() + L"\\" + short_outer_name));
  ::SetFileAttributesW(outer_.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(Command_Line_Text, Drops_The_Program_Name_As_Windows_Quotes_It) {
  const struct {
    const wchar_t* full;
    const wchar_t* rest;
  } cases[] = {
      {L"\"C:\\Program Files\\Tavrin\\Tavrin.exe\" \"C:\\My Folder\"", L"\"C:\\My Folder\""},
      {L"C:\\Tavrin\\Tavrin.exe C:\\Data", L"C:\\Data"},
      {L"Tavrin.exe", L""},
      {L"\"Tavrin.exe\"", L""},
      {L"\"Tavrin.exe\" ", L""},
      {L"Tavrin.exe  C:\\Data ", L"C:\\Data "},
      {L"Tavrin.exe\tC:\\Data", L"C:\\Data"},
      {L"\"C:\\a b\\Tavrin.exe\"C:\\Data", L"C:\\Data"},
      {L"\"C:\\a b\\Tavrin.exe", L""},
      {L"Tavrin.exe C:\\A B", L"C:\\A B"},
      {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(Command_Line_Text(c.full), std::wstring(c.rest)) << (&c - cases);
  EXPECT_EQ(Command_Line_Text(nullptr), L"");
}

}  // namespace
}  // namespace tavrin::test

// The command line's split into one path, the long form of short names, and
// the text after the program's own name.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "core/record_file.h"
#include "message/tavr_msg.h"
#include "shared/tavr_b.h"
#include "shared/own_path.h"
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
  // A device spelling is made long in its plain form; other device paths have none.
  EXPECT_EQ(Long_PathName(L"\\\\?\\" + short_inner), std::optional<std::wstring>(inner_));
  EXPECT_EQ(Long_PathName(L"\\\\?\\GLOBALROOT\\x~1"), std::nullopt);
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

// Hostile spellings of a path through the whole command-line flow: each is
// made one canonical path before any rule, question, record or rename sees
// it. Every question is answered No here, so even a broken rule renames
// nothing; the text of the one message shown tells what the flow saw.
class Hostile_Paths : public Startup_Test {
 protected:
  void SetUp() override {
    Startup_Test::SetUp();
    wchar_t cwd[MAX_PATH * 2] = {};
    ::GetCurrentDirectoryW(MAX_PATH * 2, cwd);
    old_cwd_ = cwd;
    // A folder inside the Windows folder, so that a rule that let it pass
    // would reach the question with an existing folder.
    windows_child_ = L"C:\\windows\\tavrin_rule_" + std::to_wstring(::GetCurrentProcessId());
    if (!::CreateDirectoryW(windows_child_.c_str(), nullptr)) {
      const DWORD error = ::GetLastError();
      // Only an administrator may write there on Windows.
      if (error == ERROR_ACCESS_DENIED) GTEST_SKIP() << "C:\\windows is not writable here (a standard user)";
      ASSERT_EQ(error, static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    }
  }
  void TearDown() override {
    ::SetCurrentDirectoryW(old_cwd_.c_str());
    ::RemoveDirectoryW(windows_child_.c_str());
    Startup_Test::TearDown();
  }

  struct Seen {
    CmdLine_Outcome outcome;
    std::wstring message;  // the one dialog's text; empty when none came up
  };
  // One run of the mode; its dialog answered Yes (Enter) or No (Escape).
  static Seen Run(const std::wstring& command_line, bool yes = false) {
    tavr_b::Msg_Text.clear();
    std::wstring shown;
    Window_Watch watch(Tavr_Msg::kClass, [&](HWND dialog) {
      shown = tavr_b::Msg_Text;
      Post_Key(dialog, yes ? VK_RETURN : VK_ESCAPE);
    });
    const CmdLine_Outcome outcome = CmdLine_Process(Test_Files(), command_line);
    return Seen{outcome, shown};
  }
  static std::wstring Question(const std::wstring& path) { return L"ﾌｫﾙﾀﾞ名 : " + path + L"\rを偽装しますか？"; }

  Temp_Folder root_;
  std::wstring old_cwd_, windows_child_;
};

std::wstring Slashes(std::wstring path) {
  for (wchar_t& c : path)
    if (c == L'\\') c = L'/';
  return path;
}

std::wstring Upper_Case(std::wstring text) {
  ::CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

TEST_F(Hostile_Paths, Each_Spelling_Reaches_The_Rules_As_One_Canonical_Path) {
  const std::wstring r = root_.Path();
  const std::wstring a15 = root_.Make(L"f5\\a15");
  const std::wstring long_name = root_.Make(L"Long Folder Name Here");
  const std::wstring short_name = Short_Path(long_name);
  ASSERT_NE(short_name.find(L'~'), std::wstring::npos) << "no short name for the test path";
  const std::wstring program = Program_Folder();
  ASSERT_FALSE(program.empty());
  const std::wstring program_parent = program.substr(0, program.find_last_of(L'\\'));
  const std::wstring program_leaf = program.substr(program.find_last_of(L'\\') + 1);
  const std::wstring win = windows_child_;
  const std::wstring win_leaf = win.substr(win.find_last_of(L'\\') + 1);
  const std::wstring windows_refusal = Refusal_Text(Refusal::Windows_Folder, win);
  const std::wstring program_refusal = Refusal_Text(Refusal::Program_Folder, program);
  const std::wstring root_refusal = Refusal_Text(Check_CmdLine_Rules(L"C:\\", program), L"C:\\");
  ASSERT_EQ(Check_CmdLine_Rules(L"C:\\", program) == Refusal::Drive_Root ||
                Check_CmdLine_Rules(L"C:\\", program) == Refusal::Hidden_System,
            true);
  ASSERT_TRUE(::SetCurrentDirectoryW(r.c_str()));

  const struct {
    std::wstring command_line;
    std::wstring canonical;
    CmdLine_Outcome outcome;
    std::wstring message;
  } cases[] = {
      // The Windows folder, however it is written.
      {L"C:\\f5\\..\\windows\\" + win_leaf, win, CmdLine_Outcome::Refused, windows_refusal},
      {L"C:/windows/" + win_leaf, win, CmdLine_Outcome::Refused, windows_refusal},
      {L"C:\\\\windows\\" + win_leaf, win, CmdLine_Outcome::Refused, windows_refusal},
      {L"C:\\windows\\.\\" + win_leaf + L".", win, CmdLine_Outcome::Refused, windows_refusal},
      {L"\"C:\\WINDOWS\\" + Upper_Case(win_leaf) + L" \"", win, CmdLine_Outcome::Refused, windows_refusal},
      // The program's own folder.
      {program + L"\\x\\..", program, CmdLine_Outcome::Refused, program_refusal},
      {program_parent + L"\\.\\" + program_leaf, program, CmdLine_Outcome::Refused, program_refusal},
      {Slashes(program), program, CmdLine_Outcome::Refused, program_refusal},
      {program + L".", program, CmdLine_Outcome::Refused, program_refusal},
      {program + L"\\", program, CmdLine_Outcome::Refused, program_refusal},
      {program + L"\\\\", program, CmdLine_Outcome::Refused, program_refusal},
      // A drive root, which the dots reach.
      {L"C:\\.", L"C:\\", CmdLine_Outcome::Refused, root_refusal},
      {L"C:\\..", L"C:\\", CmdLine_Outcome::Refused, root_refusal},
      {L"C:/", L"C:\\", CmdLine_Outcome::Refused, root_refusal},
      // Relative to the current folder, and to the current folder of drive C.
      {L"f5\\a15", a15, CmdLine_Outcome::Declined, Question(a15)},
      {L"C:f5\\a15", a15, CmdLine_Outcome::Declined, Question(a15)},
      {L".\\f5\\..\\f5\\a15\\", a15, CmdLine_Outcome::Declined, Question(a15)},
      // The letter case the file system holds, not the typed one.
      {Upper_Case(a15), a15, CmdLine_Outcome::Declined, Question(a15)},
      {Slashes(r) + L"/F5//A15.", a15, CmdLine_Outcome::Declined, Question(a15)},
      // The short name still turns long; a missing level keeps its text.
      {short_name, long_name, CmdLine_Outcome::Declined, Question(long_name)},
      {L"F5\\missing\\..\\nowhere", r + L"\\f5\\nowhere", CmdLine_Outcome::Not_Found, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    // The parse's path made canonical, as the flow does before its rules.
    EXPECT_EQ(Canonical_Path(Parse(c.command_line).Target_Path), c.canonical);
    const Seen seen = Run(c.command_line);
    EXPECT_EQ(seen.outcome, c.outcome);
    EXPECT_EQ(seen.message, c.message);
  }
  // Nothing was renamed or recorded.
  EXPECT_TRUE(Exists(win));
  EXPECT_TRUE(Exists(program));
  EXPECT_TRUE(Exists(a15));
  EXPECT_FALSE(Exists(Disguised(a15)));
  EXPECT_EQ(Read_Bytes(Test_Files().list), "");
}

// Yes to a path typed in another case and relative: the record and the
// rename use the canonical path, so the folder keeps its name's case and
// the record is absolute.
TEST_F(Hostile_Paths, A_Relative_Path_In_Another_Case_Is_Recorded_And_Renamed_As_The_File_System_Holds_It) {
  const std::wstring a15 = root_.Make(L"f5\\a15");
  ASSERT_TRUE(::SetCurrentDirectoryW((root_.Path() + L"\\f5").c_str()));
  const Seen seen = Run(L"A15\\", true);
  EXPECT_EQ(seen.outcome, CmdLine_Outcome::Disguised);
  EXPECT_EQ(seen.message, Question(a15));
  EXPECT_EQ(Read_Bytes(Test_Files().list), Record_Line(a15));
  // The name as the folder search reports it now.
  WIN32_FIND_DATAW fd{};
  HANDLE find = ::FindFirstFileW(Disguised(a15).c_str(), &fd);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  ::FindClose(find);
  EXPECT_EQ(std::wstring(fd.cFileName), L"a15" + std::wstring(kDisguise_Suffix));

  // Released through a spelling of its own: the listed record is found.
  ASSERT_TRUE(::SetCurrentDirectoryW(root_.Path().c_str()));
  const Seen release = Run(L"F5/./" + Upper_Case(L"a15" + std::wstring(kDisguise_Suffix)), true);
  EXPECT_EQ(release.outcome, CmdLine_Outcome::Released);
  EXPECT_EQ(release.message, L"ﾌｫﾙﾀﾞ名 : " + a15 + L"\rの偽装を解除しますか？");
  EXPECT_TRUE(Exists(a15));
  EXPECT_FALSE(Exists(Disguised(a15)));
  EXPECT_EQ(Read_Bytes(Test_Files().list), "");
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

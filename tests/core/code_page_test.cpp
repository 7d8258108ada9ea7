// The files are code page 932 whatever the system's ANSI code page: these
// tests, like every core test, run once under the Japanese code page and
// once more under an English one (1252), where a Japanese folder name must
// still be recorded, found and released.
#include <cstdlib>

#include "core/history.h"
#include "core_fixture.h"

namespace tavrin::test {
namespace {

// The run under another code page is only worth its name when the code page
// really is the other one: CTest names the one it asked for.
TEST(Code_Page_Run, TheAnsiCodePageIsTheOneThisRunAskedFor) {
  const char* expected = std::getenv("TAVRIN_EXPECT_ACP");
  if (!expected) GTEST_SKIP() << "TAVRIN_EXPECT_ACP is not set: this run asks for no code page";
  EXPECT_EQ(::GetACP(), std::strtoul(expected, nullptr, 10));
}

using Code_Page = Core_Test;

TEST_F(Code_Page, AJapaneseFolderIsRecordedInShiftJisFoundAndReleased) {
  Temp_Folder t;
  const std::wstring a = t.Make(L"データ 置き場 ﾃｽﾄ");
  // The bytes as Shift-JIS writes them, whatever this system's code page.
  const std::string sjis = "\x83\x66\x81\x5B\x83\x5E \x92\x75\x82\xAB\x8F\xEA \xC3\xBD\xC4";
  std::string folder_bytes;
  for (const wchar_t c : t.Path()) folder_bytes += static_cast<char>(c);  // C:\tavrin_test\...: ASCII
  const std::string record = "\"" + folder_bytes + "\\" + sjis + "\"\r\n";

  // What the core tells, shown with a failure: the reason a rename failed.
  std::string told;
  const Tell_Fn tell = [&told](const std::wstring& notice) { told += " [" + Cp932(notice) + "]"; };

  ASSERT_EQ(Disguise_Folder(Test_Files(), a, tell), Disguise_Result::Disguised) << told;
  EXPECT_EQ(List_Bytes(), record);
  EXPECT_EQ(Listed_Folders(Test_Files(), tell), std::vector<std::wstring>{a}) << told;
  EXPECT_EQ(Release_Listed(Test_Files(), a, tell), kRelease_Renamed) << told;
  EXPECT_TRUE(Exists(a));
  EXPECT_EQ(List_Bytes(), "");

  Add_History(Test_Files(), a);
  EXPECT_EQ(Read_Bytes(Test_Files().history), record);
  EXPECT_EQ(Existing_History(Test_Files()), std::vector<std::wstring>{a});

  // A list written by the program on a Japanese system reads the same here.
  Write_Bytes(Test_Files().list, record);
  ASSERT_TRUE(::MoveFileW(a.c_str(), Disguised(a).c_str()));
  EXPECT_EQ(Listed_Folders(Test_Files()), std::vector<std::wstring>{a});
  EXPECT_EQ(Release_ByPath(Test_Files(), Disguised(a), [](const std::wstring&) { return true; }, tell),
            kRelease_Renamed)
      << told;
  EXPECT_TRUE(Exists(a));
}

}  // namespace
}  // namespace tavrin::test

// The main window's disguise and release that fail for a real cause: each is
// told in a notice with the folder's path and the system's reason, and the
// rest of the command runs as always.
#include <algorithm>

#include "main_fixture.h"
#include "shared/retry.h"

namespace tavrin::test {
namespace {

// The system may refuse a held folder with different error codes, so the whole notice text is
// rebuilt for each of the three and one exact match is enough.
bool Is_One_Of(const std::wstring& text, std::wstring (*make)(const std::wstring&, DWORD), const std::wstring& path) {
  for (const DWORD e : {ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED, ERROR_LOCK_VIOLATION})
    if (text == make(path, e)) return true;
  return false;
}

TEST_F(Main_Window_Test, Cmd1OnAFolderInUseTellsItAndStillRefillsBothLists) {
  const std::wstring a = temp.Make(L"使用中 ﾌｫﾙﾀﾞ");
  Main_Form f;
  ASSERT_TRUE(f);
  // Stands in for the shell browser, so the click on button 0 gets this folder back without a
  // dialog.
  f->Browser = [a](HWND) { return std::optional<std::wstring>(a); };
  f.Click(0);
  ASSERT_TRUE(f.Enabled(1));
  {
    // Taken only after the folder was accepted, so it is the disguise that meets the hold and not
    // the check of the choice.
    Second_Process_Hold hold(a);
    ASSERT_TRUE(hold.Holding());
    Notice_Watch notice(*f);
    f.Click(1);
    // The notice comes while Path still shows the folder, so the count alone would end the wait
    // before the command has finished.
    ASSERT_TRUE(Pump_Until([&] { return notice.count == 1 && f->Path().empty(); }));
    EXPECT_EQ(notice.kind, kMsg_Error);
    EXPECT_TRUE(Is_One_Of(notice.text, &Disguise_Failed_Text, a)) << Cp932(notice.text);
    EXPECT_EQ(notice.path_meanwhile, a) << "told as it happens, before the lists are refilled";
  }
  EXPECT_TRUE(Exists(a));
  EXPECT_FALSE(Exists(a + kSuffix));
  EXPECT_FALSE(f.Enabled(1));
  EXPECT_TRUE(f.Items(f->List_Folder()).empty());
  EXPECT_EQ(f.Items(f->List_Rireki()), std::vector<std::wstring>{a}) << "recorded in the history as always";
  EXPECT_EQ(Read_Bytes(Test_Files().list), Record_Line(a)) << "the record stays until the closing";
}

TEST_F(Main_Window_Test, Cmd2WhoseRenameBackFailsTellsItAndKeepsTheFolderListed) {
  const std::wstring a = temp.Make(L"解除");
  // Disguised by hand and recorded before the window is made, which lists the entry from the
  // start.
  ASSERT_TRUE(::MoveFileW(a.c_str(), (a + kSuffix).c_str()));
  Write_Bytes(Test_Files().list, Record_Line(a));
  // Must follow the move: with both names present, the rename back fails with
  // ERROR_ALREADY_EXISTS, the code expected below.
  temp.Make(L"解除");  // the plain name is taken again
  Main_Form f;
  ASSERT_TRUE(f);
  ASSERT_EQ(f.Items(f->List_Folder()), std::vector<std::wstring>{a});
  const POINT p = f.Item_Centre(f->List_Folder(), 0);
  Post_Click(f->List_Folder(), p.x, p.y);
  // The click is only posted; button 2 comes on once it is handled here.
  Pump_Messages();
  ASSERT_TRUE(f.Enabled(2));
  Notice_Watch notice(*f);
  f.Click(2);
  ASSERT_TRUE(Pump_Until([&] { return notice.count == 1 && !f.Enabled(2); }));
  EXPECT_EQ(notice.kind, kMsg_Error);
  EXPECT_EQ(notice.text, Release_Failed_Text(a, ERROR_ALREADY_EXISTS));
  EXPECT_EQ(f.Items(f->List_Folder()), std::vector<std::wstring>{a});
  EXPECT_TRUE(Exists(a + kSuffix));
  EXPECT_EQ(Read_Bytes(Test_Files().list), Record_Line(a));
}

}  // namespace
}  // namespace tavrin::test

// The main window's disguise and release that fail for a real cause: each is
// told in a notice with the folder's path and the system's reason, and the
// rest of the command runs as always.
#include <algorithm>

#include "core/release_all.h"
#include "main_fixture.h"
#include "main_window/tavr_release_all.h"
#include "shared/own_path.h"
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
  f->Browser = [a](HWND) { return std::optional<std::wstring>(a); };
  f.Click(0);
  ASSERT_TRUE(f.Enabled(1));
  {
    Second_Process_Hold hold(a);
    ASSERT_TRUE(hold.Holding());
    Notice_Watch notice(*f);
    f.Click(1);
    ASSERT_TRUE(Pump_Until([&] { return notice.count == 1 && f->Path().empty(); }));
    EXPECT_EQ(notice.kind, kMsg_Error);
    EXPECT_TRUE(Is_One_Of(notice.text, &Disguise_Failed_Text, a)) << Cp932(notice.text);
    EXPECT_EQ(notice.path_meanwhile, L"") << "told once the window shows the result";
    EXPECT_EQ(notice.history_meanwhile, std::vector<std::wstring>{a}) << "told after the lists are refilled";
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

// Release-all from the list's menu: its notice stands over the lists as
// they are after the releases.
TEST_F(Main_Window_Test, ReleaseAllRefillsBothListsBeforeItsNotice) {
  const std::wstring a = temp.Make(L"a");
  const std::wstring b = temp.Make(L"b");
  for (const std::wstring& path : {a, b}) ASSERT_TRUE(::MoveFileW(path.c_str(), (path + kSuffix).c_str()));
  Write_Bytes(Test_Files().list, Record_Line(a) + Record_Line(b));
  Main_Form f;
  ASSERT_TRUE(f);
  ASSERT_EQ(f.Items(f->List_Folder()).size(), 2u);
  Notice_Watch notice(*f, true);  // Enter: Yes to the question, then OK
  Release_All_From_Menu(*f);
  ASSERT_EQ(notice.count, 2);
  EXPECT_EQ(notice.text, L"2 個のﾌｫﾙﾀﾞの偽装を解除しました。");
  EXPECT_TRUE(notice.folders_meanwhile.empty()) << "the released folders still showed behind the notice";
  EXPECT_TRUE(Exists(a) && Exists(b));
  EXPECT_TRUE(f.Items(f->List_Folder()).empty());
}

// A history record the rules refuse, picked by Enter: the list closes before
// the refusal is told, `Path` never shows the record, and the keyboard is
// back on 履歴から....
TEST_F(Main_Window_Test, ARefusedHistoryPickClosesTheListBeforeItsNotice) {
  const std::wstring a = temp.Make(L"a");
  const std::wstring refused = Program_Folder();
  Write_Bytes(Test_Files().history, Record_Line(a) + Record_Line(refused));
  Main_Form f;
  ASSERT_TRUE(f);
  const HWND history = f->Cmd(Tavr_Main::kCmd_History)->Hwnd();
  const HWND list = f->List_Rireki();
  ::SetFocus(history);
  Post_Key(history, VK_SPACE);
  Pump_Messages();
  ASSERT_TRUE(f->Rireki_Visible());
  ASSERT_EQ(::GetFocus(), list);
  const std::vector<std::wstring> items = f.Items(list);
  const auto at = std::find(items.begin(), items.end(), refused);
  ASSERT_NE(at, items.end());
  ::SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(at - items.begin()), 0);
  Notice_Watch notice(*f);
  Post_Key(list, VK_RETURN);
  ASSERT_TRUE(Pump_Until([&] { return notice.count == 1; }));
  Pump_Messages();
  EXPECT_EQ(notice.kind, kMsg_Error);
  EXPECT_FALSE(notice.rireki_open_meanwhile) << "the list stood open behind the notice";
  EXPECT_EQ(notice.path_meanwhile, L"") << "Path showed the refused record";
  EXPECT_FALSE(f->Rireki_Visible());
  EXPECT_EQ(f->Path(), L"");
  EXPECT_FALSE(f.Enabled(Tavr_Main::kCmd_Disguise));
  EXPECT_EQ(::GetFocus(), history);
}

}  // namespace
}  // namespace tavrin::test

// The Send To shortcut, written to and read back from the prefix's real
// Send To folder through the shell's own link object.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "shared/system_error.h"
#include "startup/send_to.h"
#include "support/test_support.h"

namespace tavrin {
namespace {

using test::Exists;

// Leaves no shortcut behind whatever a test did.
class Send_To : public testing::Test {
 protected:
  void SetUp() override {
    link_ = Send_To_Link_Path();
    ASSERT_FALSE(link_.empty()) << "the shell names no Send To folder";
    ::DeleteFileW(link_.c_str());
  }
  void TearDown() override { ::DeleteFileW(link_.c_str()); }
  std::wstring link_;
};

TEST_F(Send_To, Link_Lies_In_The_Shells_Send_To_Folder) {
  const std::wstring folder = Send_To_Folder();
  EXPECT_EQ(link_, folder + L"\\" + kSend_To_Link_Name);
  const DWORD attrs = ::GetFileAttributesW(folder.c_str());
  ASSERT_NE(attrs, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(Send_To, Add_Points_At_This_Exe_And_Remove_Takes_It_Away) {
  const std::wstring exe = Own_Exe_Path();
  ASSERT_FALSE(exe.empty());
  ASSERT_TRUE(Add_Send_To());
  ASSERT_TRUE(Exists(link_));
  EXPECT_EQ(Shortcut_Target(link_), std::optional<std::wstring>(exe));

  ASSERT_TRUE(Remove_Send_To());
  EXPECT_FALSE(Exists(link_));
  EXPECT_TRUE(Remove_Send_To()) << "nothing to remove still ends with no shortcut";
}

// A second process holding the new shortcut without sharing, as a scanner
// does: a brief hold is waited out; a hold for good fails the removal and
// the shortcut stays.
TEST_F(Send_To, Remove_Waits_Out_A_Brief_Hold_And_Fails_On_One_For_Good) {
  ASSERT_TRUE(Add_Send_To());
  {
    test::Second_Process_Hold hold(link_);
    ASSERT_TRUE(hold.Holding());
    EXPECT_FALSE(Remove_Send_To());
    EXPECT_TRUE(Exists(link_));
  }
  {
    test::Second_Process_Hold hold(link_, 300);
    ASSERT_TRUE(hold.Holding());
    EXPECT_TRUE(Remove_Send_To());
  }
  EXPECT_FALSE(Exists(link_));
}

TEST_F(Send_To, Add_Replaces_A_Shortcut_To_An_Older_Place) {
  test::Temp_Folder temp;
  const std::wstring old_exe = temp.Path() + L"\\古い場所\\Tavrin.exe";
  temp.Make(L"古い場所");
  test::Write_Bytes(old_exe, "MZ");
  ASSERT_TRUE(Add_Send_To(old_exe));
  ASSERT_EQ(Shortcut_Target(link_), std::optional<std::wstring>(old_exe));

  ASSERT_TRUE(Add_Send_To());
  EXPECT_EQ(Shortcut_Target(link_), std::optional<std::wstring>(Own_Exe_Path()));
}

TEST_F(Send_To, Garbage_In_Place_Of_The_Link_Reads_As_No_Shortcut) {
  test::Write_Bytes(link_, std::string(300, '\x7f'));
  EXPECT_EQ(Shortcut_Target(link_), std::nullopt);
  ASSERT_TRUE(Add_Send_To());
  EXPECT_EQ(Shortcut_Target(link_), std::optional<std::wstring>(Own_Exe_Path()));
}

TEST_F(Send_To, Setup_Switches_Table) {
  struct Case {
    const wchar_t* command_line;
    bool handled;
    bool link_after;  // with a shortcut present before the call
  };
  const std::vector<Case> cases = {
      {L"/sendto-add", true, true},
      {L"  /sendto-add\t", true, true},
      {L"/sendto-remove", true, false},
      {L" /sendto-remove ", true, false},
      // Anything else is left to the command-line mode untouched.
      {L"", false, true},
      // The switches in any letter case, as /rescue.
      {L"/SENDTO-REMOVE", true, false},
      {L"/SendTo-Add", true, true},
      {L"/sendto-removex", false, true},
      {L"\"/sendto-remove\"", false, true},
      {L"/sendto-remove /sendto-add", false, true},
      {L"C:\\sendto-remove", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "command line [" << test::Cp932(c.command_line) << "]");
    ASSERT_TRUE(Add_Send_To(L"C:\\before\\Tavrin.exe"));
    EXPECT_EQ(Handle_Setup_Switch(c.command_line), c.handled);
    EXPECT_EQ(Exists(link_), c.link_after);
    if (c.handled && c.link_after) {
      EXPECT_EQ(Shortcut_Target(link_), std::optional<std::wstring>(Own_Exe_Path()));
    }
    if (!c.handled) {
      EXPECT_EQ(Shortcut_Target(link_), std::optional<std::wstring>(L"C:\\before\\Tavrin.exe"));
    }
  }
}

TEST_F(Send_To, Switch_Result_Says_Whether_The_Step_Worked) {
  using Kind = Setup_Outcome::Kind;
  const auto added = Run_Setup_Switch(L"/sendto-add");
  ASSERT_TRUE(added);
  EXPECT_EQ(added->kind, Kind::Added);
  EXPECT_EQ(Setup_Switch_Message(*added), L"「送る」ﾒﾆｭｰに登録しました。");
  const auto removed = Run_Setup_Switch(L"/sendto-remove");
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->kind, Kind::Removed);
  EXPECT_EQ(Setup_Switch_Message(*removed), L"「送る」ﾒﾆｭｰから削除しました。");
  EXPECT_FALSE(Exists(link_));
  // Nothing to remove: said so, not "removed".
  const auto nothing = Run_Setup_Switch(L"/sendto-remove");
  ASSERT_TRUE(nothing);
  EXPECT_EQ(nothing->kind, Kind::Nothing_To_Remove);
  EXPECT_TRUE(nothing->Done());
  EXPECT_EQ(Setup_Switch_Message(*nothing), L"「送る」ﾒﾆｭｰには登録されていません。");
  EXPECT_EQ(Run_Setup_Switch(L"C:\\folder"), std::nullopt);
}

// A step that fails tells the shortcut's path and the reason: here a folder
// stands at the shortcut's name, and a second process holds the shortcut.
TEST_F(Send_To, A_Failed_Switch_Tells_The_Path_And_The_Reason) {
  using Kind = Setup_Outcome::Kind;
  ASSERT_TRUE(::CreateDirectoryW(link_.c_str(), nullptr));
  const auto add = Run_Setup_Switch(L"/sendto-add");
  ::RemoveDirectoryW(link_.c_str());
  ASSERT_TRUE(add);
  EXPECT_EQ(add->kind, Kind::Add_Failed);
  EXPECT_EQ(add->link, link_);
  EXPECT_NE(add->error, static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(Setup_Switch_Message(*add),
            L"「送る」ﾒﾆｭｰに登録できませんでした。\r" + link_ + L"\r" + System_Error_Text(add->error));

  ASSERT_TRUE(Add_Send_To());
  test::Second_Process_Hold hold(link_);
  ASSERT_TRUE(hold.Holding());
  const auto remove = Run_Setup_Switch(L"/sendto-remove");
  ASSERT_TRUE(remove);
  EXPECT_EQ(remove->kind, Kind::Remove_Failed);
  EXPECT_EQ(remove->error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(Setup_Switch_Message(*remove), L"「送る」ﾒﾆｭｰから削除できませんでした。\r" + link_ + L"\r" +
                                               System_Error_Text(ERROR_SHARING_VIOLATION));
}

}  // namespace
}  // namespace tavrin

// The closing step: every unload prunes the list file of records whose
// disguised folder is gone, and never loses the record of one still there.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "core/record_file.h"
#include "core/volumes.h"
#include "main_window/main_fixture.h"
#include "shared/file_bytes.h"
#include "shared/handles.h"
#include "shared/tavr_b.h"
#include "startup/closing.h"
#include "startup_fixture.h"

namespace tavrin::test {
namespace {

constexpr int kExit_Button = 3;  // Cmd(3), 終了

class Prune : public Startup_Test {
 protected:
  std::wstring Disguised_Folder(const std::wstring& name) {
    const std::wstring path = root_.Make(name);
    EXPECT_EQ(Disguise_Folder(Test_Files(), path), Disguise_Result::Disguised);
    return path;
  }
  Temp_Folder root_;
};

// The closing prunes under the wait cursor (a long list takes seconds) and
// gives the pointer back afterwards.
TEST_F(Prune, The_Closing_Prunes_Under_The_Wait_Cursor) {
  const std::wstring kept = Disguised_Folder(L"kept");
  Append_Record(Test_Files().list, root_.Path() + L"\\gone");
  const HCURSOR wait = ::LoadCursorW(nullptr, IDC_WAIT);
  const HCURSOR arrow = ::LoadCursorW(nullptr, IDC_ARROW);
  ::SetCursor(arrow);
  int pruned = 0;
  Closing_Step(Test_Files(), [&](const Data_Files& files) {
    ++pruned;
    EXPECT_EQ(::GetCursor(), wait) << "the wait cursor while the list is pruned";
    return Prune_FolderList(files);
  });
  EXPECT_EQ(pruned, 1);
  EXPECT_EQ(::GetCursor(), arrow) << "the pointer as it was afterwards";
  EXPECT_EQ(Read_Bytes(Test_Files().list), Record_Line(kept));
}

// A click on the exit button takes the window away at once: the prune of a
// long list runs after it is gone, and the program ends only when the
// prune is done.
TEST_F(Prune, The_Window_Goes_Before_The_Prune_Of_A_Long_List) {
  const std::wstring kept = Disguised_Folder(L"kept");
  std::string list = Record_Line(kept);
  for (int i = 0; i < 10000; ++i) list += Record_Line(root_.Path() + L"\\gone " + std::to_wstring(i));
  Write_Bytes(Test_Files().list, list);
  Main_Form f;
  ASSERT_TRUE(f);
  const HWND hwnd = f->Hwnd();
  ASSERT_TRUE(::IsWindowVisible(hwnd));
  std::vector<std::string> order;
  f->On_QueryUnload = [&] {
    Closing_Step(Test_Files(), [&](const Data_Files& files) {
      order.push_back(::IsWindow(hwnd) ? "prune begins, window there" : "prune begins, window gone");
      const Rewrite_Result result = Prune_FolderList(files);
      order.push_back(f.program_ends == 0 ? "prune ends" : "prune ends after the program's end");
      return result;
    });
  };
  f->On_End_Program = [&] {
    ++f.program_ends;
    order.push_back("program ends");
  };
  f.Click(kExit_Button);
  EXPECT_FALSE(::IsWindow(hwnd));
  EXPECT_EQ(order, (std::vector<std::string>{"prune begins, window gone", "prune ends", "program ends"}));
  EXPECT_EQ(Read_Bytes(Test_Files().list), Record_Line(kept));
}

TEST_F(Prune, Folder_Released_By_Hand_Loses_Its_Record) {
  const std::wstring a = Disguised_Folder(L"甲 folder");
  const std::wstring b = Disguised_Folder(L"乙");
  const std::wstring c = Disguised_Folder(L"丙");
  ASSERT_TRUE(::MoveFileW(Disguised(b).c_str(), b.c_str()));
  EXPECT_EQ(Prune_FolderList(Test_Files()), Rewrite_Result::Rewritten);
  EXPECT_EQ(Read_Bytes(Test_Files().list), Record_Line(a) + Record_Line(c));
  EXPECT_FALSE(Has_File(Test_Files().list_temp));
}

TEST_F(Prune, Failed_Disguise_Record_Is_Dropped_And_Duplicates_Stay) {
  const std::wstring kept = Disguised_Folder(L"kept");
  Append_Record(Test_Files().list, kept);  // listed twice, both stay
  // The folder is held open without delete sharing, so its rename fails.
  const std::wstring busy = root_.Make(L"busy");
  {
    File_Handle hold(::CreateFileW(busy.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    ASSERT_TRUE(hold);
    ASSERT_EQ(Disguise_Folder(Test_Files(), busy), Disguise_Result::Rename_Failed);
  }
  ASSERT_EQ(Read_Bytes(Test_Files().list), Record_Line(kept) + Record_Line(kept) + Record_Line(busy));
  EXPECT_EQ(Prune_FolderList(Test_Files()), Rewrite_Result::Rewritten);
  EXPECT_EQ(Read_Bytes(Test_Files().list), Record_Line(kept) + Record_Line(kept));
}

TEST_F(Prune, No_List_File_Creates_None) {
  EXPECT_EQ(Prune_FolderList(Test_Files()), Rewrite_Result::No_List);
  EXPECT_FALSE(Has_File(Test_Files().list));
  EXPECT_FALSE(Has_File(Test_Files().list_temp));
}

// The volume file is read only for a record whose folder is not at its
// path: with no list, or a list whose folders are all there, it is not.
TEST_F(Prune, The_Volume_File_Is_Read_Only_For_A_Folder_Not_There) {
  const std::wstring kept = Disguised_Folder(L"kept");
  ASSERT_TRUE(Has_File(Volume_File(Test_Files())));
  const std::string list = Read_Bytes(Test_Files().list);
  const size_t reads = Reads_Of(Volume_File(Test_Files()));
  EXPECT_EQ(Prune_FolderList(Test_Files()), Rewrite_Result::Rewritten);
  Delete_File(Test_Files().list);
  EXPECT_EQ(Prune_FolderList(Test_Files()), Rewrite_Result::No_List);
  EXPECT_EQ(Reads_Of(Volume_File(Test_Files())), reads);
  Write_Bytes(Test_Files().list, list + Record_Line(root_.Path() + L"\\gone"));
  EXPECT_EQ(Prune_FolderList(Test_Files()), Rewrite_Result::Rewritten);
  EXPECT_EQ(Reads_Of(Volume_File(Test_Files())), reads + 1);
  EXPECT_EQ(Read_Bytes(Test_Files().list), Record_Line(kept));
}

TEST_F(Prune, All_Records_Stale_Leaves_An_Empty_File) {
  root_.Make(L"parent");
  Write_Bytes(Test_Files().list, Record_Line(root_.Path() + L"\\gone") + Record_Line(root_.Path() + L"\\parent\\gone"));
  const std::wstring undisguised = root_.Make(L"plain");  // exists, but not disguised
  Append_Record(Test_Files().list, undisguised);
  EXPECT_EQ(Prune_FolderList(Test_Files()), Rewrite_Result::Rewritten);
  EXPECT_TRUE(Has_File(Test_Files().list));
  EXPECT_EQ(Read_Bytes(Test_Files().list), "");
}

// A record whose folder cannot be looked for now stays: a USB stick or a
// network drive that is away comes back with its folders. Only a record
// whose parent folder is there without its disguised folder goes.
TEST_F(Prune, Records_That_Cannot_Be_Decided_Are_Kept) {
  wchar_t absent = 0;
  const DWORD drives = ::GetLogicalDrives();
  for (wchar_t letter = L'Z'; letter >= L'D' && !absent; --letter)
    if (!(drives & (1u << (letter - L'A')))) absent = letter;
  ASSERT_NE(absent, 0) << "every drive letter is taken";
  const std::wstring kept = Disguised_Folder(L"kept");
  const std::wstring other_parent = root_.Make(L"other");
  const std::string undecided = Record_Line(std::wstring(1, absent) + L":\\stick\\写真") +    // no such drive
                                Record_Line(root_.Path() + L"\\no parent\\x") +               // parent missing
                                Record_Line(root_.Path() + L"\\a file\\x") +                  // parent is a file
                                Record_Line(L"\\\\tavrin-no-such-host\\share\\x") +          // network path gone
                                Record_Line(L"relative\\x") +                                  // no folder to look in
                                "\"\x82\xA0\x82\"\r\n";                                         // cannot be decoded
  Write_Bytes(root_.Path() + L"\\a file", "x");
  Write_Bytes(Test_Files().list, Record_Line(root_.Path() + L"\\gone") + undecided + Record_Line(kept) +
                                     Record_Line(other_parent + L"\\gone"));
  EXPECT_EQ(Prune_FolderList(Test_Files()), Rewrite_Result::Rewritten);
  EXPECT_EQ(Read_Bytes(Test_Files().list), undecided + Record_Line(kept));
  // What the main window lists is still only what is there.
  EXPECT_EQ(Listed_Folders(Test_Files()), std::vector<std::wstring>{kept});
}

TEST_F(Prune, Unreadable_List_File_Is_Left_Untouched) {
  const std::wstring a = Disguised_Folder(L"a");
  const std::string bytes = Read_Bytes(Test_Files().list) + Record_Line(root_.Path() + L"\\stale");
  Write_Bytes(Test_Files().list, bytes);
  {
    File_Handle hold(::CreateFileW(Test_Files().list.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(hold);
    // Held for good: the read gives up after its waits, and nothing is rewritten.
    EXPECT_NE(Prune_FolderList(Test_Files()), Rewrite_Result::Rewritten);
  }
  EXPECT_EQ(Read_Bytes(Test_Files().list), bytes);
  EXPECT_FALSE(Has_File(Test_Files().list_temp));
}

// Another program's brief hold on the list (a scanner): the closing waits
// for it like every other step, from its first look at the file on.
TEST_F(Prune, A_List_Held_For_A_Moment_Is_Pruned_All_The_Same) {
  const std::wstring a = Disguised_Folder(L"a");
  Write_Bytes(Test_Files().list, Read_Bytes(Test_Files().list) + Record_Line(root_.Path() + L"\\stale"));
  {
    Second_Process_Hold hold(Test_Files().list, 300);
    ASSERT_TRUE(hold.Holding());
    EXPECT_EQ(Prune_FolderList(Test_Files()), Rewrite_Result::Rewritten);
  }
  EXPECT_EQ(Read_Bytes(Test_Files().list), Record_Line(a));
}

// Records in device spellings are judged by the folder of their plain form;
// one without a plain form cannot be looked for, and stays.
TEST_F(Prune, Device_Spellings_Of_Records_Are_Judged_In_Their_Plain_Form) {
  const std::wstring a = Disguised_Folder(L"a");
  const std::wstring b = Disguised_Folder(L"b");
  const std::wstring stale = root_.Path() + L"\\stale";
  const std::wstring kept_device = L"\\\\?\\GLOBALROOT\\Device\\x";
  const std::wstring listed_a = L"\\\\?\\" + a;
  const std::wstring listed_b = L"\\\\.\\" + b;
  Write_Bytes(Test_Files().list, Record_Line(listed_a) + Record_Line(L"\\\\?\\" + stale) +
                                     Record_Line(L"\\\\.\\" + stale) + Record_Line(L"\\??\\" + stale) +
                                     Record_Line(listed_b) + Record_Line(kept_device));
  EXPECT_EQ(Prune_FolderList(Test_Files()), Rewrite_Result::Rewritten);
  EXPECT_EQ(Read_Bytes(Test_Files().list), Record_Line(listed_a) + Record_Line(listed_b) + Record_Line(kept_device));
}

TEST_F(Prune, Unwritable_Temporary_File_Leaves_The_List_Untouched) {
  const std::wstring a = Disguised_Folder(L"a");
  const std::string bytes = Read_Bytes(Test_Files().list) + Record_Line(root_.Path() + L"\\stale");
  Write_Bytes(Test_Files().list, bytes);
  ASSERT_TRUE(::CreateDirectoryW(Test_Files().list_temp.c_str(), nullptr));  // a folder stands at the temporary file's name
  EXPECT_EQ(Prune_FolderList(Test_Files()), Rewrite_Result::Temp_Failed);
  Remove_Tree(Test_Files().list_temp);
  EXPECT_EQ(Read_Bytes(Test_Files().list), bytes);
}

TEST_F(Prune, Disguised_Folder_Made_Hidden_Or_System_Keeps_Its_Record) {
  const std::wstring hidden = Disguised_Folder(L"hidden");
  const std::wstring system = Disguised_Folder(L"system");
  const std::wstring both = Disguised_Folder(L"both");
  const std::wstring gone = Disguised_Folder(L"gone");
  ASSERT_TRUE(::SetFileAttributesW(Disguised(hidden).c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(::SetFileAttributesW(Disguised(system).c_str(), FILE_ATTRIBUTE_SYSTEM));
  ASSERT_TRUE(::SetFileAttributesW(Disguised(both).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  ASSERT_FALSE(Path_Exists(Disguised(hidden)));  // the directory search is blind to it
  Remove_Tree(Disguised(gone));
  EXPECT_EQ(Prune_FolderList(Test_Files()), Rewrite_Result::Rewritten);
  EXPECT_EQ(Read_Bytes(Test_Files().list), Record_Line(hidden) + Record_Line(system) + Record_Line(both));
}

}  // namespace
}  // namespace tavrin::test

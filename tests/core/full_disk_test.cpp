// A real full disk: the list file on a tiny RAM disk (Wine drive T:, set up
// by scripts/test.sh), filled to its last byte. An append that can put only
// part of its record is undone, so the list is byte for byte as before.
#include <string>

#include "core/record_file.h"
#include "core/volumes.h"
#include "core_fixture.h"
#include "shared/handles.h"

namespace tavrin::test {
namespace {

class Full_Disk : public Core_Test {
 protected:
  void SetUp() override {
    Core_Test::SetUp();
    wchar_t drive[8] = {};
    if (::GetEnvironmentVariableW(L"TAVRIN_TINY_DRIVE", drive, 8) == 0) GTEST_SKIP() << "no tiny drive (TAVRIN_TINY_DRIVE)";
    root_ = std::wstring(drive) + L"\\full_" + std::to_wstring(::GetCurrentProcessId());
    Remove_Tree(root_);
    ASSERT_TRUE(::CreateDirectoryW(root_.c_str(), nullptr));
    files_ = Data_Files_In(root_);
    filler_ = root_ + L"\\filler";
  }
  void TearDown() override {
    if (!root_.empty()) Remove_Tree(root_);
    Core_Test::TearDown();
  }
  // Writes the filler file until the disk takes no more byte.
  void Fill_Disk() {
    File_Handle h(::CreateFileW(filler_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(h);
    const std::string block(4096, 'f');
    for (DWORD size = 4096; size > 0; size /= 2) {
      DWORD put = 0;
      while (::WriteFile(h.Get(), block.data(), size, &put, nullptr) && put == size) {
      }
    }
    DWORD put = 0;
    ASSERT_FALSE(::WriteFile(h.Get(), "x", 1, &put, nullptr) && put == 1) << "the disk is not full";
  }
  std::wstring root_, filler_;
  Data_Files files_;
};

TEST_F(Full_Disk, A_Short_Append_Leaves_The_List_As_It_Was) {
  const std::wstring folder = root_ + L"\\写真 2019";
  ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
  // The list ends 20 bytes short of a whole page: a record longer than that
  // fits only in part once the disk is full.
  const std::wstring first = root_ + L"\\" + std::wstring(4096 - 20 - 4 - root_.size() - 1, L'p');
  const std::string before = Record_Line(first);
  ASSERT_EQ(before.size(), 4096u - 20);
  Write_Bytes(files_.list, before);
  Fill_Disk();

  EXPECT_EQ(Disguise_Folder(files_, folder), Disguise_Result::Record_Failed);
  EXPECT_EQ(Read_Bytes(files_.list), before);
  EXPECT_TRUE(Exists(folder));  // no record, no rename
  // A record longer than a page, cut at the page's end.
  EXPECT_FALSE(Append_Record(files_.list, root_ + L"\\" + std::wstring(6000, L'ﾃ')));
  EXPECT_EQ(Read_Bytes(files_.list), before);

  // With room again the same disguise goes through.
  Delete_File(filler_);
  EXPECT_EQ(Disguise_Folder(files_, folder), Disguise_Result::Disguised);
  EXPECT_EQ(Read_Bytes(files_.list), before + Record_Line(folder));
}

// The drives file is rewritten whole through its temporary file: one that
// cannot be written on the full disk leaves the old file whole, and nothing
// of the temporary file behind.
TEST_F(Full_Disk, A_Drives_File_That_Cannot_Be_Written_Leaves_The_Old_One_Whole) {
  const std::wstring root = root_.substr(0, 3);
  const std::wstring first = root_ + L"\\写真";
  ASSERT_TRUE(Write_Volumes(files_, {{first, {root, 0x1234ABCD}}}, {first}));
  const std::string before = Read_Bytes(Volume_File(files_));
  ASSERT_FALSE(before.empty());
  // Three pages and more: more than the page the old file frees.
  Volume_Map many;
  std::vector<std::wstring> listed;
  for (int i = 0; i < 60; ++i) {
    listed.push_back(root_ + L"\\" + std::wstring(200, L'ﾌ') + std::to_wstring(i));
    many.emplace(listed.back(), Volume_Place{root, 0x1234ABCD});
  }
  Fill_Disk();

  EXPECT_FALSE(Write_Volumes(files_, many, listed));
  EXPECT_EQ(Read_Bytes(Volume_File(files_)), before);
  EXPECT_FALSE(Has_File(Volume_Temp_File(files_)));
  EXPECT_EQ(Read_Volumes(files_), (Volume_Map{{first, {root, 0x1234ABCD}}}));

  Delete_File(filler_);
  EXPECT_TRUE(Write_Volumes(files_, many, listed));
  EXPECT_EQ(Read_Volumes(files_), many);
}

}  // namespace
}  // namespace tavrin::test

/*
 * Checks how the data file paths are joined from one folder, where the per-user folder lies, and
 * how a file's parent folder is made on disk, inside a temporary folder.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "shared/data_files.h"
#include "support/test_support.h"

namespace tavrin {
namespace {

TEST(Data_Files, AllFilesStandInTheOneFolder) {
  // Both spellings must give the same paths, so a trailing backslash is dropped before the names
  // are joined.
  for (const std::wstring folder : {L"D:\\data\\Tavrin", L"D:\\data\\Tavrin\\"}) {
    const Data_Files f = Data_Files_In(folder);
    EXPECT_EQ(f.folder, L"D:\\data\\Tavrin");
    EXPECT_EQ(f.list, L"D:\\data\\Tavrin\\5_TavrFL.dat");
    EXPECT_EQ(f.list_temp, L"D:\\data\\Tavrin\\Tvrnfl.tmp");
    EXPECT_EQ(f.history, L"D:\\data\\Tavrin\\5_TavrFL.his");
    EXPECT_EQ(f.pass, L"D:\\data\\Tavrin\\5_TavrPW.dat");
    EXPECT_EQ(f.pass_temp, L"D:\\data\\Tavrin\\5_TavrPW.tmp");
  }
  // A drive root already ends in its separator, so no second one may appear.
  EXPECT_EQ(Data_Files_In(L"C:\\").list, L"C:\\5_TavrFL.dat");
}

TEST(Data_Files, TheUsersFolderIsBelowLocalAppData) {
  wchar_t local[MAX_PATH] = {};
  // A return of 0 means there is no value to compare with, so the test stops here.
  ASSERT_GT(::GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH), 0u);
  EXPECT_EQ(User_Data_Folder(), std::wstring(local) + L"\\Tavrin");
}

TEST(Data_Files, MakeFolderOfCreatesOnceAndRefusesAFileInItsPlace) {
  test::Temp_Folder root;
  const std::wstring folder = root.Path() + L"\\Tavrin";
  // The argument names a file that does not exist yet; only its parent folder is made.
  ASSERT_TRUE(Make_Folder_Of(folder + L"\\5_TavrFL.dat"));
  EXPECT_TRUE(::GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(Make_Folder_Of(folder + L"\\5_TavrFL.dat")) << "an existing folder is fine";

  const std::wstring blocked = root.Path() + L"\\Blocked";
  test::Write_Bytes(blocked, "not a folder");
  ::SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(Make_Folder_Of(blocked + L"\\5_TavrFL.dat"));
  // The last error was cleared before the call, so a nonzero code was set during it.
  EXPECT_NE(::GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(test::Read_Bytes(blocked), "not a folder");
}

}  // namespace
}  // namespace tavrin

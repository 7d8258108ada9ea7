// A folder's identity is its volume and its file identifier together: the
// same identifier on another volume is another folder, in the 128-bit form
// (FILE_ID_INFO) and in the 64-bit one (BY_HANDLE_FILE_INFORMATION) alike.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "shared/folder_handle.h"
#include "support/test_support.h"

namespace tavrin::test {
namespace {

Folder_Identity Wide(ULONGLONG volume, unsigned char last_byte) {
  Folder_Identity id;
  id.wide = true;
  id.volume = volume;
  std::memset(id.file, 0x5A, sizeof id.file);
  id.file[15] = last_byte;
  // The 64-bit form beside it, as Identity_Of fills both, alike on purpose:
  // the wide form alone decides.
  id.narrow = true;
  id.short_volume = 1;
  id.short_index = 1;
  return id;
}

Folder_Identity Narrow(DWORD volume, ULONGLONG index) {
  Folder_Identity id;
  id.narrow = true;
  id.short_volume = volume;
  id.short_index = index;
  return id;
}

TEST(Folder_Identity, TheSameFileIdOnAnotherVolumeIsAnotherFolder) {
  const struct {
    const char* what;
    Folder_Identity a, b;
    bool same;
  } cases[] = {
      {"128-bit, one volume, one id", Wide(0x1234ABCD5678EF01ull, 7), Wide(0x1234ABCD5678EF01ull, 7), true},
      {"128-bit, two volumes, one id", Wide(0x1234ABCD5678EF01ull, 7), Wide(0x1234ABCD5678EF02ull, 7), false},
      {"128-bit, volumes apart only in the high half", Wide(0x1234ABCD00000001ull, 7), Wide(0x9234ABCD00000001ull, 7), false},
      {"128-bit, one volume, two ids", Wide(0x1234ABCD5678EF01ull, 7), Wide(0x1234ABCD5678EF01ull, 8), false},
      {"64-bit, one volume, one id", Narrow(0x1234ABCD, 0x0001000000000042ull), Narrow(0x1234ABCD, 0x0001000000000042ull), true},
      {"64-bit, two volumes, one id", Narrow(0x1234ABCD, 0x0001000000000042ull), Narrow(0x5678EF01, 0x0001000000000042ull), false},
      {"64-bit, one volume, two ids", Narrow(0x1234ABCD, 0x0001000000000042ull), Narrow(0x1234ABCD, 0x0002000000000042ull), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Same_Folder(c.a, c.b), c.same);
    EXPECT_EQ(Same_Folder(c.b, c.a), c.same);
  }
}

// The same on a real folder's identity, as the system gives it here: with
// its volume's serial changed, in whichever form was answered, it is
// another folder.
TEST(Folder_Identity, ARealFoldersIdentityOnAnotherVolumeIsAnotherFolder) {
  wchar_t windows[MAX_PATH] = {};
  ASSERT_GT(::GetWindowsDirectoryW(windows, MAX_PATH), 0u);
  const auto id = Identity_Of_Path(windows);
  ASSERT_TRUE(id.has_value());
  EXPECT_TRUE(Same_Folder(*id, *id));
  Folder_Identity elsewhere = *id;
  elsewhere.volume ^= 1;
  elsewhere.short_volume ^= 1;
  EXPECT_FALSE(Same_Folder(*id, elsewhere));
}

// An identity of one kind meets one of both kinds (as the guarded folders'
// are) in the kind it has; two identities with no kind in common are never
// taken for one folder, even where their unasked fields happen to agree.
TEST(Folder_Identity, OneKindMeetsBothKindsAndNeverTheOtherKindAlone) {
  Folder_Identity both = Wide(0x1234ABCD5678EF01ull, 7);
  both.short_volume = 0x1234ABCD;
  both.short_index = 0x42;
  Folder_Identity wide_only = both;
  wide_only.narrow = false;
  wide_only.short_volume = 0;
  wide_only.short_index = 0;
  Folder_Identity other_wide = wide_only;
  other_wide.file[15] = 8;
  const struct {
    const char* what;
    Folder_Identity a, b;
    bool same;
  } cases[] = {
      {"128-bit alone against both", wide_only, both, true},
      {"64-bit alone against both", Narrow(0x1234ABCD, 0x42), both, true},
      {"another 128-bit alone against both", other_wide, both, false},
      {"another 64-bit alone against both", Narrow(0x1234ABCD, 0x43), both, false},
      {"128-bit alone against 64-bit alone, their unasked fields alike", wide_only, Narrow(0, 0), false},
      {"no kind at all", Folder_Identity{}, Folder_Identity{}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Same_Folder(c.a, c.b), c.same);
    EXPECT_EQ(Same_Folder(c.b, c.a), c.same);
  }
}

// A real folder asked with one query and with both: one kind, the same
// folder, the same attributes (the entry of a link among them: the guard
// tells a link by them); another folder is another.
TEST(Folder_Identity, ARealFoldersIdentityOfOneKindMeetsItsIdentityOfBoth) {
  wchar_t windows[MAX_PATH] = {}, system[MAX_PATH] = {};
  ASSERT_GT(::GetWindowsDirectoryW(windows, MAX_PATH), 0u);
  ASSERT_GT(::GetSystemDirectoryW(system, MAX_PATH), 0u);
  Temp_Folder t;
  const std::wstring target = t.Make(L"target");
  const Folder_Link link(t.Path() + L"\\link", target);
  ASSERT_TRUE(link.Made());
  const struct {
    std::wstring path;
    bool follow;
  } rows[] = {{windows, true}, {system, true}, {target, true}, {t.Path() + L"\\link", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(Cp932(row.path));
    const auto one = Identity_Of_Path(row.path, row.follow, Identity_Kinds::One);
    const auto both = Identity_Of_Path(row.path, row.follow, Identity_Kinds::Both);
    ASSERT_TRUE(one && both);
    EXPECT_TRUE(both->narrow);
    EXPECT_NE(one->wide, one->narrow) << "one query, one kind";
    EXPECT_EQ(one->wide, both->wide) << "the 128-bit kind where the system answers it";
    EXPECT_TRUE(Same_Folder(*one, *both));
    EXPECT_EQ(one->attributes, both->attributes);
    const auto windows_both = Identity_Of_Path(windows, true, Identity_Kinds::Both);
    ASSERT_TRUE(windows_both);
    EXPECT_EQ(Same_Folder(*one, *windows_both), row.path == windows);
  }
}

}  // namespace
}  // namespace tavrin::test

// A folder's identity is its volume and its file identifier together: the
// same identifier on another volume is another folder, in the 128-bit form
// (FILE_ID_INFO) and in the 64-bit one (BY_HANDLE_FILE_INFORMATION) alike.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "shared/folder_handle.h"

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
  id.short_volume = 1;
  id.short_index = 1;
  return id;
}

Folder_Identity Narrow(DWORD volume, ULONGLONG index) {
  Folder_Identity id;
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

}  // namespace
}  // namespace tavrin::test

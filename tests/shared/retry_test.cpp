#include <gtest/gtest.h>
#include <windows.h>

#include <thread>

#include "shared/file_bytes.h"
#include "shared/handles.h"
#include "shared/retry.h"
#include "support/test_support.h"

namespace tavrin {
namespace {

// A second process's brief hold, played by another thread holding the file
// without sharing: the step succeeds once the hold ends.
TEST(Retry, ABriefHoldIsWaitedFor) {
  test::Temp_Folder root;
  const std::wstring file = root.Path() + L"\\held.dat";
  test::Write_Bytes(file, "old");
  File_Handle hold(::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(hold);
  HANDLE raw = hold.Release();
  std::thread release([raw] {
    ::Sleep(300);
    ::CloseHandle(raw);
  });
  int tries = 0;
  const bool done = Retry_While_Busy([&] {
    ++tries;
    File_Handle h(::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    return static_cast<bool>(h);
  });
  release.join();
  EXPECT_TRUE(done);
  EXPECT_GT(tries, 1);
}

TEST(Retry, AHoldForGoodFailsWithTheBusyError) {
  test::Temp_Folder root;
  const std::wstring file = root.Path() + L"\\held.dat";
  test::Write_Bytes(file, "old");
  File_Handle hold(::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(hold);
  int tries = 0;
  EXPECT_FALSE(Retry_While_Busy([&] {
    ++tries;
    File_Handle h(::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    return static_cast<bool>(h);
  }));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(tries, 8);
}

TEST(Retry, OtherErrorsAreNotRetried) {
  int tries = 0;
  EXPECT_FALSE(Retry_While_Busy([&] {
    ++tries;
    ::SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }));
  EXPECT_EQ(tries, 1);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// A range of the file locked by another handle (a program that locks what
// it reads): the lock violation is a brief hold too, waited out.
TEST(Retry, ALockedRangeIsWaitedFor) {
  test::Temp_Folder root;
  const std::wstring file = root.Path() + L"\\locked.dat";
  test::Write_Bytes(file, "locked bytes");
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  File_Handle locker(::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(locker);
  ASSERT_TRUE(::LockFile(locker.Get(), 0, 0, 12, 0));
  HANDLE raw = locker.Get();
  std::thread release([raw] {
    ::Sleep(300);
    ::UnlockFile(raw, 0, 0, 12, 0);
  });
  File_Handle mine(::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(mine);
  int tries = 0;
  DWORD first_error = ERROR_SUCCESS;
  const bool done = Retry_While_Busy([&] {
    if (::LockFile(mine.Get(), 0, 0, 12, 0)) return true;
    if (++tries == 1) first_error = ::GetLastError();
    return false;
  });
  release.join();
  EXPECT_EQ(first_error, static_cast<DWORD>(ERROR_LOCK_VIOLATION));
  EXPECT_TRUE(done);
  EXPECT_GT(tries, 1);
  ::UnlockFile(mine.Get(), 0, 0, 12, 0);
}

// A real denial is no brief hold: it fails at the first try, where access
// denied is not one of the errors Windows gives for a moment. Here a folder
// read as a file, which every system refuses.
int g_opens = 0;
using Create_File_Fn = HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
Create_File_Fn g_create_file = nullptr;
HANDLE WINAPI Counting_Create_File(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD how,
                                   DWORD flags, HANDLE model) {
  ++g_opens;
  return g_create_file(name, access, share, sa, how, flags, model);
}

TEST(Retry, ARealDenialFailsAtOnce) {
  test::Temp_Folder root;
  int tries = 0;
  EXPECT_FALSE(Retry_While_Busy([&] {
    ++tries;
    File_Handle h(::CreateFileW(root.Path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    return static_cast<bool>(h);
  }));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(tries, 1);
  // The program's reads: one open, not a second of them.
  test::Import_Hook hook("kernel32.dll", "CreateFileW", reinterpret_cast<void*>(&Counting_Create_File));
  ASSERT_TRUE(hook.Hooked());
  g_create_file = reinterpret_cast<Create_File_Fn>(hook.Original());
  g_opens = 0;
  DWORD error = 0;
  EXPECT_FALSE(Read_File_Bytes(root.Path(), error).has_value());
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(g_opens, 1);
}

// Windows' answers while another program still holds a temporary file that
// was deleted (its deletion pending, which Wine does not show): a look at it
// and a creation at its name both say access denied until it lets go.
std::wstring g_pending_name;
int g_pending_creates = 0;  // creations still to be refused
bool g_pending_looks = false;
using Attributes_Fn = DWORD(WINAPI*)(LPCWSTR);
Attributes_Fn g_attributes = nullptr;
DWORD WINAPI Pending_Attributes(LPCWSTR name) {
  if (!g_pending_looks || g_pending_creates == 0 || g_pending_name != name) return g_attributes(name);
  ::SetLastError(ERROR_ACCESS_DENIED);
  return INVALID_FILE_ATTRIBUTES;
}
HANDLE WINAPI Pending_Create_File(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD how,
                                  DWORD flags, HANDLE model) {
  ++g_opens;
  if (how == CREATE_NEW && g_pending_creates > 0 && g_pending_name == name) {
    --g_pending_creates;
    ::SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  return g_create_file(name, access, share, sa, how, flags, model);
}

TEST(Retry, ATemporaryFileWhoseDeletionIsPendingIsWaitedOutAndARealDenialIsNot) {
  test::Temp_Folder root;
  const std::wstring target = root.Path() + L"\\file.dat";
  g_pending_name = root.Path() + L"\\file.tmp";
  test::Import_Hook create("kernel32.dll", "CreateFileW", reinterpret_cast<void*>(&Pending_Create_File));
  test::Import_Hook look("kernel32.dll", "GetFileAttributesW", reinterpret_cast<void*>(&Pending_Attributes));
  ASSERT_TRUE(create.Hooked() && look.Hooked());
  g_create_file = reinterpret_cast<Create_File_Fn>(create.Original());
  g_attributes = reinterpret_cast<Attributes_Fn>(look.Original());

  g_pending_looks = true;
  g_pending_creates = 3;
  EXPECT_EQ(Replace_File(target, g_pending_name, "new"), Replace_Result::Replaced);
  EXPECT_EQ(g_pending_creates, 0);
  EXPECT_EQ(test::Read_Bytes(target), "new");

  // Nothing stands at the name and the creation is denied: the folder is
  // not writable, which no wait mends.
  g_pending_looks = false;
  g_pending_creates = 100;
  g_opens = 0;
  EXPECT_EQ(Replace_File(target, g_pending_name, "newer"), Replace_Result::Temp_Failed);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(g_pending_creates, 99);
  g_pending_creates = 0;
  EXPECT_EQ(test::Read_Bytes(target), "new");
}

}  // namespace
}  // namespace tavrin

#include <gtest/gtest.h>
#include <windows.h>

#include <thread>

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

}  // namespace
}  // namespace tavrin

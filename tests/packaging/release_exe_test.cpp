// The exe of the release zip, unpacked by the release check: its version
// resource, as Windows reads it, is the project's version. Run by the
// packaging_release test (release_check.cmake, which sets TAVRIN_RELEASE_EXE
// and TAVRIN_VERSION) after the release target; skipped in the folder's
// ordinary run, which has no zip.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace tavrin {
namespace {

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

TEST(Release_Exe, Version_Resource_Is_The_Projects) {
  const std::wstring exe = test::Env_Windows_Path("TAVRIN_RELEASE_EXE");
  const char* version = std::getenv("TAVRIN_VERSION");
  if (exe.empty() || !version) GTEST_SKIP() << "run by the packaging_release test, after the release target";
  unsigned major = 0, minor = 0, patch = 0;
  ASSERT_EQ(std::sscanf(version, "%u.%u.%u", &major, &minor, &patch), 3) << version;

  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(exe.c_str(), &ignored);
  ASSERT_GT(size, 0u) << "no version resource in " << Narrow(exe);
  std::vector<char> block(size);
  ASSERT_TRUE(::GetFileVersionInfoW(exe.c_str(), 0, size, block.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, (major << 16) | minor);
  EXPECT_EQ(fixed->dwFileVersionLS, patch << 16);
  EXPECT_EQ(fixed->dwProductVersionMS, (major << 16) | minor);
  EXPECT_EQ(fixed->dwProductVersionLS, patch << 16);

  const std::wstring text = std::to_wstring(major) + L"." + std::to_wstring(minor) + L"." + std::to_wstring(patch) + L".0";
  for (const wchar_t* key : {L"FileVersion", L"ProductVersion"}) {
    wchar_t* value = nullptr;
    const std::wstring query = std::wstring(L"\\StringFileInfo\\041104b0\\") + key;
    ASSERT_TRUE(::VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length))
        << Narrow(query);
    EXPECT_EQ(std::wstring(value), text) << Narrow(query);
  }
}

}  // namespace
}  // namespace tavrin

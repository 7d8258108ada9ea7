// Shared set-up of the start-up tests: the program's fixed files on drive C
// are cleared around every test, since all tests share the prefix's drive.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/disguise.h"
#include "support/test_support.h"

namespace tavrin::test {

class Startup_Test : public testing::Test {
 protected:
  void SetUp() override { Clear_Program_Files(); }
  void TearDown() override { Clear_Program_Files(); }

  static std::wstring Disguised(const std::wstring& path) { return path + std::wstring(kDisguise_Suffix); }
};

}  // namespace tavrin::test

// Shared set-up of the core tests: the program's fixed files on drive C are
// cleared around every test, since all tests share the prefix's drive.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/disguise.h"
#include "shared/tavr_b.h"
#include "support/test_support.h"

namespace tavrin::test {

class Core_Test : public testing::Test {
 protected:
  void SetUp() override { Clear_Program_Files(); }
  void TearDown() override { Clear_Program_Files(); }

  static std::wstring Disguised(const std::wstring& path) { return path + std::wstring(kDisguise_Suffix); }
  static std::string List_Bytes() { return Read_Bytes(Test_Files().list); }
};

// Sets the attributes of a path for the life of this object.
class Attribute_Guard {
 public:
  Attribute_Guard(std::wstring path, DWORD attrs) : path_(std::move(path)), old_(::GetFileAttributesW(path_.c_str())) {
    ::SetFileAttributesW(path_.c_str(), attrs);
  }
  ~Attribute_Guard() {
    if (old_ != INVALID_FILE_ATTRIBUTES) ::SetFileAttributesW(path_.c_str(), old_);
  }
  Attribute_Guard(const Attribute_Guard&) = delete;
  Attribute_Guard& operator=(const Attribute_Guard&) = delete;

 private:
  std::wstring path_;
  DWORD old_;
};

}  // namespace tavrin::test

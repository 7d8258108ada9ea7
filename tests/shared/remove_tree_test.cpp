#include <gtest/gtest.h>
#include <windows.h>

#include "support/test_support.h"

namespace tavrin::test {
namespace {

// The tests' clean-up empties the folders the tests made, never a folder a
// link in them leads to: under Wine a new prefix's Desktop and Documents
// lead to the Unix home, and tests link to drive C and the data folder.
TEST(Remove_Tree, NeverEmptiesTheFolderALinkLeadsTo) {
  Temp_Folder target;
  const std::wstring kept = target.Path() + L"\\kept.txt";
  Write_Bytes(kept, "x");
  Temp_Folder t;
  const std::wstring holder = t.Make(L"holder");
  {
    const Folder_Link link(holder + L"\\to_target", target.Path());
    ASSERT_TRUE(link.Made());
    Remove_Tree(holder);
    EXPECT_TRUE(Exists(kept)) << "the clean-up went through the link";
  }
  Remove_Tree(holder);
  EXPECT_FALSE(Exists(holder)) << "the folder itself is removed once the link is gone";
}

}  // namespace
}  // namespace tavrin::test

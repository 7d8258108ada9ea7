// Real faults at each step of the list file's rewrite: no record of a folder
// that is still disguised may be lost, and no temporary file may stay.
#include <functional>
#include <memory>

#include "core/record_file.h"
#include "core_fixture.h"
#include "shared/handles.h"
#include "shared/system_error.h"

namespace tavrin::test {
namespace {

using Rewrite_Faults = Core_Test;

// One row of a fault table. shared_ptr<void> lets a held file handle and a bare cleanup function
// share one type, so both tests run every fault the same way and end it by leaving a scope.
struct Fault {
  const char* name;
  std::function<std::shared_ptr<void>()> inject;  // the fault lasts while the result lives
  Rewrite_Result expected;
};

// The share mode picks the step that fails. With 0 nobody else can open the list, so even reading
// it is refused. With FILE_SHARE_READ it can still be read, but not written, deleted or replaced.
// The list must already exist, because of OPEN_EXISTING.
std::shared_ptr<void> Hold_List(DWORD share) {
  auto h = std::make_shared<File_Handle>(
      ::CreateFileW(Test_Files().list.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr));
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and so only compiles
  // in a void function.
  EXPECT_TRUE(*h);
  // The conversion to shared_ptr<void> keeps the original deleter, so File_Handle's destructor
  // still runs when the last copy goes.
  return h;
}

TEST_F(Rewrite_Faults, EachFaultLeavesTheListAsItWas) {
  Temp_Folder t;
  const std::wstring kept = t.Make(L"ﾃｽﾄ");
  const std::wstring released = t.Make(L"資料");
  ASSERT_EQ(Disguise_Folder(Test_Files(), kept), Disguise_Result::Disguised);
  ASSERT_EQ(Disguise_Folder(Test_Files(), released), Disguise_Result::Disguised);

  // The rows follow the rewrite's steps: creating the temporary file, reading the list, replacing
  // the list.
  const Fault faults[] = {
      {"a folder stands at the temporary file's name",
       [] {
         EXPECT_TRUE(::CreateDirectoryW(Test_Files().list_temp.c_str(), nullptr));
         // A shared_ptr built from a null pointer and a deleter still calls that deleter, so the
         // folder is removed although the pointer compares equal to null.
         return std::shared_ptr<void>(nullptr, [](void*) { Remove_Tree(Test_Files().list_temp); });
       },
       Rewrite_Result::Temp_Failed},
      {"the list file is held open without sharing", [] { return Hold_List(0); },
       Rewrite_Result::List_Unreadable},
      {"the list file is read-only",
       [] {
         EXPECT_TRUE(::SetFileAttributesW(Test_Files().list.c_str(), FILE_ATTRIBUTE_READONLY));
         return std::shared_ptr<void>(nullptr,
                                      [](void*) { ::SetFileAttributesW(Test_Files().list.c_str(), FILE_ATTRIBUTE_NORMAL); });
       },
       Rewrite_Result::Replace_Failed},
      {"the list file can be read but not replaced", [] { return Hold_List(FILE_SHARE_READ); },
       Rewrite_Result::Replace_Failed},
  };
  // The record to remove stands between two equal records of the other folder, so a rewrite that
  // drops duplicates, changes the order or removes too much shows up in the bytes.
  const std::string before = Record_Line(kept) + Record_Line(released) + Record_Line(kept);
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.name);
    Write_Bytes(Test_Files().list, before);
    {
      // The fault comes after the list is written, since a read-only or held list would refuse
      // Write_Bytes. It ends with this block, before the list is compared and the rewrite is tried
      // again.
      auto fault = f.inject();
      // The folder was released by hand; its record is what the rewrite removes.
      ASSERT_TRUE(::MoveFileW(Disguised(released).c_str(), released.c_str()));
      EXPECT_EQ(Remove_ListEntry(Test_Files(), released), f.expected);
      // In the first case a folder does stand at this name while the fault lasts, so the check
      // here is for a file. The one after the fault uses Exists and so covers a folder too.
      EXPECT_FALSE(Has_File(Test_Files().list_temp));
      // A list that can be read is enough to rename the folder back, even if its record then can't
      // be removed. Only the list held without sharing leaves the folder disguised.
      EXPECT_EQ(Release_Listed(Test_Files(), kept), f.expected == Rewrite_Result::List_Unreadable ? kRelease_Nothing
                                                                                    : kRelease_Renamed);
      // Both folders must carry their disguised names again for the next round. The other folder
      // is moved only if the release renamed it; after the unreadable list it never left its
      // disguised name and the move would fail.
      ASSERT_TRUE(::MoveFileW(released.c_str(), Disguised(released).c_str()));
      if (Exists(kept)) {
        ASSERT_TRUE(::MoveFileW(kept.c_str(), Disguised(kept).c_str()));
      }
    }
    EXPECT_EQ(List_Bytes(), before);
    EXPECT_TRUE(Exists(Disguised(kept)));
    // Without the fault the same rewrite goes through.
    EXPECT_EQ(Remove_ListEntry(Test_Files(), released), Rewrite_Result::Rewritten);
    EXPECT_EQ(List_Bytes(), Record_Line(kept) + Record_Line(kept));
    EXPECT_FALSE(Exists(Test_Files().list_temp));
  }
}

// A folder renamed back whose records cannot be taken out of the list is
// released all the same, and the user hears that the list still holds it.
TEST_F(Rewrite_Faults, ARecordThatCannotBeRemovedAfterTheRenameBackIsTold) {
  Temp_Folder t;
  const std::wstring folder = t.Make(L"解除 資料");
  // Both faults leave the list readable. A list that can't be read would stop the release before
  // the rename, which is not the case tested here.
  const Fault faults[] = {
      {"the list file is read-only",
       [] {
         EXPECT_TRUE(::SetFileAttributesW(Test_Files().list.c_str(), FILE_ATTRIBUTE_READONLY));
         return std::shared_ptr<void>(nullptr,
                                      [](void*) { ::SetFileAttributesW(Test_Files().list.c_str(), FILE_ATTRIBUTE_NORMAL); });
       },
       Rewrite_Result::Replace_Failed},
      {"the list file can be read but not replaced", [] { return Hold_List(FILE_SHARE_READ); },
       Rewrite_Result::Replace_Failed},
  };
  const std::string before = Record_Line(folder);
  for (const Fault& f : faults) {
    for (const bool by_path : {false, true}) {
      SCOPED_TRACE(std::string(f.name) + (by_path ? ", command line" : ", main window"));
      Write_Bytes(Test_Files().list, before);
      // Each of the four rounds, two faults by two ways of releasing, ends with the folder under
      // its plain name, so each starts by renaming it again.
      ASSERT_TRUE(::MoveFileW(folder.c_str(), Disguised(folder).c_str()));
      std::vector<std::wstring> told;
      const Tell_Fn tell = [&told](const std::wstring& n) { told.push_back(n); };
      {
        auto fault = f.inject();
        const int state = by_path ? Release_ByPath(Test_Files(), Disguised(folder), [](const std::wstring&) { return true; }, tell)
                                  : Release_Listed(Test_Files(), folder, tell);
        EXPECT_EQ(state, kRelease_Renamed);
      }
      EXPECT_TRUE(Exists(folder));
      EXPECT_EQ(List_Bytes(), before);
      // Exactly one message is wanted, and the assertion must stop the test here because told[0]
      // is read below.
      ASSERT_EQ(told.size(), 1u);
      const std::wstring head = L"ﾌｫﾙﾀﾞの偽装は解除しましたが、一覧ﾌｧｲﾙから記録を消せませんでした。\r" + folder +
                                L"\r一覧ﾌｧｲﾙ : " + Test_Files().list + L"\r";
      // Refused as read-only, or held by the other program.
      EXPECT_TRUE(told[0] == head + System_Error_Text(ERROR_ACCESS_DENIED) ||
                  told[0] == head + System_Error_Text(ERROR_SHARING_VIOLATION))
          << Cp932(told[0]);
    }
  }
}

// The two paths are only text in the list; no folder is made for them, as the rewrite works on
// records alone.
TEST_F(Rewrite_Faults, StaleReadOnlyTemporaryFileIsReplaced) {
  Write_Bytes(Test_Files().list, Record_Line(L"C:\\a") + Record_Line(L"C:\\b"));
  Write_Bytes(Test_Files().list_temp, "stale");
  // The attribute is set after the bytes are written, since a read-only file would refuse them.
  // Windows also refuses to overwrite such a file in place, so the rewrite can't simply create its
  // temporary file over it.
  ASSERT_TRUE(::SetFileAttributesW(Test_Files().list_temp.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(Remove_ListEntry(Test_Files(), L"C:\\a"), Rewrite_Result::Rewritten);
  EXPECT_EQ(List_Bytes(), Record_Line(L"C:\\b"));
  EXPECT_FALSE(Exists(Test_Files().list_temp));
}

}  // namespace
}  // namespace tavrin::test

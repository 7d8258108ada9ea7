// Files and folders held by a second process without sharing, as scanners
// and indexers hold them: a brief hold is waited for, a hold for good fails
// the step, which is told with the folder's path and the system's reason,
// and nothing is lost.
#include <vector>

#include "core/history.h"
#include "core/record_file.h"
#include "core_fixture.h"
#include "shared/file_bytes.h"
#include "shared/retry.h"
#include "shared/system_error.h"

namespace tavrin::test {
namespace {

// Keeps every notice told.
struct Told {
  std::vector<std::wstring> notices;
  Tell_Fn Fn() {
    return [this](const std::wstring& n) { notices.push_back(n); };
  }
};

constexpr DWORD kBrief_Ms = 300;

// The reason the system gives for a held file or folder: a sharing violation
// (access denied on some systems); both are waited for.
bool Is_Held_Reason(const std::wstring& notice, std::wstring* matched = nullptr) {
  for (const DWORD e : {ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED, ERROR_LOCK_VIOLATION}) {
    const std::wstring reason = System_Error_Text(e);
    if (notice.size() >= reason.size() && notice.compare(notice.size() - reason.size(), reason.size(), reason) == 0) {
      if (matched) *matched = reason;
      return true;
    }
  }
  return false;
}

using Held_Files = Core_Test;

TEST_F(Held_Files, ABriefHoldOfTheListIsWaitedForByTheRecordAndTheRewrite) {
  Temp_Folder t;
  const std::wstring a = t.Make(L"ﾃｽﾄ 資料");
  const std::wstring b = t.Make(L"B");
  Write_Bytes(Test_Files().list, Record_Line(b));
  {
    Second_Process_Hold hold(Test_Files().list, kBrief_Ms);
    ASSERT_TRUE(hold.Holding());
    Told told;
    EXPECT_EQ(Disguise_Folder(Test_Files(), a, told.Fn()), Disguise_Result::Disguised);
    EXPECT_TRUE(told.notices.empty());
    EXPECT_TRUE(hold.Wait_Released());
  }
  EXPECT_EQ(List_Bytes(), Record_Line(b) + Record_Line(a));
  EXPECT_TRUE(Exists(Disguised(a)));
  {
    Second_Process_Hold hold(Test_Files().list, kBrief_Ms);
    ASSERT_TRUE(hold.Holding());
    EXPECT_EQ(Remove_ListEntry(Test_Files(), b), Rewrite_Result::Rewritten);
  }
  EXPECT_EQ(List_Bytes(), Record_Line(a));
  // Held where it can be read but not replaced: the replace waits.
  Write_Bytes(Test_Files().list, Record_Line(b) + Record_Line(a));
  {
    Second_Process_Hold hold(Test_Files().list, kBrief_Ms, FILE_SHARE_READ);
    ASSERT_TRUE(hold.Holding());
    EXPECT_EQ(Remove_ListEntry(Test_Files(), b), Rewrite_Result::Rewritten);
  }
  EXPECT_EQ(List_Bytes(), Record_Line(a));
  EXPECT_FALSE(Exists(Test_Files().list_temp));
}

TEST_F(Held_Files, AListHeldForGoodFailsTheDisguiseWhichIsToldAndTheListStaysWhole) {
  Temp_Folder t;
  const std::wstring a = t.Make(L"偽装");
  const std::string before = Record_Line(L"C:\\old") + Record_Line(L"C:\\古い");
  Write_Bytes(Test_Files().list, before);
  {
    Second_Process_Hold hold(Test_Files().list);
    ASSERT_TRUE(hold.Holding());
    Told told;
    EXPECT_EQ(Disguise_Folder(Test_Files(), a, told.Fn()), Disguise_Result::Record_Failed);
    EXPECT_TRUE(Exists(a)) << "no record, no rename";
    EXPECT_FALSE(Exists(Disguised(a)));
    ASSERT_EQ(told.notices.size(), 1u);
    std::wstring reason;
    EXPECT_TRUE(Is_Held_Reason(told.notices[0], &reason)) << Cp932(told.notices[0]);
    EXPECT_EQ(told.notices[0], L"一覧ﾌｧｲﾙに記録できないため、ﾌｫﾙﾀﾞを偽装できませんでした。\r" + a +
                                   L"\r一覧ﾌｧｲﾙ : " + Test_Files().list + L"\r" + reason);
    EXPECT_EQ(Remove_ListEntry(Test_Files(), L"C:\\old"), Rewrite_Result::List_Unreadable);
    EXPECT_FALSE(Exists(Test_Files().list_temp));
  }
  EXPECT_EQ(List_Bytes(), before);
}

TEST_F(Held_Files, AFolderHeldBrieflyIsDisguisedAndReleased) {
  Temp_Folder t;
  const std::wstring a = t.Make(L"使用中");
  {
    Second_Process_Hold hold(a, kBrief_Ms);
    ASSERT_TRUE(hold.Holding());
    Told told;
    EXPECT_EQ(Disguise_Folder(Test_Files(), a, told.Fn()), Disguise_Result::Disguised);
    EXPECT_TRUE(told.notices.empty());
  }
  ASSERT_TRUE(Exists(Disguised(a)));
  {
    Second_Process_Hold hold(Disguised(a), kBrief_Ms);
    ASSERT_TRUE(hold.Holding());
    Told told;
    EXPECT_EQ(Release_Listed(Test_Files(), a, told.Fn()), kRelease_Renamed);
    EXPECT_TRUE(told.notices.empty());
  }
  EXPECT_TRUE(Exists(a));
  EXPECT_EQ(List_Bytes(), "");
}

// Each rename that fails for good, with its real cause, is told once and
// leaves the folder and its records as they were.
TEST_F(Held_Files, EveryFailedRenameIsToldWithTheFoldersPathAndTheReason) {
  Temp_Folder t;
  const std::wstring a = t.Make(L"ﾌｫﾙﾀﾞ");

  {  // disguise: the folder is in use
    Second_Process_Hold hold(a);
    ASSERT_TRUE(hold.Holding());
    Told told;
    EXPECT_EQ(Disguise_Folder(Test_Files(), a, told.Fn()), Disguise_Result::Rename_Failed);
    ASSERT_EQ(told.notices.size(), 1u);
    std::wstring reason;
    EXPECT_TRUE(Is_Held_Reason(told.notices[0], &reason)) << Cp932(told.notices[0]);
    EXPECT_EQ(told.notices[0], L"ﾌｫﾙﾀﾞを偽装できませんでした。\r" + a + L"\r" + reason);
    EXPECT_TRUE(Exists(a));
    EXPECT_EQ(List_Bytes(), Record_Line(a)) << "the record stays, as before";
  }
  {  // disguise: the disguised name is taken
    t.Make(L"ﾌｫﾙﾀﾞ" + std::wstring(kDisguise_Suffix));
    Told told;
    EXPECT_EQ(Disguise_Folder(Test_Files(), a, told.Fn()), Disguise_Result::Rename_Failed);
    EXPECT_EQ(told.notices, (std::vector<std::wstring>{Disguise_Failed_Text(a, ERROR_ALREADY_EXISTS)}));
    Remove_Tree(Disguised(a));
  }
  ASSERT_TRUE(::MoveFileW(a.c_str(), Disguised(a).c_str()));
  Write_Bytes(Test_Files().list, Record_Line(a));

  {  // release from the list: the disguised folder is in use
    Second_Process_Hold hold(Disguised(a));
    ASSERT_TRUE(hold.Holding());
    Told told;
    EXPECT_EQ(Release_Listed(Test_Files(), a, told.Fn()), kRelease_Found);
    ASSERT_EQ(told.notices.size(), 1u);
    std::wstring reason;
    EXPECT_TRUE(Is_Held_Reason(told.notices[0], &reason)) << Cp932(told.notices[0]);
    EXPECT_EQ(told.notices[0], L"ﾌｫﾙﾀﾞの偽装を解除できませんでした。\r" + a + L"\r" + reason);
  }
  t.Make(L"ﾌｫﾙﾀﾞ");  // the plain name is taken
  {
    Told told;
    EXPECT_EQ(Release_Listed(Test_Files(), a, told.Fn()), kRelease_Found);
    EXPECT_EQ(told.notices, (std::vector<std::wstring>{Release_Failed_Text(a, ERROR_ALREADY_EXISTS)}));
  }
  {  // release by path, answered Yes
    Told told;
    EXPECT_EQ(Release_ByPath(Test_Files(), Disguised(a), [](const std::wstring&) { return true; }, told.Fn()),
              kRelease_Found);
    EXPECT_EQ(told.notices, (std::vector<std::wstring>{Release_Failed_Text(a, ERROR_ALREADY_EXISTS)}));
  }
  {  // answered No: nothing failed, nothing told
    Told told;
    EXPECT_EQ(Release_ByPath(Test_Files(), Disguised(a), [](const std::wstring&) { return false; }, told.Fn()),
              kRelease_Found);
    EXPECT_TRUE(told.notices.empty());
  }
  EXPECT_TRUE(Exists(Disguised(a)));
  EXPECT_EQ(List_Bytes(), Record_Line(a));

  {  // the unlisted rename, answered Yes
    Write_Bytes(Test_Files().list, "");
    Told told;
    EXPECT_EQ(Release_ByPath(Test_Files(), Disguised(a), [](const std::wstring&) { return true; }, told.Fn()),
              kRelease_Nothing);
    EXPECT_EQ(told.notices, (std::vector<std::wstring>{Release_Failed_Text(a, ERROR_ALREADY_EXISTS)}));
    EXPECT_TRUE(Exists(Disguised(a)));
  }
}

TEST_F(Held_Files, AReleaseFromAListHeldForGoodIsTold) {
  Temp_Folder t;
  const std::wstring a = t.Make(L"A" + std::wstring(kDisguise_Suffix));
  const std::wstring plain = Cut_Before_Marker(a);
  Write_Bytes(Test_Files().list, Record_Line(plain));
  {
    Second_Process_Hold hold(Test_Files().list);
    ASSERT_TRUE(hold.Holding());
    Told told;
    EXPECT_EQ(Release_Listed(Test_Files(), plain, told.Fn()), kRelease_Nothing);
    ASSERT_EQ(told.notices.size(), 1u);
    EXPECT_TRUE(Is_Held_Reason(told.notices[0])) << Cp932(told.notices[0]);
    EXPECT_EQ(told.notices[0].rfind(L"ﾌｫﾙﾀﾞの偽装を解除できませんでした。\r" + plain + L"\r", 0), 0u);
  }
  EXPECT_TRUE(Exists(a));
  EXPECT_EQ(List_Bytes(), Record_Line(plain));
  // Without a list file there is nothing to release, and nothing to tell.
  Delete_File(Test_Files().list);
  Told told;
  EXPECT_EQ(Release_Listed(Test_Files(), plain, told.Fn()), kRelease_Nothing);
  EXPECT_TRUE(told.notices.empty());
}

// The main window's list: a brief hold is waited for; a hold for good shows
// nothing and says so, with the file, the reason and the way out.
TEST_F(Held_Files, AListHeldForGoodIsToldWhenListedABriefHoldIsWaitedFor) {
  Temp_Folder t;
  const std::wstring plain = Cut_Before_Marker(t.Make(L"A" + std::wstring(kDisguise_Suffix)));
  Write_Bytes(Test_Files().list, Record_Line(plain));
  {
    Second_Process_Hold hold(Test_Files().list, kBrief_Ms);
    ASSERT_TRUE(hold.Holding());
    Told told;
    EXPECT_EQ(Listed_Folders(Test_Files(), told.Fn()), std::vector<std::wstring>{plain});
    EXPECT_TRUE(told.notices.empty());
    EXPECT_TRUE(hold.Wait_Released());
  }
  {
    Second_Process_Hold hold(Test_Files().list);
    ASSERT_TRUE(hold.Holding());
    Told told;
    EXPECT_TRUE(Listed_Folders(Test_Files(), told.Fn()).empty());
    ASSERT_EQ(told.notices.size(), 1u);
    const std::wstring& notice = told.notices[0];
    const std::wstring head =
        L"一覧ﾌｧｲﾙを読めないため、偽装したﾌｫﾙﾀﾞを一覧に表示できません。\r" + Test_Files().list + L"\r";
    ASSERT_EQ(notice.rfind(head, 0), 0u) << Cp932(notice);
    const std::wstring way_out = L"\r" + std::wstring(kText_Close_Holder);
    ASSERT_GT(notice.size(), head.size() + way_out.size());
    EXPECT_EQ(notice.substr(notice.size() - way_out.size()), way_out);
    EXPECT_TRUE(Is_Held_Reason(notice.substr(0, notice.size() - way_out.size()))) << Cp932(notice);
  }
  EXPECT_EQ(List_Bytes(), Record_Line(plain));
  // No list file: an empty list, nothing told.
  Delete_File(Test_Files().list);
  Told told;
  EXPECT_TRUE(Listed_Folders(Test_Files(), told.Fn()).empty());
  EXPECT_TRUE(told.notices.empty());
}

TEST_F(Held_Files, TheHistoryIsDeletedAfterABriefHoldAndADeletionThatFailsIsTold) {
  const std::string records = Record_Line(L"C:\\a") + Record_Line(L"C:\\資料");
  Write_Bytes(Test_Files().history, records);
  {
    Second_Process_Hold hold(Test_Files().history, kBrief_Ms);
    ASSERT_TRUE(hold.Holding());
    Told told;
    Delete_History(Test_Files(), told.Fn());
    EXPECT_TRUE(told.notices.empty());
  }
  EXPECT_FALSE(Exists(Test_Files().history));
  Write_Bytes(Test_Files().history, records);
  {
    Second_Process_Hold hold(Test_Files().history);
    ASSERT_TRUE(hold.Holding());
    Told told;
    Delete_History(Test_Files(), told.Fn());
    ASSERT_EQ(told.notices.size(), 1u);
    std::wstring reason;
    EXPECT_TRUE(Is_Held_Reason(told.notices[0], &reason)) << Cp932(told.notices[0]);
    EXPECT_EQ(told.notices[0], L"履歴を削除できませんでした。\r" + Test_Files().history + L"\r" + reason);
  }
  EXPECT_EQ(Read_Bytes(Test_Files().history), records);
  // No history file: nothing to delete, nothing to tell.
  Delete_File(Test_Files().history);
  Told told;
  Delete_History(Test_Files(), told.Fn());
  EXPECT_TRUE(told.notices.empty());
}

// A temporary file left behind by an earlier write that a scanner still
// holds: without sharing, its removal waits; with deletion shared, its
// removal is pending and the name stays taken until the scanner lets go
// (Windows: access denied, Wine: the file exists). Either way the write goes
// through after the hold, for every temporary file of the program.
TEST_F(Held_Files, AStaleTemporaryFileHeldForAMomentIsWaitedOut) {
  Temp_Folder t;
  const std::wstring a = t.Make(L"a");
  const std::wstring b = t.Make(L"b");
  for (const DWORD share : {DWORD{0}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}}) {
    SCOPED_TRACE(testing::Message() << "shared " << share);
    // The replacing write of every file (list, password, conversion).
    const std::wstring target = t.Path() + L"\\file.dat";
    const std::wstring temp = t.Path() + L"\\file.tmp";
    Write_Bytes(temp, "stale");
    {
      Second_Process_Hold hold(temp, kBrief_Ms, share);
      ASSERT_TRUE(hold.Holding());
      EXPECT_EQ(Replace_File(target, temp, "new"), Replace_Result::Replaced) << ::GetLastError();
    }
    EXPECT_EQ(Read_Bytes(target), "new");
    EXPECT_FALSE(Exists(temp));
    // A release from the main window: the record goes with the rename.
    ASSERT_EQ(Disguise_Folder(Test_Files(), a), Disguise_Result::Disguised);
    Write_Bytes(Test_Files().list, Record_Line(a) + Record_Line(b));
    Write_Bytes(Test_Files().list_temp, "stale");
    {
      Second_Process_Hold hold(Test_Files().list_temp, kBrief_Ms, share);
      ASSERT_TRUE(hold.Holding());
      Told told;
      EXPECT_EQ(Release_Listed(Test_Files(), a, told.Fn()), kRelease_Renamed);
      EXPECT_TRUE(told.notices.empty());
    }
    EXPECT_TRUE(Exists(a));
    EXPECT_EQ(List_Bytes(), Record_Line(b));
    EXPECT_FALSE(Exists(Test_Files().list_temp));
  }
}

}  // namespace
}  // namespace tavrin::test

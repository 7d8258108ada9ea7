// The command-line release: its questions, in order, and what it renames.
#include <deque>
#include <vector>

#include "core_fixture.h"

namespace tavrin::test {
namespace {

// Answers the questions from a script and keeps every question asked.
struct Scripted_User {
  explicit Scripted_User(std::initializer_list<bool> script) : answers(script) {}
  std::deque<bool> answers;
  std::vector<std::wstring> asked;
  Ask_Fn Fn() {
    return [this](const std::wstring& q) {
      asked.push_back(q);
      if (answers.empty()) {
        ADD_FAILURE() << "more questions than scripted answers";
        return false;
      }
      const bool yes = answers.front();
      answers.pop_front();
      return yes;
    };
  }
};

std::wstring Listed_Question(const std::wstring& r) { return L"ﾌｫﾙﾀﾞ名 : " + r + L"\rの偽装を解除しますか？"; }
std::wstring Rename_Question(const std::wstring& n) {
  return L"ReName : ﾌｫﾙﾀﾞ名 : " + n + L"\rの偽装を解除しますか？";
}

using Release_ByPath_Test = Core_Test;

TEST_F(Release_ByPath_Test, AsksOncePerMatchingRecordUntilYes) {
  Temp_Folder t;
  const std::wstring a = t.Make(L"ﾃｽﾄ資料");
  const std::wstring other = t.Make(L"other");
  ASSERT_EQ(Disguise_Folder(Test_Files(), a), Disguise_Result::Disguised);
  Write_Bytes(Test_Files().list, Record_Line(a) + Record_Line(other) + Record_Line(a) + Record_Line(a));

  Scripted_User user{false, true};
  EXPECT_EQ(Release_ByPath(Test_Files(), Disguised(a), user.Fn()), kRelease_Renamed);
  EXPECT_EQ(user.asked, (std::vector<std::wstring>{Listed_Question(a), Listed_Question(a)}));
  EXPECT_TRUE(Exists(a));
  EXPECT_FALSE(Exists(Disguised(a)));
  EXPECT_EQ(List_Bytes(), Record_Line(other));
}

TEST_F(Release_ByPath_Test, EveryNoLeavesFolderAndList) {
  Temp_Folder t;
  const std::wstring a = t.Make(L"A");
  ASSERT_EQ(Disguise_Folder(Test_Files(), a), Disguise_Result::Disguised);
  const std::string bytes = Record_Line(a) + Record_Line(a);
  Write_Bytes(Test_Files().list, bytes);
  Scripted_User user{false, false};
  EXPECT_EQ(Release_ByPath(Test_Files(), Disguised(a), user.Fn()), kRelease_Found);
  EXPECT_EQ(user.asked.size(), 2u);
  EXPECT_TRUE(Exists(Disguised(a)));
  EXPECT_EQ(List_Bytes(), bytes);
}

TEST_F(Release_ByPath_Test, YesWhoseRenameFailsKeepsTheRecordsAndStops) {
  Temp_Folder t;
  const std::wstring a = t.Make(L"A");
  ASSERT_EQ(Disguise_Folder(Test_Files(), a), Disguise_Result::Disguised);
  t.Make(L"A");
  // Two equal records: after the Yes whose rename fails, the second one is
  // not asked about (the script holds one answer).
  const std::string bytes = Record_Line(a) + Record_Line(a);
  Write_Bytes(Test_Files().list, bytes);
  Scripted_User user{true};
  EXPECT_EQ(Release_ByPath(Test_Files(), Disguised(a), user.Fn()), kRelease_Found);
  EXPECT_EQ(user.asked, (std::vector<std::wstring>{Listed_Question(a)}));
  EXPECT_TRUE(Exists(Disguised(a)));
  EXPECT_EQ(List_Bytes(), bytes);
}

TEST_F(Release_ByPath_Test, UnlistedPathIsReleasedInPlace) {
  Temp_Folder t;
  // C:\...\A.{x}\B + suffix, no record: the proposed name is C:\...\A.{x}\B,
  // in the same parent; B is never moved out of A.{x}.
  const std::wstring parent = t.Make(L"A.{x}");
  const std::wstring target = t.Make(L"A.{x}\\B" + std::wstring(kDisguise_Suffix));
  const std::wstring proposed = parent + L"\\B";
  const std::string unrelated = Record_Line(L"C:\\unrelated");

  for (bool with_list : {false, true}) {
    SCOPED_TRACE(with_list ? "list without a match" : "no list file");
    if (with_list) Write_Bytes(Test_Files().list, unrelated);
    Scripted_User no{false};
    EXPECT_EQ(Release_ByPath(Test_Files(), target, no.Fn()), kRelease_Nothing);
    EXPECT_EQ(no.asked, (std::vector<std::wstring>{Rename_Question(proposed)}));
    EXPECT_TRUE(Exists(target));
    EXPECT_FALSE(Exists(proposed));
    EXPECT_EQ(Has_File(Test_Files().list), with_list);
  }

  Scripted_User yes{true};
  EXPECT_EQ(Release_ByPath(Test_Files(), target, yes.Fn()), kRelease_Nothing);
  EXPECT_EQ(yes.asked.size(), 1u);
  EXPECT_FALSE(Exists(target));
  EXPECT_TRUE(Exists(proposed));
  EXPECT_FALSE(Exists(t.Path() + L"\\A"));
  EXPECT_EQ(List_Bytes(), unrelated);

  // A folder inside a disguised one, itself without the marker: nothing to
  // release, no question, and the user is told.
  Scripted_User none{};
  std::vector<std::wstring> told;
  EXPECT_EQ(Release_ByPath(Test_Files(), proposed, none.Fn(), [&](const std::wstring& n) { told.push_back(n); }),
            kRelease_Nothing);
  EXPECT_TRUE(none.asked.empty());
  EXPECT_EQ(told, (std::vector<std::wstring>{L"このﾌｫﾙﾀﾞは偽装されていません。\r" + proposed}));
  EXPECT_TRUE(Exists(proposed));
}

TEST(Released_Name, OnlyTheLastLevelChanges) {
  const std::wstring suffix(kDisguise_Suffix);
  const struct {
    std::wstring path;
    std::wstring name;
  } cases[] = {
      {L"C:\\A.{x}\\B" + suffix, L"C:\\A.{x}\\B"},
      {L"C:\\x\\a.{y}b" + suffix, L"C:\\x\\a.{y}b"},  // the suffix comes off, not the first marker
      {L"C:\\x\\B.{645ff040-5081-101b-9f08-00aa002f954e}", L"C:\\x\\B"},
      {L"C:\\x\\B.{other}.y", L"C:\\x\\B"},  // no suffix: cut at the level's first marker
      {L"C:\\A.{x}\\B", L"C:\\A.{x}\\B"},    // nothing to release
      {L"C:\\x\\" + suffix, L"C:\\x\\" + suffix},
      {L"C:\\x\\.{y}", L"C:\\x\\.{y}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(Released_Name(c.path), c.name);
  }
}

TEST_F(Release_ByPath_Test, PathOutsideTheCodePageIsNeitherAskedNorRenamed) {
  Temp_Folder t;
  const std::wstring target = t.Make(L"caf\u00e9" + std::wstring(kDisguise_Suffix));
  Scripted_User user{};
  EXPECT_EQ(Release_ByPath(Test_Files(), target, user.Fn()), kRelease_Nothing);
  EXPECT_TRUE(user.asked.empty());
  EXPECT_TRUE(Exists(target));
}

}  // namespace
}  // namespace tavrin::test

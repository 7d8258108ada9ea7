// Releasing every listed folder at once: the counts the user is asked and
// told agree, a run cut short loses nothing, and the list is rewritten once.
#include <random>
#include <string>
#include <vector>

#include "core/record_file.h"
#include "core/release_all.h"
#include "core/volumes.h"
#include "core_fixture.h"
#include "shared/file_bytes.h"

namespace tavrin::test {
namespace {

using Release_All_Test = Core_Test;

std::wstring Upper(std::wstring text) {
  ::CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// The texts the list file holds now.
std::vector<std::wstring> Listed_Texts() {
  std::vector<std::wstring> out;
  if (auto records = Read_Record_File(Test_Files().list))
    for (const Record& r : *records)
      if (r.text) out.push_back(*r.text);
  return out;
}

bool Contains(const std::vector<std::wstring>& texts, const std::wstring& text) {
  for (const std::wstring& t : texts)
    if (t == text) return true;
  return false;
}

// Three folders, one of them listed twice (as disguised, and in another
// letter case, which the file system takes for the same folder): the
// question, the released count and the notice all say three.
TEST_F(Release_All_Test, AFolderListedTwiceIsCountedOnceEverywhere) {
  struct Row {
    const char* name;
    bool other_case;
  };
  for (const Row row : {Row{"the same text", false}, Row{"another letter case", true}}) {
    SCOPED_TRACE(row.name);
    Clear_Program_Files();
    Temp_Folder t;
    std::vector<std::wstring> folders;
    for (const wchar_t* name : {L"Alpha", L"Beta", L"Gamma"}) {
      folders.push_back(t.Make(name));
      ASSERT_EQ(Disguise_Folder(Test_Files(), folders.back()), Disguise_Result::Disguised);
    }
    ASSERT_TRUE(Append_Record(Test_Files().list, row.other_case ? Upper(folders[1]) : folders[1]));
    const std::vector<std::wstring> shown = Listed_Folders(Test_Files());
    ASSERT_EQ(shown.size(), 4u);

    const std::vector<std::wstring> asked = Distinct_Folders(shown);
    EXPECT_EQ(Release_All_Question(asked.size()), L"一覧の偽装ﾌｫﾙﾀﾞ 3 個の偽装をすべて解除しますか？");
    const Release_All_Result result = Release_All(Test_Files(), shown);
    EXPECT_EQ(result.released, 3u);
    EXPECT_TRUE(result.failures.empty()) << Cp932(result.failures.empty() ? L"" : result.failures[0]);
    EXPECT_TRUE(result.notes.empty());
    EXPECT_EQ(Release_All_Notice(result), L"3 個のﾌｫﾙﾀﾞの偽装を解除しました。");
    for (const std::wstring& folder : folders) EXPECT_TRUE(Exists(folder) && !Exists(Disguised(folder)));
    EXPECT_EQ(List_Bytes(), "");
  }
}

// A folder of another letter case is another folder where the directory is
// case-sensitive; its record goes only when its disguised folder went with
// the rename.
TEST_F(Release_All_Test, ARecordInAnotherCaseStaysWhileItsFolderIsDisguised) {
  Temp_Folder t;
  const std::wstring folder = t.Make(L"Delta");
  ASSERT_EQ(Disguise_Folder(Test_Files(), folder), Disguise_Result::Disguised);
  // A record whose folder is not there under any case is for the closing.
  const std::wstring other = t.Path() + L"\\DELTA-OTHER";
  ASSERT_TRUE(Append_Record(Test_Files().list, other));
  ASSERT_TRUE(Append_Record(Test_Files().list, Upper(folder)));
  const Release_All_Result result = Release_All(Test_Files(), {folder});
  EXPECT_EQ(result.released, 1u);
  EXPECT_EQ(List_Bytes(), Record_Line(other));
}

// A run killed after any number of its renames: every folder is either
// back at its name or still disguised and listed, none is lost, and the next
// run releases the rest with one read of the list and one rewrite of it.
TEST_F(Release_All_Test, ARunCutShortAnywhereLeavesEveryDisguisedFolderListed) {
  struct Killed {};
  constexpr size_t kFolders = 24;
  std::random_device device;
  const unsigned seed = device();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::vector<size_t> points = {0, kFolders - 1};
  for (int i = 0; i < 4; ++i) points.push_back(std::uniform_int_distribution<size_t>(1, kFolders - 2)(random));

  for (const size_t point : points) {
    SCOPED_TRACE("killed after " + std::to_string(point) + " renames");
    Clear_Program_Files();
    Temp_Folder t;
    std::vector<std::wstring> folders;
    for (size_t i = 0; i < kFolders; ++i) {
      folders.push_back(t.Make(L"f" + std::to_wstring(i)));
      ASSERT_EQ(Disguise_Folder(Test_Files(), folders.back()), Disguise_Result::Disguised);
    }
    size_t renamed = 0;
    Set_After_Each_Release([&](const std::wstring&) {
      if (++renamed > point) throw Killed{};
    });
    bool killed = false;
    try {
      Release_All(Test_Files(), Listed_Folders(Test_Files()));
    } catch (const Killed&) {
      killed = true;
    }
    Set_After_Each_Release({});
    EXPECT_TRUE(killed);

    const std::vector<std::wstring> listed = Listed_Texts();
    std::vector<std::wstring> still_disguised;
    for (const std::wstring& folder : folders) {
      const bool back = Exists(folder), disguised = Exists(Disguised(folder));
      EXPECT_NE(back, disguised) << Cp932(folder);
      if (disguised) {
        EXPECT_TRUE(Contains(listed, folder)) << "a disguised folder not listed: " << Cp932(folder);
        still_disguised.push_back(folder);
      }
    }
    EXPECT_EQ(folders.size() - still_disguised.size(), point + 1);
    EXPECT_EQ(Listed_Folders(Test_Files()), still_disguised);

    // The rest, as a new run after a start finds them.
    const size_t reads = Reads_Of(Test_Files().list), rewrites = Replaces_Of(Test_Files().list);
    const Release_All_Result result = Release_All(Test_Files(), still_disguised);
    EXPECT_EQ(result.released, still_disguised.size());
    EXPECT_EQ(Replaces_Of(Test_Files().list) - rewrites, still_disguised.empty() ? 0u : 1u);
    EXPECT_LE(Reads_Of(Test_Files().list) - reads, 2u);
    for (const std::wstring& folder : folders) EXPECT_TRUE(Exists(folder) && !Exists(Disguised(folder)));
    // What the killed run renamed back may still be listed, and is shown no
    // more; the closing drops it.
    EXPECT_TRUE(Listed_Folders(Test_Files()).empty());
  }
}

// In a run the parent of the folder released before is taken over for the
// next folder in it only while it is still at the parent path: a parent
// moved away between two releases, another put at its path with a disguised
// folder of the next one's name, is left as it is, and the folder at the
// path is released, as a release alone would.
TEST_F(Release_All_Test, AParentMovedAwayDuringTheRunIsNotTakenOver) {
  Temp_Folder t;
  const std::wstring parent = t.Make(L"p");
  const std::wstring x = t.Make(L"p\\x"), y = t.Make(L"p\\y");
  for (const std::wstring& folder : {x, y}) ASSERT_EQ(Disguise_Folder(Test_Files(), folder), Disguise_Result::Disguised);
  const std::wstring moved = t.Path() + L"\\p_moved";
  bool swapped = false;
  Set_After_Each_Release([&](const std::wstring& folder) {
    if (folder != x) return;
    swapped = ::MoveFileW(parent.c_str(), moved.c_str()) && ::CreateDirectoryW(parent.c_str(), nullptr) &&
              ::CreateDirectoryW(Disguised(y).c_str(), nullptr);
  });
  const Release_All_Result result = Release_All(Test_Files(), {x, y});
  Set_After_Each_Release({});
  ASSERT_TRUE(swapped);
  EXPECT_EQ(result.released, 2u);
  EXPECT_TRUE(result.failures.empty()) << Cp932(result.failures.empty() ? L"" : result.failures[0]);
  EXPECT_TRUE(Exists(y) && !Exists(Disguised(y)));
  EXPECT_TRUE(Exists(moved + L"\\x"));
  EXPECT_TRUE(Exists(Disguised(moved + L"\\y"))) << "the moved parent's folder stays disguised";
}

}  // namespace
}  // namespace tavrin::test

// What a rename makes: the folder's own long name plus the suffix, in the
// parent judged, whatever spelling of its path came in; and a rename that
// made anything else is undone and told.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "core/folder_guard.h"
#include "core/release_all.h"
#include "core_fixture.h"
#include "shared/folder_handle.h"

namespace tavrin::test {
namespace {

struct Told {
  std::vector<std::wstring> notices;
  Tell_Fn Fn() {
    return [this](const std::wstring& n) { notices.push_back(n); };
  }
};

// Every entry below `folder`, as names relative to it, sorted.
std::vector<std::wstring> Tree(const std::wstring& folder, const std::wstring& below = L"") {
  std::vector<std::wstring> out;
  WIN32_FIND_DATAW fd{};
  const std::wstring at = below.empty() ? folder : folder + L"\\" + below;
  HANDLE find = ::FindFirstFileW((at + L"\\*").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return out;
  do {
    const std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring rel = below.empty() ? name : below + L"\\" + name;
    out.push_back(rel);
    if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      for (std::wstring& inner : Tree(folder, rel)) out.push_back(std::move(inner));
    }
  } while (::FindNextFileW(find, &fd));
  ::FindClose(find);
  std::sort(out.begin(), out.end());
  return out;
}

std::wstring Suffixed(const std::wstring& path) { return path + std::wstring(kDisguise_Suffix); }

using Rename_Check_Test = Core_Test;

// Each spelling a record may have: disguised under the folder's own long
// name, listed in the canonical form, and brought back to exactly that name
// by a release from the list or by the release of all; nothing else on disk
// changes. A record naming a file is refused with its notice.
TEST_F(Rename_Check_Test, EverySpellingDisguisesTheFolderMeantUnderItsOwnName) {
  Temp_Folder t;
  const std::wstring plain = t.Make(L"v1");
  const std::wstring sub = t.Make(L"par\\sub");
  const std::wstring par = t.Path() + L"\\par";
  const std::wstring long_name = t.Make(L"Long Victim Folder");
  const std::wstring short_name = Short_Path(long_name);
  ASSERT_NE(short_name, long_name) << "Wine made no short name";
  const std::wstring file = t.Path() + L"\\afile.txt";
  Write_Bytes(file, "x");
  std::wstring slashed = plain;
  std::replace(slashed.begin(), slashed.end(), L'\\', L'/');
  const struct {
    std::wstring record;
    std::wstring folder;  // empty: refused
  } rows[] = {
      {plain + L"\\", plain},      {plain + L"\\\\", plain},   {sub + L"\\.", sub},        {sub + L"\\..", par},
      {plain + L".", plain},       {plain + L" ", plain},      {plain + L". .", plain},    {short_name, long_name},
      {slashed, plain},            {file, L""},
  };
  const std::vector<std::wstring> before = Tree(t.Path());
  bool by_list = true;
  for (const auto& row : rows) {
    SCOPED_TRACE(Cp932(row.record));
    Told told;
    const Disguise_Result result = Disguise_Folder(Test_Files(), row.record, told.Fn());
    if (row.folder.empty()) {
      EXPECT_EQ(result, Disguise_Result::Refused);
      EXPECT_EQ(told.notices, std::vector<std::wstring>{Refusal_Text(Refusal::File_Named, row.record)});
      EXPECT_FALSE(Exists(Test_Files().list));
      EXPECT_EQ(Tree(t.Path()), before);
      continue;
    }
    ASSERT_EQ(result, Disguise_Result::Disguised) << (told.notices.empty() ? "" : Cp932(told.notices[0]));
    EXPECT_TRUE(told.notices.empty());
    EXPECT_TRUE(Exists(Suffixed(row.folder)));
    EXPECT_EQ(List_Bytes(), Record_Line(row.folder));
    EXPECT_EQ(Listed_Folders(Test_Files()), std::vector<std::wstring>{row.folder});
    if (by_list) {
      EXPECT_EQ(Release_Listed(Test_Files(), row.folder, told.Fn()), kRelease_Renamed);
    } else {
      EXPECT_EQ(Release_All(Test_Files(), Listed_Folders(Test_Files())).released, 1u);
    }
    by_list = !by_list;
    EXPECT_TRUE(told.notices.empty());
    EXPECT_EQ(Tree(t.Path()), before) << "exactly the original names again";
    Clear_Program_Files();
  }
}

// A rename that lands elsewhere than meant (the seam moves its target into
// another folder) is renamed back through the same handle and told; the
// folder keeps its name in its own parent, and the other folder is as it was.
TEST_F(Rename_Check_Test, ARenameThatLandsElsewhereIsUndoneAndTold) {
  Temp_Folder t;
  const std::wstring folder = t.Make(L"p\\x");
  const std::wstring elsewhere = t.Make(L"elsewhere");
  Set_Rename_Target_Seam([&](std::wstring& target) { target = L"\\\\?\\" + elsewhere + L"\\" + Last_Level(target); });
  Told told;
  const Disguise_Result disguised = Disguise_Folder(Test_Files(), folder, told.Fn());
  Set_Rename_Target_Seam({});
  EXPECT_EQ(disguised, Disguise_Result::Rename_Failed);
  EXPECT_EQ(told.notices, std::vector<std::wstring>{Rename_Astray_Text(folder, folder, true, false)});
  EXPECT_TRUE(Exists(folder));
  EXPECT_TRUE(Tree(elsewhere).empty());
  EXPECT_TRUE(Listed_Folders(Test_Files()).empty());

  // The same for a release: the folder stays disguised and listed.
  Clear_Program_Files();
  ASSERT_TRUE(::MoveFileW(folder.c_str(), Suffixed(folder).c_str()));
  Write_Bytes(Test_Files().list, Record_Line(folder));
  Set_Rename_Target_Seam([&](std::wstring& target) { target = L"\\\\?\\" + elsewhere + L"\\" + Last_Level(target); });
  told.notices.clear();
  const int released = Release_Listed(Test_Files(), folder, told.Fn());
  Set_Rename_Target_Seam({});
  EXPECT_EQ(released, kRelease_Found);
  EXPECT_EQ(told.notices, std::vector<std::wstring>{Rename_Astray_Text(Suffixed(folder), Suffixed(folder), true, true)});
  EXPECT_TRUE(Exists(Suffixed(folder)));
  EXPECT_TRUE(Tree(elsewhere).empty());
  EXPECT_EQ(List_Bytes(), Record_Line(folder));
}

// A Unix symbolic link, which Wine opens as its target: the link is renamed
// or nothing is, and the folder it points to never leaves its parent.
TEST_F(Rename_Check_Test, ALinksTargetNeverLeavesItsParent) {
  Temp_Folder t;
  const std::wstring far_parent = t.Make(L"far");
  const std::wstring target = t.Make(L"far\\real");
  const std::wstring near_parent = t.Make(L"near");
  const std::wstring link = near_parent + L"\\lnk";
  const Folder_Link made(link, target);
  ASSERT_TRUE(made.Made());
  Told told;
  const Disguise_Result result = Disguise_Folder(Test_Files(), link, told.Fn());
  EXPECT_TRUE(Exists(target)) << "the target keeps its name and parent";
  EXPECT_EQ(Tree(far_parent), std::vector<std::wstring>{L"real"});
  if (result == Disguise_Result::Disguised) {
    EXPECT_TRUE(Exists(Suffixed(link)));
    ASSERT_TRUE(::MoveFileW(Suffixed(link).c_str(), link.c_str()));
  } else {
    EXPECT_EQ(result, Disguise_Result::Rename_Failed);
    EXPECT_EQ(told.notices, std::vector<std::wstring>{Disguise_Failed_Text(link, ERROR_FILE_INVALID)});
    EXPECT_FALSE(Exists(Suffixed(link)));
  }
}

}  // namespace
}  // namespace tavrin::test

namespace tavrin::test {
namespace {

// A Unix-side loop that swaps the parent of a folder named as the data
// folder for a link to the data folder's parent, over and over, while the
// folder is disguised: each try ends with the folder disguised and listed
// in its own parent, or not renamed (or renamed back) and told; the data
// folder and the folder holding it are never touched.
TEST_F(Rename_Check_Test, AParentSwappedFromOutsideNeverRedirectsTheRename) {
  if (Unix_Name(L"C:\\").empty()) GTEST_SKIP() << "the loop runs on Wine's Unix side";
  const std::wstring data = Test_Files().folder;
  const std::wstring data_parent = data.substr(0, data.rfind(L'\\'));
  Temp_Folder t;
  const std::wstring pp = t.Make(L"pp");
  const std::wstring victim = t.Make(L"pp\\" + Last_Level(data));
  const std::wstring script = t.Path() + L"\\swap.sh";
  const auto unix = [](const std::wstring& p) { return Unix_Name(p); };
  Write_Bytes(script, Cp932(L"cd \"" + unix(t.Path()) + L"\" || exit 1\n: > started\n"
                            L"while [ ! -e stop ]; do\n"
                            L"  sleep \"$1\"\n"
                            L"  mv pp pp_real && ln -s \"" + unix(data_parent) + L"\" pp\n"
                            L"  sleep \"$1\"\n"
                            L"  rm -f pp 2>/dev/null; [ -d pp_real ] && mv pp_real pp\n"
                            L"done\n: > stopped\n"));
  const auto names_in = [](const std::wstring& folder) {
    std::vector<std::wstring> out;
    WIN32_FIND_DATAW fd{};
    HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) return out;
    do out.push_back(fd.cFileName);
    while (::FindNextFileW(find, &fd));
    ::FindClose(find);
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::vector<std::wstring> data_parent_before = names_in(data_parent);
  constexpr int kTries = 100;
  int disguised = 0, told_failed = 0, undone = 0, wrong = 0;
  for (int i = 0; i < kTries; ++i) {
    for (const wchar_t* f : {L"started", L"stop", L"stopped"}) Delete_File(t.Path() + L"\\" + f);
    // Swapped as fast as the shell can, or with pauses the disguise may
    // fall into.
    const wchar_t* pause = i % 3 == 0 ? L"0" : i % 3 == 1 ? L"0.03" : L"0.5";
    ASSERT_TRUE(Run_Unix(L"Z:\\bin\\sh \"" + unix(script) + L"\" " + pause));
    ASSERT_TRUE(Wait_For([&] { return Exists(t.Path() + L"\\started"); }));
    Told told;
    const Disguise_Result result = Disguise_Folder(Test_Files(), victim, told.Fn());
    Write_Bytes(t.Path() + L"\\stop", "");
    ASSERT_TRUE(Wait_For([&] { return Exists(t.Path() + L"\\stopped"); }));
    ASSERT_TRUE(Exists(pp) && !(::GetFileAttributesW(pp.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT));
    const bool is_disguised = Exists(Suffixed(victim));
    const bool data_whole = Exists(data) && !Exists(Suffixed(data)) && names_in(data_parent) == data_parent_before;
    const bool pp_whole = names_in(pp) == std::vector<std::wstring>{L".", L"..",
                                                                   Last_Level(is_disguised ? Suffixed(victim) : victim)};
    bool right = data_whole && pp_whole;
    if (result == Disguise_Result::Disguised) {
      right = right && is_disguised && told.notices.empty() && List_Bytes() == Record_Line(victim);
      ++disguised;
    } else {
      right = right && !is_disguised && told.notices.size() == 1;
      if (!told.notices.empty() && told.notices[0].find(L"元に戻したため") != std::wstring::npos) {
        ++undone;
      } else {
        ++told_failed;
      }
    }
    if (!right) {
      ++wrong;
      ADD_FAILURE() << "try " << i << ": result " << static_cast<int>(result) << ", disguised " << is_disguised
                    << ", data folder whole " << data_whole << ", parent whole " << pp_whole << ": "
                    << (told.notices.empty() ? "" : Cp932(told.notices[0]));
    }
    // Back for the next try, with nothing swapping.
    if (is_disguised) ::MoveFileW(Suffixed(victim).c_str(), victim.c_str());
    Clear_Program_Files();
    if (!data_whole) break;
  }
  std::printf("parent swapped from outside, %d tries: %d disguised in place, %d not renamed and told, "
              "%d renamed elsewhere and undone, %d wrong\n",
              kTries, disguised, told_failed, undone, wrong);
  EXPECT_EQ(wrong, 0);
}

// A rename relative to the parent's handle is tried until the system has
// refused one on the volume (Wine refuses every one as an invalid
// parameter); from then on the renames there go by path at once. Where the
// system takes it, every rename is tried so. What the system does is
// asked of it here, apart from the program.
TEST_F(Rename_Check_Test, ARenameByTheParentsHandleIsLeftOnlyAfterTheVolumeRefusedOne) {
  Temp_Folder t;
  const std::wstring probe = t.Make(L"probe");
  const std::wstring a = t.Make(L"a"), b = t.Make(L"b");
  bool system_takes = false;
  {
    const File_Handle parent = Open_Parent(probe);
    const File_Handle folder = Open_For_Rename(probe);
    ASSERT_TRUE(parent && folder);
    const std::wstring name = L"probed";
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + (name.size() + 1) * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->RootDirectory = parent.Get();
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
    system_takes =
        ::SetFileInformationByHandle(folder.Get(), FileRenameInfo, info, static_cast<DWORD>(buffer.size())) != FALSE;
    if (!system_takes) EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  for (const std::wstring& path : {a, b}) {
    SCOPED_TRACE(Cp932(path));
    const File_Handle parent = Open_Parent(path);
    const File_Handle folder = Open_For_Rename(path);
    ASSERT_TRUE(parent && folder);
    const size_t before = Parent_Handle_Renames_Tried();
    const Rename_Check done = Rename_In_Parent(folder.Get(), parent.Get(), path, Last_Level(path) + L"2");
    EXPECT_EQ(done.outcome, Rename_Check::Outcome::Renamed);
    EXPECT_TRUE(Exists(path + L"2"));
    const size_t tried = Parent_Handle_Renames_Tried() - before;
    // Tried at least once in this process before it was left.
    EXPECT_GE(Parent_Handle_Renames_Tried(), 1u);
    if (system_takes) {
      EXPECT_EQ(tried, 1u);
    } else if (path == b) {
      EXPECT_EQ(tried, 0u) << "the volume refused it at the rename before";
    }
  }
}

}  // namespace
}  // namespace tavrin::test

// Folders deeper than MAX_PATH on their whole road: found by the search,
// listed, pruned by the closing, released from the list and from the command
// line, under Windows' MAX_PATH limit put on the program's file calls (Wine
// has none of its own).
#include <algorithm>
#include <string>
#include <vector>

#include "core/rescue.h"
#include "shared/own_path.h"
#include "startup/closing.h"
#include "startup/cmdline.h"
#include "startup_fixture.h"
#include "support/max_path_limit.h"

namespace tavrin::test {
namespace {

const std::wstring kSuffix(kDisguise_Suffix);

std::wstring Long(const std::wstring& path) { return L"\\\\?\\" + path; }
bool Exists_Long(const std::wstring& path) { return ::GetFileAttributesW(Long(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

std::vector<std::wstring> Sorted(std::vector<std::wstring> items) {
  std::sort(items.begin(), items.end());
  return items;
}

// Makes `path` and every level above it that is missing, in the long form.
void Make_Long(const std::wstring& path) {
  for (size_t slash = path.find(L'\\', 3);; slash = path.find(L'\\', slash + 1)) {
    const std::wstring upto = slash == std::wstring::npos ? path : path.substr(0, slash);
    ASSERT_TRUE(::CreateDirectoryW(Long(upto).c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS)
        << Cp932(upto);
    if (slash == std::wstring::npos) return;
  }
}

// Removes a tree in the long form, which Temp_Folder's removal does not take.
void Remove_Long_Tree(const std::wstring& path) {
  WIN32_FIND_DATAW fd{};
  const HANDLE find = ::FindFirstFileW(Long(path + L"\\*").c_str(), &fd);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = fd.cFileName;
      if (name == L"." || name == L"..") continue;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        Remove_Long_Tree(path + L"\\" + name);
      else
        ::DeleteFileW(Long(path + L"\\" + name).c_str());
    } while (::FindNextFileW(find, &fd));
    ::FindClose(find);
  }
  ::RemoveDirectoryW(Long(path).c_str());
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

class Long_Paths : public Startup_Test {};

TEST_F(Long_Paths, AFolderDeeperThanMaxPathIsFoundListedPrunedAndReleased) {
  Temp_Folder tree;
  const std::wstring top = tree.Path() + L"\\" + std::wstring(100, L'a');
  const struct Removal {
    const std::wstring& top;
    ~Removal() { Remove_Long_Tree(top); }
  } removal{top};
  const std::wstring deep = top + L"\\" + std::wstring(100, L'b') + L"\\" + std::wstring(100, L'c') + L"\\深い";
  const std::wstring kept = deep + L"\\far", gone = deep + L"\\gone", asked = deep + L"\\asked";
  for (const std::wstring& plain : {kept, gone, asked}) Make_Long(plain + kSuffix);
  ASSERT_GE(kept.size(), 300u);
  const Data_Files& files = Test_Files();
  std::vector<std::wstring> told;
  const Tell_Fn tell = [&told](const std::wstring& notice) { told.push_back(notice); };
  {
    const Max_Path_Limit limit;
    ASSERT_TRUE(limit.Active());

    // A root that deep is taken too.
    EXPECT_EQ(Rescue_Root(deep + L"\\"), deep);
    // Found by the search and added.
    const Rescue_Result result = Find_Disguised({tree.Path()}, Listed_Records(files));
    EXPECT_EQ(Sorted(result.found), Sorted({kept, gone, asked}));
    EXPECT_EQ(result.unreadable, 0u);
    ASSERT_EQ(Add_Found_Folders(files, result.found), Rewrite_Result::Rewritten);
    const std::string records = Read_Bytes(files.list);
    // Listed in the plain form, as the list file holds them.
    EXPECT_EQ(Sorted(Listed_Folders(files)), Sorted({kept, gone, asked}));

    // The closing keeps what is still disguised and drops what was released by hand.
    EXPECT_EQ(Prune_FolderList(files), Rewrite_Result::Rewritten);
    EXPECT_EQ(Read_Bytes(files.list), records);
    ASSERT_TRUE(::MoveFileW(Long(gone + kSuffix).c_str(), Long(gone).c_str()));
    EXPECT_EQ(Prune_FolderList(files), Rewrite_Result::Rewritten);
    EXPECT_EQ(Sorted(Listed_Folders(files)), Sorted({kept, asked}));

    // Released from the main window's list: renamed back, the record gone.
    EXPECT_EQ(Release_Listed(files, kept, tell), kRelease_Renamed);
    EXPECT_TRUE(Exists_Long(kept));
    EXPECT_FALSE(Exists_Long(kept + kSuffix));
    EXPECT_EQ(Listed_Folders(files), std::vector<std::wstring>{asked});

    // Released from the command line by its disguised path.
    const std::wstring given = Canonical_Path(asked + kSuffix);
    EXPECT_EQ(given, asked + kSuffix);
    EXPECT_EQ(Check_CmdLine_Rules(given, Program_Folder()), Refusal::None);
    std::vector<std::wstring> questions;
    const Ask_Fn yes = [&questions](const std::wstring& question) {
      questions.push_back(question);
      return true;
    };
    EXPECT_EQ(Release_ByPath(files, given, yes, tell), kRelease_Renamed);
    EXPECT_EQ(questions, std::vector<std::wstring>{L"ﾌｫﾙﾀﾞ名 : " + asked + L"\rの偽装を解除しますか？"});
    EXPECT_TRUE(Exists_Long(asked));
    EXPECT_EQ(Read_Bytes(files.list), "");

    EXPECT_TRUE(told.empty()) << Cp932(told.front());
    EXPECT_TRUE(limit.Refused().empty()) << "plain paths over MAX_PATH:\n" << Joined(limit.Refused());
  }
}

}  // namespace
}  // namespace tavrin::test

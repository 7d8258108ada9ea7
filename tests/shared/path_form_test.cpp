// The canonical form of a folder's path on the real file system: every
// spelling of one folder comes to one text, and what is no folder's path
// says why.
#include <gtest/gtest.h>
#include <windows.h>

#include "shared/path_form.h"
#include "support/test_support.h"

namespace tavrin::test {
namespace {

TEST(Path_Form, EverySpellingOfAFolderComesToOneForm) {
  Temp_Folder t;
  const std::wstring v = t.Make(L"v1");
  const std::wstring sub = t.Make(L"par\\sub");
  const std::wstring par = t.Path() + L"\\par";
  const std::wstring long_name = t.Make(L"Long Victim Folder");
  const std::wstring short_name = Short_Path(long_name);
  ASSERT_FALSE(short_name.empty());
  ASSERT_NE(short_name, long_name) << "Wine made no short name";
  const std::wstring file = t.Path() + L"\\afile.txt";
  Write_Bytes(file, "x");
  std::wstring slashed = v;
  for (wchar_t& c : slashed)
    if (c == L'\\') c = L'/';
  std::wstring lower_drive = v;
  lower_drive[0] = L'c';
  const std::wstring missing = t.Path() + L"\\missing\\deeper";

  const struct {
    std::wstring given;
    std::wstring canonical;
    Path_Fault fault;
  } rows[] = {
      {v, v, Path_Fault::None},
      {v + L"\\", v, Path_Fault::None},
      {v + L"\\\\", v, Path_Fault::None},
      {t.Path() + L"\\\\v1", v, Path_Fault::None},
      {v + L"\\.", v, Path_Fault::None},
      {sub + L"\\.", sub, Path_Fault::None},
      {sub + L"\\..", par, Path_Fault::None},
      {v + L".", v, Path_Fault::None},
      {v + L" ", v, Path_Fault::None},
      {v + L". .", v, Path_Fault::None},
      {t.Path() + L"\\V1", v, Path_Fault::None},
      {lower_drive, v, Path_Fault::None},
      {slashed, v, Path_Fault::None},
      {short_name, long_name, Path_Fault::None},
      {short_name + L"\\", long_name, Path_Fault::None},
      {L"\\\\?\\" + v, v, Path_Fault::None},
      {missing + L"\\", missing, Path_Fault::None},
      {file, file, Path_Fault::File},
      {L"v1", L"v1", Path_Fault::Unsound},
      {L"C:v1", L"C:v1", Path_Fault::Unsound},
      {L"\"" + v, L"\"" + v, Path_Fault::Unsound},
      {v + L"*", v + L"*", Path_Fault::Unsound},
      {v + L":stream", v + L":stream", Path_Fault::Unsound},
      // A level above the last loses one trailing dot, as Windows puts paths
      // in order; a trailing blank there stays, and names no folder.
      {t.Path() + L"\\v1.\\x", v + L"\\x", Path_Fault::None},
      {t.Path() + L"\\v1 \\x", t.Path() + L"\\v1 \\x", Path_Fault::Unsound},
      {L"\\\\?\\GLOBALROOT\\Device\\x", L"\\\\?\\GLOBALROOT\\Device\\x", Path_Fault::Device_Path},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Cp932(row.given));
    const Canonical_Path_Form form = Canonical_Folder(row.given);
    EXPECT_EQ(form.path, row.canonical);
    EXPECT_EQ(form.fault, row.fault);
    // The text alone tells every fault but a file's.
    EXPECT_EQ(Form_Fault(row.given), row.fault == Path_Fault::File ? Path_Fault::None : row.fault);
  }
  // The command line is read against the current folder.
  wchar_t old[MAX_PATH] = {};
  ::GetCurrentDirectoryW(MAX_PATH, old);
  ASSERT_TRUE(::SetCurrentDirectoryW(t.Path().c_str()));
  const Canonical_Path_Form relative = Canonical_Folder(L"par\\sub\\..\\..\\v1\\", Path_Source::Command_Line);
  const Canonical_Path_Form quoted = Canonical_Folder(L"\"C:\\My Folder", Path_Source::Command_Line);
  ::SetCurrentDirectoryW(old);
  EXPECT_EQ(relative.path, v);
  EXPECT_EQ(relative.fault, Path_Fault::None);
  EXPECT_EQ(quoted.fault, Path_Fault::Unsound) << "an open quote is no path";
}

TEST(Path_Form, RootsLevelsAndComparisons) {
  const struct {
    std::wstring path;
    size_t root;
    std::wstring parent;
  } rows[] = {
      {L"C:\\", 3, L""},
      {L"C:\\a", 3, L"C:\\"},
      {L"C:\\a\\b\\", 3, L"C:\\a"},
      {L"\\\\srv\\share", 11, L""},
      {L"\\\\srv\\share\\a", 12, L"\\\\srv\\share\\"},
      {L"\\\\srv", 0, L""},
      {L"\\\\?\\C:\\a", 0, L""},
      {L"C:/a", 0, L""},
      {L"a\\b", 0, L""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Cp932(row.path));
    EXPECT_EQ(Root_Length(row.path), row.root);
    EXPECT_EQ(Parent_Of(row.path), row.parent);
  }
  EXPECT_EQ(Levels(L"C:\\a\\b"), (std::vector<std::wstring>{L"C:\\a\\b", L"C:\\a", L"C:\\"}));
  EXPECT_TRUE(Holds_Path(L"c:\\USERS", L"C:\\Users\\bob"));
  EXPECT_TRUE(Holds_Path(L"C:\\", L"C:\\Users"));
  EXPECT_FALSE(Holds_Path(L"C:\\Use", L"C:\\Users"));
  EXPECT_TRUE(Same_Path_Text(L"C:\\ａＢ", L"c:\\ＡＢ"));
  EXPECT_FALSE(Same_Path_Text(L"C:\\a", L"C:\\a\\"));
}

// In a run the levels above a folder are spelt as the run first found
// them on disk, asked once; the next run (and a call outside any run) asks
// the disk again, so a parent renamed in another letter case between two
// runs is spelt its new way.
TEST(Path_Form, ARunsSpellingsOfParentsEndWithTheRun) {
  Temp_Folder t;
  t.Make(L"Par\\a");
  t.Make(L"Par\\b");
  const std::wstring given_a = t.Path() + L"\\par\\a", given_b = t.Path() + L"\\par\\b";
  const std::wstring upper = t.Path() + L"\\PAR";
  {
    const Spelling_Run run;
    EXPECT_EQ(Canonical_Folder(given_a).path, t.Path() + L"\\Par\\a");
    // Through another name: a rename in letter case alone may leave the
    // name on disk as it was.
    ASSERT_TRUE(::MoveFileW((t.Path() + L"\\Par").c_str(), (t.Path() + L"\\other").c_str()));
    ASSERT_TRUE(::MoveFileW((t.Path() + L"\\other").c_str(), upper.c_str()));
    // Within the run the parent's spelling is the one found first; the
    // folder's own level is always asked.
    EXPECT_EQ(Canonical_Folder(t.Path() + L"\\par\\B").path, t.Path() + L"\\Par\\b");
  }
  EXPECT_EQ(Canonical_Folder(given_b).path, upper + L"\\b");
  {
    const Spelling_Run run;
    EXPECT_EQ(Canonical_Folder(given_b).path, upper + L"\\b");
    EXPECT_EQ(Canonical_Folder(given_a).path, upper + L"\\a");
  }
}

}  // namespace
}  // namespace tavrin::test

// The existence tests against real entries of the prefix.
#include <optional>

#include "core_fixture.h"
#include "shared/handles.h"

namespace tavrin::test {
namespace {

// The three checks differ on the same entry: a hidden or system folder fails Path_Exists yet
// passes Entry_Exists, while File_Exists still accepts a hidden file. A wildcard that would match
// file.txt must fail all three.
TEST(Exists, PathFileAndEntryAgainstRealEntries) {
  Temp_Folder t;
  const std::wstring folder = t.Make(L"フォルダ");
  const std::wstring long_name = t.Make(L"A long folder name");
  const std::wstring hidden = t.Make(L"hidden");
  const std::wstring system = t.Make(L"system");
  const std::wstring file = t.Path() + L"\\file.txt";
  const std::wstring empty = t.Path() + L"\\empty.txt";
  const std::wstring hidden_file = t.Path() + L"\\hidden.txt";
  Write_Bytes(file, "data");
  Write_Bytes(empty, "");
  Write_Bytes(hidden_file, "h");
  // The guards are declared after t, so they are destroyed first and put the old attributes back
  // while the folder is still there.
  Attribute_Guard g1(hidden, FILE_ATTRIBUTE_HIDDEN);
  Attribute_Guard g2(system, FILE_ATTRIBUTE_SYSTEM);
  Attribute_Guard g3(hidden_file, FILE_ATTRIBUTE_HIDDEN);
  const std::wstring short_name = Short_Path(long_name);
  ASSERT_FALSE(short_name.empty());
  // Were the two names equal, the short_name row below would only repeat an ordinary folder path.
  ASSERT_NE(short_name, long_name);

  struct Case {
    std::wstring path;
    bool path_exists, file_exists;
    std::optional<bool> entry_exists;  // unset where the platforms answer differently
  } cases[] = {
      {folder, true, false, true},
      {folder + L"\\", true, false, true},
      {short_name, true, false, true},
      {file, true, true, true},
      {file + L"\\", true, true, std::nullopt},
      {empty, true, true, true},
      {hidden, false, false, true},
      {system, false, false, true},
      {hidden_file, false, true, true},
      {t.Path() + L"\\missing", false, false, false},
      {t.Path() + L"\\fi*", false, false, false},
      {t.Path() + L"\\file.tx?", false, false, false},
      {t.Path() + L"\\*", false, false, false},
      {L"C:\\", true, false, true},
      {L"", false, false, std::nullopt},
  };
  for (const auto& c : cases) {
    // The pointer difference is the row's index from 0, so a failure traced as "case 6" is the
    // hidden folder.
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(Path_Exists(c.path), c.path_exists);
    EXPECT_EQ(File_Exists(c.path), c.file_exists);
    if (c.entry_exists) {
      EXPECT_EQ(Entry_Exists(c.path), *c.entry_exists);
    }
  }
}

TEST(Exists, FileHeldWithoutSharingDoesNotOpen) {
  Temp_Folder t;
  const std::wstring file = t.Path() + L"\\held.txt";
  Write_Bytes(file, "x");
  // Shows that the file opens before the hold, so the later refusal comes from the hold alone.
  ASSERT_TRUE(File_Exists(file));
  // Share mode 0 makes every other open for reading fail while this handle lives; Path_Exists must
  // still find the file.
  File_Handle hold(::CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(hold);
  EXPECT_FALSE(File_Exists(file));
  EXPECT_TRUE(Path_Exists(file));
}

// A device name opens for reading but names no file.
TEST(Exists, DeviceNamesAreNoFiles) {
  Temp_Folder t;
  EXPECT_FALSE(File_Exists(L"NUL"));
  // The folder in front of COM1 exists, so a missing parent cannot be the cause of the false.
  EXPECT_FALSE(File_Exists(t.Path() + L"\\COM1"));
}

}  // namespace
}  // namespace tavrin::test

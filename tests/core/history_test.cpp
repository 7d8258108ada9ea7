// The history file C:\5_TavrFL.his, byte for byte, and what of it is shown.
#include <vector>

#include "core/history.h"
#include "core_fixture.h"

namespace tavrin::test {
namespace {

using History = Core_Test;

std::string History_Bytes() { return Read_Bytes(Test_Files().history); }

TEST_F(History, EachPathOnceInFirstRecordedOrder) {
  Temp_Folder t;
  const std::wstring data = t.Make(L"Data");
  const std::wstring lower = t.Path() + L"\\data";  // the same folder, another spelling
  const std::wstring slashed = t.Path() + L"/b/";   // and another
  const std::wstring b = t.Make(L"b");
  const std::wstring a = t.Make(L"ａ漢字ﾃｽﾄ");

  Add_History(Test_Files(), data);
  Add_History(Test_Files(), data);
  EXPECT_EQ(History_Bytes(), Record_Line(data));
  Add_History(Test_Files(), lower);
  Add_History(Test_Files(), b);
  Add_History(Test_Files(), a);
  Add_History(Test_Files(), data);
  Add_History(Test_Files(), b);
  Add_History(Test_Files(), slashed);
  // Every spelling is recorded in the folder's one canonical form.
  EXPECT_EQ(History_Bytes(), Record_Line(data) + Record_Line(b) + Record_Line(a));
  EXPECT_EQ(Existing_History(Test_Files()), (std::vector<std::wstring>{data, b, a}));
}

TEST_F(History, ShowsOnlyFoldersTheDirectorySearchFinds) {
  Temp_Folder t;
  const std::wstring shown = t.Make(L"shown");
  const std::wstring hidden = t.Make(L"hidden");
  const std::wstring disguised = t.Make(L"disg");
  Attribute_Guard g(hidden, FILE_ATTRIBUTE_HIDDEN);
  for (const auto& p : {hidden, disguised, shown}) Add_History(Test_Files(), p);
  ASSERT_TRUE(::MoveFileW(disguised.c_str(), Disguised(disguised).c_str()));
  const std::string bytes = Record_Line(hidden) + Record_Line(disguised) + Record_Line(shown);
  EXPECT_EQ(History_Bytes(), bytes);
  EXPECT_EQ(Existing_History(Test_Files()), (std::vector<std::wstring>{shown}));
  EXPECT_EQ(History_Bytes(), bytes);
}

TEST_F(History, MissingEmptyForeignAndDeleted) {
  EXPECT_TRUE(Existing_History(Test_Files()).empty());
  Write_Bytes(Test_Files().history, "");
  EXPECT_TRUE(Existing_History(Test_Files()).empty());
  Add_History(Test_Files(), L"C:\\caf\u00e9");  // not in CP932: not written
  EXPECT_EQ(History_Bytes(), "");
  Add_History(Test_Files(), L"C:\\Data");
  EXPECT_EQ(History_Bytes(), Record_Line(L"C:\\Data"));
  Delete_History(Test_Files());
  EXPECT_FALSE(Exists(Test_Files().history));
  Delete_History(Test_Files());
  EXPECT_FALSE(Exists(Test_Files().history));
  Add_History(Test_Files(), L"C:\\Data");
  EXPECT_EQ(History_Bytes(), Record_Line(L"C:\\Data"));
}

}  // namespace
}  // namespace tavrin::test

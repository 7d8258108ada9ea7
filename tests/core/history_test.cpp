// The history file C:\5_TavrFL.his, byte for byte, and what of it is shown.
#include <string>
#include <vector>

#include "core/history.h"
#include "core_fixture.h"

namespace tavrin::test {
namespace {

using History = Core_Test;

// Reads the raw file, so that the tests can tell what is stored from what Existing_History shows.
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
  // Adding applies no filter of its own: the folder already hidden here is recorded like the
  // others.
  for (const auto& p : {hidden, disguised, shown}) Add_History(Test_Files(), p);
  // Renamed only after it was recorded, so its record now names a path that no longer exists.
  ASSERT_TRUE(::MoveFileW(disguised.c_str(), Disguised(disguised).c_str()));
  const std::string bytes = Record_Line(hidden) + Record_Line(disguised) + Record_Line(shown);
  EXPECT_EQ(History_Bytes(), bytes);
  EXPECT_EQ(Existing_History(Test_Files()), (std::vector<std::wstring>{shown}));
  // Showing the history must not prune it: records left out of the result stay in the file.
  EXPECT_EQ(History_Bytes(), bytes);
}

TEST_F(History, MissingEmptyForeignAndDeleted) {
  EXPECT_TRUE(Existing_History(Test_Files()).empty());
  Write_Bytes(Test_Files().history, "");
  EXPECT_TRUE(Existing_History(Test_Files()).empty());
  // The whole path is dropped, with no substitute character written, and the empty file stays
  // empty.
  Add_History(Test_Files(), L"C:\\caf\u00e9");  // not in CP932: not written
  EXPECT_EQ(History_Bytes(), "");
  Add_History(Test_Files(), L"C:\\Data");
  EXPECT_EQ(History_Bytes(), Record_Line(L"C:\\Data"));
  Delete_History(Test_Files());
  EXPECT_FALSE(Exists(Test_Files().history));
  // A second deletion finds no file and must pass quietly.
  Delete_History(Test_Files());
  EXPECT_FALSE(Exists(Test_Files().history));
  // The path was recorded before the deletion, so this shows that the duplicate check goes by the
  // present file, which is created anew.
  Add_History(Test_Files(), L"C:\\Data");
  EXPECT_EQ(History_Bytes(), Record_Line(L"C:\\Data"));
}

// The order of the program's own sort, against a sorted list box's adds:
// kana of both kinds and widths, full-width letters, kanji, digits, case.
TEST_F(History, ShownInTheOrderASortedListBoxKeeps) {
  Temp_Folder t;
  std::vector<std::wstring> made;
  std::string bytes;
  for (const wchar_t* name : {L"b", L"Abc", L"abd", L"ABE", L"10", L"9", L"_x", L"-y", L"かな", L"カナ", L"ｶﾅ",
                              L"ａ漢字ﾃｽﾄ", L"漢字", L"ー～", L"B2", L"a"}) {
    made.push_back(t.Make(name));
    bytes += Record_Line(made.back());
  }
  // And a name whose sort key is longer than a short path's (256 bytes).
  made.push_back(t.Make(std::wstring(200, L'あ')));
  bytes += Record_Line(made.back());
  ASSERT_GT(::LCMapStringW(::GetUserDefaultLCID(), LCMAP_SORTKEY | NORM_IGNORECASE, made.back().c_str(), -1, nullptr, 0),
            256);
  Write_Bytes(Test_Files().history, bytes);
  const HWND box = ::CreateWindowExW(0, L"LISTBOX", L"", WS_POPUP | LBS_SORT | LBS_HASSTRINGS, 0, 0, 100, 100, nullptr,
                                     nullptr, ::GetModuleHandleW(nullptr), nullptr);
  ASSERT_TRUE(box);
  for (const std::wstring& path : made) ::SendMessageW(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path.c_str()));
  std::vector<std::wstring> sorted;
  for (LRESULT i = 0; i < ::SendMessageW(box, LB_GETCOUNT, 0, 0); ++i) {
    std::wstring text(static_cast<size_t>(::SendMessageW(box, LB_GETTEXTLEN, i, 0)), L'\0');
    ::SendMessageW(box, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
    sorted.push_back(text);
  }
  History_Shown shown;
  const auto& entries = shown.Refill(Test_Files(), static_cast<LCID>(::SendMessageW(box, LB_GETLOCALE, 0, 0)));
  ::DestroyWindow(box);
  ASSERT_TRUE(entries);
  EXPECT_EQ(*entries, sorted);
}

// What is kept between two refills is the file's bytes, not its size or
// time: an edit that keeps both is seen, and so are a folder gone meanwhile
// and a record appended.
TEST_F(History, ARefillSeesTheFileAndTheFoldersAsTheyAreNow) {
  Temp_Folder t;
  const std::wstring a = t.Make(L"aa");
  const std::wstring b = t.Make(L"bb");
  const std::wstring c = t.Make(L"cc");
  const std::wstring& file = Test_Files().history;
  Write_Bytes(file, Record_Line(a) + Record_Line(c));
  History_Shown shown;
  const LCID locale = ::GetUserDefaultLCID();
  ASSERT_TRUE(shown.Refill(Test_Files(), locale));
  EXPECT_EQ(*shown.Refill(Test_Files(), locale), (std::vector<std::wstring>{a, c}));

  FILETIME written{};
  {
    const HANDLE h = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ::GetFileTime(h, nullptr, nullptr, &written);
    ::CloseHandle(h);
  }
  Write_Bytes(file, Record_Line(b) + Record_Line(c));  // the same size
  {
    const HANDLE h = ::CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ::SetFileTime(h, nullptr, nullptr, &written);
    ::CloseHandle(h);
  }
  EXPECT_EQ(*shown.Refill(Test_Files(), locale), (std::vector<std::wstring>{b, c}));

  ASSERT_TRUE(::RemoveDirectoryW(c.c_str()));
  EXPECT_EQ(*shown.Refill(Test_Files(), locale), (std::vector<std::wstring>{b}));
  ASSERT_TRUE(::CreateDirectoryW(c.c_str(), nullptr));
  EXPECT_EQ(*shown.Refill(Test_Files(), locale), (std::vector<std::wstring>{b, c}));
  // A record appended by a disguise takes its place in the order.
  const std::wstring ab = t.Make(L"ab");
  Add_History(Test_Files(), ab);
  EXPECT_EQ(*shown.Refill(Test_Files(), locale), (std::vector<std::wstring>{ab, b, c}));
  Delete_File(file);
  EXPECT_TRUE(shown.Refill(Test_Files(), locale)->empty());
}

}  // namespace
}  // namespace tavrin::test

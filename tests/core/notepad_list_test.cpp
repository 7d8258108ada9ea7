// Lists and histories edited in Notepad: saved as UTF-8 (with or without its
// byte-order mark) or as UTF-16, records typed without quotes. Every record
// whose folder exists is read, listed and kept; the next write puts code
// page 932 back.
#include <vector>

#include "core/history.h"
#include "core/record_file.h"
#include "core_fixture.h"

namespace tavrin::test {
namespace {

// The tests' own encoders, through the system's converter.
std::string Utf8(const std::wstring& text) {
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::string Utf16(const std::wstring& text, bool big_endian) {
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (const wchar_t c : text) {
    const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
    out += big_endian ? hi : lo;
    out += big_endian ? lo : hi;
  }
  return out;
}

class Notepad_List : public Core_Test {
 protected:
  void SetUp() override {
    Core_Test::SetUp();
    for (const wchar_t* name : {L"写真, 2019", L"資料・表", L"ﾃｽﾄ ﾌｫﾙﾀﾞ", L"plain"})
      folders_.push_back(Cut_Before_Marker(t_.Make(name + std::wstring(kDisguise_Suffix))));
  }
  // Every folder as the CP932 list holds it, in order.
  std::string Cp932_List() const {
    std::string out;
    for (const std::wstring& f : folders_) out += Record_Line(f);
    return out;
  }
  // The folders as lines of text: quoted, but the first one (with its comma)
  // typed without quotes, as a hand-edited line would be.
  std::wstring Lines() const {
    std::wstring out;
    for (size_t i = 0; i < folders_.size(); ++i)
      out += (i == 0 ? folders_[i] : L"\"" + folders_[i] + L"\"") + L"\r\n";
    return out;
  }
  Temp_Folder t_;
  std::vector<std::wstring> folders_;
};

TEST_F(Notepad_List, Every_Encoding_Is_Read_Listed_Kept_And_Written_Back_In_Code_Page_932) {
  const std::wstring missing = t_.Path() + L"\\消えた";  // removed by the rewrite
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + Utf8(Lines() + L"\"" + missing + L"\"\r\n")},
      {"UTF-16 LE", Utf16(Lines() + L"\"" + missing + L"\"\r\n", false)},
      {"UTF-16 BE", Utf16(Lines() + L"\"" + missing + L"\"", true)},
      // Without a mark: records in UTF-8 among records in code page 932.
      {"UTF-8 without its mark, mixed",
       Utf8(folders_[0]) + "\r\n" + Record_Line(folders_[1]) + "\"" + Utf8(folders_[2]) + "\"\n" +
           Utf8(L"\"" + folders_[3] + L"\"") + "\r\n" + Utf8(L"\"" + missing + L"\"")},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    Write_Bytes(Test_Files().list, f.bytes);
    EXPECT_EQ(Listed_Folders(Test_Files()), folders_);
    EXPECT_EQ(Remove_ListEntry(Test_Files(), missing), Rewrite_Result::Rewritten);
    EXPECT_EQ(List_Bytes(), Cp932_List());
    EXPECT_EQ(Listed_Folders(Test_Files()), folders_);
  }
}

TEST_F(Notepad_List, A_Utf8_Record_Is_Released_And_Removed) {
  // Saved as UTF-8 without a mark: the record of a Japanese folder is
  // released from the main window; its record goes, the others stay.
  Write_Bytes(Test_Files().list, "\"" + Utf8(folders_[1]) + "\"\r\n" + Record_Line(folders_[3]));
  ASSERT_EQ(Listed_Folders(Test_Files()), (std::vector<std::wstring>{folders_[1], folders_[3]}));
  EXPECT_EQ(Release_Listed(Test_Files(), folders_[1]), kRelease_Renamed);
  EXPECT_TRUE(Exists(folders_[1]));
  EXPECT_EQ(List_Bytes(), Record_Line(folders_[3]));
}

TEST_F(Notepad_List, An_Append_To_A_Marked_File_Writes_It_All_In_Code_Page_932) {
  const std::wstring added = t_.Make(L"追加");
  for (const bool big_endian : {false, true}) {
    SCOPED_TRACE(big_endian ? "UTF-16 BE" : "UTF-16 LE");
    Write_Bytes(Test_Files().list, Utf16(Lines(), big_endian));
    ASSERT_EQ(Disguise_Folder(Test_Files(), added), Disguise_Result::Disguised);
    EXPECT_EQ(List_Bytes(), Cp932_List() + Record_Line(added));
    EXPECT_FALSE(Exists(Test_Files().list + L".tmp"));
    ASSERT_TRUE(::MoveFileW(Disguised(added).c_str(), added.c_str()));
  }
  // The history too: its folders are the plain ones.
  std::vector<std::wstring> plain;
  std::wstring lines;
  for (const std::wstring& f : folders_) {
    plain.push_back(Disguised(f));
    lines += L"\"" + Disguised(f) + L"\"\r\n";
  }
  Write_Bytes(Test_Files().history, "\xEF\xBB\xBF" + Utf8(lines));
  EXPECT_EQ(Existing_History(Test_Files()), plain);
  Add_History(Test_Files(), plain[1]);  // already there: nothing written
  EXPECT_EQ(Read_Bytes(Test_Files().history), "\xEF\xBB\xBF" + Utf8(lines));
  Add_History(Test_Files(), added);
  std::string expected;
  for (const std::wstring& p : plain) expected += Record_Line(p);
  EXPECT_EQ(Read_Bytes(Test_Files().history), expected + Record_Line(added));
  plain.push_back(added);
  EXPECT_EQ(Existing_History(Test_Files()), plain);
}

// Bytes that read both ways, C3 A9: "ﾃｩ" in code page 932, "é" in UTF-8.
// The UTF-8 reading wins only when its folder is there and the code page's
// is not; with both folders there the code page's reading stands.
TEST_F(Notepad_List, A_Record_Read_Both_Ways_Goes_By_The_Code_Page_Unless_Only_Its_Utf8_Folder_Exists) {
  const std::wstring cp932_reading = t_.Path() + L"\\\uFF83\uFF69";  // ﾃｩ
  const std::wstring utf8_reading = t_.Path() + L"\\\u00e9";           // é
  ASSERT_EQ(Cp932(cp932_reading), Cp932(t_.Path()) + "\\\xC3\xA9");
  const std::string line = "\"" + Cp932(t_.Path()) + "\\\xC3\xA9\"\r\n";
  const struct {
    bool cp932_there, utf8_there;
    std::vector<std::wstring> listed;
  } cases[] = {
      {true, true, {cp932_reading}},
      {false, true, {utf8_reading}},
      {true, false, {cp932_reading}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    for (const auto& [there, path] : {std::pair{c.cp932_there, cp932_reading}, std::pair{c.utf8_there, utf8_reading}}) {
      if (there) {
        ASSERT_TRUE(::CreateDirectoryW(Disguised(path).c_str(), nullptr));
      }
    }
    Write_Bytes(Test_Files().list, line);
    EXPECT_EQ(Listed_Folders(Test_Files()), c.listed);
    Remove_Tree(Disguised(cp932_reading));
    Remove_Tree(Disguised(utf8_reading));
  }
}

TEST(Record_Reading, Unquoted_Lines_Are_Whole_Paths_And_Undecodable_Ones_Keep_Their_Bytes) {
  const auto records = Parse_Records(Cp932(L"  C:\\写真, 2019 ") + "\r\n" + "C:\\a,b,c\r\n" + "\"C:\\x\",tail\r\n" +
                                     "C:\\bad\x83\r\n");
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].text, std::optional<std::wstring>(L"C:\\写真, 2019"));
  EXPECT_EQ(records[0].raw, Cp932(L"C:\\写真, 2019"));
  EXPECT_EQ(records[1].text, std::optional<std::wstring>(L"C:\\a,b,c"));
  EXPECT_EQ(records[2].text, std::optional<std::wstring>(L"C:\\x"));
  EXPECT_EQ(records[3].text, std::nullopt);
  EXPECT_EQ(records[3].raw, "C:\\bad\x83");
  // A lone surrogate in a UTF-16 file: no text, but bytes that keep it.
  const auto wide = Parse_Records(Utf16(std::wstring{L'C', L':', L'\\', static_cast<wchar_t>(0xD800)} + L"\r\nD", false));
  ASSERT_EQ(wide.size(), 2u);
  EXPECT_EQ(wide[0].text, std::nullopt);
  EXPECT_EQ(wide[0].raw, "C:\\\xED\xA0\x80");
  EXPECT_EQ(wide[1].text, std::optional<std::wstring>(L"D"));
}

}  // namespace
}  // namespace tavrin::test

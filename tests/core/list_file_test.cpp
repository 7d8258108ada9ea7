// What the disguise, the releases and the rewrite leave in C:\5_TavrFL.dat,
// byte for byte in CP932, and on the real folders.
#include <algorithm>
#include <vector>

#include "core/record_file.h"
#include "core_fixture.h"
#include "shared/handles.h"
#include "shared/text.h"

namespace tavrin::test {
namespace {

using List_File = Core_Test;

// The record holds the plain path, while the folder on disk takes the disguised one, so a later
// release can find its way back from the list alone.
TEST_F(List_File, DisguiseAppendsRecordThenRenames) {
  Temp_Folder t;
  const std::wstring kana = t.Make(L"ﾃｽﾄ ﾌｫﾙﾀﾞ");
  const std::wstring kanji = t.Make(L"資料・表");
  // The list starts out missing, so the first disguise has to create it and the second one
  // appends.
  ASSERT_FALSE(Has_File(Test_Files().list));

  EXPECT_EQ(Disguise_Folder(Test_Files(), kana), Disguise_Result::Disguised);
  EXPECT_EQ(List_Bytes(), Record_Line(kana));
  EXPECT_FALSE(Exists(kana));
  EXPECT_TRUE(Exists(Disguised(kana)));
  // Half-width katakana are single bytes in CP932.
  EXPECT_NE(List_Bytes().find("\xC3\xBD\xC4 \xCC\xAB\xD9\xC0\xDE"), std::string::npos);

  EXPECT_EQ(Disguise_Folder(Test_Files(), kanji), Disguise_Result::Disguised);
  EXPECT_EQ(List_Bytes(), Record_Line(kana) + Record_Line(kanji));
  EXPECT_EQ(Listed_Folders(Test_Files()), (std::vector<std::wstring>{kana, kanji}));
}

TEST_F(List_File, DisguiseOntoAnExistingNameKeepsTheRecord) {
  Temp_Folder t;
  const std::wstring data = t.Make(L"Data");
  // Takes the target name in advance, so the rename fails after the record has already been
  // written.
  t.Make(L"Data" + std::wstring(kDisguise_Suffix));
  EXPECT_EQ(Disguise_Folder(Test_Files(), data), Disguise_Result::Rename_Failed);
  EXPECT_TRUE(Exists(data));
  // The record goes in before the rename and is not taken back when the rename fails. A listed
  // path therefore does not prove that this call disguised the folder.
  EXPECT_EQ(List_Bytes(), Record_Line(data));
}

TEST_F(List_File, RecordThatCannotBeWrittenMeansNoRename) {
  Temp_Folder t;
  // Not in CP932: never written, never renamed.
  const std::wstring foreign = t.Make(L"caf\u00e9");
  ASSERT_TRUE(Exists(foreign));
  EXPECT_EQ(Disguise_Folder(Test_Files(), foreign), Disguise_Result::Record_Failed);
  EXPECT_TRUE(Exists(foreign));
  // The path is refused before the file is touched: not even an empty list is left behind.
  EXPECT_FALSE(Has_File(Test_Files().list));

  // A list file that cannot be opened for appending.
  const std::wstring data = t.Make(L"データ");
  // The file must exist first, because the open below uses OPEN_EXISTING.
  Write_Bytes(Test_Files().list, "");
  {
    // Share mode 0 makes every other open of the list fail while this handle lives. The inner
    // block closes it before List_Bytes reads the file again.
    File_Handle hold(::CreateFileW(Test_Files().list.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(hold);
    EXPECT_EQ(Disguise_Folder(Test_Files(), data), Disguise_Result::Record_Failed);
  }
  EXPECT_TRUE(Exists(data));
  EXPECT_EQ(List_Bytes(), "");
}

TEST_F(List_File, AppendAfterALastLineWithoutLineEnd) {
  Temp_Folder t;
  const std::wstring data = t.Make(L"Data");
  // This last line has no CR LF. The append has to supply one first, or the old and new records
  // would run together on one line.
  Write_Bytes(Test_Files().list, "\"C:\\old\"");
  EXPECT_EQ(Disguise_Folder(Test_Files(), data), Disguise_Result::Disguised);
  EXPECT_EQ(List_Bytes(), "\"C:\\old\"\r\n" + Record_Line(data));
}

TEST_F(List_File, ReleaseListedRenamesOnceAndRemovesEveryEqualRecord) {
  Temp_Folder t;
  const std::wstring a = t.Make(L"ﾃｽﾄ");
  const std::wstring b = t.Make(L"漢字");
  ASSERT_EQ(Disguise_Folder(Test_Files(), a), Disguise_Result::Disguised);
  ASSERT_EQ(Disguise_Folder(Test_Files(), b), Disguise_Result::Disguised);
  // Equal records stand on both sides of another one: a, b, a. One release of a must drop the
  // first and third and leave b.
  Write_Bytes(Test_Files().list, Record_Line(a) + Record_Line(b) + Record_Line(a));
  EXPECT_EQ(Listed_Folders(Test_Files()), (std::vector<std::wstring>{a, b, a}));

  EXPECT_EQ(Release_Listed(Test_Files(), a), kRelease_Renamed);
  EXPECT_TRUE(Exists(a));
  EXPECT_FALSE(Exists(Disguised(a)));
  EXPECT_EQ(List_Bytes(), Record_Line(b));

  EXPECT_EQ(Release_Listed(Test_Files(), b), kRelease_Renamed);
  // Removing the last record leaves a list of zero bytes; the file itself is not deleted.
  EXPECT_TRUE(Has_File(Test_Files().list));
  EXPECT_EQ(List_Bytes(), "");
}

TEST_F(List_File, ReleaseListedWhoseRenameFailsKeepsTheRecords) {
  Temp_Folder t;
  const std::wstring a = t.Make(L"A");
  ASSERT_EQ(Disguise_Folder(Test_Files(), a), Disguise_Result::Disguised);
  t.Make(L"A");  // the plain name is taken again
  // Two equal records, so that removing just one of them would show too. Dropping them after a
  // failed rename would leave a disguised folder that the list no longer knows.
  const std::string before = Record_Line(a) + Record_Line(a);
  Write_Bytes(Test_Files().list, before);
  EXPECT_EQ(Release_Listed(Test_Files(), a), kRelease_Found);
  EXPECT_TRUE(Exists(Disguised(a)));
  EXPECT_EQ(List_Bytes(), before);
}

TEST_F(List_File, ReleaseListedWithEmptyOrMissingList) {
  Temp_Folder t;
  // The disguised folder is really there, but no record names it. Release_Listed goes by the list,
  // not by the disk, and so leaves it alone.
  const std::wstring a = t.Make(L"A" + std::wstring(kDisguise_Suffix));
  const std::wstring plain = Cut_Before_Marker(a);
  EXPECT_EQ(Release_Listed(Test_Files(), plain), kRelease_Nothing);
  EXPECT_FALSE(Has_File(Test_Files().list));
  Write_Bytes(Test_Files().list, "");
  EXPECT_EQ(Release_Listed(Test_Files(), plain), kRelease_Nothing);
  EXPECT_TRUE(Exists(a));
  EXPECT_EQ(List_Bytes(), "");
  EXPECT_TRUE(Listed_Folders(Test_Files()).empty());
}

TEST_F(List_File, RemoveListEntryRewritesByteExactly) {
  Temp_Folder t;
  const std::wstring gone = L"C:\\ﾃｽﾄ\\消す";
  // CR-only, LF-only, a line without quotes (read whole, commas included,
  // and quoted on the way back), invalid Shift-JIS, a blank line and a last
  // line without CR LF: every other record goes back unchanged.
  const std::string invalid = "C:\\bad\x83";
  const std::string kanji = Cp932(L"C:\\資料");
  // Eight lines go in: two are the record to remove and one is blank, so five records come out,
  // each quoted and ended by CR LF. The blanks before the bare path are dropped.
  const std::string before = Record_Line(gone) + "\"C:\\cr\"\r" + "\"C:\\lf\"\n" + "  C:\\bare , rest\r\n" + "\"" +
                             invalid + "\"\r\n" + "\r\n" + Record_Line(gone) + "\"" + kanji + "\"";
  const std::string after =
      "\"C:\\cr\"\r\n\"C:\\lf\"\r\n\"C:\\bare , rest\"\r\n\"" + invalid + "\"\r\n\"" + kanji + "\"\r\n";
  Write_Bytes(Test_Files().list, before);
  EXPECT_EQ(Remove_ListEntry(Test_Files(), gone), Rewrite_Result::Rewritten);
  EXPECT_EQ(List_Bytes(), after);
  EXPECT_FALSE(Exists(Test_Files().list_temp));

  // A path that matches nothing still counts as a rewrite. The bytes stay equal because the first
  // pass already put every line in its final form.
  EXPECT_EQ(Remove_ListEntry(Test_Files(), L"C:\\none"), Rewrite_Result::Rewritten);
  EXPECT_EQ(List_Bytes(), after);
}

TEST_F(List_File, RemoveListEntryWithoutListDoesNothing) {
  EXPECT_EQ(Remove_ListEntry(Test_Files(), L"C:\\A"), Rewrite_Result::No_List);
  EXPECT_FALSE(Exists(Test_Files().list));
  EXPECT_FALSE(Exists(Test_Files().list_temp));
  // An empty list is not a missing one: it is rewritten as empty, where the call above reported
  // No_List and created nothing.
  Write_Bytes(Test_Files().list, "");
  EXPECT_EQ(Remove_ListEntry(Test_Files(), L"C:\\A"), Rewrite_Result::Rewritten);
  EXPECT_TRUE(Has_File(Test_Files().list));
  EXPECT_EQ(List_Bytes(), "");
}

TEST_F(List_File, ListedFoldersShowsOnlyExistingDisguisedFolders) {
  Temp_Folder t;
  const std::wstring there = t.Make(L"there" + std::wstring(kDisguise_Suffix));
  const std::wstring a = Cut_Before_Marker(there);
  // Exists only under its plain name, so its record is valid but not shown.
  const std::wstring plain_only = t.Make(L"plain");
  const std::wstring hidden = t.Make(L"hid" + std::wstring(kDisguise_Suffix));
  Attribute_Guard g(hidden, FILE_ATTRIBUTE_HIDDEN);
  // Of five records, the second and fifth are shown: the others are not disguised, hidden or
  // absent. Equal records are not merged, hence a twice.
  const std::string bytes = Record_Line(plain_only) + Record_Line(a) + Record_Line(Cut_Before_Marker(hidden)) +
                            Record_Line(L"C:\\nowhere") + Record_Line(a);
  Write_Bytes(Test_Files().list, bytes);
  EXPECT_EQ(Listed_Folders(Test_Files()), (std::vector<std::wstring>{a, a}));
  // Listing only filters what is shown; the records it passes over stay in the file.
  EXPECT_EQ(List_Bytes(), bytes);
}

// The list is kept in memory between its reads, and still every read goes
// by the file: one edited on disk between the fill and the release (the
// same size, its time put back) is the one released from and shown.
TEST_F(List_File, AListEditedOnDiskBetweenTheFillAndTheReleaseIsHonoured) {
  Temp_Folder t;
  std::vector<std::wstring> f;
  for (const wchar_t* name : {L"資料1", L"資料2", L"資料3", L"資料4"})
    f.push_back(Cut_Before_Marker(t.Make(name + std::wstring(kDisguise_Suffix))));
  Write_Bytes(Test_Files().list, Record_Line(f[0]) + Record_Line(f[1]) + Record_Line(f[2]));
  FILETIME written{};
  {
    File_Handle h(::CreateFileW(Test_Files().list.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(h && ::GetFileTime(h.Get(), nullptr, nullptr, &written));
  }
  EXPECT_EQ(Listed_Folders(Test_Files()), (std::vector<std::wstring>{f[0], f[1], f[2]}));

  Write_Bytes(Test_Files().list, Record_Line(f[0]) + Record_Line(f[3]) + Record_Line(f[2]));
  {
    File_Handle h(::CreateFileW(Test_Files().list.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(h && ::SetFileTime(h.Get(), nullptr, nullptr, &written));
  }
  EXPECT_EQ(Release_Listed(Test_Files(), f[1]), kRelease_Nothing);
  EXPECT_TRUE(Exists(Disguised(f[1])));
  EXPECT_EQ(Release_Listed(Test_Files(), f[3]), kRelease_Renamed);
  EXPECT_TRUE(Exists(f[3]));
  EXPECT_EQ(List_Bytes(), Record_Line(f[0]) + Record_Line(f[2]));
  EXPECT_EQ(Listed_Folders(Test_Files()), (std::vector<std::wstring>{f[0], f[2]}));
}

// After a release the list shows what a fresh read of the file gives, in
// every encoding the file may come in: the records kept from the release's
// own rewrite only where the file reads back as it was written.
TEST_F(List_File, TheListAfterAReleaseIsWhatAFreshReadGives) {
  Temp_Folder t;
  const std::wstring gone = Cut_Before_Marker(t.Make(L"消す" + std::wstring(kDisguise_Suffix)));
  const std::wstring stays = Cut_Before_Marker(t.Make(L"残す" + std::wstring(kDisguise_Suffix)));
  // "ﾃｽ" in code page 932 reads in UTF-8 too ("ý"), so once a file marked
  // UTF-8 is written back in the code page its folder decides. "日本" in
  // UTF-8 reads in code page 932 too, as other characters: its folder
  // decides. "あ" in UTF-8 is no code page 932 text: it is converted.
  const std::wstring half_width = Cut_Before_Marker(t.Make(L"ﾃｽ" + std::wstring(kDisguise_Suffix)));
  t.Make(L"日本" + std::wstring(kDisguise_Suffix));
  t.Make(L"あ" + std::wstring(kDisguise_Suffix));
  const auto utf8_line = [](const std::wstring& path) { return "\"" + To_Utf8(path).value_or("?") + "\"\r\n"; };
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"code page 932", Record_Line(gone) + Record_Line(stays)},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8_line(gone) + utf8_line(stays) + utf8_line(half_width)},
      {"UTF-8 read two ways", Record_Line(gone) + utf8_line(t.Path() + L"\\日本") + Record_Line(stays)},
      {"UTF-8 converted", Record_Line(gone) + utf8_line(t.Path() + L"\\あ") + Record_Line(stays)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write_Bytes(Test_Files().list, c.bytes);
    ASSERT_FALSE(Listed_Folders(Test_Files()).empty());
    ASSERT_EQ(Release_Listed(Test_Files(), gone), kRelease_Renamed);
    const auto fresh = Read_Record_File(Test_Files().list, Disguised_Exists);
    const auto kept = Read_Records_Kept(Test_Files().list, Disguised_Exists);
    ASSERT_TRUE(fresh && kept);
    ASSERT_EQ((*kept)->size(), fresh->size());
    std::vector<std::wstring> shown;
    for (size_t i = 0; i < fresh->size(); ++i) {
      EXPECT_EQ((**kept)[i].raw, (*fresh)[i].raw) << i;
      EXPECT_EQ((**kept)[i].text, (*fresh)[i].text) << i;
      EXPECT_EQ((**kept)[i].other, (*fresh)[i].other) << i;
      if ((*fresh)[i].text && Exists(Disguised(*(*fresh)[i].text))) shown.push_back(*(*fresh)[i].text);
    }
    EXPECT_EQ(Listed_Folders(Test_Files()), shown);
    EXPECT_NE(std::find(shown.begin(), shown.end(), stays), shown.end());
    ASSERT_TRUE(::MoveFileW(gone.c_str(), Disguised(gone).c_str()));
  }
}

}  // namespace
}  // namespace tavrin::test

// The volume of each listed folder, kept beside the list: the file's lines,
// what a damaged or missing file costs (nothing), and how the records regain
// their volumes on the prefix's real drive C.
#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

#include "core/record_file.h"
#include "core/release_all.h"
#include "core/volumes.h"
#include "core_fixture.h"
#include "shared/handles.h"
#include "shared/system_error.h"

namespace tavrin::test {
namespace {

using Volumes = Core_Test;

std::string Volume_Bytes() { return Read_Bytes(Volume_File(Test_Files())); }

// Gives the serial as the volume file writes it: capitals, padded to eight digits, so 7 becomes
// 00000007.
std::wstring Hex(DWORD value) {
  wchar_t text[16];
  std::swprintf(text, 16, L"%08lX", static_cast<unsigned long>(value));
  return text;
}

// Joins both halves of the file time into one number that can be compared. The high half is
// widened to 64 bits before the shift, as shifting a 32-bit value by 32 is undefined. Returns 0 if
// the file can't be queried.
std::uint64_t Write_Time(const std::wstring& file) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) return 0;
  return std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32 | data.ftLastWriteTime.dwLowDateTime;
}

// Puts the file's last write a year back; returns that time as Write_Time reads it.
std::uint64_t Set_Old_Write_Time(const std::wstring& file) {
  File_Handle h(::CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  // File times count steps of 100 nanoseconds, 10,000,000 to a second, so a year is 365 * 24 *
  // 3600 * 10,000,000 steps. The ull suffix keeps the product in 64 bits.
  const std::uint64_t old = (std::uint64_t{now.dwHighDateTime} << 32 | now.dwLowDateTime) - 365ull * 24 * 3600 * 10000000;
  const FILETIME ft{static_cast<DWORD>(old), static_cast<DWORD>(old >> 32)};
  // The null arguments leave the creation and last access times as they are.
  if (!h || !::SetFileTime(h.Get(), nullptr, nullptr, &ft)) return 0;
  // The time is read back and not taken from the computed value, because a file system may store
  // it more coarsely; the caller compares it with a later reading of the same kind.
  return Write_Time(file);
}

TEST_F(Volumes, ALineReadsOnlyInItsOwnForm) {
  const struct {
    std::string line;
    bool reads;
  } cases[] = {
      {"\"E:\\Photos\",\"E:\\\",1A2B3C4D", true},
      {"\"E:\\Photos\",\"e:\\\",1a2b3c4d", true},                 // the root in another case, hex in small letters
      {"\"C:\\mnt\\usb\\Photos\",\"C:\\mnt\\usb\\\",0", true},   // a mount point's root
      {"\"E:\\a,b\",\"E:\\\",FFFFFFFF", true},                     // a comma inside the path
      {"\"E:\\Photos\",\"F:\\\",1A2B3C4D", false},                 // the root is not the path's
      {"\"E:\\Photos\",\"E:\",1A2B3C4D", false},                   // a root without its backslash
      {"\"E:\\Photos\",\"E:\\\",1A2B3C4D5", false},                // nine digits
      {"\"E:\\Photos\",\"E:\\\",", false},
      {"\"E:\\Photos\",\"E:\\\",12G4", false},
      {"\"E:\\Photos\",\"E:\\\"", false},
      {"\"E:\\Photos\"", false},
      {"E:\\Photos,E:\\,1A2B3C4D", false},
      {"\"E:\\Photos,\"E:\\\",1A2B3C4D", false},
      {"", false},
      {"\xFF\xFE\x00\x01", false},
  };
  // Each line is parsed alone, so a line that reads gives a map of one entry and a refused one
  // gives an empty map, not an error.
  for (const auto& c : cases) {
    const Volume_Map map = Parse_Volumes(c.line + "\r\n");
    EXPECT_EQ(map.size(), c.reads ? 1u : 0u) << c.line;
  }
  // No line end this time: a last line without CR LF still reads. The root stays in the letter
  // case it was written in, while the hex digits give the same number in either case.
  const Volume_Map map = Parse_Volumes("\"E:\\Photos\",\"e:\\\",1a2b3c4d");
  ASSERT_EQ(map.count(L"E:\\Photos"), 1u);
  EXPECT_EQ(map.at(L"E:\\Photos"), (Volume_Place{L"e:\\", 0x1A2B3C4D}));
}

TEST_F(Volumes, TheFileKeepsOnlyListedPathsAndReadsBackAsWritten) {
  const Volume_Map map{{L"E:\\写真", {L"E:\\", 0x1A2B3C4D}},
                       {L"C:\\mnt\\usb\\資料", {L"C:\\mnt\\usb\\", 7}},
                       {L"E:\\released", {L"E:\\", 0x1A2B3C4D}}};
  // The third argument is the list's paths. One is named twice and must give one line; the
  // released folder is not among them and must be dropped, though the map still holds it.
  ASSERT_TRUE(Write_Volumes(Test_Files(), map, {L"E:\\写真", L"C:\\mnt\\usb\\資料", L"E:\\写真"}));
  EXPECT_EQ(Volume_Bytes(), Cp932(L"\"E:\\写真\",\"E:\\\",1A2B3C4D\r\n\"C:\\mnt\\usb\\資料\",\"C:\\mnt\\usb\\\",00000007\r\n"));
  EXPECT_FALSE(Has_File(Volume_Temp_File(Test_Files())));
  Volume_Map expected = map;
  expected.erase(L"E:\\released");
  EXPECT_EQ(Read_Volumes(Test_Files()), expected);
}

TEST_F(Volumes, ADamagedOrMissingVolumeFileLosesNothingAndTheRecordsRegainIt) {
  Temp_Folder t;
  const std::wstring a = t.Make(L"ﾌｫﾙﾀﾞ A");
  const std::wstring b = t.Make(L"deeper\\B");
  const std::wstring gone = t.Path() + L"\\gone";
  // Renamed directly and not through Disguise_Folder, which would write a list record and a volume
  // entry of its own. Each case below sets up both files itself.
  for (const std::wstring& f : {a, b}) ASSERT_TRUE(::MoveFileW(f.c_str(), Disguised(f).c_str()));
  // Four records: one path twice, and one whose folder was never made. The fill must show three
  // entries, leaving out the missing folder but keeping the duplicate, while all four records stay
  // in the file.
  const std::string list = Record_Line(a) + Record_Line(gone) + Record_Line(b) + Record_Line(a);
  const auto serial = Serial_At(L"C:\\");
  ASSERT_TRUE(serial.has_value()) << "drive C answers with its serial";

  // nullopt means no file at all, unlike an empty one. The garbage passes its length, 27, because
  // it holds a zero byte that would otherwise end the string. The wrong serial flips the lowest
  // bit of the real one, so the line is well formed and only its number disagrees with the drive.
  const struct {
    const char* what;
    std::optional<std::string> volumes;
  } cases[] = {
      {"missing", std::nullopt},
      {"empty", std::string()},
      {"garbage", std::string("\xFF\xFE\x81\x00 not a volume file \x9F\r\n\"", 27)},
      {"cut short", Cp932(L"\"" + a + L"\",\"C:")},
      {"a wrong serial", Cp932(L"\"" + a + L"\",\"C:\\\"," + Hex(*serial ^ 1u) + L"\r\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write_Bytes(Test_Files().list, list);
    // The round before left a complete volume file, which would hide the missing-file case.
    Delete_File(Volume_File(Test_Files()));
    if (c.volumes) Write_Bytes(Volume_File(Test_Files()), *c.volumes);
    // Asking for the listed folders is also what repairs the volume file, so this call must come
    // before Read_Volumes below.
    EXPECT_EQ(Listed_Folders(Test_Files()), (std::vector<std::wstring>{a, b, a}));
    EXPECT_EQ(List_Bytes(), list) << "the list keeps its records and its format";
    const Volume_Map regained = Read_Volumes(Test_Files());
    // Two entries for three listed folders, as the map has one per path. The missing folder gets
    // none.
    EXPECT_EQ(regained, (Volume_Map{{a, {L"C:\\", *serial}}, {b, {L"C:\\", *serial}}}));
    // Known now: the next fill writes nothing (a rewrite would be a new
    // file, written now).
    const std::uint64_t old_time = Set_Old_Write_Time(Volume_File(Test_Files()));
    EXPECT_EQ(Listed_Folders(Test_Files()).size(), 3u);
    // With the stamp a year back, even a write within the same clock tick as the first fill would
    // change it.
    EXPECT_EQ(Write_Time(Volume_File(Test_Files())), old_time);
  }
}

TEST_F(Volumes, ADisguiseKeepsItsFoldersVolumeAlsoWhenTheRenameFails) {
  Temp_Folder t;
  const std::wstring a = t.Make(L"甲");
  const std::wstring b = t.Make(L"乙");
  // A folder already stands at the second folder's disguised name, so that rename must fail while
  // its record and volume can still be written.
  t.Make(L"乙" + std::wstring(kDisguise_Suffix));  // the disguised name is taken
  const auto serial = Serial_At(L"C:\\");
  ASSERT_TRUE(serial.has_value());
  EXPECT_EQ(Disguise_Folder(Test_Files(), a), Disguise_Result::Disguised);
  EXPECT_EQ(Disguise_Folder(Test_Files(), b), Disguise_Result::Rename_Failed);
  EXPECT_EQ(Read_Volumes(Test_Files()), (Volume_Map{{a, {L"C:\\", *serial}}, {b, {L"C:\\", *serial}}}));
  // The failed rename doesn't take the second record back: list and volume file both name the
  // folder, in step with each other.
  EXPECT_EQ(List_Bytes(), Record_Line(a) + Record_Line(b));
}

TEST_F(Volumes, AFolderMovesToTheSamePathBelowAnotherRoot) {
  EXPECT_EQ(Moved_Path(L"E:\\写真\\2019", L"E:\\", L"F:\\"), L"F:\\写真\\2019");
  EXPECT_EQ(Moved_Path(L"e:\\写真", L"E:\\", L"C:\\mnt\\usb\\"), L"C:\\mnt\\usb\\写真");
  EXPECT_EQ(Moved_Path(L"C:\\mnt\\usb\\写真", L"C:\\mnt\\usb\\", L"G:\\"), L"G:\\写真");
  EXPECT_EQ(Moved_Path(L"D:\\写真", L"E:\\", L"F:\\"), std::nullopt);
  EXPECT_EQ(Letter_Changed_Text({{L"E:\\写真", L"F:\\写真"}}),
            L"ﾄﾞﾗｲﾌﾞ名が変わった偽装ﾌｫﾙﾀﾞの記録を直しました。\rE:\\写真\r  → F:\\写真");
}

// Where a record's folder is found decides whether it follows: the volumes
// are given (Wine's drives do not change while it runs), the folders are
// real ones, each drive's root a folder of its own as a mount point's is.
// The record E\写真 was disguised on the volume of serial 0xA.
TEST_F(Volumes, ARecordFollowsOnlyTheOnePlaceOfItsOwnVolumeThatHoldsItsFolder) {
  constexpr DWORD kOwn = 0xA, kOther = 0xB;
  const struct {
    const char* what;
    std::vector<std::pair<const wchar_t*, DWORD>> mounted;  // root folder, serial
    std::vector<const wchar_t*> holding;                    // roots whose folder is disguised there
    const wchar_t* moved_to;                                // nullptr: the record stays
    std::vector<const wchar_t*> shown;
    bool told_twice;
  } cases[] = {
      {"its volume under another root", {{L"F", kOwn}}, {L"F"}, L"F", {L"F"}, false},
      {"its volume and a clone, one of them holding it", {{L"F", kOwn}, {L"G", kOwn}}, {L"G"}, L"G", {L"G"}, false},
      {"its volume and a clone, both holding it", {{L"F", kOwn}, {L"G", kOwn}}, {L"F", L"G"}, nullptr, {L"F", L"G"}, true},
      {"another volume holding one at its root, its own away", {{L"E", kOther}}, {L"E"}, nullptr, {L"E"}, false},
      {"another volume holding one at another root, its own away", {{L"F", kOther}}, {L"F"}, nullptr, {}, false},
      {"another volume holding one at its root, its own elsewhere holding it", {{L"E", kOther}, {L"F", kOwn}},
       {L"E", L"F"}, nullptr, {L"F", L"E"}, true},
      {"its volume at its root without it, a clone elsewhere holding it", {{L"E", kOwn}, {L"F", kOwn}}, {L"F"},
       nullptr, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Temp_Folder t;
    const auto root = [&t](const wchar_t* name) { return t.Path() + L"\\" + name + L"\\"; };
    const auto folder = [&](const wchar_t* name) { return root(name) + L"写真"; };
    for (const wchar_t* name : {L"E", L"F", L"G"}) t.Make(name);
    for (const wchar_t* name : c.holding) t.Make(std::wstring(name) + L"\\写真" + std::wstring(kDisguise_Suffix));
    const std::wstring record = folder(L"E");
    Write_Bytes(Test_Files().list, Record_Line(record));
    ASSERT_TRUE(Write_Volumes(Test_Files(), {{record, {root(L"E"), kOwn}}}, {record}));
    const std::string volumes_before = Volume_Bytes();
    std::vector<Volume_Place> places;
    for (const auto& [name, serial] : c.mounted) places.push_back({root(name), serial});

    std::vector<std::wstring> told;
    const auto tell = [&told](const std::wstring& notice) { told.push_back(notice); };
    Mounted_Volumes mounted(places);
    const auto records = Read_Record_File(Test_Files().list, Disguised_Exists);
    ASSERT_TRUE(records.has_value());
    const std::vector<std::wstring> shown = Listed_With_Volumes(Test_Files(), *records, tell, mounted);

    std::vector<std::wstring> expected;
    for (const wchar_t* name : c.shown) expected.push_back(folder(name));
    EXPECT_EQ(shown, expected);
    if (c.moved_to) {
      EXPECT_EQ(List_Bytes(), Record_Line(folder(c.moved_to)));
      EXPECT_EQ(told, (std::vector<std::wstring>{Letter_Changed_Text({{record, folder(c.moved_to)}})}));
      EXPECT_EQ(Read_Volumes(Test_Files()), (Volume_Map{{folder(c.moved_to), {root(c.moved_to), kOwn}}}));
      continue;
    }
    EXPECT_EQ(List_Bytes(), Record_Line(record)) << "no record moved";
    if (!c.told_twice) {
      EXPECT_EQ(told, std::vector<std::wstring>{}) << "no notice";
      continue;
    }
    EXPECT_EQ(Volume_Bytes(), volumes_before) << "the record keeps its own volume";
    EXPECT_EQ(told, (std::vector<std::wstring>{Found_Twice_Text({{record, expected}})}));
    // Each place is one the list releases, the record kept while another
    // place holds its folder; only the record's own path is its own line.
    for (const std::wstring& place : expected) {
      const auto at = Record_Shown_At(Test_Files(), *records, place, mounted);
      if (place == record) {
        EXPECT_FALSE(at.has_value());
      } else {
        ASSERT_TRUE(at.has_value()) << Cp932(place);
        EXPECT_EQ(at->record, record);
        EXPECT_FALSE(at->only_place);
      }
    }
    // The release of the record's own path keeps the record while its own
    // volume holds the folder elsewhere.
    EXPECT_EQ(Held_Elsewhere(Test_Files(), record, mounted), expected.back() == record);
    // Told once: the list is filled again after every disguise and release.
    told.clear();
    EXPECT_EQ(Listed_With_Volumes(Test_Files(), *records, tell, mounted), expected);
    EXPECT_EQ(told, std::vector<std::wstring>{});
    EXPECT_EQ(List_Bytes(), Record_Line(record));
  }
}

// One of the two places released by hand: the other is the folder's only
// place now, where the list follows it.
TEST_F(Volumes, AFolderFoundTwiceIsFollowedOnceOnePlaceIsReleased) {
  Temp_Folder t;
  const std::wstring e = t.Make(L"E") + L"\\", f = t.Make(L"F") + L"\\", g = t.Make(L"G") + L"\\";
  const std::wstring record = e + L"資料";
  for (const std::wstring& r : {f, g}) t.Make(r.substr(t.Path().size() + 1) + L"資料" + std::wstring(kDisguise_Suffix));
  Write_Bytes(Test_Files().list, Record_Line(record));
  ASSERT_TRUE(Write_Volumes(Test_Files(), {{record, {e, 7}}}, {record}));
  Mounted_Volumes mounted({{f, 7}, {g, 7}});
  const auto records = Read_Record_File(Test_Files().list, Disguised_Exists);
  ASSERT_TRUE(records.has_value());
  EXPECT_EQ(Listed_With_Volumes(Test_Files(), *records, {}, mounted), (std::vector<std::wstring>{f + L"資料", g + L"資料"}));
  ASSERT_TRUE(::MoveFileW(Disguised(f + L"資料").c_str(), (f + L"資料").c_str()));
  const auto at_g = Record_Shown_At(Test_Files(), *records, g + L"資料", mounted);
  ASSERT_TRUE(at_g.has_value());
  EXPECT_TRUE(at_g->only_place);
  EXPECT_FALSE(Record_Shown_At(Test_Files(), *records, f + L"資料", mounted).has_value());
  Mounted_Volumes again({{f, 7}, {g, 7}});
  EXPECT_EQ(Listed_With_Volumes(Test_Files(), *records, {}, again), (std::vector<std::wstring>{g + L"資料"}));
  EXPECT_EQ(List_Bytes(), Record_Line(g + L"資料"));
}

// Three listed folders, one held open by another program: two released, the
// held one told with its path and the system's reason and still listed.
TEST_F(Volumes, ReleaseAllReleasesWhatItCanAndTellsEachFailure) {
  Temp_Folder t;
  std::vector<std::wstring> folders;
  for (const wchar_t* name : {L"一", L"二", L"三"}) {
    folders.push_back(t.Make(name));
    ASSERT_EQ(Disguise_Folder(Test_Files(), folders.back()), Disguise_Result::Disguised);
  }
  // Now four records name three folders. The count of released folders must not count this one
  // twice, and both of its records must go.
  Append_Record(Test_Files().list, folders[0]);  // listed twice: one folder
  // Declared outside the block so that the other process lets go of the folder before the results
  // are checked.
  Release_All_Result result;
  {
    // The hold is on the disguised name, the one the folder has on disk now, so it is the rename
    // back that fails.
    Second_Process_Hold hold(Disguised(folders[1]));
    ASSERT_TRUE(hold.Holding());
    result = Release_All(Test_Files(), Listed_Folders(Test_Files()));
  }
  EXPECT_EQ(result.released, 2u);
  ASSERT_EQ(result.failures.size(), 1u);
  const std::wstring& failure = result.failures[0];
  // rfind with position 0 tests whether the text begins with the path. It has to be fatal, since
  // substr below throws if the text is shorter than the part it skips.
  ASSERT_EQ(failure.rfind(folders[1] + L"\r", 0), 0u) << Cp932(failure);
  const std::wstring reason = failure.substr(folders[1].size() + 1);
  // Which of the two errors the system gives for a held folder is left open; the text must match
  // one of them exactly.
  EXPECT_TRUE(reason == System_Error_Text(ERROR_SHARING_VIOLATION) || reason == System_Error_Text(ERROR_ACCESS_DENIED))
      << Cp932(reason);
  EXPECT_TRUE(Exists(folders[0]) && Exists(folders[2]) && Exists(Disguised(folders[1])));
  // Only the held folder's record is left, so it can be released later; the duplicate record is
  // gone as well.
  EXPECT_EQ(List_Bytes(), Record_Line(folders[1]));
  EXPECT_EQ(Release_All_Notice(result),
            L"2 個のﾌｫﾙﾀﾞの偽装を解除しました。\r解除できなかったﾌｫﾙﾀﾞ : 1 個\r" + failure);
  EXPECT_EQ(Release_All_Question(3), L"一覧の偽装ﾌｫﾙﾀﾞ 3 個の偽装をすべて解除しますか？");
}

}  // namespace
}  // namespace tavrin::test

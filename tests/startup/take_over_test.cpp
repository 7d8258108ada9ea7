// Taking over the files of an earlier version: real files in throwaway
// folders standing for C:\ and the VirtualStore, and a data folder that does
// not exist yet.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "shared/handles.h"
#include "shared/own_path.h"
#include "startup/take_over.h"
#include "support/test_support.h"

namespace tavrin::test {
namespace {

// The bytes of a file, its attributes and its last write time.
struct Snapshot {
  std::string bytes;
  DWORD attrs = INVALID_FILE_ATTRIBUTES;
  ULONGLONG written = 0;
  bool operator==(const Snapshot&) const = default;
};

Snapshot Snap(const std::wstring& path) {
  Snapshot s;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return s;
  s.bytes = Read_Bytes(path);
  s.attrs = data.dwFileAttributes;
  s.written = (ULONGLONG{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
  return s;
}

class Take_Over : public testing::Test {
 protected:
  Temp_Folder root;
  const std::wstring drive_c = root.Make(L"C");
  const std::wstring store = root.Make(L"Local\\VirtualStore");
  // The data folder itself is made by the first copy.
  const Data_Files files = Data_Files_In(root.Path() + L"\\Local\\Tavrin");
  const Data_Files old_c = Data_Files_In(drive_c);
  const Data_Files old_store = Data_Files_In(store);

  std::vector<std::wstring> Places() const { return {drive_c, store}; }

  // Seeds an original, read-only as C:\ is to a standard user.
  static void Seed(const std::wstring& path, const std::string& bytes) {
    Write_Bytes(path, bytes);
    ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  }
  std::vector<Snapshot> Originals() const {
    std::vector<Snapshot> all;
    for (const Data_Files* f : {&old_c, &old_store})
      for (const std::wstring* p : {&f->list, &f->history, &f->pass}) all.push_back(Snap(*p));
    return all;
  }
  void Expect_No_Temp_Files() const {
    EXPECT_FALSE(Exists(files.list_temp));
    EXPECT_FALSE(Exists(files.pass_temp));
  }
};

const std::string kHashed = "\"$pbkdf2-sha256$i=1000$AAECAwQFBgcICQoLDA0ODw$eoL1Pj3eeKdIkXJAeB7m9YtyEX5IbVBXePtCs3nBuLM\"\r\n";

TEST_F(Take_Over, RecordsOfBothPlacesInOrderWithoutDuplicatesBytesKept) {
  // Lines as an earlier version or a hand edit left them: a Japanese path, a
  // trailing text after the quote, an unquoted line (read whole), LF and CR endings, a lead
  // byte without its trail (not a valid text, still a record), no last CR LF.
  const std::string jp = Cp932(L"C:\\資料\\ﾌｫﾙﾀﾞ");
  const std::string broken = "C:\\bad\x81";
  Seed(old_c.list, "\"" + jp + "\"\r\n\"C:\\a\",junk\nC:\\plain , x\r\"" + broken + "\"\r\n\"C:\\a\"");
  Seed(old_store.list, "\"C:\\b\"\r\n\"" + jp + "\"\r\n\r\n\"C:\\a\"\r\n\"C:\\A\"\r\n");
  Seed(old_c.history, "\"C:\\h1\"\r\n");
  Seed(old_store.history, "\"C:\\h2\"\r\n\"C:\\h1\"\r\n");
  Seed(old_c.pass, kHashed);
  Seed(old_store.pass, "\"other\"\r\n");
  const auto before = Originals();

  const Take_Over_Result result = Take_Over_Earlier_Files(files, Places());
  EXPECT_TRUE(result.complete);
  EXPECT_TRUE(result.failures.empty());
  EXPECT_TRUE(result.older_pass.empty());
  // The lead byte without its trail reads as no text, so as no path: left behind.
  EXPECT_EQ(Read_Bytes(files.list), "\"" + jp + "\"\r\n\"C:\\a\"\r\n\"C:\\plain , x\"\r\n\"C:\\b\"\r\n\"C:\\A\"\r\n");
  EXPECT_EQ(Read_Bytes(files.history), "\"C:\\h1\"\r\n\"C:\\h2\"\r\n");
  EXPECT_EQ(Read_Bytes(files.pass), kHashed) << "the first place's password, byte for byte";
  EXPECT_EQ(Originals(), before) << "no original is changed";
  Expect_No_Temp_Files();
}

TEST_F(Take_Over, EachFileFromThePlacesThatHaveIt) {
  struct Case {
    const char* name;
    bool c_list, c_history, c_pass, store_list, store_history, store_pass;
    const char* list;     // expected content, nullptr: no file
    const char* history;
    const char* pass;
  } cases[] = {
      {"only C:\\", true, true, true, false, false, false, "\"C:\\c\"\r\n", "\"C:\\hc\"\r\n", "\"pc\"\r\n"},
      {"only the VirtualStore", false, false, false, true, true, true, "\"C:\\s\"\r\n", "\"C:\\hs\"\r\n",
       "\"ps\"\r\n"},
      {"the list at C:\\, the password in the VirtualStore", true, false, false, false, true, true, "\"C:\\c\"\r\n",
       "\"C:\\hs\"\r\n", "\"ps\"\r\n"},
      {"no password anywhere", true, false, false, true, false, false, "\"C:\\c\"\r\n\"C:\\s\"\r\n", nullptr,
       nullptr},
      {"nothing anywhere", false, false, false, false, false, false, nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Remove_Tree(files.folder);
    for (const Data_Files* f : {&old_c, &old_store})
      for (const std::wstring* p : {&f->list, &f->history, &f->pass}) Remove_Tree(*p);
    if (c.c_list) Seed(old_c.list, "\"C:\\c\"\r\n");
    if (c.c_history) Seed(old_c.history, "\"C:\\hc\"\r\n");
    if (c.c_pass) Seed(old_c.pass, "\"pc\"\r\n");
    if (c.store_list) Seed(old_store.list, "\"C:\\s\"\r\n");
    if (c.store_history) Seed(old_store.history, "\"C:\\hs\"\r\n");
    if (c.store_pass) Seed(old_store.pass, "\"ps\"\r\n");
    const Take_Over_Result result = Take_Over_Earlier_Files(files, Places());
    EXPECT_TRUE(result.complete);
    EXPECT_TRUE(result.failures.empty());
    for (const auto& [file, expected] : {std::pair{files.list, c.list}, std::pair{files.history, c.history},
                                         std::pair{files.pass, c.pass}}) {
      SCOPED_TRACE(file);
      EXPECT_EQ(Exists(file), expected != nullptr);
      if (expected) {
        EXPECT_EQ(Read_Bytes(file), expected);
      }
    }
    if (!c.list && !c.history && !c.pass) {
      EXPECT_FALSE(Exists(files.folder)) << "no data folder for nothing";
    }
    Expect_No_Temp_Files();
  }
}

TEST_F(Take_Over, TheDataFoldersOwnFilesStayFirstAndItsPasswordIsKept) {
  Seed(old_c.list, "\"C:\\old\"\r\n\"C:\\mine\"\r\n");
  Seed(old_c.history, "\"C:\\old history\"\r\n");
  Seed(old_c.pass, kHashed);
  ASSERT_TRUE(::CreateDirectoryW(files.folder.c_str(), nullptr));
  Write_Bytes(files.list, "\"C:\\mine\"\r\nC:\\unquoted");
  Write_Bytes(files.history, "\"C:\\mine\"\r\n");
  Write_Bytes(files.pass, "\"the user's own\"\r\n");
  const auto before = Originals();
  const Take_Over_Result result = Take_Over_Earlier_Files(files, Places());
  EXPECT_TRUE(result.complete);
  EXPECT_TRUE(result.older_pass.empty());
  EXPECT_EQ(Read_Bytes(files.list), "\"C:\\mine\"\r\n\"C:\\unquoted\"\r\n\"C:\\old\"\r\n");
  EXPECT_EQ(Read_Bytes(files.history), "\"C:\\mine\"\r\n\"C:\\old history\"\r\n");
  EXPECT_EQ(Read_Bytes(files.pass), "\"the user's own\"\r\n");
  EXPECT_EQ(Originals(), before);
  Expect_No_Temp_Files();
}

// Once done, the older files are never looked at again: a password deleted
// (to register a new one) and a list emptied by hand stay so.
TEST_F(Take_Over, OnceCompletedItNeverRunsAgain) {
  Seed(old_c.list, "\"C:\\old\"\r\n");
  Seed(old_store.pass, kHashed);
  ASSERT_TRUE(Take_Over_Earlier_Files(files, Places()).complete);
  EXPECT_EQ(Read_Bytes(files.pass), kHashed);
  EXPECT_EQ(Read_Bytes(Take_Over_State_File(files)).substr(Read_Bytes(Take_Over_State_File(files)).size() - 9),
            "\"*done\"\r\n")
      << "the completion is written last";
  Delete_File(files.pass);
  Delete_File(files.list);
  const Take_Over_Result again = Take_Over_Earlier_Files(files, Places());
  EXPECT_TRUE(again.complete);
  EXPECT_TRUE(again.failures.empty());
  EXPECT_TRUE(again.older_pass.empty()) << "the gate registers a new password";
  EXPECT_FALSE(Exists(files.pass));
  EXPECT_FALSE(Exists(files.list));
}

// A second process holds one of the older files beyond the waits: that
// place stays out whole, is told with the path and the reason, and comes in
// at the next start. While the password of C:\ is out, the VirtualStore's
// never takes its part, and the gate checks against C:\'s where it stands.
TEST_F(Take_Over, AHeldSourceKeepsItsPlaceOutIsToldAndIsTakenNextStart) {
  struct Case {
    const char* name;
    const std::wstring* held;
    bool c_pass;
  } cases[] = {
      {"the list of C:\\ held", &old_c.list, true},
      {"the history of C:\\ held", &old_c.history, true},
      {"the password of C:\\ held", &old_c.pass, true},
      {"the list of C:\\ held, C:\\ has no password", &old_c.list, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Remove_Tree(files.folder);
    for (const Data_Files* f : {&old_c, &old_store})
      for (const std::wstring* p : {&f->list, &f->history, &f->pass}) Remove_Tree(*p);
    Seed(old_c.list, "\"C:\\c\"\r\n");
    Seed(old_c.history, "\"C:\\hc\"\r\n");
    if (c.c_pass) Seed(old_c.pass, kHashed);
    Seed(old_store.list, "\"C:\\s\"\r\n");
    Seed(old_store.pass, "\"ps\"\r\n");
    Take_Over_Result result;
    {
      Second_Process_Hold hold(*c.held);
      ASSERT_TRUE(hold.Holding());
      result = Take_Over_Earlier_Files(files, Places());
    }
    EXPECT_FALSE(result.complete);
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_EQ(result.failures[0].path, *c.held);
    EXPECT_EQ(result.failures[0].error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_NE(Take_Over_Notice(result.failures).find(*c.held), std::wstring::npos);
    if (c.c_pass) {
      EXPECT_FALSE(Exists(files.list)) << "the VirtualStore waits for the password of C:\\";
      EXPECT_FALSE(Exists(files.pass));
      EXPECT_EQ(result.older_pass, old_c.pass);
    } else {
      EXPECT_EQ(Read_Bytes(files.list), "\"C:\\s\"\r\n");
      EXPECT_EQ(Read_Bytes(files.pass), "\"ps\"\r\n");
      EXPECT_TRUE(result.older_pass.empty());
    }
    EXPECT_FALSE(Exists(files.history));

    const Take_Over_Result next = Take_Over_Earlier_Files(files, Places());
    EXPECT_TRUE(next.complete);
    EXPECT_TRUE(next.failures.empty());
    EXPECT_TRUE(next.older_pass.empty());
    EXPECT_EQ(Read_Bytes(files.history), "\"C:\\hc\"\r\n");
    EXPECT_EQ(Read_Bytes(files.pass), c.c_pass ? kHashed : "\"ps\"\r\n") << "the first place's password counts";
    EXPECT_EQ(Read_Bytes(files.list), c.c_pass ? "\"C:\\c\"\r\n\"C:\\s\"\r\n" : "\"C:\\s\"\r\n\"C:\\c\"\r\n");
    Expect_No_Temp_Files();
  }
}

// The data folder's files as Windows shows them to an account that may not
// look into the folder, or while a file's deletion is pending: the attribute
// queries say access denied. Such a file is there all the same.
std::wstring g_unseen_folder;
using Attributes_Fn = DWORD(WINAPI*)(LPCWSTR);
using Attributes_Ex_Fn = BOOL(WINAPI*)(LPCWSTR, GET_FILEEX_INFO_LEVELS, LPVOID);
Attributes_Fn g_attributes = nullptr;
Attributes_Ex_Fn g_attributes_ex = nullptr;

bool Unseen(LPCWSTR name) {
  const std::wstring_view n(name ? name : L"");
  return !g_unseen_folder.empty() && n.size() > g_unseen_folder.size() &&
         n.substr(0, g_unseen_folder.size() + 1) == g_unseen_folder + L"\\";
}
DWORD WINAPI Denied_Attributes(LPCWSTR name) {
  if (!Unseen(name)) return g_attributes(name);
  ::SetLastError(ERROR_ACCESS_DENIED);
  return INVALID_FILE_ATTRIBUTES;
}
BOOL WINAPI Denied_Attributes_Ex(LPCWSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
  if (!Unseen(name)) return g_attributes_ex(name, level, info);
  ::SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}

TEST_F(Take_Over, AFileThatCannotBeLookedAtCountsAsThereAndIsNeverWrittenOver) {
  Seed(old_c.list, "\"C:\\old\"\r\n");
  Seed(old_c.history, "\"C:\\old\"\r\n");
  Seed(old_c.pass, kHashed);
  ASSERT_TRUE(::CreateDirectoryW(files.folder.c_str(), nullptr));
  Write_Bytes(files.list, "\"C:\\mine\"\r\n");
  Write_Bytes(files.pass, "my own password");
  Take_Over_Result result;
  {
    Import_Hook plain("kernel32.dll", "GetFileAttributesW", reinterpret_cast<void*>(&Denied_Attributes));
    Import_Hook ex("kernel32.dll", "GetFileAttributesExW", reinterpret_cast<void*>(&Denied_Attributes_Ex));
    ASSERT_TRUE(plain.Hooked());
    g_attributes = reinterpret_cast<Attributes_Fn>(plain.Original());
    if (ex.Hooked()) g_attributes_ex = reinterpret_cast<Attributes_Ex_Fn>(ex.Original());
    g_unseen_folder = files.folder;
    result = Take_Over_Earlier_Files(files, Places());
    g_unseen_folder.clear();
  }
  EXPECT_TRUE(result.failures.empty());
  // The data folder's own records stay, first; its own password stays.
  EXPECT_EQ(Read_Bytes(files.list), "\"C:\\mine\"\r\n\"C:\\old\"\r\n");
  EXPECT_EQ(Read_Bytes(files.history), "\"C:\\old\"\r\n");
  EXPECT_EQ(Read_Bytes(files.pass), "my own password");
}

TEST_F(Take_Over, AFailedWriteIsToldAndTheNextStartTriesAgain) {
  Seed(old_c.list, "\"C:\\old\"\r\n");
  Seed(old_c.history, "\"C:\\old history\"\r\n");
  Seed(old_c.pass, kHashed);
  const auto before = Originals();
  // A file left at the temporary name by a crashed write is removed; a
  // folder there is not ours, and makes the copies fail.
  ASSERT_TRUE(::CreateDirectoryW(files.folder.c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryW(files.list_temp.c_str(), nullptr));
  Write_Bytes(files.pass_temp, "half a record of a crashed write");

  Take_Over_Result result = Take_Over_Earlier_Files(files, Places());
  EXPECT_FALSE(result.complete);
  ASSERT_FALSE(result.failures.empty());
  EXPECT_EQ(result.failures[0].path, files.history);
  EXPECT_FALSE(Exists(files.history));
  EXPECT_FALSE(Exists(files.list));
  EXPECT_FALSE(Exists(files.pass));
  EXPECT_EQ(result.older_pass, old_c.pass) << "no registration while the old password is not taken";

  Remove_Tree(files.list_temp);
  result = Take_Over_Earlier_Files(files, Places());
  EXPECT_TRUE(result.complete);
  EXPECT_TRUE(result.failures.empty());
  EXPECT_EQ(Read_Bytes(files.list), "\"C:\\old\"\r\n");
  EXPECT_EQ(Read_Bytes(files.history), "\"C:\\old history\"\r\n");
  EXPECT_EQ(Read_Bytes(files.pass), kHashed);
  EXPECT_EQ(Originals(), before);
  Expect_No_Temp_Files();
}

// What a kill right after the list's copy leaves (the list in, no password,
// the place not written down): the next start keeps the old password as the
// one that counts and completes.
TEST_F(Take_Over, AKillBetweenCopiesLeavesTheOldPasswordCounting) {
  Seed(old_c.list, "\"C:\\old\"\r\n");
  Seed(old_c.pass, kHashed);
  ASSERT_TRUE(::CreateDirectoryW(files.folder.c_str(), nullptr));
  Write_Bytes(files.list, "\"C:\\old\"\r\n\"C:\\new since\"\r\n");
  ASSERT_TRUE(::CreateDirectoryW(files.pass_temp.c_str(), nullptr));  // the password's copy fails
  Take_Over_Result result = Take_Over_Earlier_Files(files, Places());
  EXPECT_FALSE(result.complete);
  EXPECT_EQ(result.older_pass, old_c.pass);
  EXPECT_FALSE(Exists(Take_Over_State_File(files)));
  Remove_Tree(files.pass_temp);
  result = Take_Over_Earlier_Files(files, Places());
  EXPECT_TRUE(result.complete);
  EXPECT_EQ(Read_Bytes(files.list), "\"C:\\old\"\r\n\"C:\\new since\"\r\n") << "each record once";
  EXPECT_EQ(Read_Bytes(files.pass), kHashed);
}

std::string Utf16(const std::wstring& text, bool big_endian) {
  std::string out;
  for (const wchar_t c : text) {
    const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
    out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

TEST_F(Take_Over, OnlyRecordsThatReadAsPathsAreTaken) {
  const std::wstring lines = L"\"C:\\資料\\ﾌｫﾙﾀﾞ\"\r\n\"\\\\server\\share\\x\"\r\n";
  Seed(old_c.list, Utf16(lines, false));    // UTF-16 saved without its mark
  Seed(old_c.history, Utf16(lines, true));  // and big-endian
  // A binary file with lines of everything but a path, and a few records
  // that do not name a folder.
  std::string junk;
  unsigned seed = 17;
  for (int i = 0; i < (1 << 20); ++i) {
    seed = seed * 1103515245u + 12345u;
    junk += static_cast<char>(seed >> 16);
  }
  junk += "\r\n\"\\\\.\\C:\\dev\"\r\n\"\\\\?\\C:\\dev\"\r\n\"relative\\x\"\r\n\"rel/slash\"\r\n\"C:\\tab\there\"\r\n\"\\\\server\"\r\n\"C:\\ok\"\r\n";
  Seed(old_store.list, junk);
  ASSERT_TRUE(Take_Over_Earlier_Files(files, Places()).complete);
  const std::string jp = Cp932(L"C:\\資料\\ﾌｫﾙﾀﾞ");
  // Both device spellings of C:\dev read as that path, taken once.
  EXPECT_EQ(Read_Bytes(files.list),
            "\"" + jp + "\"\r\n\"\\\\server\\share\\x\"\r\n\"C:\\dev\"\r\n\"C:\\ok\"\r\n");
  EXPECT_EQ(Read_Bytes(files.history), "\"" + jp + "\"\r\n\"\\\\server\\share\\x\"\r\n");
}

// The data folder on a tiny drive filled to its last byte: nothing can be
// written, which is told, and the next start with room takes everything.
TEST_F(Take_Over, AFullDiskIsToldAndTheNextStartTakesEverything) {
  wchar_t drive[8] = {};
  if (::GetEnvironmentVariableW(L"TAVRIN_TINY_DRIVE", drive, 8) == 0) GTEST_SKIP() << "no tiny drive (TAVRIN_TINY_DRIVE)";
  const std::wstring tiny = std::wstring(drive) + L"\\take_over_" + std::to_wstring(::GetCurrentProcessId());
  Remove_Tree(tiny);
  ASSERT_TRUE(::CreateDirectoryW(tiny.c_str(), nullptr));
  const Data_Files full = Data_Files_In(tiny + L"\\Tavrin");
  std::string list;
  for (int i = 0; i < 30; ++i) list += "\"C:\\folder " + std::to_string(i) + "\"\r\n";
  Seed(old_c.list, list);
  Seed(old_c.pass, kHashed);
  const std::wstring filler = tiny + L"\\filler";
  {
    File_Handle h(::CreateFileW(filler.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(h);
    const std::string block(4096, 'f');
    for (DWORD size = 4096; size > 0; size /= 2) {
      DWORD put = 0;
      while (::WriteFile(h.Get(), block.data(), size, &put, nullptr) && put == size) {
      }
    }
  }
  // The data folder itself may still find room in the directory.
  ::CreateDirectoryW(full.folder.c_str(), nullptr);
  Take_Over_Result result = Take_Over_Earlier_Files(full, Places());
  EXPECT_FALSE(result.complete);
  ASSERT_FALSE(result.failures.empty());
  EXPECT_EQ(result.failures[0].path, full.list);
  EXPECT_EQ(result.failures[0].error, static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_EQ(result.older_pass, old_c.pass);
  EXPECT_FALSE(Exists(full.list));
  Delete_File(filler);
  result = Take_Over_Earlier_Files(full, Places());
  EXPECT_TRUE(result.complete);
  EXPECT_EQ(Read_Bytes(full.list), list);
  EXPECT_EQ(Read_Bytes(full.pass), kHashed);
  Remove_Tree(tiny);
}

TEST_F(Take_Over, ACopyIsNeverSeenHalfWritten) {
  // A list of some megabytes takes many writes; a reader watching the data
  // folder all the while must find the list either absent or whole.
  std::string big;
  for (int i = 0; big.size() < (8u << 20); ++i) big += "\"C:\\folder " + std::to_string(i) + "\"\r\n";
  Seed(old_c.list, big);
  std::atomic<bool> done{false};
  std::atomic<int> seen_whole{0}, seen_partial{0};
  std::thread watcher([&] {
    while (!done) {
      // The directory entry, not an open (a writer sharing nothing would hide it).
      WIN32_FILE_ATTRIBUTE_DATA data{};
      if (!::GetFileAttributesExW(files.list.c_str(), GetFileExInfoStandard, &data)) continue;
      const ULONGLONG size = (ULONGLONG{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
      (size == big.size() ? seen_whole : seen_partial)++;
    }
  });
  const Take_Over_Result result = Take_Over_Earlier_Files(files, Places());
  done = true;
  watcher.join();
  EXPECT_TRUE(result.complete);
  EXPECT_EQ(seen_partial.load(), 0);
  EXPECT_EQ(Read_Bytes(files.list), big);
}

// Records of an older list in every spelling Windows takes for a plain path
// are all taken, reduced to it; one with no plain form stays as written. A
// history record the rules refuse is left behind, however it is spelt.
TEST_F(Take_Over, DeviceAndSlashSpellingsAreReducedAndGuardedHistoryIsLeftOut) {
  Seed(old_c.list,
       "\"\\\\?\\C:\\t1\"\r\n\"\\\\.\\C:\\t2\"\r\n\"\\??\\C:\\t3\"\r\n\"C:/t4/sub/\"\r\n\"//?/C:/t5\"\r\n"
       "\"\\\\?\\C:\\dot.\"\r\n\"C:\\t1\"\r\n");
  const std::wstring program = Program_Folder();
  const std::wstring local = root.Path() + L"\\Local";
  std::string history;
  for (const std::wstring& h : {std::wstring(L"C:\\h_ok"), std::wstring(L"\\\\?\\C:\\h_dev"),
                                std::wstring(L"C:\\windows\\temp"), std::wstring(L"\\\\?\\C:\\WINDOWS"),
                                std::wstring(L"C:\\"), std::wstring(L"c:/"), files.folder, local,
                                L"\\\\?\\" + local, program, program.substr(0, program.rfind(L'\\'))})
    history += Record_Line(h);
  Seed(old_store.history, history);
  ASSERT_TRUE(Take_Over_Earlier_Files(files, Places()).complete);
  EXPECT_EQ(Read_Bytes(files.list),
            "\"C:\\t1\"\r\n\"C:\\t2\"\r\n\"C:\\t3\"\r\n\"C:\\t4\\sub\"\r\n\"C:\\t5\"\r\n\"\\\\?\\C:\\dot.\"\r\n");
  EXPECT_EQ(Read_Bytes(files.history), "\"C:\\h_ok\"\r\n\"C:\\h_dev\"\r\n");
}

// Where both places hold a password, the VirtualStore's is the one an older
// version that was not elevated read: it counts, C:\'s is left.
TEST_F(Take_Over, TheVirtualStoresPasswordCountsBeforeDriveCs) {
  Seed(old_c.pass, "\"from C\"\r\n");
  Seed(old_store.pass, kHashed);
  const Take_Over_Result result = Take_Over_Earlier_Files(files, {store, drive_c});
  EXPECT_TRUE(result.complete);
  EXPECT_TRUE(result.passed_over.empty());
  EXPECT_EQ(Read_Bytes(files.pass), kHashed);
}

// A damaged password (empty, cut short, junk) gives way to a sound one of the
// other place, whichever place it stands in, and that is told; the gate of a
// start that cannot copy yet checks against the sound one. Two damaged
// ones: the first counts, as before, and the gate reports it.
TEST_F(Take_Over, ADamagedPasswordGivesWayToASoundOneOfTheOtherPlace) {
  const std::string cut = kHashed.substr(0, 30);
  struct Case {
    const char* name;
    std::string store_pass, c_pass, expected;
    bool passed_over_store;
  } cases[] = {
      {"damaged C:\\, sound VirtualStore", kHashed, "", kHashed, false},
      {"empty VirtualStore, sound C:\\", "", "\"legacy\"\r\n", "\"legacy\"\r\n", true},
      {"cut VirtualStore, sound C:\\", cut, kHashed, kHashed, true},
      {"junk VirtualStore, sound C:\\", std::string("\x01\x02\xFF\r\n", 5), kHashed, kHashed, true},
      {"both damaged", cut, "", cut, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Remove_Tree(files.folder);
    Remove_Tree(old_c.pass);
    Remove_Tree(old_store.pass);
    Seed(old_store.pass, c.store_pass);
    Seed(old_c.pass, c.c_pass);
    // First a start whose copy fails: the gate keeps to the password that counts.
    ASSERT_TRUE(::CreateDirectoryW(files.folder.c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW(files.pass_temp.c_str(), nullptr));
    Take_Over_Result result = Take_Over_Earlier_Files(files, {store, drive_c});
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(result.older_pass, c.expected == c.store_pass ? old_store.pass : old_c.pass);
    Remove_Tree(files.pass_temp);
    result = Take_Over_Earlier_Files(files, {store, drive_c});
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(Read_Bytes(files.pass), c.expected);
    EXPECT_EQ(result.passed_over, c.passed_over_store ? std::vector<std::wstring>{old_store.pass}
                                                      : std::vector<std::wstring>{});
    EXPECT_EQ(Take_Over_Earlier_Files(files, {store, drive_c}).passed_over, std::vector<std::wstring>{})
        << "told once";
  }
}

// A state file saying done, but not that the password was settled, while
// the data folder has no password and an older one is there: the password
// is taken, the lists are not again (a record released since stays
// released). A password settled and deleted since stays deleted (the test
// above).
TEST_F(Take_Over, DoneWithoutAPasswordIsNotDoneForThePassword) {
  Seed(old_c.list, "\"C:\\released since\"\r\n");
  Seed(old_c.pass, kHashed);
  ASSERT_TRUE(::CreateDirectoryW(files.folder.c_str(), nullptr));
  Write_Bytes(files.list, "");
  Write_Bytes(Take_Over_State_File(files), Cp932(L"\"" + drive_c + L"\"\r\n\"" + store + L"\"\r\n") + "\"*done\"\r\n");
  Take_Over_Result result = Take_Over_Earlier_Files(files, Places());
  EXPECT_TRUE(result.complete);
  EXPECT_EQ(Read_Bytes(files.pass), kHashed);
  EXPECT_EQ(Read_Bytes(files.list), "");
  // Done with a password of the user's own: never looked at again.
  Write_Bytes(files.pass, "\"mine\"\r\n");
  result = Take_Over_Earlier_Files(files, Places());
  EXPECT_TRUE(result.complete);
  EXPECT_EQ(Read_Bytes(files.pass), "\"mine\"\r\n");
}

TEST(Take_Over_Places, TheUsersVirtualStoreThenDriveC) {
  wchar_t local[MAX_PATH] = {};
  ASSERT_GT(::GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH), 0u);
  EXPECT_EQ(Earlier_Places(), (std::vector<std::wstring>{std::wstring(local) + L"\\VirtualStore", L"C:\\"}));
}

}  // namespace
}  // namespace tavrin::test

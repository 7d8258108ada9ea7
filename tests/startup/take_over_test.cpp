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

  const Taken_Over taken = Take_Over_Earlier_Files(files, Places());
  EXPECT_TRUE(taken.list && taken.history && taken.pass);
  EXPECT_EQ(Read_Bytes(files.list), "\"" + jp + "\"\r\n\"C:\\a\"\r\n\"C:\\plain , x\"\r\n\"" + broken +
                                        "\"\r\n\"C:\\b\"\r\n\"C:\\A\"\r\n");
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
    const Taken_Over taken = Take_Over_Earlier_Files(files, Places());
    for (const auto& [file, expected, was_taken] : {std::tuple{files.list, c.list, taken.list},
                                                    std::tuple{files.history, c.history, taken.history},
                                                    std::tuple{files.pass, c.pass, taken.pass}}) {
      SCOPED_TRACE(file);
      EXPECT_EQ(was_taken, expected != nullptr);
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

TEST_F(Take_Over, NothingTakenWhenTheDataFolderHasAListOrAPassword) {
  Seed(old_c.list, "\"C:\\old\"\r\n");
  Seed(old_c.history, "\"C:\\old\"\r\n");
  Seed(old_c.pass, kHashed);
  ASSERT_TRUE(::CreateDirectoryW(files.folder.c_str(), nullptr));
  for (const std::wstring* present : {&files.list, &files.pass}) {
    SCOPED_TRACE(*present);
    for (const std::wstring* p : {&files.list, &files.history, &files.pass}) Remove_Tree(*p);
    Write_Bytes(*present, "");  // even an empty one is the user's own
    const Taken_Over taken = Take_Over_Earlier_Files(files, Places());
    EXPECT_FALSE(taken.list || taken.history || taken.pass);
    for (const std::wstring* p : {&files.list, &files.history, &files.pass}) {
      EXPECT_EQ(Exists(*p), p == present) << *p;
    }
    EXPECT_EQ(Read_Bytes(*present), "");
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
  Taken_Over taken;
  {
    Import_Hook plain("kernel32.dll", "GetFileAttributesW", reinterpret_cast<void*>(&Denied_Attributes));
    Import_Hook ex("kernel32.dll", "GetFileAttributesExW", reinterpret_cast<void*>(&Denied_Attributes_Ex));
    ASSERT_TRUE(plain.Hooked());
    g_attributes = reinterpret_cast<Attributes_Fn>(plain.Original());
    if (ex.Hooked()) g_attributes_ex = reinterpret_cast<Attributes_Ex_Fn>(ex.Original());
    g_unseen_folder = files.folder;
    taken = Take_Over_Earlier_Files(files, Places());
    g_unseen_folder.clear();
  }
  EXPECT_FALSE(taken.list || taken.history || taken.pass);
  EXPECT_EQ(Read_Bytes(files.list), "\"C:\\mine\"\r\n");
  EXPECT_EQ(Read_Bytes(files.pass), "my own password");
}

TEST_F(Take_Over, AHistoryAlreadyThereIsKept) {
  Seed(old_c.list, "\"C:\\old\"\r\n");
  Seed(old_c.history, "\"C:\\old history\"\r\n");
  Seed(old_c.pass, kHashed);
  ASSERT_TRUE(::CreateDirectoryW(files.folder.c_str(), nullptr));
  Write_Bytes(files.history, "\"C:\\mine\"\r\n");
  const Taken_Over taken = Take_Over_Earlier_Files(files, Places());
  EXPECT_TRUE(taken.list && taken.pass);
  EXPECT_FALSE(taken.history);
  EXPECT_EQ(Read_Bytes(files.history), "\"C:\\mine\"\r\n");
  EXPECT_EQ(Read_Bytes(files.list), "\"C:\\old\"\r\n");
}

TEST_F(Take_Over, AFailedCopyStopsTheRestAndTheNextStartTriesAgain) {
  Seed(old_c.list, "\"C:\\old\"\r\n");
  Seed(old_c.history, "\"C:\\old history\"\r\n");
  Seed(old_store.pass, kHashed);
  const auto before = Originals();
  // A file left at the temporary name by a crashed write is removed; a
  // folder there is not ours, and makes the list's copy fail.
  ASSERT_TRUE(::CreateDirectoryW(files.folder.c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryW(files.list_temp.c_str(), nullptr));
  Write_Bytes(files.pass_temp, "half a record of a crashed write");

  Taken_Over taken = Take_Over_Earlier_Files(files, Places());
  EXPECT_FALSE(taken.history || taken.list || taken.pass);
  EXPECT_FALSE(Exists(files.history));
  EXPECT_FALSE(Exists(files.list));
  EXPECT_FALSE(Exists(files.pass)) << "a password alone would stop every later take-over";

  Remove_Tree(files.list_temp);
  taken = Take_Over_Earlier_Files(files, Places());
  EXPECT_TRUE(taken.history && taken.list && taken.pass);
  EXPECT_EQ(Read_Bytes(files.list), "\"C:\\old\"\r\n");
  EXPECT_EQ(Read_Bytes(files.history), "\"C:\\old history\"\r\n");
  EXPECT_EQ(Read_Bytes(files.pass), kHashed);
  EXPECT_EQ(Originals(), before);
  Expect_No_Temp_Files();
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
  const Taken_Over taken = Take_Over_Earlier_Files(files, Places());
  done = true;
  watcher.join();
  EXPECT_TRUE(taken.list);
  EXPECT_EQ(seen_partial.load(), 0);
  EXPECT_EQ(Read_Bytes(files.list), big);
}

TEST(Take_Over_Places, DriveCThenTheUsersVirtualStore) {
  wchar_t local[MAX_PATH] = {};
  ASSERT_GT(::GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH), 0u);
  EXPECT_EQ(Earlier_Places(), (std::vector<std::wstring>{L"C:\\", std::wstring(local) + L"\\VirtualStore"}));
}

}  // namespace
}  // namespace tavrin::test

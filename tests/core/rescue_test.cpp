// The search for disguised folders the list does not know, on real folder
// trees of the prefix's drive C, and the adding of what it found to the list.
#include "core/rescue.h"
#include "core_fixture.h"
#include "shared/handles.h"

#include <winioctl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

namespace tavrin::test {
namespace {

const std::wstring kSuffix(kDisguise_Suffix);

std::vector<std::wstring> Sorted(std::vector<std::wstring> items) {
  std::sort(items.begin(), items.end());
  return items;
}

bool Is_Reparse_Point(const std::wstring& path) {
  const DWORD attrs = ::GetFileAttributesW(path.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A junction at `link` leading to `target`: a mount point set with
// FSCTL_SET_REPARSE_POINT where the file system takes one (Windows), else
// (Wine, which has no such call) a Unix symbolic link, which Wine presents
// as a folder with the reparse-point attribute. Removed again at the end.
class Junction {
 public:
  Junction(std::wstring link, const std::wstring& target) : link_(std::move(link)) {
    if (Set_Mount_Point(target)) {
      kind_ = Kind::Mount_Point;
      return;
    }
    ::RemoveDirectoryW(link_.c_str());
    const std::wstring unix_target = Unix_Name(target);
    const std::wstring unix_link = Unix_Name(link_);
    if (unix_target.empty() || unix_link.empty()) return;
    if (!Run_Unix(L"Z:\\bin\\ln -s " + unix_target + L" " + unix_link)) return;
    if (Wait_For([this] { return Is_Reparse_Point(link_); })) {
      kind_ = Kind::Unix_Link;
      unix_link_ = unix_link;
    }
  }
  ~Junction() {
    if (kind_ == Kind::Mount_Point) ::RemoveDirectoryW(link_.c_str());
    if (kind_ == Kind::Unix_Link && Run_Unix(L"Z:\\bin\\rm " + unix_link_))
      Wait_For([this] { return !Exists(link_); });
  }
  Junction(const Junction&) = delete;
  Junction& operator=(const Junction&) = delete;
  bool Made() const { return kind_ != Kind::None && Is_Reparse_Point(link_); }

 private:
  enum class Kind { None, Mount_Point, Unix_Link };

  bool Set_Mount_Point(const std::wstring& target) {
    if (!::CreateDirectoryW(link_.c_str(), nullptr)) return false;
    File_Handle dir(::CreateFileW(link_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!dir) return false;
    const std::wstring substitute = L"\\??\\" + target;
    const USHORT sub_bytes = static_cast<USHORT>(substitute.size() * sizeof(wchar_t));
    const USHORT print_bytes = static_cast<USHORT>(target.size() * sizeof(wchar_t));
    // REPARSE_DATA_BUFFER's mount-point form: tag, length, reserved, then
    // the offsets and lengths of both names, then the names with their NULs.
    std::vector<BYTE> buffer(8 + 8 + sub_bytes + 2 + print_bytes + 2, 0);
    auto put16 = [&buffer](size_t at, USHORT v) { std::memcpy(&buffer[at], &v, sizeof(v)); };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(&buffer[0], &tag, sizeof(tag));
    put16(4, static_cast<USHORT>(buffer.size() - 8));
    put16(8, 0);
    put16(10, sub_bytes);
    put16(12, static_cast<USHORT>(sub_bytes + 2));
    put16(14, print_bytes);
    std::memcpy(&buffer[16], substitute.data(), sub_bytes);
    std::memcpy(&buffer[16 + sub_bytes + 2], target.data(), print_bytes);
    DWORD returned = 0;
    return ::DeviceIoControl(dir.Get(), FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                             nullptr, 0, &returned, nullptr) != FALSE;
  }

  std::wstring link_;
  std::wstring unix_link_;
  Kind kind_ = Kind::None;
};

// A folder held open by another program without sharing: nobody else can
// read its entries while this lives.
class Held_Folder {
 public:
  explicit Held_Folder(const std::wstring& path)
      : handle_(::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                              nullptr)) {}
  bool Held() const { return static_cast<bool>(handle_); }

 private:
  File_Handle handle_;
};

class Rescue_Test : public Core_Test {};

TEST_F(Rescue_Test, FindsExactlyTheUnlistedDisguisedFoldersOfATreeAndAddsThemInOneRewrite) {
  Temp_Folder tree;
  Temp_Folder elsewhere;
  const std::wstring& t = tree.Path();
  // Disguised at several depths, one inside another, one with the suffix in
  // small letters; one inside a hidden folder.
  tree.Make(L"写真" + kSuffix + L"\\inner" + kSuffix);
  tree.Make(L"x\\y\\z\\deep" + kSuffix);
  tree.Make(L"small.{645ff040-5081-101b-9f08-00aa002f954e}");
  const std::wstring hidden_parent = tree.Make(L"hidden_parent");
  tree.Make(L"hidden_parent\\in_hidden" + kSuffix);
  ::SetFileAttributesW(hidden_parent.c_str(), FILE_ATTRIBUTE_HIDDEN);
  // Hidden or system themselves: the list would never show them.
  const std::wstring hidden = tree.Make(L"hid" + kSuffix);
  ::SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN);
  const std::wstring system = tree.Make(L"sys" + kSuffix);
  ::SetFileAttributesW(system.c_str(), FILE_ATTRIBUTE_SYSTEM);
  // Listed already.
  tree.Make(L"listed" + kSuffix);
  tree.Make(L"Cased" + kSuffix);
  // Not to be found: a name the code page cannot hold, a bare suffix, a
  // file, the two system folders, a folder nobody may read, a junction.
  tree.Make(L"한글" + kSuffix);
  tree.Make(kSuffix);
  Write_Bytes(t + L"\\file" + kSuffix, "x");
  tree.Make(L"$Recycle.Bin\\bin" + kSuffix);
  tree.Make(L"System Volume Information\\svi" + kSuffix);
  const std::wstring locked = tree.Make(L"locked");
  tree.Make(L"locked\\held" + kSuffix);
  elsewhere.Make(L"far" + kSuffix);
  const Junction junction(t + L"\\link", elsewhere.Path());
  ASSERT_TRUE(junction.Made()) << "no junction could be made";
  const Held_Folder held(locked);
  ASSERT_TRUE(held.Held());

  // The list holds one of them exactly and one with the whole path in capitals.
  std::wstring cased = t + L"\\CASED";
  ::CharUpperBuffW(cased.data(), static_cast<DWORD>(cased.size()));
  const std::string records = Record_Line(t + L"\\listed") + Record_Line(L"C:\\other") + Record_Line(cased);
  Write_Bytes(Test_Files().list, records);

  Rescue_Progress progress;
  const Rescue_Result result = Find_Disguised({t}, Listed_Records(Test_Files()), &progress);

  const std::vector<std::wstring> expected = {t + L"\\写真", t + L"\\写真" + kSuffix + L"\\inner",
                                              t + L"\\x\\y\\z\\deep", t + L"\\small",
                                              t + L"\\hidden_parent\\in_hidden"};
  EXPECT_EQ(Sorted(result.found), Sorted(expected));
  EXPECT_FALSE(result.cancelled);
  EXPECT_EQ(result.listed, 2u);
  EXPECT_EQ(result.unholdable, 1u);
  EXPECT_EQ(result.unreadable, 1u);
  EXPECT_EQ(result.hidden, 2u);
  // The root, 写真 and its inner folder, x, y, z, deep, small, hidden_parent
  // and in_hidden, hid, sys, listed, Cased, 한글 and the bare suffix; not the
  // locked one, the junction or the two system folders.
  EXPECT_EQ(result.searched, 16u);
  EXPECT_EQ(progress.searched.load(), result.searched);
  EXPECT_EQ(progress.found.load(), result.found.size());
  EXPECT_FALSE(progress.Current().empty());

  // Added after the records that stood, byte for byte, in walk order.
  ASSERT_EQ(Add_Found_Folders(Test_Files(), result.found), Rewrite_Result::Rewritten);
  std::string added = records;
  for (const std::wstring& path : result.found) added += Record_Line(path);
  EXPECT_EQ(List_Bytes(), added);
  EXPECT_FALSE(Exists(Test_Files().list_temp));
  // The list now shows every one of them, and a second search finds nothing more.
  std::vector<std::wstring> shown = Listed_Folders(Test_Files());
  for (const std::wstring& path : expected)
    EXPECT_NE(std::find(shown.begin(), shown.end(), path), shown.end()) << Cp932(path);
  const Rescue_Result again = Find_Disguised({t}, Listed_Records(Test_Files()));
  EXPECT_TRUE(again.found.empty());
  EXPECT_EQ(again.listed, 7u);
  EXPECT_EQ(again.hidden, 2u);
}

// The find data Windows gives for reparse points Wine cannot make: entries
// whose name begins with a key below are reported with the reparse-point
// attribute and that key's tag, by the walk's own FindFirstFileExW and
// FindNextFileW (the test program's import slots).
class Reported_Tags {
 public:
  struct Tag {
    const wchar_t* name_start;
    DWORD tag;
  };
  explicit Reported_Tags(std::vector<Tag> tags)
      : first_("kernel32.dll", "FindFirstFileExW", reinterpret_cast<void*>(&First)),
        next_("kernel32.dll", "FindNextFileW", reinterpret_cast<void*>(&Next)) {
    tags_ = std::move(tags);
    original_first_ = reinterpret_cast<decltype(&::FindFirstFileExW)>(first_.Original());
    original_next_ = reinterpret_cast<decltype(&::FindNextFileW)>(next_.Original());
  }
  bool Hooked() const { return first_.Hooked() && next_.Hooked(); }

 private:
  static void Report(void* data) {
    auto* fd = static_cast<WIN32_FIND_DATAW*>(data);
    for (const Tag& t : tags_) {
      if (std::wstring_view(fd->cFileName).rfind(t.name_start, 0) != 0) continue;
      fd->dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
      fd->dwReserved0 = t.tag;
    }
  }
  static HANDLE WINAPI First(LPCWSTR path, FINDEX_INFO_LEVELS level, LPVOID data, FINDEX_SEARCH_OPS op,
                             LPVOID filter, DWORD flags) {
    const HANDLE h = original_first_(path, level, data, op, filter, flags);
    if (h != INVALID_HANDLE_VALUE) Report(data);
    return h;
  }
  static BOOL WINAPI Next(HANDLE h, LPWIN32_FIND_DATAW data) {
    const BOOL got = original_next_(h, data);
    if (got) Report(data);
    return got;
  }
  static inline std::vector<Tag> tags_;
  static inline decltype(&::FindFirstFileExW) original_first_ = nullptr;
  static inline decltype(&::FindNextFileW) original_next_ = nullptr;
  Import_Hook first_;
  Import_Hook next_;
};

TEST_F(Rescue_Test, EntersCloudPlaceholdersAndEveryReparsePointButANameSurrogate) {
  Temp_Folder tree;
  const std::wstring& t = tree.Path();
  // OneDrive with Known Folder Move: Documents lives in a placeholder folder.
  tree.Make(L"OneDrive\\Documents\\old" + kSuffix);
  // A disguised folder that is itself a placeholder: considered and entered.
  tree.Make(L"cloud" + kSuffix + L"\\inner" + kSuffix);
  // Another tag that is no name surrogate (a container's folder).
  tree.Make(L"wci\\w" + kSuffix);
  // Name surrogates lead elsewhere: never entered or considered.
  tree.Make(L"symlinked\\s" + kSuffix);
  tree.Make(L"mounted\\m" + kSuffix);
  tree.Make(L"linked" + kSuffix);
  const Reported_Tags tags({{L"OneDrive", 0x9000701A},              // IO_REPARSE_TAG_CLOUD_6
                            {L"Documents", 0x9000701A},
                            {L"cloud", 0x9000101A},                 // IO_REPARSE_TAG_CLOUD_1
                            {L"wci", 0x80000018},                   // IO_REPARSE_TAG_WCI
                            {L"symlinked", IO_REPARSE_TAG_SYMLINK},
                            {L"mounted", IO_REPARSE_TAG_MOUNT_POINT},
                            {L"linked", IO_REPARSE_TAG_MOUNT_POINT}});
  ASSERT_TRUE(tags.Hooked());
  const Rescue_Result result = Find_Disguised({t}, {});
  const std::vector<std::wstring> expected = {t + L"\\OneDrive\\Documents\\old", t + L"\\cloud",
                                              t + L"\\cloud" + kSuffix + L"\\inner", t + L"\\wci\\w"};
  EXPECT_EQ(Sorted(result.found), Sorted(expected));
  EXPECT_EQ(result.unreadable, 0u);
  // The root, OneDrive, Documents, old, cloud, inner, wci and w.
  EXPECT_EQ(result.searched, 8u);
}

TEST_F(Rescue_Test, AnEmptyDriveRootIsSearchedNotUnreadable) {
  // A drive of the prefix whose root holds nothing, as a fresh card or
  // stick: no entry at all, not even "." and "..".
  Temp_Folder empty;
  const std::wstring c_root = Unix_Name(L"C:\\");
  const size_t at = c_root.rfind(L"/dosdevices/");
  ASSERT_NE(at, std::wstring::npos) << Cp932(c_root);
  const DWORD drives = ::GetLogicalDrives();
  wchar_t letter = 0;
  for (wchar_t l = L'Q'; l <= L'Y' && !letter; ++l)
    if (!(drives & (1u << (l - L'A')))) letter = l;
  ASSERT_NE(letter, 0);
  const std::wstring link = c_root.substr(0, at) + L"/dosdevices/" + static_cast<wchar_t>(letter - L'A' + L'a') + L":";
  const std::wstring root = std::wstring(1, letter) + L":\\";
  ASSERT_TRUE(Run_Unix(L"Z:\\bin\\ln -s " + Unix_Name(empty.Path()) + L" " + link));
  ASSERT_TRUE(Wait_For([&] { return ::GetFileAttributesW(root.c_str()) != INVALID_FILE_ATTRIBUTES; }));
  const Rescue_Result result = Find_Disguised({root}, {});
  // With one disguised folder it is searched like any other.
  empty.Make(L"d" + kSuffix);
  const Rescue_Result one = Find_Disguised({root}, {});
  ASSERT_TRUE(Run_Unix(L"Z:\\bin\\rm " + link));
  EXPECT_TRUE(Wait_Drive_Gone(root, empty.Path()));
  EXPECT_EQ(result.unreadable, 0u);
  EXPECT_TRUE(result.found.empty());
  EXPECT_EQ(one.found, std::vector<std::wstring>{root + L"d"});
  EXPECT_EQ(one.unreadable, 0u);
}

TEST_F(Rescue_Test, TheWalksThreadFailsCriticalErrorsWhileItRuns) {
  // What the thread's error mode is at each folder the walk opens.
  static std::vector<UINT> modes;
  static decltype(&::FindFirstFileExW) original = nullptr;
  modes.clear();
  struct Hook {
    static HANDLE WINAPI First(LPCWSTR path, FINDEX_INFO_LEVELS level, LPVOID data, FINDEX_SEARCH_OPS op,
                               LPVOID filter, DWORD flags) {
      modes.push_back(::GetThreadErrorMode());
      return original(path, level, data, op, filter, flags);
    }
  };
  const Import_Hook hook("kernel32.dll", "FindFirstFileExW", reinterpret_cast<void*>(&Hook::First));
  ASSERT_TRUE(hook.Hooked());
  original = reinterpret_cast<decltype(&::FindFirstFileExW)>(hook.Original());
  Temp_Folder tree;
  tree.Make(L"a\\b" + kSuffix);
  UINT after = 0xFFFF;
  // A thread of its own, as the search window's, that starts with no mode set.
  std::thread walk([&] {
    ::SetThreadErrorMode(0, nullptr);
    Find_Disguised({tree.Path()}, {});
    after = ::GetThreadErrorMode();
  });
  walk.join();
  ASSERT_EQ(modes.size(), 3u);
  for (UINT mode : modes) EXPECT_TRUE(mode & SEM_FAILCRITICALERRORS) << mode;
  EXPECT_EQ(after, 0u);
}

TEST_F(Rescue_Test, ReadsFoldersDeeperThanMaxPath) {
  Temp_Folder tree;
  std::wstring relative;
  while (tree.Path().size() + relative.size() < 300) relative += std::wstring(60, L'd') + L"\\";
  relative += L"far" + kSuffix;
  // Made in the long form: the short one stops at MAX_PATH.
  std::wstring made = L"\\\\?\\" + tree.Path();
  for (size_t start = 0; start < relative.size();) {
    size_t slash = relative.find(L'\\', start);
    if (slash == std::wstring::npos) slash = relative.size();
    made += L"\\" + relative.substr(start, slash - start);
    ASSERT_TRUE(::CreateDirectoryW(made.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS);
    start = slash + 1;
  }
  const Rescue_Result result = Find_Disguised({tree.Path()}, {});
  ASSERT_EQ(result.found.size(), 1u);
  EXPECT_EQ(result.found[0], tree.Path() + L"\\" + relative.substr(0, relative.size() - kSuffix.size()));
  EXPECT_GT(result.found[0].size(), static_cast<size_t>(MAX_PATH));
  EXPECT_EQ(result.unreadable, 0u);
  // Temp_Folder's removal takes short paths: this tree goes in the long form.
  std::wstring path = made;
  while (path.size() > 4 + tree.Path().size()) {
    ::RemoveDirectoryW(path.c_str());
    path.resize(path.find_last_of(L'\\'));
  }
}

TEST_F(Rescue_Test, ACancelledWalkStopsAndKeepsWhatItFound) {
  Temp_Folder tree;
  for (int i = 0; i < 20; ++i) tree.Make(L"f" + std::to_wstring(i) + L"\\g" + kSuffix);
  // Cancelled before it starts: nothing beyond the root is read.
  {
    Rescue_Progress progress;
    progress.cancel = true;
    const Rescue_Result result = Find_Disguised({tree.Path(), tree.Path()}, {}, &progress);
    EXPECT_TRUE(result.cancelled);
    EXPECT_LE(result.searched, 1u);
    EXPECT_TRUE(result.found.empty());
  }
  // Cancelled from another thread while it runs: what it had found stays.
  Rescue_Progress progress;
  std::atomic<bool> stop_seen{false};
  std::thread watcher([&] {
    while (progress.found.load() < 3) std::this_thread::yield();
    progress.cancel = true;
    stop_seen = true;
  });
  const Rescue_Result result = Find_Disguised({tree.Path()}, {}, &progress);
  watcher.join();
  EXPECT_TRUE(stop_seen);
  EXPECT_TRUE(result.cancelled);
  EXPECT_GE(result.found.size(), 3u);
  EXPECT_LT(result.found.size(), 20u);
}

TEST_F(Rescue_Test, RootsAreFullExistingFolders) {
  Temp_Folder tree;
  const std::wstring sub = tree.Make(L"sub");
  EXPECT_EQ(Rescue_Root(sub + L"\\"), sub);
  EXPECT_EQ(Rescue_Root(sub + L"\\..\\sub"), sub);
  EXPECT_EQ(Rescue_Root(L"C:\\"), std::wstring(L"C:\\"));
  EXPECT_FALSE(Rescue_Root(sub + L"\\missing"));
  Write_Bytes(sub + L"\\file", "x");
  EXPECT_FALSE(Rescue_Root(sub + L"\\file"));
  EXPECT_FALSE(Rescue_Root(L""));

  const std::vector<std::wstring> drives = Rescue_Drives();
  EXPECT_NE(std::find(drives.begin(), drives.end(), L"C:\\"), drives.end());
  for (const std::wstring& d : drives) {
    const UINT type = ::GetDriveTypeW(d.c_str());
    EXPECT_TRUE(type == DRIVE_FIXED || type == DRIVE_REMOVABLE) << Cp932(d);
  }
  EXPECT_TRUE(std::is_sorted(drives.begin(), drives.end()));
}

TEST_F(Rescue_Test, AppendingRewriteCreatesAMissingListAndRefusesWhatCannotBeARecord) {
  const Data_Files& files = Test_Files();
  // No list file: it is made with the records.
  ASSERT_EQ(Add_Found_Folders(files, {L"C:\\a", L"D:\\写真"}), Rewrite_Result::Rewritten);
  EXPECT_EQ(List_Bytes(), Record_Line(L"C:\\a") + Record_Line(L"D:\\写真"));
  // A last line without its CR LF is kept and the new records stand alone.
  Write_Bytes(files.list, "\"C:\\a\"");
  ASSERT_EQ(Add_Found_Folders(files, {L"C:\\b"}), Rewrite_Result::Rewritten);
  EXPECT_EQ(List_Bytes(), Record_Line(L"C:\\a") + Record_Line(L"C:\\b"));
  // One record the code page cannot hold leaves the list as it was.
  for (const std::wstring& bad : {std::wstring(L"C:\\한"), std::wstring(L"C:\\a\"b")}) {
    EXPECT_EQ(Add_Found_Folders(files, {L"C:\\c", bad}), Rewrite_Result::Record_Refused);
    EXPECT_EQ(List_Bytes(), Record_Line(L"C:\\a") + Record_Line(L"C:\\b"));
  }
  // Nothing to append and no list: nothing is made.
  Delete_File(files.list);
  EXPECT_EQ(Rewrite_List(files, [](const Record&) { return true; }), Rewrite_Result::No_List);
  EXPECT_FALSE(Exists(files.list));
}

}  // namespace
}  // namespace tavrin::test

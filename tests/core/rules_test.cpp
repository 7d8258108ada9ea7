// The eligibility rules of both copies against real entries of the prefix's
// drive C; paths on other drives only where a rule reads the text alone.
#include <optional>
#include <vector>

#include "core_fixture.h"

namespace tavrin::test {
namespace {

constexpr const wchar_t* kProgram = L"C:\\Tools\\App";

// Top-level folders a case needs on drive C, removed again at the end.
struct Root_Folders {
  explicit Root_Folders(std::vector<std::wstring> paths) : paths_(std::move(paths)) {
    for (const auto& p : paths_) {
      Remove_Tree(p);
      size_t pos = 3;
      for (;;) {
        pos = p.find(L'\\', pos);
        ::CreateDirectoryW(p.substr(0, pos).c_str(), nullptr);
        if (pos == std::wstring::npos) break;
        ++pos;
      }
    }
  }
  ~Root_Folders() {
    for (const auto& p : paths_) Remove_Tree(p.substr(0, p.find(L'\\', 3)));
  }
  std::vector<std::wstring> paths_;
};

std::wstring Padded(const std::wstring& base, const std::wstring& lead, size_t total) {
  return base + L"\\" + lead + std::wstring(total - base.size() - 1 - lead.size(), L'n');
}

TEST(Rules, BothCopiesAgainstRealFolders) {
  Temp_Folder t;
  const std::wstring plain = t.Make(L"plain");
  const std::wstring hidden = t.Make(L"hidden");
  const std::wstring system = t.Make(L"system");
  const std::wstring hidden_system = t.Make(L"hidden_system");
  const std::wstring disguised_hidden = t.Make(L"hid" + std::wstring(kDisguise_Suffix));
  const std::wstring japanese = t.Make(L"ﾃｽﾄ資料");
  const std::wstring len216 = t.Make(Padded(t.Path(), L"a", 216).substr(t.Path().size() + 1));
  const std::wstring len217 = t.Make(Padded(t.Path(), L"b", 217).substr(t.Path().size() + 1));
  const std::wstring len217_marked = t.Make(Padded(t.Path(), L"c.{", 217).substr(t.Path().size() + 1));
  ASSERT_EQ(len216.size(), 216u);
  ASSERT_EQ(len217.size(), 217u);
  ASSERT_TRUE(Exists(len217_marked));
  // Wine keeps only hidden and system for a folder, so hidden + archive is
  // made on a file: the whole attribute word (34) is compared, not the bit.
  const std::wstring hidden_archive_file = t.Path() + L"\\hidden_archive.txt";
  Write_Bytes(hidden_archive_file, "x");

  Attribute_Guard g1(hidden, FILE_ATTRIBUTE_HIDDEN);
  Attribute_Guard g2(system, FILE_ATTRIBUTE_SYSTEM);
  Attribute_Guard g3(hidden_system, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  Attribute_Guard g4(disguised_hidden, FILE_ATTRIBUTE_HIDDEN);
  Attribute_Guard g5(hidden_archive_file, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  ASSERT_EQ(::GetFileAttributesW(hidden.c_str()), 18u);
  ASSERT_EQ(::GetFileAttributesW(system.c_str()), 20u);
  ASSERT_EQ(::GetFileAttributesW(hidden_system.c_str()), 22u);
  ASSERT_EQ(::GetFileAttributesW(hidden_archive_file.c_str()), 34u);

  Root_Folders roots({L"C:\\WINDOWS.OLD", L"C:\\Recycled.bak", L"C:\\Recycler2", L"C:\\Tools\\App\\Sub",
                      L"C:\\Tool", L"C:\\Tools\\Apple"});
  ASSERT_TRUE(Exists(L"c:\\windows\\temp"));

  using R = Refusal;
  const std::optional<R> silent;  // the window copy's quiet end when attributes can't be read
  struct Case {
    std::wstring path;
    R cmdline;
    std::optional<R> window;
  } cases[] = {
      {plain, R::None, R::None},
      {japanese, R::None, R::None},
      {hidden, R::Hidden, R::Hidden},
      {system, R::System, R::System},
      {hidden_system, R::Hidden_System, R::Hidden_System},
      {hidden_archive_file, R::None, R::None},
      {disguised_hidden, R::Hidden, R::Already_Disguised},
      {t.Path() + L"\\missing", R::None, silent},
      {L"C:\\WINDOWS.OLD", R::Windows_Folder, R::Windows_Folder},
      {L"c:\\windows\\temp", R::Windows_Folder, R::Windows_Folder},
      {L"C:\\WINDOWSX", R::Windows_Folder, silent},
      {L"D:\\WINDOWS", R::None, silent},
      {L"C:\\", R::Drive_Root, R::Drive_Root},
      {L"E:\\", R::Drive_Root, silent},
      {L"E:\\RECYCLED", R::Recycled, silent},
      {L"E:\\Recycler2", R::None, silent},
      {L"C:\\Recycled.bak", R::Recycled, R::Recycled},
      {L"C:\\Recycler2", R::None, R::None},
      {len216, R::None, R::None},
      {len217, R::Too_Long, R::Too_Long},
      {len217_marked, R::None, R::Already_Disguised},
      {L"C:\\Tools", R::Program_Folder, R::Program_Folder},
      // The window copy compares the text exactly, but the folder is the one
      // holding the program under another letter case: its identity says so.
      {L"c:\\tools", R::Program_Folder, R::Program_Folder},
      {L"C:\\Tool", R::Program_Folder, R::Program_Folder},
      {L"C:\\Tools\\App", R::Program_Folder, R::Program_Folder},
      {L"C:\\Tools\\App\\Sub", R::None, R::None},
      {L"C:\\Tools\\Apple", R::None, R::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(Check_CmdLine_Rules(c.path, kProgram), c.cmdline);
    EXPECT_EQ(Check_Window_Rules(c.path, kProgram), c.window);
  }
}

// A drive root the system marks hidden and system meets rule 4 before rule 6.
TEST(Rules, HiddenSystemDriveRootMeetsTheAttributeRuleFirst) {
  Attribute_Guard root(L"C:\\", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  ASSERT_EQ(::GetFileAttributesW(L"C:\\"), 22u);
  EXPECT_EQ(Check_CmdLine_Rules(L"C:\\", kProgram), Refusal::Hidden_System);
  EXPECT_EQ(Check_Window_Rules(L"C:\\", kProgram), Refusal::Hidden_System);
}

TEST(Rules, RefusalTexts) {
  const std::wstring p = L"C:\\ﾃｽﾄ";
  struct Case {
    Refusal refusal;
    std::wstring text;
  } cases[] = {
      {Refusal::Already_Disguised, L"このﾌｫﾙﾀﾞはすでに偽装されています。"},
      {Refusal::Hidden, L"隠し属性ﾌｫﾙﾀﾞは指定できません。\rC:\\ﾃｽﾄ"},
      {Refusal::System, L"ｼｽﾃﾑ属性ﾌｫﾙﾀﾞは指定できません。\rC:\\ﾃｽﾄ"},
      {Refusal::Hidden_System, L"隠し属性とｼｽﾃﾑ属性ﾌｫﾙﾀﾞは指定できません。\rC:\\ﾃｽﾄ"},
      {Refusal::Windows_Folder, L"Windowsﾌｫﾙﾀﾞは指定できません。\rC:\\ﾃｽﾄ"},
      {Refusal::Drive_Root, L"ﾙｰﾄﾃﾞｨﾚｸﾄﾘｰは指定できません。\rC:\\ﾃｽﾄ"},
      {Refusal::Recycled, L"Recycledﾌｫﾙﾀﾞは指定できません。\rC:\\ﾃｽﾄ"},
      {Refusal::Too_Long, L"指定したﾌｫﾙﾀﾞのﾊﾟｽが長すぎます。\rC:\\ﾃｽﾄ"},
      {Refusal::Program_Folder, L"このｿﾌﾄを含む上位ﾌｫﾙﾀﾞは指定できません。\rC:\\ﾃｽﾄ"},
      {Refusal::Data_Folder, L"このｿﾌﾄを含む上位ﾌｫﾙﾀﾞは指定できません。\rC:\\ﾃｽﾄ"},
      {Refusal::Device_Path, L"ﾃﾞﾊﾞｲｽ ﾊﾟｽ (\\\\?\\、\\\\.\\、\\??\\ で始まり、ﾌｫﾙﾀﾞのﾊﾟｽに直せないもの) は指定できません。"
                           L"\rC:\\ﾃｽﾄ\rﾄﾞﾗｲﾌﾞ文字で始まるﾊﾟｽ (C:\\... など) で指定してください。"},
      {Refusal::None, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(Refusal_Text(c.refusal, p), c.text);
  }
}

std::wstring Upper_Case(std::wstring text) {
  ::CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

std::wstring Lower_Case(std::wstring text) {
  ::CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// The list and the password live in the data folder: neither it nor any
// folder above it may vanish into a disguise, in whatever letter case.
TEST(Rules, TheDataFolderAndEveryFolderAboveItInAnyCase) {
  Temp_Folder t;
  const std::wstring profile = t.Make(L"bob");
  const std::wstring data = t.Make(L"bob\\AppData\\Local\\Tavrin");
  const std::wstring local = profile + L"\\AppData\\Local";
  t.Make(L"bo");
  t.Make(L"bob\\AppData\\Local\\Tavrin2");
  t.Make(L"bob\\AppData\\Local\\Tavrin\\inside");
  const struct {
    std::wstring path;
    Refusal refusal;
  } cases[] = {
      {data, Refusal::Data_Folder},
      {Lower_Case(data), Refusal::Data_Folder},
      {Upper_Case(local), Refusal::Data_Folder},
      {local, Refusal::Data_Folder},
      {profile, Refusal::Data_Folder},
      {t.Path(), Refusal::Data_Folder},
      // Level by level: a sibling whose name only begins alike, a folder
      // beside the data folder and one inside it are no folder above it.
      {t.Path() + L"\\bo", Refusal::None},
      {data + L"2", Refusal::None},
      {data + L"\\inside", Refusal::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(Check_CmdLine_Rules(c.path, kProgram, data), c.refusal);
    EXPECT_EQ(Check_Window_Rules(c.path, kProgram, data), c.refusal);
    // The data folder as written with another case and a trailing backslash.
    EXPECT_EQ(Check_CmdLine_Rules(c.path, kProgram, Upper_Case(data) + L"\\"), c.refusal);
  }
}

TEST(Rules, DevicePathsAreRefusedByBothCopies) {
  for (const std::wstring path : {L"\\\\.\\PhysicalDrive0", L"\\\\?\\C:\\tavrin_test", L"\\??\\C:\\tavrin_test",
                                  L"//./C:/tavrin_test"}) {
    SCOPED_TRACE(testing::Message() << std::string(path.begin(), path.end()));
    EXPECT_EQ(Check_CmdLine_Rules(path, kProgram), Refusal::Device_Path);
    const std::optional<Refusal> window = Check_Window_Rules(path, kProgram);
    if (window) {
      EXPECT_EQ(*window, Refusal::Device_Path);
    }
  }
}

// A junction or symbolic link on the way: the rename works on the folder it
// reaches, so the rules judge that folder's final path too.
TEST(Rules, APathThroughALinkIsJudgedOnTheFolderItReaches) {
  Root_Folders roots({L"C:\\Tools\\App\\Sub"});
  const std::wstring victim = L"C:\\windows\\temp\\tavrin_victim";
  Remove_Tree(victim);
  ASSERT_TRUE(::CreateDirectoryW(victim.c_str(), nullptr));
  Temp_Folder t;
  const std::wstring data = t.Make(L"profile\\AppData\\Local\\Tavrin");
  const Folder_Link to_temp(t.Path() + L"\\to_temp", L"C:\\windows\\temp");
  const Folder_Link to_tools(t.Path() + L"\\to_tools", L"C:\\Tools");
  const Folder_Link to_profile(t.Path() + L"\\to_profile", t.Path() + L"\\profile");
  ASSERT_TRUE(to_temp.Made() && to_tools.Made() && to_profile.Made()) << "no link could be made";
  ASSERT_TRUE(Exists(t.Path() + L"\\to_temp\\tavrin_victim"));

  const struct {
    std::wstring path;
    std::wstring data_folder;
    Refusal refusal;
  } cases[] = {
      {t.Path() + L"\\to_temp\\tavrin_victim", data, Refusal::Windows_Folder},
      {t.Path() + L"\\to_tools\\App", data, Refusal::Program_Folder},
      {t.Path() + L"\\to_tools\\App\\Sub", data, Refusal::None},
      {t.Path() + L"\\to_profile\\AppData", data, Refusal::Data_Folder},
      {t.Path() + L"\\to_profile", data, Refusal::Data_Folder},
      // The data folder itself named through the link, the folder by its own path.
      {t.Path() + L"\\profile\\AppData", t.Path() + L"\\to_profile\\AppData\\Local\\Tavrin", Refusal::Data_Folder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(Check_CmdLine_Rules(c.path, kProgram, c.data_folder), c.refusal);
    EXPECT_EQ(Check_Window_Rules(c.path, kProgram, c.data_folder), c.refusal);
  }
  ::RemoveDirectoryW(victim.c_str());
}

TEST(Rules, DisguiseMarker) {
  EXPECT_TRUE(Is_Disguised(L"C:\\A.{x}\\B"));
  EXPECT_FALSE(Is_Disguised(L"C:\\A.}{"));
  EXPECT_EQ(Cut_Before_Marker(L"C:\\A.{x}\\B" + std::wstring(kDisguise_Suffix)), L"C:\\A");
  EXPECT_EQ(Cut_Before_Marker(L"C:\\Data"), L"C:\\Data");
}

}  // namespace
}  // namespace tavrin::test

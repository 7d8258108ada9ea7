// Folder_Browse: the window's checks on real folders, and the real shell
// browser shown over the main window.
#include <shlobj.h>

#include <functional>

#include "main_fixture.h"
#include "shared/own_path.h"
#include "shared/ui.h"

namespace tavrin::test {
namespace {

// A nested folder under `base` whose full path is exactly `length` characters.
std::wstring Folder_Of_Length(const std::wstring& base, size_t length) {
  EXPECT_LT(base.size() + 2, length);
  std::wstring path = base;
  while (path.size() < length) {
    const size_t left = length - path.size() - 1;  // after the backslash
    // Segments of at most 100 characters, never leaving a remainder of 0.
    size_t n = left > 100 ? 100 : left;
    if (left > 100 && left - n < 2) n -= 2;
    path += L"\\" + std::wstring(n, L'x');
    ::CreateDirectoryW(path.c_str(), nullptr);
  }
  EXPECT_EQ(path.size(), length);
  return path;
}

// A drive root whose attribute word is exactly "directory".
std::optional<std::wstring> Plain_Drive_Root() {
  for (const wchar_t* root : {L"C:\\", L"Z:\\", L"D:\\", L"E:\\"})
    if (::GetFileAttributesW(root) == FILE_ATTRIBUTE_DIRECTORY) return std::wstring(root);
  return std::nullopt;
}

// A folder directly on drive C, removed afterwards.
class Root_Folder {
 public:
  explicit Root_Folder(const std::wstring& name) : path_(L"C:\\" + name) {
    Remove_Tree(path_);
    ::CreateDirectoryW(path_.c_str(), nullptr);
  }
  ~Root_Folder() { Remove_Tree(path_); }
  Root_Folder(const Root_Folder&) = delete;
  Root_Folder& operator=(const Root_Folder&) = delete;
  const std::wstring& Path() const { return path_; }

 private:
  std::wstring path_;
};

std::wstring Lower(std::wstring text) {
  ::CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

TEST_F(Main_Window_Test, EachRefusalIsToldThenPathIsEmptiedAndCmd1Off) {
  const std::wstring program = Program_Folder();
  ASSERT_FALSE(program.empty());
  const std::optional<std::wstring> root = Plain_Drive_Root();
  ASSERT_TRUE(root) << "no drive root with plain directory attributes";
  const Root_Folder recycled(L"RECYCLED_tavrin");
  const std::wstring recycled_sub = recycled.Path() + L"\\Sub";
  ::CreateDirectoryW(recycled_sub.c_str(), nullptr);

  struct Case {
    const char* name;
    std::function<std::wstring()> make;  // makes the folder, returns its path
    DWORD attributes;                    // 0: as made
    std::wstring message;                // empty: accepted, no message
  };
  const Case cases[] = {
      {"hidden", [&] { return temp.Make(L"hidden"); }, FILE_ATTRIBUTE_HIDDEN, L"隠し属性ﾌｫﾙﾀﾞは指定できません。"},
      {"system", [&] { return temp.Make(L"system"); }, FILE_ATTRIBUTE_SYSTEM, L"ｼｽﾃﾑ属性ﾌｫﾙﾀﾞは指定できません。"},
      {"hidden and system", [&] { return temp.Make(L"hs"); }, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
       L"隠し属性とｼｽﾃﾑ属性ﾌｫﾙﾀﾞは指定できません。"},
      {"Windows folder", [] { return std::wstring(L"C:\\windows\\system32"); }, 0, L"Windowsﾌｫﾙﾀﾞは指定できません。"},
      {"drive root", [&] { return *root; }, 0, L"ﾙｰﾄﾃﾞｨﾚｸﾄﾘｰは指定できません。"},
      {"below a RECYCLED folder", [&] { return recycled_sub; }, 0, L"Recycledﾌｫﾙﾀﾞは指定できません。"},
      {"216 characters", [&] { return Folder_Of_Length(temp.Make(L"long216"), 216); }, 0, L""},
      {"217 characters", [&] { return Folder_Of_Length(temp.Make(L"long217"), 217); }, 0,
       L"指定したﾌｫﾙﾀﾞのﾊﾟｽが長すぎます。"},
      {"the program's folder", [&] { return program; }, 0, L"このｿﾌﾄを含む上位ﾌｫﾙﾀﾞは指定できません。"},
      {"a folder above the program's", [&] { return program.substr(0, program.rfind(L'\\')); }, 0,
       L"このｿﾌﾄを含む上位ﾌｫﾙﾀﾞは指定できません。"},
      // The text differs in case, which the window copy's rule compares; the
      // folder is the program's all the same, and its identity tells so.
      {"the program's folder in other letter case", [&] { return Lower(program); }, 0,
       L"このｿﾌﾄを含む上位ﾌｫﾙﾀﾞは指定できません。"},
      // The data folder and the folders above it, in any letter case.
      {"the data folder in other letter case", [] { return Lower(Test_Files().folder); }, 0,
       L"このｿﾌﾄを含む上位ﾌｫﾙﾀﾞは指定できません。"},
      {"a folder above the data folder", [] { return Test_Files().folder.substr(0, Test_Files().folder.rfind(L'\\')); },
       0, L"このｿﾌﾄを含む上位ﾌｫﾙﾀﾞは指定できません。"},
      {"a plain folder", [&] { return temp.Make(L"plain"); }, 0, L""},
  };

  Main_Form f;
  ASSERT_TRUE(f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring path = c.make();
    if (c.attributes) {
      ASSERT_TRUE(::SetFileAttributesW(path.c_str(), c.attributes));
    }
    ASSERT_NE(::GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    // An earlier choice was accepted: a refusal must turn it off.
    f->Set_Path(L"C:\\earlier");
    f->Cmd(1)->Set_Enabled(true);

    Notice_Watch notice(*f);
    f->Check_Chosen_Folder(path);

    if (c.message.empty()) {
      EXPECT_EQ(notice.count, 0);
      EXPECT_EQ(f->Path(), path);
      EXPECT_TRUE(f.Enabled(1));
    } else {
      // The folder as it is judged: in its canonical form.
      const std::wstring judged = Canonical_Folder(path).path;
      EXPECT_EQ(notice.count, 1);
      EXPECT_EQ(notice.text, c.message + L"\r" + judged);
      EXPECT_EQ(notice.kind, 1);
      EXPECT_EQ(notice.path_meanwhile, judged);
      EXPECT_EQ(f->Path(), L"");
      EXPECT_FALSE(f.Enabled(1));
    }
    if (c.attributes) ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_DIRECTORY);
  }
}

TEST_F(Main_Window_Test, AFolderWithTheMarkerIsToldAloneWhilePathShowsItsPlainPart) {
  const std::wstring plain = temp.Path() + L"\\data";
  for (const std::wstring& path : {temp.Make(L"data.{old}"), temp.Make(L"data" + kSuffix)}) {
    SCOPED_TRACE(path);
    Main_Form f;
    ASSERT_TRUE(f);
    f->Cmd(1)->Set_Enabled(true);
    Notice_Watch notice(*f);
    f->Check_Chosen_Folder(path);
    EXPECT_EQ(notice.count, 1);
    EXPECT_EQ(notice.text, L"このﾌｫﾙﾀﾞはすでに偽装されています。");
    EXPECT_EQ(notice.kind, 1);
    EXPECT_EQ(notice.path_meanwhile, plain);
    EXPECT_EQ(f->Path(), L"");
    EXPECT_FALSE(f.Enabled(1));
  }
}

TEST_F(Main_Window_Test, AFolderThatCannotBeCheckedEndsTheBrowseSilently) {
  // Gone before its attributes are read.
  const std::wstring gone = temp.Path() + L"\\vanished";
  Main_Form f;
  ASSERT_TRUE(f);
  f->Cmd(1)->Set_Enabled(true);
  Notice_Watch notice(*f);
  f->Check_Chosen_Folder(gone);
  EXPECT_EQ(notice.count, 0);
  EXPECT_EQ(f->Path(), gone);
  // The path shown was never accepted: it cannot be disguised.
  EXPECT_FALSE(f.Enabled(1));
}

TEST_F(Main_Window_Test, AFolderNameTheListFilesCodePageCannotHoldIsToldAndRefused) {
  const std::wstring foreign = temp.Make(L"한글");
  ASSERT_TRUE(Exists(foreign));
  Main_Form f;
  ASSERT_TRUE(f);
  f->Cmd(1)->Set_Enabled(true);
  Notice_Watch notice(*f);
  f->Check_Chosen_Folder(foreign);
  ASSERT_TRUE(Pump_Until([&] { return notice.count == 1; }));
  EXPECT_EQ(notice.text, Unrecordable_Path_Text(foreign));
  EXPECT_EQ(notice.kind, kMsg_Error);
  EXPECT_EQ(f->Path(), L"");
  EXPECT_FALSE(f.Enabled(1));
  EXPECT_FALSE(Exists(Test_Files().list));
}

// The real shell browser, shown by Cmd(0): its owner and title, then
// cancelled with Escape, or OK'ed on the folder it starts on.
TEST_F(Main_Window_Test, Cmd0ShowsTheShellBrowserOverTheMainWindow) {
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    Main_Form f;
    ASSERT_TRUE(f);
    f->Set_Path(L"C:\\earlier");
    f->Cmd(1)->Set_Enabled(true);
    HWND owner = nullptr;
    bool title_found = false;
    Window_Watch browser(L"#32770", [&](HWND dialog) {
      owner = ::GetWindow(dialog, GW_OWNER);
      for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t text[256] = {};
        ::GetWindowTextW(child, text, 256);
        if (std::wstring(text) == kBrowse_Title) title_found = true;
      }
      HWND focus = ::GetFocus();
      Post_Key(focus && ::IsChild(dialog, focus) ? focus : dialog, ok ? VK_RETURN : VK_ESCAPE);
    });
    f.Click(0);
    EXPECT_TRUE(browser.Fired());
    EXPECT_EQ(owner, f->Hwnd());
    EXPECT_TRUE(title_found);
    EXPECT_EQ(Find_Own_Window(L"#32770"), nullptr);
    if (!ok) {
      EXPECT_EQ(f->Path(), L"");
      EXPECT_FALSE(f.Enabled(1));
    } else {
      // The browser starts on the desktop, whose folder is an ordinary one.
      wchar_t desktop[MAX_PATH] = {};
      ASSERT_TRUE(SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktop)));
      EXPECT_EQ(f->Path(), desktop);
      EXPECT_TRUE(f.Enabled(1));
    }
  }
}

}  // namespace
}  // namespace tavrin::test

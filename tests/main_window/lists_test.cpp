// The history through the window, both lists and the link label.
#include <algorithm>
#include <map>

#include "main_fixture.h"
#include "shared/ui.h"

namespace tavrin::test {
namespace {

// Chooses `path` through Cmd(0) and disguises it with Cmd(1).
void Disguise_Through_Window(Main_Form& f, const std::wstring& path) {
  // The picker is replaced by a function that returns `path` at once, so no dialog opens. The path
  // is captured by value because the function stays installed in the window after this helper
  // returns.
  f->Browser = [path](HWND) { return std::optional<std::wstring>(path); };
  f.Click(0);
  // A fatal assertion in a helper leaves only the helper, not the test that called it, so a
  // failure here skips the click on Cmd(1) and the calling test runs on.
  ASSERT_TRUE(f.Enabled(1));
  f.Click(1);
}

// Selects `path` in List_Folder with the mouse and releases it with Cmd(2).
void Release_Through_Window(Main_Form& f, const std::wstring& path) {
  const auto items = f.Items(f->List_Folder());
  const auto it = std::find(items.begin(), items.end(), path);
  ASSERT_NE(it, items.end());
  // The distance from the start is the list index. With duplicates the search stops at the first:
  // in {z, y, z} it clicks entry 0.
  const POINT p = f.Item_Centre(f->List_Folder(), static_cast<int>(it - items.begin()));
  // The click is only posted; until the messages are pumped the list has no selection and Cmd(2)
  // is not yet enabled.
  Post_Click(f->List_Folder(), p.x, p.y);
  Pump_Messages();
  ASSERT_TRUE(f.Enabled(2));
  f.Click(2);
}

// Another spelling of the same folder is the same history entry: each is
// recorded in the folder's canonical form.
TEST_F(Main_Window_Test, HistoryKeepsEachFolderOnceInItsCanonicalForm) {
  const std::wstring data = temp.Make(L"Data");
  const std::wstring lower = temp.Path() + L"\\data";
  Main_Form f;
  ASSERT_TRUE(f);
  for (int round = 0; round < 2; ++round) {
    Disguise_Through_Window(f, data);
    EXPECT_TRUE(Exists(data + kSuffix));
    EXPECT_TRUE(f.Items(f->List_Rireki()).empty());  // exists only disguised
    EXPECT_FALSE(f.Enabled(6));
    Release_Through_Window(f, data);
    EXPECT_EQ(f.Items(f->List_Rireki()), std::vector<std::wstring>{data});
    EXPECT_TRUE(f.Enabled(6));
    EXPECT_TRUE(f.Enabled(7));
  }
  EXPECT_EQ(Read_Bytes(Test_Files().history), Record_Line(data));
  EXPECT_EQ(Read_Bytes(Test_Files().list), "");

  Disguise_Through_Window(f, lower);
  EXPECT_TRUE(Exists(data + kSuffix));
  Release_Through_Window(f, data);
  EXPECT_EQ(Read_Bytes(Test_Files().history), Record_Line(data));
  EXPECT_EQ(f.Items(f->List_Rireki()), std::vector<std::wstring>{data});
}

TEST_F(Main_Window_Test, HistoryListIsSortedAndShowsOnlyFoldersThatExistPlainAndVisible) {
  // Made and recorded before `a`, so that file order and sorted order differ.
  const std::wstring b = temp.Make(L"b");
  const std::wstring a = temp.Make(L"a");
  const std::wstring hidden = temp.Make(L"hidden");
  ASSERT_TRUE(::SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN));
  const std::wstring disguised = temp.Path() + L"\\disguised";
  ::CreateDirectoryW((disguised + kSuffix).c_str(), nullptr);
  const std::wstring gone = temp.Path() + L"\\gone";
  // Five records, of which two can be shown: `hidden` has the hidden attribute, `disguised` exists
  // only under its suffixed name, and `gone` was never created. From b, a the sorted list makes a,
  // b.
  const std::string history =
      Record_Line(b) + Record_Line(hidden) + Record_Line(a) + Record_Line(disguised) + Record_Line(gone);
  Write_Bytes(Test_Files().history, history);

  Main_Form f;
  ASSERT_TRUE(f);
  EXPECT_EQ(f.Items(f->List_Rireki()), (std::vector<std::wstring>{a, b}));
  EXPECT_TRUE(f.Enabled(6));
  EXPECT_TRUE(f.Enabled(7));
  EXPECT_FALSE(::IsWindowVisible(f->List_Rireki()));
  EXPECT_EQ(Read_Bytes(Test_Files().history), history);  // skipped records stay

  // Nothing of the history left: both buttons off from the start.
  Remove_Tree(a);
  Remove_Tree(b);
  // A second window is made while the first is still open; it fills its lists from the same files,
  // and now none of the five records names a plain, visible folder.
  Main_Form g;
  ASSERT_TRUE(g);
  EXPECT_TRUE(g.Items(g->List_Rireki()).empty());
  EXPECT_FALSE(g.Enabled(6));
  EXPECT_FALSE(g.Enabled(7));
  ::SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(Main_Window_Test, ListFolderShowsListedDisguisedFoldersInFileOrderWithDuplicates) {
  // Listed before `y` in the file, so a sorted list would show the wrong order.
  const std::wstring z = temp.Path() + L"\\z";
  const std::wstring y = temp.Path() + L"\\y";
  const std::wstring stale = temp.Path() + L"\\stale";
  for (const auto& p : {z, y}) ::CreateDirectoryW((p + kSuffix).c_str(), nullptr);
  // `stale` has no disguised folder on disk: its record is left out of the list, giving z, y, z
  // from four records, but it stays in the file when z is released.
  Write_Bytes(Test_Files().list, Record_Line(z) + Record_Line(stale) + Record_Line(y) + Record_Line(z));
  Main_Form f;
  ASSERT_TRUE(f);
  EXPECT_EQ(f.Items(f->List_Folder()), (std::vector<std::wstring>{z, y, z}));
  EXPECT_EQ(f.Selected(f->List_Folder()), LB_ERR);
  EXPECT_FALSE(f.Enabled(2));

  // One release of a doubly listed folder renames once and drops both records.
  Release_Through_Window(f, z);
  EXPECT_TRUE(Exists(z));
  EXPECT_EQ(Read_Bytes(Test_Files().list), Record_Line(stale) + Record_Line(y));
  EXPECT_EQ(f.Items(f->List_Folder()), std::vector<std::wstring>{y});
}

// The system's window colours set for the length of a test, then put back.
class System_Colours {
 public:
  // The present colours are read in the initialiser list, before the body replaces them.
  // SetSysColors changes the whole desktop, not just this process, so they must be put back.
  System_Colours(COLORREF window, COLORREF text)
      : saved_{::GetSysColor(COLOR_WINDOW), ::GetSysColor(COLOR_WINDOWTEXT)} {
    const COLORREF values[2] = {window, text};
    ok_ = ::SetSysColors(2, kIds, values) != FALSE;
  }
  // Runs also when a fatal assertion leaves the test early.
  ~System_Colours() { ::SetSysColors(2, kIds, saved_); }
  // A copy would put the colours back when it is destroyed, while the first object still counts on
  // the changed ones.
  System_Colours(const System_Colours&) = delete;
  System_Colours& operator=(const System_Colours&) = delete;
  bool Ok() const { return ok_; }

 private:
  // The order must match `saved_` and the values given to the constructor: window first, then
  // text.
  static constexpr INT kIds[2] = {COLOR_WINDOW, COLOR_WINDOWTEXT};
  COLORREF saved_[2];
  bool ok_ = false;
};

TEST_F(Main_Window_Test, BothListsAreWhiteWithBlackTextWhateverTheSystemColours) {
  const std::wstring listed = temp.Path() + L"\\listed";
  ::CreateDirectoryW((listed + kSuffix).c_str(), nullptr);
  Write_Bytes(Test_Files().list, Record_Line(listed));
  const std::wstring kept = temp.Make(L"kept");
  Write_Bytes(Test_Files().history, Record_Line(kept));
  const COLORREF navy = RGB(0, 0, 0x80), yellow = RGB(0xFF, 0xFF, 0);
  // Declared before the window, so the colours are in force when the lists are created and are put
  // back only after the window is gone.
  System_Colours dark(navy, yellow);
  ASSERT_TRUE(dark.Ok());
  ASSERT_EQ(::GetSysColor(COLOR_WINDOW), navy);
  Main_Form f;
  ASSERT_TRUE(f);
  ::ShowWindow(f->List_Rireki(), SW_SHOW);
  for (HWND list : {f->List_Folder(), f->List_Rireki()}) {
    SCOPED_TRACE(list == f->List_Folder() ? "List_Folder" : "List_Rireki");
    ASSERT_EQ(f.Items(list).size(), 1u);
    const Capture shot(list);
    RECT entry{};
    ::SendMessageW(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&entry));
    // `other` counts coloured pixels only. Greys, with three equal channels, come from smoothed
    // text edges and are let through, while navy (0, 0, 128) and yellow (255, 255, 0) each have
    // unequal channels and are counted.
    int black = 0, other = 0;
    for (int y = entry.top; y < entry.bottom; ++y)
      for (int x = entry.left; x < entry.right; ++x) {
        const COLORREF c = shot.Pixel(x, y);
        if (c == RGB(0, 0, 0)) ++black;
        else if (c != RGB(255, 255, 255) && (GetRValue(c) != GetGValue(c) || GetGValue(c) != GetBValue(c))) ++other;
      }
    EXPECT_GT(black, 20) << "the entry's text is black";
    EXPECT_EQ(other, 0) << "nothing of the system's colours in the entry";
    // Below the one entry the list is empty: white.
    EXPECT_EQ(shot.Pixel(shot.Width() / 2, shot.Height() - 3), RGB(255, 255, 255));
    EXPECT_EQ(shot.Pixel(3, entry.bottom + 2), RGB(255, 255, 255));
  }
}

// What a list's window procedure is at each add of its fills, read from
// inside the fill: a hook on the messages this thread's windows are sent sees
// every LB_ADDSTRING and LB_INSERTSTRING before the list does, and changes no
// procedure itself.
class Add_Watch {
 public:
  // A hook procedure gets no pointer of its own, so it finds its object through the static
  // `watch_`, set before the hook can run. For the same reason only one watch may exist at a time.
  Add_Watch() {
    watch_ = this;
    hook_ = ::SetWindowsHookExW(WH_CALLWNDPROC, &Add_Watch::Seen, nullptr, ::GetCurrentThreadId());
  }
  ~Add_Watch() {
    if (hook_) ::UnhookWindowsHookEx(hook_);
    watch_ = nullptr;
  }
  Add_Watch(const Add_Watch&) = delete;
  Add_Watch& operator=(const Add_Watch&) = delete;
  bool Hooked() const { return hook_ != nullptr; }
  struct Adds {
    int own_procedure = 0;  // the list's procedure was its class's
    int other = 0;          // something stood between (a subclass)
  };
  Adds Of(HWND list) const {
    // A list that was never added to has no entry and reports zero for both counts.
    const auto it = adds_.find(list);
    return it == adds_.end() ? Adds{} : it->second;
  }

 private:
  static LRESULT CALLBACK Seen(int code, WPARAM wp, LPARAM lp) {
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lp);
    if (code == HC_ACTION && watch_ && message &&
        (message->message == LB_ADDSTRING || message->message == LB_INSERTSTRING)) {
      const bool own =
          ::GetWindowLongPtrW(message->hwnd, GWLP_WNDPROC) == static_cast<LONG_PTR>(::GetClassLongPtrW(message->hwnd, GCLP_WNDPROC));
      Adds& adds = watch_->adds_[message->hwnd];
      ++(own ? adds.own_procedure : adds.other);
    }
    return ::CallNextHookEx(nullptr, code, wp, lp);
  }
  static inline Add_Watch* watch_ = nullptr;
  HHOOK hook_ = nullptr;
  std::map<HWND, Adds> adds_;
};

// Does nothing but hand each message on; its presence alone changes the window's procedure, which
// is what the watch must notice.
LRESULT CALLBACK Pass_On(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
  return ::DefSubclassProc(hwnd, msg, wp, lp);
}

TEST_F(Main_Window_Test, NothingStandsBetweenEitherListAndTheAddsOfItsFills) {
  const std::wstring listed = temp.Path() + L"\\listed";
  ::CreateDirectoryW((listed + kSuffix).c_str(), nullptr);
  const std::wstring chosen = temp.Make(L"chosen");
  const std::wstring kept = temp.Make(L"kept");
  Write_Bytes(Test_Files().list, Record_Line(listed));
  Write_Bytes(Test_Files().history, Record_Line(kept));
  // Set up before the window, because the first fills happen while the window is being made.
  Add_Watch watch;
  ASSERT_TRUE(watch.Hooked());
  Main_Form f;  // the first fills, as the window mode makes them
  ASSERT_TRUE(f);
  // And the refills: a disguise, then its release.
  Disguise_Through_Window(f, chosen);
  ASSERT_TRUE(Exists(chosen + kSuffix));
  Release_Through_Window(f, chosen);
  ASSERT_TRUE(Exists(chosen));
  for (HWND list : {f->List_Folder(), f->List_Rireki()}) {
    SCOPED_TRACE(list == f->List_Folder() ? "List_Folder" : "List_Rireki");
    const Add_Watch::Adds adds = watch.Of(list);
    // Four adds if each of the three fills starts over. List_Folder: `listed`, then `listed` and
    // `chosen`, then `listed` again, 1 + 2 + 1. List_Rireki: `kept`, `kept`, then `kept` and
    // `chosen`, 1 + 1 + 2.
    EXPECT_GE(adds.own_procedure + adds.other, 4) << "every fill was seen";
    EXPECT_EQ(adds.other, 0) << "a procedure of the program's stood between the list and its adds";
  }
  // The hook itself leaves a list's procedure as it is.
  HWND list = f->List_Folder();
  // Checks the watch itself: without this, a count of zero above could also mean that subclasses
  // go unnoticed. The count is taken first because only its growth by one matters.
  const int before = watch.Of(list).other;
  ASSERT_TRUE(::SetWindowSubclass(list, &Pass_On, 7, 0));
  ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"x"));
  ::RemoveWindowSubclass(list, &Pass_On, 7);
  EXPECT_EQ(watch.Of(list).other, before + 1) << "a subclass is seen";
}

TEST_F(Main_Window_Test, ClickingAnEmptyListFolderLeavesCmd2Off) {
  Main_Form f;
  ASSERT_TRUE(f);
  // With no entries, neither a click inside the list nor the down key can select anything, so the
  // button has no reason to come on.
  Post_Click(f->List_Folder(), 20, 10);
  Post_Key(f->List_Folder(), VK_DOWN);
  Pump_Messages();
  EXPECT_FALSE(f.Enabled(2));
}

TEST_F(Main_Window_Test, BothListsScrollSidewaysToTheExtentOfTheirWidth) {
  Main_Form f;
  ASSERT_TRUE(f);
  RECT rc{};
  ::GetWindowRect(f->List_Folder(), &rc);
  // 7215 twips at 96 dpi, 15 twips to the pixel, are 481 pixels. The extent of 1632 is wider than
  // that, so there is something to scroll to.
  ASSERT_EQ(rc.right - rc.left, 481);
  EXPECT_EQ(f->List_Extent, 1632);
  EXPECT_EQ(::SendMessageW(f->List_Folder(), LB_GETHORIZONTALEXTENT, 0, 0), 1632);
  EXPECT_EQ(::SendMessageW(f->List_Rireki(), LB_GETHORIZONTALEXTENT, 0, 0), 1632);
}

TEST_F(Main_Window_Test, PressingTheLinkLabelOpensItsAddressUnderTheHourglass) {
  Main_Form f;
  ASSERT_TRUE(f);
  // The real opener is the shell's "open" of the address.
  using Opener = void (*)(HWND, const std::wstring&);
  // `target` gives null unless the stored callable is exactly a function pointer of this type; a
  // lambda around the same function would fail here. It must be read before the opener is replaced
  // below.
  const Opener* real = f->Url_Opener.target<Opener>();
  ASSERT_NE(real, nullptr);
  EXPECT_EQ(*real, &Open_Web_Address);

  struct Call {
    HWND owner;
    std::wstring address;
    bool hourglass;
  };
  std::vector<Call> calls;
  const HCURSOR wait = ::LoadCursorW(nullptr, IDC_WAIT);
  f->Url_Opener = [&](HWND owner, const std::wstring& address) {
    // The cursor is read inside the call, the only moment the hourglass should show; the last
    // check of the test makes sure it is gone afterwards.
    calls.push_back({owner, address, ::GetCursor() == wait});
  };
  const Label_Item& url = f->Pic_C()->Label(f->Url_Label());
  const POINT centre{(url.rect.left + url.rect.right) / 2, (url.rect.top + url.rect.bottom) / 2};
  Post_Click(f->Pic_C()->Hwnd(), centre.x, centre.y);
  // The right button opens the link as well, hence two calls expected from three clicks.
  Post_Click(f->Pic_C()->Hwnd(), centre.x, centre.y, WM_RBUTTONDOWN, WM_RBUTTONUP);
  // Next to the label nothing opens.
  Post_Click(f->Pic_C()->Hwnd(), url.rect.right + 5, centre.y);
  Pump_Messages();
  ASSERT_EQ(calls.size(), 2u);
  for (const Call& c : calls) {
    EXPECT_EQ(c.owner, f->Hwnd());
    EXPECT_EQ(c.address, std::wstring(TAVRIN_WEB_ADDRESS));
    EXPECT_TRUE(c.hourglass);
  }
  EXPECT_NE(::GetCursor(), wait);
}

// The hand pointer over the link label and List_Folder, as the real pointer
// moving there asks for it.
TEST_F(Main_Window_Test, TheHandPointerShowsOverTheLinkLabelAndListFolder) {
  Main_Form f;
  ASSERT_TRUE(f);
  ASSERT_NE(Hand_Cursor(), nullptr);
  const Label_Item& url = f->Pic_C()->Label(f->Url_Label());
  struct Spot {
    const char* name;
    HWND window;
    POINT client;
    bool hand;
  };
  RECT list{};
  ::GetClientRect(f->List_Folder(), &list);
  const Spot spots[] = {
      {"lbl_URL", f->Pic_C()->Hwnd(), {(url.rect.left + url.rect.right) / 2, (url.rect.top + url.rect.bottom) / 2}, true},
      {"List_Folder", f->List_Folder(), {list.right / 2, list.bottom / 2}, true},
      {"beside lbl_URL", f->Pic_C()->Hwnd(), {url.rect.right + 10, (url.rect.top + url.rect.bottom) / 2}, false},
  };
  for (const Spot& s : spots) {
    SCOPED_TRACE(s.name);
    // WM_SETCURSOR carries no coordinates, so the real pointer is moved to the spot for a handler
    // that asks where it is. The cross is set first, so that a hand left from the previous spot
    // can't pass for an answer.
    POINT screen = s.client;
    ::ClientToScreen(s.window, &screen);
    ASSERT_TRUE(::SetCursorPos(screen.x, screen.y));
    ::SetCursor(::LoadCursorW(nullptr, IDC_CROSS));
    ::SendMessageW(s.window, WM_SETCURSOR, reinterpret_cast<WPARAM>(s.window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    // Beside the label any cursor but the hand will do; which one it is isn't checked.
    EXPECT_EQ(::GetCursor() == Hand_Cursor(), s.hand);
  }
}

}  // namespace
}  // namespace tavrin::test

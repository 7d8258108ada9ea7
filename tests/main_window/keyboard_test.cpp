// The main window without a mouse: the Tab order the program's loop follows,
// the keys of the lists, and what a screen reader reads of the Path field
// and the lists.
#include <oleacc.h>
#include <oleauto.h>

#include "main_fixture.h"
#include "shared/com_scope.h"
#include "shared/handles.h"

namespace tavrin::test {
namespace {

// Tab (Shift+Tab with `back`) as the program's loop receives it.
bool Tab(Main_Form& f, bool back = false) {
  BYTE keys[256] = {};
  ::GetKeyboardState(keys);
  keys[VK_SHIFT] = back ? 0x80 : 0;
  ::SetKeyboardState(keys);
  const HWND focus = ::GetFocus();
  MSG m{focus ? focus : f->Hwnd(), WM_KEYDOWN, VK_TAB, 1, 0, {}};
  const bool taken = f->Tab_Key(m);
  keys[VK_SHIFT] = 0;
  ::SetKeyboardState(keys);
  Pump_Messages();
  return taken;
}

std::vector<HWND> Walk(Main_Form& f, size_t steps, bool back = false) {
  std::vector<HWND> seen;
  for (size_t i = 0; i < steps; ++i) {
    EXPECT_TRUE(Tab(f, back));
    seen.push_back(::GetFocus());
  }
  return seen;
}

// The faces as the state images' third row tells them apart.
const char* Face_Of(HWND button) {
  Capture shot(button);
  const COLORREF c = shot.Pixel(shot.Width() / 2, 3);
  if (c == RGB(0xF3, 0xF3, 0xEE)) return "Normal";
  if (c == RGB(0xFD, 0xD8, 0x89)) return "HighLight";
  if (c == RGB(0xB1, 0xCC, 0xF2)) return "Selected";
  if (c == RGB(0xD1, 0xCC, 0xC1)) return "Pressed";
  if (c == RGB(0xF5, 0xF4, 0xEA)) return "Disable";
  return "?";
}

TEST_F(Main_Window_Test, TabGoesThroughThePanelsInOrderSkippingTheHiddenHistoryAndDeadButtons) {
  struct Case {
    const char* name;
    bool armed;  // history, a chosen folder and a selected entry: every command on
  };
  for (Case c : {Case{"at rest", false}, Case{"every command on", true}}) {
    SCOPED_TRACE(c.name);
    Clear_Program_Files();
    const std::wstring chosen = temp.Make(std::wstring(L"chosen_") + (c.armed ? L"1" : L"0"));
    if (c.armed) {
      const std::wstring listed = temp.Make(std::wstring(L"listed") + kSuffix);
      Write_Bytes(Test_Files().list, Record_Line(listed.substr(0, listed.size() - kSuffix.size())));
      Write_Bytes(Test_Files().history, Record_Line(temp.Make(L"h1")) + Record_Line(temp.Make(L"h2")));
    }
    Main_Form f;
    ASSERT_TRUE(f);
    const auto cmd = [&f](int i) { return f->Cmd(i)->Hwnd(); };
    std::vector<HWND> order;
    if (c.armed) {
      f->Browser = [chosen](HWND) { return std::optional<std::wstring>(chosen); };
      f.Click(Tavr_Main::kCmd_Browse);
      ::SendMessageW(f->List_Folder(), LB_SETCURSEL, 0, 0);
      f->List_Folder_Click();
      ASSERT_TRUE(f.Enabled(1) && f.Enabled(2) && f.Enabled(6) && f.Enabled(7));
      order = {cmd(0), cmd(6), cmd(7), cmd(1), f->Path_Window(), f->List_Folder(), cmd(2), cmd(5), cmd(3)};
    } else {
      ASSERT_FALSE(f.Enabled(1) || f.Enabled(2) || f.Enabled(6) || f.Enabled(7));
      order = {cmd(0), f->Path_Window(), f->List_Folder(), cmd(5), cmd(3)};
    }
    ASSERT_FALSE(f->Rireki_Visible());
    if (!c.armed) {
      EXPECT_EQ(::GetFocus(), cmd(0)) << "the window appears with the focus on its first control";
    }
    ::SetFocus(f->Hwnd());
    Pump_Messages();
    std::vector<HWND> forward = Walk(f, order.size() + 1);
    std::vector<HWND> expected = order;
    expected.push_back(cmd(0));  // round again
    EXPECT_EQ(forward, expected);
    // Backwards from Cmd(0): 終了 first.
    ::SetFocus(cmd(0));
    const std::vector<HWND> backward = Walk(f, order.size(), true);
    std::vector<HWND> reversed(order.rbegin(), order.rend() - 1);
    reversed.push_back(cmd(0));
    EXPECT_EQ(backward, reversed);
    // At every stop a button shows the focus (the pointer away from them all).
    ::SetCursorPos(0, 0);
    EXPECT_TRUE(Pump_Until([&] {
      for (HWND stop : order)
        if (Command* b = Command::From(stop); b && b->Hot()) return false;
      return true;
    }));
    for (HWND stop : order) {
      ::SetFocus(stop);
      Pump_Messages();
      if (Command* b = Command::From(stop)) {
        EXPECT_STREQ(Face_Of(b->Hwnd()), "Selected") << b->Caption();
      }
    }
    // Other keys and Ctrl+Tab are not the window's.
    MSG other{cmd(0), WM_KEYDOWN, VK_RIGHT, 1, 0, {}};
    EXPECT_FALSE(f->Tab_Key(other));
  }
}

// Space on a button as the keyboard sends it, to the focused window.
void Space(Main_Form& f) {
  const HWND at = ::GetFocus();
  ASSERT_NE(at, nullptr);
  Post_Key(at, VK_SPACE);
  Pump_Messages();
  (void)f;
}

TEST_F(Main_Window_Test, AButtonThatDisablesItselfWithTheFocusHandsItOn) {
  const std::wstring chosen = temp.Make(L"to disguise");
  Write_Bytes(Test_Files().history, Record_Line(temp.Make(L"old")));
  Main_Form f;
  ASSERT_TRUE(f);
  f->Browser = [chosen](HWND) { return std::optional<std::wstring>(chosen); };
  f.Click(Tavr_Main::kCmd_Browse);
  ASSERT_TRUE(f.Enabled(Tavr_Main::kCmd_Disguise));
  // 偽装の実行 by Space: it disables itself; the focus goes on to the Path field.
  ::SetFocus(f->Cmd(Tavr_Main::kCmd_Disguise)->Hwnd());
  Space(f);
  EXPECT_TRUE(Exists(chosen + kSuffix));
  EXPECT_FALSE(f.Enabled(Tavr_Main::kCmd_Disguise));
  EXPECT_EQ(::GetFocus(), f->Path_Window());
  // 履歴の削除 by Space: it, 履歴から... and 偽装の実行 go off; the Path field next.
  ::SetFocus(f->Cmd(Tavr_Main::kCmd_History_Delete)->Hwnd());
  Space(f);
  EXPECT_FALSE(f.Enabled(Tavr_Main::kCmd_History_Delete));
  EXPECT_FALSE(f.Enabled(Tavr_Main::kCmd_History));
  EXPECT_EQ(::GetFocus(), f->Path_Window());
  // A dead button the window would return to after a dialog is passed by:
  // the focus goes to the first control that takes it.
  ::SetFocus(f->Cmd(Tavr_Main::kCmd_History)->Hwnd());
  ::SendMessageW(f->Hwnd(), WM_ACTIVATE, WA_INACTIVE, 0);
  ::SendMessageW(f->Hwnd(), WM_ACTIVATE, WA_ACTIVE, 0);
  Pump_Messages();
  EXPECT_EQ(::GetFocus(), f->Cmd(Tavr_Main::kCmd_Browse)->Hwnd());
}

TEST_F(Main_Window_Test, SpaceOnTheHistoryCommandWithOneEntryKeepsTheFocusSeen) {
  const std::wstring only = temp.Make(L"only");
  Write_Bytes(Test_Files().history, Record_Line(only));
  Main_Form f;
  ASSERT_TRUE(f);
  const HWND history = f->Cmd(Tavr_Main::kCmd_History)->Hwnd();
  ::SetFocus(history);
  Space(f);
  EXPECT_EQ(f->Path(), only);
  EXPECT_EQ(::GetFocus(), history);
  EXPECT_STREQ(Face_Of(history), "Selected") << "the focus shows after the command re-enabled its button";
}

TEST_F(Main_Window_Test, TheHistoryListByKeyboard) {
  const std::wstring a = temp.Make(L"a");
  const std::wstring b = temp.Make(L"b");
  Write_Bytes(Test_Files().history, Record_Line(a) + Record_Line(b));
  Main_Form f;
  ASSERT_TRUE(f);
  const HWND history = f->Cmd(Tavr_Main::kCmd_History)->Hwnd();
  const HWND list = f->List_Rireki();
  struct Opener {
    const char* name;
    UINT vk;
  };
  for (Opener o : {Opener{"Space", VK_SPACE}, Opener{"Enter", VK_RETURN}}) {
    SCOPED_TRACE(o.name);
    // Opened by a key: the list has the keyboard on its first entry.
    ::SetFocus(history);
    Post_Key(history, o.vk);
    Pump_Messages();
    ASSERT_TRUE(f->Rireki_Visible());
    EXPECT_EQ(::GetFocus(), list);
    EXPECT_EQ(f.Selected(list), 0);
    // Escape closes it without a pick and gives the keyboard back.
    Post_Key(list, VK_ESCAPE);
    Pump_Messages();
    EXPECT_FALSE(f->Rireki_Visible());
    EXPECT_EQ(::GetFocus(), history);
    EXPECT_STREQ(Face_Of(history), "Selected");
    EXPECT_EQ(f->Path(), L"");
  }
  // Down moves, Enter picks as a click does.
  Post_Key(history, VK_SPACE);
  Pump_Messages();
  ASSERT_EQ(::GetFocus(), list);
  Post_Key(list, VK_DOWN);
  Pump_Messages();
  ASSERT_EQ(f.Selected(list), 1);
  const std::wstring second = f.Items(list)[1];
  Post_Key(list, VK_RETURN);
  Pump_Messages();
  EXPECT_FALSE(f->Rireki_Visible());
  EXPECT_EQ(f->Path(), second);
  EXPECT_TRUE(f.Enabled(Tavr_Main::kCmd_Disguise));
  // Opened by the mouse, the keyboard stays on the button.
  ::SetFocus(f->Cmd(Tavr_Main::kCmd_Browse)->Hwnd());
  f.Click(Tavr_Main::kCmd_History);
  ASSERT_TRUE(f->Rireki_Visible());
  EXPECT_EQ(::GetFocus(), history);
}

// The history list closes once the keyboard leaves it or passes it by, and
// the focus lands where the key sent it; a press elsewhere closes it too.
TEST_F(Main_Window_Test, TabOrAPressAwayFromTheOpenHistoryListClosesIt) {
  const std::wstring a = temp.Make(L"a");
  const std::wstring b = temp.Make(L"b");
  Write_Bytes(Test_Files().history, Record_Line(a) + Record_Line(b));
  Main_Form f;
  ASSERT_TRUE(f);
  const HWND history = f->Cmd(Tavr_Main::kCmd_History)->Hwnd();
  struct Case {
    const char* name;
    bool by_key;  // opened by Space (the list has the keyboard) or by the mouse
    bool back;
    HWND to;
  };
  for (const Case c : {Case{"Tab out of the list", true, false, f->List_Folder()},
                       Case{"Shift+Tab out of the list", true, true, f->Path_Window()},
                       Case{"Tab past the list opened by the mouse", false, false,
                            f->Cmd(Tavr_Main::kCmd_History_Delete)->Hwnd()}}) {
    SCOPED_TRACE(c.name);
    ::SetFocus(history);
    if (c.by_key) {
      Post_Key(history, VK_SPACE);
      Pump_Messages();
    } else {
      f.Click(Tavr_Main::kCmd_History);
    }
    ASSERT_TRUE(f->Rireki_Visible());
    ASSERT_EQ(::GetFocus(), c.by_key ? f->List_Rireki() : history);
    ASSERT_TRUE(Tab(f, c.back));
    EXPECT_FALSE(f->Rireki_Visible());
    EXPECT_EQ(::GetFocus(), c.to);
    EXPECT_EQ(f->Path(), L"") << "nothing picked";
  }
  // A press on List_Folder, outside the open list.
  f.Click(Tavr_Main::kCmd_History);
  ASSERT_TRUE(f->Rireki_Visible());
  MSG press{f->List_Folder(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5), 0, {}};
  f->Watch_Press(press);
  EXPECT_FALSE(f->Rireki_Visible());
  // A press on the list itself or on 履歴から... leaves it open.
  f.Click(Tavr_Main::kCmd_History);
  for (HWND on : {f->List_Rireki(), history}) {
    MSG own{on, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5), 0, {}};
    f->Watch_Press(own);
    EXPECT_TRUE(f->Rireki_Visible());
  }
}

// The menu key and Shift+F10 as the program's loop receives them in List_Folder.
bool Menu_Key(Main_Form& f, UINT message, WPARAM vk, bool shift) {
  BYTE keys[256] = {};
  ::GetKeyboardState(keys);
  keys[VK_SHIFT] = shift ? 0x80 : 0;
  ::SetKeyboardState(keys);
  MSG m{f->List_Folder(), message, vk, 1, 0, {}};
  const bool taken = f->Menu_Key(m);
  keys[VK_SHIFT] = 0;
  ::SetKeyboardState(keys);
  return taken;
}

TEST_F(Main_Window_Test, TheMenuKeyOpensTheListsMenuAtTheSelectionWithItsFirstItemSelected) {
  struct Case {
    const char* name;
    UINT message;
    WPARAM vk;
    bool shift;
    bool selected;
  };
  for (Case c : {Case{"menu key, an entry selected", WM_KEYDOWN, VK_APPS, false, true},
                 Case{"Shift+F10, an entry selected", WM_SYSKEYDOWN, VK_F10, true, true},
                 Case{"menu key, nothing selected", WM_KEYDOWN, VK_APPS, false, false}}) {
    SCOPED_TRACE(c.name);
    Clear_Program_Files();
    std::string records;
    for (const wchar_t* name : {L"x1", L"x2", L"x3"}) {
      const std::wstring folder = temp.Make(std::wstring(name) + kSuffix);
      records += Record_Line(folder.substr(0, folder.size() - kSuffix.size()));
    }
    Write_Bytes(Test_Files().list, records);
    Main_Form f;
    ASSERT_TRUE(f);
    const HWND list = f->List_Folder();
    ::SetFocus(list);
    if (c.selected) {
      ::SendMessageW(list, LB_SETCURSEL, 1, 0);
      f->List_Folder_Click();
    }
    int browsed = 0;
    f->Browser = [&](HWND) -> std::optional<std::wstring> {
      ++browsed;
      return std::nullopt;  // the search is cancelled at its browser
    };
    POINT expected{0, 0};
    if (c.selected) {
      RECT item{};
      ::SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
      expected = POINT{item.left, item.bottom};
    }
    ::ClientToScreen(list, &expected);
    RECT popup_rect{};
    bool first_lit = false;
    // Inside the menu's own loop: where it is and what is lit, then Enter alone.
    Window_Watch menu(L"#32768", [&](HWND popup) {
      ::GetWindowRect(popup, &popup_rect);
      HMENU shown = reinterpret_cast<HMENU>(::SendMessageW(popup, 0x01E1 /* MN_GETHMENU */, 0, 0));
      first_lit = shown && (::GetMenuState(shown, 0, MF_BYPOSITION) & MF_HILITE);
      Post_Key(popup, VK_RETURN);
    });
    EXPECT_TRUE(Menu_Key(f, c.message, c.vk, c.shift));
    ASSERT_TRUE(Pump_Until([&] { return !Find_Own_Window(L"#32768"); }, 10000));
    EXPECT_TRUE(menu.Fired());
    EXPECT_TRUE(first_lit) << "the first item is selected";
    EXPECT_EQ(browsed, 1) << "Enter alone took the search";
    EXPECT_NEAR(popup_rect.left, expected.x, 3);
    EXPECT_NEAR(popup_rect.top, expected.y, 3);
  }
  // The release of the menu key and keys elsewhere are not a menu.
  Main_Form f;
  ASSERT_TRUE(f);
  EXPECT_TRUE(Menu_Key(f, WM_KEYUP, VK_APPS, false)) << "dropped: no second menu";
  EXPECT_FALSE(Menu_Key(f, WM_SYSKEYDOWN, VK_F10, false)) << "F10 alone";
  MSG elsewhere{f->Cmd(0)->Hwnd(), WM_KEYDOWN, VK_APPS, 1, 0, {}};
  EXPECT_FALSE(f->Menu_Key(elsewhere));
}

TEST_F(Main_Window_Test, TheOpenHistoryListComesAfterThePath) {
  const std::wstring a = temp.Make(L"a");
  const std::wstring b = temp.Make(L"b");
  Write_Bytes(Test_Files().history, Record_Line(a) + Record_Line(b));
  Main_Form f;
  ASSERT_TRUE(f);
  f.Click(6);
  ASSERT_TRUE(f->Rireki_Visible());
  ::SetFocus(f->Path_Window());
  ASSERT_TRUE(Tab(f));
  EXPECT_EQ(::GetFocus(), f->List_Rireki());
  // Enter picks the selected entry as a press does, and the keyboard goes
  // back to the Path field the list dropped over.
  test::Post_Key(f->List_Rireki(), VK_DOWN);
  Pump_Messages();
  const LRESULT selected = f.Selected(f->List_Rireki());
  ASSERT_NE(selected, LB_ERR);
  const std::wstring picked = f.Items(f->List_Rireki())[static_cast<size_t>(selected)];
  test::Post_Key(f->List_Rireki(), VK_RETURN);
  Pump_Messages();
  EXPECT_FALSE(f->Rireki_Visible());
  EXPECT_EQ(f->Path(), picked);
  EXPECT_TRUE(f.Enabled(1));
  EXPECT_EQ(::GetFocus(), f->Path_Window());
}

TEST_F(Main_Window_Test, ArrowsInTheReleaseListArmTheReleaseAndSpaceReleases) {
  const std::wstring target = temp.Make(L"secret");
  ASSERT_TRUE(::MoveFileW(target.c_str(), (target + kSuffix).c_str()));
  Write_Bytes(Test_Files().list, Record_Line(target));
  Main_Form f;
  ASSERT_TRUE(f);
  ASSERT_FALSE(f.Enabled(2));
  ::SetFocus(f->List_Folder());
  test::Post_Key(f->List_Folder(), VK_DOWN);
  Pump_Messages();
  EXPECT_EQ(f.Selected(f->List_Folder()), 0);
  ASSERT_TRUE(f.Enabled(2));
  ASSERT_TRUE(Tab(f));
  ASSERT_EQ(::GetFocus(), f->Cmd(2)->Hwnd());
  test::Post_Key(f->Cmd(2)->Hwnd(), VK_SPACE);
  Pump_Messages();
  EXPECT_EQ(f.Clicks(2), 1);
  EXPECT_TRUE(Exists(target));
  // Escape anywhere in the window does nothing.
  for (HWND at : {f->Cmd(2)->Hwnd(), f->List_Folder(), f->Hwnd()}) {
    ::SetFocus(at);
    test::Post_Key(at, VK_ESCAPE);
    Pump_Messages();
  }
  EXPECT_TRUE(::IsWindow(f->Hwnd()));
  EXPECT_EQ(f.query_unloads, 0);
  EXPECT_EQ(f.program_ends, 0);
}

// The field over `Path` shows on the screen exactly what the panel draws
// there (the look at rest is the label's), and a focus rectangle only while
// it has the keyboard.
TEST_F(Main_Window_Test, ThePathFieldLooksLikeTheLabelUnderItUntilItHasTheFocus) {
  const std::wstring chosen = temp.Make(L"a folder with a long name");
  Main_Form f;
  ASSERT_TRUE(f);
  f->Browser = [chosen](HWND) { return std::optional<std::wstring>(chosen); };
  f.Click(0);
  ::SetFocus(f->Hwnd());
  Pump_Messages();
  Picture_Box* panel = f->Pic_D(0);
  const RECT label = panel->Label(f->Path_Label()).rect;
  const int w = label.right - label.left;
  const int h = label.bottom - label.top;
  // What the panel itself draws at the label's place.
  Window_Dc screen(nullptr);
  Memory_Dc drawn(::CreateCompatibleDC(screen.Get()));
  Unique_Bitmap drawn_bits(::CreateCompatibleBitmap(screen.Get(), panel->Width(), panel->Height()));
  Selected_Object keep(drawn.Get(), drawn_bits.Get());
  panel->Paint(drawn.Get());
  // What the screen shows there, read back from the display.
  const auto on_screen = [&] {
    ::UpdateWindow(f->Hwnd());
    ::RedrawWindow(f->Path_Window(), nullptr, nullptr, RDW_UPDATENOW);
    POINT at{0, 0};
    ::ClientToScreen(f->Path_Window(), &at);
    int differing = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (::GetPixel(screen.Get(), at.x + x, at.y + y) != ::GetPixel(drawn.Get(), label.left + x, label.top + y))
          ++differing;
    return differing;
  };
  RECT field{};
  ::GetWindowRect(f->Path_Window(), &field);
  ::MapWindowPoints(HWND_DESKTOP, panel->Hwnd(), reinterpret_cast<POINT*>(&field), 2);
  EXPECT_TRUE(::EqualRect(&field, &label)) << "the field lies exactly over the label";
  EXPECT_EQ(on_screen(), 0) << "at rest the field looks like the label";
  ::SetFocus(f->Path_Window());
  Pump_Messages();
  EXPECT_GT(on_screen(), 0) << "with the focus it shows a focus rectangle";
  ::SetFocus(f->Cmd(0)->Hwnd());
  Pump_Messages();
  EXPECT_EQ(on_screen(), 0);
}

std::wstring Text_Of(IAccessible* object, HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*)) {
  VARIANT self;
  ::VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR text = nullptr;
  if (FAILED((object->*get)(self, &text)) || !text) return L"";
  std::wstring out(text, ::SysStringLen(text));
  ::SysFreeString(text);
  return out;
}

TEST_F(Main_Window_Test, AReaderReadsThePathFieldAndNamesTheLists) {
  Com_Scope com;
  const std::wstring chosen = temp.Make(L"chosen");
  Main_Form f;
  ASSERT_TRUE(f);
  f->Browser = [chosen](HWND) { return std::optional<std::wstring>(chosen); };
  f.Click(0);
  ASSERT_EQ(f->Path(), chosen);
  void* got = nullptr;
  ASSERT_EQ(::AccessibleObjectFromWindow(f->Path_Window(), static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                         &got),
            S_OK);
  auto* path = static_cast<IAccessible*>(got);
  EXPECT_EQ(Text_Of(path, &IAccessible::get_accName), L"Path :");
  EXPECT_EQ(Text_Of(path, &IAccessible::get_accValue), chosen);
  VARIANT self;
  ::VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  VARIANT role;
  ::VariantInit(&role);
  ASSERT_EQ(path->get_accRole(self, &role), S_OK);
  EXPECT_EQ(role.lVal, ROLE_SYSTEM_TEXT);
  VARIANT state;
  ::VariantInit(&state);
  ASSERT_EQ(path->get_accState(self, &state), S_OK);
  EXPECT_TRUE(state.lVal & STATE_SYSTEM_READONLY);
  path->Release();

  got = nullptr;
  ASSERT_EQ(::AccessibleObjectFromWindow(f->List_Folder(), static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                         &got),
            S_OK);
  auto* list = static_cast<IAccessible*>(got);
  EXPECT_EQ(Text_Of(list, &IAccessible::get_accName), L"偽装の解除");
  list->Release();
}

}  // namespace
}  // namespace tavrin::test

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

TEST_F(Main_Window_Test, TabGoesThroughThePanelsInOrderSkippingTheHiddenHistory) {
  Main_Form f;
  ASSERT_TRUE(f);
  ASSERT_FALSE(f->Rireki_Visible());
  const auto cmd = [&f](int i) { return f->Cmd(i)->Hwnd(); };
  const std::vector<HWND> order{cmd(0), cmd(6), cmd(7), cmd(1), f->Path_Window(), f->List_Folder(),
                                cmd(2), cmd(5), cmd(3)};
  ASSERT_EQ(::GetFocus(), cmd(0)) << "the window appears with the focus on its first control";
  std::vector<HWND> forward = Walk(f, order.size());
  std::vector<HWND> expected(order.begin() + 1, order.end());
  expected.push_back(cmd(0));  // round again
  EXPECT_EQ(forward, expected);
  // Backwards from Cmd(0): 終了 first.
  ::SetFocus(cmd(0));
  const std::vector<HWND> backward = Walk(f, order.size(), true);
  std::vector<HWND> reversed(order.rbegin(), order.rend() - 1);
  reversed.push_back(cmd(0));
  EXPECT_EQ(backward, reversed);
  // Other keys and Ctrl+Tab are not the window's.
  MSG other{cmd(0), WM_KEYDOWN, VK_RIGHT, 1, 0, {}};
  EXPECT_FALSE(f->Tab_Key(other));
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

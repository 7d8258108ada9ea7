// What the keyboard and a screen reader meet on the skin's windows: Space and
// Enter on a focused image button, and the objects AccessibleObjectFromWindow
// gets from real windows (the button, a panel's labels, the caption strip's
// exit picture), with the WinEvents a reader hears.
#include <gtest/gtest.h>
#include <windows.h>
#include <oleacc.h>
#include <oleauto.h>

#include <iostream>
#include <string>
#include <vector>

#include "shared/com_scope.h"
#include "skin/command.h"
#include "skin/frame.h"
#include "skin/picture_box.h"
#include "skin/skin_host.h"
#include "support/test_support.h"

namespace tavrin {
namespace {

using test::Pump_Messages;
using test::Pump_Until;
using test::Skin_Host;

// The client object a reader gets for `hwnd`; released at the end.
class Reader_View {
 public:
  explicit Reader_View(HWND hwnd) {
    void* got = nullptr;
    hr_ = ::AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible), &got);
    object_ = static_cast<IAccessible*>(got);
  }
  ~Reader_View() {
    if (object_) object_->Release();
  }
  Reader_View(const Reader_View&) = delete;
  Reader_View& operator=(const Reader_View&) = delete;
  IAccessible* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  HRESULT Result() const { return hr_; }

  std::wstring Name(long child = CHILDID_SELF) const { return Text(&IAccessible::get_accName, child); }
  std::wstring Action(long child = CHILDID_SELF) const { return Text(&IAccessible::get_accDefaultAction, child); }
  std::wstring Value(long child = CHILDID_SELF) const { return Text(&IAccessible::get_accValue, child); }
  long Role(long child = CHILDID_SELF) const { return Number(&IAccessible::get_accRole, child); }
  long State(long child = CHILDID_SELF) const { return Number(&IAccessible::get_accState, child); }
  HRESULT Do_Default(long child = CHILDID_SELF) const { return object_->accDoDefaultAction(Child(child)); }

  static VARIANT Child(long id) {
    VARIANT v;
    ::VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
  }

 private:
  std::wstring Text(HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*), long child) const {
    BSTR text = nullptr;
    if (!object_ || FAILED((object_->*get)(Child(child), &text)) || !text) return L"";
    std::wstring out(text, ::SysStringLen(text));
    ::SysFreeString(text);
    return out;
  }
  long Number(HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, VARIANT*), long child) const {
    VARIANT v;
    ::VariantInit(&v);
    if (!object_ || FAILED((object_->*get)(Child(child), &v)) || v.vt != VT_I4) return -1;
    return v.lVal;
  }

  IAccessible* object_ = nullptr;
  HRESULT hr_ = E_FAIL;
};

// The WinEvents of this process while it lives, as a reader hears them.
class Event_Log {
 public:
  struct Event {
    DWORD event;
    HWND hwnd;
    LONG object;
    LONG child;
  };
  explicit Event_Log(DWORD first, DWORD last) {
    log_ = this;
    hook_ = ::SetWinEventHook(first, last, nullptr, &Event_Log::Heard, ::GetCurrentProcessId(), 0,
                              WINEVENT_OUTOFCONTEXT);
  }
  ~Event_Log() {
    if (hook_) ::UnhookWinEvent(hook_);
    log_ = nullptr;
  }
  Event_Log(const Event_Log&) = delete;
  Event_Log& operator=(const Event_Log&) = delete;
  bool Hooked() const { return hook_ != nullptr; }
  int Count(DWORD event, HWND hwnd, LONG child = CHILDID_SELF) const {
    int n = 0;
    for (const Event& e : events_)
      if (e.event == event && e.hwnd == hwnd && e.object == OBJID_CLIENT && e.child == child) ++n;
    return n;
  }

 private:
  static void CALLBACK Heard(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
    if (log_) log_->events_.push_back(Event{event, hwnd, object, child});
  }
  static inline Event_Log* log_ = nullptr;
  HWINEVENTHOOK hook_ = nullptr;
  std::vector<Event> events_;
};

struct Two_Buttons {
  Skin_Host host{200, 200, 400, 200};
  Command* one = nullptr;  // id 1 and 2: what dialog navigation calls IDOK and IDCANCEL
  Command* two = nullptr;
  Two_Buttons() {
    one = Command::Create(host.Hwnd(), IDOK, 10, 10, 97, 25, Property_Bag{{L"Caption", L"ﾌｫﾙﾀﾞの指定"}});
    two = Command::Create(host.Hwnd(), IDCANCEL, 120, 10, 97, 25, Property_Bag{{L"Caption", L"ｷｬﾝｾﾙ"}});
    Cmd_Style(host.Hwnd(), true, false);
    // The pointer stays off both buttons: the keys act alone.
    RECT rc{};
    ::GetWindowRect(host.Hwnd(), &rc);
    ::SetCursorPos(rc.left + 20, rc.bottom - 20);
    Pump_Messages();
  }
};

// One key message through the dialog manager, as the dialogs' loop sends it.
void Send_Through_Dialog(HWND dialog, HWND focus, UINT msg, WPARAM key, LPARAM flags) {
  MSG m{focus, msg, key, flags, 0, {}};
  if (!::IsDialogMessageW(dialog, &m)) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
  Pump_Messages();
}

constexpr LPARAM kFirst_Press = 1;
constexpr LPARAM kRepeat = 1 | (1L << 30);
constexpr LPARAM kRelease = 1 | (1L << 30) | (1L << 31);

TEST(Command_Keys, SpaceAndEnterPressTheFocusedButtonOnceEscapeNothing) {
  struct Case {
    UINT vk;
    int clicks;
  };
  for (const Case c : {Case{VK_SPACE, 1}, Case{VK_RETURN, 1}, Case{VK_ESCAPE, 0}}) {
    Two_Buttons f;
    for (Command* b : {f.one, f.two}) {
      ::SetFocus(b->Hwnd());
      Pump_Messages();
      ASSERT_EQ(b->Face_State(), 3) << "focused by the keyboard, the pointer away";
      Send_Through_Dialog(f.host.Hwnd(), b->Hwnd(), WM_KEYDOWN, c.vk, kFirst_Press);
      Send_Through_Dialog(f.host.Hwnd(), b->Hwnd(), WM_KEYUP, c.vk, kRelease);
      EXPECT_EQ(b->Face_State(), 3) << c.vk;
    }
    // Not once by the button and again as the dialog's IDOK / IDCANCEL.
    EXPECT_EQ(f.host.Clicks(IDOK), c.clicks) << "key " << c.vk;
    EXPECT_EQ(f.host.Clicks(IDCANCEL), c.clicks) << "key " << c.vk;
  }
}

TEST(Command_Keys, SpaceShowsThePressUntilItsReleaseRaisesClick) {
  Two_Buttons f;
  HWND b = f.one->Hwnd();
  ::SetFocus(b);
  Pump_Messages();
  // Row 3 of the face tells the state pictures apart (Pressed D1CCC1, Selected B1CCF2).
  const auto row_3 = [b] {
    test::Capture shot(b);
    return shot.Pixel(shot.Width() / 2, 3);
  };
  EXPECT_EQ(row_3(), RGB(0xB1, 0xCC, 0xF2));
  ::SendMessageW(b, WM_KEYDOWN, VK_SPACE, kFirst_Press);
  EXPECT_EQ(f.host.Clicks(IDOK), 0) << "the press alone raises nothing";
  EXPECT_EQ(row_3(), RGB(0xD1, 0xCC, 0xC1)) << "the face shows the press";
  ::SendMessageW(b, WM_KEYDOWN, VK_SPACE, kRepeat);
  ::SendMessageW(b, WM_KEYUP, VK_SPACE, kRelease);
  EXPECT_EQ(f.host.Clicks(IDOK), 1) << "the release raises Click once, however long the key was held";
  EXPECT_EQ(row_3(), RGB(0xB1, 0xCC, 0xF2)) << "and the focused face is back";
  // Enter held down repeats: one Click.
  ::SendMessageW(b, WM_KEYDOWN, VK_RETURN, kFirst_Press);
  ::SendMessageW(b, WM_KEYDOWN, VK_RETURN, kRepeat);
  ::SendMessageW(b, WM_KEYUP, VK_RETURN, kRelease);
  EXPECT_EQ(f.host.Clicks(IDOK), 2);
  // Space down, the focus goes, Space up elsewhere: nothing.
  ::SendMessageW(b, WM_KEYDOWN, VK_SPACE, kFirst_Press);
  ::SetFocus(f.two->Hwnd());
  ::SendMessageW(b, WM_KEYUP, VK_SPACE, kRelease);
  EXPECT_EQ(f.host.Clicks(IDOK), 2);
}

TEST(Command_Keys, ADisabledButtonTakesTheFocusButNoKeyPressesIt) {
  Two_Buttons f;
  f.one->Set_Enabled(false);
  ::SetFocus(f.one->Hwnd());
  Pump_Messages();
  EXPECT_EQ(::GetFocus(), f.one->Hwnd());
  for (UINT vk : {VK_SPACE, VK_RETURN}) {
    test::Post_Key(f.one->Hwnd(), vk);
    Pump_Messages();
  }
  EXPECT_EQ(f.host.Clicks(IDOK), 0);
  // Disabled while Space is held: the release raises nothing either.
  f.one->Set_Enabled(true);
  ::SendMessageW(f.one->Hwnd(), WM_KEYDOWN, VK_SPACE, kFirst_Press);
  f.one->Set_Enabled(false);
  f.one->Set_Enabled(true);
  ::SendMessageW(f.one->Hwnd(), WM_KEYUP, VK_SPACE, kRelease);
  EXPECT_EQ(f.host.Clicks(IDOK), 0);
}

// ---- the screen reader's view ----------------------------------------------

TEST(Command_Reader, APushButtonNamedByItsCaptionUnavailableWhileDisabled) {
  Com_Scope com;
  Two_Buttons f;
  Event_Log events(EVENT_OBJECT_STATECHANGE, EVENT_OBJECT_NAMECHANGE);
  ASSERT_TRUE(events.Hooked());
  Reader_View view(f.one->Hwnd());
  ASSERT_TRUE(view) << std::hex << view.Result();
  EXPECT_EQ(view.Name(), L"ﾌｫﾙﾀﾞの指定");
  EXPECT_EQ(view.Role(), ROLE_SYSTEM_PUSHBUTTON);
  EXPECT_EQ(view.Action(), L"押す");
  EXPECT_TRUE(view.State() & STATE_SYSTEM_FOCUSABLE);
  EXPECT_FALSE(view.State() & (STATE_SYSTEM_FOCUSED | STATE_SYSTEM_UNAVAILABLE));

  ::SetFocus(f.one->Hwnd());
  Pump_Messages();
  EXPECT_TRUE(view.State() & STATE_SYSTEM_FOCUSED) << "the keyboard focus is reported";
  ::SetFocus(f.two->Hwnd());
  Pump_Messages();
  EXPECT_FALSE(view.State() & STATE_SYSTEM_FOCUSED);

  f.one->Set_Enabled(false);
  EXPECT_TRUE(view.State() & STATE_SYSTEM_UNAVAILABLE);
  EXPECT_TRUE(Pump_Until([&] { return events.Count(EVENT_OBJECT_STATECHANGE, f.one->Hwnd()) == 1; }, 3000))
      << "the change of state is announced";
  f.one->Set_Enabled(false);  // no change, nothing to announce
  f.one->Set_Enabled(true);
  EXPECT_FALSE(view.State() & STATE_SYSTEM_UNAVAILABLE);
  EXPECT_TRUE(Pump_Until([&] { return events.Count(EVENT_OBJECT_STATECHANGE, f.one->Hwnd()) == 2; }, 3000));
  Pump_Messages();
  EXPECT_EQ(events.Count(EVENT_OBJECT_STATECHANGE, f.one->Hwnd()), 2);

  f.two->Set_Caption(L"No");
  EXPECT_TRUE(Pump_Until([&] { return events.Count(EVENT_OBJECT_NAMECHANGE, f.two->Hwnd()) == 1; }, 3000));
  EXPECT_EQ(Reader_View(f.two->Hwnd()).Name(), L"No");

  // What the system alone makes of the button's window, for comparison.
  void* got = nullptr;
  if (SUCCEEDED(::CreateStdAccessibleObject(f.one->Hwnd(), OBJID_CLIENT, __uuidof(IAccessible), &got)) && got) {
    auto* standard = static_cast<IAccessible*>(got);
    VARIANT role;
    ::VariantInit(&role);
    standard->get_accRole(Reader_View::Child(CHILDID_SELF), &role);
    std::cout << "[ info ] the system's own object of the button has role " << (role.vt == VT_I4 ? role.lVal : -1)
              << " (ROLE_SYSTEM_CLIENT is " << ROLE_SYSTEM_CLIENT << ")\n";
    standard->Release();
  }
}

TEST(Command_Reader, TheDefaultActionIsAClickOfAnEnabledButtonOnly) {
  Com_Scope com;
  Two_Buttons f;
  Reader_View view(f.one->Hwnd());
  ASSERT_TRUE(view);
  EXPECT_EQ(view.Do_Default(), S_OK);
  EXPECT_EQ(f.host.Clicks(IDOK), 0) << "the action is posted: the reader's call returns first";
  EXPECT_TRUE(Pump_Until([&] { return f.host.Clicks(IDOK) == 1; }, 3000));
  f.one->Set_Enabled(false);
  EXPECT_TRUE(view.Action().empty());
  view.Do_Default();
  Pump_Messages();
  EXPECT_EQ(f.host.Clicks(IDOK), 1);
}

TEST(Command_Reader, AGoneButtonAnswersWithAnErrorNotACrash) {
  Com_Scope com;
  Two_Buttons f;
  Reader_View view(f.one->Hwnd());
  ASSERT_TRUE(view);
  ::DestroyWindow(f.one->Hwnd());
  Pump_Messages();
  BSTR name = nullptr;
  EXPECT_TRUE(FAILED(view->get_accName(Reader_View::Child(CHILDID_SELF), &name)));
  EXPECT_EQ(name, nullptr);
  EXPECT_TRUE(FAILED(view.Do_Default()));
}

TEST(Panel_Reader, EachLabelIsAStaticTextNamedByItsText) {
  Com_Scope com;
  Skin_Host host(200, 200, 400, 200);
  Picture_Box* panel = Picture_Box::Create(host.Hwnd(), 50, 0, 0, 400, 200);
  ASSERT_TRUE(panel);
  Label_Item frame;  // an empty framed box, decoration only
  frame.rect = RECT{8, 8, 105, 53};
  frame.border = true;
  const int frame_index = panel->Add_Label(frame);
  Label_Item title;
  title.rect = RECT{8, 24, 105, 41};
  title.text = L"ﾊﾟｽﾜｰﾄﾞの変更";
  const int title_index = panel->Add_Label(title);
  Label_Item spoken_for;
  spoken_for.rect = RECT{120, 24, 300, 41};
  spoken_for.text = L"C:\\data";
  spoken_for.announced = false;
  const int other_index = panel->Add_Label(spoken_for);
  Pump_Messages();

  Reader_View view(panel->Hwnd());
  ASSERT_TRUE(view) << std::hex << view.Result();
  long count = 0;
  ASSERT_EQ(view->get_accChildCount(&count), S_OK);
  EXPECT_GE(count, 3);
  const long title_child = title_index + 1;
  EXPECT_EQ(view.Name(title_child), L"ﾊﾟｽﾜｰﾄﾞの変更");
  EXPECT_EQ(view.Role(title_child), ROLE_SYSTEM_STATICTEXT);
  EXPECT_FALSE(view.State(title_child) & STATE_SYSTEM_INVISIBLE);
  EXPECT_TRUE(view.State(frame_index + 1) & STATE_SYSTEM_INVISIBLE) << "an empty frame says nothing";
  EXPECT_TRUE(view.State(other_index + 1) & STATE_SYSTEM_INVISIBLE) << "read by the window over it";
  // A reader finds the label under the point it asks about.
  RECT rc{};
  ::GetWindowRect(panel->Hwnd(), &rc);
  VARIANT hit;
  ::VariantInit(&hit);
  ASSERT_EQ(view->accHitTest(rc.left + 50, rc.top + 30, &hit), S_OK);
  EXPECT_EQ(hit.vt, VT_I4);
  EXPECT_EQ(hit.lVal, title_child);
  long x = 0, y = 0, w = 0, h = 0;
  ASSERT_EQ(view->accLocation(&x, &y, &w, &h, Reader_View::Child(title_child)), S_OK);
  EXPECT_EQ(x, rc.left + 8);
  EXPECT_EQ(w, 97);

  Event_Log events(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE);
  ASSERT_TRUE(events.Hooked());
  panel->Set_Label_Text(title_index, L"ﾊﾟｽﾜｰﾄﾞﾁｪｯｸ");
  EXPECT_TRUE(Pump_Until([&] { return events.Count(EVENT_OBJECT_NAMECHANGE, panel->Hwnd(), title_child) == 1; }, 3000));
  EXPECT_EQ(view.Name(title_child), L"ﾊﾟｽﾜｰﾄﾞﾁｪｯｸ");
  panel->Set_Label_Text(title_index, L"quiet", false);
  panel->Set_Label_Text(title_index, L"quiet");  // unchanged: nothing to say
  Pump_Messages();
  EXPECT_EQ(events.Count(EVENT_OBJECT_NAMECHANGE, panel->Hwnd(), title_child), 1);
  panel->Announce_Label(title_index);
  EXPECT_TRUE(Pump_Until([&] { return events.Count(EVENT_OBJECT_NAMECHANGE, panel->Hwnd(), title_child) == 2; }, 3000));
}

TEST(Strip_Reader, TheExitPictureIsAButtonNamedLikeTheExitCommand) {
  Com_Scope com;
  Skin_Host host(200, 200, 573, 100);
  int exits = 0;
  Caption_Strip* strip = Caption_Strip::Create(host.Hwnd(), 60, [&exits] { ++exits; });
  ASSERT_TRUE(strip);
  Pump_Messages();
  Reader_View view(strip->Hwnd());
  ASSERT_TRUE(view) << std::hex << view.Result();
  EXPECT_EQ(view.Name(), L"Tavrin");
  EXPECT_EQ(view.Role(), ROLE_SYSTEM_TITLEBAR);
  long count = 0;
  ASSERT_EQ(view->get_accChildCount(&count), S_OK);
  ASSERT_GE(count, 1);
  EXPECT_EQ(view.Name(1), L"終了");
  EXPECT_EQ(view.Role(1), ROLE_SYSTEM_PUSHBUTTON);
  EXPECT_EQ(view.Action(1), L"押す");
  long x = 0, y = 0, w = 0, h = 0;
  ASSERT_EQ(view->accLocation(&x, &y, &w, &h, Reader_View::Child(1)), S_OK);
  RECT rc{};
  ::GetWindowRect(strip->Hwnd(), &rc);
  EXPECT_EQ(x - rc.left, Caption_Strip::kExit_Rect.left);
  EXPECT_EQ(w, Caption_Strip::kExit_Rect.right - Caption_Strip::kExit_Rect.left);
  EXPECT_EQ(view.Do_Default(1), S_OK);
  EXPECT_TRUE(Pump_Until([&] { return exits == 1; }, 3000)) << "the exit's own step runs";
  EXPECT_TRUE(FAILED(view.Do_Default(2)));
}

}  // namespace
}  // namespace tavrin

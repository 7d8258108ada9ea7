// What the keyboard and a screen reader meet on the skin's windows: Space and
// Enter on a focused image button, and the objects AccessibleObjectFromWindow
// gets from real windows (the button, a panel's labels, the caption strip's
// exit picture), with the WinEvents a reader hears.
#include <gtest/gtest.h>
#include <windows.h>
#include <oleacc.h>
#include <oleauto.h>

#include <iostream>
#include <utility>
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
  // The call asks the window for its client object and hands back one counted reference, which
  // this view then owns. On failure the pointer stays null and the HRESULT is kept, so a failed
  // ASSERT_TRUE(view) can print it through Result().
  explicit Reader_View(HWND hwnd) {
    void* got = nullptr;
    hr_ = ::AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible), &got);
    object_ = static_cast<IAccessible*>(got);
  }
  // Gives back the one reference taken in the constructor. The tests declare their Com_Scope
  // before the view, so this release runs before that scope ends.
  ~Reader_View() {
    if (object_) object_->Release();
  }
  // A copy would hold the same pointer without a reference of its own, and the two destructors
  // would release it twice.
  Reader_View(const Reader_View&) = delete;
  Reader_View& operator=(const Reader_View&) = delete;
  // No null check here: a test asserts the view before it calls through it.
  IAccessible* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  HRESULT Result() const { return hr_; }

  // The named getters differ only in the IAccessible method they pass on, and Text turns a
  // failure, a null string and an empty string alike into L"". A test that must tell these apart
  // calls the interface itself through operator->.
  std::wstring Name(long child = CHILDID_SELF) const { return Text(&IAccessible::get_accName, child); }
  std::wstring Action(long child = CHILDID_SELF) const { return Text(&IAccessible::get_accDefaultAction, child); }
  std::wstring Value(long child = CHILDID_SELF) const { return Text(&IAccessible::get_accValue, child); }
  long Role(long child = CHILDID_SELF) const { return Number(&IAccessible::get_accRole, child); }
  long State(long child = CHILDID_SELF) const { return Number(&IAccessible::get_accState, child); }
  // Returns the raw HRESULT, as the tests tell an accepted action from a refused one by it.
  HRESULT Do_Default(long child = CHILDID_SELF) const { return object_->accDoDefaultAction(Child(child)); }

  // IAccessible takes a child's number as a VT_I4 variant: 0 (CHILDID_SELF) is the object itself,
  // 1 and up are its children. Such a variant owns no memory, so nobody has to clear it.
  static VARIANT Child(long id) {
    VARIANT v;
    ::VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
  }

 private:
  // Calls whichever string getter the pointer to member names, copies the result and frees the
  // BSTR, which belongs to the caller.
  std::wstring Text(HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*), long child) const {
    BSTR text = nullptr;
    // The order matters: the object is checked before the call through it. The last test catches
    // S_FALSE, a success code that comes with a null string for a property the object does not
    // have.
    if (!object_ || FAILED((object_->*get)(Child(child), &text)) || !text) return L"";
    // The length comes from the BSTR's own prefix, not from a search for a terminator, so the
    // whole string is compared.
    std::wstring out(text, ::SysStringLen(text));
    ::SysFreeString(text);
    return out;
  }
  // The counterpart of Text for roles and states. It gives -1 when there is no object, the call
  // fails or the answer is no VT_I4.
  long Number(HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, VARIANT*), long child) const {
    VARIANT v;
    ::VariantInit(&v);
    // The type is checked before lVal is read, because a role may also be given as a string, and
    // the union would then hold a pointer.
    if (!object_ || FAILED((object_->*get)(Child(child), &v)) || v.vt != VT_I4) return -1;
    return v.lVal;
  }

  IAccessible* object_ = nullptr;
  HRESULT hr_ = E_FAIL;
};

// The WinEvents of this process while it lives, as a reader hears them.
class Event_Log {
 public:
  // The parts of a WinEvent that Count compares; the event's thread and time are dropped.
  struct Event {
    DWORD event;
    HWND hwnd;
    LONG object;
    LONG child;
  };
  explicit Event_Log(DWORD first, DWORD last) {
    // Set before the hook exists, so that Heard has a log to write to from the first event on.
    log_ = this;
    // The process id keeps other programs' events out, and the 0 after it takes in all threads of
    // this one. Out of context means that events reach Heard only while this thread handles
    // messages: a test has to pump before it counts.
    hook_ = ::SetWinEventHook(first, last, nullptr, &Event_Log::Heard, ::GetCurrentProcessId(), 0,
                              WINEVENT_OUTOFCONTEXT);
  }
  ~Event_Log() {
    // The hook goes first, then the pointer, so no event is delivered to a log that is being
    // destroyed.
    if (hook_) ::UnhookWinEvent(hook_);
    log_ = nullptr;
  }
  Event_Log(const Event_Log&) = delete;
  Event_Log& operator=(const Event_Log&) = delete;
  bool Hooked() const { return hook_ != nullptr; }
  // Counts exact matches on the window's client object only. An event for child 2 does not count
  // for CHILDID_SELF, nor does one about the window object or another window.
  int Count(DWORD event, HWND hwnd, LONG child = CHILDID_SELF) const {
    int n = 0;
    for (const Event& e : events_)
      if (e.event == event && e.hwnd == hwnd && e.object == OBJID_CLIENT && e.child == child) ++n;
    return n;
  }

 private:
  // A hook procedure gets no pointer of the caller's, so it must be static and finds its log
  // through log_.
  static void CALLBACK Heard(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
    if (log_) log_->events_.push_back(Event{event, hwnd, object, child});
  }
  // There is one slot, so one Event_Log may live at a time; each test makes at most one.
  static inline Event_Log* log_ = nullptr;
  HWINEVENTHOOK hook_ = nullptr;
  std::vector<Event> events_;
};

struct Two_Buttons {
  // Must stay the first member: the constructor creates both buttons inside this host's window.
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
  // The message is built by hand and not posted, so only this one key goes to the dialog manager,
  // with the flags the caller chose.
  MSG m{focus, msg, key, flags, 0, {}};
  // A nonzero answer means the dialog manager has already dealt with the message, dispatching
  // included. Dispatching it again would make one key act twice.
  if (!::IsDialogMessageW(dialog, &m)) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
  Pump_Messages();
}

// The low word of a key message's lParam is the repeat count, 1 here. Bit 30 says the key was down
// before, and bit 31 that it is being released. So a first press is 1, a repeat 0x40000001, and a
// release has both bits set.
constexpr LPARAM kFirst_Press = 1;
constexpr LPARAM kRepeat = 1 | (1L << 30);
constexpr LPARAM kRelease = 1 | (1L << 30) | (1L << 31);

// Each key is played on both buttons of a fresh pair, so one pass expects the same number of
// clicks under IDOK and under IDCANCEL: one each for Space and Enter, none for Escape.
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
      // The press and the release both go through the dialog manager, which has meanings of its
      // own for Enter and Escape. That is where a second command for the same key would come from.
      Send_Through_Dialog(f.host.Hwnd(), b->Hwnd(), WM_KEYDOWN, c.vk, kFirst_Press);
      Send_Through_Dialog(f.host.Hwnd(), b->Hwnd(), WM_KEYUP, c.vk, kRelease);
      EXPECT_EQ(b->Face_State(), 3) << c.vk;
    }
    // Not once by the button and again as the dialog's IDOK / IDCANCEL.
    EXPECT_EQ(f.host.Clicks(IDOK), c.clicks) << "key " << c.vk;
    // The dialog manager turns Escape into an IDCANCEL command, so zero under this id also shows
    // that this is not taken for a click of the second button.
    EXPECT_EQ(f.host.Clicks(IDCANCEL), c.clicks) << "key " << c.vk;
  }
}

// The keys are sent straight to the button, past the dialog manager, and SendMessageW returns once
// the button has handled them. So the clicks and the picture can be checked after each step
// without pumping.
TEST(Command_Keys, SpaceShowsThePressUntilItsReleaseRaisesClick) {
  Two_Buttons f;
  HWND b = f.one->Hwnd();
  ::SetFocus(b);
  Pump_Messages();
  // Row 3 of the face tells the state pictures apart (Pressed D1CCC1, Selected B1CCF2).
  const auto row_3 = [b] {
    // A new capture at each call, since the face changes between the checks. The middle column is
    // read.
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
  // One click from Space before and one from Enter now. The repeat and the release add none.
  EXPECT_EQ(f.host.Clicks(IDOK), 2);
  // Space down, the focus goes, Space up elsewhere: nothing.
  ::SendMessageW(b, WM_KEYDOWN, VK_SPACE, kFirst_Press);
  ::SetFocus(f.two->Hwnd());
  ::SendMessageW(b, WM_KEYUP, VK_SPACE, kRelease);
  // Still 2: the press was dropped when the focus left, although the release reaches the same
  // button that took the press.
  EXPECT_EQ(f.host.Clicks(IDOK), 2);
}

TEST(Command_Keys, ADisabledButtonTakesTheFocusButNoKeyPressesIt) {
  Two_Buttons f;
  f.one->Set_Enabled(false);
  ::SetFocus(f.one->Hwnd());
  Pump_Messages();
  EXPECT_EQ(::GetFocus(), f.one->Hwnd());
  for (UINT vk : {VK_SPACE, VK_RETURN}) {
    // Posted, so the key comes through the message queue; the pump below delivers it before the
    // clicks are counted.
    test::Post_Key(f.one->Hwnd(), vk);
    Pump_Messages();
  }
  EXPECT_EQ(f.host.Clicks(IDOK), 0);
  // Disabled while Space is held: the release raises nothing either.
  f.one->Set_Enabled(true);
  ::SendMessageW(f.one->Hwnd(), WM_KEYDOWN, VK_SPACE, kFirst_Press);
  // Enabled again before the release, so the button is enabled both at the press and at the
  // release. The click can fail to come only if disabling it forgot the held key.
  f.one->Set_Enabled(false);
  f.one->Set_Enabled(true);
  ::SendMessageW(f.one->Hwnd(), WM_KEYUP, VK_SPACE, kRelease);
  EXPECT_EQ(f.host.Clicks(IDOK), 0);
}

// ---- the screen reader's view ----------------------------------------------

TEST(Command_Reader, APushButtonNamedByItsCaptionUnavailableWhileDisabled) {
  // Declared first so that it is destroyed last, after the view below has released its object.
  Com_Scope com;
  Two_Buttons f;
  // The hook takes a range of event numbers, and the range from state change to name change also
  // lets location changes through. Count picks by the exact event, so these do no harm.
  Event_Log events(EVENT_OBJECT_STATECHANGE, EVENT_OBJECT_NAMECHANGE);
  ASSERT_TRUE(events.Hooked());
  Reader_View view(f.one->Hwnd());
  ASSERT_TRUE(view) << std::hex << view.Result();
  EXPECT_EQ(view.Name(), L"ﾌｫﾙﾀﾞの指定");
  EXPECT_EQ(view.Role(), ROLE_SYSTEM_PUSHBUTTON);
  EXPECT_EQ(view.Action(), L"押す");
  EXPECT_TRUE(view.State() & STATE_SYSTEM_FOCUSABLE);
  // Checked before the focus is given, so that the focused bit seen below comes from SetFocus and
  // was not set from the start.
  EXPECT_FALSE(view.State() & (STATE_SYSTEM_FOCUSED | STATE_SYSTEM_UNAVAILABLE));

  ::SetFocus(f.one->Hwnd());
  Pump_Messages();
  EXPECT_TRUE(view.State() & STATE_SYSTEM_FOCUSED) << "the keyboard focus is reported";
  ::SetFocus(f.two->Hwnd());
  Pump_Messages();
  EXPECT_FALSE(view.State() & STATE_SYSTEM_FOCUSED);

  f.one->Set_Enabled(false);
  EXPECT_TRUE(view.State() & STATE_SYSTEM_UNAVAILABLE);
  // The state is read at once, but the event comes through the message queue and has to be waited
  // for.
  EXPECT_TRUE(Pump_Until([&] { return events.Count(EVENT_OBJECT_STATECHANGE, f.one->Hwnd()) == 1; }, 3000))
      << "the change of state is announced";
  f.one->Set_Enabled(false);  // no change, nothing to announce
  f.one->Set_Enabled(true);
  EXPECT_FALSE(view.State() & STATE_SYSTEM_UNAVAILABLE);
  EXPECT_TRUE(Pump_Until([&] { return events.Count(EVENT_OBJECT_STATECHANGE, f.one->Hwnd()) == 2; }, 3000));
  Pump_Messages();
  // Three calls, two changes: disable 1, disable again 0, enable 1. The pump before this line lets
  // a surplus event arrive, which the wait for 2 alone could have missed.
  EXPECT_EQ(events.Count(EVENT_OBJECT_STATECHANGE, f.one->Hwnd()), 2);

  f.two->Set_Caption(L"No");
  EXPECT_TRUE(Pump_Until([&] { return events.Count(EVENT_OBJECT_NAMECHANGE, f.two->Hwnd()) == 1; }, 3000));
  // The temporary view lives to the end of this statement, long enough for Name() to copy the text
  // out.
  EXPECT_EQ(Reader_View(f.two->Hwnd()).Name(), L"No");

  // What the system alone makes of the button's window, for comparison.
  void* got = nullptr;
  // Builds the system's object directly, without asking the button for its own. The role is only
  // printed; no expectation rests on it.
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
  // Must come before anything pumps messages: the click is still in the queue here, and the next
  // line lets it through.
  EXPECT_EQ(f.host.Clicks(IDOK), 0) << "the action is posted: the reader's call returns first";
  EXPECT_TRUE(Pump_Until([&] { return f.host.Clicks(IDOK) == 1; }, 3000));
  f.one->Set_Enabled(false);
  EXPECT_TRUE(view.Action().empty());
  // The result is left open on purpose. What counts is that no click follows, checked after the
  // pump.
  view.Do_Default();
  Pump_Messages();
  EXPECT_EQ(f.host.Clicks(IDOK), 1);
}

// The view still holds its reference after the window is destroyed, so the object outlives its
// button and has to notice that by itself.
TEST(Command_Reader, AGoneButtonAnswersWithAnErrorNotACrash) {
  Com_Scope com;
  Two_Buttons f;
  Reader_View view(f.one->Hwnd());
  ASSERT_TRUE(view);
  ::DestroyWindow(f.one->Hwnd());
  Pump_Messages();
  BSTR name = nullptr;
  // Asked through the interface and not through Name(), which would turn the failure into an empty
  // string.
  EXPECT_TRUE(FAILED(view->get_accName(Reader_View::Child(CHILDID_SELF), &name)));
  EXPECT_EQ(name, nullptr);
  EXPECT_TRUE(FAILED(view.Do_Default()));
}

// Three labels cover the three cases: a frame without text, a text of its own, and a text marked
// as not announced. All of them count as children, but only the second is visible to a reader.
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
  // Leaves the label on the panel but has it reported as invisible to a reader.
  spoken_for.announced = false;
  const int other_index = panel->Add_Label(spoken_for);
  Pump_Messages();

  Reader_View view(panel->Hwnd());
  ASSERT_TRUE(view) << std::hex << view.Result();
  long count = 0;
  ASSERT_EQ(view->get_accChildCount(&count), S_OK);
  EXPECT_GE(count, 3);
  // Label indexes start at 0, child ids at 1, because id 0 is the panel itself. The title has
  // index 1 here if the frame got 0, and so child id 2.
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
  // The point (50, 30) lies in the title, 8 to 105 across and 24 to 41 down, but also in the empty
  // frame, 8 to 105 and 8 to 53. The answer must be the label with text, not the frame around it.
  ASSERT_EQ(view->accHitTest(rc.left + 50, rc.top + 30, &hit), S_OK);
  EXPECT_EQ(hit.vt, VT_I4);
  EXPECT_EQ(hit.lVal, title_child);
  long x = 0, y = 0, w = 0, h = 0;
  ASSERT_EQ(view->accLocation(&x, &y, &w, &h, Reader_View::Child(title_child)), S_OK);
  EXPECT_EQ(x, rc.left + 8);
  // From the label's rectangle: 105 - 8 = 97.
  EXPECT_EQ(w, 97);

  // Hooked only after the labels were added and named, so the counts below start with the first
  // change of text.
  Event_Log events(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE);
  ASSERT_TRUE(events.Hooked());
  panel->Set_Label_Text(title_index, L"ﾊﾟｽﾜｰﾄﾞﾁｪｯｸ");
  // The event has to carry the label's child id. One raised for the panel as a whole would not be
  // counted.
  EXPECT_TRUE(Pump_Until([&] { return events.Count(EVENT_OBJECT_NAMECHANGE, panel->Hwnd(), title_child) == 1; }, 3000));
  EXPECT_EQ(view.Name(title_child), L"ﾊﾟｽﾜｰﾄﾞﾁｪｯｸ");
  // With false the text changes without an event. The next call sets the same text with events
  // allowed, but as nothing changes the count stays at 1.
  panel->Set_Label_Text(title_index, L"quiet", false);
  panel->Set_Label_Text(title_index, L"quiet");  // unchanged: nothing to say
  Pump_Messages();
  EXPECT_EQ(events.Count(EVENT_OBJECT_NAMECHANGE, panel->Hwnd(), title_child), 1);
  // Raises the event for a text that is already there, which is how a text set quietly is read out
  // after all.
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
  // The exit picture has no window of its own: it is child 1 of the strip's object, and the checks
  // below ask for it by that id.
  ASSERT_GE(count, 1);
  EXPECT_EQ(view.Name(1), L"終了");
  EXPECT_EQ(view.Role(1), ROLE_SYSTEM_PUSHBUTTON);
  EXPECT_EQ(view.Action(1), L"押す");
  long x = 0, y = 0, w = 0, h = 0;
  ASSERT_EQ(view->accLocation(&x, &y, &w, &h, Reader_View::Child(1)), S_OK);
  RECT rc{};
  ::GetWindowRect(strip->Hwnd(), &rc);
  // The object answers in screen coordinates while kExit_Rect is relative to the strip, so the
  // strip's left edge is taken off first.
  EXPECT_EQ(x - rc.left, Caption_Strip::kExit_Rect.left);
  EXPECT_EQ(w, Caption_Strip::kExit_Rect.right - Caption_Strip::kExit_Rect.left);
  EXPECT_EQ(view.Do_Default(1), S_OK);
  EXPECT_TRUE(Pump_Until([&] { return exits == 1; }, 3000)) << "the exit's own step runs";
  // There is no child 2, so its action has to fail and not fall back on the exit.
  EXPECT_TRUE(FAILED(view.Do_Default(2)));
}

// ---- the tree a reader walks ---------------------------------------------

std::string Narrow_For_Log(const std::wstring& text) {
  // One UTF-16 unit needs at most 3 bytes in UTF-8, and a surrogate pair 4 bytes for its two
  // units, so the text always fits. The extra byte keeps the buffer from being empty.
  std::string out(text.size() * 3 + 1, '\0');
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(),
                                      static_cast<int>(out.size()), nullptr, nullptr);
  // Cuts the buffer to the bytes written. An empty text makes the conversion return 0, and the
  // result is then empty too.
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

// Windows' standard object of a list box, standing in for it under Wine,
// whose object has no items: one child per entry, named by its text,
// selected and focused as the list's selection and caret are, placed where
// the list draws it. Everything it says it reads from the real list box.
class Stand_In_List final : public IAccessible {
 public:
  explicit Stand_In_List(HWND list) : list_(list) {}
  // The three interfaces form one line of inheritance, so the same pointer serves all of them.
  // Each pointer handed out counts as a reference; for another interface the result is set to
  // null, as COM asks.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible)) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&refs_)); }
  // The object deletes itself with its last reference, so it must be made with new. The private
  // destructor keeps it off the stack.
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = ::InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override { return *n = 0, S_OK; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** out) override { return *out = nullptr, S_FALSE; }
  // Asked of the list box each time, so entries added or removed later show at once.
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* n) override {
    *n = static_cast<long>(::SendMessageW(list_, LB_GETCOUNT, 0, 0));
    return S_OK;
  }
  // S_FALSE with a null pointer says that the child is a simple element: the reader goes on asking
  // this object, with the entry's id.
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT, IDispatch** out) override { return *out = nullptr, S_FALSE; }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* out) override {
    *out = nullptr;
    const long id = Item(child);
    if (id < 0) return E_INVALIDARG;
    std::wstring text(512, L'\0');
    // The list box counts from 0 and the children from 1, so child 2 reads entry 1. Id 0 is the
    // list itself, named by its window text. LB_ERR is negative and becomes an empty name below.
    const LRESULT n = id == 0 ? ::GetWindowTextW(list_, text.data(), 512)
                              : ::SendMessageW(list_, LB_GETTEXT, static_cast<WPARAM>(id - 1),
                                               reinterpret_cast<LPARAM>(text.data()));
    *out = ::SysAllocStringLen(text.data(), static_cast<UINT>(n < 0 ? 0 : n));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT, BSTR* out) override { return *out = nullptr, S_FALSE; }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT, BSTR* out) override { return *out = nullptr, S_FALSE; }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* out) override {
    const long id = Item(child);
    if (id < 0) return E_INVALIDARG;
    out->vt = VT_I4;
    out->lVal = id == 0 ? ROLE_SYSTEM_LIST : ROLE_SYSTEM_LISTITEM;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* out) override {
    const long id = Item(child);
    if (id < 0) return E_INVALIDARG;
    long state = STATE_SYSTEM_FOCUSABLE;
    if (id > 0) {
      state |= STATE_SYSTEM_SELECTABLE;
      // With no selection LB_GETCURSEL gives LB_ERR, which is -1. As id is at least 1 here, id - 1
      // is never negative and no entry is reported as selected.
      if (::SendMessageW(list_, LB_GETCURSEL, 0, 0) == id - 1) state |= STATE_SYSTEM_SELECTED;
      // The list box keeps its caret when it loses the focus, so the caret entry counts as focused
      // only while the window has the focus.
      if (::GetFocus() == list_ && ::SendMessageW(list_, LB_GETCARETINDEX, 0, 0) == id - 1) state |= STATE_SYSTEM_FOCUSED;
    } else if (::GetFocus() == list_) {
      state |= STATE_SYSTEM_FOCUSED;
    }
    out->vt = VT_I4;
    out->lVal = state;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* out) override { return *out = nullptr, S_FALSE; }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR*, VARIANT, long*) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* out) override { return *out = nullptr, S_FALSE; }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* out) override { return ::VariantInit(out), S_FALSE; }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* out) override { return ::VariantInit(out), S_FALSE; }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT, BSTR* out) override { return *out = nullptr, S_FALSE; }
  HRESULT STDMETHODCALLTYPE accSelect(long, VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
  HRESULT STDMETHODCALLTYPE accLocation(long* x, long* y, long* w, long* h, VARIANT child) override {
    const long id = Item(child);
    if (id < 0) return E_INVALIDARG;
    RECT rc{};
    // The window's rectangle is in screen coordinates already. An entry's is relative to the
    // list's client area, so its two corners are mapped to the screen, as accLocation promises.
    if (id == 0)
      ::GetWindowRect(list_, &rc);
    else {
      ::SendMessageW(list_, LB_GETITEMRECT, static_cast<WPARAM>(id - 1), reinterpret_cast<LPARAM>(&rc));
      ::MapWindowPoints(list_, HWND_DESKTOP, reinterpret_cast<POINT*>(&rc), 2);
    }
    *x = rc.left;
    *y = rc.top;
    *w = rc.right - rc.left;
    *h = rc.bottom - rc.top;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long, VARIANT, VARIANT* out) override { return ::VariantInit(out), S_FALSE; }
  HRESULT STDMETHODCALLTYPE accHitTest(long, long, VARIANT* out) override { return ::VariantInit(out), S_FALSE; }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  ~Stand_In_List() = default;
  // Turns a child variant into an id that the other methods can use. An empty variant means the
  // list itself, another type than VT_I4 is refused, and so is a number beyond the entries: with 3
  // entries 0 to 3 pass and 4 gives -1.
  long Item(const VARIANT& v) const {
    const long id = v.vt == VT_EMPTY ? 0 : v.vt == VT_I4 ? v.lVal : -1;
    return id >= 0 && id <= static_cast<long>(::SendMessageW(list_, LB_GETCOUNT, 0, 0)) ? id : -1;
  }
  // Starts at 1, the reference of whoever made the object; Standard_With_List_Items gives it up
  // again.
  LONG refs_ = 1;
  HWND list_;
};

HRESULT Standard_With_List_Items(HWND hwnd, LONG object, REFIID iid, void** out) {
  wchar_t name[32] = {};
  ::GetClassNameW(hwnd, name, 32);
  // Only the client object of a list box is replaced; all else goes on to the system. The
  // comparison ignores case, as window class names do.
  if (object != OBJID_CLIENT || ::lstrcmpiW(name, L"ListBox") != 0)
    return ::CreateStdAccessibleObject(hwnd, object, iid, out);
  // The count is 1 after new and 2 after a successful QueryInterface, so the Release leaves the
  // caller's one reference. If the interface is refused, the same Release deletes the object.
  auto* list = new Stand_In_List(hwnd);
  const HRESULT hr = list->QueryInterface(iid, out);
  list->Release();
  return hr;
}

// The stand-in serves while the scope lives.
struct Windows_List_Objects {
  Windows_List_Objects() { Set_Standard_Object_Maker(&Standard_With_List_Items); }
  ~Windows_List_Objects() { Set_Standard_Object_Maker(nullptr); }
};

// A panel as the forms make it: a painted label, then child windows of each
// kind a reader meets (an image button, a named password box, a named list
// with entries).
struct Tree_Panel {
  Skin_Host host{200, 200, 420, 260};
  // Created by its initializer, which runs after the host above it: the order of these two members
  // matters.
  Picture_Box* panel = Picture_Box::Create(host.Hwnd(), 50, 0, 0, 420, 260);
  Command* button = nullptr;
  HWND box = nullptr;
  HWND list = nullptr;
  long parts = 0;
  Tree_Panel() {
    // A constructor cannot use ASSERT_TRUE, so it stops here and leaves the other pointers null;
    // the tests assert them before use.
    if (!panel) return;
    Label_Item title;
    title.rect = RECT{8, 8, 200, 25};
    title.text = L"偽装の解除";
    panel->Add_Label(title);
    // The button's parent is the panel and not the host, yet its click is counted at the host
    // under id 2. Box and list follow it, and the tests rely on this order: button, box, list.
    button = Command::Create(panel->Hwnd(), 2, 8, 30, 97, 25, Property_Bag{{L"Caption", L"偽装の解除"}});
    box = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_PASSWORD, 120, 30, 150, 22,
                            panel->Hwnd(), nullptr, ::GetModuleHandleW(nullptr), nullptr);
    Name_For_Reader(box, L"ﾊﾟｽﾜｰﾄﾞﾁｪｯｸ");
    list = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"",
                             WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 8, 70,
                             380, 150, panel->Hwnd(), nullptr, ::GetModuleHandleW(nullptr), nullptr);
    // The same name as the label and the button. The tests tell the list by its place as the last
    // child, not by its name.
    Name_List_For_Reader(list, L"偽装の解除");
    for (const wchar_t* item : {L"C:\\\\a", L"C:\\\\b", L"C:\\\\c"})
      ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    Cmd_Style(host.Hwnd(), true, false);
    Pump_Messages();
  }
};

TEST(Tree_Reader, ChildWindowsFollowThePartsEachAnsweredByItsOwnObject) {
  Com_Scope com;
  Tree_Panel f;
  ASSERT_TRUE(f.panel && f.button && f.box && f.list);
  Reader_View view(f.panel->Hwnd());
  ASSERT_TRUE(view) << std::hex << view.Result();
  long count = 0;
  ASSERT_EQ(view->get_accChildCount(&count), S_OK);
  // The fixture makes three child windows; the rest of the count are parts painted by the panel.
  // Ids 1 to parts are painted, parts + 1 is the button, parts + 2 the box and parts + 3 the list.
  const long parts = count - 3;
  ASSERT_GE(parts, 1) << "the label and the three child windows";
  // Starts as a pointer that is not null, so that the null seen afterwards proves the method wrote
  // its result.
  IDispatch* part = reinterpret_cast<IDispatch*>(1);
  EXPECT_EQ(view->get_accChild(Reader_View::Child(1), &part), S_FALSE) << "a label is a simple element";
  EXPECT_EQ(part, nullptr);
  // Each child window, in the system's order, by the object its window gives.
  struct Expected {
    std::wstring name;
    long role;
  };
  // A role of -2 means that the role is not checked. It cannot be mistaken for the -1 that Number
  // gives on failure.
  const Expected expected[] = {{L"偽装の解除", ROLE_SYSTEM_PUSHBUTTON}, {L"ﾊﾟｽﾜｰﾄﾞﾁｪｯｸ", -2}, {L"偽装の解除", -2}};
  for (long k = 0; k < 3; ++k) {
    const long id = parts + 1 + k;
    SCOPED_TRACE("child " + std::to_string(id));
    IDispatch* got = nullptr;
    ASSERT_EQ(view->get_accChild(Reader_View::Child(id), &got), S_OK);
    ASSERT_NE(got, nullptr);
    IAccessible* child = nullptr;
    // get_accChild gives an IDispatch; the reader's interface has to be asked for. That is a
    // second reference, so both pointers are released.
    ASSERT_EQ(got->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&child)), S_OK);
    got->Release();
    BSTR name = nullptr;
    ASSERT_EQ(child->get_accName(Reader_View::Child(CHILDID_SELF), &name), S_OK);
    EXPECT_EQ(std::wstring(name, ::SysStringLen(name)), expected[k].name);
    ::SysFreeString(name);
    child->Release();
    // Asked by its id, the panel answers what the child's object says.
    EXPECT_EQ(view.Name(id), expected[k].name);
    if (expected[k].role != -2) {
      EXPECT_EQ(view.Role(id), expected[k].role);
    }
  }
  for (const auto& [id, window] : {std::pair{parts + 1, f.button->Hwnd()}, std::pair{parts + 3, f.list}}) {
    long x = 0, y = 0, w = 0, h = 0;
    RECT rc{};
    ::GetWindowRect(window, &rc);
    ASSERT_EQ(view->accLocation(&x, &y, &w, &h, Reader_View::Child(id)), S_OK);
    // accLocation answers with a width and a height, GetWindowRect with edges. This brings the
    // first into the form of the second.
    const RECT located{x, y, x + w, y + h};
    EXPECT_TRUE(::EqualRect(&located, &rc)) << "child " << id << " is where its window is";
  }
  // The default action of a child window is its own.
  EXPECT_EQ(view.Action(parts + 1), L"押す");
  EXPECT_EQ(view.Do_Default(parts + 1), S_OK);
  EXPECT_TRUE(Pump_Until([&] { return f.host.Clicks(2) == 1; }, 3000)) << "the button's Click, not the panel's";
  // Nothing beyond the last child.
  IDispatch* none = nullptr;
  EXPECT_EQ(view->get_accChild(Reader_View::Child(count + 1), &none), E_INVALIDARG);
  EXPECT_TRUE(view.Name(count + 1).empty());

  // The walk by accNavigate meets each child once, in the count's order.
  std::vector<long> walked;
  VARIANT at;
  ::VariantInit(&at);
  HRESULT hr = view->accNavigate(NAVDIR_FIRSTCHILD, Reader_View::Child(CHILDID_SELF), &at);
  // The size limit ends a walk that runs in circles: with a count of 4 it stops at 5 ids, and the
  // comparison with the full list then fails instead of the test hanging.
  while (hr == S_OK && at.vt == VT_I4 && walked.size() <= static_cast<size_t>(count)) {
    walked.push_back(at.lVal);
    // Kept aside because at is reset before it receives the next answer.
    const long from = at.lVal;
    ::VariantInit(&at);
    hr = view->accNavigate(NAVDIR_NEXT, Reader_View::Child(from), &at);
  }
  std::vector<long> all;
  for (long id = 1; id <= count; ++id) all.push_back(id);
  EXPECT_EQ(walked, all);
  EXPECT_EQ(hr, S_FALSE) << "the walk ends after the last child";
  ::VariantInit(&at);
  ASSERT_EQ(view->accNavigate(NAVDIR_LASTCHILD, Reader_View::Child(CHILDID_SELF), &at), S_OK);
  EXPECT_EQ(at.lVal, count);
  ::VariantInit(&at);
  // The step back crosses from the child windows to the painted parts, the one place where the
  // walk changes from one kind to the other.
  ASSERT_EQ(view->accNavigate(NAVDIR_PREVIOUS, Reader_View::Child(parts + 1), &at), S_OK);
  EXPECT_EQ(at.lVal, parts) << "from the first window back to the last part";

  // A point over a child window finds that window's object.
  ::VariantInit(&at);
  const POINT centre = test::Screen_Centre(f.button->Hwnd());
  ASSERT_EQ(view->accHitTest(centre.x, centre.y, &at), S_OK);
  // A painted label is answered by its number, VT_I4, but a child window by its own object. The
  // type is checked before pdispVal is used.
  ASSERT_EQ(at.vt, VT_DISPATCH);
  IAccessible* hit = nullptr;
  ASSERT_EQ(at.pdispVal->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&hit)), S_OK);
  // The variant came with a reference of its own. It is given back here, as nothing clears the
  // variant.
  at.pdispVal->Release();
  BSTR hit_name = nullptr;
  hit->get_accName(Reader_View::Child(CHILDID_SELF), &hit_name);
  EXPECT_EQ(std::wstring(hit_name ? hit_name : L""), L"偽装の解除");
  ::SysFreeString(hit_name);
  hit->Release();
}

TEST(Tree_Reader, AListReachedThroughTheTreeKeepsTheStandardObjectsItems) {
  Com_Scope com;
  Tree_Panel f;
  ASSERT_TRUE(f.panel && f.list);
  {
    // What Wine's own object of the list says, for the record.
    Reader_View own(f.list);
    long items = -1;
    if (own) own->get_accChildCount(&items);
    std::cout << "[ info ] the system's own object of a list box: name \"" << Narrow_For_Log(own.Name())
              << "\", role " << own.Role() << ", " << items << " children for 3 entries\n";
    EXPECT_EQ(own.Name(), L"偽装の解除") << "named without a procedure of the program's";
  }
  Windows_List_Objects windows;
  ::SendMessageW(f.list, LB_SETCURSEL, 1, 0);
  ::SetFocus(f.list);
  Pump_Messages();
  Reader_View view(f.panel->Hwnd());
  ASSERT_TRUE(view);
  long count = 0;
  ASSERT_EQ(view->get_accChildCount(&count), S_OK);
  IDispatch* got = nullptr;
  // The list was created last, so it is the last child and its id is the count itself.
  ASSERT_EQ(view->get_accChild(Reader_View::Child(count), &got), S_OK);
  ASSERT_NE(got, nullptr);
  IAccessible* list = nullptr;
  ASSERT_EQ(got->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&list)), S_OK);
  got->Release();
  // Both helpers hold the bare pointer without a reference, so they may be called only until the
  // Release at the end of the test.
  const auto text = [list](long id) {
    BSTR name = nullptr;
    if (FAILED(list->get_accName(Reader_View::Child(id), &name)) || !name) return std::wstring();
    std::wstring out(name, ::SysStringLen(name));
    ::SysFreeString(name);
    return out;
  };
  const auto state = [list](long id) {
    VARIANT v;
    ::VariantInit(&v);
    return SUCCEEDED(list->get_accState(Reader_View::Child(id), &v)) && v.vt == VT_I4 ? v.lVal : -1;
  };
  EXPECT_EQ(text(CHILDID_SELF), L"偽装の解除");
  long items = 0;
  ASSERT_EQ(list->get_accChildCount(&items), S_OK);
  ASSERT_EQ(items, 3) << "the entries reach the reader";
  EXPECT_EQ(text(1), L"C:\\\\a");
  EXPECT_EQ(text(2), L"C:\\\\b");
  EXPECT_EQ(text(3), L"C:\\\\c");
  // Entry 1 was selected through LB_SETCURSEL, which is child 2. The caret goes with the selection
  // and the list has the focus, so both bits are set.
  EXPECT_TRUE(state(2) & STATE_SYSTEM_SELECTED);
  EXPECT_TRUE(state(2) & STATE_SYSTEM_FOCUSED);
  EXPECT_FALSE(state(1) & (STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED));
  long x = 0, y = 0, w = 0, h = 0;
  ASSERT_EQ(list->accLocation(&x, &y, &w, &h, Reader_View::Child(2)), S_OK);
  RECT item{};
  ::SendMessageW(f.list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
  ::MapWindowPoints(f.list, HWND_DESKTOP, reinterpret_cast<POINT*>(&item), 2);
  const RECT located{x, y, x + w, y + h};
  EXPECT_TRUE(::EqualRect(&located, &item)) << "the entry's place on the screen";
  // The arrow moves the selection: the reader hears the next entry.
  ::SendMessageW(f.list, WM_KEYDOWN, VK_DOWN, 1);
  Pump_Messages();
  // The arrow key moves the selection from entry 1 to entry 2, which is child 3. The object is the
  // one fetched before the key: it reads the list box anew at each question.
  EXPECT_TRUE(state(3) & STATE_SYSTEM_SELECTED);
  EXPECT_FALSE(state(2) & STATE_SYSTEM_SELECTED);
  list->Release();
}

// Windows' annotation service, standing in for it under Wine (whose service
// answers E_NOTIMPL): it notes each name set and each cleared.
class Noting_Services final : public IAccPropServices {
 public:
  struct Call {
    HWND hwnd;
    DWORD object;
    DWORD child;
    bool name;  // PROPID_ACC_NAME
    std::wstring text;
    bool cleared;
  };
  // In the order the calls came; the test goes by both the number and the position.
  std::vector<Call> calls;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    static constexpr IID kServices = {0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
    if (iid == __uuidof(IUnknown) || iid == kServices) {
      *out = static_cast<IAccPropServices*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The object lives on the test's stack, so the counts are made up and Release deletes nothing.
  // The test has to withdraw it from the program before it goes out of scope.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  // Only setting a string and clearing properties by window are noted. The other ways to annotate
  // answer E_NOTIMPL and leave no entry in calls, so a switch to one of them would fail the test's
  // counts.
  HRESULT STDMETHODCALLTYPE SetPropValue(const BYTE*, DWORD, MSAAPROPID, VARIANT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetPropServer(const BYTE*, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                                          AnnoScope) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ClearProps(const BYTE*, DWORD, const MSAAPROPID*, int) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetHwndProp(HWND, DWORD, DWORD, MSAAPROPID, VARIANT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetHwndPropStr(HWND hwnd, DWORD object, DWORD child, MSAAPROPID prop,
                                           LPCWSTR text) override {
    // The text is copied, as the caller's pointer need not last beyond this call; a null text is
    // noted as empty.
    calls.push_back(Call{hwnd, object, child, Is_Name(prop), text ? text : L"", false});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetHwndPropServer(HWND, DWORD, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                                              AnnoScope) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ClearHwndProps(HWND hwnd, DWORD object, DWORD child, const MSAAPROPID* props,
                                           int count) override {
    // Counts as clearing the name only if the name is the one property given; a longer list is
    // noted with name false.
    calls.push_back(Call{hwnd, object, child, count == 1 && props && Is_Name(props[0]), L"", true});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ComposeHwndIdentityString(HWND, DWORD, DWORD, BYTE**, DWORD*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DecomposeHwndIdentityString(const BYTE*, DWORD, HWND*, DWORD*, DWORD*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetHmenuProp(HMENU, DWORD, MSAAPROPID, VARIANT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetHmenuPropStr(HMENU, DWORD, MSAAPROPID, LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetHmenuPropServer(HMENU, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                                               AnnoScope) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ClearHmenuProps(HMENU, DWORD, const MSAAPROPID*, int) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ComposeHmenuIdentityString(HMENU, DWORD, BYTE**, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DecomposeHmenuIdentityString(const BYTE*, DWORD, HMENU*, DWORD*) override {
    return E_NOTIMPL;
  }

 private:
  static bool Is_Name(const MSAAPROPID& prop) {
    static constexpr GUID kName = {0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};
    return ::IsEqualGUID(prop, kName) != FALSE;
  }
};

TEST(List_Name, WindowsHearsItByAnnotationMadeAtTheFirstQuestionOfAReader) {
  Com_Scope com;
  Noting_Services services;
  // Set before the panel exists, because the fixture names its list in its constructor and that
  // name must reach this service.
  Set_Annotation_Service(&services);
  BOOL reader_running = FALSE;
  ::SystemParametersInfoW(SPI_GETSCREENREADER, 0, &reader_running, 0);
  {
    Tree_Panel f;
    ASSERT_TRUE(f.panel && f.list && f.button);
    // With a screen reader running the name is annotated while the panel is made, otherwise at the
    // first question asked below. Either way exactly one call is expected after this branch.
    if (reader_running) {
      std::cout << "[ info ] the system says a screen reader runs: the list was annotated at once\n";
    } else {
      EXPECT_TRUE(services.calls.empty()) << "no reader has asked: oleacc is not needed yet";
      // A reader's first question, of any of the program's windows.
      Reader_View view(f.button->Hwnd());
      ASSERT_TRUE(view);
    }
    ASSERT_EQ(services.calls.size(), 1u);
    // A reference into the vector: it may be used only until the next annotation, whose push_back
    // can move the entries.
    const Noting_Services::Call& named = services.calls[0];
    EXPECT_EQ(named.hwnd, f.list);
    EXPECT_EQ(named.object, static_cast<DWORD>(OBJID_CLIENT));
    EXPECT_EQ(named.child, static_cast<DWORD>(CHILDID_SELF));
    EXPECT_TRUE(named.name);
    EXPECT_EQ(named.text, L"偽装の解除");
    // Once: more questions add nothing.
    Reader_View(f.panel->Hwnd()).Name();
    EXPECT_EQ(services.calls.size(), 1u);
    // A list named from now on is annotated at once; its name is taken off
    // before it goes.
    HWND later = ::CreateWindowExW(0, L"LISTBOX", L"", WS_CHILD, 0, 0, 50, 50, f.panel->Hwnd(), nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr);
    // The first question has been asked by now, so the call comes right away, without a reader's
    // view of this list.
    Name_List_For_Reader(later, L"履歴");
    ASSERT_EQ(services.calls.size(), 2u);
    EXPECT_EQ(services.calls[1].hwnd, later);
    EXPECT_EQ(services.calls[1].text, L"履歴");
    // Before DestroyWindow, while the handle still names this list; the annotation is tied to the
    // window handle.
    Unname_List(later);
    ::DestroyWindow(later);
    ASSERT_EQ(services.calls.size(), 3u);
    EXPECT_TRUE(services.calls[2].cleared && services.calls[2].name);
    EXPECT_EQ(services.calls[2].hwnd, later);
    wchar_t text[32] = {};
    ::GetWindowTextW(f.list, text, 32);
    EXPECT_STREQ(text, L"偽装の解除") << "the window text, which Wine's object reads";
  }
  // After the block, so the panel and its list are gone before the service is withdrawn, and
  // before services itself is destroyed.
  Set_Annotation_Service(nullptr);
}

}  // namespace
}  // namespace tavrin

// The image button on a real window: its face read back from real rendering
// (WM_PRINTCLIENT into a DIB), its state machine driven by real messages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "shared/handles.h"
#include "shared/ui.h"
#include "skin/command.h"
#include "skin/design.h"
#include "skin/frame.h"
#include "skin/picture_box.h"
#include "skin/skin_host.h"
#include "support/test_support.h"

namespace tavrin {
namespace {

using test::Capture;
using test::Pump_Messages;
using test::Skin_Host;

// Repacks a 0xRRGGBB literal as a COLORREF, which keeps red in its low byte: 0xFDD889 becomes
// RGB(253, 216, 137), stored as 0x0089D8FD. Comparing a pixel with the bare literal would swap red
// and blue.
constexpr COLORREF Hex(unsigned rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// The inverse of Hex, in the same RRGGBB order as the literals in the tables, so a failed
// comparison prints two colours that can be looked up there directly.
std::string Text(COLORREF c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return buf;
}

// The faces as the state images' third row (row 3) tells them apart.
enum class Face { Normal, HighLight, Selected, Pressed, Disable, Unknown, Any };
// Unknown and Any both come out as "?", so a face that matches none of the sampled colours fails
// against the name of the expected face.
const char* Name(Face f) {
  switch (f) {
    case Face::Normal: return "Normal";
    case Face::HighLight: return "HighLight";
    case Face::Selected: return "Selected";
    case Face::Pressed: return "Pressed";
    case Face::Disable: return "Disable";
    default: return "?";
  }
}

// Samples the middle column three rows below the top edge. There each state image has a colour of
// its own, the fourth entry of its `top` list in the ring table further down, and the caption area
// starts lower, at row 5 on a button 25 high. The match is exact, so a blended pixel gives
// Unknown.
Face Face_Of(HWND button) {
  Capture shot(button);
  const COLORREF c = shot.Pixel(shot.Width() / 2, 3);
  if (c == Hex(0xF3F3EE)) return Face::Normal;
  if (c == Hex(0xFDD889)) return Face::HighLight;
  if (c == Hex(0xB1CCF2)) return Face::Selected;
  if (c == Hex(0xD1CCC1)) return Face::Pressed;
  if (c == Hex(0xF5F4EA)) return Face::Disable;
  return Face::Unknown;
}

// Two buttons on one host window: `button`, id 7, is the one under test, and `other`, id 8, is
// there to take the focus or the capture away from it. The fixture keeps plain pointers and does
// not delete them itself.
struct Fixture {
  Skin_Host host{200, 200, 400, 200};
  Command* button = nullptr;
  Command* other = nullptr;
  // With `initialize` false the Cmd_Style call is left out, which is how the table reaches a
  // button still in state 0.
  explicit Fixture(bool initialize = true, int width = 97, int height = 25) {
    button = Command::Create(host.Hwnd(), 7, 50, 50, width, height, Property_Bag{{L"Caption", L"偽装の実行"}});
    other = Command::Create(host.Hwnd(), 8, 250, 50, 97, 25, Property_Bag{{L"Caption", L"終了"}});
    if (initialize) Cmd_Style(host.Hwnd(), true, false);
    // The real cursor is shared by the whole desktop and stays where the last test left it.
    // Parking it before the first pump keeps a button from starting out lit.
    Pointer_Away();
    Pump_Messages();
  }
  // Moves the cursor and nothing more; the WM_MOUSEMOVE that tells the button about it is posted
  // by Do.
  void Pointer_Over() {
    const POINT p = test::Screen_Centre(button->Hwnd());
    ::SetCursorPos(p.x, p.y);
  }
  // Over the form itself, clear of both buttons.
  void Pointer_Away() {
    // Works in screen coordinates: 20 pixels in from the left and 20 up from the bottom of the
    // window, while the buttons start 50 pixels in and end at client row 75.
    RECT rc{};
    ::GetWindowRect(host.Hwnd(), &rc);
    ::SetCursorPos(rc.left + 20, rc.bottom - 20);
  }
};

// ---- the state machine, one table ------------------------------------------

enum class Op {
  Over,          // the pointer placed on the button, and the move that brings it
  Away,          // the pointer placed away: the system's own leave, or (held) the move outside
  Drag_In,       // a move inside, as a captured button gets it
  L_Down, L_Up, L_Up_Outside, R_Down, R_Up, M_Up,
  Lose_Capture,  // another window takes the mouse
  Focus, Focus_Other, Disable, Enable, Space_Down, Space_Up,
  Dpi_Change     // laid out for 144 dpi and back for 96, each drawing the face anew
};

// One event and what must hold once its messages have been handled. The checks are independent, so
// a row can leave out the ones that do not matter to its scenario.
struct Step {
  Op op;
  // In the table 1 means neither pointer nor focus, 2 the pointer, 3 the focus and 4 both; 0 is a
  // button not yet initialised. The state does not settle the face: state 4 goes with Pressed as
  // well as HighLight.
  int state;      // Face_State afterwards, -1: not checked
  Face face;      // state image on the face afterwards (Any: not checked)
  // A running total since the fixture was made, not the clicks of this step, so a row after a
  // click must repeat the count.
  int clicks;     // Click count so far
  int btn_down;   // -1: not checked
  // Hovering a button without the focus sets it and the leave clears it; a button that had the
  // focus before the pointer came keeps it at 0.
  int invert;     // Grad_Invert, -1: not checked
};

// `initialize` goes to the Fixture constructor, and `disabled` switches the button off before the
// first step, so neither takes up a row in `steps`.
struct Scenario {
  const char* name;
  bool initialize;
  bool disabled;
  std::vector<Step> steps;
};

// Carries out one event and pumps the queue before returning, so the caller can read the button's
// state straight away. Mouse and key events are posted; focus, capture and enabling are direct
// calls.
void Do(Fixture& f, Op op) {
  HWND b = f.button->Hwnd();
  // The middle of a 97 x 25 button, 97 / 2 = 48 and 25 / 2 = 12. It also lies inside the larger
  // sizes used below.
  const LPARAM centre = MAKELPARAM(48, 12);
  // Client coordinates left of and above the button, as a captured window gets them.
  const LPARAM outside = MAKELPARAM(static_cast<WORD>(-30), static_cast<WORD>(-30));
  switch (op) {
    case Op::Over:
      // The cursor has to be in place before the move is handled. A window that asks for leave
      // tracking while the cursor is elsewhere is sent WM_MOUSELEAVE at once, and the button would
      // go dark again.
      f.Pointer_Over();
      ::PostMessageW(b, WM_MOUSEMOVE, 0, centre);
      break;
    case Op::Away:
      f.Pointer_Away();
      // A button holding the capture goes on receiving moves from outside its area, so the step
      // posts such a move. Without the capture the step waits for the system's leave, and a button
      // that was not hot has nothing to wait for.
      if (::GetCapture() == b) {
        ::PostMessageW(b, WM_MOUSEMOVE, MK_LBUTTON, outside);
      } else if (f.button->Hot()) {
        // The leave the button asked the system for, nothing posted by the test.
        EXPECT_TRUE(test::Pump_Until([&] { return !f.button->Hot(); }, 5000)) << "WM_MOUSELEAVE came";
      }
      break;
    case Op::Drag_In:
      f.Pointer_Over();
      ::PostMessageW(b, WM_MOUSEMOVE, MK_LBUTTON, centre);
      break;
    // Posted messages do not change the system's record of which buttons are down, so the MK_
    // flags in wParam are what describes the held button here.
    case Op::L_Down: ::PostMessageW(b, WM_LBUTTONDOWN, MK_LBUTTON, centre); break;
    case Op::L_Up: ::PostMessageW(b, WM_LBUTTONUP, 0, centre); break;
    case Op::L_Up_Outside: ::PostMessageW(b, WM_LBUTTONUP, 0, outside); break;
    case Op::R_Down: ::PostMessageW(b, WM_RBUTTONDOWN, MK_RBUTTON, centre); break;
    case Op::R_Up: ::PostMessageW(b, WM_RBUTTONUP, 0, centre); break;
    case Op::M_Up: ::PostMessageW(b, WM_MBUTTONUP, 0, centre); break;
    // Giving the capture to the other button takes it from this one, which Windows reports with
    // WM_CAPTURECHANGED. Releasing it straight afterwards leaves the mouse free for the steps that
    // follow.
    case Op::Lose_Capture:
      ::SetCapture(f.other->Hwnd());
      ::ReleaseCapture();
      break;
    case Op::Focus: ::SetFocus(b); break;
    case Op::Focus_Other: ::SetFocus(f.other->Hwnd()); break;
    case Op::Disable: f.button->Set_Enabled(false); break;
    case Op::Enable: f.button->Set_Enabled(true); break;
    case Op::Space_Down: ::PostMessageW(b, WM_KEYDOWN, VK_SPACE, 1); break;
    // The lParam has bits 30 and 31 set, as a real key release does: the key was down before and
    // is now going up. The low word is the repeat count of 1.
    case Op::Space_Up: ::PostMessageW(b, WM_KEYUP, VK_SPACE, 0xC0000001); break;
    case Op::Dpi_Change:
      f.button->Set_Dpi(144);
      f.button->Set_Dpi(96);
      break;
  }
  // Posted input has no effect until it is retrieved, so without this the caller would check the
  // state before the event.
  Pump_Messages();
}

TEST(Command, StateMachineFollowsTheEventTable) {
  using F = Face;
  // Columns follow Step: event, state, face, clicks so far, button down, gradient inverted. In "a
  // click in full" the hover gives state 2; the press adds the focus, hence 4 with Pressed; the
  // release counts one click and stays at 4 with HighLight; the leave drops to 3 because the focus
  // remains; and moving the focus away ends at 1.
  const std::vector<Scenario> scenarios = {
      {"hover and leave", true, false,
       {{Op::Over, 2, F::HighLight, 0, 0, 1},
        {Op::Away, 1, F::Normal, 0, 0, 0}}},
      {"a click in full", true, false,
       {{Op::Over, 2, F::HighLight, 0, 0, 1},
        {Op::L_Down, 4, F::Pressed, 0, 1, 1},
        {Op::L_Up, 4, F::HighLight, 1, 0, 1},
        {Op::Away, 3, F::Selected, 1, 0, 0},
        {Op::Focus_Other, 1, F::Normal, 1, 0, 0}}},
      {"held and taken off: raised outside, no Click on a release there", true, false,
       {{Op::Over, 2, F::HighLight, 0, 0, -1},
        {Op::L_Down, 4, F::Pressed, 0, 1, -1},
        {Op::Away, 3, F::Selected, 0, 1, 0},
        {Op::L_Up_Outside, 3, F::Selected, 0, 0, -1}}},
      {"held, taken off and brought back: pressed again, Click on the release", true, false,
       {{Op::Over, 2, F::HighLight, 0, 0, -1},
        {Op::L_Down, 4, F::Pressed, 0, 1, -1},
        {Op::Away, 3, F::Selected, 0, 1, -1},
        {Op::Drag_In, 4, F::Pressed, 0, 1, -1},
        {Op::L_Up, 4, F::HighLight, 1, 0, -1}}},
      {"the capture taken away ends the press without a Click", true, false,
       {{Op::Over, 2, F::HighLight, 0, 0, -1},
        {Op::L_Down, 4, F::Pressed, 0, 1, -1},
        {Op::Lose_Capture, 4, F::HighLight, 0, 0, -1},
        {Op::L_Up, 4, F::HighLight, 0, 0, -1}}},
      {"a left release without a press on the button raises nothing", true, false,
       {{Op::Over, 2, F::HighLight, 0, 0, -1},
        {Op::L_Up, 2, F::HighLight, 0, 0, -1}}},
      {"right and middle releases click; their presses do nothing", true, false,
       {{Op::Over, 2, F::HighLight, 0, 0, -1},
        {Op::R_Down, 2, F::HighLight, 0, 0, -1},
        {Op::R_Up, 2, F::HighLight, 1, 0, -1},
        {Op::M_Up, 2, F::HighLight, 2, 0, -1}}},
      {"double click raises Click twice", true, false,
       {{Op::Over, 2, F::HighLight, 0, 0, -1},
        {Op::L_Down, 4, F::Pressed, 0, 1, -1},
        {Op::L_Up, 4, F::HighLight, 1, 0, -1},
        {Op::L_Down, 4, F::Pressed, 1, 1, -1},
        {Op::L_Up, 4, F::HighLight, 2, 0, -1}}},
      {"focus by Tab with the pointer over it shows Pressed until the leave", true, false,
       {{Op::Over, 2, F::HighLight, 0, 0, 1},
        {Op::Focus, 4, F::Pressed, 0, 0, 1},
        {Op::Away, 3, F::Selected, 0, 0, 0}}},
      {"focus first, then hover: upright gradient; the focus gone, still lit", true, false,
       {{Op::Focus, 3, F::Selected, 0, 0, 0},
        {Op::Over, 4, F::HighLight, 0, 0, 0},
        {Op::Focus_Other, 2, F::HighLight, 0, 0, -1},
        {Op::Away, 1, F::Normal, 0, 0, 0}}},
      {"Space shows pressed while held and clicks on its release", true, false,
       {{Op::Focus, 3, F::Selected, 0, 0, -1},
        {Op::Space_Down, 3, F::Pressed, 0, 0, -1},
        {Op::Space_Up, 3, F::Selected, 1, 0, -1}}},
      {"Enabled off and on keep the face the pointer and the focus call for", true, false,
       {{Op::Over, 2, F::HighLight, 0, 0, -1},
        {Op::Disable, 2, F::Disable, 0, 0, -1},
        {Op::Enable, 2, F::HighLight, 0, 0, -1},
        {Op::Focus, 4, F::Pressed, 0, 0, -1},
        {Op::Away, 3, F::Selected, 0, 0, -1},
        {Op::Disable, 3, F::Disable, 0, 0, -1},
        {Op::Enable, 3, F::Selected, 0, 0, -1}}},
      {"a dpi change keeps the face the focus and the pointer call for", true, false,
       {{Op::Focus, 3, F::Selected, 0, 0, -1},
        {Op::Dpi_Change, 3, F::Selected, 0, 0, -1},
        {Op::Over, 4, F::HighLight, 0, 0, -1},
        {Op::Dpi_Change, 4, F::HighLight, 0, 0, -1}}},
      {"disabled after its click and enabled again: the next click counts", true, false,
       {{Op::Over, 2, F::HighLight, 0, 0, -1},
        {Op::L_Down, 4, F::Pressed, 0, 1, -1},
        {Op::L_Up, 4, F::HighLight, 1, 0, -1},
        {Op::Disable, 4, F::Disable, 1, 0, -1},
        {Op::Focus_Other, 2, F::Disable, 1, 0, -1},
        {Op::Away, 1, F::Disable, 1, 0, -1},
        {Op::Enable, 1, F::Normal, 1, 0, -1},
        {Op::Over, 2, F::HighLight, 1, 0, -1},
        {Op::L_Down, 4, F::Pressed, 1, 1, -1},
        {Op::L_Up, 4, F::HighLight, 2, 0, -1}}},
      {"disabled while held: the press ends, no Click", true, false,
       {{Op::Over, 2, F::HighLight, 0, 0, -1},
        {Op::L_Down, 4, F::Pressed, 0, 1, -1},
        {Op::Disable, 4, F::Disable, 0, 0, -1},
        {Op::L_Up, 4, F::Disable, 0, 0, -1}}},
      {"disabled: takes the focus, raises nothing, shows Disable throughout", true, true,
       {{Op::Over, 2, F::Disable, 0, 0, -1},
        {Op::L_Down, 4, F::Disable, 0, 0, -1},
        {Op::L_Up, 4, F::Disable, 0, 0, -1},
        {Op::R_Up, 4, F::Disable, 0, 0, -1},
        {Op::Space_Down, 4, F::Disable, 0, 0, -1},
        {Op::Space_Up, 4, F::Disable, 0, 0, -1},
        {Op::Away, 3, F::Disable, 0, 0, -1},
        {Op::Focus_Other, 1, F::Disable, 0, 0, -1},
        {Op::Focus, 3, F::Disable, 0, 0, -1}}},
      {"never initialised: no hover; a first click focuses, no Click", false, false,
       {{Op::Over, 0, F::Normal, 0, 0, -1},
        {Op::L_Down, 3, F::Selected, 0, 0, -1},
        {Op::L_Up, 3, F::Selected, 0, 0, -1}}},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    // A new window and new buttons for every scenario, so focus, clicks and pressed state cannot
    // carry over from one to the next.
    Fixture f(s.initialize);
    if (s.disabled) f.button->Set_Enabled(false);
    Pump_Messages();
    int n = 0;
    for (const Step& step : s.steps) {
      // Steps are numbered from 0, so "step 2" in a failure is the third row of the scenario.
      SCOPED_TRACE("step " + std::to_string(n++));
      Do(f, step.op);
      if (step.state >= 0) {
        EXPECT_EQ(f.button->Face_State(), step.state);
      }
      if (step.face != Face::Any) {
        // One side is made a std::string so that the characters are compared. Two const char*
        // operands would be compared as pointers.
        EXPECT_EQ(Name(Face_Of(f.button->Hwnd())), std::string(Name(step.face)));
      }
      EXPECT_EQ(f.host.Clicks(7), step.clicks);
      if (step.btn_down >= 0) {
        // The held flag and the mouse capture must agree: both set from the press on, both gone
        // after the release, after a lost capture and after disabling.
        EXPECT_EQ(f.button->Btn_Down(), step.btn_down == 1);
        EXPECT_EQ(::GetCapture() == f.button->Hwnd(), step.btn_down == 1) << "the mouse is captured while held";
      }
      if (step.invert >= 0) {
        EXPECT_EQ(f.button->Grad_Invert(), step.invert == 1);
      }
      // Holds for each press in the table, including those on a disabled or a never initialised
      // button, which raise no Click.
      if (step.op == Op::L_Down) {
        EXPECT_EQ(::GetFocus(), f.button->Hwnd()) << "the press takes the focus";
      }
    }
    // The other button serves as a target for focus and capture in several scenarios, and none of
    // that may count as a click on it.
    EXPECT_EQ(f.host.Clicks(8), 0);
    // A scenario that fails with the button still held would otherwise leave the mouse captured
    // when the next one starts.
    if (::GetCapture()) ::ReleaseCapture();
  }
}

TEST(Command, RepaintsAndMovesOverTheLitButtonDoNotPaintTheFace) {
  Fixture f;
  // Creating the button has already painted the face, so the test counts from here and not from
  // zero.
  const unsigned before = f.button->Face_Paints();
  ::InvalidateRect(f.button->Hwnd(), nullptr, FALSE);
  ::UpdateWindow(f.button->Hwnd());
  // An ordinary repaint must reuse the finished face. The counter follows drawings of the face,
  // not WM_PAINT messages.
  EXPECT_EQ(f.button->Face_Paints(), before);
  Do(f, Op::Over);
  EXPECT_EQ(f.button->Face_Paints(), before + 1);
  // Five moves at x 40 to 44, all inside the button. Since it is lit already, none of them changes
  // the state, so none may draw the face again.
  for (int i = 0; i < 5; ++i) ::PostMessageW(f.button->Hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(40 + i, 12));
  Pump_Messages();
  EXPECT_EQ(f.button->Face_Paints(), before + 1) << "already lit";
}

// Every message the thread retrieves, counted by a hook: the program's own
// timers (WM_TIMER) and the system's (WM_SYSTIMER, 0x118, which Wine's
// TrackMouseEvent runs on while a leave is asked for).
constexpr UINT kWm_Systimer = 0x0118;
// The counters are globals because a hook procedure has no parameter through which to pass an
// object.
int g_timers = 0;
int g_system_timers = 0;
LRESULT CALLBACK Count_Timers(int code, WPARAM wp, LPARAM lp) {
  const MSG* m = reinterpret_cast<const MSG*>(lp);
  // The hook also runs when a message is merely peeked at and left in the queue. Counting on
  // PM_REMOVE alone keeps such a message from being counted twice.
  if (code == HC_ACTION && wp == PM_REMOVE) {
    if (m->message == WM_TIMER) ++g_timers;
    if (m->message == kWm_Systimer) ++g_system_timers;
  }
  // Hooks form a chain, and hooks installed earlier see the message only if it is passed on.
  return ::CallNextHookEx(nullptr, code, wp, lp);
}

// Counts timer messages for as long as it lives. The hook is tied to the current thread and its
// procedure is in this program, so no module handle is needed. Resetting the counters after
// installing it loses nothing, because the same thread retrieves no message in between.
struct Timer_Spy {
  HHOOK hook;
  Timer_Spy() : hook(::SetWindowsHookExW(WH_GETMESSAGE, Count_Timers, nullptr, ::GetCurrentThreadId())) {
    g_timers = 0;
    g_system_timers = 0;
  }
  ~Timer_Spy() { ::UnhookWindowsHookEx(hook); }
  void Pump_For(DWORD ms) {
    const DWORD start = ::GetTickCount();
    // The unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to
    // 0x00000100 it gives 512. The time limit is a second longer than the wait, so normally the
    // condition ends the loop.
    test::Pump_Until([&] { return ::GetTickCount() - start >= ms; }, ms + 1000);
  }
};

// The pointer resting on a lit button for ten seconds: no timer message of
// the program's in the button's thread, and the button still lit.
TEST(Command, APointerRestingOnTheButtonWakesNoTimerOfItsOwn) {
  Fixture f;
  // Created after the fixture, so messages from setting up the windows are not counted, and
  // destroyed before it.
  Timer_Spy spy;
  ASSERT_NE(spy.hook, nullptr);
  Do(f, Op::Over);
  ASSERT_EQ(f.button->Face_State(), Command::kState_HighLight);
  spy.Pump_For(10000);
  EXPECT_EQ(g_timers, 0) << "WM_TIMER messages in the button's thread";
  EXPECT_EQ(f.button->Face_State(), Command::kState_HighLight) << "still under the pointer";
  // Printed and not checked, because how the system tracks the leave, and how often it wakes to do
  // so, is not up to the button.
  std::printf("[ note ] the system's own leave tracking: %d WM_SYSTIMER in 10 s\n", g_system_timers);
  // The absence of timers must not be bought with a missed leave: the button still has to go dark
  // once the pointer has gone.
  f.Pointer_Away();
  EXPECT_TRUE(test::Pump_Until([&] { return f.button->Face_State() == Command::kState_Normal; }, 5000));
  EXPECT_EQ(g_timers, 0);
}

// As on every form: the button sits on a panel, and the pointer leaving it
// onto that panel (not the form) is a leave like any other; so is a move
// straight onto the next button.
TEST(Command, LeavingOntoItsPanelOrTheNextButtonCounts) {
  Skin_Host host(200, 200, 400, 200);
  // The panel is 300 x 120, and its buttons end at x = 247 and y = 65, so there is bare panel to
  // the right and below for the pointer to rest on.
  Picture_Box* panel = Picture_Box::Create(host.Hwnd(), 60, 20, 20, 300, 120);
  ASSERT_NE(panel, nullptr);
  Command* button = Command::Create(panel->Hwnd(), 7, 50, 40, 97, 25, Property_Bag{{L"Caption", L"ＯＫ"}});
  Command* next = Command::Create(panel->Hwnd(), 8, 150, 40, 97, 25, Property_Bag{{L"Caption", L"ｷｬﾝｾﾙ"}});
  ASSERT_NE(button, nullptr);
  ASSERT_NE(next, nullptr);
  Cmd_Style(host.Hwnd(), true, false);
  RECT on_panel{};
  ::GetWindowRect(panel->Hwnd(), &on_panel);
  const POINT over = test::Screen_Centre(button->Hwnd());
  ::SetCursorPos(over.x, over.y);
  ::PostMessageW(button->Hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(48, 12));
  Pump_Messages();
  ASSERT_EQ(button->Face_State(), 2);
  ASSERT_EQ(Name(Face_Of(button->Hwnd())), std::string("HighLight"));
  ::SetCursorPos(on_panel.right - 10, on_panel.bottom - 10);
  // A precondition for the next check: the point 10 pixels in from the panel's lower right corner
  // must belong to the panel itself, or the test would not show a leave onto the parent.
  ASSERT_EQ(::WindowFromPoint(POINT{on_panel.right - 10, on_panel.bottom - 10}), panel->Hwnd());
  EXPECT_TRUE(test::Pump_Until([&] { return button->Face_State() == 1; }, 5000)) << "the leave onto the panel";
  EXPECT_EQ(Name(Face_Of(button->Hwnd())), std::string("Normal"));

  ::SetCursorPos(over.x, over.y);
  ::PostMessageW(button->Hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(48, 12));
  Pump_Messages();
  // The button is lit again by a second hover, so this also shows that leave tracking is asked for
  // anew after an earlier leave.
  ASSERT_EQ(button->Face_State(), 2);
  const POINT on_next = test::Screen_Centre(next->Hwnd());
  ::SetCursorPos(on_next.x, on_next.y);
  ::PostMessageW(next->Hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(48, 12));
  // Only the next button was posted a move. The first one has to learn from the system that the
  // pointer has gone.
  EXPECT_TRUE(test::Pump_Until([&] { return button->Face_State() == 1; }, 5000)) << "the leave onto the next button";
  // Both buttons keep their own hover state: one goes dark while the other is lit.
  EXPECT_EQ(next->Face_State(), 2);
  ::SetCursorPos(on_panel.right - 10, on_panel.bottom - 10);
  EXPECT_TRUE(test::Pump_Until([&] { return next->Face_State() == 1; }, 5000));
}

// A new button's face is painted once, however many stored properties it has.
TEST(Command, ANewButtonPaintsItsFaceOnce) {
  Skin_Host host(200, 200, 400, 200);
  // Several of these values affect how the face looks, so painting as each one is read would push
  // the count above one.
  const Property_Bag every{{L"Caption", L"偽装の実行"}, {L"Enabled", L"False"}, {L"FontColour", L"255"},
                           {L"Font", L"ＭＳ ゴシック,12,128,Bold"}, {L"Visible", L"1"}};
  for (const Property_Bag& stored : {Property_Bag{}, every}) {
    Command* b = Command::Create(host.Hwnd(), 1, 0, 0, 97, 25, stored);
    ASSERT_NE(b, nullptr);
    // Checked before any message is pumped: the face has to be painted by the time Create returns.
    EXPECT_EQ(b->Face_Paints(), 1u);
    Pump_Messages();
    // The full set stores Enabled as False, hence Disable; the empty bag leaves the button
    // enabled.
    EXPECT_EQ(Name(Face_Of(b->Hwnd())), std::string(stored.empty() ? "Normal" : "Disable"));
    ::DestroyWindow(b->Hwnd());
  }
}

// Enter and Escape on a focused button do nothing, also where the window's
// loop uses dialog navigation (which turns them into IDOK and IDCANCEL, the
// ids of Cmd(1) and Cmd(2)).
// The keys of a focused button (Space and Enter press it, Escape does
// nothing, none turns into the dialog's IDOK or IDCANCEL) are in access_test.cpp.

// ---- the face's pixels -------------------------------------------------------

struct Ring {
  // The colours of the four outer pixel rows and columns for one face. Index k is the distance
  // from the edge named by the list, so `bottom[0]` is the lowest row and `right[0]` the last
  // column.
  Face face;
  std::vector<unsigned> top, bottom, left, right;  // outermost first
};

// Brings a new fixture to the wanted face by real events. Normal needs none, as the constructor
// has parked the pointer, and Pressed needs the hover before the press.
void Reach(Fixture& f, Face face) {
  switch (face) {
    case Face::Normal: break;
    case Face::HighLight: Do(f, Op::Over); break;
    case Face::Selected: Do(f, Op::Focus); break;
    case Face::Pressed: Do(f, Op::Over); Do(f, Op::L_Down); break;
    case Face::Disable: Do(f, Op::Disable); break;
    default: break;
  }
}

TEST(Command, EachStateImageShowsItsRingColours) {
  const unsigned B = 0x003C74;
  // The border colour B is second in the lists of Normal, HighLight and Selected but third in
  // those of Pressed, whose border lies one pixel further in. Disable has a border colour of its
  // own.
  const std::vector<Ring> rings = {
      {Face::Normal, {0xE0DCC9, B, 0xF3F3EE, 0xF3F3EE}, {0xF8F7F0, B, 0xD5CFC3, 0xE0DED4},
       {0xE2DECB, B, 0xF4F4F0, 0xF4F4F0}, {0xF0EEE0, B, 0xE8E5DF, 0xEEEDE7}},
      {Face::HighLight, {0xE0DCC9, B, 0xFFF0CF, 0xFDD889}, {0xF8F7F0, B, 0xE59700, 0xF8B230},
       {0xE2DECB, B, 0xFCCA69, 0xFCCA69}, {0xF0EEE0, B, 0xFBCA6A, 0xFBCA6A}},
      {Face::Selected, {0xE0DCC9, B, 0xCEE7FF, 0xB1CCF2}, {0xF8F7F0, B, 0x6982EE, 0x6982EE},
       {0xE2DECB, B, 0xA9C5EF, 0xA9C5EF}, {0xF0EEE0, B, 0xA9C5EF, 0xA9C5EF}},
      {Face::Pressed, {0xECE9D8, 0xE0DCC9, B, 0xD1CCC1}, {0xECE9D8, 0xFAFAF6, B, 0xF2F1EE},
       {0xECE9D8, 0xE2DECB, B, 0xD7D4CB}, {0xECE9D8, 0xF0EEE0, B, 0xE4E3DC}},
      {Face::Disable, {0xECE9D8, 0xC9C7BA, 0xF5F4EA, 0xF5F4EA}, {0xECE9D8, 0xC9C7BA, 0xF5F4EA, 0xF5F4EA},
       {0xECE9D8, 0xC9C7BA, 0xF5F4EA, 0xF5F4EA}, {0xECE9D8, 0xC9C7BA, 0xF5F4EA, 0xF5F4EA}},
  };
  // The two button sizes of the program, and one with stretched side edges.
  for (SIZE size : {SIZE{97, 25}, SIZE{101, 25}, SIZE{120, 40}}) {
    for (const Ring& ring : rings) {
      SCOPED_TRACE(std::string(Name(ring.face)) + " " + std::to_string(size.cx) + "x" + std::to_string(size.cy));
      // A new button for each face and size, because a focus or press left from the previous face
      // would change the next one.
      Fixture f(true, size.cx, size.cy);
      Reach(f, ring.face);
      Capture shot(f.button->Hwnd());
      const int w = shot.Width(), h = shot.Height();
      ASSERT_EQ(w, size.cx);
      for (int k = 0; k < 4; ++k) {
        // The outer samples lie just past the 4 x 4 corners: for a width of 97 the columns are 4,
        // 32 and 92. The corners blend colours and are checked separately below.
        for (int x : {4, w / 3, w - 5}) {
          EXPECT_EQ(Text(shot.Pixel(x, k)), Text(Hex(ring.top[k]))) << "top row " << k << " x " << x;
          EXPECT_EQ(Text(shot.Pixel(x, h - 1 - k)), Text(Hex(ring.bottom[k]))) << "bottom row " << k << " x " << x;
        }
        for (int y : {4, h / 2, h - 5}) {
          EXPECT_EQ(Text(shot.Pixel(k, y)), Text(Hex(ring.left[k]))) << "left column " << k << " y " << y;
          EXPECT_EQ(Text(shot.Pixel(w - 1 - k, y)), Text(Hex(ring.right[k]))) << "right column " << k << " y " << y;
        }
      }
      // Rounded, anti-aliased corners: the border turns through pixels of
      // colours that no straight edge has, and the square corner point is
      // not pure border.
      const int border_depth = ring.face == Face::Pressed ? 2 : 1;
      EXPECT_NE(Text(shot.Pixel(border_depth, border_depth)), Text(Hex(ring.top[border_depth])));
      for (POINT origin : {POINT{0, 0}, POINT{w - 4, 0}, POINT{0, h - 4}, POINT{w - 4, h - 4}}) {
        // Counts the pixels of one 4 x 4 corner whose colour is in none of the face's four edge
        // lists. A plain square corner would be made up of listed colours and give none.
        int blended = 0;
        for (int y = origin.y; y < origin.y + 4; ++y)
          for (int x = origin.x; x < origin.x + 4; ++x) {
            const std::string c = Text(shot.Pixel(x, y));
            bool plain = false;
            for (const auto* list : {&ring.top, &ring.bottom, &ring.left, &ring.right})
              for (unsigned v : *list) plain = plain || c == Text(Hex(v));
            if (!plain) ++blended;
          }
        EXPECT_GE(blended, 2) << "corner at " << origin.x << "," << origin.y;
      }
      // The picture is saved only if Artifact_Path returns a path. Copying Name's characters one
      // by one into a wide string works because the names are plain ASCII.
      if (const auto path = test::Artifact_Path(
              (L"skin_button_" + std::to_wstring(size.cx) + L"x" + std::to_wstring(size.cy) + L"_" +
               std::wstring(Name(ring.face), Name(ring.face) + std::strlen(Name(ring.face))) + L".bmp").c_str());
          !path.empty())
        shot.Save_Bmp(path);
    }
  }
}

// The gradient inside the ring: rows 4 .. h-5 in column x, against the linear
// run from `top` at row 0 to `bottom` at row h-1.
void Expect_Gradient(const Capture& shot, COLORREF top, COLORREF bottom) {
  const int h = shot.Height();
  // Leaves out four rows at either end, which belong to the ring, although the gradient is
  // reckoned over the full height. With h = 25, row 12 has t = 0.5, and white to lavender gives
  // 226, 226, 235 there after truncation. The tolerance of 2 allows for a different rounding.
  for (int y = 4; y <= h - 5; ++y) {
    const double t = static_cast<double>(y) / (h - 1);
    const COLORREF c = shot.Pixel(shot.Width() / 2 + 30, y);
    const int expect[3] = {static_cast<int>(GetRValue(top) + (GetRValue(bottom) - GetRValue(top)) * t),
                           static_cast<int>(GetGValue(top) + (GetGValue(bottom) - GetGValue(top)) * t),
                           static_cast<int>(GetBValue(top) + (GetBValue(bottom) - GetBValue(top)) * t)};
    EXPECT_NEAR(GetRValue(c), expect[0], 2) << "row " << y;
    EXPECT_NEAR(GetGValue(c), expect[1], 2) << "row " << y;
    EXPECT_NEAR(GetBValue(c), expect[2], 2) << "row " << y;
  }
}

TEST(Command, GradientRunsWhiteToLavenderAndInvertsAfterHovering) {
  const COLORREF white = RGB(255, 255, 255), lavender = RGB(198, 197, 215);
  for (SIZE size : {SIZE{97, 25}, SIZE{140, 60}}) {
    SCOPED_TRACE(size.cy);
    Fixture f(true, size.cx, size.cy);
    // The caption is emptied because its glyphs could cover the sampled columns and be read as
    // gradient.
    f.button->Set_Caption(L"");
    {
      Capture shot(f.button->Hwnd());
      Expect_Gradient(shot, white, lavender);
      // Checks the direction by itself, apart from the exact values: the fifth row from the top
      // must be lighter than the fifth from the bottom.
      const COLORREF first = shot.Pixel(size.cx / 2, 4), last = shot.Pixel(size.cx / 2, size.cy - 5);
      EXPECT_GT(GetRValue(first), GetRValue(last)) << "lighter at the top";
    }
    Do(f, Op::Over);
    ASSERT_TRUE(f.button->Grad_Invert());
    {
      Capture shot(f.button->Hwnd());
      // The same two colours with the ends exchanged, so the run now starts at lavender.
      Expect_Gradient(shot, lavender, white);
    }
  }
}

// Dark rows of column x in a rendering.
std::vector<int> Dark_Rows(const Capture& shot, int x) {
  std::vector<int> rows;
  for (int y = 0; y < shot.Height(); ++y) {
    const COLORREF p = shot.Pixel(x, y);
    // All three channels must be dark. The border colour 0x003C74 has a blue of 116 and so does
    // not count, which leaves the caption's black ink.
    if (GetRValue(p) < 80 && GetGValue(p) < 80 && GetBValue(p) < 80) rows.push_back(y);
  }
  return rows;
}

// The dark rows of column width / 2 of `text` drawn freely on white at the
// top of its text cell.
std::vector<int> Free_Ink_Rows(HFONT font, const std::wstring& text, int width) {
  Window_Dc screen(nullptr);
  Memory_Dc dc(::CreateCompatibleDC(screen.Get()));
  // Made compatible with the screen and not with the memory DC, which starts out holding a
  // monochrome bitmap and would yield another one.
  Unique_Bitmap bmp(::CreateCompatibleBitmap(screen.Get(), width, 200));
  // Declared after the DC and the bitmap, so it is destroyed before both of them.
  Selected_Object sel(dc.Get(), bmp.Get());
  RECT rc{0, 0, width, 200};
  ::FillRect(dc.Get(), &rc, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  Selected_Object f(dc.Get(), font);
  ::SetBkMode(dc.Get(), TRANSPARENT);
  ::SetTextColor(dc.Get(), RGB(0, 0, 0));
  ::DrawTextW(dc.Get(), text.c_str(), -1, &rc, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  std::vector<int> rows;
  for (int y = 0; y < 200; ++y)
    if (GetRValue(::GetPixel(dc.Get(), width / 2, y)) < 80) rows.push_back(y);
  return rows;
}

// The caption's area, 195 twips high with its top at (H - 195 - 20) / 2
// twips: a tall black square shows where the text cell starts and where the
// area cuts it off.
TEST(Command, CaptionSitsTenTwipsAboveCentre) {
  struct Case {
    int height;
    int top;  // pixels
  };
  // At 15 twips a pixel a height of 25 is 375 twips, and (375 - 195 - 20) / 2 = 80 twips, or 5.33
  // pixels, gives 5. Heights of 30 and 40 give 7.83 and 12.83, which round to 8 and 13. The area's
  // 195 twips are 13 pixels.
  for (Case c : {Case{25, 5}, Case{30, 8}, Case{40, 13}}) {
    SCOPED_TRACE(c.height);
    Fixture f(true, 97, c.height);
    LOGFONTW font = f.button->Font_Spec();
    // A negative height asks for characters 40 pixels tall, far more than the 13 pixel area, so
    // the square is certain to be cut off.
    font.lfHeight = -40;
    f.button->Set_Font(font);
    const std::wstring square = L"\x25A0";
    f.button->Set_Caption(square);
    Pump_Messages();
    // The expected rows are the ink rows of the freely drawn square, cut after row 12, the last of
    // the 13, and moved down by the area's top.
    std::vector<int> expect;
    for (int r : Free_Ink_Rows(f.button->Font(), square, 97))
      if (r <= 12) expect.push_back(c.top + r);
    ASSERT_FALSE(expect.empty());
    // Ink in the last row of the area shows that the square really runs up to the cut. With a
    // smaller glyph the comparison below would say nothing about clipping.
    ASSERT_EQ(expect.back(), c.top + 12) << "the square reaches past the area";
    Capture shot(f.button->Hwnd());
    // Column 48 is 97 / 2, the same column Free_Ink_Rows reads, so both lists describe the same
    // slice of the glyph.
    EXPECT_EQ(Dark_Rows(shot, 48), expect);
    const RECT rc = f.button->Caption_Rect();
    EXPECT_EQ(rc.top, c.top);
    EXPECT_EQ(rc.bottom - rc.top, 13);
    EXPECT_EQ(rc.right - rc.left, 97);
    if (c.height == 25) {
      EXPECT_DOUBLE_EQ((25 * Twips_Per_Px_Y() - 195 - 20) / 2, 80.0);
    }
  }
}

TEST(Command, DisabledCaptionIsGreyed) {
  Fixture f;
  // Taken before the button is disabled, so the two renderings differ by that change alone.
  Capture normal(f.button->Hwnd());
  f.button->Set_Enabled(false);
  Capture greyed(f.button->Hwnd());
  int black = 0, black_disabled = 0;
  for (int y = 0; y < normal.Height(); ++y)
    for (int x = 0; x < normal.Width(); ++x) {
      if (normal.Pixel(x, y) == RGB(0, 0, 0)) ++black;
      if (greyed.Pixel(x, y) == RGB(0, 0, 0)) ++black_disabled;
    }
  // Without this the next check would also pass for a caption that was never drawn.
  EXPECT_GT(black, 0);
  EXPECT_EQ(black_disabled, 0);
}

// ---- stored properties ---------------------------------------------------

TEST(Command, StoredPropertiesRoundTrip) {
  Skin_Host host(200, 200, 400, 200);
  struct Case {
    const char* name;
    Property_Bag stored;
    // What Stored_Properties must return for the button built from `stored`, with values equal to
    // their written default left out.
    Property_Bag written;
    std::wstring caption_read_back;
    bool stable;  // the second button writes the same again
  };
  // The caption has two defaults: a missing one is read as "Command1", but "Command" is the one
  // left out on writing. So an empty bag writes "Command1", while a stored "Command" is dropped
  // and comes back as "Command1". That second case is therefore not stable.
  const std::vector<Case> cases = {
      {"nothing stored: read defaults", {}, {{L"Caption", L"Command1"}}, L"Command1", true},
      {"the written defaults are left out", {{L"Caption", L"Command"}, {L"Enabled", L"True"}, {L"FirstRun", L"1"},
        {L"FontColour", L"0"}, {L"Visible", L"1"}, {L"Font", L"ＭＳ Ｐゴシック,9.75,128"}}, {}, L"Command1", false},
      {"every property set",
       {{L"Caption", L"偽装の実行"}, {L"Enabled", L"False"}, {L"Font", L"ＭＳ ゴシック,12,128,Bold"},
        {L"FontColour", L"255"}, {L"Visible", L"0"}},
       {{L"Caption", L"偽装の実行"}, {L"Enabled", L"False"}, {L"Font", L"ＭＳ ゴシック,12,128,Bold"},
        {L"FontColour", L"255"}, {L"Visible", L"0"}},
       L"偽装の実行", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Command* first = Command::Create(host.Hwnd(), 1, 0, 0, 97, 25, c.stored);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Stored_Properties(), c.written);
    // Built from what the first button wrote, not from the case's own bag, so writing and reading
    // are tested as a pair.
    Command* second = Command::Create(host.Hwnd(), 2, 0, 30, 97, 25, first->Stored_Properties());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Caption(), c.caption_read_back);
    if (c.stable) {
      EXPECT_EQ(second->Stored_Properties(), c.written);
    }
    ::DestroyWindow(first->Hwnd());
    ::DestroyWindow(second->Hwnd());
  }
}

TEST(Command, StoredValuesApplyInTheirOrder) {
  Skin_Host host(200, 200, 400, 200);
  // FirstRun comes before FontColour: a fresh button's colour refresh makes
  // the caption black again; reading Enabled then finishes the set-up.
  Command* b = Command::Create(host.Hwnd(), 1, 0, 0, 97, 25, {{L"FirstRun", L"0"}, {L"FontColour", L"255"}});
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->FontColour(), RGB(0, 0, 0));
  // These checks depend on their order: First_Run is still 0 here, and the Enabled call on the
  // next line is what turns it to 1.
  EXPECT_EQ(b->First_Run(), 0);
  EXPECT_TRUE(b->Enabled());
  EXPECT_EQ(b->First_Run(), 1);
  // An unreadable value falls back to its default.
  Command* c = Command::Create(host.Hwnd(), 2, 0, 30, 97, 25,
                               {{L"Enabled", L"maybe"}, {L"Font", L"nonsense"}, {L"FontColour", L"&H000000FF&"}});
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->Enabled());
  EXPECT_EQ(Font_To_Text(c->Font_Spec()), L"ＭＳ Ｐゴシック,9.75,128");
  // This value is readable, unlike the other two: the &H...& form is taken as hexadecimal 255,
  // which as a COLORREF is pure red because red is the low byte.
  EXPECT_EQ(c->FontColour(), RGB(0xFF, 0, 0));
}

TEST(Command, DesignsGiveTheButtonsTheirCaptions) {
  Skin_Host host(200, 200, 400, 200);
  // The design's bag goes in just as stored properties do, so the checks cover both the lookup by
  // form and control name and the reading of its values.
  Command* b = Command::Create(host.Hwnd(), 0, 0, 0, 97, 25, Button_Design(L"Tavr_Main", L"Cmd(0)"));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Caption(), L"ﾌｫﾙﾀﾞの指定");
  EXPECT_TRUE(b->Enabled());
  EXPECT_EQ(b->FontColour(), RGB(0, 0, 0));
  EXPECT_EQ(b->Visible(), 255);
}

TEST(Command, FontTextRoundTrips) {
  EXPECT_EQ(Font_To_Text(Form_Font()), L"ＭＳ Ｐゴシック,9.75,128");
  // The text form is face name, size in points and character set, followed by any style words. The
  // sizes used here, 9.75, 12 and 9, come to whole pixels at 96 dpi: 13, 16 and 12.
  for (const wchar_t* text : {L"ＭＳ Ｐゴシック,9.75,128", L"ＭＳ ゴシック,12,128,Bold,Italic", L"Arial,9,0,Underline,Strikeout"}) {
    const auto font = Font_From_Text(text);
    // Has to be an ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE(font.has_value()) << testing::PrintToString(std::wstring(text));
    EXPECT_EQ(Font_To_Text(*font), text);
  }
  // One fault each: nothing at all, a name alone, a size that is no number, a character set too
  // large for a byte, and an unknown style word. Each must yield an empty optional, not a font
  // with defaults filled in.
  for (const wchar_t* bad : {L"", L"Arial", L"Arial,x,0", L"Arial,9,999", L"Arial,9,0,Wavy"})
    EXPECT_FALSE(Font_From_Text(bad).has_value()) << testing::PrintToString(std::wstring(bad));
}

}  // namespace
}  // namespace tavrin

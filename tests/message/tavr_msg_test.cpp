// The message dialog shown for real, modally, on this thread: each test
// watches for the dialog from inside its modal loop, reads it and posts
// keys or clicks to the real window.
#include <gtest/gtest.h>
#include <oleacc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "message/tavr_msg.h"
#include "shared/dpi.h"
#include "shared/handles.h"
#include "shared/tavr_b.h"
#include "shared/ui.h"
#include "skin/command.h"
#include "skin/frame.h"
#include "skin/picture_box.h"
#include "support/monitor_layout.h"
#include "support/test_support.h"

namespace tavrin {
namespace {

using test::Capture;
using test::Post_Click;
using test::Post_Key;
using test::Window_Watch;

int Screen_W() { return ::GetSystemMetrics(SM_CXSCREEN); }
int Screen_H() { return ::GetSystemMetrics(SM_CYSCREEN); }

// ---- text of a chosen width, measured in the program's font --------------

SIZE Measure(const std::wstring& line) {
  // The extent call measures with the font selected in the device context, so the program's font
  // must be selected first. It treats the string as one line, hence callers pass each line
  // separately.
  Window_Dc screen(nullptr);
  Selected_Object font(screen.Get(), Ui_Font());
  SIZE s{0, 0};
  // An empty line skips the call and keeps the size at 0, 0.
  if (!line.empty()) ::GetTextExtentPoint32W(screen.Get(), line.c_str(), static_cast<int>(line.size()), &s);
  return s;
}

int Line_Height() {
  Window_Dc screen(nullptr);
  Selected_Object font(screen.Get(), Ui_Font());
  TEXTMETRICW tm{};
  ::GetTextMetricsW(screen.Get(), &tm);
  // The full cell height, which the tests below take as the distance from one line of the label to
  // the next.
  return tm.tmHeight;
}

// A one-line text exactly `target` pixels wide: wide characters up to near
// the target, then a search over a few narrow ones for the last pixels.
std::optional<std::wstring> Text_Of_Width(int target) {
  // Grows by a pair of wide characters as long as the result stays at least 40 pixels short of the
  // target. For a small target no pair fits and the narrow letters do all the work.
  std::wstring base;
  while (Measure(base + L"偽装").cx <= target - 40) base += L"偽装";
  const wchar_t fill[] = {L'a', L'i', L'.', L'l', L'W'};
  for (int a = 0; a < 12; ++a)
    for (int b = 0; b < 12; ++b)
      for (int c = 0; c < 12; ++c)
        for (int d = 0; d < 6; ++d) {
          // At most 12 x 12 x 12 x 6 = 10368 mixes are tried, and the first exact fit wins. The
          // whole string is measured again each time instead of adding up widths.
          const std::wstring text = base + std::wstring(a, fill[0]) + std::wstring(b, fill[1]) +
                                    std::wstring(c, fill[2]) + std::wstring(d, fill[3]);
          if (Measure(text).cx == target) return text;
        }
  // Not every width can be reached in every font, so callers must check for a missing text.
  return std::nullopt;
}

// ---- showing the dialog --------------------------------------------------

bool g_watchdog_fired = false;

// Belongs to a timer without a window, so the dialog's modal loop dispatches it on this thread.
// Destroying the dialog ends that loop and lets a stuck test go on to report its failure.
void CALLBACK Watchdog(HWND, UINT, UINT_PTR, DWORD) {
  const HWND dialog = test::Find_Own_Window(Tavr_Msg::kClass);
  // With no dialog open there is nothing to end, and the flag stays clear.
  if (!dialog) return;
  g_watchdog_fired = true;
  ::DestroyWindow(dialog);
}

struct Shown {
  bool appeared = false;
  bool closed_by_input = false;  // the dialog went without the watchdog
};

// Sets text, kind and answer, shows the dialog modally and runs `in_dialog`
// from inside its modal loop once it is visible. A dialog that outlives the
// test's input is destroyed after 20 s and reported as not closed.
Shown Show(const std::wstring& text, short kind, bool answer_before, const std::function<void(HWND)>& in_dialog) {
  // These are globals shared with the program, so all three are set on each call and nothing is
  // carried over from an earlier dialog.
  tavr_b::Msg_Text = text;
  tavr_b::Msg_Kind = kind;
  tavr_b::Msg_Answer = answer_before;
  g_watchdog_fired = false;
  // Without a window the requested id is ignored, so the returned one has to be kept for
  // KillTimer.
  const UINT_PTR watchdog = ::SetTimer(nullptr, 0, 20000, &Watchdog);
  Shown shown;
  {
    // The watch must exist before the dialog is shown, because the next call does not return until
    // the dialog has closed. The block ends the watch before the results are judged.
    Window_Watch watch(Tavr_Msg::kClass, in_dialog);
    Show_Tavr_Msg();
    shown.appeared = watch.Fired();
  }
  ::KillTimer(nullptr, watchdog);
  // All three are needed: a dialog that did not appear, one the watchdog destroyed and one that is
  // still open each count as not closed by input.
  shown.closed_by_input = shown.appeared && !g_watchdog_fired && !test::Find_Own_Window(Tavr_Msg::kClass);
  return shown;
}

void Click_Button(HWND button) {
  RECT rc{};
  ::GetWindowRect(button, &rc);
  // The real pointer goes over the button too, so its leave detection sees
  // the pointer where the click happens.
  ::SetCursorPos((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
  // The posted point is relative to the button: for one of 97 x 25 pixels it is 48, 12.
  Post_Click(button, (rc.right - rc.left) / 2, (rc.bottom - rc.top) / 2);
}

// Everything a geometry test reads from the open dialog.
struct Seen {
  // In screen coordinates, unlike the button rectangles, so it can be compared with the screen's
  // size.
  RECT window{};
  RECT ok{}, can{};  // in the dialog's client coordinates
  bool ok_visible = false, can_visible = false;
  std::wstring ok_caption, can_caption;
  SIZE label{};
  LONG_PTR style = 0, ex_style = 0;
  HWND owner = nullptr;
  std::wstring title;
  std::wstring class_name;
  HBITMAP icon = nullptr;
  POINT anim{};
  bool active = false;        // the keyboard reaches the dialog
  bool focus_inside = false;
};

// Copies everything while the dialog is open, because the windows and the object behind them are
// gone by the time the test makes its comparisons.
Seen Read(HWND dialog) {
  Seen s;
  Tavr_Msg* msg = Tavr_Msg::From_Hwnd(dialog);
  if (!msg || !msg->Cmd_OK() || !msg->Cmd_CAN()) {
    // ADD_FAILURE records the error without leaving the function, which an ASSERT could not do in
    // a function that returns a value. The caller gets the default values.
    ADD_FAILURE() << "the dialog has no object or no buttons";
    return s;
  }
  ::GetWindowRect(dialog, &s.window);
  s.ok = test::Rect_In(msg->Cmd_OK()->Hwnd(), dialog);
  s.can = test::Rect_In(msg->Cmd_CAN()->Hwnd(), dialog);
  s.ok_visible = ::IsWindowVisible(msg->Cmd_OK()->Hwnd()) != 0;
  s.can_visible = ::IsWindowVisible(msg->Cmd_CAN()->Hwnd()) != 0;
  s.ok_caption = msg->Cmd_OK()->Caption();
  s.can_caption = msg->Cmd_CAN()->Caption();
  s.label = msg->Label_Size();
  s.style = ::GetWindowLongPtrW(dialog, GWL_STYLE);
  s.ex_style = ::GetWindowLongPtrW(dialog, GWL_EXSTYLE);
  s.owner = ::GetWindow(dialog, GW_OWNER);
  wchar_t buf[4096] = {};
  ::GetWindowTextW(dialog, buf, 4096);
  s.title = buf;
  ::GetClassNameW(dialog, buf, 4096);
  s.class_name = buf;
  s.icon = msg->Icon();
  s.anim = msg->Anim_Point();
  // GetActiveWindow answers for the calling thread, which is the dialog's own since this runs
  // inside its modal loop.
  s.active = ::GetActiveWindow() == dialog;
  const HWND focus = ::GetFocus();
  // The focus may sit on the dialog or on one of its children, and either counts.
  s.focus_inside = focus == dialog || ::IsChild(dialog, focus);
  return s;
}

// Reads the dialog, then closes it with Escape.
Seen Show_And_Read(const std::wstring& text, short kind, const std::function<void(HWND, Seen&)>& extra = nullptr) {
  Seen seen;
  const Shown shown = Show(text, kind, false, [&](HWND dialog) {
    // The order matters: first the dialog as it opened, then whatever the test does to it, and
    // Escape last. Changes made by extra therefore do not show in the result unless extra writes
    // them there.
    seen = Read(dialog);
    if (extra) extra(dialog, seen);
    // Posted and not sent, so the dialog closes only after this callback has returned.
    Post_Key(dialog, VK_ESCAPE);
  });
  EXPECT_TRUE(shown.appeared);
  EXPECT_TRUE(shown.closed_by_input);
  return seen;
}

// ---- pixels ----------------------------------------------------------------

COLORREF Band(int row) {
  // Half a sine wave over 93 rows. Row 0 gives 0 and the colour 0, 0, 30; row 46 gives sin(1.554)
  // x 220, rounded to 220, and the colour 220, 220, 250. It fits only a dialog of the normal
  // height.
  const int b = static_cast<int>(std::nearbyint(std::fabs(std::sin(row / (93 / 3.142))) * 220.0));
  return RGB(b, b, b + 30);
}

std::vector<COLORREF> Bitmap_Pixels(HBITMAP bitmap, int size) {
  std::vector<COLORREF> out;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = size;
  // A negative height asks for the rows from the top down, the order in which Icon_Pixels reads
  // the screen.
  bi.bmiHeader.biHeight = -size;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  std::vector<unsigned> bits(static_cast<size_t>(size) * size);
  Window_Dc screen(nullptr);
  // GetDIBits returns the number of rows it copied. On anything but the full count the result
  // stays empty and so cannot equal a 32 x 32 area.
  if (::GetDIBits(screen.Get(), bitmap, 0, size, bits.data(), &bi, DIB_RGB_COLORS) != size) return out;
  // A 32-bit pixel holds red in its high colour byte, a COLORREF in its lowest, so the two are
  // swapped: 0x00FF8000 becomes RGB(255, 128, 0).
  for (unsigned v : bits) out.push_back(RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF));
  return out;
}

struct Icon_Area {
  std::vector<COLORREF> pixels;  // 32 x 32 from the dialog's 8, 8
};

Icon_Area Icon_Pixels(const Capture& shot) {
  Icon_Area area;
  // Row by row, so the pixel at x, y has the index y * 32 + x, which the band check below relies
  // on.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) area.pixels.push_back(shot.Pixel(8 + x, 8 + y));
  return area;
}

// Splits each colour into its channels for the predicate, so that tests can ask for a range of
// shades instead of one exact value.
int Count(const std::vector<COLORREF>& pixels, const std::function<bool(int, int, int)>& pred) {
  int n = 0;
  for (COLORREF c : pixels)
    if (pred(GetRValue(c), GetGValue(c), GetBValue(c))) ++n;
  return n;
}

// The ranges of these five do not overlap, so a pixel counts for one colour at most. Red and
// Yellow, for instance, are told apart by green: below 100 or above 170.
bool Red(int r, int g, int b) { return r > 170 && g < 100 && b < 100; }
bool White(int r, int g, int b) { return r > 235 && g > 235 && b > 235; }
bool Yellow(int r, int g, int b) { return r > 220 && g > 170 && b < 120; }
bool Black(int r, int g, int b) { return r < 40 && g < 40 && b < 40; }
bool Blue(int r, int g, int b) { return b > 150 && r < 90 && g < 130; }

// ---- the kinds -------------------------------------------------------------

struct Kind_Case {
  // The expected look of one kind. The caption and place of the No button matter only where
  // can_visible is true.
  short kind;
  bool icon;
  const wchar_t* ok_caption;
  bool can_visible;
  int ok_left;
  int can_left;  // when visible
};

// Opens the dialog once per kind with the same short text, so the size stays at its minimum and
// only the icon, the buttons and their places differ.
TEST(Tavr_Msg, Each_Kind_Shows_Its_Icon_Buttons_And_Frame) {
  // The places follow from the minimum width of 253: one button starts at (253 - 95) / 2 = 79, a
  // pair at (253 - 195) / 2 = 29 with the second 100 further right, at 129.
  const Kind_Case cases[] = {
      {0, false, L"OK", false, 79, 0},  {1, true, L"OK", false, 79, 0},  {2, true, L"OK", false, 79, 0},
      {3, true, L"OK", false, 79, 0},   {4, true, L"Yes", true, 29, 129}, {5, false, L"OK", false, 79, 0},
  };
  const std::wstring text = L"ﾌｫﾙﾀﾞを偽装しますか？";
  // Indexed by kind. Slots 0 and 5 stay empty because those kinds have no icon.
  std::vector<std::vector<COLORREF>> icons(6);
  for (const auto& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    std::optional<Capture> shot;
    const Seen s = Show_And_Read(text, c.kind, [&](HWND dialog, Seen&) {
      // Must be taken here, while the dialog is still open; Escape is posted only after this
      // returns.
      shot.emplace(dialog);
      if (c.kind == 4) {
        const std::wstring path = test::Artifact_Path(L"tavr_msg_question.bmp");
        // An empty path means that no picture is to be kept.
        if (!path.empty()) {
          EXPECT_TRUE(shot->Save_Bmp(path));
        }
      }
    });
    ASSERT_TRUE(shot.has_value());

    // A borderless, captionless topmost popup of its own, out of the task bar.
    EXPECT_EQ(s.class_name, L"Tavrin.Msg");
    EXPECT_EQ(s.title, text);
    EXPECT_TRUE(s.style & WS_POPUP);
    // Demands that every bit of the mask is clear, so a single one of these styles is enough to
    // fail.
    EXPECT_FALSE(s.style & (WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    EXPECT_TRUE(s.ex_style & WS_EX_TOOLWINDOW);
    EXPECT_FALSE(s.ex_style & WS_EX_APPWINDOW);
    EXPECT_TRUE(s.ex_style & WS_EX_TOPMOST);
    EXPECT_EQ(s.owner, nullptr);
    EXPECT_TRUE(s.active);
    EXPECT_TRUE(s.focus_inside);

    // Minimum size, centred, a third down.
    EXPECT_EQ(s.window.right - s.window.left, 253);
    EXPECT_EQ(s.window.bottom - s.window.top, 93);
    // On a screen of 1920 x 1080 this gives 833, and the next line gives (1080 - 93) / 3 = 329.
    EXPECT_EQ(s.window.left, (Screen_W() - 253) / 2);
    EXPECT_EQ(s.window.top, (Screen_H() - 93) / 3);
    EXPECT_EQ(shot->Width(), 253);
    EXPECT_EQ(shot->Height(), 93);

    // Buttons.
    EXPECT_TRUE(s.ok_visible);
    EXPECT_EQ(s.ok_caption, c.ok_caption);
    EXPECT_EQ(s.ok.left, c.ok_left);
    EXPECT_EQ(s.ok.top, 56);
    EXPECT_EQ(s.ok.right - s.ok.left, 97);
    EXPECT_EQ(s.ok.bottom - s.ok.top, 25);
    EXPECT_EQ(s.can_visible, c.can_visible);
    if (c.can_visible) {
      EXPECT_EQ(s.can_caption, L"No");
      EXPECT_EQ(s.can.left, c.can_left);
      EXPECT_EQ(s.can.top, 56);
    }

    // The band runs down the right edge, untouched by the contents.
    for (int y = 0; y < 93; ++y) ASSERT_EQ(shot->Pixel(250, y), Band(y)) << "row " << y;
    // Where a hidden No button would stand, the band shows.
    if (!c.can_visible) {
      // The point 200, 60 lies inside the area of a No button, which spans 129 to 226 across and
      // 56 to 81 down, so a button that was drawn anyway would cover the band here.
      EXPECT_EQ(shot->Pixel(200, 60), Band(60));
    }

    // The label is drawn in pale yellow.
    std::vector<COLORREF> label_area;
    // The label starts at 48, 12. Its own measured size bounds the area, so neither the icon nor
    // the buttons can add pixels to the count.
    for (int y = 12; y < 12 + s.label.cy; ++y)
      for (int x = 48; x < 48 + s.label.cx; ++x) label_area.push_back(shot->Pixel(x, y));
    EXPECT_GT(Count(label_area, [](int r, int g, int b) { return r > 245 && g > 245 && b > 180 && b < 205; }), 10);

    // The icon: the kind's own picture, or the bare band.
    const Icon_Area area = Icon_Pixels(*shot);
    if (c.icon) {
      ASSERT_NE(s.icon, nullptr);
      // Equal pixel for pixel, so the band must not shine through any part of the icon.
      EXPECT_EQ(area.pixels, Bitmap_Pixels(s.icon, 32));
      icons[static_cast<size_t>(c.kind)] = area.pixels;
    } else {
      // Without an icon the same area must be bare band. It begins 8 rows down, hence Band(8 + y).
      EXPECT_EQ(s.icon, nullptr);
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
          ASSERT_EQ(area.pixels[static_cast<size_t>(y * 32 + x)], Band(8 + y)) << x << "," << y;
    }
  }

  // Each icon looks as it should.
  EXPECT_GT(Count(icons[1], Red), 300);
  EXPECT_GT(Count(icons[1], White), 40);
  EXPECT_GT(Count(icons[2], Yellow), 200);
  EXPECT_GT(Count(icons[2], Black), 15);
  // Both of these are white with some blue and no red, so the counts cannot tell them apart; the
  // comparison after the loop does.
  for (size_t k : {3u, 4u}) {
    SCOPED_TRACE("kind " + std::to_string(k));
    EXPECT_GT(Count(icons[k], White), 200);
    EXPECT_GT(Count(icons[k], Blue), 20);
    EXPECT_EQ(Count(icons[k], Red), 0);
  }
  EXPECT_NE(icons[3], icons[4]);
}

// ---- width and placement ---------------------------------------------------

struct Width_Case {
  const char* name;
  // 0 stands for an empty text and is not searched for.
  int label_width;  // exact width of the text
};

TEST(Tavr_Msg, Widens_To_Its_Text_And_Places_Buttons) {
  const int sw = Screen_W();
  const Width_Case cases[] = {
      {"empty", 0},
      {"short", 120},
      {"193, still the minimum", 193},
      {"194, one pixel over", 194},
      {"300", 300},
      {"window one pixel narrower than the screen", sw - 61},
      {"window as wide as the screen", sw - 60},
      {"window wider than the screen", sw + 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::wstring text;
    if (c.label_width > 0) {
      const auto made = Text_Of_Width(c.label_width);
      ASSERT_TRUE(made.has_value()) << "no text of width " << c.label_width;
      text = *made;
    }
    // A text wider than the screen allows goes on over a second line, the
    // dialog no wider than the screen.
    const bool wrapped = c.label_width > sw - 60;
    for (short kind : {kMsg_Error, kMsg_Question}) {
      SCOPED_TRACE("kind " + std::to_string(kind));
      const Seen s = Show_And_Read(text, kind);
      if (wrapped) {
        EXPECT_LE(s.label.cx, sw - 60);
        EXPECT_GT(s.label.cx, (sw - 60) / 2);
        EXPECT_EQ(s.label.cy, 2 * Line_Height());
      } else {
        EXPECT_EQ(s.label.cx, c.label_width);
        EXPECT_EQ(s.label.cy, Line_Height());
      }
      const int width = std::max(253, static_cast<int>(s.label.cx) + 60);
      const bool fits = sw > width;
      EXPECT_EQ(s.window.right - s.window.left, width);
      EXPECT_EQ(s.window.bottom - s.window.top, 93);
      EXPECT_EQ(s.window.left, sw < width ? 0 : (sw - width) / 2);
      EXPECT_EQ(s.window.top, (Screen_H() - 93) / 3);
      EXPECT_EQ(s.ok.top, 56);
      if (kind == kMsg_Question) {
        EXPECT_EQ(s.ok.left, fits ? (width - 195) / 2 : 52);
        EXPECT_EQ(s.can.left, s.ok.left + 100);
        EXPECT_TRUE(s.can_visible);
      } else {
        EXPECT_EQ(s.ok.left, fits ? (width - 95) / 2 : 52);
        EXPECT_FALSE(s.can_visible);
      }
    }
  }
}

TEST(Tavr_Msg, Several_Lines_Make_The_Label_Taller_Not_The_Dialog) {
  const std::wstring lines[] = {L"ﾌｫﾙﾀﾞ名 : ", L"C:\\Users\\利用者\\Documents\\とても長い名前のフォルダ",
                                L"を偽装しますか？"};
  // A bare carriage return separates the lines.
  const std::wstring text = lines[0] + L"\r" + lines[1] + L"\r" + lines[2];
  const int widest = std::max({Measure(lines[0]).cx, Measure(lines[1]).cx, Measure(lines[2]).cx});
  // Otherwise the minimum width would apply and the check of the window's width would show nothing
  // about the widest line.
  ASSERT_GT(widest, 193);
  std::optional<Capture> shot;
  const Seen s = Show_And_Read(text, kMsg_Question, [&](HWND dialog, Seen&) { shot.emplace(dialog); });
  ASSERT_TRUE(shot.has_value());
  EXPECT_EQ(s.label.cx, widest);
  EXPECT_EQ(s.label.cy, 3 * Line_Height());
  EXPECT_EQ(s.window.right - s.window.left, widest + 60);
  // Three lines do not change the height; growth begins with the fourth, which a later test
  // covers.
  EXPECT_EQ(s.window.bottom - s.window.top, 93);
  // Every line is drawn on its own row band.
  const int h = Line_Height();
  for (int line = 0; line < 3; ++line) {
    std::vector<COLORREF> row;
    for (int y = 12 + line * h; y < 12 + (line + 1) * h && y < 93; ++y)
      for (int x = 48; x < 48 + s.label.cx; ++x) row.push_back(shot->Pixel(x, y));
    EXPECT_GT(Count(row, [](int r, int g, int b) { return r > 245 && g > 245 && b > 180 && b < 205; }), 5)
        << "line " << line;
  }
}

// ---- answers -----------------------------------------------------------------

enum class Input {
  Enter_On_Form,
  Enter_On_No,        // No focused, Enter typed into it
  Enter_On_Yes,       // Yes focused (as it appears), Enter typed into it
  Enter_Form_No,      // No focused, Enter reaching the form itself
  Right_Then_Enter,   // from Yes to No by the arrow key
  Right_Left_Enter,   // and back
  Escape_On_Form,
  Escape_On_OK,
  Click_OK,
  Click_No
};

// The answer as it stands before the dialog opens and as it must stand after it has closed.
struct Answer_Case {
  const char* name;
  short kind;
  Input input;
  bool before;
  bool after;
};

TEST(Tavr_Msg, Keys_And_Buttons_Answer_And_Close) {
  const Answer_Case cases[] = {
      {"Yes", kMsg_Question, Input::Click_OK, false, true},
      {"No", kMsg_Question, Input::Click_No, false, false},
      {"Enter is Yes", kMsg_Question, Input::Enter_On_Form, false, true},
      {"Enter on a focused No is No", kMsg_Question, Input::Enter_On_No, false, false},
      {"Enter on a focused Yes is Yes", kMsg_Question, Input::Enter_On_Yes, false, true},
      {"Enter on the form with No focused is No", kMsg_Question, Input::Enter_Form_No, false, false},
      {"Right arrow to No, Enter", kMsg_Question, Input::Right_Then_Enter, false, false},
      {"Right then Left arrow back to Yes, Enter", kMsg_Question, Input::Right_Left_Enter, false, true},
      {"Escape", kMsg_Question, Input::Escape_On_Form, false, false},
      {"Escape on a focused Yes", kMsg_Question, Input::Escape_On_OK, false, false},
      {"No never clears the answer", kMsg_Question, Input::Click_No, true, true},
      {"Escape never clears the answer", kMsg_Error, Input::Escape_On_Form, true, true},
      {"OK of an error", kMsg_Error, Input::Click_OK, false, true},
      {"Enter on a warning", kMsg_Warning, Input::Enter_On_Form, false, true},
      {"Enter on an information", kMsg_Information, Input::Enter_On_Form, false, true},
      {"Escape on an information", kMsg_Information, Input::Escape_On_Form, false, false},
      {"OK of kind 0", 0, Input::Click_OK, false, true},
      {"Enter on kind 5", 5, Input::Enter_On_Form, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Shown shown = Show(L"答えてください", c.kind, c.before, [&](HWND dialog) {
      Tavr_Msg* msg = Tavr_Msg::From_Hwnd(dialog);
      ASSERT_NE(msg, nullptr);
      const HWND ok = msg->Cmd_OK()->Hwnd();
      const HWND no = msg->Cmd_CAN()->Hwnd();
      switch (c.input) {
        case Input::Enter_On_Form: Post_Key(dialog, VK_RETURN); break;
        case Input::Enter_On_No:
          ::SetFocus(no);
          Post_Key(no, VK_RETURN);
          break;
        case Input::Enter_On_Yes: Post_Key(ok, VK_RETURN); break;
        case Input::Enter_Form_No:
          ::SetFocus(no);
          Post_Key(dialog, VK_RETURN);
          break;
        case Input::Right_Then_Enter:
          Post_Key(ok, VK_RIGHT);
          Post_Key(no, VK_RETURN);
          break;
        case Input::Right_Left_Enter:
          Post_Key(ok, VK_RIGHT);
          Post_Key(no, VK_LEFT);
          Post_Key(ok, VK_RETURN);
          break;
        case Input::Escape_On_Form: Post_Key(dialog, VK_ESCAPE); break;
        case Input::Escape_On_OK: Post_Key(ok, VK_ESCAPE); break;
        case Input::Click_OK: Click_Button(ok); break;
        case Input::Click_No: Click_Button(no); break;
      }
    });
    EXPECT_TRUE(shown.appeared);
    EXPECT_TRUE(shown.closed_by_input);
    EXPECT_EQ(tavr_b::Msg_Answer, c.after);
  }
}

// Posted input is handled before a timer fires, so the timer's look comes
// after the keys.
std::function<void()> g_after_input;
void CALLBACK After_Input(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  // The timer is stopped first, since it would otherwise repeat. The function may be empty once
  // the test has cleared it.
  if (g_after_input) g_after_input();
}

TEST(Tavr_Msg, Other_Keys_Do_Nothing) {
  // Starts as false, so the test also fails if the timer's look never takes place.
  bool open_after_keys = false;
  const Shown shown = Show(L"ほかのキー", kMsg_Question, false, [&](HWND dialog) {
    Tavr_Msg* msg = Tavr_Msg::From_Hwnd(dialog);
    ASSERT_NE(msg, nullptr);
    Post_Key(dialog, 'A');
    Post_Key(dialog, VK_SPACE);
    Post_Key(msg->Cmd_OK()->Hwnd(), 'Y');
    Post_Key(dialog, VK_TAB);
    // The dialog's handle is copied, but the flag is held by reference, so this function must not
    // outlive the test body.
    g_after_input = [dialog, &open_after_keys] {
      open_after_keys = ::IsWindow(dialog) && ::IsWindowVisible(dialog);
      // Only now is the dialog told to close. Posted along with the other keys, the Escape would
      // have closed it before the look.
      Post_Key(dialog, VK_ESCAPE);
    };
    ::SetTimer(nullptr, 0, 10, &After_Input);
  });
  // Drops the function along with its reference to the local flag.
  g_after_input = nullptr;
  EXPECT_TRUE(shown.appeared);
  EXPECT_TRUE(open_after_keys);
  EXPECT_TRUE(shown.closed_by_input);
  EXPECT_FALSE(tavr_b::Msg_Answer);
}

// Space on a focused button presses it, as a click does: "No" closes with
// the answer left False, "Yes" answers True.
TEST(Tavr_Msg, Space_On_A_Focused_Button_Presses_It) {
  // Escape has its own meaning and is not used here: the dialog must close through the button
  // alone, and the watchdog would show up in closed_by_input.
  for (const bool yes : {false, true}) {
    const Shown shown = Show(L"スペース", kMsg_Question, false, [yes](HWND dialog) {
      Tavr_Msg* msg = Tavr_Msg::From_Hwnd(dialog);
      ASSERT_NE(msg, nullptr);
      const HWND button = (yes ? msg->Cmd_OK() : msg->Cmd_CAN())->Hwnd();
      ::SetFocus(button);
      Post_Key(button, VK_SPACE);
    });
    EXPECT_TRUE(shown.appeared);
    EXPECT_TRUE(shown.closed_by_input) << (yes ? "Yes" : "No");
    EXPECT_EQ(tavr_b::Msg_Answer, yes);
  }
}

TEST(Tavr_Msg, Ask_Question_Clears_The_Answer_First_And_Notices_Show_Their_Kind) {
  struct Case {
    UINT key;
    bool expected;
  };
  for (const Case c : {Case{VK_RETURN, true}, Case{VK_ESCAPE, false}}) {
    // Starts as true on purpose. Escape does not touch the answer, so a false result can only come
    // from Ask_Question clearing it beforehand.
    tavr_b::Msg_Answer = true;
    HBITMAP icon = nullptr;
    Window_Watch watch(Tavr_Msg::kClass, [&](HWND dialog) {
      icon = Tavr_Msg::From_Hwnd(dialog)->Icon();
      Post_Key(dialog, c.key);
    });
    EXPECT_EQ(Ask_Question(L"偽装しますか？"), c.expected);
    EXPECT_TRUE(watch.Fired());
    // Compares handles and not pixels, so it needs the skin to hand out the same bitmap on each
    // request for a picture.
    EXPECT_EQ(icon, Skin_Bitmap(Skin_Picture::Icon_Question));
    EXPECT_EQ(tavr_b::Msg_Kind, kMsg_Question);
  }

  std::wstring title;
  HBITMAP icon = nullptr;
  Window_Watch watch(Tavr_Msg::kClass, [&](HWND dialog) {
    wchar_t buf[256] = {};
    ::GetWindowTextW(dialog, buf, 256);
    // The window's title carries the message text, so reading it shows which text the notice was
    // given.
    title = buf;
    icon = Tavr_Msg::From_Hwnd(dialog)->Icon();
    Post_Key(dialog, VK_RETURN);
  });
  Show_Notice(L"ﾌｫﾙﾀﾞが存在しません", kMsg_Error);
  EXPECT_TRUE(watch.Fired());
  EXPECT_EQ(title, L"ﾌｫﾙﾀﾞが存在しません");
  EXPECT_EQ(icon, Skin_Bitmap(Skin_Picture::Icon_Error));
}

// Every animation the program draws while a test records them.
struct Animation {
  HWND window;
  RECT from, to;
};
std::vector<Animation> g_animations;
// Takes the place of the system function and so must keep its signature and calling convention.
// Missing rectangles are recorded as empty ones, and TRUE tells the caller that the animation was
// drawn.
BOOL WINAPI Record_Animation(HWND window, int, const RECT* from, const RECT* to) {
  g_animations.push_back({window, from ? *from : RECT{}, to ? *to : RECT{}});
  return TRUE;
}

bool Same(const RECT& a, const RECT& b) { return ::EqualRect(&a, &b) != FALSE; }

TEST(Tavr_Msg, Animates_From_And_Back_To_The_Pointer_Place_At_Load) {
  // The list is global and may still hold entries from an earlier run of the test.
  g_animations.clear();
  // Must be in place before the dialog opens, because the opening animation belongs to showing it.
  test::Import_Hook hook("user32.dll", "DrawAnimatedRects", reinterpret_cast<void*>(&Record_Animation));
  ASSERT_TRUE(hook.Hooked());
  const POINT at_load{321, 234};
  ASSERT_TRUE(::SetCursorPos(at_load.x, at_load.y));
  // Waits until the system reports the new position, since the dialog takes its point from the
  // pointer while it loads.
  ASSERT_TRUE(test::Pump_Until([&] {
    POINT p{};
    return ::GetCursorPos(&p) && p.x == at_load.x && p.y == at_load.y;
  }));
  POINT kept{-1, -1};
  const Seen s = Show_And_Read(L"動く", kMsg_Information, [&](HWND dialog, Seen&) {
    ::SetCursorPos(5, 6);
    // Read after the pointer has moved to 5, 6, so a point that followed the pointer would be
    // noticed.
    kept = Tavr_Msg::From_Hwnd(dialog)->Anim_Point();
  });
  EXPECT_EQ(s.anim.x, at_load.x);
  EXPECT_EQ(s.anim.y, at_load.y);
  EXPECT_EQ(kept.x, at_load.x);
  EXPECT_EQ(kept.y, at_load.y);
  // The pointer was elsewhere when the dialog closed; both animations run
  // between the dialog and the point taken at load.
  const RECT point{at_load.x, at_load.y, at_load.x, at_load.y};
  // Must stop the test when it fails, because the next lines index both entries.
  ASSERT_EQ(g_animations.size(), 2u);
  EXPECT_TRUE(Same(g_animations[0].from, point)) << "opening";
  EXPECT_TRUE(Same(g_animations[0].to, s.window));
  EXPECT_TRUE(Same(g_animations[1].from, s.window)) << "closing";
  EXPECT_TRUE(Same(g_animations[1].to, point));
  EXPECT_EQ(g_animations[1].window, g_animations[0].window);
}

// A failure notice of four lines (headline, path, the system's reason and
// one more): the dialog grows downward by the fourth line, so that the last
// line shows above the buttons instead of behind them.
TEST(Tavr_Msg, Lines_Past_Three_Grow_The_Dialog_Downward_Buttons_Below) {
  // Three separators make four lines, one more than the normal height has room for.
  const std::wstring text = L"一覧ファイルに書き込めませんでした。\rC:\\tavrin\\フォルダ\r" +
                            std::wstring(L"アクセスが拒否されました。 (5)") + L"\r最後の行";
  const int h = Line_Height();
  std::optional<Capture> shot;
  const Seen s = Show_And_Read(text, kMsg_Error, [&](HWND dialog, Seen&) { shot.emplace(dialog); });
  ASSERT_TRUE(shot.has_value());
  EXPECT_EQ(s.label.cy, 4 * h);
  // The window and the buttons both move by exactly one line height: 93 and 56 each grow by h.
  EXPECT_EQ(s.window.bottom - s.window.top, 93 + h);
  EXPECT_EQ(s.ok.top, 56 + h);
  EXPECT_EQ(s.ok.bottom - s.ok.top, 25);
  EXPECT_GE(s.ok.top, 12 + s.label.cy) << "the buttons stand below the text";
  // The fourth line is drawn, in pale yellow, on its own rows.
  std::vector<COLORREF> last;
  // No limit of 93 rows here, since the taller window contains the whole fourth line.
  for (int y = 12 + 3 * h; y < 12 + 4 * h; ++y)
    for (int x = 48; x < 48 + s.label.cx; ++x) last.push_back(shot->Pixel(x, y));
  EXPECT_GT(Count(last, [](int r, int g, int b) { return r > 245 && g > 245 && b > 180 && b < 205; }), 5);
  // The band spans the whole, taller panel, down to its last row.
  const int panel_height = 93 + h;
  // The half wave is stretched over the whole panel, so the program's own function is asked with
  // the new height. Band would not do, as it assumes 93 rows.
  const int b = Band_Value(panel_height - 1, panel_height);
  // Column 3 lies left of the icon and the label, so nothing covers the band there.
  EXPECT_EQ(shot->Pixel(3, panel_height - 1), RGB(b, b, b + 30));
  // The middle row is the crest of the wave, whose value is 220 at any height.
  EXPECT_EQ(shot->Pixel(3, panel_height / 2), RGB(220, 220, 250));
}

// Moved to a monitor of 144 dpi: the dialog takes the rectangle the system
// suggests, and its panel, icon, label and buttons the design x 1.5.
TEST(Tavr_Msg, Dpi_Change_Takes_The_Suggested_Rectangle_And_Lays_Out_At_The_New_Scale) {
  const std::wstring text = L"ﾌｫﾙﾀﾞ名 : C:\\a\rを偽装しますか？";
  struct After {
    RECT window{}, panel{}, ok{}, can{}, icon{};
    SIZE label{};
    int dpi = 0, ok_dpi = 0;
  } after;
  // 400 x 150 at 100, 120. It is larger than 253 x 93 at 1.5 times, so taking it over cannot be
  // mistaken for scaling the old size.
  const RECT suggested{100, 120, 100 + 400, 120 + 150};
  Show_And_Read(text, kMsg_Question, [&](HWND dialog, Seen&) {
    ::SendMessageW(dialog, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    Tavr_Msg* msg = Tavr_Msg::From_Hwnd(dialog);
    ::GetWindowRect(dialog, &after.window);
    after.panel = test::Rect_In(msg->Pic_C()->Hwnd(), dialog);
    ::GetClientRect(msg->Pic_C()->Hwnd(), &after.panel);
    after.ok = test::Rect_In(msg->Cmd_OK()->Hwnd(), dialog);
    after.can = test::Rect_In(msg->Cmd_CAN()->Hwnd(), dialog);
    // Image 0 is the icon; its rectangle is checked below against 8 and 32 at 1.5 times, 12 and
    // 48.
    after.icon = msg->Pic_C()->Image(0).rect;
    after.label = msg->Label_Size();
    // The message above was sent and not posted, so the new layout is complete when these values
    // are read.
    after.dpi = msg->Dpi();
    after.ok_dpi = msg->Cmd_OK()->Dpi();
  });
  EXPECT_EQ(after.window.left, suggested.left);
  EXPECT_EQ(after.window.top, suggested.top);
  EXPECT_EQ(after.window.right, suggested.right);
  EXPECT_EQ(after.window.bottom, suggested.bottom);
  EXPECT_EQ(after.dpi, 144);
  EXPECT_EQ(after.ok_dpi, 144);
  // The label measured in the font made for 144 dpi.
  Window_Dc screen(nullptr);
  // The expected height must come from the font for 144 dpi, as the one used by Line_Height is
  // smaller.
  Selected_Object font(screen.Get(), Ui_Font_For(144));
  TEXTMETRICW tm{};
  ::GetTextMetricsW(screen.Get(), &tm);
  EXPECT_EQ(after.label.cy, 2 * tm.tmHeight);
  EXPECT_GT(tm.tmHeight, Line_Height());
  // Halves are rounded up: 253 x 1.5 = 379.5 becomes 380, and the margin of 60 becomes 90. In the
  // same way 93 gives 140, 97 gives 146, 25 gives 38 and 195 gives 293.
  const int width = std::max(380, static_cast<int>(after.label.cx) + 90);
  EXPECT_EQ(after.panel.right, width);
  EXPECT_EQ(after.panel.bottom, 140);
  EXPECT_EQ(after.icon.left, 12);
  EXPECT_EQ(after.icon.right - after.icon.left, 48);
  EXPECT_EQ(after.ok.right - after.ok.left, 146);
  EXPECT_EQ(after.ok.bottom - after.ok.top, 38);
  EXPECT_EQ(after.ok.top, 84);
  EXPECT_EQ(after.can.top, 84);
  EXPECT_EQ(after.ok.left, (width - 293) / 2);
  EXPECT_EQ(after.can.left, after.ok.left + 150);
}

// At 288 dpi on a 1366 x 768 monitor a notice of long paths is laid out at
// the largest scale at which it fits the work area, each path broken within
// the width it allows: the whole dialog, its text and its button inside it.
// Moved onto a larger monitor it is back at the monitor's full scale.
TEST(Tavr_Msg, A_Notice_Too_Large_For_Its_Monitor_Fits_Its_Work_Area_And_Grows_Back_On_A_Larger_One) {
  ASSERT_EQ(Screen_Dpi_X(), 96);
  const RECT small_work{0, 0, 1366, 728}, large_work{1366, 0, 1366 + 3840, 2160 - 40};
  test::Monitor_Layout monitors({{{0, 0, 1366, 768}, small_work}, {{1366, 0, 1366 + 3840, 2160}, large_work}});
  ASSERT_TRUE(monitors.Active());
  ::SetCursorPos(600, 400);
  std::wstring text = L"一覧にあるﾌｫﾙﾀﾞを使っているﾌﾟﾛｸﾞﾗﾑがあります。";
  for (int i = 0; i < 8; ++i)
    text += L"\rC:\\Users\\利用者\\ドキュメント\\とても長い名前のフォルダ " + std::to_wstring(i) +
            L"\\その下のもっと長い名前のフォルダ\\いちばん下の偽装したフォルダ";
  text += L"\rほか 3 個";
  struct Seen_At {
    RECT window{}, ok{}, label{};
    int dpi = 0;
    std::wstring name;
  };
  const auto read = [](HWND dialog) {
    Seen_At seen;
    Tavr_Msg* msg = Tavr_Msg::From_Hwnd(dialog);
    ::GetWindowRect(dialog, &seen.window);
    ::GetWindowRect(msg->Cmd_OK()->Hwnd(), &seen.ok);
    seen.label = msg->Pic_C()->Label(0).rect;
    ::MapWindowPoints(msg->Pic_C()->Hwnd(), HWND_DESKTOP, reinterpret_cast<POINT*>(&seen.label), 2);
    seen.dpi = msg->Dpi();
    return seen;
  };
  Seen_At small, large;
  Show_And_Read(text, kMsg_Error, [&](HWND dialog, Seen&) {
    // The system suggests the dialog's rectangle at three times its size.
    RECT now{};
    ::GetWindowRect(dialog, &now);
    const RECT suggested{now.left, now.top, now.left + 3 * (now.right - now.left), now.top + 3 * (now.bottom - now.top)};
    ::SendMessageW(dialog, WM_DPICHANGED, MAKEWPARAM(288, 288), reinterpret_cast<LPARAM>(&suggested));
    small = read(dialog);
    // Dragged onto the large monitor: the system's dpi there is the same.
    ::SetWindowPos(dialog, nullptr, 1500, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    test::Pump_Messages();
    large = read(dialog);
  });
  const auto inside = [](const RECT& r, const RECT& work) {
    return r.left >= work.left && r.top >= work.top && r.right <= work.right && r.bottom <= work.bottom;
  };
  EXPECT_LT(small.dpi, 288);
  EXPECT_GT(small.dpi, 96);
  EXPECT_TRUE(inside(small.window, small_work));
  EXPECT_TRUE(inside(small.ok, small_work));
  EXPECT_TRUE(inside(small.label, small.window));
  EXPECT_LT(small.ok.top, small.window.bottom);
  EXPECT_GE(small.ok.top, small.label.bottom) << "the button stands below the text";
  // Its text broken: more lines than it has, each within the dialog.
  Window_Dc screen(nullptr);
  Selected_Object font(screen.Get(), Ui_Font_For(small.dpi));
  TEXTMETRICW tm{};
  ::GetTextMetricsW(screen.Get(), &tm);
  EXPECT_GT(small.label.bottom - small.label.top, 10 * tm.tmHeight);
  EXPECT_EQ(large.dpi, 288);
  EXPECT_TRUE(inside(large.window, large_work));
  EXPECT_TRUE(inside(large.ok, large_work));
  EXPECT_GT(large.window.right - large.window.left, small.window.right - small.window.left);
}

// ---- where it opens, where the focus is, what a reader hears ---------------

// A shown window of the test's, the one a dialog opens over.
class Opener {
 public:
  Opener() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"Tavrin.Test.Opener";
    ::RegisterClassExW(&wc);
    // The window belongs to hwnd_ and goes away with this object. Its size of 300 x 200 stays the
    // same through all moves.
    hwnd_.Reset(::CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"opener", WS_POPUP | WS_VISIBLE, 0, 0, 300,
                                  200, nullptr, nullptr, wc.hInstance, nullptr));
  }
  void Move_To(POINT at) {
    ::SetWindowPos(hwnd_.Get(), HWND_TOP, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    ::SetForegroundWindow(hwnd_.Get());
    ::SetActiveWindow(hwnd_.Get());
    // Lets the messages of the move and the activation be handled before a dialog looks for the
    // window it opens over.
    test::Pump_Messages();
  }
  HWND Hwnd() const { return hwnd_.Get(); }

 private:
  Unique_Window hwnd_;
};

TEST(Tavr_Msg, Opens_Centred_On_The_Monitor_Of_The_Window_It_Opens_Over_Inside_Its_Work_Area) {
  // The rectangles and expected places below are plain pixels at 96 dpi; on a scaled screen they
  // would not hold.
  ASSERT_EQ(Screen_Dpi_X(), 96);
  // The screen as three monitors: the left half; the right half's top,
  // with a task bar of 40 rows at its top; below it a monitor whose work
  // area is smaller than the dialog.
  test::Monitor_Layout monitors({{{0, 0, 960, 1080}, {0, 0, 960, 1080}},
                                 {{960, 0, 1920, 540}, {960, 40, 1920, 540}},
                                 {{960, 540, 1920, 1080}, {960, 540, 1160, 600}}});
  // Without the layout in force the real monitors would decide the places, so the test must not go
  // on.
  ASSERT_TRUE(monitors.Active());
  Opener opener;
  ASSERT_TRUE(opener.Hwnd());
  struct Case {
    POINT opener;
    POINT dialog;  // a 253 x 93 dialog
  };
  // On the left monitor the dialog goes to (960 - 253) / 2 = 353 and (1080 - 93) / 3 = 329,
  // wherever the opener stands on it. On the upper right one the left edge is 960 + 353 = 1313.
  // The small work area of 200 x 60 cannot hold the dialog, so it starts at that area's corner,
  // 960, 540.
  for (const Case c : {Case{{100, 100}, {353, 329}}, Case{{1200, 100}, {1313, 176}}, Case{{1200, 700}, {960, 540}},
                       Case{{300, 800}, {353, 329}}}) {
    opener.Move_To(c.opener);
    // The dialog is to open over the active window, so a failed activation would make the result
    // meaningless.
    ASSERT_EQ(::GetActiveWindow(), opener.Hwnd());
    const Seen seen = Show_And_Read(L"モニター", kMsg_Information);
    EXPECT_EQ(seen.window.left, c.dialog.x) << "opener at " << c.opener.x << ", " << c.opener.y;
    EXPECT_EQ(seen.window.top, c.dialog.y) << "opener at " << c.opener.x << ", " << c.opener.y;
  }
}

TEST(Tavr_Msg, The_Default_Button_Has_The_Focus_And_A_Reader_Hears_A_Dialog_And_Its_Text) {
  struct Case {
    short kind;
    const wchar_t* text;
    const wchar_t* heard;
  };
  for (const Case c : {Case{kMsg_Information, L"一行", L"一行"},
                       Case{kMsg_Question, L"ﾌｫﾙﾀﾞ名 : C:\\a\rを偽装しますか？", L"ﾌｫﾙﾀﾞ名 : C:\\a\r\nを偽装しますか？"}}) {
    HWND focus = nullptr, ok = nullptr;
    long role = 0, text_role = 0;
    std::wstring name, text;
    Show_And_Read(c.text, c.kind, [&](HWND dialog, Seen&) {
      focus = ::GetFocus();
      ok = Tavr_Msg::From_Hwnd(dialog)->Cmd_OK()->Hwnd();
      IAccessible* acc = nullptr;
      if (FAILED(::AccessibleObjectFromWindow(dialog, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                              reinterpret_cast<void**>(&acc))) ||
          !acc)
        return;
      VARIANT self{}, first{}, got{};
      self.vt = VT_I4;
      self.lVal = CHILDID_SELF;
      first.vt = VT_I4;
      first.lVal = 1;
      if (acc->get_accRole(self, &got) == S_OK && got.vt == VT_I4) role = got.lVal;
      if (acc->get_accRole(first, &got) == S_OK && got.vt == VT_I4) text_role = got.lVal;
      BSTR b = nullptr;
      if (acc->get_accName(self, &b) == S_OK && b) name.assign(b, ::SysStringLen(b));
      ::SysFreeString(b);
      b = nullptr;
      if (acc->get_accName(first, &b) == S_OK && b) text.assign(b, ::SysStringLen(b));
      ::SysFreeString(b);
      acc->Release();
    });
    EXPECT_EQ(focus, ok) << "OK (Yes) has the focus";
    EXPECT_EQ(role, ROLE_SYSTEM_DIALOG);
    EXPECT_EQ(name, L"Tavrin");
    EXPECT_EQ(text_role, ROLE_SYSTEM_STATICTEXT);
    EXPECT_EQ(text, c.heard);
  }
}

// A reader hears which button Enter presses: the default state is on Yes
// while it has the focus, on No once the focus has moved there; an
// information's OK is the default.
TEST(Tavr_Msg, The_Button_Enter_Presses_Carries_The_Default_State) {
  const auto state_of = [](HWND button) -> long {
    IAccessible* acc = nullptr;
    if (FAILED(::AccessibleObjectFromWindow(button, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                            reinterpret_cast<void**>(&acc))) ||
        !acc)
      return -1;
    VARIANT self{}, got{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    long state = -1;
    if (acc->get_accState(self, &got) == S_OK && got.vt == VT_I4) state = got.lVal;
    acc->Release();
    return state;
  };
  long yes_first = 0, no_first = 0, yes_after = 0, no_after = 0, ok_notice = 0;
  LRESULT yes_code = 0, no_code = 0;
  Show_And_Read(L"どちら", kMsg_Question, [&](HWND dialog, Seen&) {
    Tavr_Msg* msg = Tavr_Msg::From_Hwnd(dialog);
    const HWND yes = msg->Cmd_OK()->Hwnd(), no = msg->Cmd_CAN()->Hwnd();
    yes_first = state_of(yes);
    no_first = state_of(no);
    yes_code = ::SendMessageW(yes, WM_GETDLGCODE, 0, 0);
    ::SetFocus(no);
    yes_after = state_of(yes);
    no_after = state_of(no);
    no_code = ::SendMessageW(no, WM_GETDLGCODE, 0, 0);
  });
  Show_And_Read(L"お知らせ", kMsg_Information,
                [&](HWND dialog, Seen&) { ok_notice = state_of(Tavr_Msg::From_Hwnd(dialog)->Cmd_OK()->Hwnd()); });
  EXPECT_TRUE(yes_first & STATE_SYSTEM_DEFAULT);
  EXPECT_FALSE(no_first & STATE_SYSTEM_DEFAULT);
  EXPECT_FALSE(yes_after & STATE_SYSTEM_DEFAULT);
  EXPECT_TRUE(no_after & STATE_SYSTEM_DEFAULT);
  EXPECT_TRUE(ok_notice & STATE_SYSTEM_DEFAULT);
  EXPECT_TRUE(yes_code & DLGC_DEFPUSHBUTTON);
  EXPECT_TRUE(no_code & DLGC_DEFPUSHBUTTON);
}

}  // namespace
}  // namespace tavrin

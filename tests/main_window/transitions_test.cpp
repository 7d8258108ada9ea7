// The main window's state machine: every event applied through real input
// to the real window, every column read back from the real controls.
#include <functional>

#include "main_fixture.h"
#include "password/pass_henko.h"

namespace tavrin::test {
namespace {

// The world of every row: plain folders alpha, beta, gamma, epsilon and
// zeta; delta disguised and listed. The history names beta, alpha and delta;
// once the form is filled a record of zeta is added, so a refill of the
// history list shows it while an untouched list does not.
struct World {
  // Members are initialised in their declaration order, so delta comes last. Its plain path is
  // only a name here: on disk just the folder with kSuffix appended exists, until a release
  // renames it back.
  explicit World(const Temp_Folder& temp)
      : alpha(temp.Make(L"alpha")),
        beta(temp.Make(L"beta")),
        gamma(temp.Make(L"gamma")),
        epsilon(temp.Make(L"epsilon")),
        zeta(temp.Make(L"zeta")),
        delta(temp.Path() + L"\\delta") {
    ::CreateDirectoryW((delta + kSuffix).c_str(), nullptr);
    // Both files must be written before the form is built, because the driver below checks the
    // filled lists as soon as the form exists.
    Write_Bytes(Test_Files().list, Record_Line(delta));
    // The records stand in the order beta, alpha, delta, yet the form has to show alpha, beta:
    // sorted, and without delta, whose plain folder does not exist.
    Write_Bytes(Test_Files().history, Record_Line(beta) + Record_Line(alpha) + Record_Line(delta));
  }
  std::wstring alpha, beta, gamma, epsilon, zeta, delta;
};

// What a column shows after the event. Keep: as before the event.
enum class Col { Keep, On, Off };
// Keep compares the history list with a snapshot taken just before the event, Refilled with the
// row's own expected entries, and Emptied demands no entries.
enum class Content { Keep, Refilled, Emptied };

// The state set up before the event, through the form's own controls.
struct Before {
  // Path is epsilon in every row, also when this is false, since only the button's state depends
  // on the flag.
  bool cmd1 = true;             // with Path = epsilon
  bool folder_selected = true;  // List_Folder's entry selected, Cmd(2) on
  bool cmd6_7 = false;
  bool rireki_shown = true;
};

// One row of the table: the setup, the event, then the expected value of each column. A Keep
// column is judged against the setup, so a row must set the opposite value beforehand if the event
// is to show a change.
struct Row {
  const char* name;
  // May be null, in which case the defaults of Before stand.
  std::function<void(Before&)> before;
  // Changes the disk after the fill, then applies the event.
  std::function<void(Main_Form&, const World&)> event;
  // An empty string is a real expectation, an emptied Path, and differs from nullopt.
  std::function<std::optional<std::wstring>(const World&)> path;  // nullopt: kept
  Col cmd1;
  Col cmd2;  // Off also means no entry selected
  Col cmd6_7;
  Content content;
  // Called only for Content::Refilled, so the other rows may leave it null. A Refilled row without
  // it would throw std::bad_function_call.
  std::function<std::vector<std::wstring>(const World&)> refilled;  // for Content::Refilled
  Col rireki_visible;
};

// Kept returns no value and Emptied returns a value that is empty. The driver turns the first into
// epsilon and compares the second as it stands.
std::optional<std::wstring> Kept(const World&) { return std::nullopt; }
std::optional<std::wstring> Emptied(const World&) { return std::wstring(); }

// Reads the whole file and writes it back with one record more, so the earlier records keep their
// order and the new one comes last.
void Append_History(const std::wstring& path) { Write_Bytes(Test_Files().history, Read_Bytes(Test_Files().history) + Record_Line(path)); }

// The lambda holds its own copy of the path, because the form keeps the function after this call
// has returned.
void Browse_Returns(Main_Form& f, std::optional<std::wstring> path) {
  f->Browser = [path](HWND) { return path; };
  f.Click(0);
}

// Each row gets fresh files, folders and a new form, so no row depends on what an earlier one did.
// Adding a transition means adding a row; the loop below stays as it is.
TEST_F(Main_Window_Test, EveryTransitionRowOnTheRealWindow) {
  const Row rows[] = {
      {"Cmd(0), folder accepted", [](Before& b) { b.cmd1 = false; },
       [](Main_Form& f, const World& w) { Browse_Returns(f, w.gamma); },
       [](const World& w) { return std::optional<std::wstring>(w.gamma); }, Col::On, Col::Keep, Col::Keep,
       Content::Keep, nullptr, Col::Keep},
      {"Cmd(0), folder refused after its message", nullptr,
       [](Main_Form& f, const World&) {
         // Set up before the click so that it sees the notice come up. Path still holds the
         // refused folder while the notice shows and is emptied only afterwards, which the Emptied
         // column checks.
         Notice_Watch notice(*f);
         Browse_Returns(f, L"C:\\windows");
         EXPECT_EQ(notice.count, 1);
         EXPECT_EQ(notice.path_meanwhile, L"C:\\windows");
       },
       Emptied, Col::Off, Col::Keep, Col::Keep, Content::Keep, nullptr, Col::Keep},
      {"Cmd(0), browser cancelled", nullptr, [](Main_Form& f, const World&) { Browse_Returns(f, std::nullopt); },
       Emptied, Col::Off, Col::Keep, Col::Keep, Content::Keep, nullptr, Col::Keep},
      {"Cmd(1) disguise", [](Before& b) { b.cmd1 = true; },
       [](Main_Form& f, const World& w) {
         // Replaces the prepared epsilon, so it is gamma that gets disguised.
         f->Set_Path(w.gamma);
         // Added before the click, because the refill happens during it. Zeta then shows as a
         // third entry, while delta stays out because it is still disguised.
         Append_History(w.zeta);
         f.Click(1);
         EXPECT_TRUE(Exists(w.gamma + kSuffix));
         EXPECT_EQ(f.Items(f->List_Folder()), (std::vector<std::wstring>{w.delta, w.gamma}));
       },
       Emptied, Col::Off, Col::Off, Col::On, Content::Refilled,
       [](const World& w) { return std::vector<std::wstring>{w.alpha, w.beta, w.zeta}; }, Col::Keep},
      {"Cmd(2) release", [](Before& b) { b.rireki_shown = false; },
       [](Main_Form& f, const World& w) {
         // The release gives delta its plain folder back, so its old history record counts again:
         // alpha, beta, delta and zeta are expected.
         Append_History(w.zeta);
         f.Click(2);
         EXPECT_TRUE(Exists(w.delta));
         EXPECT_FALSE(Exists(w.delta + kSuffix));
         EXPECT_TRUE(f.Items(f->List_Folder()).empty());
       },
       Kept, Col::Off, Col::Off, Col::On, Content::Refilled,
       [](const World& w) { return std::vector<std::wstring>{w.alpha, w.beta, w.delta, w.zeta}; }, Col::Keep},
      {"Cmd(6), exactly one history entry",
       [](Before& b) {
         b.cmd1 = false;
         b.cmd6_7 = true;
         b.rireki_shown = false;
       },
       [](Main_Form& f, const World& w) {
         // Two records but one usable entry: delta is disguised and drops out, leaving gamma. That
         // single entry goes straight to Path and the list stays hidden.
         Write_Bytes(Test_Files().history, Record_Line(w.gamma) + Record_Line(w.delta));
         f.Click(6);
       },
       [](const World& w) { return std::optional<std::wstring>(w.gamma); }, Col::On, Col::Keep, Col::On,
       Content::Refilled, [](const World& w) { return std::vector<std::wstring>{w.gamma}; }, Col::Keep},
      {"Cmd(6), several entries",
       [](Before& b) {
         b.cmd1 = false;
         b.cmd6_7 = true;
         b.rireki_shown = false;
       },
       [](Main_Form& f, const World& w) {
         // With alpha, beta and zeta to choose from, Path is left alone and the hidden list is
         // shown instead.
         Append_History(w.zeta);
         f.Click(6);
       },
       Kept, Col::Keep, Col::Keep, Col::On, Content::Refilled,
       [](const World& w) { return std::vector<std::wstring>{w.alpha, w.beta, w.zeta}; }, Col::On},
      {"Cmd(6), no entry left",
       [](Before& b) {
         b.cmd6_7 = true;
         b.rireki_shown = false;
       },
       [](Main_Form& f, const World& w) {
         // Only alpha, beta and delta are recorded. With the first two gone and delta disguised
         // nothing is left, yet the list is still shown, empty, while Cmd(6) and Cmd(7) go off.
         Remove_Tree(w.alpha);
         Remove_Tree(w.beta);
         f.Click(6);
       },
       Kept, Col::Keep, Col::Keep, Col::Off, Content::Refilled,
       [](const World&) { return std::vector<std::wstring>{}; }, Col::On},
      {"Cmd(7) delete history", [](Before& b) { b.cmd6_7 = true; },
       [](Main_Form& f, const World&) {
         f.Click(7);
         EXPECT_FALSE(Has_File(Test_Files().history));
       },
       Emptied, Col::Off, Col::Keep, Col::Off, Content::Emptied, nullptr, Col::Off},
      {"selection in List_Folder by mouse", [](Before& b) { b.folder_selected = false; },
       [](Main_Form& f, const World&) {
         // Entry 0 is delta, the only one in the list.
         const POINT p = f.Item_Centre(f->List_Folder(), 0);
         Post_Click(f->List_Folder(), p.x, p.y);
         Pump_Messages();
       },
       Kept, Col::Keep, Col::On, Col::Keep, Content::Keep, nullptr, Col::Keep},
      {"selection in List_Folder by keyboard", [](Before& b) { b.folder_selected = false; },
       [](Main_Form& f, const World&) {
         ::SetFocus(f->List_Folder());
         // With no entry selected beforehand, the down key selects the first one.
         Post_Key(f->List_Folder(), VK_DOWN);
         Pump_Messages();
       },
       Kept, Col::Keep, Col::On, Col::Keep, Content::Keep, nullptr, Col::Keep},
      {"left press in List_Rireki on an entry", [](Before& b) { b.cmd1 = false; },
       [](Main_Form& f, const World&) {
         // The list is sorted, so index 1 is beta.
         const POINT p = f.Item_Centre(f->List_Rireki(), 1);
         Post_Click(f->List_Rireki(), p.x, p.y);
         Pump_Messages();
       },
       [](const World& w) { return std::optional<std::wstring>(w.beta); }, Col::On, Col::Keep, Col::Keep,
       Content::Keep, nullptr, Col::Off},
      {"right press in List_Rireki on an entry selected by key", [](Before& b) { b.cmd1 = false; },
       [](Main_Form& f, const World&) {
         ::SetFocus(f->List_Rireki());
         Post_Key(f->List_Rireki(), VK_HOME);
         Pump_Messages();
         // A failed ASSERT inside this lambda leaves only the lambda. The driver still goes on to
         // check the columns of the row.
         ASSERT_EQ(f.Selected(f->List_Rireki()), 0);
         // The press lands on the other entry: the selected one is picked.
         const POINT p = f.Item_Centre(f->List_Rireki(), 1);
         Post_Click(f->List_Rireki(), p.x, p.y, WM_RBUTTONDOWN, WM_RBUTTONUP);
         Pump_Messages();
       },
       [](const World& w) { return std::optional<std::wstring>(w.alpha); }, Col::On, Col::Keep, Col::Keep,
       Content::Keep, nullptr, Col::Off},
      {"left press in List_Rireki below the last entry", [](Before& b) { b.cmd1 = false; },
       [](Main_Form& f, const World&) {
         RECT rc{};
         ::GetClientRect(f->List_Rireki(), &rc);
         const POINT last = f.Item_Centre(f->List_Rireki(), 1);
         // There must be blank space under the last entry, or the press near the bottom edge would
         // hit an entry and test something else.
         ASSERT_LT(last.y + 20, rc.bottom);
         Post_Click(f->List_Rireki(), last.x, rc.bottom - 4);
         Pump_Messages();
       },
       Kept, Col::Keep, Col::Keep, Col::Keep, Content::Keep, nullptr, Col::Off},
      {"right press in List_Rireki with nothing selected", nullptr,
       [](Main_Form& f, const World&) {
         // The press lands on an entry but does not select it, so there is nothing to pick: Path
         // stays and the list merely hides.
         const POINT p = f.Item_Centre(f->List_Rireki(), 0);
         Post_Click(f->List_Rireki(), p.x, p.y, WM_RBUTTONDOWN, WM_RBUTTONUP);
         Pump_Messages();
       },
       Kept, Col::Keep, Col::Keep, Col::Keep, Content::Keep, nullptr, Col::Off},
      {"Cmd(5)", nullptr,
       [](Main_Form& f, const World&) {
         // Must exist before the click, so that it is watching when the dialog appears and can
         // post the Escape that closes it.
         Window_Watch dialog(Pass_Henko::kClass, [](HWND d) { Post_Key(d, VK_ESCAPE); });
         f.Click(5);
         EXPECT_TRUE(dialog.Fired());
       },
       Kept, Col::Keep, Col::Keep, Col::Keep, Content::Keep, nullptr, Col::Keep},
  };

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Clear_Program_Files();
    // Locals are destroyed in reverse order, so the form goes before the folder it works on.
    Temp_Folder folder;
    const World world(folder);
    Main_Form f;
    // An ASSERT in the loop body ends the whole test, so the rows after a failing one are not run.
    ASSERT_TRUE(f);
    ASSERT_EQ(f.Items(f->List_Folder()), std::vector<std::wstring>{world.delta});
    ASSERT_EQ(f.Items(f->List_Rireki()), (std::vector<std::wstring>{world.alpha, world.beta}));

    Before before;
    if (row.before) row.before(before);
    f->Set_Path(world.epsilon);
    f->Cmd(1)->Set_Enabled(before.cmd1);
    ::SendMessageW(f->List_Folder(), LB_SETCURSEL, before.folder_selected ? 0 : static_cast<WPARAM>(-1), 0);
    // LB_SETCURSEL sends no selection notification to the parent, so the button that goes with the
    // selection is set by hand.
    f->Cmd(2)->Set_Enabled(before.folder_selected);
    f->Cmd(6)->Set_Enabled(before.cmd6_7);
    f->Cmd(7)->Set_Enabled(before.cmd6_7);
    ::ShowWindow(f->List_Rireki(), before.rireki_shown ? SW_SHOW : SW_HIDE);
    // Taken after the setup and before the event, so that Keep means unchanged by the event
    // itself.
    const std::vector<std::wstring> content_before = f.Items(f->List_Rireki());

    row.event(f, world);

    const std::optional<std::wstring> path = row.path(world);
    EXPECT_EQ(f->Path(), path ? *path : world.epsilon);
    // Keep expects the value from before, On expects true and Off false. With Keep and a button
    // that was off, for example, it must still be off.
    const auto expect_col = [](Col col, bool before_value, bool actual, const char* what) {
      const bool expected = col == Col::Keep ? before_value : col == Col::On;
      EXPECT_EQ(actual, expected) << what;
    };
    expect_col(row.cmd1, before.cmd1, f.Enabled(1), "Cmd(1)");
    expect_col(row.cmd2, before.folder_selected, f.Enabled(2), "Cmd(2)");
    // Only Off looks at the selection; for Keep and On just the button is compared.
    if (row.cmd2 == Col::Off) {
      EXPECT_EQ(f.Selected(f->List_Folder()), LB_ERR);
    }
    expect_col(row.cmd6_7, before.cmd6_7, f.Enabled(6), "Cmd(6)");
    expect_col(row.cmd6_7, before.cmd6_7, f.Enabled(7), "Cmd(7)");
    switch (row.content) {
      case Content::Keep: EXPECT_EQ(f.Items(f->List_Rireki()), content_before); break;
      case Content::Refilled: EXPECT_EQ(f.Items(f->List_Rireki()), row.refilled(world)); break;
      case Content::Emptied: EXPECT_TRUE(f.Items(f->List_Rireki()).empty()); break;
    }
    // IsWindowVisible also needs the parents to be visible, so this holds only while the form
    // itself is shown.
    expect_col(row.rireki_visible, before.rireki_shown, ::IsWindowVisible(f->List_Rireki()) != FALSE,
               "List_Rireki visible");
    // Cmd(0), Cmd(3) and Cmd(5) stay on for the window's life.
    for (int index : {0, 3, 5}) EXPECT_TRUE(f.Enabled(index)) << "Cmd(" << index << ")";
    EXPECT_EQ(f.program_ends, 0);
  }
}

TEST_F(Main_Window_Test, Cmd3UnloadsTheFormThroughItsClosingStepAndEndsTheProgram) {
  Main_Form f;
  ASSERT_TRUE(f);
  const HWND hwnd = f->Hwnd();
  int ends_at_unload = -1;
  f->On_QueryUnload = [&] {
    ++f.query_unloads;
    ends_at_unload = f.program_ends;
    EXPECT_FALSE(::IsWindow(hwnd)) << "the window goes before the closing step";
  };
  f.Click(3);
  EXPECT_TRUE(Pump_Until([&] { return !::IsWindow(hwnd); }));
  EXPECT_EQ(f.query_unloads, 1);
  EXPECT_EQ(ends_at_unload, 0);  // the closing step runs before the end
  EXPECT_EQ(f.program_ends, 1);
}

TEST_F(Main_Window_Test, TheSessionsEndRunsTheClosingStepOnce) {
  Main_Form f;
  ASSERT_TRUE(f);
  const HWND hwnd = f->Hwnd();
  int ends_at_unload = -1;
  // Records how many program ends had been counted when the step ran, which shows the order of the
  // two and not just that both happened.
  f->On_QueryUnload = [&] {
    ++f.query_unloads;
    ends_at_unload = f.program_ends;
  };
  // Asked first: the window agrees and nothing closes yet.
  EXPECT_EQ(::SendMessageW(hwnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
  // An end that was called off changes nothing either.
  ::SendMessageW(hwnd, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
  EXPECT_EQ(f.query_unloads, 0);
  EXPECT_TRUE(::IsWindow(hwnd));
  // The end itself: the closing step has run when the message returns, and
  // only it: the form stays for the system to end the process.
  EXPECT_EQ(::SendMessageW(hwnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
  ::SendMessageW(hwnd, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  EXPECT_EQ(f.query_unloads, 1);
  EXPECT_EQ(ends_at_unload, 0);
  EXPECT_EQ(f.program_ends, 0);
  EXPECT_TRUE(::IsWindow(hwnd));
  // What still reaches the form afterwards closes nothing again.
  f->Exit_Program();
  // Exit_Program now ends the program and takes the window away, but the closing step has already
  // run for the session's end and its count must stay at 1.
  Pump_Messages();
  EXPECT_EQ(f.query_unloads, 1);
  EXPECT_EQ(f.program_ends, 1);
  EXPECT_FALSE(::IsWindow(hwnd));
}

TEST_F(Main_Window_Test, ADisabledCommandDoesNothing) {
  const std::wstring folder = temp.Make(L"chosen");
  Main_Form f;
  ASSERT_TRUE(f);
  f->Set_Path(folder);
  ASSERT_FALSE(f.Enabled(1));
  // Setting Path did not switch Cmd(1) on, so the press must have no effect: no click counted, the
  // folder still under its plain name, no list file written and Path unchanged.
  f.Press(1);
  EXPECT_EQ(f.Clicks(1), 0);
  EXPECT_TRUE(Exists(folder));
  EXPECT_FALSE(Has_File(Test_Files().list));
  EXPECT_EQ(f->Path(), folder);
}

}  // namespace
}  // namespace tavrin::test

// The end of the Windows session, and a close request, arriving while a
// command of the main form waits in a nested loop: the real folder browser,
// a real notice, the real search window. The messages come from a thread of
// their own, as the system and other programs send them.
#include <atomic>
#include <set>
#include <thread>

#include "main_fixture.h"
#include "main_window/tavr_rescue.h"

namespace tavrin::test {
namespace {

BOOL CALLBACK Collect(HWND hwnd, LPARAM lp) {
  reinterpret_cast<std::vector<HWND>*>(lp)->push_back(hwnd);
  return TRUE;
}

std::vector<HWND> Thread_Windows(DWORD thread) {
  std::vector<HWND> windows;
  ::EnumThreadWindows(thread, &Collect, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

bool Is_Class(HWND hwnd, const wchar_t* name) {
  wchar_t text[64] = {};
  ::GetClassNameW(hwnd, text, 64);
  return std::wstring(text) == name;
}

// The other side: once the watched dialog is up, it runs `deliver` (the
// session's end, or a close request) from its own thread, notes what stood
// afterwards, then closes the dialog with Escape (where Windows would have
// ended the process) and answers every notice that comes up after it with
// Escape, counting them, until the test stops it.
class Other_Side {
 public:
  Other_Side(const wchar_t* dialog_class, std::function<void(DWORD ui_thread)> deliver)
      : deliver_(std::move(deliver)), ui_thread_(::GetCurrentThreadId()) {
    watch_.emplace(dialog_class, [this](HWND dialog) {
      // The keyboard focus is the UI thread's to read.
      HWND focus = ::GetFocus();
      const HWND key_target = focus && ::IsChild(dialog, focus) ? focus : dialog;
      thread_ = std::thread([this, dialog, key_target] { Run(dialog, key_target); });
    });
  }
  ~Other_Side() { Stop(); }
  Other_Side(const Other_Side&) = delete;
  Other_Side& operator=(const Other_Side&) = delete;

  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool Fired() const { return watch_->Fired(); }

  std::atomic<bool> delivered{false};
  bool dialog_alive_after = false;  // read after Stop()
  int notices_after = 0;

 private:
  void Run(HWND dialog, HWND key_target) {
    deliver_(ui_thread_);
    dialog_alive_after = ::IsWindow(dialog) != FALSE;
    delivered = true;
    // The program's end posts WM_QUIT, which wakes a loop whose dialog went
    // with the form; here the end is counted instead, and this wakes it.
    ::PostThreadMessageW(ui_thread_, WM_NULL, 0, 0);
    if (::IsWindow(dialog)) Post_Key(key_target, VK_ESCAPE);
    std::set<HWND> answered;
    while (!stop_) {
      for (HWND hwnd : Thread_Windows(ui_thread_)) {
        if (hwnd == dialog || !::IsWindowVisible(hwnd) || !Is_Class(hwnd, L"Tavrin.Msg") || answered.count(hwnd)) continue;
        answered.insert(hwnd);
        ++notices_after;
        Post_Key(hwnd, VK_ESCAPE);
      }
      ::Sleep(10);
    }
  }

  std::function<void(DWORD)> deliver_;
  DWORD ui_thread_;
  std::optional<Window_Watch> watch_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

// What the system does at a log-off: every top-level window of the
// program's thread is asked, then told that the session ends.
void End_The_Session(DWORD ui_thread) {
  for (const UINT msg : {WM_QUERYENDSESSION, WM_ENDSESSION}) {
    for (HWND hwnd : Thread_Windows(ui_thread)) {
      DWORD_PTR answer = 0;
      ::SendMessageTimeoutW(hwnd, msg, msg == WM_ENDSESSION ? TRUE : 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 10000, &answer);
    }
  }
}

// Another program asking the main window to close (a task list's "close").
void Close_The_Form(HWND form) {
  DWORD_PTR answer = 0;
  ::SendMessageTimeoutW(form, WM_CLOSE, 0, 0, SMTO_NORMAL, 10000, &answer);
}

enum class Nested { Browser, Notice, Search };
struct Nested_Case {
  const char* name;
  Nested loop;
  const wchar_t* dialog_class;
};
constexpr Nested_Case kNested[] = {
    {"the folder browser", Nested::Browser, L"#32770"},
    {"a notice", Nested::Notice, L"Tavrin.Msg"},
    {"the search window", Nested::Search, Tavr_Rescue::kClass},
};

class Session_End_Test : public Main_Window_Test {
 protected:
  // Makes the form's command reach `loop`: Cmd(0) with the real browser,
  // Cmd(0) on a folder already disguised (its notice), or the search of a
  // tree large enough to keep the search window up for a while.
  void Arrange(Main_Form& f, Nested loop) {
    if (loop == Nested::Notice) {
      const std::wstring disguised = temp.Make(L"already" + kSuffix);
      f->Browser = [disguised](HWND) { return std::optional<std::wstring>(disguised); };
    } else if (loop == Nested::Search) {
      for (int i = 0; i < 1500; ++i) temp.Make(L"t" + std::to_wstring(i % 30) + L"\\f" + std::to_wstring(i));
      const std::wstring root = temp.Path();
      f->Browser = [root](HWND) { return std::optional<std::wstring>(root); };
    }
  }
  void Start(Main_Form& f, Nested loop) {
    if (loop == Nested::Search)
      Rescue_From_Menu(*f);
    else
      f.Click(0);
  }
};

// The end of the session inside each nested loop: the closing step runs
// before the last message returns, once, and nothing is torn down under the
// waiting command: the form and the dialog still stand, and once the dialog
// is closed the command ends on a whole form.
TEST_F(Session_End_Test, InsideANestedLoopOnlyTheClosingStepRuns) {
  for (const Nested_Case& c : kNested) {
    SCOPED_TRACE(c.name);
    Main_Form f;
    ASSERT_TRUE(f);
    Arrange(f, c.loop);
    const HWND hwnd = f->Hwnd();
    std::atomic<int> closings{0};
    f->On_QueryUnload = [&] { ++closings; };
    Other_Side other(c.dialog_class, &End_The_Session);
    Start(f, c.loop);
    other.Stop();
    ASSERT_TRUE(other.Fired());
    EXPECT_TRUE(other.delivered);
    EXPECT_EQ(closings, 1);
    EXPECT_TRUE(other.dialog_alive_after) << "the session's end took the dialog away under its command";
    EXPECT_TRUE(::IsWindow(hwnd));
    EXPECT_EQ(f.program_ends, 0);
    EXPECT_NE(f->Cmd(1), nullptr);
    EXPECT_NE(f->Pic_D(0), nullptr);
    // The closing step ran once for the whole run.
    f->Exit_Program();
    EXPECT_EQ(closings, 1);
    EXPECT_EQ(f.program_ends, 1);
  }
}

// A close request inside each nested loop: the form goes with its closing
// step; the command, back from its loop, touches none of the controls that
// went with the form and shows nothing more.
TEST_F(Session_End_Test, AFormClosedInsideANestedLoopEndsItsCommandThere) {
  for (const Nested_Case& c : kNested) {
    SCOPED_TRACE(c.name);
    Main_Form f;
    ASSERT_TRUE(f);
    Arrange(f, c.loop);
    const HWND hwnd = f->Hwnd();
    Other_Side other(c.dialog_class, [hwnd](DWORD) { Close_The_Form(hwnd); });
    Start(f, c.loop);
    ASSERT_TRUE(Pump_Until([&] { return !Find_Own_Window(c.dialog_class); }, 20000));
    Pump_Messages();
    other.Stop();
    ASSERT_TRUE(other.Fired());
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_TRUE(f->Gone());
    EXPECT_EQ(f.query_unloads, 1);
    EXPECT_EQ(f.program_ends, 1);
    EXPECT_EQ(other.notices_after, 0) << "a notice came up after the form had gone";
    // No pointer to a control that went with the form is left.
    for (int index : Tavr_Main::kCmd_Indices) EXPECT_EQ(f->Cmd(index), nullptr) << "Cmd(" << index << ")";
    EXPECT_EQ(f->Pic_C(), nullptr);
    EXPECT_EQ(f->Pic_D(0), nullptr);
    EXPECT_EQ(f->Pic_D(1), nullptr);
    EXPECT_EQ(f->Strip(), nullptr);
    EXPECT_EQ(f->List_Folder(), nullptr);
    EXPECT_EQ(f->Path(), L"");
  }
}

}  // namespace
}  // namespace tavrin::test

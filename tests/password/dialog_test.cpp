// The gate and the change dialog, shown modally and driven by keys and
// clicks posted to their real windows, with the real message dialog.
#include <gtest/gtest.h>
#include <windows.h>
#include <oleacc.h>
#include <oleauto.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "message/tavr_msg.h"
#include "password/pass_henko.h"
#include "password/pass_store.h"
#include "password/pass_toch.h"
#include "shared/com_scope.h"
#include "shared/dpi.h"
#include "shared/handles.h"
#include "shared/system_error.h"
#include "shared/tavr_b.h"
#include "skin/command.h"
#include "skin/frame.h"
#include "skin/picture_box.h"
#include "support/test_support.h"

namespace tavrin {
namespace {

using test::Find_Own_Window;
using test::Post_Key;

// Steps run in order from whatever message loop runs on this thread (the
// dialogs' modal loops included), each as soon as its condition holds. When
// no step makes progress for a long while the dialogs are torn down so that
// a failing test ends instead of hanging.
class Script {
 public:
  // Steps have to be added before the script runs. Tick keeps a reference into steps_ while an
  // action runs, and a vector that grew meanwhile would leave it dangling.
  Script& Step(std::string what, std::function<bool()> ready, std::function<void()> act) {
    steps_.push_back({std::move(what), std::move(ready), std::move(act)});
    return *this;
  }
  // Call this on the thread that then shows the dialog. A timer without a window posts WM_TIMER to
  // the calling thread's queue, and the modal loop's dispatch is what calls Tick. The system picks
  // the id, so it is known just after SetTimer returns.
  void Start() {
    last_progress_ = ::GetTickCount64();
    timer_ = ::SetTimer(nullptr, 0, 10, &Script::Tick);
    Running()[timer_] = this;
  }
  // Takes the script out of Running(), so that a tick arriving later finds no pointer to a
  // destroyed script.
  ~Script() { Stop(); }
  // Already true while the last action is still running, because Tick moves next_ on before it
  // calls the action.
  bool Finished() const { return next_ == steps_.size(); }
  // Names the step whose condition has not held yet, for the failure messages. Some tests expect a
  // certain name here, when the dialog's loop is to end before the last step gets a tick.
  std::string Waiting_For() const { return Finished() ? std::string("nothing") : steps_[next_].what; }

 private:
  struct Entry {
    std::string what;
    std::function<bool()> ready;
    std::function<void()> act;
  };
  // A timer procedure is handed the timer's id and no pointer of the caller's, so this map leads
  // from the id back to the script.
  static std::map<UINT_PTR, Script*>& Running() {
    static std::map<UINT_PTR, Script*> running;
    return running;
  }
  // May be called twice, as when Tick stops a finished script and the destructor follows: timer_
  // is 0 by then and the second call returns.
  void Stop() {
    if (!timer_) return;
    ::KillTimer(nullptr, timer_);
    Running().erase(timer_);
    timer_ = 0;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
    // KillTimer does not take back a WM_TIMER already in the queue, so an id that is no longer in
    // the map is simply ignored.
    auto it = Running().find(id);
    if (it == Running().end()) return;
    Script* self = it->second;
    if (self->busy_) return;  // an action showing a modal loop of its own
    if (self->Finished()) return self->Stop();
    Entry& step = self->steps_[self->next_];
    if (step.ready()) {
      // All bookkeeping comes before the action. The action may run a message loop that calls Tick
      // again, and busy_ turns that call away. The time is taken before the action too, so what
      // the action spends counts against the next step: after an action of 5 seconds, 55 are left.
      ++self->next_;
      self->last_progress_ = ::GetTickCount64();
      self->busy_ = true;
      step.act();
      self->busy_ = false;
    } else if (::GetTickCount64() - self->last_progress_ > 60000) {
      // A minute has passed without progress. The message window goes before the dialogs it may
      // stand over. next_ stays where it is, so Waiting_For() still names the step that got stuck.
      for (const wchar_t* cls : {Tavr_Msg::kClass, Pass_Toch::kClass, Pass_Henko::kClass})
        if (HWND w = Find_Own_Window(cls)) ::DestroyWindow(w);
      self->Stop();
    }
  }

  std::vector<Entry> steps_;
  size_t next_ = 0;
  UINT_PTR timer_ = 0;
  ULONGLONG last_progress_ = 0;
  bool busy_ = false;
};

bool Shown(const wchar_t* cls) { return Find_Own_Window(cls) != nullptr; }
// The dialog is up and no message stands over it.
std::function<bool()> Free(const wchar_t* cls) {
  // The condition keeps the pointer and not a copy of the name, so the name has to outlive the
  // script.
  return [cls] { return Shown(cls) && !Shown(Tavr_Msg::kClass); };
}

// A text of small letters and digits goes in as key presses (the modal loop
// translates them); any other as the characters the keyboard would give.
// Not mixed: a translated key's character queues up behind keys posted after it.
void Type(HWND box, const std::wstring& text) {
  // Decided for the text as a whole: "secret" goes in as keys, while "Neu 1" goes in as characters
  // because of its capital and its space. An empty text counts as keys and posts nothing.
  const bool keys = text.find_first_not_of(L"abcdefghijklmnopqrstuvwxyz0123456789") == std::wstring::npos;
  for (wchar_t c : text) {
    // The virtual key codes of letters are the codes of the capitals, so 's' becomes 'S' (0x53),
    // and without Shift the loop translates that back to a small 's'. Digits have their own
    // character code as key code.
    if (keys)
      Post_Key(box, static_cast<UINT>(c >= L'a' ? c - L'a' + 'A' : c));
    else
      ::PostMessageW(box, WM_CHAR, c, 1);
  }
}

std::wstring Text_Of(HWND window);

// Types `text` into the box `box()` once `ready` holds, and runs `then` when
// the text has arrived (typed keys turn into characters only as the loop
// translates them, after keys posted behind them).
void Type_Then(Script& script, std::string what, std::function<bool()> ready, std::function<HWND()> box,
               std::wstring text, std::function<void()> then) {
  // Shared between the two steps: the action of the first fills it and the condition of the second
  // reads it. Captured by value as a plain string, each lambda would have a copy of its own and
  // the text would never match.
  auto expected = std::make_shared<std::wstring>();
  // The box is looked up when the step runs, since no dialog exists yet while the script is put
  // together. What the box already holds is counted in, so "ab" typed after "x" waits for "xab".
  // This needs the caret at the end of the text.
  script.Step(what, ready, [box, text, expected] {
    *expected = Text_Of(box()) + text;
    Type(box(), text);
  });
  // This condition does not ask whether the dialog is up, so the dialog must stay open until the
  // text has arrived. `then` is the place for the Enter or the click, as a key posted together
  // with the text could overtake its characters.
  script.Step(what + ", typed", [box, expected] { return Text_Of(box()) == *expected; }, then);
}

std::wstring Text_Of(HWND window) {
  // Longer texts are cut at 255 characters. The password boxes give their real text here, not
  // asterisks, because they belong to this process. If the call fails the zeroed buffer yields an
  // empty string.
  wchar_t buf[256] = {};
  ::GetWindowTextW(window, buf, 256);
  return buf;
}

// The point 10, 10 lies inside both buttons, which are 25 high and about 100 wide at 96 dpi.
void Click(Command* button) { test::Post_Click(button->Hwnd(), 10, 10); }

// One message as the user saw it. The defaulted comparison lets a test compare a whole vector, so
// number, order, text and kind of the messages are checked in one go.
struct Shown_Message {
  std::wstring text;
  short kind;
  bool operator==(const Shown_Message&) const = default;
};
// gtest picks this up when it prints a failed comparison. A narrow stream cannot take the wide
// text as it is, hence the conversion.
std::ostream& operator<<(std::ostream& os, const Shown_Message& m) {
  return os << test::Cp932(m.text) << " (kind " << m.kind << ")";
}

// The dialogs report through the globals in tavr_b, so these are reset before each test.
// Pass_FileExists is not among them: a test that shows the gate sets it itself, as it decides
// between registering and checking.
class Pass_Dialog_Test : public testing::Test {
 protected:
  void SetUp() override {
    Clean();
    tavr_b::Pass_Accepted = false;
    tavr_b::Msg_Text.clear();
    tavr_b::Msg_Kind = 0;
  }
  void TearDown() override { Clean(); }
  // Runs before and after a test, and also between the rounds of tests that loop, so that no round
  // sees the password file of the one before.
  static void Clean() {
    test::Clear_Program_Files();
    // A whole tree is removed and not just a file, because one test puts a folder at the temporary
    // path.
    test::Remove_Tree(Pass_Temp_Path(test::Test_Files().pass));
  }
  // A step that notes the message on show and closes it with Enter. No
  // notice stands under the wait cursor of the hash before it (a wrong
  // password, a damaged or unreadable file): the user is to read and answer.
  std::function<void()> Note_Message() {
    return [this] {
      // The text and kind are taken from the globals while the message is still up, before the
      // Enter below closes it and a later message can replace them.
      messages_.push_back({tavr_b::Msg_Text, tavr_b::Msg_Kind});
      EXPECT_NE(::GetCursor(), ::LoadCursorW(nullptr, IDC_WAIT))
          << "the wait cursor through the notice " << test::Cp932(tavr_b::Msg_Text);
      Post_Key(Find_Own_Window(Tavr_Msg::kClass), VK_RETURN);
    };
  }
  static std::function<bool()> Message_Up() {
    return [] { return Shown(Tavr_Msg::kClass); };
  }
  // Filled in the order of showing and not cleared between the rounds of a looping test, so a test
  // that loops over dialogs cannot compare it against one round's messages.
  std::vector<Shown_Message> messages_;
};

// The window is looked up afresh on each call, so no step holds a pointer to a dialog that has
// closed. Call this and the helpers below only while the dialog is up.
Pass_Toch* Gate() { return Pass_Toch::From_Hwnd(Find_Own_Window(Pass_Toch::kClass)); }
Pass_Henko* Change() { return Pass_Henko::From_Hwnd(Find_Own_Window(Pass_Henko::kClass)); }
HWND Gate_Box() { return Gate()->Pass_W(); }
HWND New1_Box() { return Change()->Pass_W_New1(); }
HWND New2_Box() { return Change()->Pass_W_New2(); }

// The child's outer rectangle (border included) in the panel's client pixels.
void Expect_Place(HWND child, HWND panel, RECT expected, const char* what) {
  // GetWindowRect answers in screen pixels. A RECT is laid out as two points, so mapping two
  // points converts both corners, and the result counts from the panel's client area, inside any
  // border it has.
  RECT wr{};
  ::GetWindowRect(child, &wr);
  ::MapWindowPoints(nullptr, panel, reinterpret_cast<POINT*>(&wr), 2);
  EXPECT_EQ(wr.left, expected.left) << what;
  EXPECT_EQ(wr.top, expected.top) << what;
  EXPECT_EQ(wr.right, expected.right) << what;
  EXPECT_EQ(wr.bottom, expected.bottom) << what;
}

// Reads the expected colour from the texture's own bitmap, so that the tests compare what was
// drawn with its source and hold no colour values. The coordinates have to lie inside the bitmap;
// outside it GetPixel gives CLR_INVALID.
COLORREF Texture_Pixel(int x, int y) {
  Window_Dc screen(nullptr);
  Memory_Dc dc(::CreateCompatibleDC(screen.Get()));
  Selected_Object sel(dc.Get(), Skin_Bitmap(Skin_Picture::Texture));
  return ::GetPixel(dc.Get(), x, y);
}

int Child_Windows(HWND form) {
  int n = 0;
  for (HWND c = ::GetWindow(form, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) ++n;
  return n;
}

void Expect_Rect(const RECT& got, const RECT& expected, const char* what) {
  EXPECT_EQ(got.left, expected.left) << what;
  EXPECT_EQ(got.top, expected.top) << what;
  EXPECT_EQ(got.right, expected.right) << what;
  EXPECT_EQ(got.bottom, expected.bottom) << what;
}

// The frame both dialogs share, checked on the shown window. The panels are
// painted by the form: its only child windows are its `boxes` password
// boxes and its two buttons.
void Expect_Frame(HWND form, const pass_form::Parts& parts, int height, int pic_k_height, int button_top, int boxes,
                  const wchar_t* screenshot) {
  RECT wr{};
  ::GetWindowRect(form, &wr);
  EXPECT_EQ(wr.right - wr.left, 317);
  EXPECT_EQ(wr.bottom - wr.top, height);
  EXPECT_EQ(wr.left, (::GetSystemMetrics(SM_CXSCREEN) - 317) / 2);
  EXPECT_EQ(wr.top, (::GetSystemMetrics(SM_CYSCREEN) - height) / 3);
  const LONG style = ::GetWindowLongW(form, GWL_STYLE);
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_FALSE(style & (WS_CAPTION | WS_THICKFRAME | WS_SYSMENU));
  EXPECT_TRUE(::GetWindowLongW(form, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  EXPECT_EQ(Child_Windows(form), boxes + 2);
  EXPECT_EQ(parts.pic_c->Host(), form);
  EXPECT_EQ(parts.pic_k->Host(), form);
  EXPECT_EQ(parts.pic_c->Hwnd(), nullptr);
  EXPECT_EQ(parts.pic_k->Hwnd(), nullptr);
  Expect_Rect(parts.pic_c->Host_Rect(), RECT{0, 0, 317, height}, "Pic_C");
  Expect_Rect(parts.pic_k->Host_Rect(), RECT{112, 8, 112 + 197, 8 + pic_k_height}, "Pic_K");
  Expect_Place(parts.cmd_ok->Hwnd(), form, RECT{112, button_top, 213, button_top + 25}, "Cmd_OK");
  Expect_Place(parts.cmd_can->Hwnd(), form, RECT{212, button_top, 309, button_top + 25}, "Cmd_CAN");
  EXPECT_EQ(parts.cmd_ok->Caption(), L"OK");
  EXPECT_EQ(parts.cmd_can->Caption(), L"ｷｬﾝｾﾙ");
  EXPECT_EQ(::GetDlgCtrlID(parts.cmd_ok->Hwnd()), 1001);
  EXPECT_EQ(::GetDlgCtrlID(parts.cmd_can->Hwnd()), 1002);
  EXPECT_EQ(parts.cmd_ok->Face_State(), 1) << "buttons initialised at load";
  // The band left of the title box, and the texture on the entry panel.
  test::Capture drawn(form);
  const int row = height / 2;
  const int b = Band_Value(row, height);
  EXPECT_EQ(drawn.Pixel(3, row), RGB(b, b, b + 30));
  EXPECT_EQ(drawn.Pixel(3, 0), RGB(0, 0, 30));
  const POINT k_at = parts.pic_k->Client_Origin();
  EXPECT_EQ(k_at.x, 113);
  EXPECT_EQ(k_at.y, 9);
  EXPECT_EQ(drawn.Pixel(k_at.x + 190, k_at.y + 2), Texture_Pixel(190, 2));
  EXPECT_EQ(drawn.Pixel(k_at.x + 3, k_at.y + 50), Texture_Pixel(3, 50 % 21));
  // Pic_K's single fixed border, as the screen shows it: one line of the
  // frame colour all round (the line of a window's single border), the
  // texture right inside it.
  RECT k = parts.pic_k->Host_Rect();
  ::MapWindowPoints(form, nullptr, reinterpret_cast<POINT*>(&k), 2);
  const COLORREF frame = ::GetSysColor(COLOR_WINDOWFRAME);
  {
    Window_Dc screen(nullptr);
    const auto at = [&](int x, int y) { return ::GetPixel(screen.Get(), x, y); };
    const int mid_x = k.left + 100, mid_y = k.top + 20;
    EXPECT_EQ(at(k.left, mid_y), frame) << "left edge";
    EXPECT_EQ(at(k.right - 1, mid_y), frame) << "right edge";
    EXPECT_EQ(at(mid_x, k.top), frame) << "top edge";
    EXPECT_EQ(at(mid_x, k.bottom - 1), frame) << "bottom edge";
    EXPECT_EQ(at(k.left + 1, mid_y), Texture_Pixel(0, 19)) << "texture inside the left edge";
    EXPECT_EQ(at(mid_x, k.top + 1), Texture_Pixel(99, 0)) << "texture inside the top edge";
    EXPECT_NE(at(k.left - 1, mid_y), frame) << "a single line";
  }
  const std::wstring shot = test::Artifact_Path(screenshot);
  if (!shot.empty()) test::Capture(form).Save_Bmp(shot);
}

// A box at `place` in the entry panel's client area.
void Expect_Password_Box(HWND box, const Picture_Box& pic_k, RECT place) {
  EXPECT_EQ(::GetParent(box), pic_k.Host());
  const POINT at = pic_k.Client_Origin();
  ::OffsetRect(&place, at.x, at.y);
  Expect_Place(box, pic_k.Host(), place, "password box");
  EXPECT_TRUE(::GetWindowLongW(box, GWL_STYLE) & ES_PASSWORD);
  EXPECT_EQ(::SendMessageW(box, EM_GETPASSWORDCHAR, 0, 0), L'*');
}

TEST_F(Pass_Dialog_Test, Registration_Asks_For_An_Entry_Then_Takes_Spaces_Only) {
  tavr_b::Pass_FileExists = false;
  ::SetCursorPos(40, 30);
  Script script;
  script
      .Step("gate", Free(Pass_Toch::kClass),
            [] {
              Pass_Toch* gate = Gate();
              EXPECT_EQ(Text_Of(gate->Hwnd()), L"ﾊﾟｽﾜｰﾄﾞの登録");
              EXPECT_EQ(gate->Parts().pic_c->Label(1).text, L"ﾊﾟｽﾜｰﾄﾞの登録");
              EXPECT_TRUE(gate->Parts().pic_c->Label(0).border);
              Expect_Frame(gate->Hwnd(), gate->Parts(), 117, 57, 76, 1, L"pass_toch.bmp");
              Expect_Password_Box(gate->Pass_W(), *gate->Parts().pic_k, RECT{8, 12, 185, 31});
              EXPECT_EQ(gate->Anim_Point().x, 40);
              EXPECT_EQ(gate->Anim_Point().y, 30);
              EXPECT_EQ(::GetFocus(), gate->Pass_W());
              Post_Key(gate->Pass_W(), VK_RETURN);
            })
      .Step("empty entry refused", Message_Up(), Note_Message());
  Type_Then(script, "spaces only", Free(Pass_Toch::kClass), Gate_Box, L"   ", [] {
    EXPECT_FALSE(test::Exists(test::Test_Files().pass));
    EXPECT_EQ(::GetFocus(), Gate()->Pass_W()) << "focus back in the box after the message";
    Post_Key(Gate()->Pass_W(), VK_RETURN);
  });
  script.Start();
  Show_Pass_Toch(test::Test_Files().pass);
  EXPECT_TRUE(script.Finished()) << "stopped waiting for " << script.Waiting_For();
  EXPECT_EQ(messages_, (std::vector<Shown_Message>{{L"ﾊﾟｽﾜｰﾄﾞを入力してください。", kMsg_Information}}));
  EXPECT_TRUE(tavr_b::Pass_Accepted);
  EXPECT_TRUE(tavr_b::Pass_Work.empty());
  EXPECT_EQ(test::Read_Bytes(test::Test_Files().pass).substr(0, 25), "\"$pbkdf2-sha256$i=600000$");
  EXPECT_TRUE(Check_Password(L"   ", test::Test_Files().pass));
}

// A file stands where the data folder should be: the registration cannot be
// stored, is told with the file's path and the system's reason, and the gate
// is passed all the same.
TEST_F(Pass_Dialog_Test, Registration_Whose_Store_Fails_Is_Told_And_Passes) {
  tavr_b::Pass_FileExists = false;
  test::Temp_Folder root;
  const std::wstring blocked = root.Path() + L"\\Tavrin";
  test::Write_Bytes(blocked, "not a folder");
  const std::wstring pass = blocked + L"\\5_TavrPW.dat";
  Script script;
  Type_Then(script, "entry", Free(Pass_Toch::kClass), Gate_Box, L"secret",
            [] { Post_Key(Gate()->Pass_W(), VK_RETURN); });
  script.Step("store failed", Message_Up(), Note_Message());
  script.Start();
  Show_Pass_Toch(pass);
  EXPECT_TRUE(script.Finished()) << "stopped waiting for " << script.Waiting_For();
  // The reason is the one CreateDirectory gives when something of that name is already there, be
  // it a file or a folder.
  EXPECT_EQ(messages_, (std::vector<Shown_Message>{
                           {Failure_Notice(Pass_Toch::kText_Register_Failed, pass, ERROR_ALREADY_EXISTS), kMsg_Error}}));
  EXPECT_TRUE(tavr_b::Pass_Accepted);
  EXPECT_FALSE(Shown(Pass_Toch::kClass));
  EXPECT_TRUE(tavr_b::Pass_Work.empty());
  EXPECT_EQ(test::Read_Bytes(blocked), "not a folder");
}

// A damaged password file is told with its path and the way out, every try.
TEST_F(Pass_Dialog_Test, A_Damaged_Password_File_Is_Told_As_Damaged) {
  const std::wstring& pass = test::Test_Files().pass;
  // The record breaks off: it lacks the closing quote and line end with which a stored file
  // finishes.
  test::Write_Bytes(pass, "\"$pbkdf2-sha256$i=600000$AAECAw");
  tavr_b::Pass_FileExists = true;
  Script script;
  for (int i = 0; i < 2; ++i) {
    Type_Then(script, "try", Free(Pass_Toch::kClass), Gate_Box, L"secret", [] { Post_Key(Gate()->Pass_W(), VK_RETURN); });
    script.Step("told", Message_Up(), Note_Message());
  }
  // No entry can pass against a damaged file, so Escape is what ends the gate.
  script.Step("leave", Free(Pass_Toch::kClass), [] { Post_Key(Gate()->Pass_W(), VK_ESCAPE); });
  script.Start();
  Show_Pass_Toch(pass);
  EXPECT_TRUE(script.Finished()) << "stopped waiting for " << script.Waiting_For();
  const std::wstring told = std::wstring(Pass_Toch::kText_Damaged) + L"\r" + pass + L"\r" + Pass_Toch::kText_Damaged_Delete;
  EXPECT_EQ(messages_, (std::vector<Shown_Message>(2, {told, kMsg_Error})));
  EXPECT_FALSE(tavr_b::Pass_Accepted);
  EXPECT_EQ(test::Read_Bytes(pass), "\"$pbkdf2-sha256$i=600000$AAECAw");
}

// A password file that appears while the registering gate is open (another
// program, a restored backup) is kept: the entry does not pass, the gate
// turns to checking, and the password of that file passes.
TEST_F(Pass_Dialog_Test, A_Password_File_That_Appeared_Is_Kept_And_Checked) {
  const std::wstring& pass = test::Test_Files().pass;
  tavr_b::Pass_FileExists = false;
  std::string appeared;
  Script script;
  Type_Then(script, "entry", Free(Pass_Toch::kClass), Gate_Box, L"stranger", [&appeared, &pass] {
    EXPECT_EQ(Gate()->Title(), Pass_Toch::kTitle_Register);
    // Stored after the gate opened for registering and before Enter, so the gate learns of the
    // file as it tries to store the entry. The low round count keeps the hash short. A failing
    // ASSERT leaves this lambda alone: no Enter is posted, and the script then ends by its time
    // limit.
    ASSERT_TRUE(Store_Password(L"owner", pass, 1000));
    appeared = test::Read_Bytes(pass);
    Post_Key(Gate()->Pass_W(), VK_RETURN);
  });
  script.Step("refused", Message_Up(), Note_Message());
  script.Step("now checking", Free(Pass_Toch::kClass), [] {
    EXPECT_EQ(Gate()->Title(), Pass_Toch::kTitle_Check);
    EXPECT_EQ(Text_Of(Gate()->Hwnd()), Pass_Toch::kTitle_Check);
    EXPECT_EQ(Gate()->Parts().pic_c->Label(1).text, Pass_Toch::kTitle_Check);
    EXPECT_EQ(Text_Of(Gate()->Pass_W()), L"") << "the refused entry is wiped";
  });
  // The same entry once more, now against the file. That it is told as wrong shows that the first
  // try registered nothing.
  Type_Then(script, "stranger again", Free(Pass_Toch::kClass), Gate_Box, L"stranger",
            [] { Post_Key(Gate()->Pass_W(), VK_RETURN); });
  script.Step("wrong", Message_Up(), Note_Message());
  Type_Then(script, "owner", Free(Pass_Toch::kClass), Gate_Box, L"owner", [] { Post_Key(Gate()->Pass_W(), VK_RETURN); });
  // Only so that a gate that does not pass ends the test (no step makes progress) instead of hanging.
  script.Step("passed", [] { return !Shown(Pass_Toch::kClass); }, [] {});
  script.Start();
  Show_Pass_Toch(pass);
  // The last step should still be waiting: the gate's loop ends with the gate, so no tick comes to
  // see it gone. A teardown by the script can leave the same name here, and Pass_Accepted below
  // tells the two apart.
  EXPECT_EQ(script.Waiting_For(), "passed");
  EXPECT_EQ(messages_, (std::vector<Shown_Message>{{std::wstring(Pass_Toch::kText_Appeared) + L"\r" + pass + L"\r" + Pass_Toch::kText_Appeared_Start_Over, kMsg_Error},
                                                   {L"ﾊﾟｽﾜｰﾄﾞが違います。", kMsg_Error}}));
  EXPECT_TRUE(tavr_b::Pass_Accepted);
  EXPECT_EQ(test::Read_Bytes(pass), appeared) << "the file found there is not replaced";
}

// An earlier version's password not yet taken over: the gate checks it where
// it stands and writes nothing, neither there nor in the data folder; held
// beyond the waits, it refuses with the reason.
TEST_F(Pass_Dialog_Test, An_Older_Password_Is_Checked_Where_It_Stands) {
  const std::wstring& pass = test::Test_Files().pass;
  test::Temp_Folder root;
  const std::wstring older = root.Path() + L"\\5_TavrPW.dat";
  std::wstring scrambled = L"oldpass";
  Pass_Scramble(scrambled, kPass_Key);
  // The file is the scrambled text in quotes with a line end. The bytes are kept to be compared at
  // the end.
  const std::string legacy = "\"" + test::Cp932(scrambled) + "\"\r\n";
  test::Write_Bytes(older, legacy);
  tavr_b::Pass_FileExists = true;  // as the start sets it for an older password
  // Declared outside the steps, because one step takes the hold and a later one lets it go. If the
  // script stops in between, it is released at the end of the test.
  std::unique_ptr<test::Second_Process_Hold> hold;
  Script script;
  script.Step("hold", Free(Pass_Toch::kClass), [&hold, &older] {
    EXPECT_EQ(Gate()->Title(), Pass_Toch::kTitle_Check);
    hold = std::make_unique<test::Second_Process_Hold>(older);
    EXPECT_TRUE(hold->Holding());
  });
  Type_Then(script, "held", Free(Pass_Toch::kClass), Gate_Box, L"oldpass", [] { Post_Key(Gate()->Pass_W(), VK_RETURN); });
  script.Step("unreadable", Message_Up(), Note_Message());
  // The hold goes before the next entry is typed, so that the following tries can read the file
  // and are judged by the password.
  script.Step("let go", Free(Pass_Toch::kClass), [&hold] { hold.reset(); });
  Type_Then(script, "wrong", Free(Pass_Toch::kClass), Gate_Box, L"stranger", [] { Post_Key(Gate()->Pass_W(), VK_RETURN); });
  script.Step("wrong told", Message_Up(), Note_Message());
  Type_Then(script, "right", Free(Pass_Toch::kClass), Gate_Box, L"oldpass", [] { Post_Key(Gate()->Pass_W(), VK_RETURN); });
  script.Step("passed", [] { return !Shown(Pass_Toch::kClass); }, [] {});  // as above
  script.Start();
  Show_Pass_Toch(pass, older);
  EXPECT_EQ(script.Waiting_For(), "passed");
  // The order shows the difference: while the file is held the gate says that it cannot be read,
  // and it calls an entry wrong only after a real comparison.
  EXPECT_EQ(messages_,
            (std::vector<Shown_Message>{{Failure_Notice(L"ﾊﾟｽﾜｰﾄﾞﾌｧｲﾙを読めません。", older, ERROR_SHARING_VIOLATION) + L"\r" + Pass_Toch::kText_Unreadable_Retry, kMsg_Error},
                                        {L"ﾊﾟｽﾜｰﾄﾞが違います。", kMsg_Error}}));
  EXPECT_TRUE(tavr_b::Pass_Accepted);
  EXPECT_EQ(test::Read_Bytes(older), legacy) << "the older file is only read";
  EXPECT_FALSE(test::Exists(pass)) << "nothing registered";
}

// Eleven refusals in a row neither close nor lock the gate, and the right password still passes
// after them.
TEST_F(Pass_Dialog_Test, Check_Refuses_Empty_Wrong_And_Case_Until_The_Right_Password) {
  ASSERT_TRUE(Store_Password(L"Secret", test::Test_Files().pass, 1000));
  tavr_b::Pass_FileExists = true;
  std::vector<std::wstring> box_after_refusal;
  Script script;
  script
      .Step("gate", Free(Pass_Toch::kClass),
            [] {
              EXPECT_EQ(Text_Of(Gate()->Hwnd()), L"ﾊﾟｽﾜｰﾄﾞﾁｪｯｸ");
              EXPECT_EQ(Gate()->Parts().pic_c->Label(1).text, L"ﾊﾟｽﾜｰﾄﾞﾁｪｯｸ");
              Post_Key(Gate()->Pass_W(), VK_RETURN);
            })
      .Step("empty entry refused", Message_Up(), Note_Message());
  std::vector<std::wstring> tries;
  // With "secret" added below there are eleven tries, hence eleven error messages and eleven
  // emptied boxes expected at the end.
  for (int i = 1; i <= 10; ++i) tries.push_back(L"wrong" + std::to_wstring(i));
  tries.push_back(L"secret");  // letter case counts
  for (const auto& entry : tries) {
    Type_Then(script, "try", Free(Pass_Toch::kClass), Gate_Box, entry, [] { Post_Key(Gate()->Pass_W(), VK_RETURN); });
    script.Step("refused", Message_Up(), Note_Message())
        .Step("box emptied", Free(Pass_Toch::kClass),
              [&box_after_refusal] { box_after_refusal.push_back(Text_Of(Gate()->Pass_W())); });
  }
  // Passes with the OK button, where the other tests use Enter. The text is set directly, as the
  // box was just found empty.
  script.Step("right password, OK", Free(Pass_Toch::kClass), [] {
    ::SetWindowTextW(Gate()->Pass_W(), L"Secret");
    Click(Gate()->Parts().cmd_ok);
  });
  script.Start();
  Show_Pass_Toch(test::Test_Files().pass);
  EXPECT_TRUE(script.Finished()) << "stopped waiting for " << script.Waiting_For();
  std::vector<Shown_Message> expected{{L"ﾊﾟｽﾜｰﾄﾞを入力してください。", kMsg_Information}};
  for (size_t i = 0; i < tries.size(); ++i) expected.push_back({L"ﾊﾟｽﾜｰﾄﾞが違います。", kMsg_Error});
  EXPECT_EQ(messages_, expected);
  EXPECT_EQ(box_after_refusal, std::vector<std::wstring>(tries.size(), L""));
  EXPECT_TRUE(tavr_b::Pass_Accepted);
  EXPECT_TRUE(tavr_b::Pass_Work.empty());
}

// The hash runs on the user-interface thread for a good part of a second, at
// the gate's entry and at the change's OK: meanwhile the pointer over the
// dialog is the wait cursor, as another thread sees the shown cursor, and
// afterwards it is not.
TEST_F(Pass_Dialog_Test, The_Hash_Shows_The_Wait_Cursor) {
  // System cursors are shared and LoadCursor returns the same handle for them, so handles can be
  // compared.
  const HCURSOR wait = ::LoadCursorW(nullptr, IDC_WAIT);
  // Puts the pointer in the middle across and 8 pixels below the top edge, so that the dialog
  // decides which cursor is shown.
  auto centre_pointer = [](HWND window) {
    RECT rc{};
    ::GetWindowRect(window, &rc);
    ::SetCursorPos((rc.left + rc.right) / 2, rc.top + 8);
  };
  for (const bool change : {false, true}) {
    SCOPED_TRACE(change ? "change OK" : "gate Enter");
    Clean();
    // The full count makes the hash last long enough for a watcher that looks every 2 milliseconds
    // to catch the cursor.
    ASSERT_TRUE(Store_Password(L"Secret", test::Test_Files().pass));  // the program's own round count
    tavr_b::Pass_FileExists = true;
    tavr_b::Pass_Accepted = false;
    // Atomic because both threads use them. `seen` is a latch: once set it stays, so a short sight
    // of the wait cursor is enough.
    std::atomic<bool> watching{false}, seen{false}, stop{false};
    // The user-interface thread is busy during the hash and cannot look for itself. From here to
    // the join no ASSERT may leave the test, because destroying a thread that is not joined ends
    // the program.
    std::thread watcher([&] {
      while (!stop) {
        CURSORINFO info{};
        // GetCursorInfo fails unless the size is filled in.
        info.cbSize = sizeof(info);
        if (watching && ::GetCursorInfo(&info) && info.hCursor == wait) seen = true;
        ::Sleep(2);
      }
    });
    Script script;
    const wchar_t* cls = change ? Pass_Henko::kClass : Pass_Toch::kClass;
    script.Step("dialog", Free(cls), [&] {
      const HWND form = Find_Own_Window(cls);
      centre_pointer(form);
      EXPECT_FALSE(seen) << "no wait cursor before the hash";
      // Watching begins just before the entry, so a wait cursor shown while the dialog was opening
      // does not count.
      watching = true;
      if (change) {
        ::SetWindowTextW(New1_Box(), L"Neu");
        ::SetWindowTextW(New2_Box(), L"Neu");
        Post_Key(New1_Box(), VK_RETURN);
      } else {
        ::SetWindowTextW(Gate_Box(), L"Secret");
        Post_Key(Gate_Box(), VK_RETURN);
      }
    });
    script.Start();
    if (change)
      Show_Pass_Henko(test::Test_Files().pass);
    else
      Show_Pass_Toch(test::Test_Files().pass);
    watching = false;
    stop = true;
    // Joined before the checks, so that `seen` cannot change any more while it is read.
    watcher.join();
    EXPECT_TRUE(script.Finished()) << "stopped waiting for " << script.Waiting_For();
    EXPECT_TRUE(seen) << "the wait cursor while the hash ran";
    EXPECT_NE(::GetCursor(), wait) << "the wait cursor is gone after it";
    if (change) {
      EXPECT_TRUE(Check_Password(L"Neu", test::Test_Files().pass));
    } else {
      EXPECT_TRUE(tavr_b::Pass_Accepted);
    }
  }
}

TEST_F(Pass_Dialog_Test, Escape_Or_Cancel_Leaves_The_Gate_Unpassed) {
  enum class Way { Escape, Click_Cancel, Enter_On_Cancel };
  struct Case {
    const char* name;
    bool file;
    Way way;
  };
  for (const Case& c : {Case{"register, Escape", false, Way::Escape}, Case{"register, Cancel", false, Way::Click_Cancel},
                        Case{"register, Enter on a focused Cancel", false, Way::Enter_On_Cancel},
                        Case{"check, Escape", true, Way::Escape}, Case{"check, Cancel", true, Way::Click_Cancel},
                        Case{"check, Enter on a focused Cancel", true, Way::Enter_On_Cancel}}) {
    SCOPED_TRACE(c.name);
    Clean();
    if (c.file) {
      ASSERT_TRUE(Store_Password(L"pw", test::Test_Files().pass, 1000));
    }
    const std::string before = test::Read_Bytes(test::Test_Files().pass);
    tavr_b::Pass_FileExists = c.file;
    tavr_b::Pass_Accepted = false;
    Script script;
    if (c.file) {
      Type_Then(script, "wrong try", Free(Pass_Toch::kClass), Gate_Box, L"nope",
                [] { Post_Key(Gate()->Pass_W(), VK_RETURN); });
      script.Step("refused", Message_Up(), Note_Message());
    }
    Type_Then(script, "leave", Free(Pass_Toch::kClass), Gate_Box, L"typed", [c] {
      const HWND cancel = Gate()->Parts().cmd_can->Hwnd();
      if (c.way == Way::Escape) {
        Post_Key(Gate()->Pass_W(), VK_ESCAPE);
      } else if (c.way == Way::Click_Cancel) {
        Click(Gate()->Parts().cmd_can);
      } else {
        // Tab to ｷｬﾝｾﾙ, as the keyboard reaches it: Enter presses it.
        ::SetFocus(cancel);
        Post_Key(cancel, VK_RETURN);
      }
    });
    script.Start();
    Show_Pass_Toch(test::Test_Files().pass);
    EXPECT_TRUE(script.Finished()) << "stopped waiting for " << script.Waiting_For();
    EXPECT_FALSE(Shown(Pass_Toch::kClass));
    EXPECT_FALSE(tavr_b::Pass_Accepted);
    EXPECT_EQ(test::Read_Bytes(test::Test_Files().pass), before);
    EXPECT_EQ(test::Exists(test::Test_Files().pass), c.file) << "registration cancelled writes no file";
  }
}

// The start gives the gate the main form's window to make: it runs once,
// from the gate's loop, with the gate on screen and painted.
TEST_F(Pass_Dialog_Test, Work_Given_To_The_Gate_Runs_Once_After_Its_First_Paint) {
  for (const bool file : {false, true}) {
    SCOPED_TRACE(file ? "check" : "register");
    Clean();
    if (file) {
      ASSERT_TRUE(Store_Password(L"pw", test::Test_Files().pass, 1000));
    }
    tavr_b::Pass_FileExists = file;
    tavr_b::Pass_Accepted = false;
    int runs = 0;
    bool shown = false, painted = false;
    Script script;
    Type_Then(script, "leave", Free(Pass_Toch::kClass), Gate_Box, L"typed",
              [] { Post_Key(Gate()->Pass_W(), VK_ESCAPE); });
    script.Start();
    Show_Pass_Toch(test::Test_Files().pass, {}, [&] {
      ++runs;
      const Pass_Toch* gate = Gate();
      shown = gate && ::IsWindowVisible(gate->Hwnd());
      painted = gate && gate->Parts().pic_c && !::GetUpdateRect(gate->Hwnd(), nullptr, FALSE);
    });
    EXPECT_TRUE(script.Finished()) << "stopped waiting for " << script.Waiting_For();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(shown) << "the work ran before the gate was on screen";
    EXPECT_TRUE(painted) << "the work ran before the gate's first paint";
    EXPECT_FALSE(tavr_b::Pass_Accepted);
  }
}

// The gate paints its panels itself: a click on them is the gate's own and
// does nothing (no notice, the keyboard stays in the box), and a reader
// finds their texts as static texts of the dialog's object, beside the box
// and the two buttons, each of them still a window and an object of its own.
TEST_F(Pass_Dialog_Test, Gate_Panels_Are_Painted_Inert_And_Read_As_Its_Texts) {
  tavr_b::Pass_FileExists = false;
  Com_Scope com;
  Script script;
  script
      .Step("gate", Free(Pass_Toch::kClass),
            [] {
              Pass_Toch* gate = Gate();
              const HWND form = gate->Hwnd();
              const POINT k = gate->Parts().pic_k->Client_Origin();
              // The band, the title box, and Pic_K's texture beside and under the box.
              for (const POINT at : {POINT{3, 58}, POINT{50, 30}, POINT{k.x + 190, k.y + 10}, POINT{k.x + 3, k.y + 45}}) {
                EXPECT_EQ(::ChildWindowFromPointEx(form, at, CWP_SKIPINVISIBLE), form) << at.x << "," << at.y;
                test::Post_Click(form, at.x, at.y);
              }
            })
      .Step("clicks handled", Free(Pass_Toch::kClass), [] {
        Pass_Toch* gate = Gate();
        EXPECT_EQ(::GetFocus(), gate->Pass_W()) << "the keyboard stays in the box";
        IAccessible* dialog = nullptr;
        ASSERT_HRESULT_SUCCEEDED(::AccessibleObjectFromWindow(gate->Hwnd(), static_cast<DWORD>(OBJID_CLIENT),
                                                              __uuidof(IAccessible), reinterpret_cast<void**>(&dialog)));
        ASSERT_NE(dialog, nullptr);
        const auto child = [](long id) {
          VARIANT v;
          ::VariantInit(&v);
          v.vt = VT_I4;
          v.lVal = id;
          return v;
        };
        long count = 0;
        EXPECT_HRESULT_SUCCEEDED(dialog->get_accChildCount(&count));
        EXPECT_EQ(count, 5) << "the framed box, the title, the box and the two buttons";
        VARIANT role;
        ::VariantInit(&role);
        EXPECT_HRESULT_SUCCEEDED(dialog->get_accRole(child(2), &role));
        EXPECT_EQ(role.vt == VT_I4 ? role.lVal : -1, ROLE_SYSTEM_STATICTEXT);
        BSTR name = nullptr;
        EXPECT_EQ(dialog->get_accName(child(2), &name), S_OK);
        EXPECT_EQ(name ? std::wstring(name, ::SysStringLen(name)) : std::wstring(), L"ﾊﾟｽﾜｰﾄﾞの登録");
        if (name) ::SysFreeString(name);
        VARIANT state;
        ::VariantInit(&state);
        EXPECT_HRESULT_SUCCEEDED(dialog->get_accState(child(1), &state));
        EXPECT_TRUE(state.vt == VT_I4 && (state.lVal & STATE_SYSTEM_INVISIBLE)) << "the empty framed box is not read";
        dialog->Release();
        Post_Key(gate->Pass_W(), VK_ESCAPE);
      });
  script.Start();
  Show_Pass_Toch(test::Test_Files().pass);
  EXPECT_TRUE(script.Finished()) << "stopped waiting for " << script.Waiting_For();
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(tavr_b::Msg_Text.empty()) << "no notice came";
  EXPECT_FALSE(tavr_b::Pass_Accepted);
}

TEST_F(Pass_Dialog_Test, Change_Refuses_In_Order_Keeping_Both_Boxes_Then_Stores) {
  ASSERT_TRUE(Store_Password(L"old", test::Test_Files().pass, 1000));
  std::vector<std::pair<std::wstring, std::wstring>> boxes;
  auto note_boxes = [&boxes] { boxes.push_back({Text_Of(Change()->Pass_W_New1()), Text_Of(Change()->Pass_W_New2())}); };
  Script script;
  script
      .Step("dialog", Free(Pass_Henko::kClass),
            [] {
              Pass_Henko* dialog = Change();
              EXPECT_EQ(Text_Of(dialog->Hwnd()), L"ﾊﾟｽﾜｰﾄﾞの変更");
              EXPECT_EQ(dialog->Parts().pic_c->Label(1).text, L"ﾊﾟｽﾜｰﾄﾞの変更");
              EXPECT_EQ(dialog->Parts().pic_k->Label(0).text, L"新しいﾊﾟｽﾜｰﾄﾞ");
              EXPECT_EQ(dialog->Parts().pic_k->Label(1).text, L"新しいﾊﾟｽﾜｰﾄﾞの確認入力");
              Expect_Frame(dialog->Hwnd(), dialog->Parts(), 153, 97, 116, 2, L"pass_henko.bmp");
              Expect_Password_Box(dialog->Pass_W_New1(), *dialog->Parts().pic_k, RECT{8, 20, 185, 39});
              Expect_Password_Box(dialog->Pass_W_New2(), *dialog->Parts().pic_k, RECT{8, 64, 185, 83});
              EXPECT_EQ(::GetFocus(), dialog->Pass_W_New1());
              Post_Key(dialog->Pass_W_New1(), VK_RETURN);
            })
      .Step("both empty", Message_Up(), Note_Message());
  Type_Then(script, "first only", Free(Pass_Henko::kClass), New1_Box, L"Neu 1", [] {
    // Tab moves on to the confirmation box.
    Post_Key(Change()->Pass_W_New1(), VK_TAB);
    Post_Key(Change()->Pass_W_New1(), VK_RETURN);
  });
  script.Step("second empty", Message_Up(), Note_Message());
  script.Step("both kept", Free(Pass_Henko::kClass), note_boxes);
  Type_Then(script, "case differs", Free(Pass_Henko::kClass), New2_Box, L"neu 1", [] {
    EXPECT_EQ(::GetFocus(), Change()->Pass_W_New2()) << "focus back where it was";
    Click(Change()->Parts().cmd_ok);
  });
  script.Step("mismatch", Message_Up(), Note_Message())
      .Step("agree", Free(Pass_Henko::kClass), [note_boxes] {
        note_boxes();
        EXPECT_FALSE(Check_Password(L"Neu 1", test::Test_Files().pass, 1000)) << "nothing stored yet";
        ::SetWindowTextW(Change()->Pass_W_New2(), L"Neu 1");
        Post_Key(Change()->Pass_W_New2(), VK_RETURN);
      });
  script.Start();
  Show_Pass_Henko(test::Test_Files().pass);
  EXPECT_TRUE(script.Finished()) << "stopped waiting for " << script.Waiting_For();
  EXPECT_EQ(messages_, (std::vector<Shown_Message>{{L"新ﾊﾟｽﾜｰﾄﾞを入力してください。", kMsg_Information},
                                                   {L"確認入力を入力してください。", kMsg_Information},
                                                   {L"新ﾊﾟｽﾜｰﾄﾞが確認入力と違います。", kMsg_Information}}));
  EXPECT_EQ(boxes, (std::vector<std::pair<std::wstring, std::wstring>>{{L"Neu 1", L""}, {L"Neu 1", L"neu 1"}}));
  EXPECT_FALSE(Shown(Pass_Henko::kClass));
  EXPECT_TRUE(tavr_b::Pass_Work.empty());
  const std::string bytes = test::Read_Bytes(test::Test_Files().pass);
  EXPECT_EQ(bytes.substr(0, 25), "\"$pbkdf2-sha256$i=600000$");
  EXPECT_EQ(bytes.substr(bytes.size() - 3), "\"\r\n");
  EXPECT_TRUE(Check_Password(L"Neu 1", test::Test_Files().pass));
  EXPECT_FALSE(Check_Password(L"old", test::Test_Files().pass));
}

// After a failed store the dialog keeps both entries, and once the obstacle is gone a second Enter
// stores them without retyping.
TEST_F(Pass_Dialog_Test, Change_Whose_Store_Fails_Says_So_And_Stays_Open) {
  ASSERT_TRUE(Store_Password(L"old", test::Test_Files().pass, 1000));
  const std::string before = test::Read_Bytes(test::Test_Files().pass);
  // A folder where the store's temporary file must go.
  ASSERT_TRUE(::CreateDirectoryW(Pass_Temp_Path(test::Test_Files().pass).c_str(), nullptr));
  std::vector<std::pair<std::wstring, std::wstring>> boxes;
  Script script;
  // Nothing follows the first box. The next step types into the second one, and Enter comes when
  // both are filled.
  Type_Then(script, "first", Free(Pass_Henko::kClass), New1_Box, L"new", [] {});
  Type_Then(script, "second", Free(Pass_Henko::kClass), New2_Box, L"new",
            [] { Post_Key(Change()->Pass_W_New2(), VK_RETURN); });
  script.Step("store failed", Message_Up(), Note_Message())
      .Step("still open", Free(Pass_Henko::kClass),
            [&] {
              boxes.push_back({Text_Of(Change()->Pass_W_New1()), Text_Of(Change()->Pass_W_New2())});
              EXPECT_EQ(test::Read_Bytes(test::Test_Files().pass), before);
              // Takes the obstacle away, so that the Enter after it succeeds and closes the
              // dialog.
              test::Remove_Tree(Pass_Temp_Path(test::Test_Files().pass));
              Post_Key(Change()->Pass_W_New2(), VK_RETURN);
            });
  script.Start();
  Show_Pass_Henko(test::Test_Files().pass);
  EXPECT_TRUE(script.Finished()) << "stopped waiting for " << script.Waiting_For();
  // The temporary file cannot be made over a folder: the file exists (or,
  // on some systems, access is denied).
  ASSERT_EQ(messages_.size(), 1u);
  bool told = false;
  // One of these reasons has to fit, and the whole notice is compared for each, path and wording
  // included.
  for (const DWORD e : {ERROR_FILE_EXISTS, ERROR_ALREADY_EXISTS, ERROR_ACCESS_DENIED})
    told = told || messages_[0] == Shown_Message{Failure_Notice(Pass_Henko::kText_Store_Failed,
                                                                test::Test_Files().pass, e),
                                                 kMsg_Error};
  EXPECT_TRUE(told) << messages_[0];
  EXPECT_EQ(boxes, (std::vector<std::pair<std::wstring, std::wstring>>{{L"new", L"new"}}));
  EXPECT_FALSE(Shown(Pass_Henko::kClass));
  EXPECT_TRUE(Check_Password(L"new", test::Test_Files().pass));
}

// A second process holds the password file for good: the change waits, then
// fails and is told with the file's path and the system's reason; the old
// file stays whole.
TEST_F(Pass_Dialog_Test, Change_With_The_File_Held_For_Good_Is_Told_And_The_Old_File_Stays) {
  ASSERT_TRUE(Store_Password(L"old", test::Test_Files().pass, 1000));
  const std::string before = test::Read_Bytes(test::Test_Files().pass);
  {
    // The hold lives in this inner block so that it is gone before the file is read again for the
    // comparison below.
    test::Second_Process_Hold hold(test::Test_Files().pass);
    ASSERT_TRUE(hold.Holding());
    Script script;
    Type_Then(script, "first", Free(Pass_Henko::kClass), New1_Box, L"new", [] {});
    Type_Then(script, "second", Free(Pass_Henko::kClass), New2_Box, L"new",
              [] { Post_Key(Change()->Pass_W_New2(), VK_RETURN); });
    // The file stays held, so another try could not succeed either. Escape leaves the dialog.
    script.Step("store failed", Message_Up(), Note_Message())
        .Step("still open", Free(Pass_Henko::kClass), [] { Post_Key(Change()->Pass_W_New1(), VK_ESCAPE); });
    script.Start();
    Show_Pass_Henko(test::Test_Files().pass);
    EXPECT_TRUE(script.Finished()) << "stopped waiting for " << script.Waiting_For();
  }
  ASSERT_EQ(messages_.size(), 1u);
  bool told = false;
  for (const DWORD e : {ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED, ERROR_LOCK_VIOLATION})
    told = told || messages_[0] == Shown_Message{Failure_Notice(Pass_Henko::kText_Store_Failed,
                                                                test::Test_Files().pass, e),
                                                 kMsg_Error};
  EXPECT_TRUE(told) << messages_[0];
  EXPECT_EQ(test::Read_Bytes(test::Test_Files().pass), before);
  // The failed change leaves no temporary file behind.
  EXPECT_FALSE(test::Exists(Pass_Temp_Path(test::Test_Files().pass)));
  EXPECT_TRUE(Check_Password(L"old", test::Test_Files().pass, 1000));
}

TEST_F(Pass_Dialog_Test, Change_Escape_Or_Cancel_Leaves_The_File) {
  for (const int way : {0, 1, 2}) {
    SCOPED_TRACE(way == 0 ? "Escape" : way == 1 ? "Cancel" : "Enter on a focused Cancel");
    ASSERT_TRUE(Store_Password(L"old", test::Test_Files().pass, 1000));
    const std::string before = test::Read_Bytes(test::Test_Files().pass);
    Script script;
    Type_Then(script, "first", Free(Pass_Henko::kClass), New1_Box, L"other", [] {});
    Type_Then(script, "second", Free(Pass_Henko::kClass), New2_Box, L"other", [way] {
      const HWND cancel = Change()->Parts().cmd_can->Hwnd();
      if (way == 0) {
        Post_Key(Change()->Pass_W_New1(), VK_ESCAPE);
      } else if (way == 1) {
        Click(Change()->Parts().cmd_can);
      } else {
        ::SetFocus(cancel);
        Post_Key(cancel, VK_RETURN);
      }
    });
    script.Start();
    Show_Pass_Henko(test::Test_Files().pass);
    EXPECT_TRUE(script.Finished()) << "stopped waiting for " << script.Waiting_For();
    EXPECT_FALSE(Shown(Pass_Henko::kClass));
    EXPECT_EQ(test::Read_Bytes(test::Test_Files().pass), before);
  }
}

// The change dialog's labels have the room their texts measure: the design's
// 144 pixels cut the last character of "新しいﾊﾟｽﾜｰﾄﾞの確認入力".
TEST_F(Pass_Dialog_Test, Change_Labels_Hold_Their_Whole_Text) {
  std::vector<std::pair<SIZE, RECT>> seen;
  Script script;
  script.Step("dialog", Free(Pass_Henko::kClass), [&seen] {
    Picture_Box* pic_k = Change()->Parts().pic_k.get();
    for (int i = 0; i < 2; ++i) seen.push_back({pic_k->Measure_Label(i), pic_k->Label(i).rect});
    Post_Key(Change()->Pass_W_New1(), VK_ESCAPE);
  });
  script.Start();
  Show_Pass_Henko(test::Test_Files().pass);
  ASSERT_TRUE(script.Finished()) << "stopped waiting for " << script.Waiting_For();
  ASSERT_EQ(seen.size(), 2u);
  const RECT design[2] = {{8, 4, 87, 17}, {8, 48, 152, 61}};
  for (size_t i = 0; i < 2; ++i) {
    const auto& [text, rect] = seen[i];
    EXPECT_EQ(rect.left, design[i].left) << i;
    EXPECT_EQ(rect.top, design[i].top) << i;
    EXPECT_GE(rect.right - rect.left, text.cx) << "label " << i << " cuts its text";
    EXPECT_GE(rect.bottom - rect.top, text.cy) << "label " << i << " cuts its text";
    // No more room than the design or the text needs.
    EXPECT_EQ(rect.right, std::max(design[i].right, rect.left + text.cx)) << i;
  }
  EXPECT_GT(seen[1].first.cx, 144) << "the text the design's width cut";
  EXPECT_LE(seen[1].second.right, 197 - 2) << "within the entry panel";
}

// Moved to monitors of other scales, the gate takes the suggested rectangle
// and every part its design place x dpi / 96; back at 96 dpi it is as loaded.
TEST_F(Pass_Dialog_Test, Gate_Lays_Itself_Out_Anew_On_A_Dpi_Change) {
  tavr_b::Pass_FileExists = false;
  struct Seen_At {
    int dpi;
    RECT window, pic_c, pic_k, box, ok, can, title;
    LONG font_height;
  };
  std::vector<Seen_At> seen;
  Script script;
  script.Step("gate", Free(Pass_Toch::kClass), [&seen] {
    Pass_Toch* gate = Gate();
    const auto& parts = gate->Parts();
    for (int dpi : {144, 192, 120, 96}) {
      const RECT suggested{50 + dpi, 40 + dpi, 50 + dpi + Scale(317, dpi), 40 + dpi + Scale(117, dpi)};
      ::SendMessageW(gate->Hwnd(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
      Seen_At at{dpi, {}, {}, {}, {}, {}, {}, parts.pic_c->Label(1).rect, 0};
      ::GetWindowRect(gate->Hwnd(), &at.window);
      // The panels are painted by the gate: Pic_C's client area is the
      // gate's, the box stands in Pic_K's.
      at.pic_c = parts.pic_c->Host_Rect();
      const auto outer = [](HWND child, HWND in) {
        RECT rc{};
        ::GetWindowRect(child, &rc);
        ::MapWindowPoints(nullptr, in, reinterpret_cast<POINT*>(&rc), 2);
        return rc;
      };
      at.pic_k = parts.pic_k->Host_Rect();
      at.box = outer(gate->Pass_W(), gate->Hwnd());
      const POINT k_at = parts.pic_k->Client_Origin();
      ::OffsetRect(&at.box, -k_at.x, -k_at.y);
      at.ok = outer(parts.cmd_ok->Hwnd(), gate->Hwnd());
      at.can = outer(parts.cmd_can->Hwnd(), gate->Hwnd());
      LOGFONTW lf{};
      ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(gate->Pass_W(), WM_GETFONT, 0, 0)), sizeof(lf), &lf);
      at.font_height = lf.lfHeight;
      seen.push_back(at);
    }
    Post_Key(gate->Pass_W(), VK_ESCAPE);
  });
  script.Start();
  Show_Pass_Toch(test::Test_Files().pass);
  ASSERT_TRUE(script.Finished()) << "stopped waiting for " << script.Waiting_For();
  ASSERT_EQ(seen.size(), 4u);
  const auto expect_rect = [](const RECT& got, const RECT& want, const char* what, int dpi) {
    EXPECT_EQ(got.left, want.left) << what << " at " << dpi;
    EXPECT_EQ(got.top, want.top) << what << " at " << dpi;
    EXPECT_EQ(got.right, want.right) << what << " at " << dpi;
    EXPECT_EQ(got.bottom, want.bottom) << what << " at " << dpi;
  };
  for (const Seen_At& at : seen) {
    const int d = at.dpi;
    expect_rect(at.window, RECT{50 + d, 40 + d, 50 + d + Scale(317, d), 40 + d + Scale(117, d)}, "window", d);
    expect_rect(at.pic_c, RECT{0, 0, Scale(317, d), Scale(117, d)}, "Pic_C", d);
    // Pic_K keeps its one-pixel border round the scaled area.
    expect_rect(at.pic_k, RECT{Scale(112, d), Scale(8, d), Scale(112, d) + Scale(197, d), Scale(8, d) + Scale(57, d)},
                "Pic_K", d);
    expect_rect(at.box, Scale(RECT{8, 12, 185, 31}, d), "Pass_W", d);
    expect_rect(at.ok, Scale(RECT{112, 76, 213, 101}, d), "Cmd_OK", d);
    expect_rect(at.can, Scale(RECT{212, 76, 309, 101}, d), "Cmd_CAN", d);
    expect_rect(at.title, Scale(RECT{8, 24, 105, 41}, d), "title", d);
    EXPECT_EQ(at.font_height, -::MulDiv(975, d, 7200)) << "the box's font at " << d;
  }
}

}  // namespace
}  // namespace tavrin

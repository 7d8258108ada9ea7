// The search for lost disguised folders in the main window: the shortening
// of the folder shown, the search window over a real tree, and List_Folder's
// right-click menu driven by posted input through to the refilled list.
#include <iostream>
#include <map>
#include <set>

#include "shared/handles.h"

#include "main_fixture.h"
#include "main_window/tavr_rescue.h"

namespace tavrin::test {
namespace {

// Answers every message dialog shown while it lives (a question with
// `question_key`, a notice with Enter), noting texts and kinds.
class Answer_Every_Message {
 public:
  explicit Answer_Every_Message(UINT question_key = VK_RETURN) : question_key_(question_key) {
    self_ = this;
    timer_ = ::SetTimer(nullptr, 0, 10, &Tick);
  }
  ~Answer_Every_Message() {
    ::KillTimer(nullptr, timer_);
    self_ = nullptr;
  }
  Answer_Every_Message(const Answer_Every_Message&) = delete;
  Answer_Every_Message& operator=(const Answer_Every_Message&) = delete;
  std::vector<std::wstring> texts;
  std::vector<short> kinds;

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (!self_) return;
    HWND dialog = Find_Own_Window(L"Tavrin.Msg");
    if (!dialog || self_->answered_.count(dialog)) return;
    self_->answered_.insert(dialog);
    self_->texts.push_back(tavr_b::Msg_Text);
    self_->kinds.push_back(tavr_b::Msg_Kind);
    Post_Key(dialog, tavr_b::Msg_Kind == kMsg_Question ? self_->question_key_ : VK_RETURN);
  }
  static inline Answer_Every_Message* self_ = nullptr;
  UINT question_key_;
  UINT_PTR timer_ = 0;
  std::set<HWND> answered_;
};

TEST(Rescue_Shorten, KeepsBothEndsOfWhatDoesNotFit) {
  // One unit per character.
  const auto width = [](std::wstring_view s) { return static_cast<int>(s.size()); };
  struct Case {
    std::wstring text;
    int room;
    std::wstring shown;
  } const cases[] = {
      {L"C:\\abc", 10, L"C:\\abc"},             // fits: as it is
      {L"C:\\abc", 6, L"C:\\abc"},              // exactly
      {L"abcdefghij", 7, L"ab...ij"},           // four kept, two at each end
      {L"abcdefghij", 8, L"ab...hij"},          // the end gets the odd one
      {L"abcdefghij", 3, L"..."},               // room for the dots only
      // A surrogate pair is never split: each end keeps whole characters.
      {L"\U0001F600\U0001F600abcdef\U0001F600\U0001F600", 8, L"\U0001F600...\U0001F600"},
  };
  for (const Case& c : cases) EXPECT_EQ(Shorten_Middle(c.text, c.room, width), c.shown) << Cp932(c.text);
}

TEST_F(Main_Window_Test, SearchWindowShowsItsCountsAndGoesWhenTheWalkEnds) {
  for (int i = 0; i < 30; ++i) temp.Make(L"g" + std::to_wstring(i % 3) + L"\\f" + std::to_wstring(i));
  for (int i = 0; i < 4; ++i) temp.Make(L"g0\\h" + std::to_wstring(i) + kSuffix);
  Tavr_Rescue window;
  ASSERT_TRUE(window.Load({temp.Path()}, {}));
  EXPECT_EQ(window.Cmd_CAN()->Caption(), L"ｷｬﾝｾﾙ");
  RECT rc{};
  ::GetWindowRect(window.Hwnd(), &rc);
  EXPECT_EQ(rc.right - rc.left, Tavr_Rescue::kWidth);
  EXPECT_EQ(rc.bottom - rc.top, Tavr_Rescue::kHeight);
  EXPECT_TRUE(::GetWindowLongW(window.Hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  window.Show_Modal();
  EXPECT_FALSE(::IsWindow(window.Hwnd()));
  const Rescue_Result& r = window.Result();
  EXPECT_FALSE(r.cancelled);
  EXPECT_EQ(r.found.size(), 4u);
  EXPECT_EQ(r.searched, 1u + 3u + 30u + 4u);
  // The last counts were shown before it went.
  EXPECT_EQ(window.Searched_Text(), L"検索したﾌｫﾙﾀﾞ : 38");
  EXPECT_EQ(window.Found_Text(), L"見つかったﾌｫﾙﾀﾞ : 4");
  EXPECT_FALSE(window.Current_Text().empty());
}

// What a screen reader hears of the search: the counts' changes as
// EVENT_OBJECT_NAMECHANGE of their labels, at most twice a second each (the
// screen shows them ten times a second), the last counts always.
std::vector<std::pair<LONG, DWORD>> g_names;  // label child, tick
HWND g_names_of = nullptr;
void CALLBACK Heard_Name(HWINEVENTHOOK, DWORD, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
  if (hwnd && hwnd == g_names_of && object == OBJID_CLIENT) g_names.emplace_back(child, ::GetTickCount());
}

TEST_F(Main_Window_Test, SearchWindowAnnouncesItsCountsAtMostTwiceASecond) {
  for (int i = 0; i < 600; ++i) temp.Make(L"g" + std::to_wstring(i % 20) + L"\\f" + std::to_wstring(i));
  temp.Make(L"g0\\h" + kSuffix);
  g_names.clear();
  Tavr_Rescue window;
  ASSERT_TRUE(window.Load({temp.Path()}, {}));
  g_names_of = window.Pic_K()->Hwnd();
  const HWINEVENTHOOK hook = ::SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, nullptr, &Heard_Name,
                                               ::GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_NE(hook, nullptr);
  const DWORD start = ::GetTickCount();
  window.Show_Modal();
  Pump_Messages();
  const DWORD took = ::GetTickCount() - start;
  ::UnhookWinEvent(hook);
  g_names_of = nullptr;
  std::map<LONG, std::vector<DWORD>> by_label;
  for (const auto& [child, tick] : g_names) by_label[child].push_back(tick);
  ASSERT_FALSE(by_label.empty()) << "the last counts are announced";
  for (const auto& [child, ticks] : by_label) {
    // One at the end, else one per interval at most (a little slack for the timer).
    EXPECT_LE(ticks.size(), took / (Tavr_Rescue::kAnnounce_Interval_Ms - 50) + 2) << "label " << child << ", " << took << " ms";
    for (size_t i = 1; i + 1 < ticks.size(); ++i)
      EXPECT_GE(ticks[i] - ticks[i - 1], Tavr_Rescue::kAnnounce_Interval_Ms - 50) << "label " << child;
  }
  std::cout << "[ info ] the search took " << took << " ms and announced " << g_names.size() << " changes\n";
}

TEST_F(Main_Window_Test, RightClickMenuOnListFolderSearchesTheBrowsedFolderAndListsWhatIsAdded) {
  Main_Form form;
  ASSERT_TRUE(form);
  const std::wstring lost = temp.Make(L"lost" + kSuffix);
  const std::wstring plain = lost.substr(0, lost.size() - kSuffix.size());
  int browsed = 0;
  form->Browser = [&](HWND owner) -> std::optional<std::wstring> {
    ++browsed;
    EXPECT_EQ(owner, form->Hwnd());
    return temp.Path();
  };
  std::wstring item;
  // Inside the menu's own loop: the item's text, then Down and Enter.
  Window_Watch menu(L"#32768", [&](HWND popup) {
    HMENU shown = reinterpret_cast<HMENU>(::SendMessageW(popup, 0x01E1 /* MN_GETHMENU */, 0, 0));
    wchar_t text[64] = {};
    if (shown) ::GetMenuStringW(shown, 0, text, 64, MF_BYPOSITION);
    item = text;
    Post_Key(popup, VK_DOWN);
    Post_Key(popup, VK_RETURN);
  });
  Answer_Every_Message answers;
  const POINT at = form.Item_Centre(form->List_Folder(), 0);
  Post_Click(form->List_Folder(), at.x, at.y + 10, WM_RBUTTONDOWN, WM_RBUTTONUP);
  ASSERT_TRUE(Pump_Until([&] { return answers.texts.size() >= 2 && !Find_Own_Window(L"Tavrin.Msg"); }, 20000));
  EXPECT_TRUE(menu.Fired());
  EXPECT_EQ(item, kRescue_Menu_Item);
  EXPECT_EQ(browsed, 1);
  ASSERT_EQ(answers.texts.size(), 2u);
  EXPECT_EQ(answers.texts[0], L"一覧にない偽装ﾌｫﾙﾀﾞが 1 個見つかりました。\r一覧に追加しますか？");
  EXPECT_EQ(answers.kinds[0], kMsg_Question);
  EXPECT_EQ(answers.texts[1], L"1 個のﾌｫﾙﾀﾞを一覧に追加しました。");
  EXPECT_EQ(Read_Bytes(Test_Files().list), Record_Line(plain));
  // Listed at once, with nothing selected and Cmd(2) off.
  EXPECT_EQ(form.Items(form->List_Folder()), std::vector<std::wstring>{plain});
  EXPECT_FALSE(form.Enabled(2));
}

TEST_F(Main_Window_Test, RunRescueAsksAddsAndCountsWhatItCouldNotSearchOrList) {
  const std::wstring found = temp.Make(L"a\\found" + kSuffix);
  temp.Make(L"한글" + kSuffix);
  const std::wstring locked = temp.Make(L"locked");
  const std::wstring listed = temp.Path() + L"\\listed";
  temp.Make(L"listed" + kSuffix);
  const std::string records = Record_Line(listed);
  const std::wstring counts = L"\r読めなかったﾌｫﾙﾀﾞ : 1 個、名前を一覧に書けない偽装ﾌｫﾙﾀﾞ : 1 個";
  const std::wstring asked = L"一覧にない偽装ﾌｫﾙﾀﾞが 1 個見つかりました。\r一覧に追加しますか？";
  struct Case {
    const char* name;
    UINT answer;
    bool hide_found;
    std::vector<std::wstring> texts;
    size_t added;
  } const cases[] = {
      {"Yes adds", VK_RETURN, false, {asked, L"1 個のﾌｫﾙﾀﾞを一覧に追加しました。" + counts}, 1},
      {"No leaves the list", VK_ESCAPE, false, {asked}, 0},
      {"nothing found", VK_RETURN, true, {L"一覧にない偽装ﾌｫﾙﾀﾞは見つかりませんでした。" + counts}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write_Bytes(Test_Files().list, records);
    const std::wstring moved = temp.Path() + L"\\moved_away";
    if (c.hide_found) {
      ASSERT_TRUE(::MoveFileW(found.c_str(), moved.c_str()));
    }
    // Held by another program without sharing: its entries cannot be read.
    File_Handle held(::CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    ASSERT_TRUE(held);
    size_t added = 0;
    {
      Answer_Every_Message answers(c.answer);
      added = Run_Rescue(Test_Files(), {temp.Path()});
      EXPECT_EQ(answers.texts, c.texts);
    }
    EXPECT_EQ(added, c.added);
    const std::wstring plain = found.substr(0, found.size() - kSuffix.size());
    EXPECT_EQ(Read_Bytes(Test_Files().list), c.added ? records + Record_Line(plain) : records);
    if (c.hide_found) {
      ASSERT_TRUE(::MoveFileW(moved.c_str(), found.c_str()));
    }
  }
}

}  // namespace
}  // namespace tavrin::test

// The search for lost disguised folders in the main window: the shortening
// of the folder shown, the search window over a real tree, and List_Folder's
// right-click menu driven by posted input through to the refilled list.
#include <atomic>
#include <cerrno>
#include <iostream>
#include <map>
#include <new>
#include <set>
#include <thread>

#include "shared/dpi.h"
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

// A folder whose reading blocks, as a slow network folder's does: the walk's
// FindNextFileW in a folder whose name ends with `blocked_name` waits in a
// real synchronous read (of a pipe nobody writes) until the system cuts it
// short (CancelSynchronousIo) or, as a safety, 20 s have passed.
class Blocking_Folder {
 public:
  explicit Blocking_Folder(std::wstring blocked_name)
      : first_("kernel32.dll", "FindFirstFileExW", reinterpret_cast<void*>(&First)),
        next_("kernel32.dll", "FindNextFileW", reinterpret_cast<void*>(&Next)) {
    self_ = this;
    pattern_end_ = L"\\" + std::move(blocked_name) + L"\\*";
    original_first_ = reinterpret_cast<decltype(&::FindFirstFileExW)>(first_.Original());
    original_next_ = reinterpret_cast<decltype(&::FindNextFileW)>(next_.Original());
    ::CreatePipe(&read_, &write_, nullptr, 0);
    stop_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    safety_ = std::thread([this] {
      if (::WaitForSingleObject(stop_, 20000) != WAIT_TIMEOUT) return;
      released_by_safety_ = true;
      DWORD n = 0;
      ::WriteFile(write_, "x", 1, &n, nullptr);
    });
  }
  ~Blocking_Folder() {
    ::SetEvent(stop_);
    safety_.join();
    ::CloseHandle(stop_);
    ::CloseHandle(read_);
    ::CloseHandle(write_);
    self_ = nullptr;
  }
  Blocking_Folder(const Blocking_Folder&) = delete;
  Blocking_Folder& operator=(const Blocking_Folder&) = delete;
  bool Hooked() const { return first_.Hooked() && next_.Hooked() && read_ && stop_; }
  // Waits (pumping) until the walk is blocked.
  bool Wait_Blocked() const { return Pump_Until([this] { return blocked_.load(); }, 10000); }
  bool Cut_Short() const { return cut_short_; }
  bool Released_By_Safety() const { return released_by_safety_; }

 private:
  static HANDLE WINAPI First(LPCWSTR path, FINDEX_INFO_LEVELS level, LPVOID data, FINDEX_SEARCH_OPS op,
                             LPVOID filter, DWORD flags) {
    const HANDLE h = original_first_(path, level, data, op, filter, flags);
    const std::wstring_view p(path);
    const std::wstring_view end(self_->pattern_end_);
    if (p.size() >= end.size() && p.substr(p.size() - end.size()) == end) self_->blocked_handle_ = h;
    return h;
  }
  static BOOL WINAPI Next(HANDLE h, LPWIN32_FIND_DATAW data) {
    if (h == self_->blocked_handle_.load() && !self_->blocked_.exchange(true)) {
      char byte = 0;
      DWORD n = 0;
      if (!::ReadFile(self_->read_, &byte, 1, &n, nullptr)) {
        const DWORD error = ::GetLastError();
        self_->cut_short_ = error == ERROR_OPERATION_ABORTED;
        ::SetLastError(error);
        return FALSE;
      }
    }
    return original_next_(h, data);
  }
  static inline Blocking_Folder* self_ = nullptr;
  static inline decltype(&::FindFirstFileExW) original_first_ = nullptr;
  static inline decltype(&::FindNextFileW) original_next_ = nullptr;
  Import_Hook first_;
  Import_Hook next_;
  std::wstring pattern_end_;
  std::atomic<HANDLE> blocked_handle_{nullptr};
  std::atomic<bool> blocked_{false};
  std::atomic<bool> cut_short_{false};
  std::atomic<bool> released_by_safety_{false};
  HANDLE read_ = nullptr;
  HANDLE write_ = nullptr;
  HANDLE stop_ = nullptr;
  std::thread safety_;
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
  // What the current folder's label holds as the window goes (after its
  // last counts), read as its WM_DESTROY reaches it, while its panel stands.
  static Tavr_Rescue* going;
  static std::wstring shown;
  going = &window;
  shown.clear();
  HHOOK hook = ::SetWindowsHookExW(
      WH_CALLWNDPROC,
      [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
        const auto* m = reinterpret_cast<const CWPSTRUCT*>(lp);
        if (code == HC_ACTION && m->message == WM_DESTROY && m->hwnd == going->Hwnd())
          shown = going->Pic_K()->Label(going->Current_Label()).text;
        return ::CallNextHookEx(nullptr, code, wp, lp);
      },
      nullptr, ::GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  window.Show_Modal();
  ::UnhookWindowsHookEx(hook);
  EXPECT_FALSE(::IsWindow(window.Hwnd()));
  const Rescue_Result& r = window.Result();
  EXPECT_FALSE(r.cancelled);
  EXPECT_EQ(r.found.size(), 4u);
  EXPECT_EQ(r.searched, 1u + 3u + 30u + 4u);
  // The last counts were shown before it went.
  EXPECT_EQ(window.Searched_Text(), L"検索したﾌｫﾙﾀﾞ : 38");
  EXPECT_EQ(window.Found_Text(), L"見つかったﾌｫﾙﾀﾞ : 4");
  EXPECT_FALSE(window.Current_Text().empty());
  // The folder searched last stands in the label as it is, no blank before it.
  EXPECT_EQ(shown, window.Current_Text());
  EXPECT_EQ(shown.substr(0, temp.Path().size()), temp.Path()) << Cp932(shown);
}

// Moved to a monitor of 144 dpi while it searches, the search window takes
// the suggested rectangle and its panel, labels and button the design x 1.5.
TEST_F(Main_Window_Test, SearchWindowLaysItselfOutAnewOnADpiChange) {
  for (int i = 0; i < 3; ++i) temp.Make(L"f" + std::to_wstring(i));
  Tavr_Rescue window;
  ASSERT_TRUE(window.Load({temp.Path()}, {}));
  const RECT suggested{30, 40, 30 + Scale(Tavr_Rescue::kWidth, 144), 40 + Scale(Tavr_Rescue::kHeight, 144)};
  ::SendMessageW(window.Hwnd(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  RECT wr{};
  ::GetWindowRect(window.Hwnd(), &wr);
  EXPECT_TRUE(::EqualRect(&wr, &suggested));
  EXPECT_EQ(window.Dpi(), 144);
  const auto outer = [](HWND child) {
    RECT rc{};
    ::GetWindowRect(child, &rc);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(child), reinterpret_cast<POINT*>(&rc), 2);
    return rc;
  };
  const RECT k = outer(window.Pic_K()->Hwnd());
  const RECT want_k = Scale(RECT{8, 8, 8 + 384, 8 + 73}, 144);
  EXPECT_TRUE(::EqualRect(&k, &want_k));
  const RECT can = outer(window.Cmd_CAN()->Hwnd());
  // The button at its scaled place, with the scaled size every button of its design has.
  const RECT want_can{Scale(151, 144), Scale(88, 144), Scale(151, 144) + Scale(97, 144),
                      Scale(88, 144) + Scale(25, 144)};
  EXPECT_TRUE(::EqualRect(&can, &want_can));
  EXPECT_EQ(window.Cmd_CAN()->Dpi(), 144);
  // Each label holds its text's line in the font made for 144 dpi.
  for (int i = 0; i < 3; ++i) {
    const RECT r = window.Pic_K()->Label(i).rect;
    EXPECT_GE(r.bottom - r.top, window.Pic_K()->Measure_Label(i).cy) << i;
    EXPECT_EQ(r.left, Scale(i == 2 ? 196 : 8, 144)) << i;
  }
  window.Show_Modal();
  EXPECT_FALSE(::IsWindow(window.Hwnd()));
}

// What a screen reader hears of the search: the counts' changes as
// EVENT_OBJECT_NAMECHANGE of their labels, at most twice a second each (the
// screen shows them ten times a second), the last counts always.
std::vector<std::pair<LONG, DWORD>> g_names;  // label child, tick
HWND g_names_of = nullptr;
void CALLBACK Heard_Name(HWINEVENTHOOK, DWORD, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
  if (hwnd && hwnd == g_names_of && object == OBJID_CLIENT) g_names.emplace_back(child, ::GetTickCount());
}

decltype(&::FindFirstFileExW) g_first_unslowed = nullptr;
HANDLE WINAPI Slow_First(LPCWSTR path, FINDEX_INFO_LEVELS level, LPVOID data, FINDEX_SEARCH_OPS op, LPVOID filter,
                         DWORD flags) {
  ::Sleep(5);  // a slow disk: the counts keep changing for seconds
  return g_first_unslowed(path, level, data, op, filter, flags);
}

TEST_F(Main_Window_Test, SearchWindowAnnouncesItsCountsAtMostTwiceASecond) {
  for (int i = 0; i < 400; ++i) temp.Make(L"g" + std::to_wstring(i % 20) + L"\\f" + std::to_wstring(i));
  temp.Make(L"g0\\h" + kSuffix);
  const Import_Hook slow("kernel32.dll", "FindFirstFileExW", reinterpret_cast<void*>(&Slow_First));
  ASSERT_TRUE(slow.Hooked());
  g_first_unslowed = reinterpret_cast<decltype(&::FindFirstFileExW)>(slow.Original());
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
  ASSERT_GE(took, 1500u) << "the walk was not slow enough to show the pace";
  ASSERT_FALSE(by_label.empty()) << "the last counts are announced";
  EXPECT_GE(by_label.begin()->second.size(), 3u) << "the counts are announced while the search runs";
  for (const auto& [child, ticks] : by_label) {
    // One at the end, else one per interval at most (a little slack for the timer).
    EXPECT_LE(ticks.size(), took / (Tavr_Rescue::kAnnounce_Interval_Ms - 50) + 2) << "label " << child << ", " << took << " ms";
    for (size_t i = 1; i + 1 < ticks.size(); ++i)
      EXPECT_GE(ticks[i] - ticks[i - 1], Tavr_Rescue::kAnnounce_Interval_Ms - 50) << "label " << child;
  }
  std::cout << "[ info ] the search took " << took << " ms and announced " << g_names.size() << " changes\n";
}

TEST_F(Main_Window_Test, ClickOnCancelStopsAWalkBlockedInAFileCall) {
  temp.Make(L"a\\found" + kSuffix);
  temp.Make(L"slow\\x");
  temp.Make(L"slow\\y");
  const Blocking_Folder slow(L"slow");
  ASSERT_TRUE(slow.Hooked());
  Tavr_Rescue window;
  ASSERT_TRUE(window.Load({temp.Path()}, {}));
  // Once the walk is blocked: a click in the middle of ｷｬﾝｾﾙ, as the mouse sends it.
  Window_Watch shown(Tavr_Rescue::kClass, [&](HWND) {
    ASSERT_TRUE(slow.Wait_Blocked());
    RECT rc{};
    ::GetClientRect(window.Cmd_CAN()->Hwnd(), &rc);
    Post_Click(window.Cmd_CAN()->Hwnd(), rc.right / 2, rc.bottom / 2);
  });
  window.Show_Modal();
  EXPECT_TRUE(shown.Fired());
  EXPECT_FALSE(::IsWindow(window.Hwnd()));
  EXPECT_TRUE(slow.Cut_Short()) << "the blocked call was not cut short";
  EXPECT_FALSE(slow.Released_By_Safety());
  const Rescue_Result& r = window.Result();
  EXPECT_TRUE(r.cancelled) << "the click on ｷｬﾝｾﾙ did not stop the walk";
  // The read cut short is no unreadable folder.
  EXPECT_EQ(r.unreadable, 0u);
}

TEST_F(Main_Window_Test, ALoopLeftEarlyStopsTheWalkAndReadsItsResultAfterItsEnd) {
  temp.Make(L"slow\\x");
  const Blocking_Folder slow(L"slow");
  ASSERT_TRUE(slow.Hooked());
  {
    Tavr_Rescue window;
    ASSERT_TRUE(window.Load({temp.Path()}, {}));
    // The session ends (WM_QUIT) while the walk is blocked.
    Window_Watch shown(Tavr_Rescue::kClass, [&](HWND) {
      ASSERT_TRUE(slow.Wait_Blocked());
      ::PostQuitMessage(3);
    });
    window.Show_Modal();
    EXPECT_TRUE(shown.Fired());
    EXPECT_TRUE(slow.Cut_Short());
    EXPECT_FALSE(slow.Released_By_Safety());
    // Complete: the walk had ended when Show_Modal returned.
    EXPECT_TRUE(window.Result().cancelled);
    EXPECT_GE(window.Result().searched, 2u);
  }
  // The quit is handed on to the loop outside.
  MSG msg{};
  ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(Main_Window_Test, ASearchThatCannotStartOrRunsOutOfMemoryIsToldAndChangesNothing) {
  temp.Make(L"lost" + kSuffix);
  // No thread can be made: the standard library's thread throws.
  {
    struct Fail {
      static uintptr_t __cdecl Begin(void*, unsigned, unsigned(__stdcall*)(void*), void*, unsigned, unsigned*) {
        errno = EAGAIN;
        return 0;
      }
      static HANDLE WINAPI Create(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID, DWORD, LPDWORD) {
        ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
      }
    };
    const Import_Hook begin("msvcrt.dll", "_beginthreadex", reinterpret_cast<void*>(&Fail::Begin));
    const Import_Hook create("kernel32.dll", "CreateThread", reinterpret_cast<void*>(&Fail::Create));
    ASSERT_TRUE(begin.Hooked() || create.Hooked());
    Answer_Every_Message answers;
    EXPECT_EQ(Run_Rescue(Test_Files(), {temp.Path()}), 0u);
    EXPECT_EQ(answers.texts, std::vector<std::wstring>{L"検索を始められませんでした。一覧は変わっていません。\r"
                                                       L"ほかのﾌﾟﾛｸﾞﾗﾑを終了してから、もう一度探してください。"});
    EXPECT_FALSE(Find_Own_Window(Tavr_Rescue::kClass));
  }
  // The walk's thread runs out of memory at its first folder.
  {
    static DWORD ui_thread = 0;
    static decltype(&::FindFirstFileExW) original = nullptr;
    ui_thread = ::GetCurrentThreadId();
    struct Throw {
      static HANDLE WINAPI First(LPCWSTR path, FINDEX_INFO_LEVELS level, LPVOID data, FINDEX_SEARCH_OPS op,
                                 LPVOID filter, DWORD flags) {
        if (::GetCurrentThreadId() != ui_thread) throw std::bad_alloc();
        return original(path, level, data, op, filter, flags);
      }
    };
    const Import_Hook hook("kernel32.dll", "FindFirstFileExW", reinterpret_cast<void*>(&Throw::First));
    ASSERT_TRUE(hook.Hooked());
    original = reinterpret_cast<decltype(&::FindFirstFileExW)>(hook.Original());
    Answer_Every_Message answers;
    EXPECT_EQ(Run_Rescue(Test_Files(), {temp.Path()}), 0u);
    EXPECT_EQ(answers.texts, std::vector<std::wstring>{L"ﾒﾓﾘが足りないため、検索を続けられませんでした。見つかったﾌｫﾙﾀﾞは一覧に追加していません。\r"
                                                       L"ほかのﾌﾟﾛｸﾞﾗﾑを終了するか、探す場所を狭めて、もう一度探してください。"});
  }
  EXPECT_FALSE(Has_File(Test_Files().list));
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
  // Hidden: the list would never show it, so it is counted, not added.
  const std::wstring hidden = temp.Make(L"hid" + kSuffix);
  ASSERT_TRUE(::SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN));
  const std::wstring locked = temp.Make(L"locked");
  const std::wstring listed = temp.Path() + L"\\listed";
  temp.Make(L"listed" + kSuffix);
  const std::string records = Record_Line(listed);
  const std::wstring counts =
      L"\r読めなかったﾌｫﾙﾀﾞ : 1 個、名前を一覧に書けない偽装ﾌｫﾙﾀﾞ : 1 個、"
      L"隠し属性・ｼｽﾃﾑ属性のため一覧に追加しなかった偽装ﾌｫﾙﾀﾞ : 1 個";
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

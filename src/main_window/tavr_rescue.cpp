#include "main_window/tavr_rescue.h"

#include <commctrl.h>

#include <algorithm>

#include "main_window/tavr_main.h"
#include "main_window/tavr_release_all.h"
#include "message/tavr_msg.h"
#include "shared/dpi.h"
#include "shared/handles.h"
#include "shared/tavr_b.h"
#include "shared/ui.h"
#include "skin/command.h"
#include "skin/design.h"
#include "skin/frame.h"
#include "skin/picture_box.h"

namespace tavrin {

namespace {

// Design places, pixels: the textured panel Pic_K on Pic_C, the labels in
// Pic_K, the button below it.
constexpr int kPic_K_Left = 8, kPic_K_Top = 8, kPic_K_Width = 384, kPic_K_Height = 73;
constexpr RECT kTitle_Rect{8, 6, 374, 20};
constexpr RECT kSearched_Rect{8, 26, 190, 40};
constexpr RECT kFound_Rect{196, 26, 374, 40};
constexpr RECT kCurrent_Rect{8, 46, 374, 65};
// The blank kept between the current folder's border and its text.
constexpr int kCurrent_Inset = 3;
constexpr int kCmd_Top = 88, kCmd_Width = 97, kCmd_Height = 25;
constexpr COLORREF kTitle_Colour = RGB(64, 0, 64);
constexpr COLORREF kPanel_Background = RGB(0xC0, 0xC0, 0xC0);
// Posted by the worker when the walk has ended.
constexpr UINT kMsg_Walk_Done = WM_APP + 0x301;

constexpr const wchar_t* kText_Searching = L"偽装ﾌｫﾙﾀﾞを探しています...";
// A search that could not start (no thread) or not go on (out of memory)
// adds nothing: what was found is dropped, the list stays as it was.
constexpr const wchar_t* kText_Not_Started =
    L"検索を始められませんでした。一覧は変わっていません。\rほかのﾌﾟﾛｸﾞﾗﾑを終了してから、もう一度探してください。";
constexpr const wchar_t* kText_Out_Of_Memory =
    L"ﾒﾓﾘが足りないため、検索を続けられませんでした。見つかったﾌｫﾙﾀﾞは一覧に追加していません。\r"
    L"ほかのﾌﾟﾛｸﾞﾗﾑを終了するか、探す場所を狭めて、もう一度探してください。";
constexpr const wchar_t* kText_Stopping = L"検索を中止しています...";

std::wstring Searched_Label(std::uint64_t n) { return L"検索したﾌｫﾙﾀﾞ : " + std::to_wstring(n); }
std::wstring Found_Label(std::uint64_t n) { return L"見つかったﾌｫﾙﾀﾞ : " + std::to_wstring(n); }

bool Is_High_Surrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool Is_Low_Surrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The shortened text keeping `kept` characters of `text`, the end getting
// the odd one; a surrogate pair is never split.
std::wstring Cut(const std::wstring& text, size_t kept) {
  size_t head = kept / 2;
  size_t tail = kept - head;
  if (head > 0 && Is_High_Surrogate(text[head - 1])) --head;
  size_t tail_start = text.size() - tail;
  if (tail > 0 && Is_Low_Surrogate(text[tail_start])) ++tail_start;
  return text.substr(0, head) + L"..." + text.substr(tail_start);
}

constexpr UINT kMenu_Rescue = 1;
constexpr UINT kMenu_Release_All = 2;

// One more line for the final notice, when anything could not be searched
// or listed (the dialog keeps its height: its texts stay at three lines).
std::wstring Counts_Text(const Rescue_Result& r) {
  std::wstring text;
  if (r.unreadable > 0) text += L"読めなかったﾌｫﾙﾀﾞ : " + std::to_wstring(r.unreadable) + L" 個";
  if (r.unholdable > 0) {
    if (!text.empty()) text += L"、";
    text += L"名前を一覧に書けない偽装ﾌｫﾙﾀﾞ : " + std::to_wstring(r.unholdable) + L" 個";
  }
  if (r.hidden > 0) {
    if (!text.empty()) text += L"、";
    text += L"隠し属性・ｼｽﾃﾑ属性のため一覧に追加しなかった偽装ﾌｫﾙﾀﾞ : " + std::to_wstring(r.hidden) + L" 個";
  }
  return text.empty() ? text : L"\r" + text;
}

}  // namespace

std::wstring Shorten_Middle(const std::wstring& text, int max_width,
                            const std::function<int(std::wstring_view)>& width_of) {
  if (width_of(text) <= max_width) return text;
  // The widest cut that fits: more characters kept never make it narrower.
  size_t low = 0, high = text.size();
  while (low < high) {
    const size_t mid = (low + high + 1) / 2;
    if (width_of(Cut(text, mid)) <= max_width)
      low = mid;
    else
      high = mid - 1;
  }
  return Cut(text, low);
}

bool Tavr_Rescue::Register() { return Register_Class(kClass, 0, nullptr, nullptr); }

Tavr_Rescue::~Tavr_Rescue() {
  // Only reached with a running walk when Show_Modal was never called.
  Stop_Walk();
  if (hwnd_) ::DestroyWindow(hwnd_);
}

void Tavr_Rescue::Walk(HWND hwnd, const std::vector<std::wstring>& roots, const std::vector<std::wstring>& listed) {
  // A handle of its own to this thread, by which a cancel cuts short the
  // file call it is blocked in.
  worker_handle_ = ::OpenThread(THREAD_TERMINATE, FALSE, ::GetCurrentThreadId());
  try {
    result_ = Find_Disguised(roots, listed, &progress_);
  } catch (...) {
    // Out of memory: the window must still hear of the end.
    walk_failed_ = true;
  }
  walk_ended_ = true;
  // The window waits for this message: a full queue is waited out a while.
  for (int tries = 0; tries < 500 && !::PostMessageW(hwnd, kMsg_Walk_Done, 0, 0) && ::IsWindow(hwnd); ++tries)
    ::Sleep(10);
}

void Tavr_Rescue::Cut_Blocked_Call() {
  if (const HANDLE thread = worker_handle_.load()) ::CancelSynchronousIo(thread);
}

void Tavr_Rescue::Stop_Walk() {
  if (!worker_.joinable()) return;
  progress_.cancel = true;
  // Again and again: a blocking call may begin just after a cut.
  while (!walk_ended_.load()) {
    Cut_Blocked_Call();
    ::Sleep(20);
  }
  worker_.join();
  if (const HANDLE thread = worker_handle_.exchange(nullptr)) ::CloseHandle(thread);
}

bool Tavr_Rescue::Load(std::vector<std::wstring> roots, std::vector<std::wstring> listed) {
  if (hwnd_ || !Register()) return false;
  dpi_ = System_Dpi();
  const POINT place = Dialog_Place(Scale(kWidth, dpi_), Scale(kHeight, dpi_));
  const HWND hwnd = ::CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT, kClass, kTitle, WS_POPUP | WS_CLIPCHILDREN,
                                      place.x, place.y, Scale(kWidth, dpi_), Scale(kHeight, dpi_), nullptr, nullptr,
                                      ::GetModuleHandleW(nullptr), this);
  if (!hwnd) return false;
  Create_Controls();
  // Placed for the system's dpi; a monitor of another scale, or a work area
  // too small for the window at it, places it anew.
  const int dpi = Layout_Dpi_For(Work_Area_Of(Opening_Window()));
  const bool other_dpi = dpi != dpi_;
  Layout(dpi);
  if (other_dpi) {
    const POINT at = Dialog_Place(Scale(kWidth, dpi), Scale(kHeight, dpi));
    ::SetWindowPos(hwnd_, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  Cmd_Style(hwnd_, true, false);
  if (pic_k_) Pic_Tile(*pic_k_);
  ::SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
  ::SetTimer(hwnd_, kTmr_Progress, kTmr_Progress_Period, nullptr);
  // The walk reads its own copies; the window hears of its end by a message.
  try {
    worker_ = std::thread(
        [this, hwnd = hwnd_, roots = std::move(roots), listed = std::move(listed)] { Walk(hwnd, roots, listed); });
  } catch (...) {
    // No thread (the system is out of resources): no window either.
    ::KillTimer(hwnd_, kTmr_Progress);
    ::DestroyWindow(hwnd_);
    return false;
  }
  const POINT at = tavrin::Anim_Point();
  anim_x_ = static_cast<short>(at.x);
  anim_y_ = static_cast<short>(at.y);
  Anim_Open(hwnd_, anim_x_, anim_y_);
  return true;
}

// Made without places or sizes: the layout gives them.
bool Tavr_Rescue::Create_Controls() {
  pic_c_ = Picture_Box::Create(hwnd_, kId_Pic_C, 0, 0, 1, 1);
  if (!pic_c_) return false;
  pic_c_->On_Resize = [this] { Paint_Band(*pic_c_); };

  pic_k_ = Picture_Box::Create(pic_c_->Hwnd(), kId_Pic_K, 0, 0, 1, 1, kPanel_Background, true);
  if (pic_k_) {
    Label_Item title;
    title.text = kText_Searching;
    title.colour = kTitle_Colour;
    lbl_title_ = pic_k_->Add_Label(title);
    Label_Item searched;
    searched.text = searched_text_ = Searched_Label(0);
    lbl_searched_ = pic_k_->Add_Label(searched);
    Label_Item found;
    found.text = found_text_ = Found_Label(0);
    lbl_found_ = pic_k_->Add_Label(found);
    Label_Item current;
    current.opaque = true;
    current.border = true;
    lbl_current_ = pic_k_->Add_Label(current);
  }
  cmd_can_ = Command::Create(pic_c_->Hwnd(), kId_Cmd_CAN, 0, 0, 1, 1, Button_Design(L"Tavr_Rescue", L"Cmd_CAN"));
  if (cmd_can_) cmd_can_->Set_Default_Role(Default_Role::When_Focused);
  return pic_k_ && cmd_can_;
}

void Tavr_Rescue::Layout(int dpi) {
  dpi_ = dpi;
  ::SetWindowPos(hwnd_, nullptr, 0, 0, Scale(kWidth, dpi), Scale(kHeight, dpi),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (!pic_c_) return;
  pic_c_->Set_Dpi(dpi);
  pic_c_->Resize(Scale(kWidth, dpi), Scale(kHeight, dpi));
  if (pic_k_) {
    pic_k_->Set_Dpi(dpi);
    ::SetWindowPos(pic_k_->Hwnd(), nullptr, Scale(kPic_K_Left, dpi), Scale(kPic_K_Top, dpi), 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    pic_k_->Resize(Scale(kPic_K_Width, dpi) - 2, Scale(kPic_K_Height, dpi) - 2);
    pic_k_->Label(lbl_title_).rect = Scale(kTitle_Rect, dpi);
    pic_k_->Label(lbl_searched_).rect = Scale(kSearched_Rect, dpi);
    pic_k_->Label(lbl_found_).rect = Scale(kFound_Rect, dpi);
    pic_k_->Label(lbl_current_).rect = Scale(kCurrent_Rect, dpi);
    pic_k_->Label(lbl_current_).inset = Scale(kCurrent_Inset, dpi);
    // The room their texts measure (the shown folder is shortened to its width).
    for (int label : {lbl_title_, lbl_searched_, lbl_found_, lbl_current_}) pic_k_->Fit_Label(label, false);
    Pic_Tile(*pic_k_);
    shown_current_.clear();  // shortened anew for the new width
  }
  if (cmd_can_) {
    cmd_can_->Set_Dpi(dpi);
    ::SetWindowPos(cmd_can_->Hwnd(), nullptr, Scale((kWidth - kCmd_Width) / 2, dpi), Scale(kCmd_Top, dpi),
                   Scale(kCmd_Width, dpi), Scale(kCmd_Height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

SIZE Tavr_Rescue::Size_At(int dpi, const RECT&) const { return SIZE{Scale(kWidth, dpi), Scale(kHeight, dpi)}; }

void Tavr_Rescue::Forget_Controls() {
  pic_c_ = nullptr;
  pic_k_ = nullptr;
  cmd_can_ = nullptr;
}

HWND Tavr_Rescue::First_Focus() const { return cmd_can_ ? cmd_can_->Hwnd() : nullptr; }

void Tavr_Rescue::Show_Progress() {
  if (!pic_k_) return;
  const std::wstring searched = Searched_Label(progress_.searched.load(std::memory_order_relaxed));
  // Ten times a second on screen; a reader is told at its own pace.
  const auto changed = [this](int label) {
    for (int seen : unannounced_)
      if (seen == label) return;
    unannounced_.push_back(label);
  };
  if (searched != searched_text_) {
    pic_k_->Set_Label_Text(lbl_searched_, searched_text_ = searched, false);
    changed(lbl_searched_);
  }
  const std::wstring found = Found_Label(progress_.found.load(std::memory_order_relaxed));
  if (found != found_text_) {
    pic_k_->Set_Label_Text(lbl_found_, found_text_ = found, false);
    changed(lbl_found_);
  }
  const std::wstring current = progress_.Current();
  progress_.Want_Current();
  if (current != shown_current_) {
    shown_current_ = current;
    const RECT rc = pic_k_->Label(lbl_current_).rect;
    const int room = static_cast<int>(rc.right - rc.left) - 2 - 2 * Scale(kCurrent_Inset, dpi_);
    Window_Dc screen(nullptr);
    Selected_Object font(screen.Get(), Ui_Font_For(dpi_));
    const auto width_of = [&screen](std::wstring_view text) {
      SIZE s{0, 0};
      if (!text.empty()) ::GetTextExtentPoint32W(screen.Get(), text.data(), static_cast<int>(text.size()), &s);
      return static_cast<int>(s.cx);
    };
    current_text_ = Shorten_Middle(current, room, width_of);
    pic_k_->Set_Label_Text(lbl_current_, current_text_, false);
    changed(lbl_current_);
  }
  Announce_Progress(false);
}

void Tavr_Rescue::Announce_Progress(bool now) {
  if (!pic_k_ || unannounced_.empty()) return;
  const DWORD tick = ::GetTickCount();
  if (!now && announced_once_ && tick - last_announce_ < kAnnounce_Interval_Ms) return;
  for (int label : unannounced_) pic_k_->Announce_Label(label);
  unannounced_.clear();
  last_announce_ = tick;
  announced_once_ = true;
}

void Tavr_Rescue::Show_Modal() {
  if (!hwnd_) return;
  // The form answers Escape whatever the focus.
  Show_Modal_Dialog(hwnd_, First_Focus());
  // Left early (WM_QUIT) with the walk still running: its result is read
  // only once it has ended.
  Stop_Walk();
}

void Tavr_Rescue::Cancel() {
  if (unloading_ || progress_.cancel.load()) return;
  progress_.cancel = true;
  Cut_Blocked_Call();
  if (pic_k_ && lbl_title_ >= 0) pic_k_->Set_Label_Text(lbl_title_, kText_Stopping);
}

void Tavr_Rescue::Finish() {
  if (unloading_) return;
  unloading_ = true;
  Stop_Walk();
  ::KillTimer(hwnd_, kTmr_Progress);
  Show_Progress();
  Announce_Progress(true);
  ::UpdateWindow(hwnd_);
  Anim_Close(hwnd_, anim_x_, anim_y_);
  ::DestroyWindow(hwnd_);
}

LRESULT Tavr_Rescue::Handle_Message(UINT msg, WPARAM wp, LPARAM lp) {
  if (LRESULT painted = 0; Painting_Message(msg, wp, painted)) return painted;
  if (LRESULT result = 0; Form_Message(msg, wp, lp, result)) return result;
  switch (msg) {
    case kMsg_Key_Preview:
      if (wp == VK_ESCAPE) {
        Cancel();
        return 1;
      }
      return 0;
    case WM_COMMAND:
      if (HIWORD(wp) == BN_CLICKED && LOWORD(wp) == kId_Cmd_CAN) Cancel();
      return 0;
    case WM_TIMER:
      if (wp == kTmr_Progress && !unloading_) {
        // A call that began just after the cancel's cut is cut at the next tick.
        if (progress_.cancel.load() && !walk_ended_.load()) Cut_Blocked_Call();
        Show_Progress();
      }
      return 0;
    case kMsg_Walk_Done:
      Finish();
      return 0;
    case WM_CLOSE:
      Cancel();
      return 0;
    default:
      return Default(msg, wp, lp);
  }
}

size_t Run_Rescue(const Data_Files& files, const std::vector<std::wstring>& roots, const Tavr_Main* form,
                  const std::function<void()>& on_added) {
  Rescue_Result result;
  {
    Tavr_Rescue window;
    if (!window.Load(roots, Listed_Records(files))) {
      Show_Notice(kText_Not_Started, kMsg_Error);
      return 0;
    }
    window.Show_Modal();
    // The form gone meanwhile: nothing more is asked or told.
    if (form && form->Gone()) return 0;
    if (window.Walk_Failed()) {
      Show_Notice(kText_Out_Of_Memory, kMsg_Error);
      return 0;
    }
    result = window.Result();
  }
  const std::wstring counts = Counts_Text(result);
  const std::wstring stopped = result.cancelled ? L"検索を中止しました。\r" : L"";
  if (result.found.empty()) {
    Show_Notice(stopped + L"一覧にない偽装ﾌｫﾙﾀﾞは見つかりませんでした。" + counts, kMsg_Information);
    return 0;
  }
  const std::wstring n = std::to_wstring(result.found.size());
  const std::wstring question = stopped + (result.cancelled ? L"それまでに" : L"") + L"一覧にない偽装ﾌｫﾙﾀﾞが " + n +
                                L" 個見つかりました。\r一覧に追加しますか？";
  if (!Ask_Question(question)) return 0;
  if (Add_Found_Folders(files, result.found) != Rewrite_Result::Rewritten) {
    Show_Notice(L"一覧ﾌｧｲﾙに書き込めませんでした。一覧は変わっていません。", kMsg_Error);
    return 0;
  }
  if (on_added) on_added();
  if (form && form->Gone()) return result.found.size();
  Show_Notice(n + L" 個のﾌｫﾙﾀﾞを一覧に追加しました。" + counts, kMsg_Information);
  return result.found.size();
}

void Rescue_From_Menu(Tavr_Main& form) {
  const std::optional<std::wstring> chosen = form.Browser ? form.Browser(form.Hwnd()) : std::nullopt;
  if (form.Gone() || !chosen || chosen->empty()) return;
  const std::optional<std::wstring> root = Rescue_Root(*chosen);
  if (!root) {
    Show_Notice(L"ﾌｫﾙﾀﾞが見つかりません。\r" + *chosen, kMsg_Error);
    return;
  }
  // What was added shows at once, behind the notice that tells of it, and
  // releases like any other entry.
  bool refilled = false;
  const auto refill = [&form, &refilled] {
    refilled = true;
    form.Load_FolderList();
  };
  Run_Rescue(form.Files(), {*root}, &form, refill);
  if (!form.Gone() && !refilled) refill();
}

void Show_Rescue_Menu(Tavr_Main& form, LPARAM at) {
  POINT p{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
  const bool by_key = at == -1;
  if (by_key) {
    // From the keyboard: under the selected entry when it is in sight, else
    // at the list's top-left corner.
    const HWND list = form.List_Folder();
    RECT client{};
    ::GetClientRect(list, &client);
    p = POINT{client.left, client.top};
    const LRESULT selected = ::SendMessageW(list, LB_GETCURSEL, 0, 0);
    RECT item{};
    const bool placed = selected != LB_ERR && ::SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(selected),
                                                             reinterpret_cast<LPARAM>(&item)) != LB_ERR;
    if (placed && item.bottom > client.top && item.top < client.bottom)
      p = POINT{item.left, std::min(item.bottom, client.bottom)};
    ::ClientToScreen(list, &p);
  }
  Unique_Menu menu(::CreatePopupMenu());
  if (!menu || !::AppendMenuW(menu.Get(), MF_STRING, kMenu_Rescue, kRescue_Menu_Item)) return;
  // Nothing listed, nothing to release.
  const LRESULT listed = ::SendMessageW(form.List_Folder(), LB_GETCOUNT, 0, 0);
  ::AppendMenuW(menu.Get(), MF_STRING | (listed > 0 ? 0 : MF_GRAYED), kMenu_Release_All, kRelease_All_Menu_Item);
  // A menu opened by a key starts with its first item selected, so that
  // Enter takes it: the menu's loop reads this Down as the user's.
  if (by_key) ::PostMessageW(form.Hwnd(), WM_KEYDOWN, VK_DOWN, 0);
  const UINT chosen = static_cast<UINT>(::TrackPopupMenu(menu.Get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN |
                                                                          TPM_TOPALIGN | TPM_NONOTIFY,
                                                         p.x, p.y, 0, form.Hwnd(), nullptr));
  menu.Reset();
  if (chosen == kMenu_Rescue) Rescue_From_Menu(form);
  if (chosen == kMenu_Release_All) Release_All_From_Menu(form);
}

}  // namespace tavrin

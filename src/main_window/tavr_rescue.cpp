#include "main_window/tavr_rescue.h"

#include <commctrl.h>

#include "main_window/tavr_main.h"
#include "message/tavr_msg.h"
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
constexpr int kCmd_Top = 88, kCmd_Width = 97, kCmd_Height = 25;
constexpr COLORREF kTitle_Colour = RGB(64, 0, 64);
constexpr COLORREF kPanel_Background = RGB(0xC0, 0xC0, 0xC0);
// Posted by the worker when the walk has ended.
constexpr UINT kMsg_Walk_Done = WM_APP + 0x301;

constexpr const wchar_t* kText_Searching = L"偽装ﾌｫﾙﾀﾞを探しています...";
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

struct Menu_Traits {
  using type = HMENU;
  static type Invalid() noexcept { return nullptr; }
  static void Close(type h) noexcept { ::DestroyMenu(h); }
};
using Unique_Menu = Unique_Handle<Menu_Traits>;
constexpr UINT kMenu_Rescue = 1;

// One more line for the final notice, when anything could not be searched
// or listed (the dialog keeps its height: its texts stay at three lines).
std::wstring Counts_Text(const Rescue_Result& r) {
  std::wstring text;
  if (r.unreadable > 0) text += L"読めなかったﾌｫﾙﾀﾞ : " + std::to_wstring(r.unreadable) + L" 個";
  if (r.unholdable > 0) {
    if (!text.empty()) text += L"、";
    text += L"名前を一覧に書けない偽装ﾌｫﾙﾀﾞ : " + std::to_wstring(r.unholdable) + L" 個";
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
  // Only reached with a running walk when the modal loop was left by WM_QUIT.
  if (worker_.joinable()) {
    progress_.cancel = true;
    worker_.join();
  }
  if (hwnd_) ::DestroyWindow(hwnd_);
}

bool Tavr_Rescue::Load(std::vector<std::wstring> roots, std::vector<std::wstring> listed) {
  if (hwnd_ || !Register()) return false;
  const POINT place = Dialog_Place(kWidth, kHeight);
  const HWND hwnd = ::CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT, kClass, kTitle, WS_POPUP | WS_CLIPCHILDREN,
                                      place.x, place.y, kWidth, kHeight, nullptr, nullptr,
                                      ::GetModuleHandleW(nullptr), this);
  if (!hwnd) return false;
  Create_Controls();
  Cmd_Style(hwnd_, true, false);
  if (pic_k_) Pic_Tile(*pic_k_);
  ::SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
  ::SetTimer(hwnd_, kTmr_Progress, kTmr_Progress_Period, nullptr);
  // The walk reads its own copies; the window hears of its end by a message.
  worker_ = std::thread([this, hwnd = hwnd_, roots = std::move(roots), listed = std::move(listed)] {
    result_ = Find_Disguised(roots, listed, &progress_);
    ::PostMessageW(hwnd, kMsg_Walk_Done, 0, 0);
  });
  const POINT at = tavrin::Anim_Point();
  anim_x_ = static_cast<short>(at.x);
  anim_y_ = static_cast<short>(at.y);
  Anim_Open(hwnd_, anim_x_, anim_y_);
  return true;
}

bool Tavr_Rescue::Create_Controls() {
  pic_c_ = Picture_Box::Create(hwnd_, kId_Pic_C, 0, 0, kWidth, kHeight);
  if (!pic_c_) return false;
  pic_c_->On_Resize = [this] { Paint_Band(*pic_c_); };
  Paint_Band(*pic_c_);

  pic_k_ = Picture_Box::Create(pic_c_->Hwnd(), kId_Pic_K, kPic_K_Left, kPic_K_Top, kPic_K_Width - 2,
                               kPic_K_Height - 2, kPanel_Background, true);
  if (pic_k_) {
    Label_Item title;
    title.rect = kTitle_Rect;
    title.text = kText_Searching;
    title.colour = kTitle_Colour;
    lbl_title_ = pic_k_->Add_Label(title);
    Label_Item searched;
    searched.rect = kSearched_Rect;
    searched.text = searched_text_ = Searched_Label(0);
    lbl_searched_ = pic_k_->Add_Label(searched);
    Label_Item found;
    found.rect = kFound_Rect;
    found.text = found_text_ = Found_Label(0);
    lbl_found_ = pic_k_->Add_Label(found);
    Label_Item current;
    current.rect = kCurrent_Rect;
    current.opaque = true;
    current.border = true;
    lbl_current_ = pic_k_->Add_Label(current);
  }
  cmd_can_ = Command::Create(pic_c_->Hwnd(), kId_Cmd_CAN, (kWidth - kCmd_Width) / 2, kCmd_Top, kCmd_Width,
                             kCmd_Height, Button_Design(L"Tavr_Rescue", L"Cmd_CAN"));
  return pic_k_ && cmd_can_;
}

void Tavr_Rescue::Show_Progress() {
  if (!pic_k_) return;
  const std::wstring searched = Searched_Label(progress_.searched.load(std::memory_order_relaxed));
  if (searched != searched_text_) pic_k_->Set_Label_Text(lbl_searched_, searched_text_ = searched);
  const std::wstring found = Found_Label(progress_.found.load(std::memory_order_relaxed));
  if (found != found_text_) pic_k_->Set_Label_Text(lbl_found_, found_text_ = found);
  const std::wstring current = progress_.Current();
  progress_.Want_Current();
  if (current != shown_current_) {
    shown_current_ = current;
    const RECT rc = pic_k_->Label(lbl_current_).rect;
    const int room = static_cast<int>(rc.right - rc.left) - 6;
    Window_Dc screen(nullptr);
    Selected_Object font(screen.Get(), Ui_Font());
    const auto width_of = [&screen](std::wstring_view text) {
      SIZE s{0, 0};
      if (!text.empty()) ::GetTextExtentPoint32W(screen.Get(), text.data(), static_cast<int>(text.size()), &s);
      return static_cast<int>(s.cx);
    };
    current_text_ = Shorten_Middle(current, room, width_of);
    pic_k_->Set_Label_Text(lbl_current_, L" " + current_text_);
  }
}

void Tavr_Rescue::Show_Modal() {
  if (!hwnd_) return;
  // Keys go to the form, which answers Escape whatever the focus.
  Show_Modal_Dialog(hwnd_, hwnd_);
}

void Tavr_Rescue::Cancel() {
  if (unloading_ || progress_.cancel.load()) return;
  progress_.cancel = true;
  if (pic_k_ && lbl_title_ >= 0) pic_k_->Set_Label_Text(lbl_title_, kText_Stopping);
}

void Tavr_Rescue::Finish() {
  if (unloading_) return;
  unloading_ = true;
  if (worker_.joinable()) worker_.join();
  ::KillTimer(hwnd_, kTmr_Progress);
  Show_Progress();
  ::UpdateWindow(hwnd_);
  Anim_Close(hwnd_, anim_x_, anim_y_);
  ::DestroyWindow(hwnd_);
}

LRESULT Tavr_Rescue::Handle_Message(UINT msg, WPARAM wp, LPARAM lp) {
  if (LRESULT painted = 0; Painting_Message(msg, wp, painted)) return painted;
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
      if (wp == kTmr_Progress && !unloading_) Show_Progress();
      return 0;
    case kMsg_Walk_Done:
      Finish();
      return 0;
    case WM_CLOSE:
      Cancel();
      return 0;
    case WM_DESTROY:
      // The controls go with the window; what they showed stays readable.
      pic_c_ = nullptr;
      pic_k_ = nullptr;
      cmd_can_ = nullptr;
      return 0;
    default:
      return Default(msg, wp, lp);
  }
}

size_t Run_Rescue(const Data_Files& files, const std::vector<std::wstring>& roots) {
  Rescue_Result result;
  {
    Tavr_Rescue window;
    if (!window.Load(roots, Listed_Records(files))) return 0;
    window.Show_Modal();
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
  Show_Notice(n + L" 個のﾌｫﾙﾀﾞを一覧に追加しました。" + counts, kMsg_Information);
  return result.found.size();
}

void Rescue_From_Menu(Tavr_Main& form) {
  const std::optional<std::wstring> chosen = form.Browser ? form.Browser(form.Hwnd()) : std::nullopt;
  if (!chosen || chosen->empty()) return;
  const std::optional<std::wstring> root = Rescue_Root(*chosen);
  if (!root) {
    Show_Notice(L"ﾌｫﾙﾀﾞが見つかりません。\r" + *chosen, kMsg_Error);
    return;
  }
  Run_Rescue(form.Files(), {*root});
  // What was added shows at once and releases like any other entry.
  form.Load_FolderList();
}

void Show_Rescue_Menu(Tavr_Main& form, LPARAM at) {
  POINT p{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
  if (at == -1) {
    // From the keyboard: at the list's top-left corner.
    RECT rc{};
    ::GetWindowRect(form.List_Folder(), &rc);
    p = POINT{rc.left + 8, rc.top + 8};
  }
  Unique_Menu menu(::CreatePopupMenu());
  if (!menu || !::AppendMenuW(menu.Get(), MF_STRING, kMenu_Rescue, kRescue_Menu_Item)) return;
  const UINT chosen = static_cast<UINT>(::TrackPopupMenu(menu.Get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN |
                                                                          TPM_TOPALIGN | TPM_NONOTIFY,
                                                         p.x, p.y, 0, form.Hwnd(), nullptr));
  menu.Reset();
  if (chosen == kMenu_Rescue) Rescue_From_Menu(form);
}

}  // namespace tavrin

// The search for disguised folders the list does not know, as the user
// meets it: the search window `Tavr_Rescue` (the walk on a worker thread,
// its progress shown ten times a second, "ｷｬﾝｾﾙ" or Escape to stop), then
// the question whether to add what was found and the notice of the result.
// Reached by the /rescue switch and by List_Folder's right-click menu.
#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/rescue.h"
#include "shared/data_files.h"
#include "skin/form.h"

namespace tavrin {

class Picture_Box;
class Command;
class Tavr_Main;

// `text` cut in its middle, "..." standing for what was left out, so that
// `width_of` of the result is at most `max_width` (as much of both ends as
// fits; the end gets the odd character). `text` itself when it fits.
std::wstring Shorten_Middle(const std::wstring& text, int max_width,
                            const std::function<int(std::wstring_view)>& width_of);

// To a reader the window is a dialog named by its title, its ｷｬﾝｾﾙ focused.
class Tavr_Rescue : public Form<Tavr_Rescue>, private Access_Source {
 public:
  static constexpr const wchar_t* kClass = L"Tavrin.Rescue";
  // The window's text, by which it is found.
  static constexpr const wchar_t* kTitle = L"偽装ﾌｫﾙﾀﾞの検索";
  static constexpr int kId_Pic_C = 100;
  static constexpr int kId_Pic_K = 101;
  static constexpr int kId_Cmd_CAN = 1002;
  static constexpr int kWidth = 400;
  static constexpr int kHeight = 121;
  static constexpr UINT_PTR kTmr_Progress = 1;
  static constexpr UINT kTmr_Progress_Period = 100;
  // A screen reader hears of changed counts and folder at most this often.
  static constexpr DWORD kAnnounce_Interval_Ms = 500;

  Tavr_Rescue() = default;
  ~Tavr_Rescue() override;

  // Creates the hidden window and starts the walk of `roots`; false when the
  // window or the walk's thread could not be made (nothing is walked then).
  bool Load(std::vector<std::wstring> roots, std::vector<std::wstring> listed);
  // Shows the window and waits until the walk has ended and the window gone;
  // a loop left early (WM_QUIT) stops the walk and waits for its end.
  void Show_Modal();
  // Asks the walk to stop, cutting short a file call it is blocked in; the
  // window goes when it has.
  void Cancel();
  // What the walk found; complete once Show_Modal has returned.
  const Rescue_Result& Result() const noexcept { return result_; }
  // True when the walk failed (it ran out of memory): Result() then holds nothing.
  bool Walk_Failed() const noexcept { return walk_failed_; }

  // What the window's tests read.
  Command* Cmd_CAN() const noexcept { return cmd_can_; }
  Picture_Box* Pic_K() const noexcept { return pic_k_; }
  // The counts and the folder as last shown (kept after the window has gone).
  const std::wstring& Searched_Text() const noexcept { return searched_text_; }
  const std::wstring& Found_Text() const noexcept { return found_text_; }
  const std::wstring& Current_Text() const noexcept { return current_text_; }
  int Current_Label() const noexcept { return lbl_current_; }

  void Paint(HDC) const {}
  int Dpi() const noexcept { return dpi_; }

 protected:
  LRESULT Handle_Message(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  static bool Register();
  bool Create_Controls();
  // Places, sizes and fonts of every control for `dpi` (the design scaled).
  void Layout(int dpi) override;
  SIZE Size_At(int dpi, const RECT& work) const override;
  // The controls go with the window; what they showed stays readable.
  void Forget_Controls() override;
  // ｷｬﾝｾﾙ, which Enter and Space press.
  HWND First_Focus() const override;
  Access_Source* Reader_Source() override { return this; }
  long Role(long child) const override { return child == CHILDID_SELF ? ROLE_SYSTEM_DIALOG : 0; }
  std::optional<std::wstring> Name(long) const override { return std::nullopt; }
  void Show_Progress();
  // Announces the labels changed since the last announcement, when the
  // interval has passed (or at once with `now`).
  void Announce_Progress(bool now);
  void Finish();
  void Cut_Blocked_Call();
  void Stop_Walk();
  // The worker thread's whole work; `hwnd` hears of its end.
  void Walk(HWND hwnd, const std::vector<std::wstring>& roots, const std::vector<std::wstring>& listed);

  Picture_Box* pic_c_ = nullptr;
  Picture_Box* pic_k_ = nullptr;
  Command* cmd_can_ = nullptr;
  int lbl_title_ = -1;
  int lbl_searched_ = -1;
  int lbl_found_ = -1;
  int lbl_current_ = -1;
  std::wstring shown_current_;  // the folder last read from the walk, before shortening
  std::wstring searched_text_;
  std::wstring found_text_;
  std::wstring current_text_;
  std::vector<int> unannounced_;  // labels changed since the last announcement
  DWORD last_announce_ = 0;
  bool announced_once_ = false;
  Rescue_Progress progress_;
  Rescue_Result result_;       // written by the walk; read only after the join
  bool walk_failed_ = false;   // likewise
  std::thread worker_;
  std::atomic<HANDLE> worker_handle_{nullptr};  // the walk's thread, for CancelSynchronousIo; closed after the join
  std::atomic<bool> walk_ended_{false};
  short anim_x_ = 0;
  short anim_y_ = 0;
  int dpi_ = 96;
  bool unloading_ = false;
};

// The whole search as the user meets it: the search window over `roots`,
// then the question and the notices; on Yes the found folders are added to
// the list in one rewrite. Returns how many were added. With `form`, nothing
// more is asked or told once that form has gone during the search.
// `on_added` runs once they are in the list, before the notice that says so.
size_t Run_Rescue(const Data_Files& files, const std::vector<std::wstring>& roots, const Tavr_Main* form = nullptr,
                  const std::function<void()>& on_added = {});

// The right-click menu of the main window's List_Folder: its item
// "偽装ﾌｫﾙﾀﾞを探す..." asks for a folder with the form's Browser, searches
// it and refills the list; "すべての偽装を解除..." (greyed while the list is
// empty) releases every listed folder (main_window/tavr_release_all.h). Shown by the form at the list's WM_CONTEXTMENU,
// at screen point `at` (-1: from the keyboard, at the list's corner).
inline constexpr const wchar_t* kRescue_Menu_Item = L"偽装ﾌｫﾙﾀﾞを探す...";
void Show_Rescue_Menu(Tavr_Main& form, LPARAM at);
// What the menu item does (also for tests).
void Rescue_From_Menu(Tavr_Main& form);

}  // namespace tavrin

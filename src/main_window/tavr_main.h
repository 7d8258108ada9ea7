// The main form `Tavr_Main`: its controls, the Cmd button array and its
// state machine, folder browsing, both lists, the link label and the closing
// of the form. The form is created hidden when the program starts and stays
// loaded for the whole run; its load sequence and mode choice are the
// start-up's (startup/startup.h).
#pragma once
#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/history.h"
#include "shared/data_files.h"
#include "shared/handles.h"
#include "skin/form.h"

namespace tavrin {

class Caption_Strip;
class Command;
class Focus_Ring;
enum class Refusal;
class Picture_Box;

// ---------------------------------------------------------------------------
// The window's state machine: every event that changes the buttons, `Path`
// or the history list, and what it does to each of them. The commands run
// their own steps (browse, disguise, release, fills) and then apply their
// event's row; the row is the only place that says what the controls end up as.

enum class Main_Event : std::uint8_t {
  Browse_Accepted,     // Cmd(0), the folder passed every rule
  Browse_Refused,      // Cmd(0), the folder was refused after its message
  Browse_Nothing,      // Cmd(0), cancelled or no file-system path
  Disguise,            // Cmd(1)
  Release,             // Cmd(2)
  History_One,         // Cmd(6) with exactly one existing entry
  History_Other,       // Cmd(6) with none or several
  History_Delete,      // Cmd(7)
  Folder_Selected,     // a selection made in List_Folder
  Rireki_Pick,         // a press in List_Rireki with an entry selected
  Rireki_Press_Empty,  // a press in List_Rireki with nothing selected
  Rireki_Escape,       // Escape in the open List_Rireki
  Password,            // Cmd(5)
};

enum class Path_Change : std::uint8_t { Keep, Set, Empty };
enum class Button_Change : std::uint8_t { Keep, On, Off };
// Cmd(2): Off also leaves List_Folder without a selection.
enum class Release_Change : std::uint8_t { Keep, On, Off_Unselected };
// Cmd(6) and Cmd(7) together.
enum class History_Buttons : std::uint8_t { Keep, By_Count, Off };
enum class Rireki_Change : std::uint8_t { Keep, Refilled_Keep_Visibility, Refilled_Shown, Emptied_Hidden, Hidden };

struct Transition {
  Main_Event event;
  Path_Change path;
  Button_Change cmd1;
  Release_Change cmd2;
  History_Buttons cmd6_7;
  Rireki_Change rireki;
};

inline constexpr Transition kTransitions[] = {
    {Main_Event::Browse_Accepted, Path_Change::Set, Button_Change::On, Release_Change::Keep, History_Buttons::Keep,
     Rireki_Change::Keep},
    {Main_Event::Browse_Refused, Path_Change::Empty, Button_Change::Off, Release_Change::Keep, History_Buttons::Keep,
     Rireki_Change::Keep},
    {Main_Event::Browse_Nothing, Path_Change::Empty, Button_Change::Off, Release_Change::Keep, History_Buttons::Keep,
     Rireki_Change::Keep},
    {Main_Event::Disguise, Path_Change::Empty, Button_Change::Off, Release_Change::Off_Unselected,
     History_Buttons::By_Count, Rireki_Change::Refilled_Keep_Visibility},
    {Main_Event::Release, Path_Change::Keep, Button_Change::Off, Release_Change::Off_Unselected,
     History_Buttons::By_Count, Rireki_Change::Refilled_Keep_Visibility},
    {Main_Event::History_One, Path_Change::Set, Button_Change::On, Release_Change::Keep, History_Buttons::By_Count,
     Rireki_Change::Refilled_Keep_Visibility},
    {Main_Event::History_Other, Path_Change::Keep, Button_Change::Keep, Release_Change::Keep,
     History_Buttons::By_Count, Rireki_Change::Refilled_Shown},
    {Main_Event::History_Delete, Path_Change::Empty, Button_Change::Off, Release_Change::Keep, History_Buttons::Off,
     Rireki_Change::Emptied_Hidden},
    {Main_Event::Folder_Selected, Path_Change::Keep, Button_Change::Keep, Release_Change::On, History_Buttons::Keep,
     Rireki_Change::Keep},
    {Main_Event::Rireki_Pick, Path_Change::Set, Button_Change::On, Release_Change::Keep, History_Buttons::Keep,
     Rireki_Change::Hidden},
    {Main_Event::Rireki_Press_Empty, Path_Change::Keep, Button_Change::Keep, Release_Change::Keep,
     History_Buttons::Keep, Rireki_Change::Hidden},
    {Main_Event::Rireki_Escape, Path_Change::Keep, Button_Change::Keep, Release_Change::Keep, History_Buttons::Keep,
     Rireki_Change::Hidden},
    {Main_Event::Password, Path_Change::Keep, Button_Change::Keep, Release_Change::Keep, History_Buttons::Keep,
     Rireki_Change::Keep},
};
const Transition& Transition_Of(Main_Event event);

// ---------------------------------------------------------------------------
// Shell services the form uses, as plain functions.

// The title shown above the folder tree.
inline constexpr const wchar_t* kBrowse_Title = L"ﾌｫﾙﾀﾞをｸﾘｯｸして選択状態にしてから ＯＫ を押してください";
// Shows the shell's folder browser modal to `owner` (whole namespace, plain
// tree, OK and Cancel) and returns the chosen item's file-system path;
// nullopt on Cancel or for an item without one.
std::optional<std::wstring> Browse_For_Folder(HWND owner);
// Asks the shell to open `address` with the verb "open", shown normally.
void Open_Web_Address(HWND owner, const std::wstring& address);

// ---------------------------------------------------------------------------

// The window stays out of the task bar yet is reached by Alt+Tab: it is
// owned by a hidden top-level window of its own (the task bar shows only
// unowned windows) and is no tool window (the only ones Alt+Tab leaves out).
class Tavr_Main : public Form<Tavr_Main> {
 public:
  static constexpr const wchar_t* kClass = L"Tavrin.Main";
  static constexpr int kWidth = 573;   // width of Pic_C
  static constexpr int kPanel_Height = 397;
  static constexpr int kStrip_Height = 20;
  // The commands of the Cmd array, by index (the button's control id).
  static constexpr int kCmd_Browse = 0;          // ﾌｫﾙﾀﾞの指定
  static constexpr int kCmd_Disguise = 1;        // 偽装の実行
  static constexpr int kCmd_Release = 2;         // 偽装の解除
  static constexpr int kCmd_Exit = 3;            // 終了
  static constexpr int kCmd_Password = 5;        // ﾊﾟｽﾜｰﾄﾞ変更
  static constexpr int kCmd_History = 6;         // 履歴から...
  static constexpr int kCmd_History_Delete = 7;  // 履歴の削除
  static constexpr std::array<int, 7> kCmd_Indices{kCmd_Browse,   kCmd_Disguise, kCmd_Release,       kCmd_Exit,
                                                   kCmd_Password, kCmd_History,  kCmd_History_Delete};
  // Control ids of the list boxes (Cmd(i) has id i) and the other children.
  static constexpr int kId_List_Folder = 100;
  static constexpr int kId_List_Rireki = 101;
  static constexpr int kId_Pic_C = 110;
  static constexpr int kId_Pic_D0 = 111;
  static constexpr int kId_Pic_D1 = 112;
  static constexpr int kId_Strip = 113;
  static constexpr int kId_Pic_Mbl = 114;
  static constexpr int kId_Path_Field = 115;
  // Posted to the form to leave the program once the handler that asked
  // for it (a button's or the exit image's) has returned.
  static constexpr UINT kMsg_Exit = WM_APP + 0x201;
  // Posted to the form to make its controls (Create_Controls) and initialise
  // their buttons, from whatever message loop runs next.
  static constexpr UINT kMsg_Make_Controls = WM_APP + 0x202;
  // Posted by a second start: the window in wParam (this thread's front
  // window) is made the foreground window.
  static constexpr UINT kMsg_Come_Forward = WM_APP + 0x203;

  // Loads the form over the program's files: creates the window, not shown,
  // and its controls unless `controls` is false (see Create_Controls).
  static Tavr_Main* Load(Data_Files files, bool controls = true);
  // The form over the program's files without its window yet: the start
  // makes the window (Make_Window) once the gate is on screen, so that the
  // gate is the process's first window.
  static Tavr_Main* Create(Data_Files files);
  // Creates the form's window, not shown, once; false when it cannot be made.
  bool Make_Window();
  bool Has_Window() const { return hwnd_ != nullptr; }
  // Creates the window's controls, panels, pictures and fonts, once. The
  // start makes them only for the window mode, once the gate is on screen;
  // until then the hidden form works without them.
  void Create_Controls();
  bool Has_Controls() const { return controls_made_; }
  ~Tavr_Main() override;

  // The files every command of the form reads and writes.
  const Data_Files& Files() const { return files_; }

  Command* Cmd(int index) const;
  Picture_Box* Pic_C() const { return pic_c_; }
  Picture_Box* Pic_D(int index) const { return pic_d_[static_cast<size_t>(index)]; }
  Picture_Box* Pic_Mbl() const { return pic_mbl_; }
  // The dpi the window is laid out for: its design scaled by dpi / 96.
  int Dpi() const noexcept { return dpi_; }
  Caption_Strip* Strip() const { return strip_; }
  HWND List_Folder() const { return list_folder_; }
  // The window over `Path` that the keyboard and a screen reader meet.
  HWND Path_Window() const { return path_field_; }
  HWND List_Rireki() const { return list_rireki_; }
  bool Rireki_Visible() const;
  // The caption of the `Path` label.
  const std::wstring& Path() const;
  void Set_Path(std::wstring path);
  // Label indices: `Path` in Pic_D(0), lbl_URL in Pic_C.
  int Path_Label() const { return path_label_; }
  int Url_Label() const { return url_label_; }

  // Drag_On of the caption strip.
  short Drag_On = 0;
  // List_Extent: the horizontal scroll extent of both lists, in pixels.
  int List_Extent = 0;

  // Size, place, list extents, tiles, title plates, lists filled, shown.
  void Prepare_Window();
  // Refills List_Folder from the list file; Cmd(1) and Cmd(2) off.
  void Load_FolderList();
  // Refills List_Rireki from the history file; Cmd(6), Cmd(7) by its count.
  void Load_History();

  // Unloads the form: the window goes at once, off the screen, and then the
  // closing step runs (QueryUnload: a long list takes a while to clean, and
  // the user who asked to leave does not wait on a window that stays).
  // Safe to call more than once.
  void Unload();
  // Runs at every unload, whatever its reason: after the window has gone,
  // or, at the end of the session, with the window still there.
  std::function<void()> On_QueryUnload;
  // Runs after the exit commands (Cmd(3), the exit image, a close request,
  // the end of the session) have unloaded the form: the end of the program.
  std::function<void()> On_End_Program = [] { ::PostQuitMessage(0); };
  // Unload, then the end of the program.
  void Exit_Program();
  // The end of the Windows session: the closing step only, once; the form
  // and whatever is open over it stay until the system ends the process.
  void End_Session();
  // True once the form's window is gone: a command back from a nested loop
  // (a dialog, the browser, the search) then returns at once.
  bool Gone() const { return window_made_ && hwnd_ == nullptr; }

  // The Click event of the Cmd array.
  void Cmd_Click(int index);
  // Applies one row of the state machine; `path` is the caption for rows
  // that set `Path`.
  void Apply(Main_Event event, const std::wstring& path = std::wstring());

  // Cmd(0): the browser, then the check of what it returned.
  void Folder_Browse();
  // The part of Folder_Browse after the browser: `chosen` is its path, or
  // nullopt for Cancel or an item without a file-system path.
  void Check_Chosen_Folder(const std::optional<std::wstring>& chosen);
  // A history record the rules refuse is not offered for a disguise: the
  // refusal is shown instead and Path left empty. True when it was refused;
  // else `record` is put in its canonical form.
  bool Refuse_From_History(std::wstring& record);
  // Hides the open history list; when it has the keyboard, the keyboard
  // goes to `focus_to` first (the first control when that cannot take it).
  void Close_Rireki(HWND focus_to);
  // The folder browser Folder_Browse shows (replaceable for tests).
  std::function<std::optional<std::wstring>(HWND owner)> Browser = &Browse_For_Folder;

  // The reactions of the lists and the link label.
  void List_Folder_Click();
  // A press in List_Rireki (`by_key`: Enter in it). The list closes before
  // a refusal is told.
  void List_Rireki_Mouse_Down(bool by_key = false);
  void Url_Mouse_Down();
  // Opens lbl_URL's address (replaceable for tests).
  std::function<void(HWND owner, const std::wstring& address)> Url_Opener = &Open_Web_Address;

  // The keyboard's way through the window: Tab and Shift+Tab move the focus
  // along Tab_Order(), skipping hidden controls and disabled buttons,
  // wrapping round; the open history list closes unless the focus lands in
  // it. The program's message loop hands every message here first; true
  // when it was such a key and has been handled.
  bool Tab_Key(const MSG& msg);
  // The menu key and Shift+F10 in List_Folder open its menu at the selected
  // entry (else at the list's top left) with the first item selected. The
  // loop hands every message here too; true when it was one of those keys.
  bool Menu_Key(const MSG& msg);
  // A press of the pointer anywhere outside the open history list (and the
  // command that opened it) closes the list. The loop shows it every
  // message; the message goes on as it is.
  void Watch_Press(const MSG& msg);
  // The commands of the disguise panel, its path, the history list, the
  // release list and its command, the password change, the exit.
  std::vector<HWND> Tab_Order() const;
  // The hidden window that owns the form.
  HWND Owner() const noexcept { return owner_.Get(); }

  // Draws the window's own surface (what lies behind the strip and panels).
  void Paint(HDC dc) const;

 protected:
  LRESULT Handle_Message(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  Tavr_Main() = default;
  // Places, sizes, fonts and pictures of every control anew for `dpi` (a
  // move to a monitor of another scale).
  void Layout(int dpi) override;
  SIZE Size_At(int dpi, const RECT& work) const override;
  // The controls are deleted after WM_DESTROY: whatever still runs (a
  // command back from a nested loop) finds none of them (window_base.h).
  void Forget_Controls() override;
  // The first control of the Tab order that takes the focus.
  HWND First_Focus() const override;
  void Set_Icons();
  void Set_List_Extent();
  void Query_Unload();
  bool Set_Cursor(HWND over);
  // A WM_CONTEXTMENU naming `source` at screen point `at` was asked for in List_Folder.
  bool Menu_From_List_Folder(HWND source, LPARAM at) const;
  void Move_Focus(bool backwards);
  // The verdict on a history record, which is put in its canonical form first.
  std::optional<Refusal> History_Verdict(std::wstring& record) const;
  void Tell_History_Refusal(const std::wstring& record, const std::optional<Refusal>& verdict);
  // The list lost the keyboard to `to`: it closes.
  void Rireki_Lost_Focus(HWND to);
  static LRESULT CALLBACK Rireki_Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR data);

  Data_Files files_;
  Picture_Box* pic_c_ = nullptr;
  std::array<Picture_Box*, 2> pic_d_{};
  Picture_Box* pic_mbl_ = nullptr;
  Caption_Strip* strip_ = nullptr;
  std::array<Command*, 8> cmd_{};
  HWND list_folder_ = nullptr;
  HWND list_rireki_ = nullptr;
  // What List_Rireki shows, kept between its refills.
  History_Shown history_shown_;
  HWND path_field_ = nullptr;
  // The focus rings of the Path field, List_Rireki and List_Folder.
  std::array<Focus_Ring*, 3> rings_{};
  int path_label_ = -1;   // label index in Pic_D(0)
  int url_label_ = -1;    // label index in Pic_C
  bool unloading_ = false;
  bool controls_made_ = false;
  bool closed_ = false;  // the closing step has run
  bool window_made_ = false;
  bool custom_pointers_ = false;  // the hand pointer over List_Folder and lbl_URL
  int dpi_ = 96;
  bool prepared_ = false;  // the window preparation has run
  Unique_Window owner_;  // destroyed after the form, which it would take along
};

}  // namespace tavrin

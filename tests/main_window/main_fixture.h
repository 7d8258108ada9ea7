// The real main form, loaded and prepared in this process as window mode
// does it, with real folders on drive C and input posted to its controls.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <cstdlib>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/disguise.h"
#include "main_window/tavr_main.h"
#include "shared/tavr_b.h"
#include "skin/command.h"
#include "skin/frame.h"
#include "skin/picture_box.h"
#include "support/test_support.h"

namespace tavrin::test {

inline const std::wstring kSuffix(kDisguise_Suffix);

// The form as the start-up loads it for window mode; the end of the program
// and the closing step are counted instead of run.
class Main_Form {
 public:
  Main_Form() : Main_Form(true) {}
  explicit Main_Form(bool prepare) {
    form_ = Tavr_Main::Load(Test_Files());
    if (!form_) return;
    Cmd_Style(form_->Hwnd(), true, false);
    ::SetWindowSubclass(form_->Hwnd(), &Count_Clicks, 1, reinterpret_cast<DWORD_PTR>(this));
    form_->On_QueryUnload = [this] { ++query_unloads; };
    form_->On_End_Program = [this] { ++program_ends; };
    if (prepare) Prepare();
  }
  ~Main_Form() {
    delete form_;
    Pump_Messages();
  }
  Main_Form(const Main_Form&) = delete;
  Main_Form& operator=(const Main_Form&) = delete;

  void Prepare() {
    form_->Prepare_Window();
    ::SetForegroundWindow(form_->Hwnd());
    Pump_Messages();
  }
  Tavr_Main* operator->() const { return form_; }
  Tavr_Main& operator*() const { return *form_; }
  explicit operator bool() const { return form_ != nullptr; }

  bool Enabled(int index) const { return form_->Cmd(index)->Enabled(); }
  // A left click in the middle of button `index`, as the mouse sends it:
  // one press, which must raise the button's Click.
  void Click(int index) const {
    const int before = clicks_[index];
    Press(index);
    EXPECT_EQ(clicks_[index], before + 1) << "one press on Cmd(" << index << ") raised no Click";
  }
  // One press and release in the middle of button `index`, whatever comes of it.
  void Press(int index) const {
    Command* button = form_->Cmd(index);
    RECT rc{};
    ::GetClientRect(button->Hwnd(), &rc);
    Post_Click(button->Hwnd(), rc.right / 2, rc.bottom / 2);
    Pump_Messages();
  }
  // Click events the form has received from button `index`.
  int Clicks(int index) const { return clicks_[index]; }
  std::vector<std::wstring> Items(HWND list) const {
    std::vector<std::wstring> items;
    const LRESULT n = ::SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      std::wstring text(static_cast<size_t>(::SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
      text.resize(static_cast<size_t>(::SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()))));
      items.push_back(text);
    }
    return items;
  }
  LRESULT Selected(HWND list) const { return ::SendMessageW(list, LB_GETCURSEL, 0, 0); }
  // The middle of entry `index` of a list, in its client coordinates.
  POINT Item_Centre(HWND list, int index) const {
    RECT rc{};
    ::SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rc));
    return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  }

  int query_unloads = 0;
  int program_ends = 0;

 private:
  static LRESULT CALLBACK Count_Clicks(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR data) {
    if (msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED && Command::From(reinterpret_cast<HWND>(lp)))
      ++reinterpret_cast<Main_Form*>(data)->clicks_[LOWORD(wp)];
    if (msg == WM_NCDESTROY) ::RemoveWindowSubclass(hwnd, &Count_Clicks, id);
    return ::DefSubclassProc(hwnd, msg, wp, lp);
  }
  Tavr_Main* form_ = nullptr;
  mutable std::map<int, int> clicks_;
};

// Counts the message dialogs shown while it lives, noting text and kind and
// what `Path` showed, and closes each one with Enter: the first one, or with
// `every` each one that comes (a question, then its notice).
class Notice_Watch {
 public:
  explicit Notice_Watch(const Tavr_Main& form, bool every = false) : form_(form), every_(every) { Arm(); }
  int count = 0;
  std::wstring text;
  short kind = 0;
  std::wstring path_meanwhile;
  // What the lists showed and whether the history list was open.
  std::vector<std::wstring> folders_meanwhile;
  std::vector<std::wstring> history_meanwhile;
  bool rireki_open_meanwhile = false;

 private:
  static std::vector<std::wstring> Items_Of(HWND list) {
    std::vector<std::wstring> items;
    const LRESULT n = list ? ::SendMessageW(list, LB_GETCOUNT, 0, 0) : 0;
    for (LRESULT i = 0; i < n; ++i) {
      wchar_t text[1024] = {};
      ::SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      items.emplace_back(text);
    }
    return items;
  }
  void Arm() {
    watches_.emplace_back(L"Tavrin.Msg", [this](HWND dialog) {
      if (dialog == last_) {
        Arm();  // the one answered, still closing
        return;
      }
      last_ = dialog;
      if (every_) Arm();
      ++count;
      text = tavr_b::Msg_Text;
      kind = tavr_b::Msg_Kind;
      path_meanwhile = form_.Path();
      folders_meanwhile = Items_Of(form_.List_Folder());
      history_meanwhile = Items_Of(form_.List_Rireki());
      rireki_open_meanwhile = form_.Rireki_Visible();
      Post_Key(dialog, VK_RETURN);
    });
  }
  const Tavr_Main& form_;
  const bool every_;
  HWND last_ = nullptr;
  std::list<Window_Watch> watches_;  // a watch fires once; each fired one stays
};

// The folders every test starts from: C:\5_TavrFL.dat and .his cleared,
// and a fresh folder under C:\tavrin_test.
class Main_Window_Test : public ::testing::Test {
 protected:
  void SetUp() override { Clear_Program_Files(); }
  void TearDown() override { Clear_Program_Files(); }
  Temp_Folder temp;
};

}  // namespace tavrin::test

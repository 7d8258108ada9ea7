#include "main_window/tavr_main.h"

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <vector>

#include "core/disguise.h"
#include "core/folder_guard.h"
#include "core/history.h"
#include "main_window/focus_ring.h"
#include "main_window/path_field.h"
#include "main_window/tavr_release_all.h"
#include "main_window/tavr_rescue.h"
#include "message/tavr_msg.h"
#include "password/pass_henko.h"
#include "shared/codepage.h"
#include "shared/com_scope.h"
#include "shared/dpi.h"
#include "shared/handles.h"
#include "shared/own_path.h"
#include "shared/tavr_b.h"
#include "shared/ui.h"
#include "skin/accessible.h"
#include "skin/command.h"
#include "skin/design.h"
#include "skin/frame.h"
#include "skin/picture_box.h"

namespace tavrin {

namespace {

// Design places of the controls, in twips relative to their container.
struct Twips_Rect {
  int left, top, width, height;
};

RECT Px(const Twips_Rect& t, int dpi) {
  const int x = Twips_To_Px(t.left, dpi);
  const int y = Twips_To_Px(t.top, dpi);
  return RECT{x, y, x + Twips_To_Px(t.width, dpi), y + Twips_To_Px(t.height, dpi)};
}

// Buttons 3 and 5 stand 2 design pixels right of their design places once
// the window is prepared.
constexpr int kCmd_Shift = 2;
// The lists' horizontal extent beyond their width, in design pixels.
constexpr int kList_Extent_Extra = 1600;

void Move_To(HWND child, const RECT& r) {
  if (child)
    ::SetWindowPos(child, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

struct Cmd_Place {
  int index;
  int container;  // 0, 1: Pic_D(i); 2: Pic_C
  Twips_Rect place;
};

constexpr Cmd_Place kCmd_Places[] = {
    {Tavr_Main::kCmd_Browse, 0, {720, 600, 1455, 375}},
    {Tavr_Main::kCmd_History, 0, {2160, 600, 1455, 375}},
    {Tavr_Main::kCmd_History_Delete, 0, {3600, 600, 1455, 375}},
    {Tavr_Main::kCmd_Disguise, 0, {6480, 600, 1455, 375}},
    {Tavr_Main::kCmd_Release, 1, {6480, 2760, 1455, 375}},
    {Tavr_Main::kCmd_Password, 2, {5460, 5340, 1455, 375}},
    {Tavr_Main::kCmd_Exit, 2, {6900, 5340, 1455, 375}},
};

constexpr Twips_Rect kPic_C{0, 300, 8595, 5955};
constexpr Twips_Rect kPic_D[2] = {{180, 180, 8175, 1515}, {180, 1860, 8175, 3315}};
constexpr Twips_Rect kImg_T{120, 120, 1485, 330};
constexpr Twips_Rect kTitle{120, 180, 1485, 255};
constexpr Twips_Rect kPath_Caption[2] = {{120, 1020, 525, 195}, {120, 600, 525, 195}};
constexpr Twips_Rect kPath{720, 1020, 7215, 255};
constexpr Twips_Rect kList_Folder{720, 600, 7215, 2010};
constexpr Twips_Rect kList_Rireki{960, 1500, 7215, 1620};
constexpr Twips_Rect kUrl{180, 5520, 3210, 195};

constexpr COLORREF kTitle_Colour = RGB(64, 0, 64);
constexpr COLORREF kUrl_Colour = RGB(255, 255, 192);
constexpr COLORREF kPanel_Background = RGB(0xC0, 0xC0, 0xC0);
constexpr COLORREF kList_Background = RGB(255, 255, 255);  // the stock white brush
constexpr COLORREF kList_Text = RGB(0, 0, 0);

// A child's window rectangle in its parent's client coordinates.
RECT Rect_Of(HWND child) {
  RECT rc{};
  ::GetWindowRect(child, &rc);
  ::MapWindowPoints(HWND_DESKTOP, ::GetParent(child), reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

std::wstring List_Text(HWND list, LRESULT index) {
  const LRESULT length = ::SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == LB_ERR) return std::wstring();
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const LRESULT got = ::SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(got == LB_ERR ? 0 : static_cast<size_t>(got));
  return text;
}

void Fill_List(HWND list, const std::vector<std::wstring>& items) {
  ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (const auto& item : items) ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  ::SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  ::InvalidateRect(list, nullptr, TRUE);
}

// Fills a sorted list box with `items` already in its order: inserted at
// the end, they are not compared again (an add to a sorted list box compares
// the new text with a dozen or more of those it holds).
void Fill_Presorted(HWND list, const std::vector<std::wstring>& items) {
  ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
  size_t chars = 0;
  for (const auto& item : items) chars += item.size() + 1;
  ::SendMessageW(list, LB_INITSTORAGE, items.size(), static_cast<LPARAM>(chars * sizeof(wchar_t)));
  for (const auto& item : items)
    ::SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(item.c_str()));
  ::SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  ::InvalidateRect(list, nullptr, TRUE);
}

// The failures a command tells while it changes the lists, held until the
// lists have been refilled: the window behind the notice shows the result.
class Told_After_Refill {
 public:
  Tell_Fn Tell() {
    return [this](const std::wstring& text) { texts_.push_back(text); };
  }
  // Shows them in the order told; none once `form` has gone.
  void Show(const Tavr_Main& form) {
    for (const std::wstring& text : texts_) {
      if (form.Gone()) break;
      Show_Error_Notice(text);
    }
    texts_.clear();
  }

 private:
  std::vector<std::wstring> texts_;
};

}  // namespace

const Transition& Transition_Of(Main_Event event) {
  for (const Transition& row : kTransitions)
    if (row.event == event) return row;
  return kTransitions[std::size(kTransitions) - 1];  // Password: changes nothing
}

std::optional<std::wstring> Browse_For_Folder(HWND owner) {
  Com_Scope com;
  wchar_t display_name[260] = {};
  BROWSEINFOW request{};
  request.hwndOwner = owner;
  request.pidlRoot = nullptr;
  request.pszDisplayName = display_name;
  request.lpszTitle = kBrowse_Title;
  request.ulFlags = 0;
  request.lpfn = nullptr;
  request.lParam = 0;
  request.iImage = 0;
  std::unique_ptr<ITEMIDLIST, Id_List_Deleter> chosen(::SHBrowseForFolderW(&request));
  if (!chosen) return std::nullopt;
  wchar_t path[MAX_PATH] = {};
  if (!::SHGetPathFromIDListW(chosen.get(), path)) return std::nullopt;
  return std::wstring(path);
}

void Open_Web_Address(HWND owner, const std::wstring& address) {
  // The shell may hand the address to an extension that needs a
  // single-threaded apartment on the calling thread.
  Com_Scope com;
  ::ShellExecuteW(owner, L"open", address.c_str(), L"", L"", SW_SHOWNORMAL);
}

Tavr_Main* Tavr_Main::Load(Data_Files files, bool controls) {
  Tavr_Main* form = Create(std::move(files));
  if (!form->Make_Window()) {
    delete form;
    return nullptr;
  }
  if (controls) form->Create_Controls();
  return form;
}

Tavr_Main* Tavr_Main::Create(Data_Files files) {
  auto* form = new Tavr_Main();
  form->files_ = std::move(files);
  return form;
}

bool Tavr_Main::Make_Window() {
  if (window_made_) return hwnd_ != nullptr;
  if (!Register_Class(kClass, 0, nullptr, nullptr)) return false;
  // Never shown: it only keeps the form out of the task bar.
  owner_.Reset(::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr));
  if (!::CreateWindowExW(WS_EX_CONTROLPARENT, kClass, L"Tavrin", WS_POPUP | WS_CLIPCHILDREN, 0, 0, kWidth,
                         kPanel_Height + kStrip_Height, owner_.Get(), nullptr, ::GetModuleHandleW(nullptr), this))
    return false;
  window_made_ = true;
  return true;
}

Tavr_Main::~Tavr_Main() {
  if (hwnd_) {
    unloading_ = true;  // the object goes: no closing step from here
    ::DestroyWindow(hwnd_);
  }
}

void Tavr_Main::Create_Controls() {
  if (controls_made_ || !hwnd_) return;
  controls_made_ = true;
  dpi_ = Window_Dpi(hwnd_);
  const int dpi = dpi_;
  strip_ = Caption_Strip::Create(hwnd_, kId_Strip, [hwnd = hwnd_] { ::PostMessageW(hwnd, kMsg_Exit, 0, 0); });
  pic_mbl_ = Create_Texture_Holder(hwnd_, kId_Pic_Mbl);

  const RECT c = Px(kPic_C, dpi);
  pic_c_ = Picture_Box::Create(hwnd_, kId_Pic_C, c.left, c.top, c.right - c.left, c.bottom - c.top);
  if (!pic_c_) return;
  pic_c_->On_Resize = [this] { Paint_Band(*pic_c_); };
  Paint_Band(*pic_c_);

  // The textured panels have a single fixed border inside their design
  // size; the controls they hold are placed in their client area.
  const wchar_t* titles[2] = {L"ﾌｫﾙﾀﾞの偽装", L"偽装の解除"};
  for (int i = 0; i < 2; ++i) {
    const RECT d = Px(kPic_D[i], dpi);
    Picture_Box* panel = Picture_Box::Create(pic_c_->Hwnd(), i == 0 ? kId_Pic_D0 : kId_Pic_D1, d.left, d.top,
                                             d.right - d.left - 2, d.bottom - d.top - 2, kPanel_Background, true);
    pic_d_[static_cast<size_t>(i)] = panel;
    if (!panel) continue;
    panel->Add_Image(Image_Item{Px(kImg_T, dpi), nullptr, true});  // Img_T(i)
    Label_Item title;
    title.rect = Px(kTitle, dpi);
    title.text = titles[i];
    title.colour = kTitle_Colour;
    title.centred = true;
    panel->Add_Label(title);  // lbl(0), lbl(2)
    Label_Item path_caption;
    path_caption.rect = Px(kPath_Caption[i], dpi);
    path_caption.text = L"Path :";
    path_caption.centred = true;
    panel->Add_Label(path_caption);  // lbl(1), lbl(3)
    // The room their texts measure, which the design's labels lack by a pixel.
    panel->Fit_Label(0);
    panel->Fit_Label(1);
  }
  if (pic_d_[0]) {
    Label_Item path;
    path.rect = Px(kPath, dpi);
    path.opaque = true;
    path.background = RGB(255, 255, 255);
    path.border = true;
    path_label_ = pic_d_[0]->Add_Label(path);
    if (Path_Field* field = Path_Field::Create(pic_d_[0]->Hwnd(), kId_Path_Field, Px(kPath, dpi))) {
      path_field_ = field->Hwnd();
      // The field speaks for the label; the panel does not read it again.
      pic_d_[0]->Label(path_label_).announced = false;
    }
  }

  Label_Item url;
  url.text = kWeb_Address;
  url.font = Ui_Font_Underlined_For(dpi);
  url.colour = kUrl_Colour;
  const RECT u = Px(kUrl, dpi);
  url.rect = u;
  url_label_ = pic_c_->Add_Label(url);
  // Sized to its text.
  const SIZE s = pic_c_->Measure_Label(url_label_);
  pic_c_->Label(url_label_).rect = RECT{u.left, u.top, u.left + s.cx, u.top + s.cy};
  pic_c_->On_Label_Mouse_Down = [this](int label, UINT) {
    if (label == url_label_) Url_Mouse_Down();
  };

  for (const auto& p : kCmd_Places) {
    Picture_Box* container = p.container == 2 ? pic_c_ : pic_d_[static_cast<size_t>(p.container)];
    if (!container) continue;
    const RECT r = Px(p.place, dpi);
    cmd_[static_cast<size_t>(p.index)] =
        Command::Create(container->Hwnd(), p.index, r.left, r.top, r.right - r.left, r.bottom - r.top,
                        Button_Design(L"Tavr_Main", L"Cmd(" + std::to_wstring(p.index) + L")"));
  }

  if (pic_d_[1]) {
    const RECT l = Px(kList_Folder, dpi);
    list_folder_ = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"",
                                     WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | LBS_NOTIFY |
                                         LBS_NOINTEGRALHEIGHT,
                                     l.left, l.top, l.right - l.left, l.bottom - l.top, pic_d_[1]->Hwnd(),
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(kId_List_Folder)),
                                     ::GetModuleHandleW(nullptr), nullptr);
  }
  // The history list lies on the form itself, over the Path field and the
  // panels below it, like the list of a combo box.
  const RECT r = Px(kList_Rireki, dpi);
  list_rireki_ = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"",
                                   WS_CHILD | WS_CLIPSIBLINGS | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | LBS_NOTIFY |
                                       LBS_SORT | LBS_NOINTEGRALHEIGHT,
                                   r.left, r.top, r.right - r.left, r.bottom - r.top, hwnd_,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(kId_List_Rireki)),
                                   ::GetModuleHandleW(nullptr), nullptr);
  for (HWND list : {list_folder_, list_rireki_})
    if (list) ::SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(Ui_Font_For(dpi)), FALSE);
  // A reader names a list box by a static window before it; these have none.
  // Nothing of the program's may stand between a list and its fill's adds.
  Name_List_For_Reader(list_folder_, L"偽装の解除");
  Name_List_For_Reader(list_rireki_, L"履歴");
  if (list_rireki_) {
    ::SetWindowSubclass(list_rireki_, &Rireki_Proc, 1, reinterpret_cast<DWORD_PTR>(this));
    ::SetWindowPos(list_rireki_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  // The focus of the Path field and the lists is marked as clearly as the
  // buttons' (their own is a dotted rectangle a pixel wide).
  for (size_t i = 0; i < rings_.size(); ++i) {
    const HWND control = i == 0 ? path_field_ : i == 1 ? list_rireki_ : list_folder_;
    if (control) rings_[i] = Focus_Ring::Create(control);
  }
  // Pic_C covers the strip's last two rows: the strip lies behind every sibling.
  if (strip_) ::SetWindowPos(strip_->Hwnd(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

Command* Tavr_Main::Cmd(int index) const {
  if (index < 0 || index >= static_cast<int>(cmd_.size())) return nullptr;
  return cmd_[static_cast<size_t>(index)];
}

bool Tavr_Main::Rireki_Visible() const {
  return list_rireki_ && (::GetWindowLongW(list_rireki_, GWL_STYLE) & WS_VISIBLE) != 0;
}

const std::wstring& Tavr_Main::Path() const {
  static const std::wstring empty;
  if (!pic_d_[0] || path_label_ < 0) return empty;
  return pic_d_[0]->Label(path_label_).text;
}

void Tavr_Main::Set_Path(std::wstring path) {
  if (pic_d_[0] && path_label_ >= 0) {
    if (path_field_) {
      if (Path_Field* field = Path_Field::From_Hwnd(path_field_)) field->Set_Text(path);
    }
    pic_d_[0]->Set_Label_Text(path_label_, std::move(path));
    ::UpdateWindow(pic_d_[0]->Hwnd());
    if (path_field_) ::UpdateWindow(path_field_);
  }
}

void Tavr_Main::Prepare_Window() {
  // Only a shown window needs its icons; the command-line mode never shows it.
  Set_Icons();
  Drag_On = 0;
  if (strip_) strip_->Set_Drag_On(0);
  // On the monitor of the pointer, at the largest scale up to the monitor's
  // at which the window fits its work area.
  const RECT work = Work_Area_Of(nullptr);
  if (const int dpi = Layout_Dpi_For(work); dpi != dpi_) Layout(dpi);
  const int width = pic_c_ ? pic_c_->Width() : Scale(kWidth, dpi_);
  const int height = (pic_c_ ? pic_c_->Height() : Scale(kPanel_Height, dpi_)) + Scale(kStrip_Height, dpi_);
  // Centred horizontally, at a third of the free height; a window larger
  // than the work area (only ever at the design's own size) starts at its
  // corner (C++ division truncates toward zero, which would put it above
  // the top).
  const POINT place = Keep_Inside(POINT{work.left + (work.right - work.left - width) / 2,
                                        work.top + (work.bottom - work.top - height) / 3},
                                  width, height, work);
  ::SetWindowPos(hwnd_, nullptr, place.x, place.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);

  Set_List_Extent();

  for (Picture_Box* panel : pic_d_) {
    if (!panel) continue;
    if (pic_mbl_)
      Pic_Tile(*panel, *pic_mbl_);
    else
      Pic_Tile(*panel);
  }
  HBITMAP plate = Skin_Bitmap(Skin_Picture::Title_Plate, dpi_);
  for (Picture_Box* panel : pic_d_)
    if (panel) {
      panel->Image(0).bitmap = plate;
      panel->Refresh();
    }
  for (int index : {kCmd_Exit, kCmd_Password}) {
    Command* button = Cmd(index);
    if (!button) continue;
    const RECT rc = Rect_Of(button->Hwnd());
    ::SetWindowPos(button->Hwnd(), nullptr, rc.left + Scale(kCmd_Shift, dpi_), rc.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  prepared_ = true;
  custom_pointers_ = true;
  Load_FolderList();
  Load_History();
  if (list_rireki_) ::ShowWindow(list_rireki_, SW_HIDE);
  Show_Then_Activate(hwnd_);
}

void Tavr_Main::Set_Icons() {
  // The icons of the window's dpi: at 96 dpi the 32 and 16-pixel images.
  const int big_size = Metric_For_Dpi(SM_CXICON, dpi_);
  const int small_size = Metric_For_Dpi(SM_CXSMICON, dpi_);
  if (HICON big = Program_Icon_For(big_size)) ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  if (HICON small = Program_Icon_For(small_size))
    ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

void Tavr_Main::Set_List_Extent() {
  // The design extent, from the list's design width (481 pixels: 1632),
  // scaled like every other length.
  const RECT design = Px(kList_Folder, kDesign_Dpi);
  const int extent = static_cast<int>(std::nearbyint((design.right - design.left) * kDesign_Dpi / 1440.0 + kList_Extent_Extra));
  List_Extent = Scale(extent, dpi_);
  for (HWND list : {list_folder_, list_rireki_})
    if (list) ::SendMessageW(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(List_Extent), 0);
}

SIZE Tavr_Main::Size_At(int dpi, const RECT&) const {
  const RECT c = Px(kPic_C, dpi);
  return SIZE{c.right - c.left, c.bottom - c.top + Scale(kStrip_Height, dpi)};
}

void Tavr_Main::Layout(int dpi) {
  dpi_ = dpi;
  if (strip_) strip_->Set_Dpi(dpi);
  if (pic_mbl_) Fill_Texture_Holder(*pic_mbl_, dpi);
  if (!pic_c_) return;
  const RECT c = Px(kPic_C, dpi);
  pic_c_->Set_Dpi(dpi);
  ::SetWindowPos(pic_c_->Hwnd(), nullptr, c.left, c.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  pic_c_->Resize(c.right - c.left, c.bottom - c.top);
  for (int i = 0; i < 2; ++i) {
    Picture_Box* panel = pic_d_[static_cast<size_t>(i)];
    if (!panel) continue;
    const RECT d = Px(kPic_D[i], dpi);
    panel->Set_Dpi(dpi);
    ::SetWindowPos(panel->Hwnd(), nullptr, d.left, d.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    panel->Resize(d.right - d.left - 2, d.bottom - d.top - 2);
    panel->Image(0).rect = Px(kImg_T, dpi);
    if (panel->Image(0).bitmap) panel->Image(0).bitmap = Skin_Bitmap(Skin_Picture::Title_Plate, dpi);
    panel->Label(0).rect = Px(kTitle, dpi);
    panel->Label(1).rect = Px(kPath_Caption[i], dpi);
    panel->Fit_Label(0);
    panel->Fit_Label(1);
    if (prepared_) {
      if (pic_mbl_)
        Pic_Tile(*panel, *pic_mbl_);
      else
        Pic_Tile(*panel);
    }
  }
  if (pic_d_[0] && path_label_ >= 0) pic_d_[0]->Label(path_label_).rect = Px(kPath, dpi);
  Move_To(path_field_, Px(kPath, dpi));
  if (url_label_ >= 0) {
    const RECT u = Px(kUrl, dpi);
    pic_c_->Label(url_label_).font = Ui_Font_Underlined_For(dpi);
    const SIZE s = pic_c_->Measure_Label(url_label_);
    pic_c_->Label(url_label_).rect = RECT{u.left, u.top, u.left + s.cx, u.top + s.cy};
  }
  for (const auto& p : kCmd_Places) {
    Command* button = Cmd(p.index);
    if (!button) continue;
    RECT r = Px(p.place, dpi);
    if (prepared_ && (p.index == kCmd_Exit || p.index == kCmd_Password)) ::OffsetRect(&r, Scale(kCmd_Shift, dpi), 0);
    button->Set_Dpi(dpi);
    Move_To(button->Hwnd(), r);
  }
  Move_To(list_folder_, Px(kList_Folder, dpi));
  Move_To(list_rireki_, Px(kList_Rireki, dpi));
  for (HWND list : {list_folder_, list_rireki_})
    if (list) ::SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(Ui_Font_For(dpi)), TRUE);
  if (prepared_) {
    Set_List_Extent();
    Set_Icons();
  }
  ::SetWindowPos(hwnd_, nullptr, 0, 0, c.right - c.left, c.bottom - c.top + Scale(kStrip_Height, dpi),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  for (Focus_Ring* ring : rings_)
    if (ring && ::IsWindowVisible(ring->Hwnd())) ring->Follow(dpi);
  ::InvalidateRect(hwnd_, nullptr, TRUE);
}

void Tavr_Main::Load_FolderList() {
  if (list_folder_) Fill_List(list_folder_, Listed_Folders(files_, Show_Error_Notice, Show_Information_Notice));
  if (Command* c = Cmd(kCmd_Disguise)) c->Set_Enabled(false);
  if (Command* c = Cmd(kCmd_Release)) c->Set_Enabled(false);
}

void Tavr_Main::Load_History() {
  LRESULT count = 0;
  if (list_rireki_) {
    // A subclassed list box pays for the subclass at every add (under Wine
    // many times the add itself): the press handler is off while it fills.
    ::RemoveWindowSubclass(list_rireki_, &Rireki_Proc, 1);
    const LCID locale = static_cast<LCID>(::SendMessageW(list_rireki_, LB_GETLOCALE, 0, 0));
    if (const auto& shown = history_shown_.Refill(files_, locale))
      Fill_Presorted(list_rireki_, *shown);
    else
      Fill_List(list_rireki_, Existing_History(files_));
    ::SetWindowSubclass(list_rireki_, &Rireki_Proc, 1, reinterpret_cast<DWORD_PTR>(this));
    count = ::SendMessageW(list_rireki_, LB_GETCOUNT, 0, 0);
  }
  const bool any = count != LB_ERR && count > 0;
  if (Command* c = Cmd(kCmd_History)) c->Set_Enabled(any);
  if (Command* c = Cmd(kCmd_History_Delete)) c->Set_Enabled(any);
}

void Tavr_Main::Query_Unload() {
  closed_ = true;
  if (On_QueryUnload) On_QueryUnload();
}

void Tavr_Main::Unload() {
  if (unloading_ || !hwnd_) return;
  unloading_ = true;
  const bool query = !closed_;
  closed_ = true;
  ::DestroyWindow(hwnd_);
  if (!query) return;
  // The window system takes the window off the screen at its next look at
  // this thread's queue; it is given that look before the closing step.
  ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
  if (On_QueryUnload) On_QueryUnload();
}

void Tavr_Main::End_Session() {
  if (closed_ || unloading_ || !hwnd_) return;
  Query_Unload();
}

void Tavr_Main::Exit_Program() {
  Unload();
  if (On_End_Program) On_End_Program();
}

void Tavr_Main::Apply(Main_Event event, const std::wstring& path) {
  const Transition& row = Transition_Of(event);
  // In the order the commands take their steps: the list's content, the
  // buttons, the list's visibility, and `Path` last.
  if (row.rireki == Rireki_Change::Emptied_Hidden && list_rireki_)
    ::SendMessageW(list_rireki_, LB_RESETCONTENT, 0, 0);
  const auto set = [this](int index, bool on) {
    if (Command* c = Cmd(index)) c->Set_Enabled(on);
  };
  if (row.cmd1 != Button_Change::Keep) set(kCmd_Disguise, row.cmd1 == Button_Change::On);
  if (row.cmd2 == Release_Change::On) set(kCmd_Release, true);
  if (row.cmd2 == Release_Change::Off_Unselected) {
    if (list_folder_) ::SendMessageW(list_folder_, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    set(kCmd_Release, false);
  }
  if (row.cmd6_7 != History_Buttons::Keep) {
    const LRESULT count = list_rireki_ ? ::SendMessageW(list_rireki_, LB_GETCOUNT, 0, 0) : 0;
    const bool on = row.cmd6_7 == History_Buttons::By_Count && count != LB_ERR && count > 0;
    set(kCmd_History, on);
    set(kCmd_History_Delete, on);
  }
  if (list_rireki_) {
    if (row.rireki == Rireki_Change::Refilled_Shown) {
      ::SetWindowPos(list_rireki_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    } else if (row.rireki == Rireki_Change::Emptied_Hidden || row.rireki == Rireki_Change::Hidden) {
      // The keyboard in the list goes back to the command it dropped from.
      const Command* history = Cmd(kCmd_History);
      Close_Rireki(history ? history->Hwnd() : nullptr);
    }
  }
  if (row.path == Path_Change::Set) Set_Path(path);
  if (row.path == Path_Change::Empty) Set_Path(std::wstring());
}

void Tavr_Main::Cmd_Click(int index) {
  // Every file operation of the program opens and closes its file within
  // itself, so no handle is ever left open to be closed here.
  switch (index) {
    case kCmd_Browse:
      Folder_Browse();
      break;
    case kCmd_Disguise: {
      // The history records the folder as the disguise judges it, taken
      // before its name changes.
      const std::wstring path = Path().empty() ? std::wstring() : Canonical_Folder(Path()).path;
      // A refusal, a record or rename that failed is told once the lists
      // are refilled, as they are whatever came of it. A refused folder is
      // not put in the history.
      Told_After_Refill told;
      const bool refused = path.empty() || Disguise_Folder(files_, path, told.Tell()) == Disguise_Result::Refused;
      if (Gone()) return;
      Load_FolderList();
      if (!refused) Add_History(files_, path);
      Load_History();
      Apply(Main_Event::Disguise);
      told.Show(*this);
      break;
    }
    case kCmd_Release: {
      const LRESULT selected = list_folder_ ? ::SendMessageW(list_folder_, LB_GETCURSEL, 0, 0) : LB_ERR;
      Told_After_Refill told;
      if (selected != LB_ERR) Release_Listed(files_, List_Text(list_folder_, selected), told.Tell());
      if (Gone()) return;
      Load_FolderList();
      Load_History();
      Apply(Main_Event::Release);
      told.Show(*this);
      break;
    }
    case kCmd_Exit:
      Exit_Program();
      break;
    case kCmd_Password:
      Show_Pass_Henko(files_.pass);
      if (Gone()) return;
      Apply(Main_Event::Password);
      break;
    case kCmd_History: {
      Load_History();
      const LRESULT count = list_rireki_ ? ::SendMessageW(list_rireki_, LB_GETCOUNT, 0, 0) : 0;
      if (count == 1) {
        std::wstring record = List_Text(list_rireki_, 0);
        if (Refuse_From_History(record)) {
          if (Gone()) return;
          Apply(Main_Event::Browse_Refused);
          break;
        }
        Apply(Main_Event::History_One, record);
        break;
      }
      Apply(Main_Event::History_Other);
      // Opened by a key, the list takes the keyboard on its first entry, as
      // a combo box's list does; opened by the mouse, it waits for a click.
      const Command* button = Cmd(kCmd_History);
      if (button && button->Clicked_By_Key() && count > 0 && Rireki_Visible()) {
        ::SendMessageW(list_rireki_, LB_SETCURSEL, 0, 0);
        Set_Focus(list_rireki_);
      }
      break;
    }
    case kCmd_History_Delete: {
      Told_After_Refill told;
      Delete_History(files_, told.Tell());
      if (Gone()) return;
      Apply(Main_Event::History_Delete);
      told.Show(*this);
      break;
    }
    default:
      break;
  }
}

void Tavr_Main::Folder_Browse() {
  const std::optional<std::wstring> chosen = Browser ? Browser(hwnd_) : std::nullopt;
  // The browser is the form's: a form closed meanwhile took it along.
  if (Gone()) return;
  Check_Chosen_Folder(chosen);
}

void Tavr_Main::Check_Chosen_Folder(const std::optional<std::wstring>& chosen) {
  if (!chosen || chosen->empty()) {
    Apply(Main_Event::Browse_Nothing);
    return;
  }
  // The folder as it will be judged, recorded and renamed.
  const Canonical_Path_Form form = Canonical_Folder(*chosen);
  const std::wstring& path = form.path;
  if (Is_Disguised(path)) {
    // While the notice is up, Path shows the folder's plain path.
    Set_Path(Cut_Before_Marker(path));
    Show_Notice(Refusal_Text(Refusal::Already_Disguised, path), kMsg_Error);
    if (Gone()) return;
    Apply(Main_Event::Browse_Refused);
    return;
  }
  Set_Path(path);
  if (form.fault != Path_Fault::None) {
    Show_Notice(Refusal_Text(Refusal_Of(form.fault), path), kMsg_Error);
    if (Gone()) return;
    Apply(Main_Event::Browse_Refused);
    return;
  }
  // A name the list file's code page cannot hold could never be recorded:
  // told, and refused as the rules refuse.
  if (!Cp932_Can_Hold(path)) {
    Show_Error_Notice(Unrecordable_Path_Text(path));
    if (Gone()) return;
    Apply(Main_Event::Browse_Refused);
    return;
  }
  // A path that cannot be checked ends the browse here, without a message.
  // The shown path was never accepted, so Cmd(1) must not disguise it.
  const std::optional<Refusal> verdict = Check_Window_Rules(Path(), Program_Folder(), files_.folder);
  if (!verdict) {
    if (Command* c = Cmd(kCmd_Disguise)) c->Set_Enabled(false);
    return;
  }
  if (*verdict != Refusal::None) {
    Show_Notice(Refusal_Text(*verdict, Path()), kMsg_Error);
    if (Gone()) return;
    Apply(Main_Event::Browse_Refused);
    return;
  }
  Apply(Main_Event::Browse_Accepted, path);
}

void Tavr_Main::List_Folder_Click() {
  if (list_folder_ && ::SendMessageW(list_folder_, LB_GETCURSEL, 0, 0) != LB_ERR) Apply(Main_Event::Folder_Selected);
}

void Tavr_Main::List_Rireki_Mouse_Down(bool by_key) {
  const LRESULT selected = list_rireki_ ? ::SendMessageW(list_rireki_, LB_GETCURSEL, 0, 0) : LB_ERR;
  if (selected == LB_ERR) {
    Apply(Main_Event::Rireki_Press_Empty);
    return;
  }
  std::wstring record = List_Text(list_rireki_, selected);
  const std::optional<Refusal> verdict = History_Verdict(record);
  const bool refused = !verdict || *verdict != Refusal::None;
  // The list closes before anything is told or shown. The keyboard goes
  // straight to Path after a pick by Enter, else back to 履歴から....
  const Command* history = Cmd(kCmd_History);
  Close_Rireki(by_key && !refused ? path_field_ : history ? history->Hwnd() : nullptr);
  if (refused) {
    Tell_History_Refusal(record, verdict);
    if (Gone()) return;
    Apply(Main_Event::Rireki_Press_Empty);
    Apply(Main_Event::Browse_Refused);
    return;
  }
  Apply(Main_Event::Rireki_Pick, record);
}

std::optional<Refusal> Tavr_Main::History_Verdict(std::wstring& record) const {
  // The history file is the user's to edit, and an older one taken over may
  // hold anything: its records are put in their canonical form and pass the
  // rules a browsed folder passes.
  const Canonical_Path_Form form = Canonical_Folder(record);
  record = form.path;
  if (form.fault != Path_Fault::None) return Refusal_Of(form.fault);
  return Check_Window_Rules(record, Program_Folder(), files_.folder);
}

void Tavr_Main::Tell_History_Refusal(const std::wstring& record, const std::optional<Refusal>& verdict) {
  // A record gone since the fill is not offered either, without a message.
  // `Path` never shows the refused record.
  if (verdict) Show_Notice(Refusal_Text(*verdict, record), kMsg_Error);
}

bool Tavr_Main::Refuse_From_History(std::wstring& record) {
  const std::optional<Refusal> verdict = History_Verdict(record);
  if (verdict && *verdict == Refusal::None) return false;
  Tell_History_Refusal(record, verdict);
  return true;
}

void Tavr_Main::Close_Rireki(HWND focus_to) {
  if (!Rireki_Visible()) return;
  // The keyboard leaves first: a list hidden with the focus would hand it
  // to the form, and a reader would hear the window before the control.
  if (::GetFocus() == list_rireki_) {
    if (!Can_Take_Focus(focus_to) || focus_to == list_rireki_) focus_to = First_Focus();
    if (focus_to != list_rireki_) Set_Focus(focus_to);
  }
  ::ShowWindow(list_rireki_, SW_HIDE);
}

void Tavr_Main::Rireki_Lost_Focus(HWND to) {
  if (!Rireki_Visible()) return;
  ::ShowWindow(list_rireki_, SW_HIDE);
  // Gone to another window (a dialog, another program): when the form is
  // active again the keyboard is back on the command the list dropped from.
  if (!to || !::IsChild(hwnd_, to)) {
    if (Command* c = Cmd(kCmd_History)) Remember_Focus(c->Hwnd());
  }
}

void Tavr_Main::Watch_Press(const MSG& msg) {
  if (msg.message != WM_LBUTTONDOWN && msg.message != WM_RBUTTONDOWN && msg.message != WM_MBUTTONDOWN &&
      msg.message != WM_NCLBUTTONDOWN && msg.message != WM_NCRBUTTONDOWN)
    return;
  if (!Rireki_Visible() || !msg.hwnd) return;
  // A press anywhere but on the open list or on the command that opened it
  // closes the list, as a press outside a combo box's list does.
  if (msg.hwnd == list_rireki_ || ::IsChild(list_rireki_, msg.hwnd)) return;
  if (const Command* history = Cmd(kCmd_History); history && msg.hwnd == history->Hwnd()) return;
  Close_Rireki(nullptr);
}

void Tavr_Main::Url_Mouse_Down() {
  HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  if (Url_Opener && pic_c_ && url_label_ >= 0) Url_Opener(hwnd_, pic_c_->Label(url_label_).text);
  ::SetCursor(previous ? previous : ::LoadCursorW(nullptr, IDC_ARROW));
}

bool Tavr_Main::Set_Cursor(HWND over) {
  if (!custom_pointers_) return false;
  HCURSOR hand = Hand_Cursor();
  if (!hand) return false;
  if (over && over == list_folder_) {
    ::SetCursor(hand);
    return true;
  }
  if (pic_c_ && over == pic_c_->Hwnd() && url_label_ >= 0) {
    POINT p{};
    if (!::GetCursorPos(&p) || !::ScreenToClient(over, &p)) return false;
    const RECT rc = pic_c_->Label(url_label_).rect;
    if (::PtInRect(&rc, p)) {
      ::SetCursor(hand);
      return true;
    }
  }
  return false;
}

bool Tavr_Main::Menu_From_List_Folder(HWND source, LPARAM at) const {
  if (!list_folder_ || !source) return false;
  if (source == list_folder_) return true;
  // Wine hands the message up naming the window that passed it on (the
  // list's panels), where Windows names the list: then where it was asked.
  if (!::IsChild(source, list_folder_)) return false;
  if (at == -1) return ::GetFocus() == list_folder_;
  RECT rc{};
  const POINT p{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
  return ::GetWindowRect(list_folder_, &rc) && ::PtInRect(&rc, p);
}

LRESULT CALLBACK Tavr_Main::Rireki_Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR data) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      // The list box takes the press first (a left press on an entry selects
      // it); the form's reaction follows.
      const LRESULT result = ::DefSubclassProc(hwnd, msg, wp, lp);
      auto* self = reinterpret_cast<Tavr_Main*>(data);
      try {
        self->List_Rireki_Mouse_Down();
      } catch (...) {
        // Nothing may leave a window procedure.
      }
      return result;
    }
    case WM_KEYDOWN:
      // Enter picks from the list as a press does; the keyboard then goes
      // back where the list dropped from.
      if (wp == VK_RETURN) {
        auto* self = reinterpret_cast<Tavr_Main*>(data);
        try {
          self->List_Rireki_Mouse_Down(true);
        } catch (...) {
          // Nothing may leave a window procedure.
        }
        return 0;
      }
      // Escape closes the list without a pick; the keyboard goes back to
      // 履歴から....
      if (wp == VK_ESCAPE) {
        auto* self = reinterpret_cast<Tavr_Main*>(data);
        try {
          self->Apply(Main_Event::Rireki_Escape);
        } catch (...) {
          // Nothing may leave a window procedure.
        }
        return 0;
      }
      return ::DefSubclassProc(hwnd, msg, wp, lp);
    case WM_KILLFOCUS: {
      const LRESULT result = ::DefSubclassProc(hwnd, msg, wp, lp);
      try {
        reinterpret_cast<Tavr_Main*>(data)->Rireki_Lost_Focus(reinterpret_cast<HWND>(wp));
      } catch (...) {
        // Nothing may leave a window procedure.
      }
      return result;
    }
    case WM_NCDESTROY:
      ::RemoveWindowSubclass(hwnd, &Rireki_Proc, id);
      return ::DefSubclassProc(hwnd, msg, wp, lp);
    default:
      return ::DefSubclassProc(hwnd, msg, wp, lp);
  }
}

std::vector<HWND> Tavr_Main::Tab_Order() const {
  std::vector<HWND> order;
  const auto add = [&order](HWND hwnd) {
    if (hwnd) order.push_back(hwnd);
  };
  const auto add_cmd = [this, &add](int index) {
    if (Command* c = Cmd(index)) add(c->Hwnd());
  };
  for (int index : {kCmd_Browse, kCmd_History, kCmd_History_Delete, kCmd_Disguise}) add_cmd(index);
  add(path_field_);
  add(list_rireki_);
  add(list_folder_);
  for (int index : {kCmd_Release, kCmd_Password, kCmd_Exit}) add_cmd(index);
  return order;
}

void Tavr_Main::Move_Focus(bool backwards) {
  const std::vector<HWND> order = Tab_Order();
  if (order.empty()) return;
  const HWND focus = ::GetFocus();
  const auto n = static_cast<long>(order.size());
  long at = -1;
  for (long i = 0; i < n; ++i)
    if (order[static_cast<size_t>(i)] == focus) at = i;
  // From nowhere in the order, Tab starts at the first control and
  // Shift+Tab at the last.
  if (at < 0) at = backwards ? 0 : n - 1;
  for (long step = 1; step <= n; ++step) {
    const long i = ((at + (backwards ? -step : step)) % n + n) % n;
    const HWND next = order[static_cast<size_t>(i)];
    if (Can_Take_Focus(next)) {
      Set_Focus(next);
      return;
    }
  }
}

bool Tavr_Main::Menu_Key(const MSG& msg) {
  if (!list_folder_ || msg.hwnd != list_folder_) return false;
  const bool shift = ::GetKeyState(VK_SHIFT) < 0;
  const bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
  const bool up = msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP;
  if (msg.wParam == VK_APPS && (down || up)) {
    // Opened at the press; the release, which would ask the list's default
    // handling for a second menu, is dropped.
    if (down && !(msg.lParam & (1L << 30))) Show_Rescue_Menu(*this, -1);
    return true;
  }
  if (msg.wParam == VK_F10 && shift && down) {
    Show_Rescue_Menu(*this, -1);
    return true;
  }
  return false;
}

bool Tavr_Main::Tab_Key(const MSG& msg) {
  if (msg.message != WM_KEYDOWN || msg.wParam != VK_TAB || !hwnd_) return false;
  if (msg.hwnd != hwnd_ && !::IsChild(hwnd_, msg.hwnd)) return false;
  // Ctrl+Tab and Alt+Tab are not the window's.
  if (::GetKeyState(VK_CONTROL) < 0 || ::GetKeyState(VK_MENU) < 0) return false;
  Move_Focus(::GetKeyState(VK_SHIFT) < 0);
  // Tabbed away from the open history list, or past it: it closes.
  if (::GetFocus() != list_rireki_) Close_Rireki(nullptr);
  return true;
}

void Tavr_Main::Paint(HDC dc) const {
  // Everything is covered by the strip and Pic_C; fill in the strip's colour
  // should either be missing.
  RECT rc{};
  ::GetClientRect(hwnd_, &rc);
  Unique_Brush brush(::CreateSolidBrush(RGB(0x28, 0x20, 0x50)));
  ::FillRect(dc, &rc, brush.Get());
}

HWND Tavr_Main::First_Focus() const {
  for (HWND control : Tab_Order())
    if (Can_Take_Focus(control)) return control;
  return nullptr;
}

void Tavr_Main::Forget_Controls() {
  pic_c_ = nullptr;
  pic_d_ = {};
  pic_mbl_ = nullptr;
  strip_ = nullptr;
  cmd_ = {};
  rings_ = {};
  // The lists' names for a reader go before the lists do.
  Unname_List(list_folder_);
  Unname_List(list_rireki_);
  list_folder_ = nullptr;
  list_rireki_ = nullptr;
  custom_pointers_ = false;
}

LRESULT Tavr_Main::Handle_Message(UINT msg, WPARAM wp, LPARAM lp) {
  if (LRESULT painted = 0; Painting_Message(msg, wp, painted)) return painted;
  if (LRESULT result = 0; Form_Message(msg, wp, lp, result)) return result;
  switch (msg) {
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      const int code = HIWORD(wp);
      const HWND from = reinterpret_cast<HWND>(lp);
      if (code == BN_CLICKED && from && id >= 0 && id < static_cast<int>(cmd_.size()) &&
          cmd_[static_cast<size_t>(id)] && cmd_[static_cast<size_t>(id)]->Hwnd() == from) {
        // Leaving destroys the button that is still raising its Click:
        // it waits until that has returned.
        if (id == kCmd_Exit)
          ::PostMessageW(hwnd_, kMsg_Exit, 0, 0);
        else
          Cmd_Click(id);
        return 0;
      }
      if (from && from == list_folder_ && code == LBN_SELCHANGE) {
        List_Folder_Click();
        return 0;
      }
      // The Path field tells of its focus as an edit control does.
      const bool gained = code == (from == path_field_ ? EN_SETFOCUS : LBN_SETFOCUS);
      const bool lost = code == (from == path_field_ ? EN_KILLFOCUS : LBN_KILLFOCUS);
      if (from && (gained || lost)) {
        for (Focus_Ring* ring : rings_)
          if (ring && ring->Control() == from) ring->Show(gained, dpi_);
        return 0;
      }
      return 0;
    }
    case WM_CTLCOLORLISTBOX: {
      // Both lists are white with black text whatever the system's window colours.
      const HWND list = reinterpret_cast<HWND>(lp);
      if (list && (list == list_folder_ || list == list_rireki_)) {
        const HDC dc = reinterpret_cast<HDC>(wp);
        ::SetTextColor(dc, kList_Text);
        ::SetBkColor(dc, kList_Background);
        return reinterpret_cast<LRESULT>(::GetStockObject(WHITE_BRUSH));
      }
      return Default(msg, wp, lp);
    }
    case WM_CONTEXTMENU:
      // A right click on List_Folder (or the menu key in it) reaches the form
      // through the list's own default handling; the list is not subclassed,
      // which would slow every add of its fill.
      if (Menu_From_List_Folder(reinterpret_cast<HWND>(wp), lp)) {
        Show_Rescue_Menu(*this, lp);
        return 0;
      }
      return Default(msg, wp, lp);
    case WM_SETCURSOR:
      if (Set_Cursor(reinterpret_cast<HWND>(wp))) return TRUE;
      return Default(msg, wp, lp);
    case WM_NEXTDLGCTL:
      // A button that disabled itself with the focus asks for the next
      // control (wParam 0) or the previous one; a handle (lParam TRUE) is
      // focused as it is.
      if (LOWORD(lp))
        Set_Focus(reinterpret_cast<HWND>(wp));
      else
        Move_Focus(wp != 0);
      return 0;
    case kMsg_Exit:
      Exit_Program();
      return 0;
    case kMsg_Come_Forward: {
      const HWND front = reinterpret_cast<HWND>(wp);
      DWORD pid = 0;
      if (front && ::GetWindowThreadProcessId(front, &pid) == ::GetCurrentThreadId() && ::IsWindowVisible(front)) {
        // Already foreground for the system, the call alone changes nothing:
        // the activation is made anew so that the window gets the keyboard.
        ::SetForegroundWindow(::GetDesktopWindow());
        ::SetForegroundWindow(front);
      }
      return 0;
    }
    case kMsg_Make_Controls:
      // The gate is on screen and waits for the password: the guard's
      // look-up is made meanwhile, off this thread, for the first release.
      Prepare_Guard(Program_Folder(), files_.folder);
      if (!controls_made_) {
        Create_Controls();
        Cmd_Style(hwnd_, true, true);
      }
      return 0;
    case WM_CLOSE:
      Exit_Program();
      return 0;
    case WM_QUERYENDSESSION:
      // The closing is never refused; it runs when the end is certain.
      return TRUE;
    case WM_ENDSESSION:
      // The process may be ended as soon as this returns: the closing step
      // runs now, and only it. A dialog or the folder browser may be open
      // over the form, its command waiting in a nested loop for it to
      // return; the form stays, so that nothing of it goes under that
      // command, and Windows ends the process (no DestroyWindow and no
      // PostQuitMessage are needed at the end of a session).
      if (wp) End_Session();
      return 0;
    default:
      return Default(msg, wp, lp);
  }
}

}  // namespace tavrin

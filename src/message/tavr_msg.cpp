#include "message/tavr_msg.h"

#include "shared/dpi.h"
#include "shared/tavr_b.h"
#include "shared/ui.h"
#include "skin/command.h"
#include "skin/design.h"
#include "skin/frame.h"
#include "skin/picture_box.h"

namespace tavrin {

namespace {

// Design places of the controls, pixels.
constexpr int kImg_Left = 8, kImg_Top = 8, kImg_Size = 32;
constexpr int kLbl_Left = 48, kLbl_Top = 12;
constexpr int kLbl_Right_Margin = 12;
constexpr int kCmd_OK_Left = 52, kCmd_CAN_Left = 148, kCmd_Top = 56;
constexpr int kCmd_Width = 97, kCmd_Height = 25;
constexpr COLORREF kLbl_Colour = RGB(0xFF, 0xFF, 0xC0);  // &H00C0FFFF&
constexpr COLORREF kPanel_Grey = RGB(0x80, 0x80, 0x80);
constexpr UINT kMsg_Unload = WM_APP + 1;

void Move_Button(Command* button, int left, int top) {
  if (button) ::SetWindowPos(button->Hwnd(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The widest the label may be in `work`: the dialog, its margins included,
// no wider than the work area (never narrower than its design room).
int Wrap_Width(int dpi, const RECT& work) {
  const int margins = Scale(kLbl_Left, dpi) + Scale(kLbl_Right_Margin, dpi);
  const int room = static_cast<int>(work.right - work.left) - margins;
  const int design_room = Scale(Tavr_Msg::kMin_Width, dpi) - margins;
  return room > design_room ? room : design_room;
}

}  // namespace

bool Tavr_Msg::Register() { return Register_Class(kClass, 0, nullptr, nullptr); }

Tavr_Msg::~Tavr_Msg() {
  // Only reached with a live window when the modal loop was left by WM_QUIT.
  if (hwnd_) ::DestroyWindow(hwnd_);
}

HBITMAP Tavr_Msg::Icon() const noexcept {
  if (!pic_c_ || img_0_ < 0) return nullptr;
  return pic_c_->Image(img_0_).bitmap;
}

bool Tavr_Msg::Load() {
  if (hwnd_ || !Register()) return false;
  // No owner: the dialog stands on its own, kept out of the task bar as a
  // tool window. The text names the window, though no caption is drawn.
  const HWND hwnd = ::CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT, kClass, tavr_b::Msg_Text.c_str(),
                                      WS_POPUP | WS_CLIPCHILDREN, 0, 0, kMin_Width, kHeight, nullptr, nullptr,
                                      ::GetModuleHandleW(nullptr), this);
  if (!hwnd) return false;
  // The largest scale up to the monitor's at which it fits where it opens.
  dpi_ = Layout_Dpi_For(Work_Area_Of(Opening_Window()));
  Create_Controls();
  Run_Load_Steps();
  return true;
}

bool Tavr_Msg::Create_Controls() {
  pic_c_ = Picture_Box::Create(hwnd_, kId_Pic_C, 0, 0, Scale(kMin_Width, dpi_), Scale(kHeight, dpi_), kPanel_Grey);
  if (!pic_c_) return false;
  pic_c_->On_Resize = [this] { Paint_Band(*pic_c_); };
  Paint_Band(*pic_c_);

  // Places, sizes and the label's font are the layout's (the load's steps).
  img_0_ = pic_c_->Add_Image(Image_Item{});
  Label_Item lbl;
  lbl.colour = kLbl_Colour;
  lbl.announced = false;  // the dialog reads it as its static text
  lbl_msg_ = pic_c_->Add_Label(lbl);

  const HWND panel = pic_c_->Hwnd();
  const int w = Scale(kCmd_Width, dpi_), h = Scale(kCmd_Height, dpi_);
  cmd_ok_ = Command::Create(panel, kId_Cmd_OK, Scale(kCmd_OK_Left, dpi_), Scale(kCmd_Top, dpi_), w, h,
                            Button_Design(L"Tavr_Msg", L"Cmd_OK"));
  cmd_can_ = Command::Create(panel, kId_Cmd_CAN, Scale(kCmd_CAN_Left, dpi_), Scale(kCmd_Top, dpi_), w, h,
                             Button_Design(L"Tavr_Msg", L"Cmd_CAN"));
  if (cmd_ok_) cmd_ok_->Set_Default_Role(Default_Role::Designated);
  if (cmd_can_) cmd_can_->Set_Default_Role(Default_Role::When_Focused);
  return cmd_ok_ && cmd_can_;
}

void Tavr_Msg::Run_Load_Steps() {
  // 1. Buttons start hover tracking before anything else.
  Cmd_Style(hwnd_, true, false);

  // 2 to 5 and 7: icon, label, sizes and buttons for the window's dpi; the
  //    place (6) comes between the sizes and the buttons.
  Layout(dpi_);

  // 8. Topmost, without moving, sizing or activating.
  ::SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);

  // 9. The pointer's place is where the dialog grows from and shrinks back to.
  const POINT point = tavrin::Anim_Point();
  anim_x_ = static_cast<short>(point.x);
  anim_y_ = static_cast<short>(point.y);
  Anim_Open(hwnd_, anim_x_, anim_y_);
}

void Tavr_Msg::Layout(int dpi) {
  const short kind = tavr_b::Msg_Kind;
  const bool loading = !::IsWindowVisible(hwnd_) && !unloading_;
  dpi_ = dpi;
  if (pic_c_) pic_c_->Set_Dpi(dpi);
  for (Command* button : {cmd_ok_, cmd_can_})
    if (button) button->Set_Dpi(dpi);

  // 2. The icon of the kind; kind 0 is Img(0) itself (empty), other kinds
  //    name no picture and leave it empty. Only the kind shown is fetched:
  //    away from 96 dpi each icon is drawn for the dpi at its first showing.
  constexpr Skin_Picture kIcons[] = {Skin_Picture::Icon_Error, Skin_Picture::Icon_Warning,
                                     Skin_Picture::Icon_Information, Skin_Picture::Icon_Question};
  if (kind >= 1 && kind <= 4) img_[static_cast<size_t>(kind)] = Skin_Bitmap(kIcons[kind - 1], dpi);
  if (pic_c_ && img_0_ >= 0) {
    pic_c_->Image(img_0_).rect = Scale(RECT{kImg_Left, kImg_Top, kImg_Left + kImg_Size, kImg_Top + kImg_Size}, dpi);
    if (kind >= 0 && kind < static_cast<short>(img_.size()))
      pic_c_->Image(img_0_).bitmap = kind == 0 ? pic_c_->Image(img_0_).bitmap : img_[static_cast<size_t>(kind)];
  }

  // 3. The label takes the text and sizes itself to it, its lines broken
  //    where they would pass the width the work area leaves it. The work
  //    area is the monitor's of the window it opens over (its own once
  //    shown).
  const RECT work = Work_Area_Of(loading ? Opening_Window() : hwnd_);
  const Shape shape = Shape_At(dpi, work);
  const int lbl_left = Scale(kLbl_Left, dpi), lbl_top = Scale(kLbl_Top, dpi);
  label_size_ = shape.label;
  if (pic_c_ && lbl_msg_ >= 0) {
    Label_Item& label = pic_c_->Label(lbl_msg_);
    label.font = Ui_Font_For(dpi);
    label.wrap_width = shape.wrap_width;
    pic_c_->Set_Label_Text(lbl_msg_, tavr_b::Msg_Text);
    label_size_ = pic_c_->Measure_Label(lbl_msg_);
    pic_c_->Label(lbl_msg_).rect = RECT{lbl_left, lbl_top, lbl_left + label_size_.cx, lbl_top + label_size_.cy};
  }

  // 4. The panel widens to the label; the text's lines past three make it
  //    taller (Shape_At).
  const int width = shape.size.cx, height = shape.size.cy, extra = shape.extra;
  const int cmd_top = Scale(kCmd_Top, dpi);
  if (pic_c_) pic_c_->Resize(width, height);

  // 5. The window takes the panel's size.
  ::SetWindowPos(hwnd_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  // 6. Centred, a third down, in that work area; a window wider than it
  //    starts at its left edge.
  const int screen_width = work.right - work.left;
  if (loading) {
    const POINT place = Dialog_Place(width, height, work);
    ::SetWindowPos(hwnd_, nullptr, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  // 7. Buttons centred while the screen holds the whole dialog; otherwise
  //    they keep their design places, which stay on the screen.
  const bool screen_wider = screen_width > width;
  const int button_top = cmd_top + extra;
  const int ok_design = Scale(kCmd_OK_Left, dpi);
  if (kind == kMsg_Question) {
    const int ok_left = screen_wider ? (width - Scale(195, dpi)) / 2 : ok_design;
    Move_Button(cmd_ok_, ok_left, button_top);
    Move_Button(cmd_can_, ok_left + Scale(100, dpi), button_top);
    if (cmd_ok_) cmd_ok_->Set_Caption(L"Yes");
  } else {
    Move_Button(cmd_ok_, screen_wider ? (width - Scale(95, dpi)) / 2 : ok_design, button_top);
    if (cmd_can_) ::ShowWindow(cmd_can_->Hwnd(), SW_HIDE);
  }
  for (Command* button : {cmd_ok_, cmd_can_})
    if (button)
      ::SetWindowPos(button->Hwnd(), nullptr, 0, 0, Scale(kCmd_Width, dpi), Scale(kCmd_Height, dpi),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

Tavr_Msg::Shape Tavr_Msg::Shape_At(int dpi, const RECT& work) {
  Shape shape;
  shape.wrap_width = Wrap_Width(dpi, work);
  const Text_Extent text = Measure_Text(Ui_Font_For(dpi), tavr_b::Msg_Text, shape.wrap_width);
  shape.label = text.size;
  const int lbl_left = Scale(kLbl_Left, dpi), lbl_top = Scale(kLbl_Top, dpi);
  int width = text.size.cx + lbl_left + Scale(kLbl_Right_Margin, dpi);
  if (width < Scale(kMin_Width, dpi)) width = Scale(kMin_Width, dpi);
  // The design height holds three lines; each further line makes the
  // dialog taller by a line, the buttons staying below the text.
  const int line_height = text.lines > 0 ? text.size.cy / text.lines : 0;
  int extra = text.lines > kDesign_Lines ? (text.lines - kDesign_Lines) * line_height : 0;
  const int cmd_top = Scale(kCmd_Top, dpi);
  if (lbl_top + text.size.cy > cmd_top + extra) extra = lbl_top + text.size.cy - cmd_top;
  shape.extra = extra;
  shape.size = SIZE{width, Scale(kHeight, dpi) + extra};
  return shape;
}

SIZE Tavr_Msg::Size_At(int dpi, const RECT& work) const { return Shape_At(dpi, work).size; }

void Tavr_Msg::Show_Modal() {
  if (!hwnd_) return;
  // The focus on the default button; the form sees Enter and Escape first
  // whatever the focus.
  Show_Modal_Dialog(hwnd_, First_Focus());
}

HWND Tavr_Msg::First_Focus() const { return cmd_ok_ ? cmd_ok_->Hwnd() : nullptr; }

void Tavr_Msg::Forget_Controls() {
  pic_c_ = nullptr;
  cmd_ok_ = nullptr;
  cmd_can_ = nullptr;
}

long Tavr_Msg::Role(long child) const { return child == CHILDID_SELF ? ROLE_SYSTEM_DIALOG : ROLE_SYSTEM_STATICTEXT; }

std::optional<std::wstring> Tavr_Msg::Name(long child) const {
  if (child == CHILDID_SELF) return std::wstring(L"Tavrin");
  // A reader reads each line; the dialog breaks them at CR alone.
  if (!pic_c_ || lbl_msg_ < 0) return std::nullopt;
  std::wstring text = pic_c_->Label(lbl_msg_).text;
  for (size_t at = text.find(L'\r'); at != std::wstring::npos; at = text.find(L'\r', at + 2)) {
    if (at + 1 < text.size() && text[at + 1] == L'\n') continue;
    text.insert(at + 1, 1, L'\n');
  }
  return text;
}

RECT Tavr_Msg::Part_Rect(long) const {
  if (!pic_c_ || lbl_msg_ < 0) return RECT{};
  // Pic_C lies at the form's origin: its places are the form's.
  return pic_c_->Label(lbl_msg_).rect;
}

void Tavr_Msg::Unload() {
  if (!hwnd_ || unloading_) return;
  unloading_ = true;
  Anim_Close(hwnd_, anim_x_, anim_y_);
  ::DestroyWindow(hwnd_);
}

bool Tavr_Msg::Key_Down(WPARAM key) {
  switch (key) {
    case VK_RETURN:
      // Enter presses the button that has the focus (いいえ answers No);
      // the default, OK or Yes, only when none has it.
      if (Focused_Button(hwnd_)) return false;
      tavr_b::Msg_Answer = true;
      Unload();
      return true;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      return Arrow_Between(key, {cmd_ok_, cmd_can_});
    case VK_ESCAPE:
      Unload();
      return true;
    default:
      return false;
  }
}

LRESULT Tavr_Msg::Handle_Message(UINT msg, WPARAM wp, LPARAM lp) {
  if (LRESULT painted = 0; Painting_Message(msg, wp, painted)) return painted;
  if (LRESULT result = 0; Form_Message(msg, wp, lp, result)) return result;
  switch (msg) {
    case kMsg_Key_Preview:
      return Key_Down(wp) ? 1 : 0;
    case WM_COMMAND:
      // The unload waits until the button has finished raising its Click:
      // destroying it inside its own mouse handler would pull the button
      // away under its feet.
      if (HIWORD(wp) == BN_CLICKED && !unloading_) {
        if (LOWORD(wp) == kId_Cmd_OK) {
          tavr_b::Msg_Answer = true;
          ::PostMessageW(hwnd_, kMsg_Unload, 0, 0);
        } else if (LOWORD(wp) == kId_Cmd_CAN) {
          ::PostMessageW(hwnd_, kMsg_Unload, 0, 0);
        }
      }
      return 0;
    case kMsg_Unload:
      Unload();
      return 0;
    case WM_SIZE:
      // The form's Resize: the band on the panel.
      if (pic_c_) Paint_Band(*pic_c_);
      return 0;
    case WM_CLOSE:
      Unload();
      return 0;
    default:
      return Default(msg, wp, lp);
  }
}

void Show_Tavr_Msg() {
  Tavr_Msg dialog;
  if (!dialog.Load()) return;
  dialog.Show_Modal();
}

void Show_Notice(const std::wstring& text, short kind) {
  tavr_b::Msg_Text = text;
  tavr_b::Msg_Kind = kind;
  Show_Tavr_Msg();
}

void Show_Error_Notice(const std::wstring& text) { Show_Notice(text, kMsg_Error); }

bool Ask_Question(const std::wstring& text) {
  tavr_b::Msg_Text = text;
  tavr_b::Msg_Kind = kMsg_Question;
  tavr_b::Msg_Answer = false;
  Show_Tavr_Msg();
  return tavr_b::Msg_Answer;
}

}  // namespace tavrin

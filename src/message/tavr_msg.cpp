#include "message/tavr_msg.h"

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

void Move_Button(Command* button, int left) {
  if (button) ::SetWindowPos(button->Hwnd(), nullptr, left, kCmd_Top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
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
  Create_Controls();
  Run_Load_Steps();
  return true;
}

bool Tavr_Msg::Create_Controls() {
  img_[1] = Skin_Bitmap(Skin_Picture::Icon_Error);
  img_[2] = Skin_Bitmap(Skin_Picture::Icon_Warning);
  img_[3] = Skin_Bitmap(Skin_Picture::Icon_Information);
  img_[4] = Skin_Bitmap(Skin_Picture::Icon_Question);

  pic_c_ = Picture_Box::Create(hwnd_, kId_Pic_C, 0, 0, kMin_Width, kHeight, kPanel_Grey);
  if (!pic_c_) return false;
  pic_c_->On_Resize = [this] { Paint_Band(*pic_c_); };
  Paint_Band(*pic_c_);

  Image_Item img0;
  img0.rect = RECT{kImg_Left, kImg_Top, kImg_Left + kImg_Size, kImg_Top + kImg_Size};
  img_0_ = pic_c_->Add_Image(img0);

  Label_Item lbl;
  lbl.rect = RECT{kLbl_Left, kLbl_Top, kLbl_Left, kLbl_Top};
  lbl.colour = kLbl_Colour;
  lbl.font = Ui_Font();
  lbl_msg_ = pic_c_->Add_Label(lbl);

  const HWND panel = pic_c_->Hwnd();
  cmd_ok_ = Command::Create(panel, kId_Cmd_OK, kCmd_OK_Left, kCmd_Top, kCmd_Width, kCmd_Height,
                            Button_Design(L"Tavr_Msg", L"Cmd_OK"));
  cmd_can_ = Command::Create(panel, kId_Cmd_CAN, kCmd_CAN_Left, kCmd_Top, kCmd_Width, kCmd_Height,
                             Button_Design(L"Tavr_Msg", L"Cmd_CAN"));
  return cmd_ok_ && cmd_can_;
}

void Tavr_Msg::Run_Load_Steps() {
  const short kind = tavr_b::Msg_Kind;

  // 1. Buttons start hover tracking before anything else.
  Cmd_Style(hwnd_, true, false);

  // 2. The icon of the kind; kind 0 is Img(0) itself (empty), other kinds
  //    name no picture and leave it empty.
  if (pic_c_ && img_0_ >= 0 && kind >= 0 && kind < static_cast<short>(img_.size()))
    pic_c_->Image(img_0_).bitmap = kind == 0 ? pic_c_->Image(img_0_).bitmap : img_[static_cast<size_t>(kind)];

  // 3. The label takes the text and sizes itself to it.
  if (pic_c_ && lbl_msg_ >= 0) {
    pic_c_->Set_Label_Text(lbl_msg_, tavr_b::Msg_Text);
    label_size_ = pic_c_->Measure_Label(lbl_msg_);
    pic_c_->Label(lbl_msg_).rect =
        RECT{kLbl_Left, kLbl_Top, kLbl_Left + label_size_.cx, kLbl_Top + label_size_.cy};
  }

  // 4. The panel widens to the label; its height stays.
  int width = label_size_.cx + kLbl_Left + kLbl_Right_Margin;
  if (width < kMin_Width) width = kMin_Width;
  if (pic_c_) pic_c_->Resize(width, kHeight);

  // 5. The window takes the panel's size.
  ::SetWindowPos(hwnd_, nullptr, 0, 0, width, kHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  // 6. Centred, a third down; a window wider than the screen starts at its left edge.
  const int screen_width = ::GetSystemMetrics(SM_CXSCREEN);
  POINT place = Dialog_Place(width, kHeight);
  if (screen_width < width) place.x = 0;
  ::SetWindowPos(hwnd_, nullptr, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

  // 7. Buttons centred while the screen holds the whole dialog; otherwise
  //    they keep their design places, which stay on the screen.
  const bool screen_wider = screen_width > width;
  if (kind == kMsg_Question) {
    int ok_left = kCmd_OK_Left;
    if (screen_wider) {
      ok_left = (width - 195) / 2;
      Move_Button(cmd_ok_, ok_left);
    }
    Move_Button(cmd_can_, ok_left + 100);
    if (cmd_ok_) cmd_ok_->Set_Caption(L"Yes");
  } else {
    if (screen_wider) Move_Button(cmd_ok_, (width - 95) / 2);
    if (cmd_can_) ::ShowWindow(cmd_can_->Hwnd(), SW_HIDE);
  }

  // 8. Topmost, without moving, sizing or activating.
  ::SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);

  // 9. The pointer's place is where the dialog grows from and shrinks back to.
  const POINT point = tavrin::Anim_Point();
  anim_x_ = static_cast<short>(point.x);
  anim_y_ = static_cast<short>(point.y);
  Anim_Open(hwnd_, anim_x_, anim_y_);
}

void Tavr_Msg::Show_Modal() {
  if (!hwnd_) return;
  // Keys go to the form, which answers Enter and Escape whatever the focus.
  Show_Modal_Dialog(hwnd_, hwnd_);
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
      tavr_b::Msg_Answer = true;
      Unload();
      return true;
    case VK_ESCAPE:
      Unload();
      return true;
    default:
      return false;
  }
}

LRESULT Tavr_Msg::Handle_Message(UINT msg, WPARAM wp, LPARAM lp) {
  if (LRESULT painted = 0; Painting_Message(msg, wp, painted)) return painted;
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
    case WM_DESTROY:
      // The controls are deleted after this (window_base.h).
      pic_c_ = nullptr;
      cmd_ok_ = nullptr;
      cmd_can_ = nullptr;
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

#include "password/pass_form.h"

#include "shared/codepage.h"
#include "shared/ui.h"
#include "skin/command.h"
#include "skin/design.h"
#include "skin/frame.h"
#include "skin/picture_box.h"

namespace tavrin::pass_form {

HWND Create_Form(const wchar_t* window_class, const std::wstring& title, int width, int height, void* self) {
  const POINT place = Dialog_Place(width, height);
  return ::CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT, window_class, title.c_str(),
                           WS_POPUP | WS_CLIPCHILDREN, place.x, place.y, width, height, nullptr, nullptr,
                           ::GetModuleHandleW(nullptr), self);
}

bool Create_Panels(HWND form, int height, int pic_k_height, const std::wstring& title, Parts& parts) {
  RECT client{};
  ::GetClientRect(form, &client);
  parts.pic_c = Picture_Box::Create(form, kId_Pic_C, 0, 0, client.right, height);
  if (!parts.pic_c) return false;
  Picture_Box* pic_c = parts.pic_c;
  pic_c->On_Resize = [pic_c] { Paint_Band(*pic_c); };
  Paint_Band(*pic_c);

  Label_Item box;
  box.rect = RECT{8, 8, 8 + 97, 8 + 45};
  box.border = true;
  pic_c->Add_Label(box);
  Label_Item caption;
  caption.rect = RECT{8, 24, 8 + 97, 24 + 17};
  caption.text = title;
  caption.centred = true;
  pic_c->Add_Label(caption);

  // The entry panel has a single fixed border inside its design size; the
  // boxes it holds are placed in its client area.
  parts.pic_k =
      Picture_Box::Create(pic_c->Hwnd(), kId_Pic_K, 112, 8, 197 - 2, pic_k_height - 2, RGB(0xC0, 0xC0, 0xC0), true);
  return parts.pic_k != nullptr;
}

bool Create_Buttons(const wchar_t* form_name, int top, Parts& parts) {
  HWND pic_c = parts.pic_c->Hwnd();
  parts.cmd_ok = Command::Create(pic_c, kId_Cmd_OK, 112, top, 101, 25, Button_Design(form_name, L"Cmd_OK"));
  parts.cmd_can = Command::Create(pic_c, kId_Cmd_CAN, 212, top, 97, 25, Button_Design(form_name, L"Cmd_CAN"));
  return parts.cmd_ok && parts.cmd_can;
}

HWND Create_Password_Box(HWND parent, int id, int x, int y, int width, int height) {
  HWND box = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL, x, y, width, height,
                               parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr),
                               nullptr);
  if (!box) return nullptr;
  ::SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(Ui_Font()), FALSE);
  ::SendMessageW(box, EM_SETPASSWORDCHAR, L'*', 0);
  return box;
}

std::wstring Box_Text(HWND box) {
  const int n = ::GetWindowTextLengthW(box);
  if (n <= 0) return std::wstring();
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  const int got = ::GetWindowTextW(box, text.data(), n + 1);
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

void Scrub_Box(HWND box) {
  if (!::IsWindow(box)) return;
  const int n = ::GetWindowTextLengthW(box);
  if (n > 0) {
    // Same length: the box writes over its own buffer instead of moving.
    const std::wstring blank(static_cast<size_t>(n), L' ');
    ::SetWindowTextW(box, blank.c_str());
  }
  ::SetWindowTextW(box, L"");
  ::SendMessageW(box, EM_EMPTYUNDOBUFFER, 0, 0);
}

}  // namespace tavrin::pass_form

#include "password/pass_form.h"

#include "shared/codepage.h"
#include "shared/ui.h"
#include "skin/command.h"
#include "skin/design.h"
#include "skin/frame.h"
#include "skin/picture_box.h"

namespace tavrin::pass_form {

namespace {
// Design places in pixels at 96 dpi.
constexpr RECT kBox{8, 8, 8 + 97, 8 + 45};
constexpr RECT kTitle{8, 24, 8 + 97, 24 + 17};
constexpr int kPic_K_Left = 112, kPic_K_Top = 8, kPic_K_Width = 197;
// Cmd_OK ends at 112 + 101 = 213, one pixel past the left edge of Cmd_CAN, so the two overlap by a
// pixel. Cmd_CAN ends at 212 + 97 = 309, level with Pic_K's right edge (112 + 197).
constexpr int kOK_Left = 112, kOK_Width = 101, kCAN_Left = 212, kCAN_Width = 97, kButton_Height = 25;
}  // namespace

// No window exists yet to ask for its dpi, so the system's is used; Load compares it with the
// window's own afterwards. `self` reaches the window procedure as the create parameter.
HWND Create_Form(const wchar_t* window_class, const std::wstring& title, int width, int height, void* self) {
  const int dpi = System_Dpi();
  const int w = Scale(width, dpi), h = Scale(height, dpi);
  const POINT place = Dialog_Place(w, h);
  return ::CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT, window_class, title.c_str(),
                           WS_POPUP | WS_CLIPCHILDREN, place.x, place.y, w, h, nullptr, nullptr,
                           ::GetModuleHandleW(nullptr), self);
}

namespace {
// A design rectangle of `panel`'s client area scaled to `dpi`, in the form's.
RECT In_Form(const Picture_Box& panel, const RECT& design, int dpi) {
  RECT r = Scale(design, dpi);
  const POINT at = panel.Client_Origin();
  ::OffsetRect(&r, at.x, at.y);
  return r;
}
}  // namespace

void Place(HWND child, const Picture_Box& panel, const RECT& design, int dpi) {
  if (!child) return;
  const RECT r = In_Form(panel, design, dpi);
  ::SetWindowPos(child, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

long Part_Count(const Parts& parts) {
  long n = 0;
  for (const Picture_Box* panel : {parts.pic_c.get(), parts.pic_k.get()})
    if (panel) n += panel->Label_Count();
  return n;
}

const Picture_Box* Part_Panel(const Parts& parts, long child, int& index) {
  for (const Picture_Box* panel : {parts.pic_c.get(), parts.pic_k.get()}) {
    if (!panel) continue;
    const long i = child - 1 - panel->First_Part();
    if (i >= 0 && i < panel->Label_Count()) {
      index = static_cast<int>(i);
      return panel;
    }
  }
  return nullptr;
}

void Paint_Panels(const Parts& parts, HDC dc) {
  // Pic_K lies on Pic_C.
  for (const Picture_Box* panel : {parts.pic_c.get(), parts.pic_k.get()})
    if (panel) panel->Paint_On(dc);
}

void Layout(HWND form, Parts& parts, int dpi, int width, int height, int pic_k_height, int buttons_top) {
  ::SetWindowPos(form, nullptr, 0, 0, Scale(width, dpi), Scale(height, dpi), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (Picture_Box* pic_c = parts.pic_c.get()) {
    pic_c->Set_Dpi(dpi);
    pic_c->Label(0).rect = Scale(kBox, dpi);
    pic_c->Label(1).rect = Scale(kTitle, dpi);
    pic_c->Fit_Label(1, false);  // centred in its box: taller only
    pic_c->Resize(Scale(width, dpi), Scale(height, dpi));
  }
  if (Picture_Box* pic_k = parts.pic_k.get()) {
    // The border stays one pixel; the client area is what scales.
    pic_k->Set_Dpi(dpi);
    pic_k->Move(Scale(kPic_K_Left, dpi), Scale(kPic_K_Top, dpi));
    pic_k->Resize(Scale(kPic_K_Width, dpi) - 2, Scale(pic_k_height, dpi) - 2);
    Pic_Tile(*pic_k);
  }
  for (Command* button : {parts.cmd_ok, parts.cmd_can})
    if (button) button->Set_Dpi(dpi);
  if (!parts.pic_c) return;
  if (parts.cmd_ok)
    Place(parts.cmd_ok->Hwnd(), *parts.pic_c,
          RECT{kOK_Left, buttons_top, kOK_Left + kOK_Width, buttons_top + kButton_Height}, dpi);
  if (parts.cmd_can)
    Place(parts.cmd_can->Hwnd(), *parts.pic_c,
          RECT{kCAN_Left, buttons_top, kCAN_Left + kCAN_Width, buttons_top + kButton_Height}, dpi);
}

bool Create_Panels(HWND form, int height, int pic_k_height, const std::wstring& title, Parts& parts) {
  RECT client{};
  ::GetClientRect(form, &client);
  const int dpi = Window_Dpi(form);
  parts.pic_c = Picture_Box::Create_Painted(form, 0, 0, client.right, Scale(height, dpi));
  Picture_Box* pic_c = parts.pic_c.get();
  pic_c->On_Resize = [pic_c] { Paint_Band(*pic_c); };
  Paint_Band(*pic_c);

  Label_Item box;
  box.rect = Scale(kBox, dpi);
  box.border = true;
  pic_c->Add_Label(box);
  Label_Item caption;
  caption.rect = Scale(kTitle, dpi);
  caption.text = title;
  caption.centred = true;
  pic_c->Add_Label(caption);

  // The entry panel has a single fixed border inside its design size; the
  // boxes it holds are placed in its client area.
  parts.pic_k = Picture_Box::Create_Painted(form, Scale(kPic_K_Left, dpi), Scale(kPic_K_Top, dpi),
                                            Scale(kPic_K_Width, dpi) - 2, Scale(pic_k_height, dpi) - 2,
                                            RGB(0xC0, 0xC0, 0xC0), true);
  // The form's parts for a reader: Pic_C's labels, then Pic_K's.
  parts.pic_k->Set_First_Part(pic_c->Label_Count());
  return true;
}

bool Create_Buttons(const wchar_t* form_name, int top, Parts& parts) {
  // Pic_C's client area is the form's.
  HWND form = parts.pic_c->Host();
  const int dpi = parts.pic_c->Dpi();
  parts.cmd_ok = Command::Create(form, kId_Cmd_OK, Scale(kOK_Left, dpi), Scale(top, dpi), Scale(kOK_Width, dpi),
                                 Scale(kButton_Height, dpi), Button_Design(form_name, L"Cmd_OK"));
  parts.cmd_can = Command::Create(form, kId_Cmd_CAN, Scale(kCAN_Left, dpi), Scale(top, dpi), Scale(kCAN_Width, dpi),
                                  Scale(kButton_Height, dpi), Button_Design(form_name, L"Cmd_CAN"));
  if (parts.cmd_ok) parts.cmd_ok->Set_Default_Role(Default_Role::Designated);
  if (parts.cmd_can) parts.cmd_can->Set_Default_Role(Default_Role::When_Focused);
  return parts.cmd_ok && parts.cmd_can;
}

HWND Create_Password_Box(const Picture_Box& panel, int id, const RECT& design) {
  const int dpi = panel.Dpi();
  const RECT r = In_Form(panel, design, dpi);
  HWND parent = panel.Host();
  HWND box = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL, r.left, r.top,
                               r.right - r.left, r.bottom - r.top, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr),
                               nullptr);
  if (!box) return nullptr;
  ::SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(Ui_Font_For(dpi)), FALSE);
  ::SendMessageW(box, EM_SETPASSWORDCHAR, L'*', 0);
  return box;
}

std::wstring Box_Text(HWND box) {
  const int n = ::GetWindowTextLengthW(box);
  if (n <= 0) return std::wstring();
  // One extra place for the terminating null, which the resize drops again: 8 characters need a
  // buffer of 9. A failed read gives an empty string.
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  const int got = ::GetWindowTextW(box, text.data(), n + 1);
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

void Scrub_Box(HWND box) {
  // Pass_Henko scrubs in Unload and again in its destructor, when the boxes are already destroyed;
  // a null handle ends here too.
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

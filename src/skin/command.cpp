#include "skin/command.h"

#include <windowsx.h>

#include <cmath>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <vector>

#include "shared/dpi.h"
#include "shared/text.h"
#include "shared/ui.h"
#include "skin/frame.h"

namespace tavrin {

namespace {

// Geometry of the face in twips; 15 twips make a pixel at 96 dots per inch.
constexpr int kCorner = 60;
constexpr int kImage_Width = 960;
constexpr int kImage_Height = 375;
constexpr int kCaption_Height = 195;

// The gradient's colours, white and lavender grey, as red, green, blue.
constexpr COLORREF kGradient_Top = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kGradient_Bottom = RGB(0xC6, 0xC5, 0xD7);
// The clear step's colour; the gradient and the ring cover it everywhere.
constexpr COLORREF kFace_Background = RGB(0xEC, 0xE9, 0xD8);

// Twips to pixels at the button's dpi (15 twips a pixel at 96 dpi).
int Px(double twips, int dpi) { return static_cast<int>(std::lround(twips * dpi / 1440.0)); }

std::wstring Lower(std::wstring_view text) {
  std::wstring out(text);
  for (auto& c : out) c = static_cast<wchar_t>(std::towlower(c));
  return out;
}

std::optional<bool> Parse_Bool(std::wstring_view text) {
  const std::wstring t = Lower(text);
  if (t == L"true" || t == L"-1" || t == L"1") return true;
  if (t == L"false" || t == L"0") return false;
  return std::nullopt;
}

// Whole decimal or VB-style hexadecimal (&H00BBGGRR&) numbers.
std::optional<long long> Parse_Number(std::wstring_view text) {
  std::wstring t = Lower(text);
  if (t.empty()) return std::nullopt;
  int base = 10;
  if (t.size() > 2 && t[0] == L'&' && t[1] == L'h') {
    t = t.substr(2);
    if (!t.empty() && t.back() == L'&') t.pop_back();
    base = 16;
  }
  if (t.empty()) return std::nullopt;
  wchar_t* end = nullptr;
  const long long value = std::wcstoll(t.c_str(), &end, base);
  if (!end || *end != L'\0') return std::nullopt;
  return value;
}

}  // namespace

std::wstring Font_To_Text(const LOGFONTW& font) {
  const double points = std::fabs(static_cast<double>(font.lfHeight)) * 72.0 / Screen_Dpi_Y();
  wchar_t size[32];
  std::swprintf(size, 32, L"%.2f", std::round(points * 100.0) / 100.0);
  std::wstring size_text = size;
  while (!size_text.empty() && size_text.back() == L'0') size_text.pop_back();
  if (!size_text.empty() && size_text.back() == L'.') size_text.pop_back();
  std::wstring text = std::wstring(font.lfFaceName) + L"," + size_text + L"," + std::to_wstring(font.lfCharSet);
  if (font.lfWeight >= FW_BOLD) text += L",Bold";
  if (font.lfItalic) text += L",Italic";
  if (font.lfUnderline) text += L",Underline";
  if (font.lfStrikeOut) text += L",Strikeout";
  return text;
}

std::optional<LOGFONTW> Font_From_Text(std::wstring_view text) {
  const auto parts = Split_At(text, L',');
  if (parts.size() < 3) return std::nullopt;
  LOGFONTW font{};
  const std::wstring face = Trim(parts[0]);
  if (face.empty() || face.size() >= LF_FACESIZE) return std::nullopt;
  wcscpy_s(font.lfFaceName, face.c_str());
  wchar_t* end = nullptr;
  const std::wstring size = Trim(parts[1]);
  const double points = std::wcstod(size.c_str(), &end);
  if (size.empty() || !end || *end != L'\0' || !(points > 0.0) || points > 2048.0) return std::nullopt;
  const auto charset = Parse_Number(Trim(parts[2]));
  if (!charset || *charset < 0 || *charset > 255) return std::nullopt;
  font.lfHeight = -static_cast<LONG>(std::lround(points * Screen_Dpi_Y() / 72.0));
  font.lfCharSet = static_cast<BYTE>(*charset);
  font.lfWeight = FW_NORMAL;
  font.lfQuality = DEFAULT_QUALITY;
  font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  for (size_t i = 3; i < parts.size(); ++i) {
    const std::wstring flag = Lower(Trim(parts[i]));
    if (flag == L"bold")
      font.lfWeight = FW_BOLD;
    else if (flag == L"italic")
      font.lfItalic = TRUE;
    else if (flag == L"underline")
      font.lfUnderline = TRUE;
    else if (flag == L"strikeout")
      font.lfStrikeOut = TRUE;
    else
      return std::nullopt;
  }
  return font;
}

LOGFONTW Form_Font() {
  LOGFONTW font{};
  ::GetObjectW(Ui_Font(), sizeof(font), &font);
  return font;
}

Command::Command() : font_spec_(Form_Font()) {}

bool Command::Register() { return Register_Class(kClass, 0, nullptr, nullptr); }

Command* Command::From(HWND hwnd) {
  wchar_t name[64] = {};
  if (!::GetClassNameW(hwnd, name, 64) || wcscmp(name, kClass) != 0) return nullptr;
  return From_Hwnd(hwnd);
}

Command* Command::Create(HWND parent, int id, int x, int y, int width, int height, const Property_Bag& stored) {
  if (!Register()) return nullptr;
  std::unique_ptr<Command> owned(new Command());
  owned->width_ = width;
  owned->height_ = height;
  owned->dpi_ = Window_Dpi(parent);
  // The sizing and every stored property would each paint the face; the
  // last of those paints is the only one anybody sees, so it is made once.
  owned->loading_ = true;
  Command* button =
      Create_Owned(std::move(owned), 0, kClass, WS_CHILD | WS_VISIBLE | WS_TABSTOP, x, y, width, height, parent, id);
  if (!button) return nullptr;
  // As a form loads: the stored properties first, then the sizing.
  button->Apply_Stored(stored);
  button->loading_ = false;
  button->Face_Enabled();
  return button;
}

void Command::Apply_Stored(const Property_Bag& stored) {
  auto find = [&](const wchar_t* key) -> std::optional<std::wstring> {
    auto it = stored.find(key);
    if (it == stored.end()) return std::nullopt;
    return it->second;
  };
  // Each value falls back to its default when missing or unreadable.
  const auto enabled = find(L"Enabled");
  Set_Enabled(enabled ? Parse_Bool(*enabled).value_or(true) : true);
  Set_Caption(find(L"Caption").value_or(L"Command1"));
  const auto font = find(L"Font");
  Set_Font(font ? Font_From_Text(*font).value_or(Form_Font()) : Form_Font());
  const auto first = find(L"FirstRun");
  const auto first_value = first ? Parse_Number(*first) : std::optional<long long>(1);
  first_run_ = static_cast<std::uint8_t>(first_value && *first_value >= 0 && *first_value <= 255 ? *first_value : 1);
  const auto colour = find(L"FontColour");
  const auto colour_value = colour ? Parse_Number(*colour) : std::optional<long long>(0);
  Set_FontColour(static_cast<COLORREF>(colour_value ? *colour_value : 0));
  const auto visible = find(L"Visible");
  const auto visible_value = visible ? Parse_Number(*visible) : std::optional<long long>(1);
  Set_Visible(visible_value ? (*visible_value != 0 ? 1 : 0) : 1);
  Face_Normal();
}

Property_Bag Command::Stored_Properties() const {
  Property_Bag bag;
  if (!enabled_) bag[L"Enabled"] = L"False";
  if (caption_ != L"Command") bag[L"Caption"] = caption_;
  const std::wstring font = Font_To_Text(font_spec_);
  if (font != Font_To_Text(Form_Font())) bag[L"Font"] = font;
  if (first_run_ != 1) bag[L"FirstRun"] = std::to_wstring(first_run_);
  if (font_colour_ != 0) bag[L"FontColour"] = std::to_wstring(font_colour_);
  if (!opaque_) bag[L"Visible"] = L"0";
  return bag;
}

void Command::Initialize() {
  initialized_ = true;
}

std::uint8_t Command::Face_State() const noexcept {
  if (!initialized_ && !focused_) return kState_None;
  if (focused_) return hot_ ? kState_HighLightSelect : kState_Selected;
  return hot_ ? kState_HighLight : kState_Normal;
}

Command::Picture Command::Face_For_State() const noexcept {
  if (!enabled_) return Picture::Disable;
  // Held down: pressed while the pointer is inside, raised outside.
  if (key_down_ || (btn_down_ && hot_)) return Picture::Pressed;
  if (focused_ && focus_under_pointer_ && hot_) return Picture::Pressed;
  if (hot_) return focused_ ? Picture::HighLightSelect : Picture::HighLight;
  return focused_ ? Picture::Selected : Picture::Normal;
}

void Command::Refresh_Face(bool always) {
  const Picture picture = Face_For_State();
  // The gradient follows the state as Face_Paint sets it; a face whose
  // picture and gradient are both unchanged is not painted again.
  const std::uint8_t state = Face_State();
  const bool invert = state == kState_HighLight ? true
                      : (state == kState_Normal || state == kState_Selected) ? false
                                                                              : grad_invert_;
  if (!always && face_painted_ && picture == face_picture_ && invert == grad_invert_) return;
  Face_Paint(picture);
}

bool Command::Enabled() {
  if (first_run_ == 0) {
    Face_Normal();
    first_run_ = 1;
    enabled_ = true;
  }
  return enabled_;
}

void Command::Set_Enabled(bool on) {
  const bool changed = on != enabled_;
  enabled_ = on;
  if (!on) {
    key_down_ = false;
    if (btn_down_) {
      btn_down_ = false;
      if (hwnd_ && ::GetCapture() == hwnd_) ::ReleaseCapture();
    }
  }
  Face_Enabled();
  if (!changed || !hwnd_) return;
  // A screen reader says "unavailable" from the state it reads again now.
  ::NotifyWinEvent(EVENT_OBJECT_STATECHANGE, hwnd_, OBJID_CLIENT, CHILDID_SELF);
  // A dead button keeps no focus: the form moves it to its next control.
  if (!on && ::GetFocus() == hwnd_) {
    if (HWND form = ::GetAncestor(hwnd_, GA_ROOT)) ::SendMessageW(form, WM_NEXTDLGCTL, 0, FALSE);
  }
}

void Command::Set_Caption(std::wstring caption) {
  caption_ = std::move(caption);
  if (hwnd_) {
    ::SetWindowTextW(hwnd_, caption_.c_str());
    ::InvalidateRect(hwnd_, nullptr, FALSE);
    ::NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, hwnd_, OBJID_CLIENT, CHILDID_SELF);
  }
}

HFONT Command::Font() const noexcept { return font_ ? font_.Get() : Ui_Font_For(dpi_); }

void Command::Set_Font(const LOGFONTW& font) {
  font_spec_ = font;
  Make_Font();
  if (hwnd_) ::InvalidateRect(hwnd_, nullptr, FALSE);
}

void Command::Make_Font() {
  // The form's own font (every button of the program) is shared, not made
  // again for each button. The stored font is sized for the system's dpi.
  if (Font_To_Text(font_spec_) == Font_To_Text(Form_Font())) {
    font_.Reset();
  } else {
    LOGFONTW scaled = font_spec_;
    scaled.lfHeight = ::MulDiv(font_spec_.lfHeight, dpi_, System_Dpi());
    font_.Reset(::CreateFontIndirectW(&scaled));
  }
}

void Command::Set_Dpi(int dpi) {
  if (dpi == dpi_) return;
  dpi_ = dpi;
  Make_Font();
  Face_Enabled();
}

void Command::Set_FontColour(COLORREF colour) {
  font_colour_ = colour;
  Face_Normal();
  if (hwnd_) ::InvalidateRect(hwnd_, nullptr, FALSE);
}

void Command::Set_Visible(std::uint8_t value) {
  opaque_ = value != 0;
  if (opaque_) Face_Normal();
  if (hwnd_) ::InvalidateRect(hwnd_, nullptr, FALSE);
}

void Command::Face_Gradient(HDC dc) {
  const bool invert = grad_invert_;
  const COLORREF top = invert ? kGradient_Bottom : kGradient_Top;
  const COLORREF bottom = invert ? kGradient_Top : kGradient_Bottom;
  // Components as 16-bit intensities: the 8-bit value in the high byte.
  TRIVERTEX vertex[2] = {};
  vertex[0].x = 0;
  vertex[0].y = 0;
  vertex[0].Red = static_cast<COLOR16>(GetRValue(top) << 8);
  vertex[0].Green = static_cast<COLOR16>(GetGValue(top) << 8);
  vertex[0].Blue = static_cast<COLOR16>(GetBValue(top) << 8);
  vertex[1].x = width_ - 1;
  vertex[1].y = height_ - 1;
  vertex[1].Red = static_cast<COLOR16>(GetRValue(bottom) << 8);
  vertex[1].Green = static_cast<COLOR16>(GetGValue(bottom) << 8);
  vertex[1].Blue = static_cast<COLOR16>(GetBValue(bottom) << 8);
  GRADIENT_RECT rect{0, 1};
  // gdi32's own entry: GradientFill would load msimg32 just to forward here.
  ::GdiGradientFill(dc, vertex, 2, &rect, 1, GRADIENT_FILL_RECT_V);
}

void Command::Face_Paint(Picture picture) {
  if (!hwnd_ || loading_ || width_ <= 0 || height_ <= 0) return;
  const std::uint8_t state = Face_State();
  if (state == kState_Normal || state == kState_Selected)
    grad_invert_ = false;
  else if (state == kState_HighLight)
    grad_invert_ = true;
  face_picture_ = picture;
  face_painted_ = true;
  face_pending_ = true;
  // A hidden window (the main form until it is prepared, or never in the
  // command-line mode) shows no face: it is drawn when first painted.
  if (::IsWindowVisible(hwnd_)) Render_Face();
  // The caption: full width, 195 twips high, its top 10 twips above centre.
  const double h = height_ * 1440.0 / dpi_;
  const double top = (h - kCaption_Height - 20) / 2;
  caption_rect_ = RECT{0, Px(top, dpi_), width_, Px(top, dpi_) + Px(kCaption_Height, dpi_)};
  ::InvalidateRect(hwnd_, nullptr, FALSE);
}

void Command::Render_Face() {
  face_pending_ = false;
  if (width_ <= 0 || height_ <= 0) return;
  ++face_paints_;
  const Picture picture = face_picture_;
  if (!face_dc_) {
    Window_Dc screen(nullptr);
    face_dc_.Reset(::CreateCompatibleDC(screen.Get()));
    face_.Reset(::CreateCompatibleBitmap(screen.Get(), width_, height_));
    if (face_dc_ && face_) original_bitmap_ = ::SelectObject(face_dc_.Get(), face_.Get());
  }
  HDC dc = face_dc_.Get();
  if (dc) {
    RECT all{0, 0, width_, height_};
    Unique_Brush clear(::CreateSolidBrush(kFace_Background));
    ::FillRect(dc, &all, clear.Get());
    Face_Gradient(dc);

    Skin_Picture id = Skin_Picture::Btn_Normal;
    switch (picture) {
      case Picture::Normal: id = Skin_Picture::Btn_Normal; break;
      case Picture::HighLight:
      case Picture::HighLightSelect: id = Skin_Picture::Btn_HighLight; break;
      case Picture::Selected: id = Skin_Picture::Btn_Selected; break;
      case Picture::Pressed: id = Skin_Picture::Btn_Pressed; break;
      case Picture::Disable: id = Skin_Picture::Btn_Disable; break;
    }
    if (HBITMAP image = Skin_Bitmap(id, dpi_)) {
      Memory_Dc src(::CreateCompatibleDC(dc));
      Selected_Object sel(src.Get(), image);
      const double w = std::round(width_ * 1440.0 / dpi_);
      const double h = std::round(height_ * 1440.0 / dpi_);
      const double wi = w - 2 * kCorner;  // W - 120
      const double hi = h - 2 * kCorner;  // H - 120
      const double r = w - kCorner;       // W - 60
      const double b = h - kCorner;       // H - 60
      const double sr = kImage_Width - kCorner;   // 900
      const double sb = kImage_Height - kCorner;  // 315
      const double se = kImage_Width - 2 * kCorner;   // 840
      const double sv = kImage_Height - 2 * kCorner;  // 255
      struct Slice {
        double sx, sy, sw, sh, dx, dy, dw, dh;
      };
      // Corners, edges, corners, in the order top-left clockwise round to the left edge.
      const Slice slices[8] = {
          {0, 0, kCorner, kCorner, 1, 1, kCorner, kCorner},
          {kCorner, 1, se, kCorner, kCorner, 1, wi, kCorner},
          {sr, 1, kCorner, kCorner, r, 1, kCorner, kCorner},
          {sr, kCorner, kCorner, sv, r, kCorner, kCorner, hi},
          {sr, sb, kCorner, kCorner, r, b, kCorner, kCorner},
          {kCorner, sb, se, kCorner, kCorner, b, wi, kCorner},
          {0, sb, kCorner, kCorner, 1, b, kCorner, kCorner},
          {1, kCorner, kCorner, sv, 1, kCorner, kCorner, hi},
      };
      ::SetStretchBltMode(dc, COLORONCOLOR);
      for (const Slice& s : slices) {
        ::StretchBlt(dc, Px(s.dx, dpi_), Px(s.dy, dpi_), Px(s.dw, dpi_), Px(s.dh, dpi_), src.Get(), Px(s.sx, dpi_),
                     Px(s.sy, dpi_), Px(s.sw, dpi_), Px(s.sh, dpi_), SRCCOPY);
      }
    }
  }
}

void Command::Face_Enabled() {
  caption_enabled_ = enabled_;
  Refresh_Face(true);
}

void Command::Face_Normal() {
  if (!enabled_) return;
  caption_enabled_ = true;
  if (first_run_ == 0) font_colour_ = RGB(0, 0, 0);
  Refresh_Face(true);
}

bool Command::Inside(POINT client) const noexcept {
  RECT rc{};
  return hwnd_ && ::GetClientRect(hwnd_, &rc) && ::PtInRect(&rc, client);
}

void Command::Track_Leave() {
  if (!hwnd_) return;
  TRACKMOUSEEVENT request{sizeof(request), TME_LEAVE, hwnd_, 0};
  tracking_ = ::TrackMouseEvent(&request) != FALSE;
  // Asked for once the pointer has already gone (its move was late, or a
  // capture kept it), Windows posts the leave at once. Wine then tracks
  // nothing and sends none: the query tells, and the leave is posted here.
  TRACKMOUSEEVENT now{sizeof(now), TME_QUERY, nullptr, 0};
  if (tracking_ && ::TrackMouseEvent(&now) && (now.hwndTrack != hwnd_ || !(now.dwFlags & TME_LEAVE))) {
    tracking_ = false;
    ::PostMessageW(hwnd_, WM_MOUSELEAVE, 0, 0);
  }
}

// The handlers below follow the pointer and the focus also while the button
// is disabled, so that enabling it shows at once the face they call for;
// a disabled button only raises nothing and takes no press.

void Command::On_Mouse_Move(POINT client) {
  if (!initialized_) return;
  // While a press is held the mouse is captured: moves come from anywhere.
  hot_ = btn_down_ ? Inside(client) : true;
  if (!tracking_) Track_Leave();
  Refresh_Face();
}

void Command::On_Mouse_Leave() {
  tracking_ = false;
  // While captured, the moves tell inside from outside.
  if (btn_down_) return;
  hot_ = false;
  focus_under_pointer_ = false;
  Refresh_Face();
}

void Command::On_Button_Down(UINT msg) {
  // Only the left button presses; the window takes the focus on it even
  // while `Enabled` is False.
  if (msg != WM_LBUTTONDOWN) return;
  if (::GetFocus() != hwnd_) ::SetFocus(hwnd_);
  if (!enabled_ || !initialized_ || !hwnd_) return;
  btn_down_ = true;
  hot_ = true;
  // Moves and the release keep coming here while the button is held.
  ::SetCapture(hwnd_);
  Refresh_Face();
}

void Command::On_Button_Up(UINT msg, POINT client) {
  const bool inside = Inside(client);
  if (msg != WM_LBUTTONUP) {
    // The right and middle buttons click on their release over the lit button.
    if (enabled_ && hot_ && !btn_down_ && inside) Raise_Click(false);
    return;
  }
  if (!btn_down_) return;  // pressed elsewhere, or the press was cancelled
  btn_down_ = false;
  hot_ = inside;
  focus_under_pointer_ = false;
  if (::GetCapture() == hwnd_) ::ReleaseCapture();
  // The capture may have ended the leave tracking of this visit.
  if (inside) Track_Leave();
  Refresh_Face();
  if (inside && enabled_) Raise_Click(false);
}

void Command::On_Capture_Lost() {
  if (!btn_down_) return;
  // Taken away (a menu, another window): the press ends without a Click.
  btn_down_ = false;
  focus_under_pointer_ = false;
  POINT p{};
  hot_ = ::GetCursorPos(&p) && ::WindowFromPoint(p) == hwnd_;
  if (hot_) Track_Leave();
  Refresh_Face();
}

void Command::On_Focus_Gained() {
  focused_ = true;
  focus_under_pointer_ = hot_ && !btn_down_;
  Refresh_Face();
}

void Command::On_Focus_Lost() {
  focused_ = false;
  key_down_ = false;  // a Space held while the focus went raises nothing
  focus_under_pointer_ = false;
  Refresh_Face();
}

void Command::On_Key_Down(WPARAM key, LPARAM flags) {
  // Held keys repeat; only the first press counts.
  if (!enabled_ || (flags & (1L << 30))) return;
  if (key == VK_SPACE) {
    key_down_ = true;
    Refresh_Face();
  } else if (key == VK_RETURN) {
    Raise_Click(true);
  }
}

void Command::On_Key_Up(WPARAM key) {
  if (key != VK_SPACE || !key_down_) return;
  key_down_ = false;
  if (!enabled_) return;
  Refresh_Face();
  Raise_Click(true);
}

void Command::On_Size(int width, int height) {
  if (width != width_ || height != height_ || !face_dc_) {
    width_ = width;
    height_ = height;
    if (face_dc_ && original_bitmap_) ::SelectObject(face_dc_.Get(), original_bitmap_);
    original_bitmap_ = nullptr;
    face_.Reset();
    face_dc_.Reset();
  }
  Face_Enabled();
}

void Command::Draw_Caption(HDC dc) const {
  if (caption_.empty()) return;
  Selected_Object font(dc, Font());
  ::SetBkMode(dc, TRANSPARENT);
  RECT rc = caption_rect_;
  const UINT format = DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX;
  const int n = static_cast<int>(caption_.size());
  if (caption_enabled_) {
    ::SetTextColor(dc, font_colour_);
    ::DrawTextW(dc, caption_.c_str(), n, &rc, format);
  } else {
    // The system's greyed text: a light copy one pixel down-right, grey on top.
    RECT shadow = rc;
    ::OffsetRect(&shadow, 1, 1);
    ::SetTextColor(dc, ::GetSysColor(COLOR_3DHILIGHT));
    ::DrawTextW(dc, caption_.c_str(), n, &shadow, format);
    ::SetTextColor(dc, ::GetSysColor(COLOR_GRAYTEXT));
    ::DrawTextW(dc, caption_.c_str(), n, &rc, format);
  }
}

void Command::Paint(HDC dc) const {
  if (opaque_) {
    if (face_dc_) ::BitBlt(dc, 0, 0, width_, height_, face_dc_.Get(), 0, 0, SRCCOPY);
  } else if (HWND parent = ::GetParent(hwnd_)) {
    // Transparent: what lies behind the button, then the caption.
    POINT origin{0, 0};
    ::MapWindowPoints(hwnd_, parent, &origin, 1);
    POINT old{};
    ::OffsetViewportOrgEx(dc, -origin.x, -origin.y, &old);
    ::SendMessageW(parent, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    ::SetViewportOrgEx(dc, old.x, old.y, nullptr);
  }
  const int saved = ::SaveDC(dc);
  ::IntersectClipRect(dc, caption_rect_.left, caption_rect_.top, caption_rect_.right, caption_rect_.bottom);
  Draw_Caption(dc);
  ::RestoreDC(dc, saved);
}

void Command::Raise_Click(bool by_key) {
  clicked_by_key_ = by_key;
  ::SendMessageW(::GetParent(hwnd_), WM_COMMAND,
                 MAKEWPARAM(static_cast<WORD>(::GetDlgCtrlID(hwnd_)), BN_CLICKED), reinterpret_cast<LPARAM>(hwnd_));
}

long Command::Role(long) const { return ROLE_SYSTEM_PUSHBUTTON; }

std::optional<std::wstring> Command::Name(long) const { return caption_; }

bool Command::Is_Default() const {
  if (default_role_ == Default_Role::None || !enabled_ || !hwnd_) return false;
  if (focused_) return true;
  if (default_role_ != Default_Role::Designated) return false;
  const HWND focus = ::GetFocus();
  const Command* other = focus && focus != hwnd_ ? From(focus) : nullptr;
  return !(other && other->default_role_ != Default_Role::None &&
           ::GetAncestor(focus, GA_ROOT) == ::GetAncestor(hwnd_, GA_ROOT));
}

Command* Focused_Button(HWND form) {
  const HWND focus = ::GetFocus();
  if (!form || !focus || !::IsChild(form, focus)) return nullptr;
  Command* button = Command::From(focus);
  return button && button->Is_Enabled() && ::IsWindowVisible(focus) ? button : nullptr;
}

bool Arrow_Between(WPARAM key, std::initializer_list<Command*> buttons) {
  int step = 0;
  if (key == VK_LEFT || key == VK_UP) step = -1;
  if (key == VK_RIGHT || key == VK_DOWN) step = 1;
  const std::vector<Command*> order(buttons);
  const HWND focus = ::GetFocus();
  const auto n = static_cast<int>(order.size());
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (order[static_cast<size_t>(i)] && order[static_cast<size_t>(i)]->Hwnd() == focus) at = i;
  if (step == 0 || at < 0) return false;
  for (int k = 1; k < n; ++k) {
    Command* next = order[static_cast<size_t>(((at + step * k) % n + n) % n)];
    if (next && next->Is_Enabled() && ::IsWindowVisible(next->Hwnd())) {
      Set_Focus(next->Hwnd());
      break;
    }
  }
  return true;
}

long Command::State(long) const {
  long state = 0;
  if (!enabled_) state |= STATE_SYSTEM_UNAVAILABLE;
  if (Is_Default()) state |= STATE_SYSTEM_DEFAULT;
  if (enabled_ && ((btn_down_ && hot_) || key_down_)) state |= STATE_SYSTEM_PRESSED;
  if (enabled_ && hot_) state |= STATE_SYSTEM_HOTTRACKED;
  return state;
}

std::optional<std::wstring> Command::Default_Action(long) const {
  if (!enabled_) return std::nullopt;
  return std::wstring(kAction_Press);
}

bool Command::Do_Default_Action(long) {
  if (!enabled_ || !hwnd_) return false;
  return ::PostMessageW(hwnd_, kMsg_Press, 0, 0) != FALSE;
}

LRESULT Command::Handle_Message(UINT msg, WPARAM wp, LPARAM lp) {
  if ((msg == WM_PAINT || msg == WM_PRINTCLIENT) && face_pending_) Render_Face();
  if (LRESULT painted = 0; Painting_Message(msg, wp, painted)) return painted;
  switch (msg) {
    case WM_MOUSEMOVE:
      On_Mouse_Move(POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      return 0;
    case WM_MOUSELEAVE:
      On_Mouse_Leave();
      return 0;
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lp) != hwnd_) On_Capture_Lost();
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      On_Button_Down(msg);
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      On_Button_Up(msg, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      return 0;
    case WM_SETFOCUS:
      On_Focus_Gained();
      return 0;
    case WM_KILLFOCUS:
      On_Focus_Lost();
      return 0;
    case WM_KEYDOWN:
      if (wp == VK_SPACE || wp == VK_RETURN) {
        On_Key_Down(wp, lp);
        return 0;
      }
      return Default(msg, wp, lp);
    case WM_KEYUP:
      if (wp == VK_SPACE) {
        On_Key_Up(wp);
        return 0;
      }
      return Default(msg, wp, lp);
    case WM_SIZE:
      On_Size(LOWORD(lp), HIWORD(lp));
      return 0;
    case WM_GETDLGCODE: {
      // Space and Enter press the button; Escape is claimed and ignored.
      // Enter and Escape are claimed so that dialog navigation does not
      // turn them into WM_COMMAND IDOK / IDCANCEL, which would read as a
      // Click of the button with id 1 or 2. (The dialogs see Escape before
      // any control, and leave Enter to the button that has the focus.)
      const auto* m = reinterpret_cast<const MSG*>(lp);
      // A dialog's buttons say which of them is the default, as push
      // buttons do.
      LRESULT code = DLGC_BUTTON;
      if (default_role_ != Default_Role::None) code |= Is_Default() ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON;
      if (m && (m->message == WM_KEYDOWN || m->message == WM_CHAR) &&
          (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
        code |= DLGC_WANTMESSAGE;
      return code;
    }
    case WM_GETOBJECT:
      if (const LRESULT answer = access_.Answer(hwnd_, wp, lp, *this)) return answer;
      return Default(msg, wp, lp);
    case kMsg_Press:
      if (enabled_) Raise_Click(false);
      return 0;
    case WM_DESTROY:
      access_.Disconnect();
      return 0;
    default:
      return Default(msg, wp, lp);
  }
}

}  // namespace tavrin

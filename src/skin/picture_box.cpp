/*
 * Implements a drawing panel that keeps its background on an off-screen bitmap and lays images,
 * then labels, over it at paint time. It runs in one of two modes: with hwnd_ set the panel paints
 * itself from its window messages, and with only host_ set the host calls Paint_On. Changes made
 * through the methods here end in Refresh, which merely invalidates, so drawing happens later in
 * Paint. Measuring and painting share Drawn_Lines, so a label sized by Fit_Label breaks its text
 * just where Paint does. Label indexes count from 0, while screen reader children count from 1.
 */
#include "skin/picture_box.h"

#include <windowsx.h>

#include <algorithm>
#include <memory>

#include "shared/dpi.h"
#include "shared/text.h"
#include "shared/ui.h"

namespace tavrin {

bool Picture_Box::Register() { return Register_Class(kClass, 0, nullptr, nullptr); }

// The surface is made before the window, so a paint message arriving during creation already finds
// something to copy. The given size is the client area: a bordered 100 x 50 panel gets a 102 x 52
// window.
Picture_Box* Picture_Box::Create(HWND parent, int id, int x, int y, int width, int height, COLORREF background,
                                 bool border) {
  if (!Register()) return nullptr;
  std::unique_ptr<Picture_Box> box(new Picture_Box());
  box->width_ = width;
  box->height_ = height;
  box->background_ = background;
  box->dpi_ = Window_Dpi(parent);
  box->Make_Surface();
  DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  if (border) style |= WS_BORDER;
  return Create_Owned(std::move(box), WS_EX_CONTROLPARENT, kClass, style, x, y, width + (border ? 2 : 0),
                      height + (border ? 2 : 0), parent, id);
}

// Leaves hwnd_ null, which is what sends the other methods down their host branch. The closing
// Refresh only marks the place on the host; the panel appears once the host's own paint calls
// Paint_On.
std::unique_ptr<Picture_Box> Picture_Box::Create_Painted(HWND host, int x, int y, int width, int height,
                                                         COLORREF background, bool border) {
  std::unique_ptr<Picture_Box> box(new Picture_Box());
  box->host_ = host;
  box->place_ = POINT{x, y};
  box->border_ = border;
  box->width_ = width;
  box->height_ = height;
  box->background_ = background;
  box->dpi_ = Window_Dpi(host);
  box->Make_Surface();
  box->Refresh();
  return box;
}

// A bordered 100 x 50 panel placed at 10, 20 covers 10, 20 to 112, 72, and its client area starts
// at 11, 21.
RECT Picture_Box::Host_Rect() const noexcept {
  const LONG frame = border_ ? 2 : 0;
  return RECT{place_.x, place_.y, place_.x + width_ + frame, place_.y + height_ + frame};
}

POINT Picture_Box::Client_Origin() const noexcept {
  const LONG frame = border_ ? 1 : 0;
  return POINT{place_.x + frame, place_.y + frame};
}

void Picture_Box::Move(int x, int y) {
  if (hwnd_) {
    ::SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  // Invalidated once at the old place and once at the new one; without the first call the host
  // would keep showing the panel where it stood.
  Refresh();
  place_ = POINT{x, y};
  Refresh();
}

// A panel with a window returns the rectangle unshifted, in its own client coordinates. An index
// out of range throws, through at().
RECT Picture_Box::Label_Rect_In_Host(int index) const {
  RECT rc = labels_.at(static_cast<size_t>(index)).rect;
  if (!hwnd_) {
    const POINT at = Client_Origin();
    ::OffsetRect(&rc, at.x, at.y);
  }
  return rc;
}

void Picture_Box::Paint_On(HDC dc) const {
  if (hwnd_) return;  // a panel with a window paints itself
  const RECT outer = Host_Rect();
  // The line a single fixed border of a window is drawn in.
  if (border_) ::FrameRect(dc, &outer, ::GetSysColorBrush(COLOR_WINDOWFRAME));
  const POINT at = Client_Origin();
  // The clip is set while coordinates are still the host's, and only then is the origin shifted,
  // so that Paint can draw from 0, 0 as it does in a window. The border is drawn earlier because
  // it lies outside this clip. Restoring the DC undoes both changes for whatever the host draws
  // next.
  const int saved = ::SaveDC(dc);
  ::IntersectClipRect(dc, at.x, at.y, at.x + width_, at.y + height_);
  POINT old{};
  ::OffsetViewportOrgEx(dc, at.x, at.y, &old);
  Paint(dc);
  ::RestoreDC(dc, saved);
}

void Picture_Box::Make_Surface() {
  Window_Dc screen(nullptr);
  // Puts the first bitmap back so that the old surface is free to be deleted when surface_ is
  // reset below. On the first call both are null and the step is skipped.
  if (surface_dc_ && original_bitmap_) ::SelectObject(surface_dc_.Get(), original_bitmap_);
  surface_dc_.Reset(::CreateCompatibleDC(screen.Get()));
  // Made compatible with the screen DC, not the new memory DC, which starts out holding a
  // monochrome bitmap and would give a surface without colours. A size of zero is raised to one
  // pixel.
  surface_.Reset(::CreateCompatibleBitmap(screen.Get(), std::max(width_, 1), std::max(height_, 1)));
  original_bitmap_ = ::SelectObject(surface_dc_.Get(), surface_.Get());
  Unique_Brush brush(::CreateSolidBrush(background_));
  RECT rc{0, 0, width_, height_};
  ::FillRect(surface_dc_.Get(), &rc, brush.Get());
}

// Whatever was drawn on the surface is lost here, so On_Resize runs after the new surface exists
// and before the final Refresh: it is the place to draw the content again.
void Picture_Box::Resize(int width, int height) {
  width_ = width;
  height_ = height;
  Make_Surface();
  if (hwnd_) {
    RECT wr{}, cr{};
    ::GetWindowRect(hwnd_, &wr);
    ::GetClientRect(hwnd_, &cr);
    // The client rectangle starts at 0, 0, so its right edge is its width and the difference is
    // what the border takes. Adding it back makes the client area match the surface.
    const int frame_x = (wr.right - wr.left) - cr.right;
    const int frame_y = (wr.bottom - wr.top) - cr.bottom;
    ::SetWindowPos(hwnd_, nullptr, 0, 0, width + frame_x, height + frame_y, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else if (host_) {
    // What the panel covered before, should it be smaller now.
    ::InvalidateRect(host_, nullptr, FALSE);
  }
  if (On_Resize) On_Resize();
  Refresh();
}

// Changes only the font of labels that have none of their own; rectangles and the surface keep
// their size.
void Picture_Box::Set_Dpi(int dpi) {
  dpi_ = dpi;
  Refresh();
}

HFONT Picture_Box::Label_Font(const Label_Item& label) const { return label.font ? label.font : Ui_Font_For(dpi_); }

void Picture_Box::Refresh() {
  if (hwnd_) {
    ::InvalidateRect(hwnd_, nullptr, FALSE);
  } else if (host_) {
    const RECT rc = Host_Rect();
    ::InvalidateRect(host_, &rc, FALSE);
  }
}

int Picture_Box::Add_Label(Label_Item label) {
  labels_.push_back(std::move(label));
  Refresh();
  return static_cast<int>(labels_.size()) - 1;
}

void Picture_Box::Set_Label_Text(int index, std::wstring text, bool announce) {
  Label_Item& label = Label(index);
  // Compared before the move below replaces the text, so setting the same text again repaints but
  // is not announced.
  const bool changed = label.text != text;
  label.text = std::move(text);
  Refresh();
  if (changed && announce) Announce_Label(index);
}

// Ignores an index out of range. Label 2 is announced as child 3 of its own window, or, with
// first_part_ at 4, as child 7 of the host.
void Picture_Box::Announce_Label(int index) {
  if (index >= 0 && index < static_cast<int>(labels_.size()) && labels_[static_cast<size_t>(index)].announced) {
    if (hwnd_)
      Announce(EVENT_OBJECT_NAMECHANGE, hwnd_, index + 1);
    else
      Announce(EVENT_OBJECT_NAMECHANGE, host_, first_part_ + index + 1);
  }
}

long Picture_Box::Role(long child) const { return child == CHILDID_SELF ? 0 : ROLE_SYSTEM_STATICTEXT; }

// Child 0, the panel itself, and numbers past the last label have no name here.
std::optional<std::wstring> Picture_Box::Name(long child) const {
  if (child < 1 || child > Part_Count()) return std::nullopt;
  // A line break is read as a pause.
  std::wstring text = labels_[static_cast<size_t>(child - 1)].text;
  for (auto& c : text)
    if (c == L'\r' || c == L'\n') c = L' ';
  return text;
}

long Picture_Box::State(long child) const {
  if (child < 1 || child > Part_Count()) return 0;
  const Label_Item& label = labels_[static_cast<size_t>(child - 1)];
  long state = STATE_SYSTEM_READONLY;
  // An empty frame, a hidden label or one another window reads is not there to a reader.
  if (!label.visible || !label.announced || label.text.empty()) state |= STATE_SYSTEM_INVISIBLE;
  if (!label.enabled) state |= STATE_SYSTEM_UNAVAILABLE;
  return state;
}

RECT Picture_Box::Part_Rect(long child) const {
  if (child < 1 || child > Part_Count()) return RECT{};
  return labels_[static_cast<size_t>(child - 1)].rect;
}

// The index returned stays valid because images are never removed. Only the handle is stored, so
// the bitmap must outlive its use by the panel.
int Picture_Box::Add_Image(Image_Item image) {
  images_.push_back(image);
  Refresh();
  return static_cast<int>(images_.size()) - 1;
}

namespace {

// The lines of a caption: a CR ends one, and an LF right after it goes with it.
std::vector<std::wstring> Split_Lines(const std::wstring& text) {
  std::vector<std::wstring> lines = Split_At(text, L'\r');
  // Starts at the second piece, as the first has no CR before it. "a", CR, LF, "b" splits into "a"
  // and LF "b", and the LF is then dropped; an LF without a CR before it stays in the text.
  for (size_t i = 1; i < lines.size(); ++i) {
    if (!lines[i].empty() && lines[i].front() == L'\n') lines[i].erase(0, 1);
  }
  return lines;
}

}  // namespace

std::vector<std::wstring> Drawn_Lines(HDC dc, const std::wstring& text, int wrap_width) {
  std::vector<std::wstring> drawn;
  for (auto& line : Split_Lines(text)) {
    std::wstring rest = std::move(line);
    while (wrap_width > 0 && rest.size() > 1) {
      int fit = 0;
      SIZE s{0, 0};
      if (!::GetTextExtentExPointW(dc, rest.c_str(), static_cast<int>(rest.size()), wrap_width, &fit, nullptr, &s) ||
          fit >= static_cast<int>(rest.size()))
        break;
      // When not even one character fits, one is taken anyway, so the loop always shortens the
      // rest and ends.
      size_t cut = fit > 0 ? static_cast<size_t>(fit) : 1;
      const size_t separator = rest.find_last_of(L"\\/ 、。", cut - 1);
      // With 10 characters fitting, a separator at index 4 gives 5 >= 5 and the line ends after
      // it; one at index 3 gives 4 and is passed over, so the line is cut at 10 rather than left
      // very short.
      if (separator != std::wstring::npos && separator + 1 >= (cut + 1) / 2) cut = separator + 1;
      // A character of two code units stays whole.
      if (IS_LOW_SURROGATE(rest[cut]) && cut > 1) --cut;
      drawn.push_back(rest.substr(0, cut));
      rest.erase(0, cut);
    }
    drawn.push_back(std::move(rest));
  }
  return drawn;
}

namespace {

Text_Extent Measure_In(HDC dc, const std::wstring& text, int wrap_width) {
  TEXTMETRICW tm{};
  ::GetTextMetricsW(dc, &tm);
  Text_Extent total;
  for (const auto& line : Drawn_Lines(dc, text, wrap_width)) {
    SIZE s{0, 0};
    if (!line.empty()) ::GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &s);
    total.size.cx = std::max(total.size.cx, s.cx);
    // The height comes from the font, not from the line's extent, so an empty line still takes a
    // full row, as it does in Paint.
    total.size.cy += tm.tmHeight;
    ++total.lines;
  }
  return total;
}

}  // namespace

Text_Extent Measure_Text(HFONT font, const std::wstring& text, int wrap_width) {
  Window_Dc screen(nullptr);
  // Declared after the DC, so the font is deselected before the DC is released.
  Selected_Object selected(screen.Get(), font);
  return Measure_In(screen.Get(), text, wrap_width);
}

SIZE Picture_Box::Measure_Label(int index) const {
  const Label_Item& label = labels_.at(static_cast<size_t>(index));
  return Measure_Text(Label_Font(label), label.text, label.wrap_width).size;
}

// Only ever enlarges the rectangle, keeping its left and top. A bordered label with inset 4 and
// text of 30 x 13 needs 40 x 15: 30 + 2 + 8 across and 13 + 2 down.
void Picture_Box::Fit_Label(int index, bool width) {
  Label_Item& label = Label(index);
  const SIZE text = Measure_Label(index);
  const LONG frame = label.border ? 2 : 0;
  const LONG inset = 2 * label.inset;
  if (label.rect.bottom - label.rect.top < text.cy + frame) label.rect.bottom = label.rect.top + text.cy + frame;
  if (width && label.rect.right - label.rect.left < text.cx + frame + inset)
    label.rect.right = label.rect.left + text.cx + frame + inset;
  Refresh();
}

// Later items cover earlier ones, and labels cover images. Nothing is written to the surface, so
// hiding a label or image uncovers what lay beneath at the next paint.
void Picture_Box::Paint(HDC dc) const {
  ::BitBlt(dc, 0, 0, width_, height_, surface_dc_.Get(), 0, 0, SRCCOPY);
  for (const auto& image : images_) {
    if (!image.visible || !image.bitmap) continue;
    BITMAP bm{};
    if (!::GetObjectW(image.bitmap, sizeof(bm), &bm)) continue;
    Memory_Dc src(::CreateCompatibleDC(dc));
    Selected_Object sel(src.Get(), image.bitmap);
    ::SetStretchBltMode(dc, COLORONCOLOR);
    ::StretchBlt(dc, image.rect.left, image.rect.top, image.rect.right - image.rect.left,
                 image.rect.bottom - image.rect.top, src.Get(), 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
  }
  for (const auto& label : labels_) {
    if (!label.visible) continue;
    RECT rc = label.rect;
    if (label.opaque) {
      Unique_Brush brush(::CreateSolidBrush(label.background));
      ::FillRect(dc, &rc, brush.Get());
    }
    if (label.border) {
      ::FrameRect(dc, &rc, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
      ::InflateRect(&rc, -1, -1);
    }
    ::InflateRect(&rc, -label.inset, 0);
    if (label.text.empty()) continue;
    Selected_Object font(dc, Label_Font(label));
    ::SetBkMode(dc, TRANSPARENT);
    TEXTMETRICW tm{};
    ::GetTextMetricsW(dc, &tm);
    // Single line, because Drawn_Lines has already broken the text; the loop moves the rectangle's
    // top down one font height per line while its bottom stays, so text beyond the label is cut
    // off.
    const UINT align = (label.centred ? DT_CENTER : DT_LEFT) | DT_NOPREFIX | DT_SINGLELINE | DT_TOP;
    RECT line_rc = rc;
    for (const auto& line : Drawn_Lines(dc, label.text, label.wrap_width)) {
      if (label.enabled) {
        ::SetTextColor(dc, label.colour);
        ::DrawTextW(dc, line.c_str(), static_cast<int>(line.size()), &line_rc, align);
      } else {
        // The light copy one pixel down and right must come first, so that the grey text lies on
        // top of it.
        RECT shadow = line_rc;
        ::OffsetRect(&shadow, 1, 1);
        ::SetTextColor(dc, ::GetSysColor(COLOR_3DHILIGHT));
        ::DrawTextW(dc, line.c_str(), static_cast<int>(line.size()), &shadow, align);
        ::SetTextColor(dc, ::GetSysColor(COLOR_GRAYTEXT));
        ::DrawTextW(dc, line.c_str(), static_cast<int>(line.size()), &line_rc, align);
      }
      line_rc.top += tm.tmHeight;
    }
  }
}

// Searches from the last label back, since that one is painted on top where labels overlap. Hidden
// labels let the press through to those beneath; -1 means none was hit.
int Picture_Box::Label_At(POINT pt) const {
  for (int i = static_cast<int>(labels_.size()) - 1; i >= 0; --i) {
    const auto& label = labels_[static_cast<size_t>(i)];
    if (label.visible && ::PtInRect(&label.rect, pt)) return i;
  }
  return -1;
}

LRESULT Picture_Box::Handle_Message(UINT msg, WPARAM wp, LPARAM lp) {
  if (LRESULT painted = 0; Painting_Message(msg, wp, painted)) return painted;
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (On_Label_Mouse_Down) {
        const int label = Label_At(POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        if (label >= 0) On_Label_Mouse_Down(label, msg);
      }
      return 0;
    // The parent's answer is returned to the control, which needs it: the colour messages expect a
    // brush and the key messages a number. In nested panels the message climbs one level at a
    // time.
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
      // Pass control notifications to the form, wherever the control sits.
      return ::SendMessageW(::GetParent(hwnd_), msg, wp, lp);
    case WM_GETOBJECT:
      if (const LRESULT answer = access_.Answer(hwnd_, wp, lp, *this)) return answer;
      return Default(msg, wp, lp);
    case WM_DESTROY:
      // The link was given this object to answer from, so it is cut while the object still exists;
      // On_Final_Destroy deletes it afterwards.
      access_.Disconnect();
      return 0;
    default:
      return Default(msg, wp, lp);
  }
}

}  // namespace tavrin

// The panel control: a child window with a persistent drawing surface that a
// repaint only copies to the screen, and windowless labels and images drawn
// over it. Commands of child buttons are passed on to the parent, so the
// form receives them whatever panel a button sits on.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shared/handles.h"
#include "shared/window_base.h"
#include "skin/accessible.h"

namespace tavrin {

struct Label_Item {
  RECT rect{};             // pixels, in the panel
  std::wstring text;       // lines separated by CR (code 13)
  COLORREF colour = RGB(0, 0, 0);
  HFONT font = nullptr;    // nullptr: the program's font at the panel's dpi
  bool centred = false;
  bool border = false;     // single fixed border
  LONG inset = 0;          // pixels kept free left and right of the text, inside the border
  bool opaque = false;     // filled with `background` (else transparent)
  COLORREF background = RGB(255, 255, 255);
  bool visible = true;
  bool enabled = true;     // false: drawn in the disabled-text style
  bool announced = true;   // read to a screen reader (false: a window over it speaks for it)
  int wrap_width = 0;      // a line wider than this many pixels goes on over the next ones (0: never)
};

// The lines `text` is drawn in with the font selected into `dc`: its lines
// (a CR ends one), each one wider than `wrap_width` pixels broken where it
// passes it, after the last separator (a backslash, slash, space, 、 or 。)
// of the part that fits when that keeps at least half of it; 0 breaks none.
std::vector<std::wstring> Drawn_Lines(HDC dc, const std::wstring& text, int wrap_width);
// The drawn lines of `text` in `font`: the widest one's width, their
// height, and how many.
struct Text_Extent {
  SIZE size{0, 0};
  int lines = 0;
};
Text_Extent Measure_Text(HFONT font, const std::wstring& text, int wrap_width);

struct Image_Item {
  RECT rect{};             // pixels, in the panel; the picture is stretched to it
  HBITMAP bitmap = nullptr;  // not owned
  bool visible = true;
};

// To a screen reader each label is a static text of the panel (a simple
// child, numbered from 1 in the order of Add_Label), named by its text.
//
// A panel that takes no input and holds no window of its own may be painted
// by its host window instead (Create_Painted): the host draws it from its
// own paint (Paint_On) and tells a reader of its labels as parts of its own
// object, numbered on from First_Part(); the windows the host's controls
// need are the host's children, placed in the panel's client area
// (Client_Origin). Under Wine every child window costs its making and a
// paint of its own before the host is seen.
class Picture_Box : public Window_Base<Picture_Box>, private Access_Source {
 public:
  static constexpr const wchar_t* kClass = L"Tavrin.Picture";
  static bool Register();
  // Creates the panel; the object belongs to the window and dies with it.
  static Picture_Box* Create(HWND parent, int id, int x, int y, int width, int height,
                             COLORREF background = RGB(0x80, 0x80, 0x80), bool border = false);
  // A panel without a window, drawn by `host` at x, y of its client area
  // (the border's outer corner); `width` x `height` is its client area, a
  // border adding a pixel on each side. The caller owns it.
  static std::unique_ptr<Picture_Box> Create_Painted(HWND host, int x, int y, int width, int height,
                                                     COLORREF background = RGB(0x80, 0x80, 0x80),
                                                     bool border = false);
  // For a painted panel: the window that draws it, where it stands there
  // (border included) and where its client area starts.
  HWND Host() const noexcept { return host_; }
  RECT Host_Rect() const noexcept;
  POINT Client_Origin() const noexcept;
  void Move(int x, int y);
  // Draws the painted panel, border included, at its place on the host's DC.
  void Paint_On(HDC host_dc) const;
  // The painted panel's labels are parts First_Part() + 1 on of the host's
  // object (the host numbers them); the host reads them with these.
  long First_Part() const noexcept { return first_part_; }
  void Set_First_Part(long first) noexcept { first_part_ = first; }
  long Label_Count() const noexcept { return static_cast<long>(labels_.size()); }
  long Label_Role() const noexcept { return ROLE_SYSTEM_STATICTEXT; }
  std::optional<std::wstring> Label_Name(int index) const { return Name(index + 1); }
  long Label_State(int index) const { return State(index + 1); }
  // The label's rectangle in the host's client area.
  RECT Label_Rect_In_Host(int index) const;

  // The dpi the panel is laid out for (its window's when made); its owner
  // sets it anew with the layout, and places and sizes the labels itself.
  int Dpi() const noexcept { return dpi_; }
  void Set_Dpi(int dpi);
  int Width() const noexcept { return width_; }
  int Height() const noexcept { return height_; }
  // The persistent surface; what is drawn here stays until drawn over.
  HDC Surface() const noexcept { return surface_dc_.Get(); }
  // Resizes window and surface; the surface is cleared to the background.
  void Resize(int width, int height);
  // Shows the surface's current content (after drawing on it).
  void Refresh();

  int Add_Label(Label_Item label);
  Label_Item& Label(int index) { return labels_.at(static_cast<size_t>(index)); }
  // A change of text is announced to a screen reader unless `announce` is
  // false (a caller that changes a label many times a second announces
  // with Announce_Label at its own pace).
  void Set_Label_Text(int index, std::wstring text, bool announce = true);
  void Announce_Label(int index);
  // Measures the label's text in its font, broken as drawn: widest line and
  // lines' height.
  SIZE Measure_Label(int index) const;
  // Gives the label at least the room its text measures (and its border):
  // taller downward, and with `width` wider to the right.
  void Fit_Label(int index, bool width = true);
  int Add_Image(Image_Item image);
  Image_Item& Image(int index) { return images_.at(static_cast<size_t>(index)); }

  // Mouse press on a visible label (index, button message).
  std::function<void(int label, UINT message)> On_Label_Mouse_Down;
  // Called after the surface is resized (the form's Resize event).
  std::function<void()> On_Resize;

  // Draws surface, images and labels; used by WM_PAINT and WM_PRINTCLIENT.
  void Paint(HDC dc) const;

 protected:
  LRESULT Handle_Message(UINT msg, WPARAM wp, LPARAM lp) override;
  void On_Final_Destroy() override { delete this; }

 private:
  Picture_Box() = default;
  void Make_Surface();
  int Label_At(POINT pt) const;

  long Role(long child) const override;
  std::optional<std::wstring> Name(long child) const override;
  long State(long child) const override;
  long Part_Count() const override { return static_cast<long>(labels_.size()); }
  RECT Part_Rect(long child) const override;
  Access_Link access_;

  HFONT Label_Font(const Label_Item& label) const;

  // A painted panel's host and place (the border's outer corner); null for
  // a panel with a window.
  HWND host_ = nullptr;
  POINT place_{0, 0};
  bool border_ = false;
  long first_part_ = 0;

  int dpi_ = 96;
  int width_ = 0;
  int height_ = 0;
  COLORREF background_ = RGB(0x80, 0x80, 0x80);
  // The bitmap outlives the DC it is selected into (members die in reverse):
  // Windows refuses to delete a bitmap still selected into a DC.
  Unique_Bitmap surface_;
  Memory_Dc surface_dc_;
  HGDIOBJ original_bitmap_ = nullptr;
  std::vector<Label_Item> labels_;
  std::vector<Image_Item> images_;
};

}  // namespace tavrin

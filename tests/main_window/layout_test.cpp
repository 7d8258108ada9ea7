// The prepared main window: every control at its place with its look.
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "main_fixture.h"
#include "shared/dpi.h"
#include "shared/handles.h"
#include "shared/ui.h"
#include "support/monitor_layout.h"

namespace tavrin::test {
namespace {

std::wstring Face_Of(HFONT font) {
  LOGFONTW lf{};
  ::GetObjectW(font, sizeof(lf), &lf);
  return lf.lfFaceName;
}

TEST_F(Main_Window_Test, ThePreparedWindowHoldsEveryControlAtItsPlace) {
  ASSERT_EQ(Screen_Dpi_X(), 96);
  Main_Form f;
  ASSERT_TRUE(f);
  const HWND form = f->Hwnd();
  EXPECT_TRUE(::IsWindowVisible(form));
  RECT wr{};
  ::GetWindowRect(form, &wr);
  EXPECT_EQ(wr.right - wr.left, 573);
  EXPECT_EQ(wr.bottom - wr.top, 417);
  EXPECT_EQ(wr.left, (::GetSystemMetrics(SM_CXSCREEN) - 573) / 2);
  EXPECT_EQ(wr.top, (::GetSystemMetrics(SM_CYSCREEN) - 417) / 3);
  if (::GetSystemMetrics(SM_CXSCREEN) == 1920 && ::GetSystemMetrics(SM_CYSCREEN) == 1080) {
    EXPECT_EQ(wr.left, 673);
    EXPECT_EQ(wr.top, 221);
  }
  EXPECT_EQ(::GetWindowLongW(form, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME), 0);
  // Out of the task bar (owned by a hidden top-level window), in Alt+Tab (no tool window).
  EXPECT_EQ(::GetWindowLongW(form, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
  const HWND owner = ::GetWindow(form, GW_OWNER);
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(owner, f->Owner());
  EXPECT_FALSE(::IsWindowVisible(owner));
  EXPECT_EQ(::GetAncestor(owner, GA_PARENT), ::GetDesktopWindow());
  // The window's icons, given when it was prepared.
  EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageW(form, WM_GETICON, ICON_BIG, 0)), Program_Icon(32));
  EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageW(form, WM_GETICON, ICON_SMALL, 0)), Program_Icon(16));
  EXPECT_NE(Program_Icon(16), nullptr);

  // Windows, in pixels relative to their container's client area.
  struct Place {
    const char* name;
    HWND window;
    HWND container;
    RECT rect;  // left, top, right, bottom
  };
  const HWND pic_c = f->Pic_C()->Hwnd();
  const HWND d0 = f->Pic_D(0)->Hwnd();
  const HWND d1 = f->Pic_D(1)->Hwnd();
  const auto cmd = [&](int i) { return f->Cmd(i)->Hwnd(); };
  const auto outer = [](HWND child, HWND container) {
    RECT rc{};
    ::GetWindowRect(child, &rc);
    ::MapWindowPoints(HWND_DESKTOP, container, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
  };
  const Place places[] = {
      {"Pic_C", pic_c, form, {0, 20, 573, 417}},
      {"Pic_D(0)", d0, pic_c, {12, 12, 557, 113}},
      {"Pic_D(1)", d1, pic_c, {12, 124, 557, 345}},
      {"Cmd(0)", cmd(0), d0, {48, 40, 145, 65}},
      {"Cmd(6)", cmd(6), d0, {144, 40, 241, 65}},
      {"Cmd(7)", cmd(7), d0, {240, 40, 337, 65}},
      {"Cmd(1)", cmd(1), d0, {432, 40, 529, 65}},
      {"List_Folder", f->List_Folder(), d1, {48, 40, 529, 174}},
      {"Cmd(2)", cmd(2), d1, {432, 184, 529, 209}},
      // Moved two pixels right when the window was prepared.
      {"Cmd(5)", cmd(5), pic_c, {366, 356, 463, 381}},
      {"Cmd(3)", cmd(3), pic_c, {462, 356, 559, 381}},
      {"List_Rireki", f->List_Rireki(), form, {64, 100, 545, 208}},
      {"caption strip (its last two picture rows lie under Pic_C)", f->Strip()->Hwnd(), form, {0, 0, 573, 20}},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.name);
    const RECT rc = outer(p.window, p.container);
    EXPECT_EQ(rc.left, p.rect.left);
    EXPECT_EQ(rc.top, p.rect.top);
    EXPECT_EQ(rc.right, p.rect.right);
    EXPECT_EQ(rc.bottom, p.rect.bottom);
  }
  // Pic_C covers the strip's last two rows; the open history list lies in
  // front of the panels.
  EXPECT_EQ(::GetWindow(form, GW_CHILD), f->List_Rireki());
  EXPECT_EQ(::GetWindow(f->Strip()->Hwnd(), GW_HWNDNEXT), nullptr);

  const struct {
    int index;
    const wchar_t* caption;
  } captions[] = {{0, L"ﾌｫﾙﾀﾞの指定"}, {6, L"履歴から..."}, {7, L"履歴の削除"}, {1, L"偽装の実行"},
                  {2, L"偽装の解除"},  {5, L"ﾊﾟｽﾜｰﾄﾞ変更"}, {3, L"終了"}};
  for (const auto& c : captions) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(f->Cmd(c.index)->Caption(), c.caption);
    EXPECT_EQ(std::wstring(f->Cmd(c.index)->Font_Spec().lfFaceName), L"ＭＳ Ｐゴシック");
    EXPECT_EQ(::GetDlgCtrlID(cmd(c.index)), c.index);
  }
  EXPECT_EQ(f->Cmd(4), nullptr);

  // The labels: place, text, colour and look.
  struct Label_Spec {
    const char* name;
    Picture_Box* box;
    int index;
    RECT rect;
    const wchar_t* text;
    COLORREF colour;
    bool centred, opaque, border;
  };
  // "Path :" measures a pixel more than its 35 x 13 design in each
  // direction: its labels get the room the text measures.
  const SIZE path_text = f->Pic_D(0)->Measure_Label(1);
  const LONG path_w = std::max(35L, path_text.cx), path_h = std::max(13L, path_text.cy);
  const Label_Spec labels[] = {
      {"lbl(0)", f->Pic_D(0), 0, {8, 12, 107, 29}, L"ﾌｫﾙﾀﾞの偽装", RGB(64, 0, 64), true, false, false},
      {"lbl(1)", f->Pic_D(0), 1, {8, 68, 8 + path_w, 68 + path_h}, L"Path :", RGB(0, 0, 0), true, false, false},
      {"Path", f->Pic_D(0), f->Path_Label(), {48, 68, 529, 85}, L"", RGB(0, 0, 0), false, true, true},
      {"lbl(2)", f->Pic_D(1), 0, {8, 12, 107, 29}, L"偽装の解除", RGB(64, 0, 64), true, false, false},
      {"lbl(3)", f->Pic_D(1), 1, {8, 40, 8 + path_w, 40 + path_h}, L"Path :", RGB(0, 0, 0), true, false, false},
  };
  for (const Label_Spec& l : labels) {
    SCOPED_TRACE(l.name);
    const Label_Item& item = l.box->Label(l.index);
    EXPECT_TRUE(::EqualRect(&item.rect, &l.rect));
    EXPECT_EQ(item.text, l.text);
    EXPECT_EQ(item.colour, l.colour);
    EXPECT_EQ(item.centred, l.centred);
    EXPECT_EQ(item.opaque, l.opaque);
    EXPECT_EQ(item.border, l.border);
    if (l.opaque) {
      EXPECT_EQ(item.background, RGB(255, 255, 255));
    }
  }
  const Label_Item& url = f->Pic_C()->Label(f->Url_Label());
  EXPECT_EQ(url.text, std::wstring(TAVRIN_WEB_ADDRESS));
  EXPECT_EQ(url.colour, RGB(255, 255, 192));
  EXPECT_FALSE(url.opaque);
  LOGFONTW lf{};
  ::GetObjectW(url.font, sizeof(lf), &lf);
  EXPECT_TRUE(lf.lfUnderline);
  EXPECT_EQ(std::wstring(lf.lfFaceName), L"ＭＳ Ｐゴシック");
  EXPECT_EQ(url.rect.left, 12);
  EXPECT_EQ(url.rect.top, 368);
  const SIZE text = f->Pic_C()->Measure_Label(f->Url_Label());
  EXPECT_EQ(url.rect.right - url.rect.left, text.cx);  // sized to its text
  EXPECT_EQ(url.rect.bottom - url.rect.top, text.cy);

  // Title plates copied in; the lists' look and kind.
  for (int i = 0; i < 2; ++i) {
    const Image_Item& plate = f->Pic_D(i)->Image(0);
    EXPECT_EQ(plate.bitmap, Skin_Bitmap(Skin_Picture::Title_Plate));
    const RECT expected{8, 8, 107, 30};
    EXPECT_TRUE(::EqualRect(&plate.rect, &expected));
  }
  for (HWND list : {f->List_Folder(), f->List_Rireki()}) {
    EXPECT_EQ(Face_Of(reinterpret_cast<HFONT>(::SendMessageW(list, WM_GETFONT, 0, 0))), L"ＭＳ Ｐゴシック");
    EXPECT_NE(::GetWindowLongW(list, GWL_STYLE) & WS_HSCROLL, 0);
  }
  EXPECT_EQ(::GetWindowLongW(f->List_Folder(), GWL_STYLE) & LBS_SORT, 0);
  EXPECT_EQ(::GetWindowLongW(f->List_Rireki(), GWL_STYLE) & LBS_SORT, static_cast<LONG>(LBS_SORT));
  EXPECT_EQ(::GetWindowLongW(f->List_Folder(), GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL), 0);
  EXPECT_TRUE(::IsWindowVisible(f->List_Folder()));
  EXPECT_FALSE(::IsWindowVisible(f->List_Rireki()));

  // The start state.
  EXPECT_EQ(f->Path(), L"");
  EXPECT_EQ(f->Drag_On, 0);
  EXPECT_EQ(f->Strip()->Drag_On(), 0);
  for (int i : {0, 3, 5}) EXPECT_TRUE(f.Enabled(i));
  for (int i : {1, 2, 6, 7}) EXPECT_FALSE(f.Enabled(i));

  // What the screen shows: the band at Pic_C's top row, the panel texture.
  Pump_Messages();
  const Capture shot(form);
  EXPECT_EQ(shot.Pixel(300, 20), RGB(0, 0, 30));
  const COLORREF texture = shot.Pixel(380, 20 + 12 + 60);
  EXPECT_GT(GetRValue(texture), 150);
  EXPECT_EQ(shot.Pixel(61 + 10, 101 + 5), RGB(255, 255, 255));  // inside Path
  const std::wstring file = Artifact_Path(L"main_window.bmp");
  if (!file.empty()) {
    EXPECT_TRUE(shot.Save_Bmp(file));
  }
}

// The exit image is a round button: around it, inside its square, the
// ridged strip shows as it does everywhere else, for both of its pictures.
TEST_F(Main_Window_Test, TheStripShowsAroundTheRoundExitButton) {
  Main_Form f;
  ASSERT_TRUE(f);
  const HWND strip = f->Strip()->Hwnd();
  // The strip picture alone, stretched as the strip shows it.
  HBITMAP picture = Skin_Bitmap(Skin_Picture::Strip);
  ASSERT_NE(picture, nullptr);
  BITMAP bm{};
  ASSERT_TRUE(::GetObjectW(picture, sizeof(bm), &bm));
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = Caption_Strip::kWidth;
  bi.bmiHeader.biHeight = -Caption_Strip::kHeight;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  Unique_Bitmap alone(::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  ASSERT_TRUE(alone && bits);
  {
    Memory_Dc dst(::CreateCompatibleDC(nullptr));
    Memory_Dc src(::CreateCompatibleDC(nullptr));
    Selected_Object d(dst.Get(), alone.Get());
    Selected_Object s(src.Get(), picture);
    ::SetStretchBltMode(dst.Get(), COLORONCOLOR);
    ::StretchBlt(dst.Get(), 0, 0, Caption_Strip::kWidth, Caption_Strip::kHeight, src.Get(), 0, 0, bm.bmWidth,
                 bm.bmHeight, SRCCOPY);
  }
  const auto strip_at = [&](int x, int y) {
    const unsigned v = static_cast<const unsigned*>(bits)[y * Caption_Strip::kWidth + x];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  };
  const RECT exit = Caption_Strip::kExit_Rect;
  for (const bool pressed : {false, true}) {
    SCOPED_TRACE(pressed ? "pressed" : "normal");
    if (pressed) {
      const POINT centre{(exit.left + exit.right) / 2, (exit.top + exit.bottom) / 2};
      ::PostMessageW(strip, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(centre.x, centre.y));
      Pump_Messages();
      ASSERT_TRUE(f->Strip()->Exit_Pressed());
    }
    const Capture shot(strip);
    const int width = pressed ? 16 : 15;
    const double cx = width / 2.0;
    const double cy = 15 / 2.0;
    int around = 0;
    int face = 0;
    for (int y = 0; y < 15; ++y) {
      for (int x = 0; x < width; ++x) {
        const int sx = exit.left + x;
        const int sy = exit.top + y;
        if (sy >= Caption_Strip::kVisible_Height) continue;
        // Whole pixels clear of the button's anti-aliased rim (radius 7.4).
        const double outermost = std::hypot(std::fabs(x + 0.5 - cx) + 0.71, std::fabs(y + 0.5 - cy) + 0.71);
        if (outermost > 7.4 + 1.5) {
          ++around;
          EXPECT_EQ(shot.Pixel(sx, sy), strip_at(sx, sy)) << x << ", " << y;
        } else if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) < 5) {
          ++face;
          EXPECT_NE(shot.Pixel(sx, sy), strip_at(sx, sy)) << "the button itself at " << x << ", " << y;
        }
      }
    }
    EXPECT_GT(around, 20);
    EXPECT_GT(face, 40);
  }
  ::ReleaseCapture();
  Pump_Messages();
}

// Moved to monitors of other scales, the prepared window takes the suggested
// rectangle and every control its twips design converted at the new dpi;
// back at 96 dpi it is pixel for pixel as prepared.
TEST_F(Main_Window_Test, ADpiChangeLaysTheWindowOutAnewAtTheNewScale) {
  ASSERT_EQ(Screen_Dpi_X(), 96);
  Main_Form f;
  ASSERT_TRUE(f);
  const HWND form = f->Hwnd();
  const auto outer = [](HWND child, HWND container) {
    RECT rc{};
    ::GetWindowRect(child, &rc);
    ::MapWindowPoints(HWND_DESKTOP, container, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
  };
  // Twips rectangle (left, top, width, height) at `dpi`, as the design converts it.
  const auto tw = [](int l, int t, int w, int h, int dpi, int shift = 0) {
    const int x = Twips_To_Px(l, dpi) + shift, y = Twips_To_Px(t, dpi);
    return RECT{x, y, x + Twips_To_Px(w, dpi), y + Twips_To_Px(h, dpi)};
  };
  for (int dpi : {144, 192, 120, 96}) {
    SCOPED_TRACE(dpi);
    const RECT suggested{10 + dpi, 20, 10 + dpi + Scale(573, dpi), 20 + Twips_To_Px(5955, dpi) + Scale(20, dpi)};
    ::SendMessageW(form, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    Pump_Messages();
    RECT wr{};
    ::GetWindowRect(form, &wr);
    EXPECT_TRUE(::EqualRect(&wr, &suggested));
    EXPECT_EQ(f->Dpi(), dpi);
    const HWND pic_c = f->Pic_C()->Hwnd();
    const HWND d0 = f->Pic_D(0)->Hwnd();
    const HWND d1 = f->Pic_D(1)->Hwnd();
    const int shift = Scale(2, dpi);
    const struct {
      const char* name;
      HWND window, container;
      RECT rect;
    } places[] = {
        {"Pic_C", pic_c, form, tw(0, 300, 8595, 5955, dpi)},
        {"Pic_D(0)", d0, pic_c, tw(180, 180, 8175, 1515, dpi)},
        {"Pic_D(1)", d1, pic_c, tw(180, 1860, 8175, 3315, dpi)},
        {"Cmd(0)", f->Cmd(0)->Hwnd(), d0, tw(720, 600, 1455, 375, dpi)},
        {"Cmd(6)", f->Cmd(6)->Hwnd(), d0, tw(2160, 600, 1455, 375, dpi)},
        {"Cmd(7)", f->Cmd(7)->Hwnd(), d0, tw(3600, 600, 1455, 375, dpi)},
        {"Cmd(1)", f->Cmd(1)->Hwnd(), d0, tw(6480, 600, 1455, 375, dpi)},
        {"Path field", f->Path_Window(), d0, tw(720, 1020, 7215, 255, dpi)},
        {"Cmd(2)", f->Cmd(2)->Hwnd(), d1, tw(6480, 2760, 1455, 375, dpi)},
        {"Cmd(5)", f->Cmd(5)->Hwnd(), pic_c, tw(5460, 5340, 1455, 375, dpi, shift)},
        {"Cmd(3)", f->Cmd(3)->Hwnd(), pic_c, tw(6900, 5340, 1455, 375, dpi, shift)},
        {"List_Folder", f->List_Folder(), d1, tw(720, 600, 7215, 2010, dpi)},
        {"List_Rireki", f->List_Rireki(), form, tw(960, 1500, 7215, 1620, dpi)},
        {"strip", f->Strip()->Hwnd(), form, RECT{0, 0, Scale(573, dpi), Scale(20, dpi)}},
    };
    for (const auto& p : places) {
      SCOPED_TRACE(p.name);
      const RECT rc = outer(p.window, p.container);
      EXPECT_TRUE(::EqualRect(&rc, &p.rect)) << rc.left << "," << rc.top << "," << rc.right << "," << rc.bottom;
    }
    for (int i : {0, 1, 2, 3, 5, 6, 7}) EXPECT_EQ(f->Cmd(i)->Dpi(), dpi) << i;
    const RECT title = f->Pic_D(0)->Label(0).rect;
    const RECT want_title = tw(120, 180, 1485, 255, dpi);
    EXPECT_TRUE(::EqualRect(&title, &want_title));
    // The white box behind the Path field, and each panel's "Path :" at its
    // design corner (its size is what its text measures, checked below).
    const RECT path_box = f->Pic_D(0)->Label(f->Path_Label()).rect;
    const RECT want_path_box = tw(720, 1020, 7215, 255, dpi);
    EXPECT_TRUE(::EqualRect(&path_box, &want_path_box));
    for (int i = 0; i < 2; ++i) {
      const RECT caption = f->Pic_D(i)->Label(1).rect;
      const RECT want = tw(120, i == 0 ? 1020 : 600, 525, 195, dpi);
      EXPECT_EQ(caption.left, want.left) << "Path : of Pic_D(" << i << ")";
      EXPECT_EQ(caption.top, want.top) << "Path : of Pic_D(" << i << ")";
      EXPECT_GE(caption.right, want.right) << "Path : of Pic_D(" << i << ")";
    }
    // The link is drawn in the underlined font of the new dpi and sized to
    // its text as that font measures it, a font made afresh here.
    {
      const Label_Item& url = f->Pic_C()->Label(f->Url_Label());
      LOGFONTW lf{};
      ASSERT_TRUE(::GetObjectW(url.font, sizeof(lf), &lf));
      EXPECT_EQ(lf.lfHeight, -::MulDiv(975, dpi, 7200));
      EXPECT_TRUE(lf.lfUnderline);
      LOGFONTW design{};
      design.lfHeight = -::MulDiv(975, dpi, 7200);
      design.lfUnderline = TRUE;
      design.lfCharSet = SHIFTJIS_CHARSET;
      ::wcscpy_s(design.lfFaceName, L"ＭＳ Ｐゴシック");
      Unique_Font made(::CreateFontIndirectW(&design));
      Window_Dc screen(nullptr);
      Selected_Object sel(screen.Get(), made.Get());
      SIZE s{};
      ::GetTextExtentPoint32W(screen.Get(), url.text.c_str(), static_cast<int>(url.text.size()), &s);
      const RECT u = tw(180, 5520, 3210, 195, dpi);
      EXPECT_EQ(url.rect.left, u.left);
      EXPECT_EQ(url.rect.top, u.top);
      EXPECT_EQ(url.rect.right - url.rect.left, s.cx) << "the link's width in a font of " << dpi << " dpi";
      EXPECT_EQ(url.rect.bottom - url.rect.top, s.cy);
    }
    // The window's icons are images of exactly the sizes of this dpi (24
    // pixels for the small one at 150 %), not the next larger one.
    for (const auto& [which, metric] : {std::pair{ICON_BIG, SM_CXICON}, std::pair{ICON_SMALL, SM_CXSMICON}}) {
      const HICON icon = reinterpret_cast<HICON>(::SendMessageW(form, WM_GETICON, which, 0));
      ICONINFO info{};
      ASSERT_TRUE(icon && ::GetIconInfo(icon, &info)) << which;
      Unique_Bitmap colour(info.hbmColor), mask(info.hbmMask);
      BITMAP bm{};
      ASSERT_TRUE(::GetObjectW(colour.Get(), sizeof(bm), &bm));
      EXPECT_EQ(bm.bmWidth, Metric_For_Dpi(metric, dpi)) << (which == ICON_BIG ? "big icon" : "small icon");
      EXPECT_EQ(bm.bmHeight, Metric_For_Dpi(metric, dpi)) << (which == ICON_BIG ? "big icon" : "small icon");
    }
    EXPECT_EQ(f->Strip()->Dpi(), dpi);
    const RECT exit = f->Strip()->Exit_Rect();
    const RECT want_exit = Scale(RECT{552, 4, 567, 19}, dpi);
    EXPECT_TRUE(::EqualRect(&exit, &want_exit));
    EXPECT_EQ(f->List_Extent, Scale(1632, dpi));
    EXPECT_EQ(::SendMessageW(f->List_Folder(), LB_GETHORIZONTALEXTENT, 0, 0), Scale(1632, dpi));
    LOGFONTW lf{};
    ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(f->List_Folder(), WM_GETFONT, 0, 0)), sizeof(lf), &lf);
    EXPECT_EQ(lf.lfHeight, -::MulDiv(975, dpi, 7200));
    // No text is cut: every label's text measures within its rectangle, and
    // every caption within its button's ring and caption area.
    for (Picture_Box* box : {f->Pic_D(0), f->Pic_D(1), f->Pic_C()}) {
      for (int i = 0; i < 4; ++i) {
        if (box == f->Pic_C() && i != f->Url_Label()) continue;
        if (box != f->Pic_C() && i > 1) continue;
        const SIZE text = box->Measure_Label(i);
        const RECT r = box->Label(i).rect;
        EXPECT_LE(text.cx, r.right - r.left) << "label " << i;
        EXPECT_LE(text.cy, r.bottom - r.top) << "label " << i;
      }
    }
    for (int i : {0, 1, 2, 3, 5, 6, 7}) {
      Command* button = f->Cmd(i);
      Window_Dc screen(nullptr);
      Selected_Object font(screen.Get(), button->Font());
      SIZE text{};
      ::GetTextExtentPoint32W(screen.Get(), button->Caption().c_str(), static_cast<int>(button->Caption().size()),
                              &text);
      RECT client{};
      ::GetClientRect(button->Hwnd(), &client);
      EXPECT_LE(text.cx, client.right - 2 * Twips_To_Px(60, dpi)) << "Cmd(" << i << ")";
    }
    // The panels are tiled with the texture made for the dpi: the panel's
    // first row is the texture's first row.
    HBITMAP texture = Skin_Bitmap(Skin_Picture::Texture, dpi);
    Window_Dc screen(nullptr);
    Memory_Dc dc(::CreateCompatibleDC(screen.Get()));
    Selected_Object sel(dc.Get(), texture);
    test::Capture panel(d0);
    const int x = Twips_To_Px(8175, dpi) - 10;  // right of every control
    EXPECT_EQ(panel.Pixel(x, 1), ::GetPixel(dc.Get(), x, 1));
  }
}

// The window opens on the monitor of the pointer; where that monitor's work
// area is lower than the window, its top row (the caption strip, the only
// place to drag it by) is the work area's, not above the screen.
TEST_F(Main_Window_Test, TheWindowOpensOnThePointersMonitorWithItsStripInsideTheWorkArea) {
  ASSERT_EQ(Screen_Dpi_X(), 96);
  struct Case {
    POINT pointer;
    POINT place;  // of the 573 x 417 window
  };
  // The left half of the screen, and the right half with a work area 300
  // rows high below a task bar of 100.
  Monitor_Layout monitors({{{0, 0, 960, 1080}, {0, 0, 960, 1080}}, {{960, 0, 1920, 1080}, {960, 100, 1920, 400}}});
  ASSERT_TRUE(monitors.Active());
  POINT before{};
  ::GetCursorPos(&before);
  for (const Case c : {Case{{1500, 540}, {1153, 100}}, Case{{200, 900}, {193, 221}}}) {
    ::SetCursorPos(c.pointer.x, c.pointer.y);
    Main_Form f;
    ASSERT_TRUE(f);
    RECT wr{};
    ::GetWindowRect(f->Hwnd(), &wr);
    EXPECT_EQ(wr.left, c.place.x) << "pointer at " << c.pointer.x;
    EXPECT_EQ(wr.top, c.place.y) << "pointer at " << c.pointer.x;
  }
  ::SetCursorPos(before.x, before.y);
}

// Every visible window under `parent` (at any depth) with its screen rectangle.
void Visible_Children(HWND parent, std::vector<std::pair<HWND, RECT>>& out) {
  for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (!::IsWindowVisible(child)) continue;
    RECT r{};
    ::GetWindowRect(child, &r);
    out.emplace_back(child, r);
    Visible_Children(child, out);
  }
}

// At 288 dpi on a 1366 x 768 monitor the window is laid out at the largest
// scale at which it fits the work area: every control inside it. Dragged
// onto a larger monitor it is back at the full scale of 288 dpi; back on the
// small one, smaller again.
TEST_F(Main_Window_Test, AtAScaleTooLargeForItsMonitorTheWindowFitsAndGrowsBackOnALargerOne) {
  ASSERT_EQ(Screen_Dpi_X(), 96);
  const RECT small_work{0, 0, 1366, 728}, large_work{1366, 0, 1366 + 3840, 2160 - 40};
  Monitor_Layout monitors({{{0, 0, 1366, 768}, small_work}, {{1366, 0, 1366 + 3840, 2160}, large_work}});
  ASSERT_TRUE(monitors.Active());
  POINT before{};
  ::GetCursorPos(&before);
  ::SetCursorPos(600, 400);
  Main_Form f;
  ASSERT_TRUE(f);
  const HWND form = f->Hwnd();
  const auto full = [](int dpi) { return SIZE{Scale(573, dpi), Twips_To_Px(5955, dpi) + Scale(20, dpi)}; };
  const auto inside = [](const RECT& r, const RECT& work) {
    return r.left >= work.left && r.top >= work.top && r.right <= work.right && r.bottom <= work.bottom;
  };
  const auto check_fitted = [&](const char* where) {
    SCOPED_TRACE(where);
    RECT wr{};
    ::GetWindowRect(form, &wr);
    const int dpi = f->Dpi();
    EXPECT_GT(dpi, 96);
    EXPECT_LT(dpi, 288);
    EXPECT_TRUE(inside(wr, small_work)) << wr.left << ", " << wr.top << " - " << wr.right << ", " << wr.bottom;
    EXPECT_EQ(wr.right - wr.left, full(dpi).cx);
    EXPECT_EQ(wr.bottom - wr.top, full(dpi).cy);
    // The largest: at one more dpi the design is taller than the work area.
    EXPECT_GT(full(dpi + 1).cy, small_work.bottom - small_work.top);
    std::vector<std::pair<HWND, RECT>> children;
    Visible_Children(form, children);
    EXPECT_GT(children.size(), 10u);
    for (const auto& [child, r] : children) EXPECT_TRUE(inside(r, wr)) << ::GetDlgCtrlID(child);
    for (int i : {0, 1, 2, 3, 5, 6, 7}) EXPECT_EQ(f->Cmd(i)->Dpi(), dpi) << i;
  };
  // The system tells of 288 dpi and suggests the design's full size there.
  const RECT suggested{10, 10, 10 + full(288).cx, 10 + full(288).cy};
  ::SendMessageW(form, WM_DPICHANGED, MAKEWPARAM(288, 288), reinterpret_cast<LPARAM>(&suggested));
  Pump_Messages();
  check_fitted("on the small monitor");
  // Onto the large monitor by the caption strip, as a drag moves it.
  ::SetWindowPos(form, nullptr, 1600, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Pump_Messages();
  RECT wr{};
  ::GetWindowRect(form, &wr);
  EXPECT_EQ(f->Dpi(), 288);
  EXPECT_EQ(wr.right - wr.left, full(288).cx);
  EXPECT_EQ(wr.bottom - wr.top, full(288).cy);
  EXPECT_TRUE(inside(wr, large_work));
  // And back.
  ::SetWindowPos(form, nullptr, 100, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Pump_Messages();
  check_fitted("back on the small monitor");
  ::SetCursorPos(before.x, before.y);
}

// The display changes under the window (a smaller resolution, a task bar
// grown): it is laid out again for the work area it now has, and back at
// its full scale once the work area is large enough again.
TEST_F(Main_Window_Test, AChangeOfTheDisplayLaysTheWindowOutForTheWorkAreaItNowHas) {
  ASSERT_EQ(Screen_Dpi_X(), 96);
  const SIZE full{Scale(573, 192), Twips_To_Px(5955, 192) + Scale(20, 192)};
  auto monitors = std::make_unique<Monitor_Layout>(std::vector<Fake_Monitor>{{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}});
  ASSERT_TRUE(monitors->Active());
  Main_Form f;
  ASSERT_TRUE(f);
  const HWND form = f->Hwnd();
  const RECT suggested{100, 100, 100 + full.cx, 100 + full.cy};
  ::SendMessageW(form, WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
  Pump_Messages();
  EXPECT_EQ(f->Dpi(), 192);
  // 1366 x 768 now, the task bar 40 rows.
  monitors.reset();
  monitors = std::make_unique<Monitor_Layout>(std::vector<Fake_Monitor>{{{0, 0, 1366, 768}, {0, 0, 1366, 728}}});
  ASSERT_TRUE(monitors->Active());
  ::SendMessageW(form, WM_DISPLAYCHANGE, 32, MAKELPARAM(1366, 768));
  Pump_Messages();
  RECT wr{};
  ::GetWindowRect(form, &wr);
  EXPECT_LT(f->Dpi(), 192);
  EXPECT_GT(f->Dpi(), 96);
  EXPECT_TRUE(wr.left >= 0 && wr.top >= 0 && wr.right <= 1366 && wr.bottom <= 728)
      << wr.left << ", " << wr.top << " - " << wr.right << ", " << wr.bottom;
  // The task bar hidden, then the large display back.
  monitors.reset();
  monitors = std::make_unique<Monitor_Layout>(std::vector<Fake_Monitor>{{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}}});
  ASSERT_TRUE(monitors->Active());
  ::SendMessageW(form, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
  Pump_Messages();
  ::GetWindowRect(form, &wr);
  EXPECT_EQ(f->Dpi(), 192);
  EXPECT_EQ(wr.right - wr.left, full.cx);
  EXPECT_EQ(wr.bottom - wr.top, full.cy);
}

}  // namespace
}  // namespace tavrin::test

#include "skin/scaled_pictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "shared/dpi.h"
#include "skin/frame.h"

namespace tavrin {

namespace {

struct Rgb {
  double r, g, b;
};

constexpr Rgb Hex(std::uint32_t rgb) {
  return Rgb{static_cast<double>((rgb >> 16) & 0xFF), static_cast<double>((rgb >> 8) & 0xFF),
             static_cast<double>(rgb & 0xFF)};
}
Rgb Mix(Rgb a, Rgb b, double t) { return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
std::uint8_t Clamp(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// Pixel lengths of a design (at 96 dpi) in twips, as the button converts them.
int Px_Of_Twips(double twips, int dpi) { return static_cast<int>(std::lround(twips * dpi / 1440.0)); }
int Px_Of(double design_px, int dpi) { return static_cast<int>(std::lround(design_px * dpi / kDesign_Dpi)); }

// A whole number of a value known to be at least -1 (truncation, no libm).
int Whole(double v) { return static_cast<int>(v); }

// A top-down DIB section filled pixel by pixel by `pixel(x, y, bgra)`: BGR
// (24 bits) or premultiplied BGRA (32 bits).
template <class Pixel_Fn>
HBITMAP Make_Dib(int w, int h, bool alpha, const Pixel_Fn& pixel) {
  if (w <= 0 || h <= 0) return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = alpha ? 32 : 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bmp = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bmp || !bits) return bmp;
  const int bpp = alpha ? 4 : 3;
  const int stride = ((w * bpp) + 3) & ~3;
  auto* base = static_cast<std::uint8_t*>(bits);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t px[4] = {0, 0, 0, 255};
      pixel(x, y, px);
      std::uint8_t* out = base + y * stride + x * bpp;
      for (int i = 0; i < bpp; ++i) out[i] = px[i];
    }
  }
  ::GdiFlush();
  return bmp;
}

void Put(std::uint8_t* px, Rgb c) {
  px[0] = Clamp(c.b);
  px[1] = Clamp(c.g);
  px[2] = Clamp(c.r);
}

// ---- the image button's state pictures: only their ring is ever drawn ----

struct Ring {
  std::array<std::uint32_t, 4> top, bottom, left, right;  // outermost first
  std::uint32_t inside;
};

constexpr std::uint32_t kBorder = 0x003C74;
const Ring kRings[] = {
    // Normal
    {{0xE0DCC9, kBorder, 0xF3F3EE, 0xF3F3EE}, {0xF8F7F0, kBorder, 0xD5CFC3, 0xE0DED4},
     {0xE2DECB, kBorder, 0xF4F4F0, 0xF4F4F0}, {0xF0EEE0, kBorder, 0xE8E5DF, 0xEEEDE7}, 0xF4F3EE},
    // HighLight (also HighLightSelect)
    {{0xE0DCC9, kBorder, 0xFFF0CF, 0xFDD889}, {0xF8F7F0, kBorder, 0xE59700, 0xF8B230},
     {0xE2DECB, kBorder, 0xFCCA69, 0xFCCA69}, {0xF0EEE0, kBorder, 0xFBCA6A, 0xFBCA6A}, 0xF4F3EE},
    // Selected
    {{0xE0DCC9, kBorder, 0xCEE7FF, 0xB1CCF2}, {0xF8F7F0, kBorder, 0x6982EE, 0x6982EE},
     {0xE2DECB, kBorder, 0xA9C5EF, 0xA9C5EF}, {0xF0EEE0, kBorder, 0xA9C5EF, 0xA9C5EF}, 0xF4F3EE},
    // Pressed
    {{0xECE9D8, 0xE0DCC9, kBorder, 0xD1CCC1}, {0xECE9D8, 0xFAFAF6, kBorder, 0xF2F1EE},
     {0xECE9D8, 0xE2DECB, kBorder, 0xD7D4CB}, {0xECE9D8, 0xF0EEE0, kBorder, 0xE4E3DC}, 0xE6E4DC},
    // Disable
    {{0xECE9D8, 0xC9C7BA, 0xF5F4EA, 0xF5F4EA}, {0xECE9D8, 0xC9C7BA, 0xF5F4EA, 0xF5F4EA},
     {0xECE9D8, 0xC9C7BA, 0xF5F4EA, 0xF5F4EA}, {0xECE9D8, 0xC9C7BA, 0xF5F4EA, 0xF5F4EA}, 0xF5F4EA},
};

// The 64 x 25 picture with its four-pixel ring, scaled: the ring is
// Px(60 twips) deep and each of its four layers a quarter of that.
HBITMAP State_Picture(const Ring& ring, int dpi) {
  const int w = Px_Of_Twips(960, dpi);
  const int h = Px_Of_Twips(375, dpi);
  const int depth = Px_Of_Twips(60, dpi);
  const double d = depth;
  auto layer = [&](const std::array<std::uint32_t, 4>& side, double from_edge) {
    const int i = std::clamp(Whole(from_edge * 4.0 / d), 0, 3);
    return Hex(side[static_cast<size_t>(i)]);
  };
  return Make_Dib(w, h, false, [&](int x, int y, std::uint8_t* px) {
    const bool left = x < depth, right = x >= w - depth, top = y < depth, bottom = y >= h - depth;
    if ((left || right) && (top || bottom)) {
      // Rounded corner: the layers follow arcs round the block's inner corner.
      const auto& u_side = left ? ring.left : ring.right;
      const auto& v_side = top ? ring.top : ring.bottom;
      Rgb acc{0, 0, 0};
      constexpr int n = 4;
      for (int sy = 0; sy < n; ++sy)
        for (int sx = 0; sx < n; ++sx) {
          const double fx = x + (sx + 0.5) / n, fy = y + (sy + 0.5) / n;
          const double u = left ? fx : w - fx, v = top ? fy : h - fy;
          const double du = d - u, dv = d - v;
          const double from_edge = d - std::hypot(du, dv);
          const double t = std::atan2(dv, du) / (3.14159265358979 / 2);
          const Rgb c = Mix(layer(u_side, from_edge), layer(v_side, from_edge), t);
          acc = Rgb{acc.r + c.r, acc.g + c.g, acc.b + c.b};
        }
      Put(px, Rgb{acc.r / (n * n), acc.g / (n * n), acc.b / (n * n)});
    } else if (top) {
      Put(px, layer(ring.top, y + 0.5));
    } else if (bottom) {
      Put(px, layer(ring.bottom, h - y - 0.5));
    } else if (left) {
      Put(px, layer(ring.left, x + 0.5));
    } else if (right) {
      Put(px, layer(ring.right, w - x - 0.5));
    } else {
      Put(px, Hex(ring.inside));
    }
  });
}

// ---- frame pictures --------------------------------------------------------

// Dark indigo, lighter at the top, with fine horizontal ridges; drawn at the
// strip's full scaled size (573 x 22 at 96 dpi), the ridges every other
// design row.
HBITMAP Strip_Picture(int dpi) {
  const int w = Px_Of(573, dpi), h = Px_Of(22, dpi);
  const Rgb top{0x3A, 0x32, 0x7A}, bottom{0x16, 0x12, 0x44};
  return Make_Dib(w, h, false, [&](int, int y, std::uint8_t* px) {
    const double design_y = (y + 0.5) * kDesign_Dpi / dpi - 0.5;
    const Rgb c = Mix(top, bottom, std::clamp(design_y, 0.0, 21.0) / 21.0);
    const int row = Whole((y + 0.5) * kDesign_Dpi / dpi);
    const double ridge = row % 2 == 0 ? 10 : -6;
    Put(px, Rgb{c.r + ridge, c.g + ridge, c.b + ridge});
  });
}

// Light grey brushed metal, streaks along the rows, lighter at the left,
// averaging C3BFBE; as wide as the 96-dpi picture scaled, so a panel of the
// design width takes it without a seam.
HBITMAP Texture_Picture(int dpi) {
  const int w = Px_Of(579, dpi), h = Px_Of(21, dpi);
  std::uint32_t seed = 5;
  auto uniform = [&seed](double lo, double hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * ((seed >> 8) / 16777216.0);
  };
  const Rgb left = Hex(0xDED9DC), right = Hex(0xAFA9A8);
  // The streaks' memory per pixel, 0.92 a design pixel: about as long at every scale.
  const double keep = 1.0 - 0.08 * kDesign_Dpi / dpi;
  std::vector<double> streak(static_cast<size_t>(w) * h);
  double sum = 0;
  for (int y = 0; y < h; ++y) {
    const double offset = uniform(-5.0, 5.0);
    double walk = 0;
    for (int x = 0; x < w; ++x) {
      walk = walk * keep + uniform(-2.2, 2.2);
      streak[static_cast<size_t>(y) * w + x] = offset + walk;
      sum += offset + walk;
    }
  }
  // The shift that brings the average to C3BFBE (the gradient's own mean is
  // the middle of its two ends).
  const Rgb target = Hex(0xC3BFBE), middle = Mix(left, right, 0.5);
  const double mean = sum / (static_cast<double>(w) * h);
  const Rgb shift{target.r - middle.r - mean, target.g - middle.g - mean, target.b - middle.b - mean};
  return Make_Dib(w, h, false, [&](int x, int y, std::uint8_t* px) {
    const Rgb c = Mix(left, right, w > 1 ? x / (w - 1.0) : 0.0);
    const double s = streak[static_cast<size_t>(y) * w + x];
    Put(px, Rgb{c.r + s + shift.r, c.g + s + shift.g, c.b + s + shift.b});
  });
}

double Rounded_Coverage(double px, double py, double w, double h, double r) {
  int inside = 0;
  for (int sy = 0; sy < 4; ++sy)
    for (int sx = 0; sx < 4; ++sx) {
      const double x = px + (sx + 0.5) / 4, y = py + (sy + 0.5) / 4;
      const double cx = std::min(std::max(x, r), w - r), cy = std::min(std::max(y, r), h - r);
      if (std::hypot(x - cx, y - cy) <= r) ++inside;
    }
  return inside / 16.0;
}

// The light grey plate with rounded corners (95 x 22 at 96 dpi).
HBITMAP Title_Plate_Picture(int dpi) {
  const int w = Px_Of(95, dpi), h = Px_Of(22, dpi);
  const double s = static_cast<double>(dpi) / kDesign_Dpi;
  const Rgb panel = Hex(0xC3BFBE), rim{0x8C, 0x8A, 0x90}, top{0xEE, 0xEE, 0xEF}, bottom{0xCC, 0xCB, 0xCE};
  return Make_Dib(w, h, false, [&](int x, int y, std::uint8_t* px) {
    const double outer = Rounded_Coverage(x, y, w, h, 5.0 * s);
    const double inner = Rounded_Coverage(x - s, y - s, w - 2 * s, h - 2 * s, 4.0 * s);
    const Rgb face = Mix(top, bottom, y / (h - 1.0));
    Put(px, Mix(panel, Mix(rim, face, inner), outer));
  });
}

// The round exit button, premultiplied alpha: clear outside its circle.
HBITMAP Exit_Picture(int dpi, bool pressed) {
  const int w = Px_Of(pressed ? 16 : 15, dpi), h = Px_Of(15, dpi);
  const double s = static_cast<double>(dpi) / kDesign_Dpi;
  const double cx = w / 2.0, cy = h / 2.0;
  const Rgb rim{0x14, 0x24, 0x78}, cross{0x1C, 0x1C, 0x3C};
  const Rgb face = pressed ? Rgb{0xB4, 0xC8, 0xF4} : Rgb{0xFF, 0xFF, 0xFF};
  return Make_Dib(w, h, true, [&](int x, int y, std::uint8_t* px) {
    int outer = 0, inner = 0, on_cross = 0;
    for (int sy = 0; sy < 4; ++sy)
      for (int sx = 0; sx < 4; ++sx) {
        const double fx = x + (sx + 0.5) / 4 - cx, fy = y + (sy + 0.5) / 4 - cy;
        const double r = std::hypot(fx, fy);
        if (r <= 7.4 * s) ++outer;
        if (r <= 6.0 * s) ++inner;
        if (std::max(std::fabs(fx), std::fabs(fy)) <= 3.3 * s &&
            std::min(std::fabs(fx - fy), std::fabs(fx + fy)) / std::sqrt(2.0) <= 0.85 * s)
          ++on_cross;
      }
    const Rgb c = Mix(Mix(rim, face, inner / 16.0), cross, on_cross / 16.0);
    const double a = outer / 16.0;
    px[0] = Clamp(Clamp(c.b) * a);
    px[1] = Clamp(Clamp(c.g) * a);
    px[2] = Clamp(Clamp(c.r) * a);
    px[3] = Clamp(255 * a);
  });
}

// ---- the message icons -----------------------------------------------------
//
// tools/skin/make_message_icons.py's drawing on a square of Px(32) pixels:
// its shapes in the 32-unit design square, scaled to it, each pixel the
// average of 8 x 8 samples, on the dialog's band at the rows the icon covers.

struct Point {
  double x, y;
};

double Segment_Distance(double px, double py, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  const double t = length2 == 0 ? 0.0 : std::max(0.0, std::min(1.0, ((px - a.x) * dx + (py - a.y) * dy) / length2));
  return std::hypot(a.x + t * dx - px, a.y + t * dy - py);
}

// A signed distance in design units, negative inside.
using Shape = std::function<double(double, double)>;

Shape Circle(double cx, double cy, double r) {
  return [=](double x, double y) { return std::hypot(x - cx, y - cy) - r; };
}

Shape Ellipse(double cx, double cy, double rx, double ry) {
  const double m = std::min(rx, ry);
  return [=](double x, double y) { return (std::hypot((x - cx) / rx, (y - cy) / ry) - 1.0) * m; };
}

Shape Polygon(std::vector<Point> points) {
  return [points = std::move(points)](double x, double y) {
    const size_t n = points.size();
    double d = 1e300;
    for (size_t i = 0; i < n; ++i) d = std::min(d, Segment_Distance(x, y, points[i], points[(i + 1) % n]));
    bool inside = false;
    for (size_t i = 0; i < n; ++i) {
      const Point a = points[i], b = points[(i + 1) % n];
      if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
    }
    return inside ? -d : d;
  };
}

// A round-capped polyline.
Shape Stroke(std::vector<Point> points, double half_width) {
  double x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
  for (const Point& p : points) {
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  x0 -= half_width + 1, y0 -= half_width + 1, x1 += half_width + 1, y1 += half_width + 1;
  return [=, points = std::move(points)](double x, double y) {
    if (x < x0 || y < y0 || x > x1 || y > y1) return 99.0;
    double d = 1e300;
    for (size_t i = 0; i + 1 < points.size(); ++i) d = std::min(d, Segment_Distance(x, y, points[i], points[i + 1]));
    return d - half_width;
  };
}

Shape Rect_Shape(double x0, double y0, double x1, double y1) {
  return [=](double x, double y) {
    const double dx = std::max(x0 - x, x - x1), dy = std::max(y0 - y, y - y1);
    if (dx <= 0 && dy <= 0) return std::max(dx, dy);
    return std::hypot(std::max(dx, 0.0), std::max(dy, 0.0));
  };
}

Shape Union(std::vector<Shape> shapes) {
  return [shapes = std::move(shapes)](double x, double y) {
    double d = 1e300;
    for (const Shape& s : shapes) d = std::min(d, s(x, y));
    return d;
  };
}

Shape Grown(Shape shape, double by) {
  return [shape = std::move(shape), by](double x, double y) { return shape(x, y) - by; };
}

// A colour at a design point.
using Paint = std::function<Rgb(double, double)>;

Paint Solid(Rgb c) {
  return [c](double, double) { return c; };
}

Paint Vertical(Rgb c0, Rgb c1, double top, double bottom) {
  return [=](double, double y) { return Mix(c0, c1, std::clamp((y - top) / (bottom - top), 0.0, 1.0)); };
}

struct Layer {
  Shape shape;
  Paint paint;
};

std::vector<Layer> Error_Icon() {
  Shape disc = Circle(16.0, 16.0, 14.6);
  Shape cross = Union({Stroke({{10.6, 10.6}, {21.4, 21.4}}, 1.9), Stroke({{21.4, 10.6}, {10.6, 21.4}}, 1.9)});
  return {{disc, Solid({150, 10, 10})},
          {Grown(disc, -1.1), Vertical({246, 92, 80}, {196, 16, 16}, 2.0, 30.0)},
          {cross, Solid({255, 255, 255})}};
}

std::vector<Layer> Warning_Icon() {
  Shape tri = Polygon({{16.0, 3.6}, {29.4, 27.6}, {2.6, 27.6}});
  Shape mark = Stroke({{16.0, 11.2}, {16.0, 19.0}}, 1.75);
  Shape dot = Circle(16.0, 23.3, 1.85);
  return {{Grown(tri, 1.6), Solid({150, 110, 0})},
          {Grown(tri, 0.5), Vertical({255, 236, 96}, {244, 196, 8}, 3.0, 28.0)},
          {Union({mark, dot}), Solid({0, 0, 0})}};
}

std::vector<Layer> Balloon_Layers() {
  Shape shape = Union({Ellipse(16.0, 13.4, 14.6, 11.4), Polygon({{8.5, 20.0}, {15.0, 23.4}, {4.6, 30.2}})});
  return {{shape, Solid({64, 84, 120})}, {Grown(shape, -1.0), Vertical({255, 255, 255}, {222, 232, 248}, 2.0, 30.0)}};
}

constexpr Rgb kIcon_Blue{24, 64, 200};

std::vector<Layer> Information_Icon() {
  std::vector<Layer> layers = Balloon_Layers();
  Shape dot = Circle(16.0, 6.9, 2.0);
  Shape letter = Union({Rect_Shape(14.3, 10.6, 17.7, 19.4), Rect_Shape(12.6, 18.3, 19.4, 20.0),
                        Rect_Shape(13.0, 10.6, 17.7, 12.1)});
  layers.push_back({Union({dot, letter}), Solid(kIcon_Blue)});
  return layers;
}

std::vector<Layer> Question_Icon() {
  std::vector<Layer> layers = Balloon_Layers();
  const double cx = 16.0, cy = 9.9, r = 4.4;
  std::vector<Point> hook;
  for (int t = 165; t > -61; t -= 15) {
    const double a = t * (3.141592653589793 / 180.0);  // as the generator's math.radians
    hook.push_back({cx + r * std::cos(a), cy - r * std::sin(a)});
  }
  hook.push_back({16.0, 15.6});
  hook.push_back({16.0, 17.2});
  layers.push_back({Union({Stroke(std::move(hook), 1.65), Circle(16.0, 20.9, 1.85)}), Solid(kIcon_Blue)});
  return layers;
}

// The icon's place on the message dialog's panel of three lines (at 8, 8 of
// a 93-row panel at 96 dpi), whose band shows through round the shapes.
constexpr int kIcon_Size = 32, kIcon_Top = 8, kMsg_Panel_Height = 93;

HBITMAP Message_Icon(const std::vector<Layer>& layers, int dpi) {
  const int size = Px_Of(kIcon_Size, dpi), top = Px_Of(kIcon_Top, dpi), panel = Px_Of(kMsg_Panel_Height, dpi);
  const double unit = static_cast<double>(kIcon_Size) / size;  // design units per pixel
  constexpr int n = 8;
  // Every sample lies within this distance of the pixel's centre. The
  // shapes' values change no faster than the distance (true distances, or
  // the flattened ellipse's, which is no steeper), so a layer whose value at
  // the centre is farther from 0 covers all samples or none: only the
  // pixels on an edge need each sample's shapes. The sums are the same.
  const double reach = unit * 0.75;
  std::vector<char> inside(layers.size());
  return Make_Dib(size, size, false, [&](int px, int py, std::uint8_t* out) {
    const double band = Band_Value(top + py, panel);
    const Rgb background{band, band, band + 30};
    bool edge = false;
    for (size_t i = 0; i < layers.size() && !edge; ++i) {
      const double d = layers[i].shape((px + 0.5) * unit, (py + 0.5) * unit);
      edge = std::fabs(d) <= reach;
      inside[i] = d < 0;
    }
    const Layer* whole = nullptr;  // the topmost layer over the whole pixel
    if (!edge)
      for (size_t i = 0; i < layers.size(); ++i)
        if (inside[i]) whole = &layers[i];
    Rgb total{0, 0, 0};
    for (int sy = 0; sy < n; ++sy) {
      const double y = (py + (sy + 0.5) / n) * unit;
      for (int sx = 0; sx < n; ++sx) {
        const double x = (px + (sx + 0.5) / n) * unit;
        Rgb colour = background;
        if (!edge) {
          if (whole) colour = whole->paint(x, y);
        } else {
          for (const Layer& layer : layers)
            if (layer.shape(x, y) < 0) colour = layer.paint(x, y);
        }
        total = Rgb{total.r + colour.r, total.g + colour.g, total.b + colour.b};
      }
    }
    // Halves to even, as the generator rounds.
    out[0] = static_cast<std::uint8_t>(std::nearbyint(total.b / (n * n)));
    out[1] = static_cast<std::uint8_t>(std::nearbyint(total.g / (n * n)));
    out[2] = static_cast<std::uint8_t>(std::nearbyint(total.r / (n * n)));
  });
}

}  // namespace

HBITMAP Draw_Scaled_Picture(Skin_Picture picture, int dpi) {
  const int ring = static_cast<int>(picture) - static_cast<int>(Skin_Picture::Btn_Normal);
  if (ring >= 0 && ring < 5) return State_Picture(kRings[ring], dpi);
  switch (picture) {
    case Skin_Picture::Strip: return Strip_Picture(dpi);
    case Skin_Picture::Texture: return Texture_Picture(dpi);
    case Skin_Picture::Title_Plate: return Title_Plate_Picture(dpi);
    case Skin_Picture::Exit_Normal: return Exit_Picture(dpi, false);
    case Skin_Picture::Exit_Pressed: return Exit_Picture(dpi, true);
    case Skin_Picture::Icon_Error: return Message_Icon(Error_Icon(), dpi);
    case Skin_Picture::Icon_Warning: return Message_Icon(Warning_Icon(), dpi);
    case Skin_Picture::Icon_Information: return Message_Icon(Information_Icon(), dpi);
    case Skin_Picture::Icon_Question: return Message_Icon(Question_Icon(), dpi);
    default: return nullptr;
  }
}

}  // namespace tavrin

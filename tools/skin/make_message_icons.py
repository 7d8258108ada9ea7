"""Draws the four 32 x 32 message icons into src/skin/res.

The program draws them the same way for every other dpi (its run-time
pictures, src/skin/scaled_pictures.cpp): `icon_pixels(name, dpi)` gives
that drawing here too, for the tests that compare the two.

error: a white cross on a red disc; warning: a black exclamation mark on a
yellow triangle; information: a blue letter i in a white speech balloon;
question: a blue question mark in a white speech balloon.

Each pixel is the average of 8 x 8 samples, so every edge is anti-aliased.
The background of each icon row is the message dialog's band at the panel
row the icon covers (the icon sits at 8, 8 on a 93-row panel), so the
icon's square does not show against the panel.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from bmp import write_bmp  # noqa: E402

RES = os.path.join(os.path.dirname(__file__), "..", "..", "src", "skin", "res")

SIZE = 32
SAMPLES = 8
ICON_TOP = 8        # the icon's row on the dialog's panel
PANEL_HEIGHT = 93   # the dialog's panel height


def band_colour(panel_row, panel_height=PANEL_HEIGHT):
    a = panel_height / 3.142
    b = round(abs(math.sin(panel_row / a)) * 220)  # halves to even, as the panel
    return (b, b, b + 30)


def scaled(design, dpi):
    """A 96-dpi length at `dpi`, as the program rounds it (halves up)."""
    return (design * dpi + 48) // 96


# ---- signed distances (negative inside) ----------------------------------

def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    cx, cy = ax + t * dx - px, ay + t * dy - py
    return math.hypot(cx, cy)


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ellipse(cx, cy, rx, ry):
    # Scaled radial distance: close enough to a true distance for these
    # mildly flattened shapes.
    m = min(rx, ry)
    return lambda x, y: (math.hypot((x - cx) / rx, (y - cy) / ry) - 1.0) * m


def polygon(points):
    n = len(points)

    def sd(x, y):
        d = min(segment_distance(x, y, *points[i], *points[(i + 1) % n]) for i in range(n))
        inside = False
        for i in range(n):
            (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                inside = not inside
        return -d if inside else d
    return sd


def stroke(points, half_width):
    """A round-capped polyline."""
    segs = list(zip(points, points[1:]))
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    box = (min(xs) - half_width - 1, min(ys) - half_width - 1, max(xs) + half_width + 1, max(ys) + half_width + 1)

    def sd(x, y):
        if x < box[0] or y < box[1] or x > box[2] or y > box[3]:
            return 99.0
        return min(segment_distance(x, y, *a, *b) for a, b in segs) - half_width
    return sd


def rect(x0, y0, x1, y1):
    def sd(x, y):
        dx = max(x0 - x, x - x1)
        dy = max(y0 - y, y - y1)
        if dx <= 0 and dy <= 0:
            return max(dx, dy)
        return math.hypot(max(dx, 0.0), max(dy, 0.0))
    return sd


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def grown(shape, by):
    return lambda x, y: shape(x, y) - by


# ---- colours -------------------------------------------------------------

def lerp(c0, c1, t):
    t = max(0.0, min(1.0, t))
    return tuple(a + (b - a) * t for a, b in zip(c0, c1))


def solid(c):
    return lambda x, y: c


def vertical(c0, c1, top, bottom):
    return lambda x, y: lerp(c0, c1, (y - top) / (bottom - top))


# ---- the icons: layers painted bottom to top -----------------------------

def error_icon():
    disc = circle(16.0, 16.0, 14.6)
    cross = union(stroke([(10.6, 10.6), (21.4, 21.4)], 1.9), stroke([(21.4, 10.6), (10.6, 21.4)], 1.9))
    return [
        (disc, solid((150, 10, 10))),
        (grown(disc, -1.1), vertical((246, 92, 80), (196, 16, 16), 2.0, 30.0)),
        (cross, solid((255, 255, 255))),
    ]


def warning_icon():
    tri = polygon([(16.0, 3.6), (29.4, 27.6), (2.6, 27.6)])
    mark = stroke([(16.0, 11.2), (16.0, 19.0)], 1.75)
    dot = circle(16.0, 23.3, 1.85)
    return [
        (grown(tri, 1.6), solid((150, 110, 0))),
        (grown(tri, 0.5), vertical((255, 236, 96), (244, 196, 8), 3.0, 28.0)),
        (union(mark, dot), solid((0, 0, 0))),
    ]


def balloon():
    body = ellipse(16.0, 13.4, 14.6, 11.4)
    tail = polygon([(8.5, 20.0), (15.0, 23.4), (4.6, 30.2)])
    return union(body, tail)


def balloon_layers():
    shape = balloon()
    return [
        (shape, solid((64, 84, 120))),
        (grown(shape, -1.0), vertical((255, 255, 255), (222, 232, 248), 2.0, 30.0)),
    ]


BLUE = (24, 64, 200)


def information_icon():
    dot = circle(16.0, 6.9, 2.0)
    letter = union(rect(14.3, 10.6, 17.7, 19.4), rect(12.6, 18.3, 19.4, 20.0), rect(13.0, 10.6, 17.7, 12.1))
    return balloon_layers() + [(union(dot, letter), solid(BLUE))]


def question_icon():
    cx, cy, r = 16.0, 9.9, 4.4
    hook = [(cx + r * math.cos(math.radians(t)), cy - r * math.sin(math.radians(t))) for t in range(165, -61, -15)]
    hook += [(16.0, 15.6), (16.0, 17.2)]
    mark = stroke(hook, 1.65)
    dot = circle(16.0, 20.9, 1.85)
    return balloon_layers() + [(union(mark, dot), solid(BLUE))]


def render(layers, dpi=96):
    """The icon's pixel function on a square of scaled(32, dpi) pixels: the
    shapes stay in the 32-unit design square, sampled 8 x 8 per pixel."""
    size = scaled(SIZE, dpi)
    unit = SIZE / size
    top, panel = scaled(ICON_TOP, dpi), scaled(PANEL_HEIGHT, dpi)

    def pixel(px, py):
        total = [0.0, 0.0, 0.0]
        background = band_colour(top + py, panel)
        for sy in range(SAMPLES):
            y = (py + (sy + 0.5) / SAMPLES) * unit
            for sx in range(SAMPLES):
                x = (px + (sx + 0.5) / SAMPLES) * unit
                colour = background
                for shape, paint in layers:
                    if shape(x, y) < 0:
                        colour = paint(x, y)
                total[0] += colour[0]
                total[1] += colour[1]
                total[2] += colour[2]
        n = SAMPLES * SAMPLES
        return tuple(int(round(c / n)) for c in total)
    return pixel


ICONS = {
    "msg_error.bmp": error_icon,
    "msg_warning.bmp": warning_icon,
    "msg_information.bmp": information_icon,
    "msg_question.bmp": question_icon,
}

def icon_pixels(name, dpi):
    """The rows of (r, g, b) of icon `name` ("msg_error.bmp", ...) at `dpi`."""
    pixel = render(ICONS[name](), dpi)
    size = scaled(SIZE, dpi)
    return [[pixel(x, y) for x in range(size)] for y in range(size)]


if __name__ == "__main__":
    for name, make in ICONS.items():
        write_bmp(os.path.join(RES, name), SIZE, SIZE, render(make()))

"""Generates the skin pictures into src/skin/res: caption strip, panel texture,
title plate, exit images, the button state images, the program icon and the
hand pointer. Deterministic: running it again gives the same bytes.

    python3 tools/skin/make_pictures.py
"""
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(__file__))
from bmp import write_bmp, write_bmp_alpha, write_cursor, write_icon  # noqa: E402

RES = os.path.join(os.path.dirname(__file__), "..", "..", "src", "skin", "res")


def hexrgb(text):
    return (int(text[0:2], 16), int(text[2:4], 16), int(text[4:6], 16))


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def clamp(c):
    return tuple(max(0, min(255, int(round(v)))) for v in c)


# ---------------------------------------------------------------------------
# Button state images, 64 x 25. Only the four-pixel ring is ever drawn; the
# layers are listed from the outermost pixel inwards.

BORDER = "003C74"
STATES = {
    "btn_normal.bmp": dict(
        top=["E0DCC9", BORDER, "F3F3EE", "F3F3EE"],
        bottom=["F8F7F0", BORDER, "D5CFC3", "E0DED4"],
        left=["E2DECB", BORDER, "F4F4F0", "F4F4F0"],
        right=["F0EEE0", BORDER, "E8E5DF", "EEEDE7"],
        inside="F4F3EE"),
    "btn_highlight.bmp": dict(
        top=["E0DCC9", BORDER, "FFF0CF", "FDD889"],
        bottom=["F8F7F0", BORDER, "E59700", "F8B230"],
        left=["E2DECB", BORDER, "FCCA69", "FCCA69"],
        right=["F0EEE0", BORDER, "FBCA6A", "FBCA6A"],
        inside="F4F3EE"),
    "btn_selected.bmp": dict(
        top=["E0DCC9", BORDER, "CEE7FF", "B1CCF2"],
        bottom=["F8F7F0", BORDER, "6982EE", "6982EE"],
        left=["E2DECB", BORDER, "A9C5EF", "A9C5EF"],
        right=["F0EEE0", BORDER, "A9C5EF", "A9C5EF"],
        inside="F4F3EE"),
    "btn_pressed.bmp": dict(
        top=["ECE9D8", "E0DCC9", BORDER, "D1CCC1"],
        bottom=["ECE9D8", "FAFAF6", BORDER, "F2F1EE"],
        left=["ECE9D8", "E2DECB", BORDER, "D7D4CB"],
        right=["ECE9D8", "F0EEE0", BORDER, "E4E3DC"],
        inside="E6E4DC"),
    "btn_disable.bmp": dict(
        top=["ECE9D8", "C9C7BA", "F5F4EA", "F5F4EA"],
        bottom=["ECE9D8", "C9C7BA", "F5F4EA", "F5F4EA"],
        left=["ECE9D8", "C9C7BA", "F5F4EA", "F5F4EA"],
        right=["ECE9D8", "C9C7BA", "F5F4EA", "F5F4EA"],
        inside="F5F4EA"),
}


def state_picture(ring):
    w, h, depth = 64, 25, 4
    layers = {k: [hexrgb(c) for c in ring[k]] for k in ("top", "bottom", "left", "right")}
    inside = hexrgb(ring["inside"])

    def corner(u_edge, v_edge, x, y):
        # Rounded corner: the ring's layers follow arcs around the block's inner
        # corner; 4 x 4 samples per pixel give the anti-aliasing.
        acc = [0.0, 0.0, 0.0]
        n = 4
        for sy in range(n):
            for sx in range(n):
                px = x + (sx + 0.5) / n
                py = y + (sy + 0.5) / n
                u = px if u_edge == "left" else w - px   # distance from the side edge
                v = py if v_edge == "top" else h - py    # distance from the top/bottom edge
                du, dv = depth - u, depth - v
                d = depth - math.hypot(du, dv)
                layer = max(0, min(depth - 1, int(math.floor(d))))
                t = math.atan2(dv, du) / (math.pi / 2)  # 1: toward the top/bottom edge
                c = mix(layers[u_edge][layer], layers[v_edge][layer], t)
                for i in range(3):
                    acc[i] += c[i]
        return clamp(tuple(a / (n * n) for a in acc))

    def pixel(x, y):
        side = "left" if x < depth else "right" if x >= w - depth else None
        end = "top" if y < depth else "bottom" if y >= h - depth else None
        if side and end:
            return corner(side, end, x, y)
        if end == "top":
            return layers["top"][y]
        if end == "bottom":
            return layers["bottom"][h - 1 - y]
        if side == "left":
            return layers["left"][x]
        if side == "right":
            return layers["right"][w - 1 - x]
        return inside

    return w, h, pixel


# ---------------------------------------------------------------------------
# Frame pictures.

def strip_picture():
    # Dark indigo, a little lighter at the top, with fine horizontal ridges.
    top, bottom = (0x3A, 0x32, 0x7A), (0x16, 0x12, 0x44)

    def pixel(x, y):
        c = mix(top, bottom, y / 21.0)
        ridge = 10 if y % 2 == 0 else -6
        return clamp(tuple(v + ridge for v in c))

    return 500, 22, pixel


def texture_picture():
    # Light grey brushed metal: streaks run along the rows, lighter at the left.
    w, h = 579, 21
    rng = random.Random(5)
    left, right = hexrgb("DED9DC"), hexrgb("AFA9A8")
    rows = []
    for y in range(h):
        offset = rng.uniform(-5.0, 5.0)
        walk, row = 0.0, []
        for x in range(w):
            walk = walk * 0.92 + rng.uniform(-2.2, 2.2)
            row.append(offset + walk)
        rows.append(row)
    pixels = [[mix(left, right, x / (w - 1.0)) for x in range(w)] for _ in range(h)]
    pixels = [[tuple(v + rows[y][x] for v in pixels[y][x]) for x in range(w)] for y in range(h)]
    # Shift each channel so the average is C3BFBE.
    target = hexrgb("C3BFBE")
    for i in range(3):
        mean = sum(p[i] for row in pixels for p in row) / (w * h)
        delta = target[i] - mean
        pixels = [[tuple(p[j] + (delta if j == i else 0) for j in range(3)) for p in row] for row in pixels]
    final = [[clamp(p) for p in row] for row in pixels]
    return w, h, lambda x, y: final[y][x]


def scaled_texture_picture(dpi):
    """The texture as the program draws it for a dpi other than 96 (its
    run-time pictures, src/skin/scaled_pictures.cpp): the same look, made
    at the scaled size with its own number sequence, the streaks about as
    long in design pixels at every scale. For the tests that compare it."""
    def px_of(design):  # rounded as the program's lround rounds: halves up
        return int(math.floor(design * dpi / 96 + 0.5))
    w, h = px_of(579), px_of(21)
    seed = [5]

    def uniform(lo, hi):
        seed[0] = (seed[0] * 1664525 + 1013904223) & 0xFFFFFFFF
        return lo + (hi - lo) * ((seed[0] >> 8) / 16777216.0)
    left, right = hexrgb("DED9DC"), hexrgb("AFA9A8")
    keep = 1.0 - 0.08 * 96 / dpi
    streak = []
    total = 0.0
    for y in range(h):
        offset = uniform(-5.0, 5.0)
        walk, row = 0.0, []
        for x in range(w):
            walk = walk * keep + uniform(-2.2, 2.2)
            row.append(offset + walk)
            total += offset + walk
        streak.append(row)
    target, middle = hexrgb("C3BFBE"), mix(left, right, 0.5)
    mean = total / (float(w) * h)
    shift = [target[i] - middle[i] - mean for i in range(3)]

    def lround(v):
        return int(math.floor(v + 0.5)) if v >= 0 else -int(math.floor(-v + 0.5))

    def pixel(x, y):
        c = mix(left, right, x / (w - 1.0) if w > 1 else 0.0)
        s = streak[y][x]
        return tuple(max(0, min(255, lround(c[i] + s + shift[i]))) for i in range(3))
    return w, h, pixel


def rounded_coverage(px, py, w, h, r):
    """Coverage of a w x h rectangle with corner radius r at pixel px, py (4 x 4 samples)."""
    inside = 0
    for sy in range(4):
        for sx in range(4):
            x = px + (sx + 0.5) / 4
            y = py + (sy + 0.5) / 4
            cx = min(max(x, r), w - r)
            cy = min(max(y, r), h - r)
            if math.hypot(x - cx, y - cy) <= r:
                inside += 1
    return inside / 16.0


def title_plate_picture():
    w, h = 95, 22
    panel = hexrgb("C3BFBE")
    rim = (0x8C, 0x8A, 0x90)
    top, bottom = (0xEE, 0xEE, 0xEF), (0xCC, 0xCB, 0xCE)

    def pixel(x, y):
        outer = rounded_coverage(x, y, w, h, 5.0)
        inner = rounded_coverage(x - 1, y - 1, w - 2, h - 2, 4.0)
        face = mix(top, bottom, y / (h - 1.0))
        c = mix(rim, face, inner)
        return clamp(mix(panel, c, outer))

    return w, h, pixel


def circle_coverage(px, py, cx, cy, r):
    inside = 0
    for sy in range(4):
        for sx in range(4):
            if math.hypot(px + (sx + 0.5) / 4 - cx, py + (sy + 0.5) / 4 - cy) <= r:
                inside += 1
    return inside / 16.0


def cross_coverage(px, py, cx, cy, arm, half_width):
    inside = 0
    for sy in range(4):
        for sx in range(4):
            x = px + (sx + 0.5) / 4 - cx
            y = py + (sy + 0.5) / 4 - cy
            if max(abs(x), abs(y)) <= arm and min(abs(x - y), abs(x + y)) / math.sqrt(2) <= half_width:
                inside += 1
    return inside / 16.0


def exit_picture(w, h, face):
    """The round exit button with straight alpha: outside the circle it is
    clear, so the ridged strip shows around it."""
    cx, cy = w / 2.0, h / 2.0
    rim = (0x14, 0x24, 0x78)
    cross = (0x1C, 0x1C, 0x3C)

    def pixel(x, y):
        outer = circle_coverage(x, y, cx, cy, 7.4)
        inner = circle_coverage(x, y, cx, cy, 6.0)
        c = mix(rim, face, inner)
        c = mix(c, cross, cross_coverage(x, y, cx, cy, 3.3, 0.85))
        r, g, b = clamp(c)
        return (r, g, b, int(round(255 * outer)))

    return w, h, pixel


# ---------------------------------------------------------------------------
# The program icon: a yellow folder marked with a black keyhole.

def icon_pixel(size):
    s = size / 32.0
    outline = (0x8A, 0x62, 0x08)
    back = (0xE8, 0xB0, 0x20)
    front_top, front_bottom = (0xFF, 0xE4, 0x70), (0xF4, 0xC0, 0x30)
    n = 4 if size <= 48 else 2

    def shape(x, y):
        """Colour and opacity at design point x, y (0..32)."""
        def rect(x0, y0, x1, y1, r=1.2):
            cx = min(max(x, x0 + r), x1 - r)
            cy = min(max(y, y0 + r), y1 - r)
            return math.hypot(x - cx, y - cy) <= r

        # Keyhole: a round head and a widening foot.
        if math.hypot(x - 16.0, y - 16.5) <= 3.1 or (16.5 <= y <= 23.5 and abs(x - 16.0) <= 1.1 + (y - 16.5) * 0.22):
            return (0x10, 0x10, 0x10), 1.0
        if rect(3, 10.5, 29, 27.5):
            inner = rect(4, 11.5, 28, 26.5, 0.8)
            t = (y - 10.5) / 17.0
            return (mix(front_top, front_bottom, t) if inner else outline), 1.0
        if rect(2.5, 5.5, 13.5, 12) or rect(2.5, 8, 29.5, 27.5):
            inner = rect(3.5, 6.5, 12.5, 12, 0.8) or rect(3.5, 9, 28.5, 26.5, 0.8)
            return (back if inner else outline), 1.0
        return (0, 0, 0), 0.0

    def pixel(x, y):
        acc = [0.0, 0.0, 0.0]
        alpha = 0.0
        for sy in range(n):
            for sx in range(n):
                c, a = shape((x + (sx + 0.5) / n) / s, (y + (sy + 0.5) / n) / s)
                alpha += a
                for i in range(3):
                    acc[i] += c[i] * a
        if alpha == 0:
            return (0, 0, 0, 0)
        r, g, b = clamp(tuple(v / alpha for v in acc))
        return (r, g, b, int(round(255 * alpha / (n * n))))

    return pixel


# ---------------------------------------------------------------------------
# The hand pointer, 32 x 32, hot spot at the finger tip (12, 1).

HAND = [
    "           XXX",
    "          X...X",
    "          X...X",
    "          X...X",
    "          X...X",
    "          X...XXX",
    "          X...X..XXX",
    "          X...X..X..XX",
    "       XX X...X..X..X.X",
    "       X..X...........X",
    "       X..X...........X",
    "        X.X...........X",
    "        X.............X",
    "         X............X",
    "         X............X",
    "          X..........X",
    "          X..........X",
    "           X........X",
    "           X........X",
    "           XXXXXXXXXX",
]


def hand_pixel(x, y):
    row = HAND[y] if y < len(HAND) else ""
    ch = row[x] if x < len(row) else " "
    if ch == "X":
        return (0, 0, 0, 255)
    if ch == ".":
        return (255, 255, 255, 255)
    return (0, 0, 0, 0)


PICTURES = {
    "strip.bmp": strip_picture,
    "texture.bmp": texture_picture,
    "title_plate.bmp": title_plate_picture,
}
# Pictures drawn over others, with their own transparency.
ALPHA_PICTURES = {
    "exit_normal.bmp": lambda: exit_picture(15, 15, (0xFF, 0xFF, 0xFF)),
    "exit_pressed.bmp": lambda: exit_picture(16, 15, (0xB4, 0xC8, 0xF4)),
}

if __name__ == "__main__":
    for name, make in PICTURES.items():
        w, h, pixel = make()
        write_bmp(os.path.join(RES, name), w, h, pixel)
    for name, make in ALPHA_PICTURES.items():
        w, h, pixel = make()
        write_bmp_alpha(os.path.join(RES, name), w, h, pixel)
    for name, ring in STATES.items():
        w, h, pixel = state_picture(ring)
        write_bmp(os.path.join(RES, name), w, h, pixel)
    write_icon(os.path.join(RES, "tavrin.ico"), [16, 32, 48, 256], icon_pixel)
    write_cursor(os.path.join(RES, "hand.cur"), 32, 12, 1, hand_pixel)

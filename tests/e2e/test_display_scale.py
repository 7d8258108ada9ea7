"""Every window at the display scales a user meets: Wine's dpi setting
(HKCU\\Control Panel\\Desktop, LogPixels) at 96, 120, 144 and 192, the
prefix's wineserver restarted for each, as a user changing the scale does.
The gate, the message dialog, the main window, the change dialog and the
search window are checked on the pixels the X server shows: the window is
its design size x dpi / 96, the caption strip looks the same across its
width and down to its last row, the exit picture sits at its right end, the
button rings are the scaled depth, the panel texture and the message icon
are the skin generator's drawing for that dpi pixel for pixel (not a
stretched 96-dpi picture), and no text touches the edge of its area. Screenshots at 150 % (and the main window
at 100 %) go to the artifacts."""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "skin"))
import make_message_icons  # noqa: E402
import make_pictures  # noqa: E402

from harness import (DATA_FOLDER, GATE_CHECK, GATE_REGISTER, PASSWORD, POLL, WINDOW_TIMEOUT, Tavrin_Case, click_button,
                     key, program_windows, remove, type_text, unix_path, wait_gone, wait_window, xdotool)

# The scales a user meets: 100 %, 125 %, 150 % and 200 % (a subset can be
# named in TAVRIN_E2E_SCALES, e.g. "144", when looking into one).
SCALES = tuple(int(v) for v in os.environ.get("TAVRIN_E2E_SCALES", "96,120,144,192").split(","))
ARTIFACTS = os.environ.get("TAVRIN_ARTIFACTS", "")
EMPTY_ENTRY = "ﾊﾟｽﾜｰﾄﾞを入力してください。"
CHANGE_DIALOG = "ﾊﾟｽﾜｰﾄﾞの変更"
SEARCH_WINDOW = "偽装ﾌｫﾙﾀﾞの検索"
TREE = "C:\\tavrin_e2e_scale_tree"


def quiet(*cmd):
    subprocess.run(list(cmd), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=120)


def set_dpi(dpi):
    """LogPixels for the prefix, then its wineserver anew (started detached,
    with Wine's services, as the test script starts it)."""
    quiet("wine", "reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d",
          str(dpi), "/f")
    quiet("wineserver", "-k")
    quiet("wineserver", "-w")
    quiet("wineserver", "-p")
    quiet("wineboot")


def S(design, dpi):
    """A 96-dpi design length scaled as the program scales it (nearest, halves up)."""
    return (design * dpi + 48) // 96


def T(twips, dpi):
    """Twips to pixels at `dpi` (nearest, halves up)."""
    return (twips * dpi + 720) // 1440


class Shot:
    """The window's pixels as the X server shows them."""

    def __init__(self, wid):
        out = xdotool("getwindowgeometry", "--shell", str(wid))
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        self.width, self.height = int(values["WIDTH"]), int(values["HEIGHT"])
        self.wid = wid
        r = subprocess.run(["import", "-window", str(wid), "-depth", "8", "rgb:-"], stdin=subprocess.DEVNULL, capture_output=True,
                           timeout=WINDOW_TIMEOUT)
        if r.returncode != 0 or len(r.stdout) != self.width * self.height * 3:
            raise AssertionError("window %d could not be read" % wid)
        self.bytes = r.stdout

    def px(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.bytes[i:i + 3])

    def column(self, x, y0, y1):
        return [self.px(x, y) for y in range(y0, y1)]

    def save(self, name):
        if ARTIFACTS:
            subprocess.run(["import", "-window", str(self.wid), os.path.join(ARTIFACTS, name)],
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=WINDOW_TIMEOUT)


def settled(wid):
    """The window once two reads in a row agree (drawn, animation over)."""
    deadline = time.monotonic() + WINDOW_TIMEOUT
    last = Shot(wid)
    while time.monotonic() < deadline:
        time.sleep(POLL * 2)
        now = Shot(wid)
        if now.bytes == last.bytes:
            return now
        last = now
    raise AssertionError("window %d kept changing" % wid)


def dark(p, limit=100):
    return max(p) < limit


def near(a, b, tolerance=3):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def texture_pixel(dpi):
    """The generator's texture at `dpi` (the embedded picture at 96)."""
    w, h, pixel = make_pictures.texture_picture() if dpi == 96 else make_pictures.scaled_texture_picture(dpi)
    return lambda x, y: pixel(x % w, y % h)


class Display_Scale(Tavrin_Case):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.addClassCleanup(set_dpi, 96)
        # A tree the search takes a while over: its window stays to be seen
        # (removed again even when making it fails part way, a full disk).
        cls.addClassCleanup(remove, TREE)
        for i in range(40):
            for j in range(40):
                for k in range(25):
                    os.makedirs(unix_path("%s\\d%02d\\e%02d\\f%02d" % (TREE, i, j, k)), exist_ok=True)

    # ---- checks shared by the windows ------------------------------------

    def check_size(self, shot, width, height, what):
        self.assertLessEqual(abs(shot.width - width), 1, "%s width %d, not %d" % (what, shot.width, width))
        self.assertLessEqual(abs(shot.height - height), 1, "%s height %d, not %d" % (what, shot.height, height))

    def check_button(self, shot, x, y, w, h, dpi, what):
        """The ring is Px(60 twips) deep at the top edge's middle: the rows
        above that depth are the ring's layers, not the face's gradient, the
        row at it is the face; and the caption keeps clear of the ring on
        both sides."""
        depth = T(60, dpi)
        mid = x + w // 2
        for row in range(depth + 1):
            t = row / (h - 1.0)
            gradient = tuple(round(255 + (c - 255) * t) for c in (0xC6, 0xC5, 0xD7))
            inverted = tuple(round(c + (255 - c) * t) for c in (0xC6, 0xC5, 0xD7))
            seen = shot.px(mid, y + row)
            is_face = near(seen, gradient) or near(seen, inverted)
            if row < depth:
                self.assertFalse(is_face, "%s: row %d of the ring %r is the face already (depth %d)"
                                 % (what, row, seen, depth))
                # Its four layers a quarter of the depth each: the second
                # the dark blue border, the inner two light.
                layer = int((row + 0.5) * 4 / depth)
                if layer == 1:
                    self.assertTrue(seen[2] > seen[0] + 60 and seen[0] < 40,
                                    "%s: row %d %r is not the ring's border" % (what, row, seen))
                elif layer >= 2:
                    self.assertGreater(min(seen), 140, "%s: row %d %r is not the ring's inner layer" % (what, row, seen))
            else:
                self.assertTrue(is_face, "%s: row %d %r is not the face: the ring is deeper than %d"
                                % (what, row, seen, depth))
        for edge in (x + depth, x + w - depth - 1):
            touching = [p for p in shot.column(edge, y + depth, y + h - depth) if dark(p)]
            self.assertEqual(touching, [], "%s: the caption reaches the ring at column %d" % (what, edge))

    def check_drawing(self, shot, left, top, width, height, expected, what):
        """The shot's pixels in the rectangle are `expected(x, y)`'s, give or
        take one step of rounding (the program's and the generator's square
        roots may part in the last bit at a shape's edge): a picture
        stretched from another size parts at every edge and everywhere in a
        texture."""
        off = []
        for y in range(height):
            for x in range(width):
                seen, want = shot.px(left + x, top + y), expected(x, y)
                if not near(seen, want, 1):
                    off.append((x, y, seen, want))
        self.assertLessEqual(len(off), width * height // 200,
                             "%s: %d of %d pixels are not the generator's, first %r"
                             % (what, len(off), width * height, off[:4]))

    def check_clear_columns(self, shot, columns, y0, y1, is_text, what):
        for x in columns:
            hits = [p for p in shot.column(x, y0, y1) if is_text(p)]
            self.assertEqual(hits, [], "%s: text at the edge column %d" % (what, x))

    # ---- the windows -------------------------------------------------------

    def gate(self, run, dpi, title):
        wid = wait_window(title, run=run)
        shot = settled(wid)
        self.check_size(shot, S(317, dpi), S(117, dpi), "gate")
        # The title inside its framed box: nothing dark on the columns just
        # inside the frame (the frame itself is black).
        self.check_clear_columns(shot, (S(8, dpi) + 1, S(105, dpi) - 2), S(24, dpi), S(41, dpi), dark, "gate title")
        self.check_button(shot, S(112, dpi), S(76, dpi), S(101, dpi), S(25, dpi), dpi, "gate OK")
        self.check_button(shot, S(212, dpi), S(76, dpi), S(97, dpi), S(25, dpi), dpi, "gate Cancel")
        if dpi == 144:
            shot.save("scale150_gate.png")
        return wid

    def message(self, dpi):
        wid = wait_window(EMPTY_ENTRY)
        shot = settled(wid)
        self.assertGreaterEqual(shot.width, S(253, dpi) - 1)
        self.check_size(shot, shot.width, S(93, dpi), "message")
        # The pale yellow text keeps to its label: nothing of it in the right margin.
        pale = lambda p: p[0] > 225 and p[1] > 225 and 150 < p[2] < 225  # noqa: E731
        margin = range(shot.width - S(12, dpi) + 1, shot.width)
        self.check_clear_columns(shot, margin, 0, shot.height, pale, "message text")
        self.assertTrue(any(pale(shot.px(x, y)) for x in range(S(48, dpi), shot.width - S(12, dpi))
                            for y in range(S(12, dpi), S(12, dpi) + S(13, dpi))), "message: no text seen")
        self.check_button(shot, (shot.width - S(95, dpi)) // 2, S(56, dpi), S(97, dpi), S(25, dpi), dpi, "message OK")
        # The information icon at 8, 8, drawn for this dpi.
        icon = make_message_icons.icon_pixels("msg_information.bmp", dpi)
        self.check_drawing(shot, S(8, dpi), S(8, dpi), len(icon), len(icon), lambda x, y: icon[y][x], "message icon")
        if dpi == 144:
            shot.save("scale150_message.png")
        key(wid, "Return")
        wait_gone(wid)

    def main_window(self, run, dpi):
        wid = wait_window("Tavrin", run=run)
        xdotool("mousemove", "0", "0")
        shot = settled(wid)
        strip = S(20, dpi)
        self.check_size(shot, S(573, dpi), T(5955, dpi) + strip, "main window")
        # The strip: every column beyond the caption and before the exit
        # picture like the first one, and its ridges down to the last row.
        reference = shot.column(S(95, dpi), 0, strip)
        for x in range(S(95, dpi), S(550, dpi)):
            self.assertEqual(shot.column(x, 0, strip), reference, "strip column %d differs" % x)
        self.assertGreater(len(set(reference[-max(3, strip // 3):])), 1, "no ridges in the strip's last rows")
        self.assertTrue(all(p[2] > p[0] + 20 for p in reference), "the strip is not indigo to its last row")
        # The exit picture at the strip's right end, the strip beyond it.
        white = [x for x in range(S(500, dpi), shot.width) for y in range(strip) if min(shot.px(x, y)) > 225]
        self.assertTrue(white, "no exit picture")
        self.assertLessEqual(S(567, dpi) - 1 - max(white), S(2, dpi), "the exit picture ends at %d" % max(white))
        self.assertGreaterEqual(min(white), S(552, dpi))
        for x in range(S(568, dpi), shot.width):
            self.assertEqual(shot.column(x, 0, strip), reference, "strip column %d right of the exit" % x)
        # The texture of Pic_D(0), in the rows between its title plate and
        # its buttons: no column jumps as at a tile's edge.
        left = T(180, dpi) + 1
        top = strip + T(180, dpi) + 1
        width = T(8175, dpi) - 2
        rows = range(top + T(470, dpi), top + T(590, dpi))
        for x in range(left, left + width - 2):
            jump = sum(sum(abs(a - b) for a, b in zip(shot.px(x, y), shot.px(x + 1, y))) for y in rows) / len(rows)
            self.assertLess(jump, 30, "a seam in the texture at column %d (%.0f)" % (x, jump))
        # Those rows are the generator's texture for this dpi, tiled from the panel's corner.
        texture = texture_pixel(dpi)
        self.check_drawing(shot, left, rows.start, width, len(rows), lambda x, y: texture(x, y + rows.start - top),
                           "Pic_D(0)'s texture")
        # Cmd(0) in Pic_D(0).
        self.check_button(shot, left + T(720, dpi), top + T(600, dpi), T(1455, dpi), T(375, dpi), dpi, "Cmd(0)")
        if dpi in (96, 144):
            shot.save("scale%d_main.png" % (dpi * 100 // 96))
        return wid

    def change_dialog(self, main, dpi):
        strip = S(20, dpi)
        cmd5 = (T(5460, dpi) + S(2, dpi) + T(1455, dpi) // 2, strip + T(5340, dpi) + T(375, dpi) // 2)
        click_button(main, *cmd5, height=T(375, dpi))
        wid = wait_window(CHANGE_DIALOG)
        xdotool("mousemove", "0", "0")
        shot = settled(wid)
        self.check_size(shot, S(317, dpi), S(153, dpi), "change dialog")
        # Both labels' texts end inside the entry panel.
        k_left, k_top = S(112, dpi) + 1, S(8, dpi) + 1
        k_right = S(112, dpi) + S(197, dpi) - 2
        for top, height in ((S(4, dpi), S(13, dpi)), (S(48, dpi), S(13, dpi))):
            self.check_clear_columns(shot, (k_right - 1, k_right - 2), k_top + top, k_top + top + height, dark,
                                     "change dialog label")
            self.assertTrue(any(dark(shot.px(x, y)) for x in range(k_left, k_right)
                                for y in range(k_top + top, k_top + top + height)), "change dialog: no label text")
        self.check_button(shot, S(112, dpi), S(116, dpi), S(101, dpi), S(25, dpi), dpi, "change OK")
        if dpi == 144:
            shot.save("scale150_change.png")
        key(wid, "Escape")
        wait_gone(wid)

    def search_window(self, dpi):
        run = self.start("/rescue", TREE)
        gate = wait_window(GATE_CHECK, run=run)
        type_text(gate, PASSWORD)
        key(gate, "Return")
        wid = wait_window(SEARCH_WINDOW, run=run)
        xdotool("mousemove", "0", "0")
        shot = Shot(wid)
        self.check_size(shot, S(400, dpi), S(121, dpi), "search window")
        self.check_button(shot, S(151, dpi), S(88, dpi), S(97, dpi), S(25, dpi), dpi, "search Cancel")
        if dpi == 144:
            shot.save("scale150_search.png")
        key(wid, "Escape")
        wait_gone(wid)
        # The offer of what was found (or the notice of nothing), then the end.
        deadline = time.monotonic() + WINDOW_TIMEOUT
        while run.running() and time.monotonic() < deadline:
            for w in program_windows():
                key(w, "Escape")
            time.sleep(POLL * 4)
        self.assertEqual(run.wait_exit(), 0)

    def test_every_window_at_every_scale(self):
        for dpi in SCALES:
            with self.subTest(dpi=dpi):
                self.end_runs()
                set_dpi(dpi)
                remove(DATA_FOLDER)
                run = self.start()
                gate = self.gate(run, dpi, GATE_REGISTER)
                key(gate, "Return")  # empty: the notice
                self.message(dpi)
                type_text(gate, PASSWORD)
                key(gate, "Return")
                wait_gone(gate)
                main = self.main_window(run, dpi)
                self.change_dialog(main, dpi)
                strip = S(20, dpi)
                click_button(main, T(6900, dpi) + S(2, dpi) + T(1455, dpi) // 2, strip + T(5340, dpi) + T(375, dpi) // 2,
                             height=T(375, dpi))
                self.assertEqual(run.wait_exit(), 0)
                self.search_window(dpi)
                self.end_runs()


if __name__ == "__main__":
    unittest.main(verbosity=2)

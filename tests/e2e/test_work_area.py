"""Every window fits the work area of its monitor at every scale. At 288 dpi
(300 %) the main window's design is 1719 x 1251 pixels, taller than a
1920 x 1080 screen and larger than a 1366 x 768 one in both ways: it is laid
out at the largest scale at which it fits, whole on the screen, its caption
strip (the only place to drag it by) at the top. On both screens, the
suite's own and a second X server of 1366 x 768 the test starts (Xvfb has
a single screen; Wine's session is restarted on it as a user changing the
screen would meet it), every window of a run is inside the screen and each
Tab stop changes the window's picture, so the focus is seen wherever it
goes: the gate, its notice, the question about a folder whose path is wider
than the screen (its lines broken to the screen's width), the main window
and the change dialog; the search window, whose one button another check
follows, is inside the screen. Screenshots of each go to the artifacts. The prefix
goes back to 96 dpi on the suite's screen afterwards."""

import os
import subprocess
import time
import unittest

import harness
from harness import (DATA_FOLDER, GATE_CHECK, GATE_REGISTER, PASSWORD, POLL, RUN_AS, SEVERAL_PATHS, SUFFIX,
                     program_windows,
                     WINDOW_TIMEOUT, Tavrin_Case, exists, focus, key, key_as_is, park_pointer, remove, type_as_is,
                     unix_path, wait_gone, wait_window, wait_window_starting, xdotool)
from test_display_scale import CHANGE_DIALOG, SEARCH_WINDOW, S, Shot, T, set_dpi, settled

DPI = 288
TREE = "C:\\tavrin_e2e_fit_tree"
SMALL_SCREEN = (1366, 768)
# A text box's caret blinks: what changes on its own over this long is no
# sign of the focus.
BLINK_SECONDS = 1.3
# Pixels a move of the focus changes besides those, at the least (a caret
# in the next box is a column of a line's height).
FOCUS_PIXELS = 10


def changed(a, b):
    """The pixels (indices) that differ between two shots of a window."""
    if (a.width, a.height) != (b.width, b.height):
        return set(range(a.width * a.height))
    out = set()
    row = a.width * 3
    for y in range(a.height):
        ra, rb = a.bytes[y * row:(y + 1) * row], b.bytes[y * row:(y + 1) * row]
        if ra != rb:
            out.update(y * a.width + x for x in range(a.width) if ra[x * 3:x * 3 + 3] != rb[x * 3:x * 3 + 3])
    return out


def blinking(wid, base):
    """The pixels that change on their own within BLINK_SECONDS of `base`."""
    out = set()
    deadline = time.monotonic() + BLINK_SECONDS
    while time.monotonic() < deadline:
        time.sleep(POLL * 2)
        out |= changed(base, Shot(wid))
    return out


def geometry(wid):
    values = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", str(wid)).split()
                  if "=" in line)
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def main_window_size(dpi):
    return S(573, dpi), T(5955, dpi) + S(20, dpi)


class Small_Screen:
    """A second X server of 1366 x 768, and Wine's session moved onto it."""

    def __init__(self):
        self.display = None
        self.server = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "%dx%dx24" % SMALL_SCREEN,
                                        "-nolisten", "tcp"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                       stderr=subprocess.DEVNULL, start_new_session=True)
        number = self.server.stdout.readline().strip()
        if not number:
            self.end()
            raise AssertionError("the second X server did not start")
        self.display = ":" + number.decode()

    def end(self):
        if self.server.poll() is None:
            self.server.kill()
        self.server.wait(timeout=10)


def use_display(display):
    """The harness's pointer pad and Wine's session (LogPixels 288) on `display`."""
    harness._end_pad()
    harness._pad = None
    os.environ["DISPLAY"] = display
    set_dpi(DPI)
    park_pointer()


class Work_Area(Tavrin_Case):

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

    # ---- checks ------------------------------------------------------------

    def check_inside(self, wid, what):
        x, y, width, height = geometry(wid)
        screen = tuple(int(v) for v in xdotool("getdisplaygeometry").split()[:2])
        self.assertTrue(x >= 0 and y >= 0 and x + width <= screen[0] and y + height <= screen[1],
                        "%s at %d, %d, %d x %d: not inside the %d x %d screen" % (what, x, y, width, height, *screen))
        return x, y, width, height

    def check_tab_stops(self, wid, stops, what):
        """Tab `stops` times, the picture changing at each besides a caret's
        blinking; the last brings the focus back to where it was."""
        first = last = settled(wid)
        first_ignored = None
        least = first.width * first.height
        for stop in range(stops):
            ignored = blinking(wid, last)
            if first_ignored is None:
                first_ignored = ignored
            key_as_is("Tab")
            deadline = time.monotonic() + WINDOW_TIMEOUT / 3
            while True:
                seen = len(changed(last, Shot(wid)) - ignored)
                if seen >= FOCUS_PIXELS:
                    least = min(least, seen)
                    break
                if time.monotonic() > deadline:
                    raise AssertionError("%s: Tab %d changed %d pixels (the focus not seen)" % (what, stop + 1, seen))
                time.sleep(POLL)
            last = settled(wid)
        # Neighbouring buttons of the design overlap by a pixel or two at
        # their edges, drawn by whichever was drawn last: round again is
        # the first picture but for less than half of the least move.
        left = changed(first, last) - first_ignored
        self.assertLess(len(left), least / 2, "%s: %d Tabs did not come round to the first stop" % (what, stops))

    def save(self, wid, name):
        settled(wid).save(name)

    # ---- one run through the windows ---------------------------------------

    def every_window(self, tag):
        width, height = (int(v) for v in xdotool("getdisplaygeometry").split()[:2])
        remove(DATA_FOLDER)
        # The gate of the first start, and its notice after an empty entry.
        run = self.start(self.ROOT + "\\a", self.ROOT + "\\b")
        gate = wait_window(GATE_REGISTER, run=run)
        self.check_inside(gate, "the gate")
        self.save(gate, "fit%s_gate.png" % tag)
        # Box, OK, ｷｬﾝｾﾙ and back to the box.
        self.check_tab_stops(gate, 3, "the gate")
        type_as_is(PASSWORD)
        key_as_is("Return")
        notice = wait_window(SEVERAL_PATHS, run=run)
        self.check_inside(notice, "the notice")
        self.save(notice, "fit%s_notice.png" % tag)
        key_as_is("Return")
        wait_gone(notice)
        self.assertEqual(run.wait_exit(), 0)

        # A folder whose path is wider than the screen at this scale.
        path = self.ROOT
        for i in range(5):
            path += "\\a_folder_with_a_rather_long_name_%d" % i
        os.makedirs(unix_path(path))
        run = self.start(path)
        gate = wait_window(GATE_CHECK, run=run)
        type_as_is(PASSWORD)
        key_as_is("Return")
        wait_gone(gate)
        question, _ = wait_window_starting("ﾌｫﾙﾀﾞ名 : ", run)
        x, y, w, h = self.check_inside(question, "the question")
        # Its path goes on over more lines than the dialog's three.
        self.assertGreater(h, S(93, DPI), "the question's lines are not broken")
        self.save(question, "fit%s_question.png" % tag)
        # はい, いいえ and back.
        self.check_tab_stops(question, 2, "the question")
        key_as_is("Escape")
        wait_gone(question)
        run.wait_exit()
        self.assertFalse(exists(path + SUFFIX), "declined, yet disguised")
        self.assertTrue(exists(path))

        # The main window at the largest scale that fits.
        run = self.start()
        gate = wait_window(GATE_CHECK, run=run)
        type_as_is(PASSWORD)
        key_as_is("Return")
        wait_gone(gate)
        main = wait_window("Tavrin", run=run)
        x, y, w, h = self.check_inside(main, "the main window")
        fitted = [dpi for dpi in range(96, DPI) if main_window_size(dpi) == (w, h)]
        self.assertTrue(fitted, "the main window is %d x %d, the design at no scale" % (w, h))
        self.assertGreater(main_window_size(max(fitted) + 1)[1], height, "a larger scale would fit")
        self.assertEqual(y, (height - h) // 3)
        self.assertEqual(x, (width - w) // 2)
        self.save(main, "fit%s_main.png" % tag)
        # The strip is on the screen as the user sees it: indigo to its last row.
        dpi = max(fitted)
        strip = S(20, dpi)
        r = subprocess.run(["import", "-window", str(main), "-crop", "1x%d+%d+0" % (strip, S(300, dpi)), "-depth", "8",
                            "rgb:-"], stdin=subprocess.DEVNULL, capture_output=True, timeout=WINDOW_TIMEOUT)
        pixels = r.stdout if r.returncode == 0 else b""
        self.assertEqual(len(pixels), strip * 3, "the strip's rows could not be read")
        for row in range(strip):
            red, green, blue = pixels[row * 3:row * 3 + 3]
            self.assertGreater(blue, red + 20, "strip row %d is not the strip's indigo" % row)
        # ﾌｫﾙﾀﾞの指定, Path, the folder list, ﾊﾟｽﾜｰﾄﾞ変更, 終了 and back.
        self.check_tab_stops(main, 5, "the main window")

        # The change dialog from ﾊﾟｽﾜｰﾄﾞ変更, two stops back from the first.
        key_as_is("shift+Tab")
        key_as_is("shift+Tab")
        key_as_is("space")
        change = wait_window(CHANGE_DIALOG, run=run)
        self.check_inside(change, "the change dialog")
        self.save(change, "fit%s_change.png" % tag)
        # Both boxes, OK, ｷｬﾝｾﾙ and back.
        self.check_tab_stops(change, 4, "the change dialog")
        key_as_is("Escape")
        wait_gone(change)
        # Without a window manager nothing gives the keyboard back to the
        # main window (a desktop's does): the focus is on ﾊﾟｽﾜｰﾄﾞ変更 again,
        # and 終了 is the next stop.
        focus(main)
        key(main, "Tab")
        key(main, "space")
        self.assertEqual(run.wait_exit(), 0)

        # The search window.
        run = self.start("/rescue", TREE)
        gate = wait_window(GATE_CHECK, run=run)
        type_as_is(PASSWORD)
        key_as_is("Return")
        wait_gone(gate)
        search = wait_window(SEARCH_WINDOW, run=run)
        self.check_inside(search, "the search window")
        Shot(search).save("fit%s_search.png" % tag)
        key(search, "Escape")
        wait_gone(search)
        # The offer of what was found (or the notice of nothing), then the end.
        deadline = time.monotonic() + WINDOW_TIMEOUT
        while run.running() and time.monotonic() < deadline:
            for w in program_windows():
                key(w, "Escape")
            time.sleep(POLL * 4)
        self.assertEqual(run.wait_exit(), 0)

    def test_at_288_dpi_on_the_suites_screen(self):
        set_dpi(DPI)
        self.assertEqual(xdotool("getdisplaygeometry").split(), ["1920", "1080"])
        self.every_window("300")

    def test_at_288_dpi_on_a_1366_by_768_screen(self):
        if RUN_AS:
            self.skipTest("the second X server admits only this account")
        screen = Small_Screen()
        suite_display = os.environ["DISPLAY"]

        def back():
            self.end_runs()
            use_display(suite_display)
            screen.end()

        self.addCleanup(back)
        use_display(screen.display)
        self.assertEqual(xdotool("getdisplaygeometry").split(), [str(v) for v in SMALL_SCREEN])
        self.every_window("300_1366")


if __name__ == "__main__":
    unittest.main(verbosity=2)

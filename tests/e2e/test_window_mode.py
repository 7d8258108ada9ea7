"""Window mode through the X server: the shell's folder browser opens from
Cmd(0) and is cancelled; the one folder of the history is chosen with
Cmd(6), disguised with Cmd(1), picked in List_Folder and released with
Cmd(2); Cmd(3) leaves. The disk shows each step."""

import os
import time
import unittest

from harness import (HISTORY_FILE, LIST_FILE, POLL, SUFFIX, WINDOW_TIMEOUT, Tavrin_Case, click, exists, key,
                     pass_gate, program_windows, read_bytes, record_line, wait_gone, wait_window, write_bytes)

# Centres of the controls in the main window's client area: Pic_C starts
# below the 20-pixel strip; the panels Pic_D(0) and Pic_D(1) stand at 12, 12
# and 12, 124 in Pic_C with a one-pixel border; buttons are 97 x 25.
PANEL_0 = (12 + 1, 20 + 12 + 1)
PANEL_1 = (12 + 1, 20 + 124 + 1)
CMD = {
    0: (PANEL_0[0] + 48 + 48, PANEL_0[1] + 40 + 12),
    6: (PANEL_0[0] + 144 + 48, PANEL_0[1] + 40 + 12),
    1: (PANEL_0[0] + 432 + 48, PANEL_0[1] + 40 + 12),
    2: (PANEL_1[0] + 432 + 48, PANEL_1[1] + 184 + 12),
    3: (460 + 2 + 48, 20 + 356 + 12),
}
# The first entry of List_Folder (at 48, 40 in Pic_D(1)).
FIRST_FOLDER = (PANEL_1[0] + 48 + 100, PANEL_1[1] + 40 + 9)


def wait_for(condition, what, timeout=WINDOW_TIMEOUT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(POLL)
    raise AssertionError("%s: not within %.0f s" % (what, timeout))


class Window_Mode(Tavrin_Case):

    def test_choose_disguise_release_and_leave(self):
        target = self.folder("secret")
        history = record_line(target)
        write_bytes(HISTORY_FILE, history)
        run = self.start()
        pass_gate(run)
        main = wait_window("Tavrin", run=run)

        # Cmd(0) shows the shell's browser over the main window; Escape closes it.
        click(main, *CMD[0])
        found = {}

        def browser_shown():
            found.update({w: n for w, n in program_windows().items() if w != main})
            return bool(found)

        wait_for(browser_shown, "the folder browser")
        browser = next(iter(found))
        key(browser, "Escape")
        wait_gone(browser)

        # Cmd(6) with one existing history folder puts it into Path; Cmd(1) disguises it.
        click(main, *CMD[6])
        click(main, *CMD[1])
        wait_for(lambda: exists(target + SUFFIX), "the folder disguised")
        self.assertFalse(exists(target))
        self.assertEqual(read_bytes(LIST_FILE), record_line(target))
        self.assertEqual(read_bytes(HISTORY_FILE), history)

        # The disguised folder is listed: pick it and release it.
        click(main, *FIRST_FOLDER)
        click(main, *CMD[2])
        wait_for(lambda: exists(target), "the folder released")
        self.assertFalse(exists(target + SUFFIX))
        self.assertEqual(read_bytes(LIST_FILE), b"")

        click(main, *CMD[3])
        self.assertEqual(run.wait_exit(), 0)
        self.assertTrue(os.path.isdir(os.path.join(os.environ["WINEPREFIX"], "drive_c", "tavrin_e2e", "secret")))


if __name__ == "__main__":
    unittest.main(verbosity=2)

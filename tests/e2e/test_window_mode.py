"""Window mode through the X server: a folder is chosen in the shell's
folder browser opened by Cmd(0), disguised with Cmd(1), picked in
List_Folder and released with Cmd(2), chosen again from the history with
Cmd(6) and disguised; Cmd(3) leaves. The disk shows each step."""

import os
import time
import unittest

from harness import (wait_for, HISTORY_FILE, LIST_FILE, POLL, SUFFIX, WINDOW_TIMEOUT, Tavrin_Case, click, click_button, exists, key,
                     pass_gate, program_windows, read_bytes, record_line, type_text, unix_path, wait_gone, wait_window)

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



class Window_Mode(Tavrin_Case):

    def test_choose_disguise_release_and_leave(self):
        target = self.folder("secret")
        run = self.start()
        pass_gate(run)
        main = wait_window("Tavrin", run=run)

        # Cmd(0) shows the shell's browser over the main window; the folder is
        # picked in its tree with the keyboard, as a user without a mouse would:
        # into the tree (from OK), the desktop's last entry (the computer),
        # open it, its first drive (C:), open it, the test folder by typing
        # its name, open it, its one folder, then OK.
        click_button(main, *CMD[0])
        found = {}

        def browser_shown():
            found.update({w: n for w, n in program_windows().items() if w != main})
            return bool(found)

        wait_for(browser_shown, "the folder browser")
        browser = next(iter(found))
        key(browser, "shift+Tab")
        for step in ("Home", "End", "Right", "Right", "Right"):
            key(browser, step)
        type_text(browser, self.ROOT.split("\\")[-1])
        key(browser, "Right")
        key(browser, "Right")
        key(browser, "Return")
        wait_gone(browser)

        # Cmd(1) disguises the chosen folder and records it in the history.
        click_button(main, *CMD[1])
        wait_for(lambda: exists(target + SUFFIX), "the folder disguised")
        self.assertFalse(exists(target))
        self.assertEqual(read_bytes(LIST_FILE), record_line(target))
        # The history is written just after the rename, in the same command.
        wait_for(lambda: read_bytes(HISTORY_FILE) is not None, "the history written")
        self.assertEqual(read_bytes(HISTORY_FILE), record_line(target))

        # The disguised folder is listed: pick it and release it.
        click(main, *FIRST_FOLDER)
        click_button(main, *CMD[2])
        wait_for(lambda: exists(target), "the folder released")
        self.assertFalse(exists(target + SUFFIX))
        # The record goes just after the rename back, in the same command.
        wait_for(lambda: read_bytes(LIST_FILE) == b"", "the record removed")

        # Cmd(6) with its one existing history folder puts it into Path; Cmd(1)
        # disguises it again, and the exit keeps the record of a disguised folder.
        click_button(main, *CMD[6])
        click_button(main, *CMD[1])
        wait_for(lambda: exists(target + SUFFIX), "the folder disguised again")
        self.assertEqual(read_bytes(HISTORY_FILE), record_line(target))

        click_button(main, *CMD[3])
        self.assertEqual(run.wait_exit(), 0)
        self.assertEqual(read_bytes(LIST_FILE), record_line(target))
        self.assertTrue(os.path.isdir(unix_path(target + SUFFIX)))


if __name__ == "__main__":
    unittest.main(verbosity=2)

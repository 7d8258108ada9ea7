"""The program used without a mouse: the pointer is parked in the screen's
corner, away from every window, and every key goes wherever the X keyboard
focus is (nothing focuses a window before a key). Tab and Shift+Tab move
through the main window, Space and Enter press the focused image button,
arrow keys in List_Folder arm the release; in a dialog Tab reaches ｷｬﾝｾﾙ and
Space cancels."""

import os
import unittest

from harness import (GATE_REGISTER, focus, key, LIST_FILE, PASS_FILE, SUFFIX, Tavrin_Case, exists, key_as_is, park_pointer, pass_gate,
                     program_windows, read_bytes, record_line, unix_path, wait_any_window, wait_gone, wait_window,
                     write_bytes, xdotool)
from test_window_mode import wait_for


def wait_keyboard(wid):
    """Waits until the window holds the X keyboard focus, as a user waits to
    see the window before typing."""
    wait_for(lambda: (xdotool("getwindowfocus", check=False).strip() or "0") == str(wid),
             "the keyboard in window %d" % wid)


class Keyboard(Tavrin_Case):

    def main_window(self, run):
        pass_gate(run)
        main = wait_window("Tavrin", run=run)
        park_pointer()
        wait_keyboard(main)
        return main

    def wait_browser(self, main):
        found = {}

        def shown():
            found.update({w: n for w, n in program_windows().items() if w != main})
            return bool(found)

        wait_for(shown, "the folder browser")
        return next(iter(found))

    def close_browser(self, main, browser):
        # Without a window manager (Xvfb) nothing gives the shell's window the
        # X keyboard, nor gives it back to the window below once it has gone;
        # a desktop's window manager does both, so here the test does.
        key(browser, "Escape")
        wait_gone(browser)
        focus(main)
        wait_keyboard(main)

    def test_tab_to_the_folder_command_space_opens_the_browser_tab_to_exit_enter_closes(self):
        kept = self.folder("kept")
        os.rename(unix_path(kept), unix_path(kept + SUFFIX))
        stale = self.ROOT + "\\gone"
        write_bytes(LIST_FILE, record_line(kept) + record_line(stale))
        run = self.start()
        main = self.main_window(run)

        # The window appears with the focus on its first control, Cmd(0)
        # "ﾌｫﾙﾀﾞの指定"; Space opens the browser.
        key_as_is("space")
        browser = self.wait_browser(main)
        self.close_browser(main, browser)

        # Escape in the main window does nothing: the focus is back on Cmd(0),
        # whose Space opens the browser once more.
        key_as_is("Escape")
        key_as_is("space")
        browser = self.wait_browser(main)
        self.close_browser(main, browser)
        self.assertTrue(run.running())

        # Shift+Tab from the first control wraps to the last, 終了; Enter
        # leaves through the closing step, which drops the stale record.
        key_as_is("shift+Tab")
        key_as_is("Return")
        self.assertEqual(run.wait_exit(), 0)
        self.assertEqual(read_bytes(LIST_FILE), record_line(kept))

    def test_arrows_in_the_list_arm_the_release_space_releases(self):
        target = self.folder("secret")
        os.rename(unix_path(target), unix_path(target + SUFFIX))
        write_bytes(LIST_FILE, record_line(target))
        run = self.start()
        self.main_window(run)

        # From Cmd(0), where the focus starts: Path, then List_Folder; the
        # disabled buttons and the hidden history list are passed by.
        for _ in range(2):
            key_as_is("Tab")
        key_as_is("Down")
        key_as_is("Tab")
        key_as_is("space")
        wait_for(lambda: exists(target) and read_bytes(LIST_FILE) == b"", "the folder released, its record gone")
        self.assertFalse(exists(target + SUFFIX))
        # Cmd(2), now off, has handed the focus on to ﾊﾟｽﾜｰﾄﾞ変更; 終了 next.
        key_as_is("Tab")
        key_as_is("Return")
        self.assertEqual(run.wait_exit(), 0)

    def test_in_the_gate_tab_to_cancel_and_space_cancels(self):
        run = self.start()
        wid, title = wait_any_window((GATE_REGISTER,), run=run)
        park_pointer()
        wait_keyboard(wid)
        # The focus opens in the password box: OK, then ｷｬﾝｾﾙ.
        key_as_is("Tab")
        key_as_is("Tab")
        key_as_is("space")
        wait_gone(wid)
        self.assertEqual(run.wait_exit(), 0)
        self.assertIsNone(read_bytes(PASS_FILE), "a cancelled registration writes no password")


if __name__ == "__main__":
    unittest.main(verbosity=2)

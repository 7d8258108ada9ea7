"""A whole everyday session by keys alone, the pointer parked in the screen's
corner and nothing focused by the test except where the shell's folder
browser needs it: register the password, choose a folder with ﾌｫﾙﾀﾞの指定,
disguise it, release it from the list, pick from the history's two entries,
close the open history with Escape, delete the history, change the
password, open List_Folder's menu with the menu key and take its search,
and leave with 終了. At every Tab the window's pixels change, and the
buttons' faces show where the focus is; a screenshot of each stop is kept."""

import os
import subprocess
import unittest

from harness import (GATE_REGISTER, HISTORY_FILE, LIST_FILE, PASS_FILE, PASSWORD, SUFFIX, WINDOW_TIMEOUT, Tavrin_Case,
                     exists, focus, key, key_as_is, park_pointer, program_windows, read_bytes, record_line, type_as_is, unix_path,
                     wait_any_window, wait_gone, wait_window, write_bytes)
from test_keyboard import wait_keyboard
from test_window_mode import CMD, PANEL_0, wait_for

CHANGE = "ﾊﾟｽﾜｰﾄﾞの変更"
BUTTONS = dict(CMD)
BUTTONS[7] = (PANEL_0[0] + 240 + 48, PANEL_0[1] + 40 + 12)
BUTTONS[5] = (364 + 2 + 48, 20 + 356 + 12)
# The faces by the colour of their ring's fourth row (row 3) in the middle.
FACES = {
    (0xF3, 0xF3, 0xEE): "Normal",
    (0xFD, 0xD8, 0x89): "HighLight",
    (0xB1, 0xCC, 0xF2): "Selected",
    (0xD1, 0xCC, 0xC1): "Pressed",
    (0xF5, 0xF4, 0xEA): "Disable",
}
ARTIFACTS = os.environ.get("TAVRIN_ARTIFACTS", "")


def window_pixels(wid):
    r = subprocess.run(["import", "-window", str(wid), "rgb:-"], stdin=subprocess.DEVNULL, capture_output=True,
                       timeout=WINDOW_TIMEOUT)
    return r.stdout if r.returncode == 0 and r.stdout else None


def face(wid, index):
    """The face button `index` of the main window shows."""
    x, y = BUTTONS[index]
    r = subprocess.run(["import", "-window", str(wid), "-crop", "1x1+%d+%d" % (x, y - 12 + 3), "-depth", "8", "rgb:-"],
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=WINDOW_TIMEOUT)
    return FACES.get(tuple(r.stdout[:3]), "?") if r.returncode == 0 else "?"


class Keyboard_Flow(Tavrin_Case):

    def setUp(self):
        super().setUp()
        self.stops = 0

    def wait_face(self, main, index, wanted):
        wait_for(lambda: face(main, index) == wanted, "Cmd(%d) showing %s (it shows %s)"
                 % (index, wanted, face(main, index)))

    def press(self, main, keys):
        """Presses `keys` where the keyboard is; the window's pixels must change.
        A screenshot of the stop is kept."""
        before = window_pixels(main)
        key_as_is(keys)
        wait_for(lambda: window_pixels(main) not in (before, None), "the window changing at %s" % keys)
        self.stops += 1
        if ARTIFACTS:
            subprocess.run(["import", "-window", str(main),
                            os.path.join(ARTIFACTS, "keyboard_flow_%02d.png" % self.stops)],
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=WINDOW_TIMEOUT)

    def tab_to(self, main, index, limit=10):
        """Tabs as a user does who looks for the focus: until Cmd(index) shows it."""
        for _ in range(limit):
            if face(main, index) == "Selected":
                return
            self.press(main, "Tab")
        self.assertEqual(face(main, index), "Selected", "Cmd(%d) never took the focus by Tab" % index)

    def browser(self, main):
        found = {}

        def shown():
            found.update({w: n for w, n in program_windows().items() if w != main})
            return bool(found)

        wait_for(shown, "the folder browser")
        return next(iter(found))

    def back_to(self, main):
        # Without a window manager (Xvfb) nothing gives the X keyboard back to
        # the window below a closed window of another X client's making or of
        # Wine's; a desktop's window manager does, so here the test does.
        focus(main)
        wait_keyboard(main)

    def test_an_everyday_session_by_keys_alone(self):
        chosen = self.folder("a_chosen")
        older = self.folder("b_older")
        write_bytes(HISTORY_FILE, record_line(older))
        run = self.start()

        # Register: the gate has the keyboard as it appears.
        gate, _ = wait_any_window((GATE_REGISTER,), run=run)
        park_pointer()
        wait_keyboard(gate)
        type_as_is(PASSWORD)
        key_as_is("Return")
        wait_gone(gate)
        main = wait_window("Tavrin", run=run)
        wait_keyboard(main)
        self.assertEqual(face(main, 1), "Disable")
        self.assertEqual(face(main, 2), "Disable")

        # ﾌｫﾙﾀﾞの指定 by Space; the folder is picked in the browser's tree by
        # keys (the browser focused by hand, see back_to): into the tree, the
        # computer, drive C, the test folder, its first folder, OK.
        self.tab_to(main, 0)
        key_as_is("space")
        browser = self.browser(main)
        key(browser, "shift+Tab")
        for step in ("Home", "End", "Right", "Right", "Right"):
            key(browser, step)
        type_as_is(self.ROOT.split("\\")[-1])
        for step in ("Right", "Right", "Return"):
            key(browser, step)
        wait_gone(browser)
        self.back_to(main)
        self.wait_face(main, 1, "Normal")

        # 偽装の実行 by Space: the folder is disguised, and the button, off
        # now, hands the focus on instead of keeping it unseen.
        self.tab_to(main, 1)
        key_as_is("space")
        wait_for(lambda: exists(chosen + SUFFIX), "the folder disguised")
        self.assertEqual(read_bytes(LIST_FILE), record_line(chosen))
        self.wait_face(main, 1, "Disable")
        # On to the list (the hidden history is passed by): Down picks the
        # entry and 偽装の解除 comes on; Tab and Space release it.
        self.press(main, "Tab")
        self.press(main, "Down")
        self.wait_face(main, 2, "Normal")
        self.press(main, "Tab")
        self.assertEqual(face(main, 2), "Selected")
        key_as_is("space")
        wait_for(lambda: exists(chosen) and read_bytes(LIST_FILE) == b"", "the folder released")
        self.wait_face(main, 2, "Disable")
        self.assertEqual(face(main, 5), "Selected", "the focus went on to ﾊﾟｽﾜｰﾄﾞ変更")

        # 履歴から... with two entries: Space opens the list on its first
        # entry, Down and Enter pick the second (b_older) into Path.
        self.tab_to(main, 6)
        self.press(main, "space")
        self.press(main, "Down")
        self.press(main, "Return")
        self.wait_face(main, 1, "Normal")
        # Opened again, Escape closes it and the focus is back on 履歴から....
        self.tab_to(main, 6)
        self.press(main, "space")
        self.press(main, "Escape")
        self.wait_face(main, 6, "Selected")
        self.assertTrue(run.running())

        # 履歴の削除: the history goes, its two buttons and 偽装の実行 go off.
        self.press(main, "Tab")
        self.assertEqual(face(main, 7), "Selected")
        key_as_is("space")
        wait_for(lambda: not read_bytes(HISTORY_FILE), "the history deleted")
        for index in (6, 7, 1):
            self.wait_face(main, index, "Disable")

        # ﾊﾟｽﾜｰﾄﾞ変更: the dialog has the keyboard in its first box.
        stored = read_bytes(PASS_FILE)
        self.tab_to(main, 5)
        key_as_is("space")
        change = wait_window(CHANGE, run=run)
        wait_keyboard(change)
        type_as_is("newpass")
        key_as_is("Tab")
        type_as_is("newpass")
        key_as_is("Return")
        wait_gone(change)
        wait_for(lambda: read_bytes(PASS_FILE) not in (stored, None), "the password changed")
        # The dialog's X window gone, the X server reverts the keyboard to
        # the window under the pointer (the parking place) and Wine does not
        # take it back for the window below: given back by hand, as above.
        self.back_to(main)
        self.wait_face(main, 5, "Selected")

        # The menu key in List_Folder (Shift+Tab back from ﾊﾟｽﾜｰﾄﾞ変更, past
        # the dead 偽装の解除): Enter alone takes its first item, the search,
        # which asks for its folder in the browser; cancelled there.
        self.press(main, "shift+Tab")
        key_as_is("Menu")
        key_as_is("Return")
        browser = self.browser(main)
        key(browser, "Escape")
        wait_gone(browser)
        self.back_to(main)

        # 終了 by Enter.
        self.tab_to(main, 3)
        key_as_is("Return")
        self.assertEqual(run.wait_exit(), 0)
        self.assertEqual(read_bytes(LIST_FILE), b"")
        self.assertTrue(os.path.isdir(unix_path(chosen)))


if __name__ == "__main__":
    unittest.main(verbosity=2)

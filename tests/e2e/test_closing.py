"""The closing step on every unload of the main form: also a refused gate
prunes the list file, and nothing else happens."""

import os
import subprocess
import time
import unittest

from harness import (GATE_CHECK, GATE_REGISTER, LIST_FILE, PASS_FILE, POLL, SUFFIX, WINDOW_TIMEOUT, Tavrin_Case,
                     click_button, exists, focus, key, pass_gate, program_windows, read_bytes, record_line, type_text,
                     unix_path, wait_window, watch_no_window, write_bytes, xdotool)

# The main window's Cmd(0) and the first entry of List_Folder (client points).
CMD_0 = (12 + 1 + 48 + 48, 20 + 12 + 1 + 40 + 12)
FIRST_FOLDER = (12 + 1 + 48 + 100, 20 + 124 + 1 + 40 + 9)
SEARCH_WINDOW = "偽装ﾌｫﾙﾀﾞの検索"
NOTHING_FOUND = "一覧にない偽装ﾌｫﾙﾀﾞは見つかりませんでした。"


def end_the_session():
    """What a log-off does: every program is asked, then told the session ends."""
    subprocess.run(["wine", "wineboot", "--end-session"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, env=dict(os.environ, WINEDEBUG="-all"), timeout=120)


def new_window(before, what):
    deadline = time.monotonic() + WINDOW_TIMEOUT
    while time.monotonic() < deadline:
        found = [w for w in program_windows() if w not in before]
        if found:
            return found[0]
        time.sleep(POLL)
    raise AssertionError("%s: not within %.0f s; windows: %r" % (what, WINDOW_TIMEOUT, program_windows()))


class Closing(Tavrin_Case):

    def test_cancelled_gate_changes_nothing_but_still_prunes(self):
        target = self.folder("target")
        listed = self.folder("listed")
        os.rename(unix_path(listed), unix_path(listed + SUFFIX))
        write_bytes(LIST_FILE, record_line(self.ROOT + "\\stale") + record_line(listed))
        for gate, args in ((GATE_REGISTER, (target,)), (GATE_CHECK, (listed + SUFFIX,))):
            with self.subTest(gate=gate):
                if gate == GATE_CHECK:
                    self.register()
                try:
                    run = self.start(*args)
                    self.assertEqual(pass_gate(run, cancel=True), gate)
                    self.assertEqual(watch_no_window(run), 0)
                finally:
                    self.end_runs()
                if gate == GATE_REGISTER:
                    self.assertFalse(exists(PASS_FILE))  # cancelled registration writes none
                self.assertTrue(os.path.isdir(unix_path(target)))
                self.assertTrue(os.path.isdir(unix_path(listed + SUFFIX)))
                self.assertEqual(read_bytes(LIST_FILE), record_line(listed))

    def test_end_of_the_session_prunes_with_the_window_open(self):
        live = self.folder("live")
        os.rename(unix_path(live), unix_path(live + SUFFIX))
        write_bytes(LIST_FILE, record_line(self.ROOT + "\\stale") + record_line(live))
        run = self.start()
        pass_gate(run)
        wait_window("Tavrin", run=run)
        end_the_session()
        self.assertEqual(run.wait_exit(), 0)
        self.assertEqual(read_bytes(LIST_FILE), record_line(live))

    def browse_to_root(self, browser):
        """In the shell's folder browser: the computer, drive C, the test
        folder by its name, then OK."""
        key(browser, "shift+Tab")
        for step in ("Home", "End", "Right", "Right", "Right"):
            key(browser, step)
        type_text(browser, self.ROOT.split("\\")[-1])
        key(browser, "Return")

    def test_end_of_the_session_inside_a_dialog_prunes_and_ends(self):
        # The session ends while a command waits in the folder browser, in a
        # notice, in the search window: the closing step still prunes.
        for where in ("the folder browser", "a notice", "the search window"):
            with self.subTest(where=where):
                live = self.folder("live")
                os.rename(unix_path(live), unix_path(live + SUFFIX))
                write_bytes(LIST_FILE, record_line(self.ROOT + "\\stale") + record_line(live))
                if where == "the search window":
                    # Enough folders to keep the search busy for a while.
                    for i in range(40):
                        for j in range(40):
                            for k in range(25):
                                os.makedirs(unix_path("%s\\big\\d%02d\\e%02d\\f%02d" % (self.ROOT, i, j, k)))
                try:
                    run = self.start()
                    pass_gate(run)
                    main = wait_window("Tavrin", run=run)
                    before = set(program_windows())
                    if where == "the folder browser":
                        click_button(main, *CMD_0)
                        new_window(before, "the folder browser")
                    else:
                        # The list's right-click menu, its item, the browser on the test folder.
                        focus(main)
                        xdotool("mousemove", "--window", str(main), str(FIRST_FOLDER[0]), str(FIRST_FOLDER[1] - 20))
                        xdotool("mousemove", "--window", str(main), str(FIRST_FOLDER[0]), str(FIRST_FOLDER[1]))
                        xdotool("click", "3")
                        menu = new_window(before, "the menu")
                        xdotool("mousemove", "--window", str(menu), "20", "10")
                        xdotool("click", "1")
                        self.browse_to_root(new_window(before | {menu}, "the folder browser"))
                        wait_window(NOTHING_FOUND if where == "a notice" else SEARCH_WINDOW, run=run)
                    end_the_session()
                    self.assertEqual(run.wait_exit(), 0)
                finally:
                    self.end_runs()
                self.assertEqual(read_bytes(LIST_FILE), record_line(live))
                os.rename(unix_path(live + SUFFIX), unix_path(live))
                os.rmdir(unix_path(live))


if __name__ == "__main__":
    unittest.main(verbosity=2)

"""Only one copy runs: a second start ends at once, whatever its command
line, while the first waits in a dialog."""

import os
import signal
import subprocess
import time
import unittest

from harness import (GATE_CHECK, LIST_FILE, PASS_FILE, POLL, SUFFIX, WINDOW_TIMEOUT, Tavrin_Case, answer, exists,
                     focus, pass_gate, program_windows, read_bytes, record_line, unix_path, wait_window,
                     write_bytes, xdotool)


def focused_window():
    out = xdotool("getwindowfocus", check=False).strip()
    return int(out) if out.isdigit() else None


def wait_focus(wid, what):
    deadline = time.monotonic() + WINDOW_TIMEOUT
    while time.monotonic() < deadline:
        if focused_window() == wid:
            return
        time.sleep(POLL)
    raise AssertionError("%s: the keyboard focus is on %r, not %d" % (what, focused_window(), wid))


class Single_Instance(Tavrin_Case):

    def test_second_copy_ends_at_once_and_changes_nothing(self):
        self.register()
        first_target = self.folder("first")
        second_target = self.folder("second")
        stale = record_line(self.ROOT + "\\stale")
        write_bytes(LIST_FILE, stale)
        password = read_bytes(PASS_FILE)

        first = self.start(first_target)
        self.assertEqual(pass_gate(first), GATE_CHECK)
        question = "ﾌｫﾙﾀﾞ名 : " + first_target + "\r" + "を偽装しますか？"
        shown = wait_window(question, run=first)
        for args in ((second_target,), (), (second_target + SUFFIX,)):
            with self.subTest(args=args):
                second = self.start(*args)
                self.assertEqual(second.wait_exit(), 0)
                self.assertEqual(program_windows(), {shown: question})
        # Nothing of the second starts reached the disk, not even the closing's prune.
        self.assertTrue(os.path.isdir(unix_path(second_target)))
        self.assertEqual(read_bytes(LIST_FILE), stale)
        self.assertEqual(read_bytes(PASS_FILE), password)

        answer(question, ["Return"], run=first)
        self.assertEqual(first.wait_exit(), 0)
        self.assertFalse(exists(first_target))
        self.assertEqual(read_bytes(LIST_FILE), record_line(first_target))

    def test_a_folder_sent_while_the_window_is_open_brings_that_window_forward(self):
        self.register()
        target = self.folder("sent while open")
        first = self.start()
        self.assertEqual(pass_gate(first), GATE_CHECK)
        main = wait_window("Tavrin", run=first)
        # The user went on in another program, as to Explorer to send the folder.
        other = subprocess.Popen(["wine", "notepad"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, env=dict(os.environ, WINEDEBUG="-all"),
                                 start_new_session=True)
        self.addCleanup(lambda: (other.poll() is None and os.killpg(other.pid, signal.SIGKILL), other.wait()))
        deadline = time.monotonic() + WINDOW_TIMEOUT
        notepad = None
        while notepad is None and time.monotonic() < deadline:
            found = xdotool("search", "--onlyvisible", "--pid", str(other.pid), check=False).split()
            notepad = int(found[0]) if found else None
            time.sleep(POLL)
        if notepad is None:
            # Wine runs the program in a process of its own: find its window by its name.
            found = xdotool("search", "--onlyvisible", "--name", "メモ帳", check=False).split()
            notepad = int(found[0]) if found else None
        self.assertIsNotNone(notepad, "no other program's window to go to")
        focus(notepad)
        wait_focus(notepad, "the other program")

        second = self.start(target)
        self.assertEqual(second.wait_exit(), 0)
        wait_focus(main, "after the second start")
        self.assertEqual(program_windows(), {main: "Tavrin"})
        self.assertTrue(os.path.isdir(unix_path(target)))
        self.assertIsNone(read_bytes(LIST_FILE))


if __name__ == "__main__":
    unittest.main(verbosity=2)

"""Only one copy runs: a second start ends at once, whatever its command
line, while the first waits in a dialog."""

import os
import unittest

from harness import (GATE_CHECK, LIST_FILE, PASS_FILE, SUFFIX, Tavrin_Case, answer, exists, pass_gate,
                     program_windows, read_bytes, record_line, unix_path, wait_window, write_bytes)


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


if __name__ == "__main__":
    unittest.main(verbosity=2)

"""The command-line mode of the real program: a folder path on the command
line is confirmed and disguised, or refused, and the run ends."""

import os
import unittest

from harness import (GATE_CHECK, GATE_REGISTER, LIST_FILE, PASS_FILE, SEVERAL_PATHS, SUFFIX, Tavrin_Case,
                     answer, exists, pass_gate, read_bytes, record_line, unix_path, watch_no_window,
                     write_bytes)


def question(path):
    return "ﾌｫﾙﾀﾞ名 : " + path + "\r" + "を偽装しますか？"


class Disguise(Tavrin_Case):

    def test_enter_disguises_and_the_closing_prunes(self):
        target = self.folder("偽装 テスト")
        live = self.folder("live")
        os.rename(unix_path(live), unix_path(live + SUFFIX))
        write_bytes(LIST_FILE, record_line(self.ROOT + "\\stale") + record_line(live))
        run = self.start(target)  # one argument with a space: Wine quotes it
        self.assertEqual(pass_gate(run), GATE_REGISTER)
        answer(question(target), ["Return"], run=run)
        self.assertEqual(run.wait_exit(), 0)
        self.assertFalse(exists(target))
        self.assertTrue(os.path.isdir(unix_path(target + SUFFIX)))
        self.assertEqual(read_bytes(LIST_FILE), record_line(live) + record_line(target))
        self.assertIsNotNone(read_bytes(PASS_FILE))

    def test_escape_leaves_the_folder_and_the_closing_still_prunes(self):
        self.register()
        target = self.folder("keep")
        write_bytes(LIST_FILE, record_line(self.ROOT + "\\stale"))
        run = self.start(target)
        self.assertEqual(pass_gate(run), GATE_CHECK)
        answer(question(target), ["Escape"], run=run)
        self.assertEqual(run.wait_exit(), 0)
        self.assertTrue(os.path.isdir(unix_path(target)))
        self.assertFalse(exists(target + SUFFIX))
        self.assertEqual(read_bytes(LIST_FILE), b"")

    def test_relative_path_keeps_its_absolute_record(self):
        # Typed in a command prompt standing in f6, relative to it and to
        # drive C's current folder; the closing of a later run started in
        # another folder keeps both records.
        self.register()
        t3 = self.folder("f6\\t3")
        t2 = self.folder("f6\\t2")
        f6 = self.ROOT + "\\f6"
        for typed, target in (("t3", t3), ("C:t2", t2)):
            with self.subTest(typed=typed):
                run = self.start(exact=typed, cwd=f6)
                self.assertEqual(pass_gate(run), GATE_CHECK)
                answer(question(target), ["Return"], run=run)
                self.assertEqual(run.wait_exit(), 0)
                self.assertTrue(os.path.isdir(unix_path(target + SUFFIX)))
        self.assertEqual(read_bytes(LIST_FILE), record_line(t3) + record_line(t2))
        other = self.folder("other")
        run = self.start(exact="t3", cwd=other)  # names no folder there: ends silently
        self.assertEqual(pass_gate(run), GATE_CHECK)
        self.assertEqual(watch_no_window(run), 0)
        self.assertEqual(read_bytes(LIST_FILE), record_line(t3) + record_line(t2))

    def test_notices_end_the_run_with_nothing_changed(self):
        self.register()
        folder = self.folder("My Folder")
        file = self.ROOT + "\\note.txt"
        write_bytes(file, b"x")
        cases = [
            # (arguments through Wine's quoting, or None; exact command line, or None; notice)
            ((self.ROOT + "\\My", "Folder"), None, SEVERAL_PATHS),
            ((folder, self.ROOT + "\\other"), None, SEVERAL_PATHS),
            (None, folder + " ", SEVERAL_PATHS),               # trailing space: an empty second path
            (None, '"%s" %s' % (folder, folder), SEVERAL_PATHS),
            ((file,), None, "ﾌｧｲﾙ名は指定できません。\r" + file + "\rﾌｫﾙﾀﾞ名で指定してください。処理を中断します。"),
            (("C:\\Recycled",), None, "Recycledﾌｫﾙﾀﾞは指定できません。\rC:\\Recycled"),
            (("c:\\WINDOWS\\Temp",), None, "Windowsﾌｫﾙﾀﾞは指定できません。\rC:\\windows\\temp"),
            # A file inside the Windows folder: the rule speaks before the file test.
            (("C:\\WINDOWS\\win.ini",), None, "Windowsﾌｫﾙﾀﾞは指定できません。\rC:\\windows\\win.ini"),
        ]
        self.assertTrue(os.path.isfile(unix_path("C:\\windows\\win.ini")))
        for args, exact, notice in cases:
            with self.subTest(args=args, exact=exact):
                try:
                    run = self.start(*(args or ()), exact=exact)
                    self.assertEqual(pass_gate(run), GATE_CHECK)
                    answer(notice, ["Return"], run=run)
                    self.assertEqual(run.wait_exit(), 0)
                finally:
                    self.end_runs()
        self.assertTrue(os.path.isdir(unix_path(folder)))
        self.assertEqual(read_bytes(file), b"x")
        self.assertIsNone(read_bytes(LIST_FILE))

    def test_missing_path_ends_without_any_window(self):
        self.register()
        folder = self.folder("there")
        cases = [
            ((self.ROOT + "\\missing",), None),
            ((self.ROOT + "\\nothing here",), None),
            (None, '"' + folder),  # an unclosed quote: the whole line is the path
        ]
        for args, exact in cases:
            with self.subTest(args=args, exact=exact):
                try:
                    run = self.start(*(args or ()), exact=exact)
                    self.assertEqual(pass_gate(run), GATE_CHECK)
                    self.assertEqual(watch_no_window(run), 0)
                finally:
                    self.end_runs()
        self.assertTrue(os.path.isdir(unix_path(folder)))
        self.assertIsNone(read_bytes(LIST_FILE))


if __name__ == "__main__":
    unittest.main(verbosity=2)

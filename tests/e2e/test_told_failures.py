"""Failures the user would otherwise miss, told by the real program: each
with a real cause, the notice naming the folder and giving the system's
reason, and nothing lost."""

import os
import time
import unittest

from harness import (DATA_FOLDER, GATE_CHECK, GATE_REGISTER, LIST_FILE, PASS_FILE, PASSWORD, POLL, SUFFIX,
                     WINDOW_TIMEOUT, Second_Process_Hold, Tavrin_Case, answer, click, exists, key, pass_gate,
                     program_windows, read_bytes, record_line, type_text, unix_path, wait_gone, wait_window,
                     write_bytes)

# Cmd(3), 終了, in the main window's client area at 96 dpi.
MAIN_EXIT = (460 + 2 + 48, 20 + 356 + 12)
LIST_UNREADABLE = "一覧ﾌｧｲﾙを読めないため、偽装したﾌｫﾙﾀﾞを一覧に表示できません。\r"
CLOSE_HOLDER = "ほかのﾌﾟﾛｸﾞﾗﾑがﾌｧｲﾙを開いているときは、そのﾌﾟﾛｸﾞﾗﾑを終了してから Tavrin を起動し直してください。"


def question(path):
    return "ﾌｫﾙﾀﾞ名 : " + path + "\r" + "を偽装しますか？"


def release_question(path):
    return "ﾌｫﾙﾀﾞ名 : " + path + "\r" + "の偽装を解除しますか？"


def answer_notice(prefix, run):
    """Waits for the message dialog whose text starts with `prefix`, closes
    it with Enter and returns its whole text."""
    deadline = time.monotonic() + WINDOW_TIMEOUT
    while time.monotonic() < deadline:
        for wid, name in program_windows().items():
            if name.startswith(prefix):
                key(wid, "Return")
                wait_gone(wid)
                return name
        if not run.running():
            raise AssertionError("the program ended without a notice starting %r" % prefix)
        time.sleep(POLL)
    raise AssertionError("no notice starting %r; windows: %r" % (prefix, program_windows()))


class Told_Failures(Tavrin_Case):

    def test_a_folder_in_use_or_a_taken_name_is_told_and_the_folder_stays(self):
        self.register()
        held = self.folder("in use")
        taken = self.folder("taken")
        os.makedirs(unix_path(taken + SUFFIX))
        for target in (held, taken):
            with self.subTest(target=target):
                hold = Second_Process_Hold(held) if target == held else None
                try:
                    run = self.start(target)
                    self.assertEqual(pass_gate(run), GATE_CHECK)
                    answer(question(target), ["Return"], run=run)
                    text = answer_notice("ﾌｫﾙﾀﾞを偽装できませんでした。\r" + target + "\r", run)
                    self.assertGreater(len(text.split("\r")[2]), 0, "the system's reason")
                    self.assertEqual(run.wait_exit(), 0)
                finally:
                    if hold:
                        hold.end()
                    self.end_runs()
                self.assertTrue(os.path.isdir(unix_path(target)))
        self.assertTrue(os.path.isdir(unix_path(taken + SUFFIX)))
        # The record of the folder in use goes at the closing; the other one
        # names a folder of the disguised name, so it stays, as it always has.
        self.assertEqual(read_bytes(LIST_FILE), record_line(taken))

    def test_a_release_whose_rename_back_fails_is_told_and_the_record_stays(self):
        self.register()
        target = self.folder("release me")
        os.rename(unix_path(target), unix_path(target + SUFFIX))
        self.folder("release me")  # the plain name is taken again
        write_bytes(LIST_FILE, record_line(target))
        run = self.start(target + SUFFIX)
        self.assertEqual(pass_gate(run), GATE_CHECK)
        answer(release_question(target), ["Return"], run=run)
        answer_notice("ﾌｫﾙﾀﾞの偽装を解除できませんでした。\r" + target + "\r", run)
        self.assertEqual(run.wait_exit(), 0)
        self.assertTrue(os.path.isdir(unix_path(target + SUFFIX)))
        self.assertEqual(read_bytes(LIST_FILE), record_line(target))

    def test_a_list_held_by_another_program_is_told_when_the_main_window_fills_it(self):
        self.register()
        folders = [self.folder("hidden %d" % i) for i in range(3)]
        for f in folders:
            os.rename(unix_path(f), unix_path(f + SUFFIX))
        records = b"".join(record_line(f) for f in folders)
        write_bytes(LIST_FILE, records)
        hold = Second_Process_Hold(LIST_FILE)
        try:
            run = self.start()
            self.assertEqual(pass_gate(run), GATE_CHECK)
            text = answer_notice(LIST_UNREADABLE + LIST_FILE + "\r", run)
            lines = text.split("\r")
            self.assertEqual(len(lines), 4, text)
            self.assertGreater(len(lines[2]), 0, "the system's reason")
            self.assertEqual(lines[3], CLOSE_HOLDER)
            main = wait_window("Tavrin", run=run)
        finally:
            hold.end()
        click(main, *MAIN_EXIT)
        self.assertEqual(run.wait_exit(), 0)
        # Nothing lost: every folder still disguised, every record kept.
        self.assertEqual(read_bytes(LIST_FILE), records)
        for f in folders:
            self.assertTrue(os.path.isdir(unix_path(f + SUFFIX)))

    def test_a_data_folder_that_cannot_be_made_is_told_at_registration_and_disguise(self):
        # A file stands where the data folder should be.
        write_bytes(DATA_FOLDER, b"not a folder")
        target = self.folder("keep me")
        run = self.start(target)
        gate = wait_window(GATE_REGISTER, run=run)
        type_text(gate, PASSWORD)
        key(gate, "Return")
        # Told over the gate, which then lets the user through.
        answer_notice("ﾊﾟｽﾜｰﾄﾞを登録できませんでした。今回はこのまま続けます。\r" + PASS_FILE + "\r", run)
        wait_gone(gate)
        # The gate is passed all the same: the command line goes on.
        answer(question(target), ["Return"], run=run)
        answer_notice("一覧ﾌｧｲﾙに記録できないため、ﾌｫﾙﾀﾞを偽装できませんでした。\r" + target + "\r"
                      + "一覧ﾌｧｲﾙ : " + LIST_FILE + "\r", run)
        self.assertEqual(run.wait_exit(), 0)
        self.assertTrue(os.path.isdir(unix_path(target)))
        self.assertFalse(exists(target + SUFFIX))
        self.assertEqual(read_bytes(DATA_FOLDER), b"not a folder")


if __name__ == "__main__":
    unittest.main(verbosity=2)

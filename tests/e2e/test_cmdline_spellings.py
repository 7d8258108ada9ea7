"""The rules of the command-line mode against every spelling of a folder:
the data folder in any letter case and the folders above it, device paths,
a path through a symbolic link; a release renames in place only. Each run
is the real program with the path on its command line."""

import os
import unittest

from harness import (DATA_FOLDER, DRIVE_C, GATE_CHECK, LIST_FILE, PASS_FILE, SUFFIX, Tavrin_Case, answer,
                     exists, pass_gate, read_bytes, record_line, unix_path, write_bytes)

ABOVE_PROGRAM = "このｿﾌﾄを含む上位ﾌｫﾙﾀﾞは指定できません。\r"
WINDOWS_FOLDER = "Windowsﾌｫﾙﾀﾞは指定できません。\r"
DEVICE_PATH = "ﾃﾞﾊﾞｲｽ ﾊﾟｽ (\\\\?\\、\\\\.\\、\\??\\ で始まり、ﾌｫﾙﾀﾞのﾊﾟｽに直せないもの) は指定できません。\r"
USE_DRIVE_LETTER = "\rﾄﾞﾗｲﾌﾞ文字で始まるﾊﾟｽ (C:\\... など) で指定してください。"
FILE_NAMED = "ﾌｧｲﾙ名は指定できません。\r%s\rﾌｫﾙﾀﾞ名で指定してください。処理を中断します。"


def question(path):
    return "ﾌｫﾙﾀﾞ名 : " + path + "\r" + "を偽装しますか？"


class Spellings(Tavrin_Case):

    def refused(self, argument, notice):
        """One run with `argument`: the gate, then exactly `notice`, then the end."""
        run = self.start(argument)
        self.assertEqual(pass_gate(run), GATE_CHECK)
        answer(notice, ["Return"], run=run)
        self.assertEqual(run.wait_exit(), 0)

    def test_the_data_folder_and_every_folder_above_it_in_any_case(self):
        self.register()
        kept = self.folder("kept" + SUFFIX)[:-len(SUFFIX)]
        write_bytes(LIST_FILE, record_line(kept))
        password = read_bytes(PASS_FILE)
        local = DATA_FOLDER.rsplit("\\", 1)[0]
        profile = local.rsplit("\\", 2)[0]
        for argument, shown in ((DATA_FOLDER.lower(), DATA_FOLDER), (local.upper(), local), (profile, profile)):
            with self.subTest(argument=argument):
                self.refused(argument, ABOVE_PROGRAM + shown)
                self.assertTrue(os.path.isdir(unix_path(DATA_FOLDER)))
                self.assertFalse(exists(shown + SUFFIX))
        self.assertEqual(read_bytes(PASS_FILE), password)
        self.assertEqual(read_bytes(LIST_FILE), record_line(kept))

    def test_device_spellings_are_judged_and_recorded_in_plain_form(self):
        self.register()
        a = self.folder("a")
        b = self.folder("b")
        # "\\.\" and "\\?\" forms of a folder: asked about, recorded and
        # renamed as the plain folder.
        for argument, target in (("\\\\.\\" + a, a), ("\\\\?\\" + b, b)):
            with self.subTest(argument=argument):
                run = self.start(argument)
                self.assertEqual(pass_gate(run), GATE_CHECK)
                answer(question(target), ["Return"], run=run)
                self.assertEqual(run.wait_exit(), 0)
                self.assertTrue(os.path.isdir(unix_path(target + SUFFIX)))
        self.assertEqual(read_bytes(LIST_FILE), record_line(a) + record_line(b))
        # The rules read the plain form; other device paths are refused.
        os.makedirs(unix_path("C:\\RECYCLED"), exist_ok=True)
        self.addCleanup(os.rmdir, unix_path("C:\\RECYCLED"))
        for argument, notice in (("\\\\.\\C:\\windows\\temp", WINDOWS_FOLDER + "C:\\windows\\temp"),
                                 ("\\\\.\\C:\\RECYCLED", "Recycledﾌｫﾙﾀﾞは指定できません。\rC:\\RECYCLED"),
                                 ("\\\\.\\PhysicalDrive0", DEVICE_PATH + "\\\\.\\PhysicalDrive0" + USE_DRIVE_LETTER),
                                 ("\\\\?\\GLOBALROOT\\Device\\x",
                                  DEVICE_PATH + "\\\\?\\GLOBALROOT\\Device\\x" + USE_DRIVE_LETTER)):
            with self.subTest(argument=argument):
                self.refused(argument, notice)
        self.assertTrue(os.path.isdir(unix_path("C:\\windows\\temp")))
        self.assertTrue(os.path.isdir(unix_path("C:\\RECYCLED")))
        self.assertEqual(read_bytes(LIST_FILE), record_line(a) + record_line(b))

    def test_a_path_through_a_link_is_judged_on_the_folder_it_reaches(self):
        self.register()
        victim = os.path.join(DRIVE_C, "windows", "temp", "tavrin_victim")
        os.makedirs(victim, exist_ok=True)
        self.addCleanup(lambda: os.path.isdir(victim) and os.rmdir(victim))
        link = self.ROOT + "\\link"
        os.symlink(os.path.join(DRIVE_C, "windows", "temp"), unix_path(link))
        # Refused as the folder it reaches is; the notice names the path as given.
        self.refused(link + "\\tavrin_victim", WINDOWS_FOLDER + link + "\\tavrin_victim")
        self.assertTrue(os.path.isdir(victim))
        self.assertFalse(os.path.lexists(victim + SUFFIX))
        self.assertIsNone(read_bytes(LIST_FILE))

    def test_rescue_searches_the_plain_form_of_a_device_spelling(self):
        self.register()
        lost = self.folder("lost" + SUFFIX)[:-len(SUFFIX)]
        run = self.start("/rescue", "\\\\?\\" + self.ROOT)
        pass_gate(run)
        answer("一覧にない偽装ﾌｫﾙﾀﾞが 1 個見つかりました。\r一覧に追加しますか？", ["Return"], run=run)
        answer("1 個のﾌｫﾙﾀﾞを一覧に追加しました。", ["Return"], run=run)
        self.assertEqual(run.wait_exit(), 0)
        self.assertEqual(read_bytes(LIST_FILE), record_line(lost))
        self.refused_rescue("\\\\.\\PhysicalDrive0")

    def refused_rescue(self, folder):
        run = self.start("/rescue", folder)
        pass_gate(run)
        answer(DEVICE_PATH + folder + USE_DRIVE_LETTER, ["Return"], run=run)
        self.assertEqual(run.wait_exit(), 0)

    def test_a_file_with_the_marker_is_not_released(self):
        self.register()
        target = self.ROOT + "\\note.{x}"
        write_bytes(target, b"text")
        self.refused(target, FILE_NAMED % target)
        self.assertEqual(read_bytes(target), b"text")
        self.assertFalse(exists(self.ROOT + "\\note"))


if __name__ == "__main__":
    unittest.main(verbosity=2)

"""The take-over of an earlier version's files as the real program meets
them: files at C:\\ and in the VirtualStore, a second process holding one of
them, a start ended between its copies, a password deleted afterwards. The
older files are never changed; what cannot be taken now is told and taken at
a later start, and the older password keeps counting until then."""

import base64
import hashlib
import os
import time
import unittest

from harness import (DATA_FOLDER, GATE_CHECK, GATE_REGISTER, HISTORY_FILE, LIST_FILE, PASS_FILE, PASSWORD, POLL,
                     SEVERAL_PATHS, SUFFIX, WINDOW_TIMEOUT, Second_Process_Hold, Tavrin_Case, answer, key,
                     program_windows, read_bytes, record_line, remove, type_text, wait_gone, wait_window,
                     wait_window_starting, write_bytes)

VIRTUAL_STORE = DATA_FOLDER.rsplit("\\", 1)[0] + "\\VirtualStore"
OLD_NAMES = ("5_TavrFL.dat", "5_TavrFL.his", "5_TavrPW.dat")
STATE_FILE = DATA_FOLDER + "\\5_TavrTO.dat"
INCOMPLETE = "以前のﾊﾞｰｼﾞｮﾝのﾌｧｲﾙを引き継げませんでした。次回の起動時にもう一度引き継ぎます。"
UNREADABLE = "ﾊﾟｽﾜｰﾄﾞﾌｧｲﾙを読めません。"
WRONG = "ﾊﾟｽﾜｰﾄﾞが違います。"
DAMAGED = "ﾊﾟｽﾜｰﾄﾞﾌｧｲﾙが壊れています。"
DAMAGED_WAY_OUT = "このﾌｧｲﾙを削除すると、新しいﾊﾟｽﾜｰﾄﾞを登録できます。"
OTHER = "store-Pass 2"


def hashed_record(password, iterations=1000):
    salt = bytes(range(16))
    digest = hashlib.pbkdf2_hmac("sha256", password.encode("utf-8"), salt, iterations)
    b64 = lambda b: base64.b64encode(b).decode().rstrip("=")
    return ('"$pbkdf2-sha256$i=%d$%s$%s"\r\n' % (iterations, b64(salt), b64(digest))).encode("ascii")


class Take_Over(Tavrin_Case):

    def setUp(self):
        super().setUp()
        self.clear_old_files()
        self.addCleanup(self.clear_old_files)

    def clear_old_files(self):
        for name in OLD_NAMES:
            remove("C:\\" + name)
        remove(VIRTUAL_STORE)

    def seed(self, files):
        for path, data in files.items():
            write_bytes(path, data)
        return {p: read_bytes(p) for p in files}

    def enter(self, gate, text, refusal=None, run=None):
        type_text(gate, text)
        key(gate, "Return")
        if refusal is not None:
            answer(refusal, ["Return"], run=run)

    def start_and_leave(self, gate_title, tries, notice=None):
        """A start with two paths: the notice of an incomplete take-over when
        `notice` is given (checked to start so, and closed), then the gate
        with `gate_title`, where each (entry, refusal) of `tries` is typed;
        the last passes, and the several-paths notice ends the run."""
        run = self.start(self.ROOT + "\\a", self.ROOT + "\\b")
        told = None
        if notice is not None:
            wid, told = wait_window_starting(INCOMPLETE, run)
            key(wid, "Return")
            wait_gone(wid)
        gate = wait_window(gate_title, run=run)
        for entry, refusal in tries:
            self.enter(gate, entry, refusal, run)
        wait_gone(gate)
        answer(SEVERAL_PATHS, ["Return"], run=run)
        self.assertEqual(run.wait_exit(), 0)
        return told

    def disguised(self, name):
        """A disguised folder in C:\\tavrin_e2e (the closing keeps its record); its plain path."""
        self.folder(name + SUFFIX)
        return self.ROOT + "\\" + name

    def test_a_held_password_in_the_virtual_store_keeps_counting_and_is_taken_next_start(self):
        # The VirtualStore's password is the one an older version that was
        # not elevated read, so it counts before C:\'s.
        store_pass = VIRTUAL_STORE + "\\5_TavrPW.dat"
        c_folder, store_folder = self.disguised("c folder"), self.disguised("store folder")
        originals = self.seed({
            "C:\\5_TavrFL.dat": record_line(c_folder),
            "C:\\5_TavrPW.dat": hashed_record(OTHER),
            VIRTUAL_STORE + "\\5_TavrFL.dat": record_line(store_folder),
            store_pass: hashed_record(PASSWORD),
        })
        hold = Second_Process_Hold(store_pass)
        try:
            run = self.start(self.ROOT + "\\a", self.ROOT + "\\b")
            wid, told = wait_window_starting(INCOMPLETE, run)
            self.assertEqual(told.split("\r")[1], store_pass)
            self.assertGreater(len(told.split("\r")[2]), 0, "the system's reason")
            key(wid, "Return")
            wait_gone(wid)
            # Never registration, and never C:\'s password.
            gate = wait_window(GATE_CHECK, run=run)
            type_text(gate, OTHER)
            key(gate, "Return")
            wid, text = wait_window_starting(UNREADABLE, run)
            self.assertEqual(text.split("\r")[1], store_pass)
            key(wid, "Return")
            wait_gone(wid)
        finally:
            hold.end()
        self.enter(gate, OTHER, WRONG, run)
        self.enter(gate, PASSWORD)
        wait_gone(gate)
        answer(SEVERAL_PATHS, ["Return"], run=run)
        self.assertEqual(run.wait_exit(), 0)
        self.assertIsNone(read_bytes(PASS_FILE), "the gate only read the older file")

        self.start_and_leave(GATE_CHECK, [(OTHER, WRONG), (PASSWORD, None)])
        self.assertEqual(read_bytes(PASS_FILE), hashed_record(PASSWORD))
        self.assertEqual(read_bytes(LIST_FILE), record_line(store_folder) + record_line(c_folder))
        self.assertTrue(read_bytes(STATE_FILE).endswith(b'"*done"\r\n'))
        self.assertEqual({p: read_bytes(p) for p in originals}, originals)

    def test_a_start_ended_between_its_copies_is_completed_by_the_next(self):
        c_list = b"".join(record_line(self.disguised("c %d" % i)) for i in range(20))
        store_list = b"".join(record_line(self.disguised("s %d" % i)) for i in range(20))
        originals = self.seed({
            "C:\\5_TavrFL.dat": c_list,
            "C:\\5_TavrFL.his": record_line("C:\\c history"),
            "C:\\5_TavrPW.dat": hashed_record(PASSWORD),
            VIRTUAL_STORE + "\\5_TavrFL.dat": store_list,
        })
        # The VirtualStore's list held: the program waits on it after it has
        # taken C:\, and is ended there.
        hold = Second_Process_Hold(VIRTUAL_STORE + "\\5_TavrFL.dat")
        try:
            run = self.start(self.ROOT + "\\a", self.ROOT + "\\b")
            deadline = time.monotonic() + WINDOW_TIMEOUT
            while b'"C:\\"' not in (read_bytes(STATE_FILE) or b""):
                self.assertLess(time.monotonic(), deadline, "C:\\ was never written down")
                self.assertTrue(run.running())
                time.sleep(0.01)
            run.kill()
            self.end_runs()
        finally:
            hold.end()
        self.assertEqual(read_bytes(LIST_FILE), c_list)
        self.assertEqual(read_bytes(PASS_FILE), hashed_record(PASSWORD))
        self.assertNotIn(b"*done", read_bytes(STATE_FILE))

        self.start_and_leave(GATE_CHECK, [(PASSWORD, None)])
        self.assertEqual(read_bytes(LIST_FILE), c_list + store_list)
        self.assertEqual(read_bytes(HISTORY_FILE), record_line("C:\\c history"))
        self.assertTrue(read_bytes(STATE_FILE).endswith(b'"*done"\r\n'))
        self.assertEqual({p: read_bytes(p) for p in originals}, originals)

    def test_a_password_deleted_after_the_take_over_stays_deleted(self):
        self.seed({"C:\\5_TavrFL.his": record_line("C:\\h"), "C:\\5_TavrPW.dat": hashed_record(OTHER)})
        self.start_and_leave(GATE_CHECK, [(OTHER, None)])
        self.assertEqual(read_bytes(PASS_FILE), hashed_record(OTHER))
        remove(PASS_FILE)
        self.start_and_leave(GATE_REGISTER, [(PASSWORD, None)])
        self.start_and_leave(GATE_CHECK, [(OTHER, WRONG), (PASSWORD, None)])

    def test_a_damaged_password_file_is_told_with_its_path_and_the_way_out(self):
        write_bytes(PASS_FILE, b"\x00\x17garbage\xff")
        run = self.start(self.ROOT + "\\a", self.ROOT + "\\b")
        gate = wait_window(GATE_CHECK, run=run)
        answer_text = "\r".join([DAMAGED, PASS_FILE, DAMAGED_WAY_OUT])
        self.enter(gate, PASSWORD, answer_text, run)
        key(gate, "Escape")
        self.assertEqual(run.wait_exit(), 0)
        self.assertEqual(read_bytes(PASS_FILE), b"\x00\x17garbage\xff")
        remove(PASS_FILE)
        self.start_and_leave(GATE_REGISTER, [(PASSWORD, None)])


if __name__ == "__main__":
    unittest.main(verbosity=2)

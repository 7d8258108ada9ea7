"""The real program as a standard Windows user meets it: run by an
unprivileged account (made by scripts/test.sh) in a Wine prefix of its own
whose drive C root belongs to root, so that, as on Windows, the program can
put no file at C:\\ while the account's profile is its own. Its files live in
the account's AppData\\Local\\Tavrin, and the files an earlier version left
at C:\\ or in the VirtualStore are taken over without being changed.

Environment from scripts/test.sh: TAVRIN_USER and TAVRIN_USER_PREFIX, or
TAVRIN_USER_SKIP with the reason the account could not be made. The test
itself runs as root (seeding C:\\ and handing folders to the account needs
it); without root it runs again through password-less sudo when it can."""

import base64
import hashlib
import os
import pwd
import shutil
import subprocess
import sys
import time
import unittest

USER = os.environ.get("TAVRIN_USER", "")
USER_PREFIX = os.environ.get("TAVRIN_USER_PREFIX", "")
SKIP = os.environ.get("TAVRIN_USER_SKIP", "")
SKIP_NOTE = "standard-user tests skipped: "

if USER_PREFIX and not SKIP and os.getuid() != 0:
    if shutil.which("sudo") and subprocess.run(["sudo", "-n", "true"], capture_output=True).returncode == 0:
        passed = ["%s=%s" % (k, v) for k, v in os.environ.items()
                  if k.startswith(("TAVRIN_", "WINE", "PYTHON")) or k in ("DISPLAY", "LANG", "PATH")]
        os.execvp("sudo", ["sudo", "-n", "env", *passed, sys.executable, *sys.argv])
    SKIP = "not root and no password-less sudo: the account's files cannot be arranged"

if USER_PREFIX and not SKIP:
    # The program as the account starts it: in its prefix, from a copy of the
    # exe it can read whatever the rights of the build folder.
    os.environ["WINEPREFIX"] = USER_PREFIX
    os.environ["TAVRIN_E2E_USER"] = USER
    bin_folder = os.path.join(USER_PREFIX, "tavrin-bin")
    os.makedirs(bin_folder, mode=0o755, exist_ok=True)
    exe_copy = os.path.join(bin_folder, "Tavrin.exe")
    shutil.copyfile(os.environ["TAVRIN_EXE"], exe_copy)
    os.chmod(exe_copy, 0o755)
    os.environ["TAVRIN_EXE"] = exe_copy

from harness import (DATA_FOLDER, DRIVE_C, GATE_CHECK, GATE_REGISTER, LIST_FILE, HISTORY_FILE, PASS_FILE, PASSWORD,
                     POLL, SEVERAL_PATHS, SUFFIX, WINDOW_TIMEOUT, Tavrin_Case, answer, exists, key, pass_gate,
                     program_windows, read_bytes, record_line, remove, type_text, unix_path, wait_gone, wait_window,
                     wait_window_starting, watch_no_window, write_bytes)

WRONG = "ﾊﾟｽﾜｰﾄﾞが違います。"
INCOMPLETE = "以前のﾊﾞｰｼﾞｮﾝのﾌｧｲﾙを引き継げませんでした。次回の起動時にもう一度引き継ぎます。"
PROFILE = "C:\\users\\%s" % USER
VIRTUAL_STORE = PROFILE + "\\AppData\\Local\\VirtualStore"
OLD_NAMES = ("5_TavrFL.dat", "5_TavrFL.his", "5_TavrPW.dat")



def disguise_question(path):
    return "ﾌｫﾙﾀﾞ名 : " + path + "\r" + "を偽装しますか？"


def release_question(path):
    return "ﾌｫﾙﾀﾞ名 : " + path + "\r" + "の偽装を解除しますか？"


def scrambled_record(password):
    """A password record as an earlier version wrote it: each character's code
    XOR the leading digit of the code of the key character at its place."""
    key_text = os.environ["TAVRIN_PASS_KEY"]
    out = ""
    for i, c in enumerate(password):
        assert ord(c) < 0x80 and ord(key_text[i % len(key_text)]) < 0x80, "ASCII only here"
        out += chr(ord(c) ^ int(str(ord(key_text[i % len(key_text)]))[0]))
    assert not set(out) & set('",\r\n'), out
    return ('"%s"\r\n' % out).encode("cp932")


def hashed_record(password, iterations=1000):
    salt = bytes(range(16))
    digest = hashlib.pbkdf2_hmac("sha256", password.encode("utf-8"), salt, iterations)
    b64 = lambda b: base64.b64encode(b).decode().rstrip("=")
    return ('"$pbkdf2-sha256$i=%d$%s$%s"\r\n' % (iterations, b64(salt), b64(digest))).encode("ascii")


class Standard_User(Tavrin_Case):

    ROOT = PROFILE + "\\Tavrin e2e"  # a folder of the account's own profile

    @classmethod
    def setUpClass(cls):
        if SKIP:
            print(SKIP_NOTE + SKIP, file=sys.stderr)
            raise unittest.SkipTest(SKIP)
        if not (USER and USER_PREFIX):
            raise AssertionError("TAVRIN_USER_PREFIX is not set: run through scripts/test.sh, which makes the "
                                 "account and its prefix")
        super().setUpClass()
        account = pwd.getpwnam(USER)
        cls.uid, cls.gid = account.pw_uid, account.pw_gid
        # What a standard user meets: C:\ takes no new file from the account,
        # its profile does.
        assert not cls.account_can_write(DRIVE_C), "the account can write the root of drive C"
        assert cls.account_can_write(unix_path(PROFILE)), "the account cannot write its profile"

    @classmethod
    def account_can_write(cls, unix):
        return subprocess.run(["test", "-w", unix], user=cls.uid, group=cls.gid, extra_groups=[]).returncode == 0

    def setUp(self):
        super().setUp()
        os.chown(unix_path(self.ROOT), self.uid, self.gid)
        self.clear_old_files()
        self.addCleanup(self.clear_old_files)
        self.root_entries = sorted(os.listdir(DRIVE_C))

    def clear_old_files(self):
        for name in OLD_NAMES:
            remove("C:\\" + name)
        remove(VIRTUAL_STORE)

    def folder(self, name):
        """A folder of the account's profile, owned by the account."""
        path = super().folder(name)
        os.chown(unix_path(path), self.uid, self.gid)
        return path

    def disguised(self, name):
        path = self.folder(name)
        os.rename(unix_path(path), unix_path(path + SUFFIX))
        return path

    def assert_root_unchanged(self):
        self.assertEqual(sorted(os.listdir(DRIVE_C)), self.root_entries, "an entry appeared at the root of C:")

    def assert_owned_by_account(self, win_path):
        self.assertEqual(os.stat(unix_path(win_path)).st_uid, self.uid, win_path)

    def enter_wrong_then_right(self, run):
        """The check gate (no registration: a password is stored) refuses a
        wrong password and passes the right one."""
        gate = wait_window(GATE_CHECK, run=run)
        type_text(gate, PASSWORD + "x")
        key(gate, "Return")
        answer(WRONG, ["Return"], run=run)
        type_text(gate, PASSWORD)
        key(gate, "Return")
        wait_gone(gate)

    def test_first_start_registers_and_disguises_the_next_refuses_then_releases(self):
        target = self.folder("秘密 の資料")
        run = self.start(target)
        self.assertEqual(pass_gate(run), GATE_REGISTER)
        answer(disguise_question(target), ["Return"], run=run)
        self.assertEqual(run.wait_exit(), 0)
        self.assertTrue(os.path.isdir(unix_path(target + SUFFIX)))
        self.assertFalse(exists(target))
        self.assertEqual(read_bytes(LIST_FILE), record_line(target))
        self.assertTrue(read_bytes(PASS_FILE).startswith(b'"$pbkdf2-sha256$i=600000$'))
        # The list, the password and the drive of the listed folder.
        self.assertEqual(sorted(os.listdir(unix_path(DATA_FOLDER))), ["5_TavrFL.dat", "5_TavrPW.dat", "5_TavrVL.dat"])
        for f in (DATA_FOLDER, LIST_FILE, PASS_FILE, DATA_FOLDER + "\\5_TavrVL.dat"):
            self.assert_owned_by_account(f)
        self.assert_root_unchanged()

        run = self.start(target + SUFFIX)
        self.enter_wrong_then_right(run)
        answer(release_question(target), ["Return"], run=run)
        self.assertEqual(run.wait_exit(), 0)
        self.assertTrue(os.path.isdir(unix_path(target)))
        self.assertFalse(exists(target + SUFFIX))
        self.assertEqual(read_bytes(LIST_FILE), b"")
        self.assert_root_unchanged()

    def seed(self, win_path, data, owner):
        write_bytes(win_path, data)
        os.chown(unix_path(win_path), *owner)
        os.chmod(unix_path(win_path), 0o644)

    def originals(self, paths):
        """Bytes, owner, mode and modification time of each original."""
        found = {}
        for p in paths:
            st = os.stat(unix_path(p))
            found[p] = (read_bytes(p), st.st_uid, st.st_mode, st.st_mtime_ns)
        return found

    def test_files_left_at_the_root_of_c_are_taken_over(self):
        kept = self.disguised("残す")
        gone = self.ROOT + "\\消えた"  # its folder is no more
        history = record_line(kept) + record_line(self.ROOT + "\\古い")
        seeds = {
            "C:\\5_TavrFL.dat": record_line(kept) + record_line(gone) + record_line(kept),
            "C:\\5_TavrFL.his": history,
            "C:\\5_TavrPW.dat": scrambled_record(PASSWORD),
        }
        for path, data in seeds.items():
            self.seed(path, data, (0, 0))  # the account reads them and cannot write them
        self.root_entries = sorted(os.listdir(DRIVE_C))
        before = self.originals(seeds)

        run = self.start(kept + SUFFIX)
        self.enter_wrong_then_right(run)
        # The record taken over is asked for once (its duplicate dropped); No.
        answer(release_question(kept), ["Escape"], run=run)
        self.assertEqual(watch_no_window(run), 0)
        self.assertTrue(os.path.isdir(unix_path(kept + SUFFIX)))
        # The closing dropped the record of the folder that is gone.
        self.assertEqual(read_bytes(LIST_FILE), record_line(kept))
        self.assertEqual(read_bytes(HISTORY_FILE), history)
        # The scrambled password was hashed at its first accepted check.
        self.assertTrue(read_bytes(PASS_FILE).startswith(b'"$pbkdf2-sha256$i=600000$'), read_bytes(PASS_FILE))
        self.assertEqual(self.originals(seeds), before)
        self.assert_root_unchanged()

    def test_files_left_in_the_virtual_store_are_taken_over(self):
        kept = self.disguised("仮想 ｽﾄｱ")
        gone = self.ROOT + "\\gone"
        owner = (self.uid, self.gid)  # Windows makes the VirtualStore the user's own
        os.makedirs(unix_path(VIRTUAL_STORE))
        for p in (PROFILE + "\\AppData\\Local", VIRTUAL_STORE):
            os.chown(unix_path(p), *owner)
        seeds = {
            # The VirtualStore's history comes first, and its password counts.
            "C:\\5_TavrFL.his": record_line(self.ROOT + "\\c history"),
            VIRTUAL_STORE + "\\5_TavrFL.dat": record_line(gone) + record_line(kept),
            VIRTUAL_STORE + "\\5_TavrFL.his": record_line(kept) + record_line(self.ROOT + "\\c history"),
            VIRTUAL_STORE + "\\5_TavrPW.dat": hashed_record(PASSWORD),
        }
        for path, data in seeds.items():
            self.seed(path, data, (0, 0) if path.startswith("C:\\5_") else owner)
        self.root_entries = sorted(os.listdir(DRIVE_C))
        before = self.originals(seeds)

        run = self.start(kept + SUFFIX)
        self.enter_wrong_then_right(run)
        answer(release_question(kept), ["Return"], run=run)
        self.assertEqual(watch_no_window(run), 0)
        self.assertTrue(os.path.isdir(unix_path(kept)))
        self.assertEqual(read_bytes(LIST_FILE), b"")
        self.assertEqual(read_bytes(HISTORY_FILE), record_line(kept) + record_line(self.ROOT + "\\c history"))
        self.assertEqual(read_bytes(PASS_FILE), hashed_record(PASSWORD), "a hashed record is kept byte for byte")
        self.assertEqual(self.originals(seeds), before)
        self.assert_root_unchanged()


    def test_an_old_list_the_account_cannot_read_is_told_and_taken_once_it_can(self):
        kept = self.disguised("読めない一覧")
        seeds = {
            "C:\\5_TavrFL.dat": record_line(kept),
            "C:\\5_TavrPW.dat": hashed_record(PASSWORD),
        }
        for path, data in seeds.items():
            self.seed(path, data, (0, 0))
        os.chmod(unix_path("C:\\5_TavrFL.dat"), 0o600)  # root's alone
        self.root_entries = sorted(os.listdir(DRIVE_C))

        run = self.start(self.ROOT + "\\a", self.ROOT + "\\b")
        wid, told = wait_window_starting(INCOMPLETE, run)
        self.assertEqual(told.split("\r")[1], "C:\\5_TavrFL.dat")
        self.assertGreater(len(told.split("\r")[2]), 0, "the system's reason")
        key(wid, "Return")
        wait_gone(wid)
        # The old password counts where it stands: no registration.
        self.enter_wrong_then_right(run)
        answer(SEVERAL_PATHS, ["Return"], run=run)
        self.assertEqual(run.wait_exit(), 0)
        self.assertIsNone(read_bytes(LIST_FILE))
        self.assertIsNone(read_bytes(PASS_FILE))

        os.chmod(unix_path("C:\\5_TavrFL.dat"), 0o644)
        before = self.originals(seeds)
        run = self.start(self.ROOT + "\\a", self.ROOT + "\\b")
        self.enter_wrong_then_right(run)
        answer(SEVERAL_PATHS, ["Return"], run=run)
        self.assertEqual(run.wait_exit(), 0)
        self.assertEqual(read_bytes(LIST_FILE), record_line(kept))
        self.assertEqual(read_bytes(PASS_FILE), hashed_record(PASSWORD))
        self.assertEqual(self.originals(seeds), before)
        self.assert_root_unchanged()

    def test_a_data_folder_the_account_cannot_write_keeps_the_old_password_counting(self):
        kept = self.disguised("書けない")
        seeds = {"C:\\5_TavrFL.dat": record_line(kept), "C:\\5_TavrPW.dat": hashed_record(PASSWORD)}
        for path, data in seeds.items():
            self.seed(path, data, (0, 0))
        os.makedirs(unix_path(DATA_FOLDER))  # root's, 755: the account reads it and cannot write there
        self.root_entries = sorted(os.listdir(DRIVE_C))
        before = self.originals(seeds)

        run = self.start(self.ROOT + "\\a", self.ROOT + "\\b")
        wid, told = wait_window_starting(INCOMPLETE, run)
        self.assertEqual(told.split("\r")[1], LIST_FILE)
        key(wid, "Return")
        wait_gone(wid)
        self.enter_wrong_then_right(run)  # never registration
        answer(SEVERAL_PATHS, ["Return"], run=run)
        self.assertEqual(run.wait_exit(), 0)
        self.assertEqual(os.listdir(unix_path(DATA_FOLDER)), [])

        os.chown(unix_path(DATA_FOLDER), self.uid, self.gid)
        run = self.start(self.ROOT + "\\a", self.ROOT + "\\b")
        self.enter_wrong_then_right(run)
        answer(SEVERAL_PATHS, ["Return"], run=run)
        self.assertEqual(run.wait_exit(), 0)
        self.assertEqual(read_bytes(LIST_FILE), record_line(kept))
        self.assertEqual(read_bytes(PASS_FILE), hashed_record(PASSWORD))
        self.assertEqual(self.originals(seeds), before)
        self.assert_root_unchanged()

if __name__ == "__main__":
    unittest.main(verbosity=2)

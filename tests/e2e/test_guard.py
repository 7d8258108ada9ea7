"""Every way a path reaches a disguise, against every guarded folder under
several names, through the real program: the command line, 履歴から... with
one entry, a press in the opened history list, and a record taken over from
an older C:\\5_TavrFL.his; each guarded folder (the data folder, AppData\\Local,
the profile, the program's folder, C:\\windows\\temp, a drive root) by its plain
path, through a drive letter mapped onto a folder above it (a dosdevices
link, as a mapped network drive or a substituted drive on Windows), through a
symbolic link, and with a trailing dot. Every row: the rule's notice,
nothing renamed, the list and the password in place, and the next start
meets the check gate. A row that fails ends its test (each would wait out
the notice's timeout)."""

import os
import time
import unittest

from harness import (wait_for, DATA_FOLDER, DRIVE_C, GATE_CHECK, HISTORY_FILE, LIST_FILE, PASS_FILE, POLL, PREFIX, SUFFIX,
                     WINDOW_TIMEOUT, Tavrin_Case, click, exe_windows_path, key, pass_gate, program_windows,
                     read_bytes, record_line, remove, spot_pixels, unix_path, wait_gone, wait_window,
                     wait_window_starting, write_bytes)

ABOVE = "このｿﾌﾄを含む上位ﾌｫﾙﾀﾞは指定できません。\r"
WINDOWS = "Windowsﾌｫﾙﾀﾞは指定できません。\r"
ROOT = "ﾙｰﾄﾃﾞｨﾚｸﾄﾘｰは指定できません。\r"

# Centres of Cmd(3) and Cmd(6) in the main window's client area at 96 dpi
# (as test_window_mode reads them), and a point on the first entry of the
# history list, which drops over the Path field at 64, 100.
PANEL_0 = (12 + 1, 20 + 12 + 1)
CMD_6 = (PANEL_0[0] + 144 + 48, PANEL_0[1] + 40 + 12)
CMD_3 = (460 + 2 + 48, 20 + 356 + 12)
FIRST_HISTORY_ENTRY = (64 + 120, 100 + 6)

LOCAL = DATA_FOLDER.rsplit("\\", 1)[0]
PROFILE = LOCAL.rsplit("\\", 2)[0]
OLD_HISTORY = "C:\\5_TavrFL.his"



def canonical(path):
    """The form a record is judged and named in: a trailing dot gone, as
    Windows opens it."""
    return path.rstrip(".") if len(path) > 3 else path


def real_unix(win_path):
    """The Unix folder a C: or Z: path names."""
    if win_path[:3].upper() == "Z:\\":
        return "/" + win_path[3:].replace("\\", "/")
    return unix_path(win_path)


class Guarded_Folders(Tavrin_Case):

    def setUp(self):
        super().setUp()
        self.links = []
        self.program = exe_windows_path().rsplit("\\", 1)[0]
        self.addCleanup(self.undo)
        to_profiles = self.map_drive(unix_path(PROFILE.rsplit("\\", 1)[0]))
        to_windows = self.map_drive(unix_path("C:\\windows"))
        to_program_parent = self.map_drive(real_unix(self.program.rsplit("\\", 1)[0]))
        link = self.ROOT + "\\to_local"
        os.symlink(unix_path(LOCAL), unix_path(link))
        user = PROFILE.rsplit("\\", 1)[1]
        # (path, rule's message, the folder it names on drive C or Z)
        self.rows = [
            (DATA_FOLDER, ABOVE, DATA_FOLDER),
            (DATA_FOLDER + ".", ABOVE, DATA_FOLDER),
            (link, ABOVE, LOCAL),
            (to_profiles + user, ABOVE, PROFILE),
            (self.program, ABOVE, self.program),
            (to_program_parent + self.program.rsplit("\\", 1)[1], ABOVE, self.program),
            (to_windows + "temp", WINDOWS, "C:\\windows\\temp"),
            ("C:\\", ROOT, "C:\\"),
        ]

    def map_drive(self, unix_target):
        """A free drive letter mapped onto `unix_target`; its root, "X:\\"."""
        dosdevices = os.path.join(PREFIX, "dosdevices")
        for letter in "mnopqrsuvwxy":
            link = os.path.join(dosdevices, letter + ":")
            if not os.path.lexists(link) and not os.path.lexists(link + ":"):
                os.symlink(unix_target, link)
                self.links.append(link)
                return letter.upper() + ":\\"
        raise AssertionError("no free drive letter")

    def undo(self):
        # Should a guard ever fail, the folder it let go is put back first.
        for _, _, real in getattr(self, "rows", []):
            if real != "C:\\" and os.path.isdir(real_unix(real) + SUFFIX) and not os.path.exists(real_unix(real)):
                os.rename(real_unix(real) + SUFFIX, real_unix(real))
        for link in self.links:
            os.remove(link)
        remove(OLD_HISTORY)

    def expect_untouched(self, password, listed):
        for path, _, real in self.rows:
            self.assertTrue(os.path.isdir(real_unix(real)), real)
            self.assertFalse(os.path.lexists(real_unix(real) + SUFFIX), real)
        self.assertEqual(read_bytes(PASS_FILE), password)
        self.assertEqual(read_bytes(LIST_FILE), listed)

    def refusal(self, message, run, path):
        """Waits for the rule's notice for `path`, answers it; returns the path it names."""
        try:
            wid, name = wait_window_starting(message, run)
        except AssertionError as e:
            raise AssertionError("%s: %s" % (path, e)) from None
        key(wid, "Return")
        wait_gone(wid)
        return name[len(message):]

    def next_start_checks(self):
        run = self.start()
        self.assertEqual(pass_gate(run, cancel=True), GATE_CHECK)
        self.assertEqual(run.wait_exit(), 0)

    def seeded(self):
        """Registers the password and a listed folder; their bytes."""
        self.register()
        kept = self.folder("kept" + SUFFIX)[:-len(SUFFIX)]
        write_bytes(LIST_FILE, record_line(kept))
        return read_bytes(PASS_FILE), record_line(kept)

    def test_the_command_line(self):
        password, listed = self.seeded()
        for path, message, real in self.rows:
            run = self.start(path)
            self.assertEqual(pass_gate(run), GATE_CHECK)
            self.refusal(message, run, path)
            self.assertEqual(run.wait_exit(), 0)
            self.expect_untouched(password, listed)
        self.next_start_checks()

    def window(self, history):
        write_bytes(HISTORY_FILE, history)
        run = self.start()
        pass_gate(run)
        return run, wait_window("Tavrin", run=run)

    def test_the_history_with_one_entry(self):
        password, listed = self.seeded()
        run, main = self.window(record_line(self.rows[0][0]))
        for path, message, real in self.rows:
            write_bytes(HISTORY_FILE, record_line(path))
            click(main, *CMD_6)
            self.assertEqual(self.refusal(message, run, path), canonical(path))
            self.expect_untouched(password, listed)
            self.assertEqual(read_bytes(HISTORY_FILE), record_line(path), "nothing added")
        click(main, *CMD_3)
        self.assertEqual(run.wait_exit(), 0)
        self.expect_untouched(password, listed)
        self.next_start_checks()

    def test_a_press_in_the_opened_history_list(self):
        password, listed = self.seeded()
        run, main = self.window(record_line(self.rows[0][0]) * 2)
        for path, message, real in self.rows:
            # The record twice: the list opens (more than one entry), and
            # its first entry is this one.
            write_bytes(HISTORY_FILE, record_line(path) * 2)
            closed = spot_pixels(main, *FIRST_HISTORY_ENTRY)
            click(main, *CMD_6)
            wait_for(lambda: spot_pixels(main, *FIRST_HISTORY_ENTRY) not in (closed, None), "the history list")
            click(main, *FIRST_HISTORY_ENTRY)
            self.assertEqual(self.refusal(message, run, path), canonical(path))
            self.expect_untouched(password, listed)
        click(main, *CMD_3)
        self.assertEqual(run.wait_exit(), 0)
        self.expect_untouched(password, listed)
        self.next_start_checks()

    def test_a_record_taken_over_from_an_older_history(self):
        plain = self.folder("plain")
        write_bytes(OLD_HISTORY, b"".join(record_line(path) for path, _, _ in self.rows) + record_line(plain))
        old = read_bytes(OLD_HISTORY)
        run = self.start()
        pass_gate(run)
        main = wait_window("Tavrin", run=run)
        # Only the plain folder came in; the one entry is offered as it is.
        self.assertEqual(read_bytes(HISTORY_FILE), record_line(plain))
        click(main, *CMD_6)
        click(main, *CMD_3)
        self.assertEqual(run.wait_exit(), 0)
        self.assertEqual(read_bytes(OLD_HISTORY), old, "the older file is never changed")
        self.expect_untouched(read_bytes(PASS_FILE), None)
        self.next_start_checks()


if __name__ == "__main__":
    unittest.main(verbosity=2)

"""Drives that change letter, and releasing everything, through the real
program.

The drives are Wine drives: a `dosdevices` link from a letter to a folder of
this machine. Wine gives such a drive the serial number written in hex in a
file `.windows-serial` at its root, and without that file the letter's own
code shifted into the high byte (E: reads 45000000, F: 46000000), which
would change with the letter and make every moved drive a new volume. So
each stick of the fixture carries its own `.windows-serial`: moving its link
to another letter keeps its serial, and another stick given the old letter
answers with another one, as two USB sticks do.

Wine's mount manager reads the links when it starts and does not see later
changes (a drive linked afterwards answers "no such device"), where Windows'
learns of a stick when it is plugged in. So each change of the links is
followed by a restart of the prefix's Wine services (no program of the test
runs then), which is how the fixture plugs and unplugs its sticks; the last
one, at the end, leaves the prefix's drives as they were."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import (wait_for, DATA_FOLDER, GATE_CHECK, LIST_FILE, POLL, PREFIX, SUFFIX, WINDOW_TIMEOUT, Second_Process_Hold,
                     Tavrin_Case, answer, click, exists, focus, key, pass_gate, program_windows,
                     read_bytes, record_line, remove, unix_path, wait_any_window, wait_gone, wait_window,
                     write_bytes, xdotool)

VOLUME_FILE = DATA_FOLDER + "\\5_TavrVL.dat"
SERIAL_A = "1234ABCD"
SERIAL_B = "5678EF01"
LETTERS = ("e:", "f:", "g:")
FOLLOWED = "ﾄﾞﾗｲﾌﾞ名が変わった偽装ﾌｫﾙﾀﾞの記録を直しました。"
FOUND_TWICE = "同じ偽装ﾌｫﾙﾀﾞが複数の場所にあるため、記録を直しませんでした。"

# The main window's controls (client points, as in test_window_mode).
PANEL_1 = (12 + 1, 20 + 124 + 1)
CMD_2 = (PANEL_1[0] + 432 + 48, PANEL_1[1] + 184 + 12)
CMD_3 = (460 + 2 + 48, 20 + 356 + 12)
FIRST_FOLDER = (PANEL_1[0] + 48 + 100, PANEL_1[1] + 40 + 9)


def question(path):
    return "ﾌｫﾙﾀﾞ名 : " + path + "\r" + "を偽装しますか？"


def release_question(path):
    return "ﾌｫﾙﾀﾞ名 : " + path + "\r" + "の偽装を解除しますか？"


def followed_notice(old, new):
    return FOLLOWED + "\r" + old + "\r  → " + new


def found_twice_notice(record, places):
    return FOUND_TWICE + "\r" + record + "".join("\r  ・ " + p for p in places)



def answer_notice(prefix, run):
    """Closes with Enter the message dialog whose text starts with `prefix`; returns its text."""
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


class Drive_Letters(Tavrin_Case):

    def setUp(self):
        super().setUp()
        self.dosdevices = os.path.join(PREFIX, "dosdevices")
        for letter in LETTERS:
            if os.path.lexists(os.path.join(self.dosdevices, letter)):
                self.fail("drive %s is taken in the prefix; the test needs it free" % letter.upper())
        self.sticks = tempfile.mkdtemp(prefix="tavrin_e2e_sticks_")
        self.addCleanup(self.unplug_all)
        self.stick = {}
        for name, serial in (("A", SERIAL_A), ("B", SERIAL_B)):
            self.stick[name] = os.path.join(self.sticks, name)
            os.makedirs(self.stick[name])
            with open(os.path.join(self.stick[name], ".windows-serial"), "w") as f:
                f.write(serial.lower() + "\n")

    def unplug_all(self):
        self.drives({})
        shutil.rmtree(self.sticks, ignore_errors=True)

    def drives(self, plugged):
        """Exactly the sticks of `plugged` ({letter: stick}) are in, at their
        letters, and Wine's mount manager knows it."""
        self.end_runs()
        for letter in LETTERS:
            link = os.path.join(self.dosdevices, letter)
            if os.path.lexists(link):
                os.remove(link)
            if letter in plugged:
                os.symlink(self.stick[plugged[letter]], link)
        quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                     env=dict(os.environ, WINEDEBUG="-all"), timeout=120)
        subprocess.run(["wineserver", "-k"], **quiet)
        subprocess.run(["wineserver", "-w"], **quiet)
        subprocess.run(["wineserver", "-p"], **quiet)
        subprocess.run(["wineboot"], **quiet)

    def on_stick(self, name, path_below_root):
        return os.path.join(self.stick[name], *path_below_root.split("\\"))

    def disguise_on_e(self, name):
        """Stick A at E: with folder `name`, disguised from the command line;
        the password registered first."""
        self.drives({"e:": "A"})
        os.makedirs(self.on_stick("A", name))
        self.register()
        target = "E:\\" + name
        run = self.start(target)
        self.assertEqual(pass_gate(run), GATE_CHECK)
        answer(question(target), ["Return"], run=run)
        self.assertEqual(run.wait_exit(), 0)
        self.assertTrue(os.path.isdir(self.on_stick("A", name + SUFFIX)))
        self.assertEqual(read_bytes(LIST_FILE), record_line(target))
        self.assertEqual(read_bytes(VOLUME_FILE), ('"%s","E:\\",%s\r\n' % (target, SERIAL_A)).encode("cp932"))
        return target

    def move_a_to_f_and_b_to_e(self):
        self.drives({"f:": "A", "e:": "B"})

    def closing_only(self):
        """A start whose gate is cancelled: nothing but the closing step runs."""
        run = self.start()
        pass_gate(run, cancel=True)
        self.assertEqual(run.wait_exit(), 0)

    def test_the_list_follows_a_drive_to_its_new_letter_and_releases_it_there(self):
        old = self.disguise_on_e("写真")
        new = "F:\\写真"
        self.move_a_to_f_and_b_to_e()

        run = self.start()
        pass_gate(run)
        answer(followed_notice(old, new), ["Return"], run=run)
        main = wait_window("Tavrin", run=run)
        self.assertEqual(read_bytes(LIST_FILE), record_line(new))
        self.assertEqual(read_bytes(VOLUME_FILE), ('"%s","F:\\",%s\r\n' % (new, SERIAL_A)).encode("cp932"))
        click(main, *CMD_3)
        self.assertEqual(run.wait_exit(), 0)
        self.assertEqual(read_bytes(LIST_FILE), record_line(new), "the closing keeps the moved record")

        # Told once: the next start goes straight to the window, where the
        # folder is released from the list at its new place.
        run = self.start()
        pass_gate(run)
        _, shown = wait_any_window(("Tavrin", followed_notice(old, new)), run=run)
        self.assertEqual(shown, "Tavrin")
        main = wait_window("Tavrin", run=run)
        click(main, *FIRST_FOLDER)
        click(main, *CMD_2)
        wait_for(lambda: os.path.isdir(self.on_stick("A", "写真")), "the folder released on F:")
        self.assertFalse(os.path.exists(self.on_stick("A", "写真" + SUFFIX)))
        self.assertEqual(read_bytes(LIST_FILE), b"")
        click(main, *CMD_3)
        self.assertEqual(run.wait_exit(), 0)

    def test_a_release_from_the_command_line_at_the_new_letter_finds_the_record(self):
        old = self.disguise_on_e("資料")
        new = "F:\\資料"
        self.move_a_to_f_and_b_to_e()
        run = self.start(new + SUFFIX)
        self.assertEqual(pass_gate(run), GATE_CHECK)
        answer(followed_notice(old, new), ["Return"], run=run)
        # The listed folder's own question, not the unlisted one's "ReName : ".
        answer(release_question(new), ["Return"], run=run)
        self.assertEqual(run.wait_exit(), 0)
        self.assertTrue(os.path.isdir(self.on_stick("A", "資料")))
        self.assertEqual(read_bytes(LIST_FILE), b"")

    def test_two_drives_with_one_serial_keep_the_record_and_show_both_places(self):
        old = self.disguise_on_e("写真")
        volumes = read_bytes(VOLUME_FILE)
        # A clone of stick A: the same serial, the same disguised folder.
        self.stick["A2"] = os.path.join(self.sticks, "A2")
        shutil.copytree(self.stick["A"], self.stick["A2"], symlinks=True)
        self.drives({"f:": "A", "g:": "A2"})

        run = self.start()
        pass_gate(run)
        answer(found_twice_notice(old, ["F:\\写真", "G:\\写真"]), ["Return"], run=run)
        main = wait_window("Tavrin", run=run)
        self.assertEqual(read_bytes(LIST_FILE), record_line(old), "no record moved")
        self.assertEqual(read_bytes(VOLUME_FILE), volumes)
        # The list's first place is F:'s: released there, the clone's kept.
        # The clone's is then the only place: the list follows it, told.
        click(main, *FIRST_FOLDER)
        click(main, *CMD_2)
        answer(followed_notice(old, "G:\\写真"), ["Return"], run=run)
        self.assertTrue(os.path.isdir(self.on_stick("A", "写真")))
        self.assertFalse(os.path.exists(self.on_stick("A", "写真" + SUFFIX)))
        self.assertTrue(os.path.isdir(self.on_stick("A2", "写真" + SUFFIX)))
        self.assertEqual(read_bytes(LIST_FILE), record_line("G:\\写真"))
        main = wait_window("Tavrin", run=run)
        click(main, *CMD_3)
        self.assertEqual(run.wait_exit(), 0)
        self.assertEqual(read_bytes(LIST_FILE), record_line("G:\\写真"))

    def test_a_folder_at_the_records_path_on_another_drive_and_its_own_elsewhere_are_both_shown(self):
        old = self.disguise_on_e("写真")
        volumes = read_bytes(VOLUME_FILE)
        os.makedirs(self.on_stick("B", "写真" + SUFFIX))
        self.drives({"e:": "B", "f:": "A"})

        run = self.start()
        pass_gate(run)
        answer(found_twice_notice(old, ["F:\\写真", old]), ["Return"], run=run)
        main = wait_window("Tavrin", run=run)
        self.assertEqual(read_bytes(LIST_FILE), record_line(old), "no record moved")
        self.assertEqual(read_bytes(VOLUME_FILE), volumes, "the record keeps its own drive")
        # The second place shown is the record's own path, B's folder:
        # released there, the record stays its own drive's, and follows it.
        click(main, *FIRST_FOLDER)
        key(main, "Down")
        click(main, *CMD_2)
        answer(followed_notice(old, "F:\\写真"), ["Return"], run=run)
        self.assertTrue(os.path.isdir(self.on_stick("B", "写真")))
        self.assertTrue(os.path.isdir(self.on_stick("A", "写真" + SUFFIX)))
        self.assertEqual(read_bytes(LIST_FILE), record_line("F:\\写真"))
        main = wait_window("Tavrin", run=run)
        click(main, *CMD_3)
        self.assertEqual(run.wait_exit(), 0)
        self.assertEqual(read_bytes(LIST_FILE), record_line("F:\\写真"))

    def test_another_drive_with_a_folder_of_the_records_name_takes_nothing(self):
        old = self.disguise_on_e("Docs")
        volumes = read_bytes(VOLUME_FILE)
        os.makedirs(self.on_stick("B", "Docs" + SUFFIX))
        for what, plugged in (("at another letter", {"f:": "B"}), ("at the record's letter", {"e:": "B"})):
            with self.subTest(what):
                write_bytes(VOLUME_FILE, volumes)
                self.drives(plugged)
                run = self.start()
                pass_gate(run)
                notices = [followed_notice(old, letter.upper() + "\\Docs") for letter in plugged]
                _, shown = wait_any_window(["Tavrin"] + notices, run=run)
                self.assertEqual(shown, "Tavrin")
                main = wait_window("Tavrin", run=run)
                self.assertEqual([n for n in program_windows().values() if n.startswith((FOLLOWED, FOUND_TWICE))], [])
                self.assertEqual(read_bytes(LIST_FILE), record_line(old), "no record moved")
                click(main, *CMD_3)
                self.assertEqual(run.wait_exit(), 0)
                self.assertEqual(read_bytes(LIST_FILE), record_line(old))
                self.assertTrue(os.path.isdir(self.on_stick("B", "Docs" + SUFFIX)))
                self.assertTrue(os.path.isdir(self.on_stick("A", "Docs" + SUFFIX)))

    def test_the_closing_prunes_only_when_the_folders_own_volume_shows_it_gone(self):
        target = self.disguise_on_e("Docs")
        disguised_on_a = self.on_stick("A", "Docs" + SUFFIX)
        steps = (
            ("another stick holds E:, the folder's is away", lambda: self.drives({"e:": "B"}), True),
            ("the folder's stick is back at F:", lambda: self.drives({"e:": "B", "f:": "A"}), True),
            ("released by hand on its stick at F:",
             lambda: os.rename(disguised_on_a, self.on_stick("A", "Docs")), False),
        )
        for what, arrange, kept in steps:
            with self.subTest(what):
                arrange()
                self.closing_only()
                self.assertEqual(read_bytes(LIST_FILE), record_line(target) if kept else b"")

    def test_a_damaged_or_missing_drives_file_loses_nothing_and_is_learnt_again(self):
        self.register()
        self.drives({"e:": "A"})
        os.makedirs(self.on_stick("A", "Fotos" + SUFFIX))
        on_c = self.ROOT + "\\写真"
        os.makedirs(unix_path(on_c + SUFFIX))
        listed = record_line("E:\\Fotos") + record_line(on_c)
        c_serial = None
        for damage in (None, b"\xff\xfe garbage\r\n\"E:\\Fotos\",\"E:", b'"E:\\Fotos","F:\\",1234ABCD\r\n'):
            with self.subTest(damage=damage):
                write_bytes(LIST_FILE, listed)
                if damage is None:
                    remove(VOLUME_FILE)
                else:
                    write_bytes(VOLUME_FILE, damage)
                run = self.start()
                pass_gate(run)
                main = wait_window("Tavrin", run=run)
                click(main, *CMD_3)
                self.assertEqual(run.wait_exit(), 0)
                self.assertEqual(read_bytes(LIST_FILE), listed)
                lines = read_bytes(VOLUME_FILE).decode("cp932").split("\r\n")
                self.assertEqual(lines[0], '"E:\\Fotos","E:\\",%s' % SERIAL_A)
                self.assertTrue(lines[1].startswith('"%s","C:\\",' % on_c), lines)
                c_serial = c_serial or lines[1]
                self.assertEqual(lines[1:], [c_serial, ""])

    def test_release_all_releases_every_listed_folder_it_can_and_tells_the_one_it_cannot(self):
        self.register()
        for how in ("the switch", "the menu"):
            with self.subTest(how):
                names = ("一", "二 two", "三")
                folders = [self.ROOT + "\\" + n for n in names]
                for folder in folders:
                    os.makedirs(unix_path(folder + SUFFIX))
                with open(unix_path(LIST_FILE), "wb") as f:
                    f.write(b"".join(record_line(p) for p in folders))
                held = folders[1]
                hold = Second_Process_Hold(held + SUFFIX)
                try:
                    run = self.start("/release-all") if how == "the switch" else self.start()
                    self.assertEqual(pass_gate(run), GATE_CHECK)
                    if how == "the menu":
                        main = wait_window("Tavrin", run=run)
                        before = set(program_windows())
                        focus(main)
                        xdotool("mousemove", "--window", str(main), str(FIRST_FOLDER[0]), str(FIRST_FOLDER[1] - 20))
                        xdotool("mousemove", "--window", str(main), str(FIRST_FOLDER[0]), str(FIRST_FOLDER[1]))
                        xdotool("click", "3")
                        new = []
                        wait_for(lambda: new.extend(set(program_windows()) - before) or new, "the menu")
                        # Its second item, by the pointer (the menu's lower half).
                        height = int(xdotool("getwindowgeometry", "--shell", str(new[0])).split("HEIGHT=")[1].split()[0])
                        xdotool("mousemove", "--window", str(new[0]), "20", str(height * 3 // 4))
                        xdotool("click", "1")
                    answer("一覧の偽装ﾌｫﾙﾀﾞ 3 個の偽装をすべて解除しますか？", ["Return"], run=run)
                    text = answer_notice("2 個のﾌｫﾙﾀﾞの偽装を解除しました。\r解除できなかったﾌｫﾙﾀﾞ : 1 個\r"
                                         + held + "\r", run)
                    self.assertEqual(len(text.split("\r")), 4, text)
                    self.assertGreater(len(text.split("\r")[3]), 0, "the system's reason")
                    if how == "the menu":
                        main = wait_window("Tavrin", run=run)
                        click(main, *CMD_3)
                    self.assertEqual(run.wait_exit(), 0)
                finally:
                    hold.end()
                    self.end_runs()
                self.assertEqual(read_bytes(LIST_FILE), record_line(held))
                for folder in folders:
                    self.assertEqual(exists(folder + SUFFIX), folder == held, folder)
                    self.assertEqual(exists(folder), folder != held, folder)
                for folder in folders:
                    for p in (folder, folder + SUFFIX):
                        if exists(p):
                            os.rmdir(unix_path(p))


if __name__ == "__main__":
    unittest.main(verbosity=2)

"""What a disguise makes of each spelling a record may have, through the real
program and from every source of a stored path: 履歴から... with one entry,
a press in the opened history list, a record taken over from an older
C:\\5_TavrFL.his, and the command line. Each row: the folder disguised under
its own long name and listed in its canonical form (or, for a record naming
a file, refused with its notice or not offered); then a release from the
list or the release of all brings back exactly the original name, and no
other entry on disk has changed. And a notice of a failed disguise holds
nothing open: another program opens the folder meanwhile."""

import os
import subprocess
import unittest

from harness import (DATA_FOLDER, GATE_CHECK, HISTORY_FILE, HOLDER, LIST_FILE, SUFFIX, Tavrin_Case, answer, click,
                     click_button, exists, pass_gate, read_bytes, record_line, remove, spot_pixels, unix_path,
                     wait_for, wait_window, wait_window_starting, key, wait_gone, write_bytes)

# Centres of the buttons in the main window's client area at 96 dpi (as
# test_window_mode reads them), the first entry of List_Folder, and a point
# on the first entry of the history list.
PANEL_0 = (12 + 1, 20 + 12 + 1)
PANEL_1 = (12 + 1, 20 + 124 + 1)
CMD = {
    6: (PANEL_0[0] + 144 + 48, PANEL_0[1] + 40 + 12),
    1: (PANEL_0[0] + 432 + 48, PANEL_0[1] + 40 + 12),
    2: (PANEL_1[0] + 432 + 48, PANEL_1[1] + 184 + 12),
    3: (460 + 2 + 48, 20 + 356 + 12),
}
FIRST_FOLDER = (PANEL_1[0] + 48 + 100, PANEL_1[1] + 40 + 9)
FIRST_HISTORY_ENTRY = (64 + 120, 100 + 6)
OLD_HISTORY = "C:\\5_TavrFL.his"
TAKE_OVER_STATE = DATA_FOLDER + "\\5_TavrTO.dat"
LONG_NAME = "Long Victim Folder"
FILE_NAMED = "ﾌｧｲﾙ名は指定できません。\r%s\rﾌｫﾙﾀﾞ名で指定してください。処理を中断します。"
DISGUISE_FAILED = "ﾌｫﾙﾀﾞを偽装できませんでした。\r"


def question(path):
    return "ﾌｫﾙﾀﾞ名 : " + path + "\r" + "を偽装しますか？"


def short_name(folder, name):
    """The short name Wine made for `name` in `folder`, as dir /x shows it."""
    out = subprocess.run(["wine", "cmd", "/c", "dir /x " + folder], capture_output=True, timeout=60,
                         env=dict(os.environ, WINEDEBUG="-all")).stdout.decode("cp932", "replace")
    for line in out.replace("\r", "").split("\n"):
        if line.endswith(" " + name):
            return line[:-len(name)].split()[-1]
    raise AssertionError("no short name for %s in %s" % (name, out))


def tree(folder):
    """Every entry below `folder`, relative to it."""
    base = unix_path(folder)
    out = set()
    for top, dirs, files in os.walk(base):
        for name in dirs + files:
            out.add(os.path.relpath(os.path.join(top, name), base))
    return out


class Record_Spellings(Tavrin_Case):

    def setUp(self):
        super().setUp()
        self.addCleanup(remove, OLD_HISTORY)
        r = self.ROOT
        for name in ("v1", "v7", "par\\sub", "par2\\sub", "v2", "v3", LONG_NAME, "v4"):
            os.makedirs(unix_path(r + "\\" + name))
        write_bytes(r + "\\afile.txt", b"text")
        # (record as stored, folder it means; None for a record naming a file)
        self.rows = [
            (r + "\\v1\\", r + "\\v1"),
            (r + "\\v7\\\\", r + "\\v7"),
            (r + "\\par\\sub\\.", r + "\\par\\sub"),
            (r + "\\par2\\sub\\..", r + "\\par2"),
            (r + "\\v2.", r + "\\v2"),
            (r + "\\v3 ", r + "\\v3"),
            (r + "\\" + short_name(r, LONG_NAME), r + "\\" + LONG_NAME),
            (r.replace("\\", "/") + "/v4", r + "\\v4"),
            (r + "\\afile.txt", None),
        ]
        self.before = tree(r)

    def disguised_as_meant(self, record, meant):
        wait_for(lambda: exists(meant + SUFFIX), "%r disguised as %s" % (record, meant + SUFFIX))
        self.assertEqual(read_bytes(LIST_FILE), record_line(meant), record)
        # Exactly that folder renamed, with what it holds.
        rel = os.path.relpath(unix_path(meant), unix_path(self.ROOT))
        renamed = {e.replace(rel, rel + SUFFIX, 1) if e == rel or e.startswith(rel + os.sep) else e
                   for e in self.before}
        self.assertEqual(tree(self.ROOT), renamed, record)

    def fresh_row(self):
        """Should a row fail, the next one starts from the original names."""
        for _, meant in self.rows:
            if meant and os.path.isdir(unix_path(meant + SUFFIX)) and not os.path.exists(unix_path(meant)):
                os.rename(unix_path(meant + SUFFIX), unix_path(meant))
        remove(LIST_FILE)

    def released_as_before(self, record):
        wait_for(lambda: tree(self.ROOT) == self.before, "%r: the original names back" % record)
        wait_for(lambda: read_bytes(LIST_FILE) == b"", "the record removed")

    def release_all(self):
        run = self.start("/release-all")
        self.assertEqual(pass_gate(run), GATE_CHECK)
        answer("一覧の偽装ﾌｫﾙﾀﾞ 1 個の偽装をすべて解除しますか？", ["Return"], run=run)
        answer("1 個のﾌｫﾙﾀﾞの偽装を解除しました。", ["Return"], run=run)
        self.assertEqual(run.wait_exit(), 0)

    def in_window(self, press_list):
        """Each record as the history's one entry (or, with `press_list`, twice,
        the list opened and its first entry pressed), disguised with 偽装の実行
        and released from the list."""
        self.register()
        write_bytes(HISTORY_FILE, record_line(self.rows[0][0]))
        run = self.start()
        pass_gate(run)
        main = wait_window("Tavrin", run=run)
        for record, meant in self.rows:
            with self.subTest(record=record):
                self.fresh_row()
                write_bytes(HISTORY_FILE, record_line(record) * (2 if press_list else 1))
                if meant is None:
                    # Not offered: the history holds nothing to pick.
                    click(main, *CMD[6])
                    click(main, *CMD[1])
                    self.assertEqual(tree(self.ROOT), self.before)
                    self.assertIsNone(read_bytes(LIST_FILE))
                    continue
                if press_list:
                    closed = spot_pixels(main, *FIRST_HISTORY_ENTRY)
                    click(main, *CMD[6])
                    wait_for(lambda: spot_pixels(main, *FIRST_HISTORY_ENTRY) not in (closed, None), "the history list")
                    click(main, *FIRST_HISTORY_ENTRY)
                else:
                    click_button(main, *CMD[6])
                click_button(main, *CMD[1])
                self.disguised_as_meant(record, meant)
                click(main, *FIRST_FOLDER)
                click_button(main, *CMD[2])
                self.released_as_before(record)
        click(main, *CMD[3])
        self.assertEqual(run.wait_exit(), 0)

    def test_the_history_with_one_entry(self):
        self.in_window(press_list=False)

    def test_a_press_in_the_opened_history_list(self):
        self.in_window(press_list=True)

    def test_a_record_taken_over_from_an_older_history(self):
        self.register()
        for record, meant in self.rows:
            with self.subTest(record=record):
                self.fresh_row()
                remove(TAKE_OVER_STATE)
                remove(HISTORY_FILE)
                write_bytes(OLD_HISTORY, record_line(record))
                run = self.start()
                pass_gate(run)
                main = wait_window("Tavrin", run=run)
                if meant is not None:
                    click_button(main, *CMD[6])
                    click_button(main, *CMD[1])
                    self.disguised_as_meant(record, meant)
                click(main, *CMD[3])
                self.assertEqual(run.wait_exit(), 0)
                if meant is None:
                    self.assertEqual(tree(self.ROOT), self.before)
                    continue
                self.release_all()
                self.released_as_before(record)

    def test_the_command_line(self):
        self.register()
        for record, meant in self.rows:
            with self.subTest(record=record):
                self.fresh_row()
                run = self.start(record)
                self.assertEqual(pass_gate(run), GATE_CHECK)
                if meant is None:
                    answer(FILE_NAMED % record, ["Return"], run=run)
                    self.assertEqual(run.wait_exit(), 0)
                    self.assertEqual(tree(self.ROOT), self.before)
                    continue
                answer(question(meant), ["Return"], run=run)
                self.assertEqual(run.wait_exit(), 0)
                self.disguised_as_meant(record, meant)
                self.release_all()
                self.released_as_before(record)

    def test_a_failed_disguises_notice_holds_nothing_open(self):
        # The disguised name is taken: the rename fails, and its notice is up.
        self.register()
        target = self.ROOT + "\\v1"
        os.makedirs(unix_path(target + SUFFIX))
        run = self.start(target)
        self.assertEqual(pass_gate(run), GATE_CHECK)
        answer(question(target), ["Return"], run=run)
        wid, _ = wait_window_starting(DISGUISE_FAILED + target, run)
        # Another program opens the folder for reading and writing, sharing
        # both but not its deletion, while the notice waits for the user.
        opened = subprocess.run(["wine", HOLDER, "-", "0", target, "3"], capture_output=True, timeout=60,
                                env=dict(os.environ, WINEDEBUG="-all"))
        self.assertEqual(opened.returncode, 0, "the folder opens while the notice is up")
        key(wid, "Return")
        wait_gone(wid)
        self.assertEqual(run.wait_exit(), 0)
        self.assertTrue(exists(target))


if __name__ == "__main__":
    unittest.main(verbosity=2)

"""Finding disguised folders the list has lost: the /rescue switch on one
folder after the list file was deleted, a search of a large tree cancelled
in its window, and the right-click menu of List_Folder; afterwards the main
window lists the folders and releases them."""

import os
import time
import unittest

from harness import (wait_for, LIST_FILE, POLL, SUFFIX, WINDOW_TIMEOUT, Tavrin_Case, answer, click, click_button, exists, focus,
                     key, pass_gate, program_windows, read_bytes, remove, type_text, unix_path, wait_gone,
                     wait_window, xdotool)

SEARCH_WINDOW = "偽装ﾌｫﾙﾀﾞの検索"
# The main window's controls (client coordinates): the first entry of
# List_Folder, the release button Cmd(2) and the exit Cmd(3).
PANEL_1 = (12 + 1, 20 + 124 + 1)
FIRST_FOLDER = (PANEL_1[0] + 48 + 100, PANEL_1[1] + 40 + 9)
CMD_2 = (PANEL_1[0] + 432 + 48, PANEL_1[1] + 184 + 12)
CMD_3 = (460 + 2 + 48, 20 + 356 + 12)
# The search window's ｷｬﾝｾﾙ, centred below its panel.
SEARCH_CMD_CAN = ((400 - 97) // 2 + 48, 88 + 12)


def question(found, cancelled=False):
    stopped = "検索を中止しました。\rそれまでに" if cancelled else ""
    return stopped + "一覧にない偽装ﾌｫﾙﾀﾞが %d 個見つかりました。\r一覧に追加しますか？" % found


def added(found):
    return "%d 個のﾌｫﾙﾀﾞを一覧に追加しました。" % found


def list_records():
    data = read_bytes(LIST_FILE) or b""
    return [line[1:-1].decode("cp932") for line in data.split(b"\r\n") if line]



class Rescue(Tavrin_Case):

    def disguised(self, name):
        """Makes C:\\tavrin_e2e\\<name> + suffix (as the program leaves a
        disguised folder) and returns the plain path."""
        path = self.ROOT + "\\" + name
        os.makedirs(unix_path(path + SUFFIX))
        return path

    def release_first(self, main, path):
        click(main, *FIRST_FOLDER)
        click_button(main, *CMD_2)
        wait_for(lambda: exists(path) and not exists(path + SUFFIX), "the folder released")
        # The record goes just after the rename back, in the same command.
        wait_for(lambda: ('"%s"' % path).encode("cp932") not in (read_bytes(LIST_FILE) or b""), "the record removed")

    def test_switch_on_a_folder_brings_back_lost_folders(self):
        self.register()
        photos = self.disguised("写真")
        inner = self.disguised("写真" + SUFFIX + "\\旅行")
        deep = self.disguised("a\\b\\c")
        self.folder("plain")
        remove(LIST_FILE)

        run = self.start("/rescue", self.ROOT)
        pass_gate(run)
        answer(question(3), ["Return"], run=run)
        answer(added(3), ["Return"], run=run)
        self.assertEqual(run.wait_exit(), 0)
        self.assertEqual(sorted(list_records()), sorted([photos, inner, deep]))
        # Nothing was renamed by the search.
        for path in (photos, inner, deep):
            self.assertTrue(os.path.isdir(unix_path(path + SUFFIX)))

        # A second search finds nothing new: the listed ones are not doubled.
        run = self.start("/rescue", self.ROOT)
        pass_gate(run)
        answer("一覧にない偽装ﾌｫﾙﾀﾞは見つかりませんでした。", ["Return"], run=run)
        self.assertEqual(run.wait_exit(), 0)
        self.assertEqual(len(list_records()), 3)

        # The main window lists them and releases one like any other.
        run = self.start()
        pass_gate(run)
        main = wait_window("Tavrin", run=run)
        first = list_records()[0]
        self.release_first(main, first)
        self.assertNotIn(first, list_records())
        click_button(main, *CMD_3)
        self.assertEqual(run.wait_exit(), 0)

    def test_cancelling_a_large_search_stops_it_and_offers_what_was_found(self):
        self.register()
        # 40 x 40 x 25 folders; every 25th folder of the last level disguised.
        disguised = set()
        for i in range(40):
            for j in range(40):
                for k in range(25):
                    name = "%s\\d%02d\\e%02d\\f%02d" % (self.ROOT, i, j, k)
                    if k == 0:
                        disguised.add(name)
                        name += SUFFIX
                    os.makedirs(unix_path(name))
        # Stopped by Escape, and by a click on ｷｬﾝｾﾙ.
        for way in ("Escape", "ｷｬﾝｾﾙ"):
            with self.subTest(way=way):
                remove(LIST_FILE)
                run = self.start("/rescue", self.ROOT)
                pass_gate(run)
                window = wait_window(SEARCH_WINDOW, run=run)
                # Give the walk a moment to find some, then stop it, as a user would.
                time.sleep(1.0)
                if way == "Escape":
                    key(window, "Escape")
                else:
                    click_button(window, *SEARCH_CMD_CAN)
                wait_gone(window)
                offered = wait_for(lambda: next((n for n in program_windows().values()
                                                 if n.startswith("検索を中止しました。")), None), "the offer")
                found = int(offered.split("が ")[1].split(" 個")[0])
                self.assertEqual(offered, question(found, cancelled=True))
                self.assertGreater(found, 0)
                self.assertLess(found, len(disguised), "the search ran to its end instead of stopping")
                answer(offered, ["Return"], run=run)
                answer(added(found), ["Return"], run=run)
                self.assertEqual(run.wait_exit(), 0)
                records = list_records()
                self.assertEqual(len(records), found)
                self.assertTrue(set(records) <= disguised)

    def test_switch_records_its_folder_as_the_command_line_names_it(self):
        self.register()
        lost = self.disguised("Data\\lost")
        # Typed in small letters: recorded as the file system holds the names,
        # with a capital drive letter, as the command line's release looks for it.
        typed = (self.ROOT + "\\data").lower()
        run = self.start("/rescue", typed)
        pass_gate(run)
        answer(question(1), ["Return"], run=run)
        answer(added(1), ["Return"], run=run)
        self.assertEqual(run.wait_exit(), 0)
        self.assertEqual(list_records(), [lost])
        run = self.start((lost + SUFFIX).lower())
        pass_gate(run)
        answer("ﾌｫﾙﾀﾞ名 : " + lost + "\r" + "の偽装を解除しますか？", ["Return"], run=run)
        self.assertEqual(run.wait_exit(), 0)
        self.assertTrue(os.path.isdir(unix_path(lost)))
        self.assertEqual(read_bytes(LIST_FILE), b"")

    def test_a_folder_deeper_than_max_path_is_found_listed_released_and_pruned(self):
        self.register()
        deep = self.ROOT + "\\" + "\\".join(letter * 100 for letter in "xyz")
        kept, gone = deep + "\\kept", deep + "\\gone"
        for path in (kept, gone):
            os.makedirs(unix_path(path + SUFFIX))
        self.assertGreater(len(kept), 300)
        run = self.start("/rescue", self.ROOT)
        pass_gate(run)
        answer(question(2), ["Return"], run=run)
        answer(added(2), ["Return"], run=run)
        self.assertEqual(run.wait_exit(), 0)
        self.assertEqual(sorted(list_records()), sorted([kept, gone]))
        # One is released by hand; the window lists the other and releases it,
        # and its closing drops the record of the first.
        os.rename(unix_path(gone + SUFFIX), unix_path(gone))
        run = self.start()
        pass_gate(run)
        main = wait_window("Tavrin", run=run)
        self.release_first(main, kept)
        click_button(main, *CMD_3)
        self.assertEqual(run.wait_exit(), 0)
        self.assertEqual(read_bytes(LIST_FILE), b"")

    def test_right_click_menu_on_the_list_searches_a_chosen_folder(self):
        self.register()
        lost = self.disguised("lost")
        run = self.start()
        pass_gate(run)
        main = wait_window("Tavrin", run=run)
        before = set(program_windows())

        # A right click on the empty list opens the menu; its one item is clicked.
        focus(main)
        xdotool("mousemove", "--window", str(main), str(FIRST_FOLDER[0]), str(FIRST_FOLDER[1] - 20))
        xdotool("mousemove", "--window", str(main), str(FIRST_FOLDER[0]), str(FIRST_FOLDER[1]))
        xdotool("click", "3")
        menu = wait_for(lambda: next((w for w in program_windows() if w not in before), None), "the menu")
        xdotool("mousemove", "--window", str(menu), "20", "10")
        xdotool("click", "1")

        # The shell's folder browser: the test folder is chosen with the
        # keyboard (the computer, drive C, the folder by its name), then OK.
        browser = wait_for(lambda: next((w for w in program_windows() if w not in before and w != menu), None),
                           "the folder browser")
        key(browser, "shift+Tab")
        for step in ("Home", "End", "Right", "Right", "Right"):
            key(browser, step)
        type_text(browser, self.ROOT.split("\\")[-1])
        key(browser, "Return")
        wait_gone(browser)

        answer(question(1), ["Return"], run=run)
        answer(added(1), ["Return"], run=run)
        self.assertEqual(list_records(), [lost])
        # Listed at once in the window that is still open, and released from it.
        self.release_first(main, lost)
        self.assertEqual(read_bytes(LIST_FILE), b"")
        click_button(main, *CMD_3)
        self.assertEqual(run.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)

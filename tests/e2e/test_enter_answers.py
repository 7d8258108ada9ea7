"""Enter presses the button that has the focus, in every dialog of the real
program: a table of dialog x the button the keys lead to x what ends up on
disk (the folder, the list file, the password file). Keys go wherever the
keyboard is, as a user types them: the focus starts on the default button
(the questions) or in the first box (the gate, the change dialog), Tab and
the arrow keys move it, Enter answers. Enter in a box gives the default."""

import os
import unittest

from harness import (GATE_CHECK, LIST_FILE, PASS_FILE, PASSWORD, SUFFIX, Tavrin_Case, exists, key_as_is,
                     park_pointer, program_windows, read_bytes, record_line, type_as_is, unix_path, wait_for,
                     wait_gone, wait_window, write_bytes)
from test_keyboard import wait_keyboard
from test_rescue import added, question as found_question

CHANGE = "ﾊﾟｽﾜｰﾄﾞの変更"


def disguise_question(path):
    return "ﾌｫﾙﾀﾞ名 : " + path + "\r" + "を偽装しますか？"


def release_all_question(count):
    return "一覧の偽装ﾌｫﾙﾀﾞ %d 個の偽装をすべて解除しますか？" % count


class Enter_Answers(Tavrin_Case):

    def setUp(self):
        super().setUp()
        park_pointer()
        self.password = PASSWORD

    def through_gate(self, run, keys=()):
        """The check gate: the password typed into its box, `keys`, Enter."""
        gate = wait_window(GATE_CHECK, run=run)
        wait_keyboard(gate)
        type_as_is(self.password)
        for k in keys:
            key_as_is(k)
        key_as_is("Return")
        return gate

    def answer_with(self, name, keys, run):
        """Waits for the window `name` to hold the keyboard, presses `keys`
        then Enter, and waits until it has gone."""
        wid = wait_window(name, run=run)
        wait_keyboard(wid)
        for k in list(keys) + ["Return"]:
            key_as_is(k)
        wait_gone(wid)

    def test_questions_answer_with_the_focused_button(self):
        self.register()
        # The command line's question over a folder: はい first, Tab or an
        # arrow to いいえ, an arrow back.
        for keys, disguised in (((), True), (("Tab",), False), (("Right",), False), (("Down",), False),
                                (("Right", "Left"), True), (("Tab", "Tab"), True)):
            with self.subTest(question="disguise", keys=keys):
                target = self.folder("d%d" % len(os.listdir(unix_path(self.ROOT))))
                run = self.start(target)
                self.through_gate(run)
                self.answer_with(disguise_question(target), keys, run)
                self.assertEqual(run.wait_exit(), 0)
                self.assertEqual(exists(target + SUFFIX), disguised)
                self.assertEqual(exists(target), not disguised)

        # Release-all's question from its switch.
        remove_list = [p for p in os.listdir(unix_path(self.ROOT))]
        self.assertTrue(remove_list)
        for keys, released in ((("Tab",), False), ((), True)):
            with self.subTest(question="release all", keys=keys):
                listed = read_bytes(LIST_FILE)
                count = listed.count(b"\r\n")
                self.assertGreater(count, 0)
                run = self.start("/release-all")
                self.through_gate(run)
                self.answer_with(release_all_question(count), keys, run)
                if released:
                    self.answer_with("%d 個のﾌｫﾙﾀﾞの偽装を解除しました。" % count, (), run)
                self.assertEqual(run.wait_exit(), 0)
                disguised_left = [n for n in os.listdir(unix_path(self.ROOT)) if n.endswith(SUFFIX)]
                self.assertEqual(bool(disguised_left), not released)

        # The search's question whether to add what it found.
        lost = self.ROOT + "\\lost"
        os.makedirs(unix_path(lost + SUFFIX))
        write_bytes(LIST_FILE, b"")
        for keys, kept in ((("Tab",), False), ((), True)):
            with self.subTest(question="search", keys=keys):
                run = self.start("/rescue", self.ROOT)
                self.through_gate(run)
                self.answer_with(found_question(1), keys, run)
                if kept:
                    self.answer_with(added(1), (), run)
                self.assertEqual(run.wait_exit(), 0)
                self.assertEqual(read_bytes(LIST_FILE), record_line(lost) if kept else b"")

    def test_the_gate_answers_with_the_focused_button_and_enter_in_its_box_commits(self):
        self.register()
        target = self.folder("t")
        # Box, OK, ｷｬﾝｾﾙ in the Tab order.
        for keys, passed in (((), True), (("Tab",), True), (("Tab", "Tab"), False), (("Tab", "Right"), False),
                             (("Tab", "Tab", "Left"), True)):
            with self.subTest(keys=keys):
                run = self.start(target)
                gate = self.through_gate(run, keys)
                wait_gone(gate)
                if passed:
                    self.answer_with(disguise_question(target), ["Escape"], run)
                else:
                    wait_for(lambda: not run.running(), "the run ending after the gate's ｷｬﾝｾﾙ")
                    self.assertFalse(any(n == disguise_question(target) for n in program_windows().values()))
                self.assertEqual(run.wait_exit(), 0)
                self.assertTrue(exists(target))

    def test_the_change_dialog_answers_with_the_focused_button_and_enter_in_a_box_commits(self):
        self.register()
        # Boxes, OK, ｷｬﾝｾﾙ in the Tab order; the keys start in the second box.
        for n, (keys, changed) in enumerate(((("Tab", "Tab"), False), ((), True), (("Tab",), True),
                                             (("Tab", "Tab", "Left"), True), (("Tab", "Right"), False))):
            with self.subTest(keys=keys):
                before = read_bytes(PASS_FILE)
                run = self.start()
                gate = self.through_gate(run)
                wait_gone(gate)
                main = wait_window("Tavrin", run=run)
                wait_keyboard(main)
                # From ﾌｫﾙﾀﾞの指定 back past 終了 to ﾊﾟｽﾜｰﾄﾞ変更.
                key_as_is("shift+Tab")
                key_as_is("shift+Tab")
                key_as_is("space")
                change = wait_window(CHANGE, run=run)
                wait_keyboard(change)
                new = "e2e-New %d" % n
                type_as_is(new)
                key_as_is("Tab")
                type_as_is(new)
                for k in list(keys) + ["Return"]:
                    key_as_is(k)
                wait_gone(change)
                wait_keyboard(main)
                after = read_bytes(PASS_FILE)
                self.assertEqual(after != before, changed)
                if changed:
                    self.password = new
                # The focus is back on ﾊﾟｽﾜｰﾄﾞ変更; 終了 is next.
                key_as_is("Tab")
                key_as_is("Return")
                self.assertEqual(run.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)

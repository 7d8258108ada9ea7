"""The keyboard as a user meets it: nobody clicks a window before typing.
After a message over the gate or the change dialog closes, the next keys
must reach the dialog underneath."""

import unittest

from harness import (GATE_CHECK, PASS_FILE, PASSWORD, Tavrin_Case, answer, click_button, key_as_is, read_bytes,
                     type_as_is, wait_gone, wait_window)

WRONG = "ﾊﾟｽﾜｰﾄﾞが違います。"
CHANGE = "ﾊﾟｽﾜｰﾄﾞの変更"
MISMATCH = "新ﾊﾟｽﾜｰﾄﾞが確認入力と違います。"
# Centres of Cmd(5) and Cmd(3) in the main window (see test_password.py).
CMD_5 = (364 + 2 + 48, 20 + 356 + 12)
CMD_3 = (460 + 2 + 48, 20 + 356 + 12)


class Keyboard_Focus(Tavrin_Case):

    def test_typing_without_clicking_reaches_the_dialogs_after_a_message(self):
        self.register()
        run = self.start()
        gate = wait_window(GATE_CHECK, run=run)
        # The gate is the only window of a fresh start: the keyboard is its own.
        type_as_is("wrong")
        key_as_is("Return")
        answer(WRONG, ["Return"], run=run, focus_first=False)
        # The message has gone: the next entry goes to the gate as it is.
        type_as_is(PASSWORD)
        key_as_is("Return")
        wait_gone(gate)

        main = wait_window("Tavrin", run=run)
        click_button(main, *CMD_5)
        change = wait_window(CHANGE, run=run)
        type_as_is("newpass")
        key_as_is("Tab")
        type_as_is("newpasz")
        key_as_is("Return")
        answer(MISMATCH, ["Return"], run=run, focus_first=False)
        # Both entries stay and the focus is back in the confirmation box.
        key_as_is("BackSpace")
        type_as_is("s")
        key_as_is("Return")
        wait_gone(change)
        stored = read_bytes(PASS_FILE)
        click_button(main, *CMD_3)
        self.assertEqual(run.wait_exit(), 0)

        # The change took effect: the next start accepts the new password.
        run = self.start()
        gate = wait_window(GATE_CHECK, run=run)
        type_as_is("newpass")
        key_as_is("Return")
        wait_gone(gate)
        click_button(wait_window("Tavrin", run=run), *CMD_3)
        self.assertEqual(run.wait_exit(), 0)
        self.assertEqual(read_bytes(PASS_FILE), stored)


if __name__ == "__main__":
    unittest.main(verbosity=2)

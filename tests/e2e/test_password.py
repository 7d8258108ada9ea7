"""The password as a user meets it at every start: the first start
registers it, a later start refuses a wrong one and accepts the right one,
and a change through Cmd(5) takes effect at the next start."""

import unittest

from harness import (GATE_CHECK, GATE_REGISTER, PASS_FILE, Tavrin_Case, answer, click, key, read_bytes, type_text,
                     wait_gone, wait_window)

WRONG = "ﾊﾟｽﾜｰﾄﾞが違います。"
CHANGE = "ﾊﾟｽﾜｰﾄﾞの変更"
# Centres of Cmd(5) and Cmd(3) in the main window: their design places in
# Pic_C (5460 and 6900, 5340 twips; 97 x 25 pixels), each moved 2 pixels
# right by the window's preparation, below the 20-pixel caption strip.
CMD_5 = (364 + 2 + 48, 20 + 356 + 12)
CMD_3 = (460 + 2 + 48, 20 + 356 + 12)


class Password(Tavrin_Case):

    def enter(self, gate, text):
        type_text(gate, text)
        key(gate, "Return")

    def test_register_check_and_change_across_starts(self):
        # First start: registration, then the window; its exit button ends it.
        run = self.start()
        gate = wait_window(GATE_REGISTER, run=run)
        self.enter(gate, "first Pass")
        wait_gone(gate)
        click(wait_window("Tavrin", run=run), *CMD_3)
        self.assertEqual(run.wait_exit(), 0)
        stored = read_bytes(PASS_FILE)
        self.assertTrue(stored.startswith(b'"$pbkdf2-sha256$i=600000$'), stored)
        self.assertTrue(stored.endswith(b'"\r\n'))
        self.assertNotIn(b"first", stored)

        # Second start: a wrong try, the box emptied, then the right one; the
        # password is changed with Cmd(5).
        run = self.start()
        gate = wait_window(GATE_CHECK, run=run)
        self.enter(gate, "first pass")  # differs in letter case only
        answer(WRONG, ["Return"], run=run)
        self.enter(gate, "first Pass")
        wait_gone(gate)
        main = wait_window("Tavrin", run=run)
        click(main, *CMD_5)
        change = wait_window(CHANGE, run=run)
        type_text(change, "second")
        key(change, "Tab")
        type_text(change, "second")
        key(change, "Return")
        wait_gone(change)
        self.assertNotEqual(read_bytes(PASS_FILE), stored)
        click(main, *CMD_3)
        self.assertEqual(run.wait_exit(), 0)

        # Third start: the old password is refused, the new one passes.
        run = self.start()
        gate = wait_window(GATE_CHECK, run=run)
        self.enter(gate, "first Pass")
        answer(WRONG, ["Return"], run=run)
        self.enter(gate, "second")
        wait_gone(gate)
        click(wait_window("Tavrin", run=run), *CMD_3)
        self.assertEqual(run.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)

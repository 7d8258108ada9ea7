"""The password as a user meets it at every start: the first start
registers it, a later start refuses a wrong one and accepts the right one,
and a change through Cmd(5) takes effect at the next start."""

import time
import unittest

from harness import (DATA_FOLDER, GATE_CHECK, GATE_REGISTER, PASS_FILE, PASSWORD, SEVERAL_PATHS, WINDOW_TIMEOUT,
                     Second_Process_Hold, Tavrin_Case, answer, click_button, exists, key, pass_gate,
                     program_windows, read_bytes, type_text, wait_gone, wait_window, wait_window_starting)

UNREADABLE = "ﾊﾟｽﾜｰﾄﾞﾌｧｲﾙを読めません。"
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
        click_button(wait_window("Tavrin", run=run), *CMD_3)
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
        click_button(main, *CMD_5)
        change = wait_window(CHANGE, run=run)
        type_text(change, "second")
        key(change, "Tab")
        type_text(change, "second")
        key(change, "Return")
        wait_gone(change)
        self.assertNotEqual(read_bytes(PASS_FILE), stored)
        click_button(main, *CMD_3)
        self.assertEqual(run.wait_exit(), 0)

        # Third start: the old password is refused, the new one passes.
        run = self.start()
        gate = wait_window(GATE_CHECK, run=run)
        self.enter(gate, "first Pass")
        answer(WRONG, ["Return"], run=run)
        self.enter(gate, "second")
        wait_gone(gate)
        click_button(wait_window("Tavrin", run=run), *CMD_3)
        self.assertEqual(run.wait_exit(), 0)

    def test_password_file_held_by_another_program_refuses_every_entry(self):
        self.register()
        stored = read_bytes(PASS_FILE)
        holder = Second_Process_Hold(PASS_FILE)
        try:
            # The file is there: the gate checks, it does not register, and
            # neither the password nor anything else gets past it.
            run = self.start()
            gate = wait_window(GATE_CHECK, run=run)
            for entry in (PASSWORD, "not-the-password"):
                self.enter(gate, entry)
                wid, text = wait_window_starting(UNREADABLE + "\r" + PASS_FILE + "\r", run)
                reason = text[len(UNREADABLE + "\r" + PASS_FILE + "\r"):]
                self.assertTrue(reason.strip(), "no reason given: %r" % text)
                key(wid, "Return")
                wait_gone(wid)
                self.assertIn(gate, program_windows(), "the gate went away")
            key(gate, "Escape")
            self.assertEqual(run.wait_exit(), 0)
            self.assertEqual(read_bytes(PASS_FILE), stored)
            self.assertFalse(exists(DATA_FOLDER + "\\5_TavrPW.tmp"))
        finally:
            holder.end()
        # Let go, the same password passes the gate again.
        run = self.start(self.ROOT + "\\a", self.ROOT + "\\b")
        self.assertEqual(pass_gate(run), GATE_CHECK)
        answer(SEVERAL_PATHS, ["Return"], run=run)
        self.assertEqual(run.wait_exit(), 0)
        self.assertEqual(read_bytes(PASS_FILE), stored)


if __name__ == "__main__":
    unittest.main(verbosity=2)

"""The Send To switches: /sendto-add puts a shortcut to the program into the
user's Send To folder, /sendto-remove takes it away; each tells the user in
a notice and touches none of the program's files."""

import glob
import os
import unittest

from harness import (DRIVE_C, PASS_FILE, Tavrin_Case, answer, exists, program_windows, read_bytes)

LINK_NAME = "Tavrin (偽装).lnk"


def send_to_links():
    pattern = os.path.join(DRIVE_C, "users", "*", "AppData", "Roaming", "Microsoft", "Windows", "SendTo", LINK_NAME)
    return glob.glob(pattern)


class Send_To(Tavrin_Case):

    def tearDown(self):
        for link in send_to_links():
            os.remove(link)

    def test_switches_add_and_remove_the_shortcut_without_the_gate(self):
        for link in send_to_links():
            os.remove(link)
        run = self.start("/sendto-add")
        answer("「送る」ﾒﾆｭｰに登録しました。", ["Return"], run=run)
        self.assertEqual(run.wait_exit(), 0)
        links = send_to_links()
        self.assertEqual(len(links), 1)
        # The shortcut names the program itself.
        with open(links[0], "rb") as f:
            self.assertIn(b"Tavrin.exe", f.read().replace(b"\0", b""))
        self.assertFalse(exists(PASS_FILE), "no password was asked for or stored")

        run = self.start("/sendto-remove")
        answer("「送る」ﾒﾆｭｰから削除しました。", ["Return"], run=run)
        self.assertEqual(run.wait_exit(), 0)
        self.assertEqual(send_to_links(), [])
        self.assertEqual(program_windows(), {})
        self.assertIsNone(read_bytes(PASS_FILE))

    def test_switches_in_any_case_and_a_removal_with_nothing_to_remove(self):
        for link in send_to_links():
            os.remove(link)
        for switch, notice in (("/SENDTO-ADD", "「送る」ﾒﾆｭｰに登録しました。"),
                               ("/SendTo-Remove", "「送る」ﾒﾆｭｰから削除しました。"),
                               ("/sendto-remove", "「送る」ﾒﾆｭｰには登録されていません。")):
            with self.subTest(switch=switch):
                run = self.start(switch)
                answer(notice, ["Return"], run=run)
                self.assertEqual(run.wait_exit(), 0)
        self.assertEqual(send_to_links(), [])
        self.assertIsNone(read_bytes(PASS_FILE), "no gate, no password")


if __name__ == "__main__":
    unittest.main(verbosity=2)

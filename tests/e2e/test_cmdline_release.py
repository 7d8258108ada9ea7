"""Releasing a disguised folder named on the command line: one question per
matching record of the list file, or the ReName question for a folder the
list does not name."""

import os
import unittest

from harness import (GATE_CHECK, LIST_FILE, SUFFIX, Tavrin_Case, answer, exists, pass_gate, read_bytes,
                     record_line, unix_path, write_bytes)


def release_question(path):
    return "ﾌｫﾙﾀﾞ名 : " + path + "\r" + "の偽装を解除しますか？"


class Release(Tavrin_Case):

    def disguised(self, name):
        path = self.folder(name)
        os.rename(unix_path(path), unix_path(path + SUFFIX))
        return path

    def test_listed_folder_asks_once_per_record_until_yes(self):
        self.register()
        target = self.disguised("解除 する")
        other = self.disguised("other")
        write_bytes(LIST_FILE, record_line(target) + record_line(other) + record_line(target))
        run = self.start(target + SUFFIX)
        self.assertEqual(pass_gate(run), GATE_CHECK)
        answer(release_question(target), ["Escape"], run=run)  # the first record: No
        self.assertTrue(exists(target + SUFFIX))
        answer(release_question(target), ["Return"], run=run)  # the second: Yes
        self.assertEqual(run.wait_exit(), 0)
        self.assertTrue(os.path.isdir(unix_path(target)))
        self.assertFalse(exists(target + SUFFIX))
        self.assertEqual(read_bytes(LIST_FILE), record_line(other))

    def test_listed_folder_answered_no_stays_listed(self):
        self.register()
        target = self.disguised("stay")
        write_bytes(LIST_FILE, record_line(target))
        run = self.start(target + SUFFIX)
        pass_gate(run)
        answer(release_question(target), ["Escape"], run=run)
        self.assertEqual(run.wait_exit(), 0)
        self.assertTrue(exists(target + SUFFIX))
        self.assertEqual(read_bytes(LIST_FILE), record_line(target))

    def test_unlisted_disguised_path_is_released_in_place(self):
        self.register()
        parent = self.folder("A" + SUFFIX)  # a parent with the marker: the release stays inside it
        inner = parent + "\\B"
        os.makedirs(unix_path(inner + SUFFIX))
        listed = self.disguised("listed")
        write_bytes(LIST_FILE, record_line(listed))
        run = self.start(inner + SUFFIX)
        pass_gate(run)
        answer("ReName : ﾌｫﾙﾀﾞ名 : " + inner + "\r" + "の偽装を解除しますか？", ["Return"], run=run)
        self.assertEqual(run.wait_exit(), 0)
        self.assertTrue(os.path.isdir(unix_path(inner)))
        self.assertFalse(exists(inner + SUFFIX))
        self.assertFalse(exists(self.ROOT + "\\A"))
        self.assertEqual(read_bytes(LIST_FILE), record_line(listed))

if __name__ == "__main__":
    unittest.main(verbosity=2)

"""The closing step on every unload of the main form: also a refused gate
prunes the list file, and nothing else happens."""

import os
import subprocess
import unittest

from harness import (GATE_CHECK, GATE_REGISTER, LIST_FILE, PASS_FILE, SUFFIX, Tavrin_Case, exists, pass_gate,
                     read_bytes, record_line, unix_path, wait_window, watch_no_window, write_bytes)


class Closing(Tavrin_Case):

    def test_cancelled_gate_changes_nothing_but_still_prunes(self):
        target = self.folder("target")
        listed = self.folder("listed")
        os.rename(unix_path(listed), unix_path(listed + SUFFIX))
        write_bytes(LIST_FILE, record_line(self.ROOT + "\\stale") + record_line(listed))
        for gate, args in ((GATE_REGISTER, (target,)), (GATE_CHECK, (listed + SUFFIX,))):
            with self.subTest(gate=gate):
                if gate == GATE_CHECK:
                    self.register()
                try:
                    run = self.start(*args)
                    self.assertEqual(pass_gate(run, cancel=True), gate)
                    self.assertEqual(watch_no_window(run), 0)
                finally:
                    self.end_runs()
                if gate == GATE_REGISTER:
                    self.assertFalse(exists(PASS_FILE))  # cancelled registration writes none
                self.assertTrue(os.path.isdir(unix_path(target)))
                self.assertTrue(os.path.isdir(unix_path(listed + SUFFIX)))
                self.assertEqual(read_bytes(LIST_FILE), record_line(listed))

    def test_end_of_the_session_prunes_with_the_window_open(self):
        live = self.folder("live")
        os.rename(unix_path(live), unix_path(live + SUFFIX))
        write_bytes(LIST_FILE, record_line(self.ROOT + "\\stale") + record_line(live))
        run = self.start()
        pass_gate(run)
        wait_window("Tavrin", run=run)
        # What a log-off does: every program is asked, then told the session ends.
        subprocess.run(["wine", "wineboot", "--end-session"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, env=dict(os.environ, WINEDEBUG="-all"), timeout=120)
        self.assertEqual(run.wait_exit(), 0)
        self.assertEqual(read_bytes(LIST_FILE), record_line(live))


if __name__ == "__main__":
    unittest.main(verbosity=2)

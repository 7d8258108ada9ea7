"""Window mode's exit button unloads the main form, and that unload prunes
the list file like every other."""

import os
import unittest

from harness import (LIST_FILE, SUFFIX, Tavrin_Case, click, pass_gate, read_bytes, record_line, unix_path,
                     wait_window, write_bytes)

# Centre of Cmd(3) in the main window: its design place in Pic_C (6900, 5340
# twips, 97 x 25 pixels), moved 2 pixels right by the window's preparation,
# below the 20-pixel caption strip.
EXIT_BUTTON = (460 + 2 + 48, 20 + 356 + 12)


class Window_Exit(Tavrin_Case):

    def test_exit_button_prunes_the_list(self):
        live = self.folder("live")
        os.rename(unix_path(live), unix_path(live + SUFFIX))
        write_bytes(LIST_FILE, record_line(self.ROOT + "\\stale") + record_line(live))
        run = self.start()
        pass_gate(run)
        main = wait_window("Tavrin", run=run)
        self.assertEqual(read_bytes(LIST_FILE), record_line(self.ROOT + "\\stale") + record_line(live))
        click(main, *EXIT_BUTTON)
        self.assertEqual(run.wait_exit(), 0)
        self.assertEqual(read_bytes(LIST_FILE), record_line(live))


if __name__ == "__main__":
    unittest.main(verbosity=2)

"""A window larger than its monitor keeps its top on the screen. At 288 dpi
(300 %) the main window is 1719 x 1251 pixels, taller than the 1920 x 1080
screen: it must start at the screen's top row, its caption strip (the only
place to drag it by, and the exit picture) whole on the screen, centred
across. The prefix goes back to 96 dpi afterwards."""

import unittest

from harness import DATA_FOLDER, GATE_REGISTER, PASSWORD, Tavrin_Case, key_as_is, remove, type_as_is, wait_gone, \
    wait_window, xdotool
from test_display_scale import S, Shot, T, set_dpi

DPI = 288


class Work_Area(Tavrin_Case):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.addClassCleanup(set_dpi, 96)

    def test_a_main_window_taller_than_the_screen_starts_at_its_top(self):
        set_dpi(DPI)
        remove(DATA_FOLDER)
        run = self.start()
        gate = wait_window(GATE_REGISTER, run=run)
        type_as_is(PASSWORD)
        key_as_is("Return")
        wait_gone(gate)
        main = wait_window("Tavrin", run=run)
        screen = xdotool("getdisplaygeometry").split()
        self.assertEqual(screen, ["1920", "1080"])
        shot = Shot(main)
        width, height = S(573, DPI), T(5955, DPI) + S(20, DPI)
        self.assertEqual((shot.width, shot.height), (width, height))
        self.assertGreater(height, 1080)
        geometry = dict(line.split("=") for line in xdotool("getwindowgeometry", "--shell", str(main)).split())
        self.assertEqual(int(geometry["Y"]), 0, "the caption strip is above the screen")
        self.assertEqual(int(geometry["X"]), (1920 - width) // 2)
        # The strip is on the screen as the user sees it: indigo to its last row.
        for y in range(S(20, DPI)):
            p = shot.px(S(300, DPI), y)
            self.assertGreater(p[2], p[0] + 20, "strip row %d" % y)
        # 終了 by the keyboard, which is on the first command: back one to it.
        key_as_is("shift+Tab")
        key_as_is("Return")
        self.assertEqual(run.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)

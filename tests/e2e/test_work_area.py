"""A window larger than its monitor keeps its top on the screen. At 288 dpi
(300 %) the main window is 1719 x 1251 pixels, taller than the 1920 x 1080
screen: it must start at the screen's top row, its caption strip (the only
place to drag it by, and the exit picture) whole on the screen, centred
across. The prefix goes back to 96 dpi afterwards."""

import subprocess
import unittest

from harness import DATA_FOLDER, GATE_REGISTER, PASSWORD, WINDOW_TIMEOUT, Tavrin_Case, key_as_is, remove, type_as_is, \
    wait_gone, wait_window, xdotool
from test_display_scale import S, T, set_dpi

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
        width, height = S(573, DPI), T(5955, DPI) + S(20, DPI)
        self.assertGreater(height, 1080)
        geometry = dict(line.split("=") for line in xdotool("getwindowgeometry", "--shell", str(main)).split())
        self.assertEqual((int(geometry["WIDTH"]), int(geometry["HEIGHT"])), (width, height))
        self.assertEqual(int(geometry["Y"]), 0, "the caption strip is above the screen")
        self.assertEqual(int(geometry["X"]), (1920 - width) // 2)
        # The strip is on the screen as the user sees it: indigo to its last row.
        strip = S(20, DPI)
        r = subprocess.run(["import", "-window", str(main), "-crop", "1x%d+%d+0" % (strip, S(300, DPI)), "-depth", "8",
                            "rgb:-"], stdin=subprocess.DEVNULL, capture_output=True, timeout=WINDOW_TIMEOUT)
        pixels = r.stdout if r.returncode == 0 else b""
        self.assertEqual(len(pixels), strip * 3, "the strip's rows could not be read")
        for y in range(strip):
            r, g, b = pixels[y * 3:y * 3 + 3]
            self.assertGreater(b, r + 20, "strip row %d is not the strip's indigo" % y)
        # 終了 by the keyboard, which is on the first command: back one to it.
        key_as_is("shift+Tab")
        key_as_is("Return")
        self.assertEqual(run.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)

"""The focus of the Path field and both lists is marked as clearly as the
buttons' (whose rings are four design pixels deep): a ring three design
pixels deep, scaled with the dpi, in the buttons' blues, just outside the
control while it has the keyboard, gone when it leaves; the open history
list closes when Tab takes the keyboard out of it. Checked on the
pixels the X server shows at 96, 144 and 192 dpi, the keyboard moved by Tab
and Space as a user moves it; screenshots go to the artifacts."""

import os
import unittest

from harness import (HISTORY_FILE, Tavrin_Case, key_as_is, park_pointer, pass_gate, record_line, wait_for,
                     wait_window, write_bytes)
from test_display_scale import S, T, Shot, set_dpi
from test_keyboard import wait_keyboard

SCALES = tuple(int(v) for v in os.environ.get("TAVRIN_E2E_SCALES", "96,144,192").split(","))
EDGE = (0x00, 0x3C, 0x74)
BODY = (0x46, 0x76, 0xA5)


def rect(left, top, width, height, dpi, origin=(0, 0)):
    x, y = origin[0] + T(left, dpi), origin[1] + T(top, dpi)
    return (x, y, x + T(width, dpi), y + T(height, dpi))


class Focus_Rings(Tavrin_Case):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.addClassCleanup(set_dpi, 96)

    def ring_colours(self, shot, r, dpi):
        """The colours met crossing the ring's depth at the middle of each
        side of rectangle `r` (a pixel of slack each way)."""
        depth = S(3, dpi)
        left, top, right, bottom = r
        mid_x, mid_y = (left + right) // 2, (top + bottom) // 2
        sides = {
            "left": [shot.px(x, mid_y) for x in range(left - depth - 1, left + 1)],
            "right": [shot.px(x, mid_y) for x in range(right - 1, right + depth + 1)],
            "top": [shot.px(mid_x, y) for y in range(top - depth - 1, top + 1)],
            "bottom": [shot.px(mid_x, y) for y in range(bottom - 1, bottom + depth + 1)],
        }
        return {side: (EDGE in colours, colours.count(BODY)) for side, colours in sides.items()}

    def assert_ring(self, main, r, dpi, shown, what):
        depth = S(3, dpi)

        def seen():
            rings = self.ring_colours(Shot(main), r, dpi)
            if shown:
                return all(edge and body >= depth - max(1, depth // 3) - 1 for edge, body in rings.values())
            # The buttons' rings above Path share the dark edge: gone is no body.
            return all(body == 0 for edge, body in rings.values())

        wait_for(seen, "the ring round %s %s at %d dpi (%r)" % (what, "shown" if shown else "gone", dpi,
                                                                 self.ring_colours(Shot(main), r, dpi)))

    def test_the_path_field_and_both_lists_show_a_scaled_ring_while_focused(self):
        for dpi in SCALES:
            with self.subTest(dpi=dpi):
                set_dpi(dpi)
                write_bytes(HISTORY_FILE, record_line(self.folder("h%d_1" % dpi)) + record_line(self.folder("h%d_2" % dpi)))
                run = self.start()
                pass_gate(run)
                main = wait_window("Tavrin", run=run)
                park_pointer()
                wait_keyboard(main)
                top = T(300, dpi)
                panel_0 = (T(180, dpi) + 1, top + T(180, dpi) + 1)
                panel_1 = (T(180, dpi) + 1, top + T(1860, dpi) + 1)
                path = rect(720, 1020, 7215, 255, dpi, panel_0)
                folders = rect(720, 600, 7215, 2010, dpi, panel_1)
                history = rect(960, 1500, 7215, 1620, dpi)
                # On ﾌｫﾙﾀﾞの指定 at first: no ring anywhere.
                self.assert_ring(main, path, dpi, False, "Path")
                self.assert_ring(main, folders, dpi, False, "List_Folder")
                # Cmd(0), 履歴から..., 履歴の削除, then Path.
                for _ in range(3):
                    key_as_is("Tab")
                self.assert_ring(main, path, dpi, True, "Path")
                Shot(main).save("focus_ring_path_%d.png" % dpi)
                key_as_is("Tab")
                self.assert_ring(main, folders, dpi, True, "List_Folder")
                self.assert_ring(main, path, dpi, False, "Path")
                Shot(main).save("focus_ring_list_%d.png" % dpi)
                # Back to 履歴から... and its list opened by Space.
                for _ in range(3):
                    key_as_is("shift+Tab")
                self.assert_ring(main, folders, dpi, False, "List_Folder")
                key_as_is("space")
                self.assert_ring(main, history, dpi, True, "List_Rireki")
                Shot(main).save("focus_ring_history_%d.png" % dpi)
                # Tab out of the open list: it closes (its selected first
                # entry no longer shows), the keyboard in List_Folder below.
                entry = ((history[0] + 3 * history[2]) // 4, history[1] + S(8, dpi))
                selected = Shot(main).px(*entry)
                key_as_is("Tab")
                self.assert_ring(main, history, dpi, False, "List_Rireki")
                self.assert_ring(main, folders, dpi, True, "List_Folder")
                wait_for(lambda: Shot(main).px(*entry) != selected, "the history list closed by Tab")
                # ﾊﾟｽﾜｰﾄﾞ変更, then 終了.
                for _ in range(2):
                    key_as_is("Tab")
                key_as_is("Return")
                self.assertEqual(run.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)

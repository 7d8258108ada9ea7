"""Window mode's exit button unloads the main form, and that unload prunes
the list file like every other."""

import os
import unittest

import time

from harness import (LIST_FILE, POLL, SUFFIX, WINDOW_TIMEOUT, Tavrin_Case, click_button, focus, pass_gate, read_bytes,
                     record_line, settled_pixels, spot_pixels, unix_path, wait_window, write_bytes, xdotool)

# Centre of Cmd(3) in the main window: its design place in Pic_C (6900, 5340
# twips, 97 x 25 pixels), moved 2 pixels right by the window's preparation,
# below the 20-pixel caption strip.
EXIT_BUTTON = (460 + 2 + 48, 20 + 356 + 12)
# Cmd(5), left of it (5460 twips), moved the same 2 pixels.
PASSWORD_BUTTON = (364 + 2 + 48, 20 + 356 + 12)
# Over the panel above both buttons.
AWAY = (EXIT_BUTTON[0], EXIT_BUTTON[1] - 60)


def move(wid, x, y):
    xdotool("mousemove", "--sync", "--window", str(wid), str(x), str(y))


def button_pixels(wid, spot):
    """The whole face of the button centred at `spot`, its ring included
    (the pressed and focused faces differ from the lit one only there)."""
    return spot_pixels(wid, spot[0], spot[1], half_width=47, half_height=12)


def settled(wid, spot):
    """The button's pixels once they have stayed the same for the harness's
    settling time (a face changing after a shorter calm may still be the lit one)."""
    return settled_pixels(wid, spot[0], spot[1], half_width=47, half_height=12)


def wait_pixels(wid, spot, ok, what):
    """The button's pixels once `ok` holds for them."""
    deadline = time.monotonic() + WINDOW_TIMEOUT
    while True:
        now = button_pixels(wid, spot)
        if now is not None and ok(now):
            return now
        if time.monotonic() > deadline:
            raise AssertionError("the button at %d, %d: %s within %.0f s" % (spot + (what, WINDOW_TIMEOUT)))
        time.sleep(POLL)


class Window_Exit(Tavrin_Case):

    def test_exit_button_prunes_the_list(self):
        live = self.folder("live")
        os.rename(unix_path(live), unix_path(live + SUFFIX))
        write_bytes(LIST_FILE, record_line(self.ROOT + "\\stale") + record_line(live))
        run = self.start()
        pass_gate(run)
        main = wait_window("Tavrin", run=run)
        self.assertEqual(read_bytes(LIST_FILE), record_line(self.ROOT + "\\stale") + record_line(live))
        click_button(main, *EXIT_BUTTON)
        self.assertEqual(run.wait_exit(), 0)
        self.assertEqual(read_bytes(LIST_FILE), record_line(live))

    def test_exit_button_follows_the_pointer_and_a_press_taken_off_it_does_not_leave(self):
        run = self.start()
        pass_gate(run)
        main = wait_window("Tavrin", run=run)
        focus(main)
        move(main, *AWAY)
        face = settled(main, EXIT_BUTTON)
        # Under the pointer it lights up; once the pointer has left it shows
        # its face again.
        move(main, *EXIT_BUTTON)
        lit = wait_pixels(main, EXIT_BUTTON, lambda p: p != face, "lit up under the pointer")
        move(main, *AWAY)
        wait_pixels(main, EXIT_BUTTON, lambda p: p == face, "back to its face after the pointer left")
        # Pressed, the pointer taken off it while held, released away: no exit.
        move(main, *EXIT_BUTTON)
        wait_pixels(main, EXIT_BUTTON, lambda p: p == lit, "lit up again")
        xdotool("mousedown", "1")
        pressed = wait_pixels(main, EXIT_BUTTON, lambda p: p != lit, "pressed")
        move(main, *AWAY)
        wait_pixels(main, EXIT_BUTTON, lambda p: p not in (pressed, lit, face), "focused but no longer pressed")
        xdotool("mouseup", "1")
        # The release has been handled once another button answers the pointer.
        other = settled(main, PASSWORD_BUTTON)
        move(main, *PASSWORD_BUTTON)
        wait_pixels(main, PASSWORD_BUTTON, lambda p: p != other, "Cmd(5) lit up under the pointer")
        self.assertTrue(run.running(), "a press released off the button must not end the program")
        # A whole click on it still leaves.
        click_button(main, *EXIT_BUTTON)
        self.assertEqual(run.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)

"""What a screen reader hears as windows come and go, taken as a reader takes
it: from another process, through a WinEvent hook out of context and the
objects AccessibleObjectFromEvent gives (tests/support/reader_watch). When
the gate, the main window or a message dialog appears, and when a dialog
closes, a focus event must name the control that now has the keyboard: the
gate's box, the main window's first command, the message's OK, the control
that had the focus before the dialog. The keys are typed as a user types
them, into whatever has the keyboard."""

import os
import subprocess
import time
import unittest

from harness import (GATE_CHECK, GATE_REGISTER, HISTORY_FILE, PASSWORD, POLL, SEVERAL_PATHS, WINDOW_TIMEOUT, Tavrin_Case,
                     key_as_is, record_line, remove, type_as_is, unix_path, wait_gone, wait_window, write_bytes,
                     xdotool)

WATCH = os.environ.get("TAVRIN_READER_WATCH", "")
OUT = "C:\\tavrin_e2e_reader.txt"
STOP = "C:\\tavrin_e2e_reader.stop"
CHANGE = "ﾊﾟｽﾜｰﾄﾞの変更"
EMPTY_NEW = "新ﾊﾟｽﾜｰﾄﾞを入力してください。"
# Roles (oleacc.h).
ROLE_CLIENT = "10"
ROLE_DIALOG = "18"
ROLE_STATICTEXT = "41"
ROLE_TEXT = "42"
ROLE_PUSHBUTTON = "43"


class Reader:
    """The watcher, started before the program; its lines are the focus
    events in their order."""

    def __init__(self):
        remove(OUT)
        remove(STOP)
        self.proc = subprocess.Popen(["wine", WATCH, OUT, STOP], stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     env=dict(os.environ, WINEDEBUG="-all"), start_new_session=True)
        self.wait(lambda lines: "ready" in lines, "the watcher's hook")

    def lines(self):
        try:
            with open(unix_path(OUT), "rb") as f:
                return f.read().decode("utf-8", "replace").splitlines()
        except OSError:
            return []

    def events(self):
        """The focus events in the order they were raised: a reader's call
        into the program lets the next event in before the line of the one
        it serves is written, so the lines are put in the order of their
        event times."""
        events = [line.split("\t") for line in self.lines() if line.startswith("focus\t")]
        return sorted(events, key=lambda event: int(event[10]) if len(event) == 11 else 0)

    def wait(self, done, what):
        deadline = time.monotonic() + WINDOW_TIMEOUT
        while time.monotonic() < deadline:
            if done(self.lines()):
                return
            if self.proc.poll() is not None:
                raise AssertionError("the watcher ended (%s) before %s" % (self.proc.returncode, what))
            time.sleep(POLL)
        raise AssertionError("no %s within %.0f s; heard:\n%s" % (what, WINDOW_TIMEOUT, "\n".join(self.lines())))

    def focus_on(self, control_class, role, name, root_class, root_role=None, text=None):
        """Waits until the last focus event names this control; returns the event."""
        def matches(event):
            return (len(event) == 11 and event[1] == control_class and event[2] == role and event[3] == name
                    and event[4] == root_class and (root_role is None or event[5] == root_role)
                    and (text is None or (event[6] == ROLE_STATICTEXT and event[7] == text)))
        self.wait(lambda lines: bool(self.events()) and matches(self.events()[-1]),
                  "focus event naming %s %r in %s" % (control_class, name, root_class))
        return self.events()[-1]

    def stop(self):
        if self.proc.poll() is None:
            with open(unix_path(STOP), "wb"):
                pass
            try:
                self.proc.wait(timeout=15)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(timeout=10)
        remove(STOP)
        remove(OUT)


@unittest.skipUnless(WATCH, "TAVRIN_READER_WATCH is not set")
class Reader_Focus(Tavrin_Case):

    def test_every_window_that_appears_or_comes_back_names_its_focused_control(self):
        # The pointer rests away from every window, where no window gets the
        # keyboard by lying under it; it goes back where it was afterwards.
        was = dict(v.split(":") for v in xdotool("getmouselocation").split()[:2])
        self.addCleanup(xdotool, "mousemove", was["x"], was["y"])
        xdotool("mousemove", "--sync", "0", "0")
        reader = Reader()
        self.addCleanup(reader.stop)

        # The first start: the registration gate, its box focused.
        run = self.start(self.ROOT + "\\a", self.ROOT + "\\b")
        wait_window(GATE_REGISTER, run=run)
        reader.focus_on("Edit", ROLE_TEXT, GATE_REGISTER, "Tavrin.PassToch", ROLE_DIALOG)
        type_as_is(PASSWORD)
        key_as_is("Return")
        # A message dialog: its OK focused, its text read as the dialog's.
        wait_window(SEVERAL_PATHS, run=run)
        reader.focus_on("Tavrin.Command", ROLE_PUSHBUTTON, "OK", "Tavrin.Msg", ROLE_DIALOG, text=SEVERAL_PATHS)
        key_as_is("Return")
        self.assertEqual(run.wait_exit(), 0)

        # The window mode: the gate, then the main window on its first command.
        run = self.start()
        gate = wait_window(GATE_CHECK, run=run)
        reader.focus_on("Edit", ROLE_TEXT, GATE_CHECK, "Tavrin.PassToch", ROLE_DIALOG)
        type_as_is(PASSWORD)
        key_as_is("Return")
        wait_gone(gate)
        wait_window("Tavrin", run=run)
        reader.focus_on("Tavrin.Command", ROLE_PUSHBUTTON, "ﾌｫﾙﾀﾞの指定", "Tavrin.Main")

        # Back from Cmd(0) to 終了, then to ﾊﾟｽﾜｰﾄﾞ変更, which opens its dialog.
        key_as_is("shift+Tab")
        reader.focus_on("Tavrin.Command", ROLE_PUSHBUTTON, "終了", "Tavrin.Main")
        key_as_is("shift+Tab")
        reader.focus_on("Tavrin.Command", ROLE_PUSHBUTTON, "ﾊﾟｽﾜｰﾄﾞ変更", "Tavrin.Main")
        key_as_is("space")
        change = wait_window(CHANGE, run=run)
        reader.focus_on("Edit", ROLE_TEXT, "新しいﾊﾟｽﾜｰﾄﾞ", "Tavrin.PassHenko", ROLE_DIALOG)
        # A message over the dialog, and back to the box that had the focus.
        key_as_is("Tab")
        reader.focus_on("Edit", ROLE_TEXT, "新しいﾊﾟｽﾜｰﾄﾞの確認入力", "Tavrin.PassHenko", ROLE_DIALOG)
        key_as_is("Return")
        notice = wait_window(EMPTY_NEW, run=run)
        reader.focus_on("Tavrin.Command", ROLE_PUSHBUTTON, "OK", "Tavrin.Msg", ROLE_DIALOG, text=EMPTY_NEW)
        key_as_is("Return")
        wait_gone(notice)
        reader.focus_on("Edit", ROLE_TEXT, "新しいﾊﾟｽﾜｰﾄﾞの確認入力", "Tavrin.PassHenko", ROLE_DIALOG)
        # The dialog closes: the command that opened it has the focus again.
        key_as_is("Escape")
        wait_gone(change)
        reader.focus_on("Tavrin.Command", ROLE_PUSHBUTTON, "ﾊﾟｽﾜｰﾄﾞ変更", "Tavrin.Main")
        key_as_is("Tab")
        reader.focus_on("Tavrin.Command", ROLE_PUSHBUTTON, "終了", "Tavrin.Main")
        key_as_is("Return")
        self.assertEqual(run.wait_exit(), 0)

    def test_every_move_of_the_focus_is_heard_once_on_the_control_that_has_it(self):
        """Counted per move: from one key to the next, exactly one focus
        event, naming the control that now has the keyboard; the /rescue
        start's search window included."""
        was = dict(v.split(":") for v in xdotool("getmouselocation").split()[:2])
        self.addCleanup(xdotool, "mousemove", was["x"], was["y"])
        xdotool("mousemove", "--sync", "0", "0")
        for i in range(16):
            for j in range(16):
                for k in range(16):
                    os.makedirs(unix_path("%s\\t\\d%d\\e%d\\f%d" % (self.ROOT, i, j, k)))
        reader = Reader()
        self.addCleanup(reader.stop)
        moves = []

        def move(keys, control_class, role, name, root_class, start=None):
            """Presses `keys` (None: a window appears by itself, counted from
            `start`) and waits for the event on the control; the count is
            checked at the end."""
            if start is None:
                start = len(reader.events())
            if keys:
                key_as_is(keys)
            reader.focus_on(control_class, role, name, root_class)
            moves.append((start, keys, (control_class, role, name, root_class)))

        def button(name, root="Tavrin.Main"):
            return ("Tavrin.Command", ROLE_PUSHBUTTON, name, root)

        picked = self.folder("picked")
        write_bytes(HISTORY_FILE, record_line(picked) + record_line(self.folder("other")))
        start = len(reader.events())
        run = self.start()
        wait_window(GATE_REGISTER, run=run)
        move(None, "Edit", ROLE_TEXT, GATE_REGISTER, "Tavrin.PassToch", start=start)
        type_as_is(PASSWORD)
        move("Return", *button("ﾌｫﾙﾀﾞの指定"))
        # A pick from the history by keys: the list, then straight to Path.
        move("Tab", *button("履歴から..."))
        move("space", "ListBox", ROLE_CLIENT, "履歴", "Tavrin.Main")
        move("Return", "Tavrin.Path_Field", ROLE_TEXT, "Path :", "Tavrin.Main")
        # Back to the start: 履歴の削除, 履歴から..., ﾌｫﾙﾀﾞの指定; then on
        # through 偽装の実行 (on since the pick) and Path.
        move("shift+Tab", *button("偽装の実行"))
        move("shift+Tab", *button("履歴の削除"))
        move("shift+Tab", *button("履歴から..."))
        move("shift+Tab", *button("ﾌｫﾙﾀﾞの指定"))
        move("Tab", *button("履歴から..."))
        move("Tab", *button("履歴の削除"))
        move("Tab", *button("偽装の実行"))
        move("Tab", "Tavrin.Path_Field", ROLE_TEXT, "Path :", "Tavrin.Main")
        move("Tab", "ListBox", ROLE_CLIENT, "偽装の解除", "Tavrin.Main")
        move("Tab", *button("ﾊﾟｽﾜｰﾄﾞ変更"))
        move("Tab", *button("終了"))
        move("Tab", *button("ﾌｫﾙﾀﾞの指定"))
        move("shift+Tab", *button("終了"))
        move("shift+Tab", *button("ﾊﾟｽﾜｰﾄﾞ変更"))
        move("space", "Edit", ROLE_TEXT, "新しいﾊﾟｽﾜｰﾄﾞ", "Tavrin.PassHenko")
        move("Tab", "Edit", ROLE_TEXT, "新しいﾊﾟｽﾜｰﾄﾞの確認入力", "Tavrin.PassHenko")
        move("Tab", *button("OK", "Tavrin.PassHenko"))
        move("Tab", *button("ｷｬﾝｾﾙ", "Tavrin.PassHenko"))
        move("shift+Tab", *button("OK", "Tavrin.PassHenko"))
        move("Return", *button("OK", "Tavrin.Msg"))
        move("Return", *button("OK", "Tavrin.PassHenko"))
        move("Escape", *button("ﾊﾟｽﾜｰﾄﾞ変更"))
        move("Tab", *button("終了"))
        key_as_is("Return")
        self.assertEqual(run.wait_exit(), 0)

        # The search started from the command line: the gate, the search
        # window on ｷｬﾝｾﾙ, then the notice of what it found.
        start = len(reader.events())
        run = self.start("/rescue", self.ROOT + "\\t")
        wait_window(GATE_CHECK, run=run)
        move(None, "Edit", ROLE_TEXT, GATE_CHECK, "Tavrin.PassToch", start=start)
        type_as_is(PASSWORD)
        move("Return", *button("ｷｬﾝｾﾙ", "Tavrin.Rescue"))
        self.assertEqual(reader.events()[-1][5], ROLE_DIALOG, "the search window's role")
        move("space", *button("OK", "Tavrin.Msg"))
        key_as_is("Return")
        self.assertEqual(run.wait_exit(), 0)

        # Late doubles would come after the last move: a moment to hear them.
        time.sleep(1.0)
        events = reader.events()
        wrong = []
        for n, (start, keys, wanted) in enumerate(moves):
            end = moves[n + 1][0] if n + 1 < len(moves) else len(events)
            got = [tuple(e[1:5]) for e in events[start:end]]
            if got != [wanted]:
                wrong.append((n, keys, wanted[2], got))
        self.assertEqual(wrong, [], "moves not heard exactly once on their control")


if __name__ == "__main__":
    unittest.main(verbosity=2)

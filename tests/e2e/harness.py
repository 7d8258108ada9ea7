"""Runs the real Tavrin.exe under Wine and drives it as a user would: windows
found by their names on the X server, keys typed through XTEST (xdotool), the
result read from the prefix's drive C.

Environment (set by scripts/test.sh and CTest): TAVRIN_EXE (the built exe,
a Unix path), WINEPREFIX, DISPLAY, LANG. With TAVRIN_E2E_USER set (and the
test run as root), the program runs as that account, in its prefix.

Command lines. `wine Tavrin.exe ARG...` does not pass a command line as it
is: Wine rebuilds it from argv, copying an argument without blanks or quotes
as it is and putting an argument that holds a space, a tab or a quote (or is
empty) in double quotes, with its quotes escaped as \\". So one argument
'C:\\My Folder' arrives as "C:\\My Folder" (what Explorer's Send To gives),
two arguments arrive separated by one space, and no argument list can make
a trailing space or an unclosed quote. For an exact command line the
harness writes a one-line batch file, `@"Z:\\...\\Tavrin.exe" <text>`, and
runs it with `wine cmd /c`: cmd hands an external program the rest of its
line untouched (trailing blanks included). That batch file is in CP932, the
prefix's code page.

Focus. Xvfb runs without a window manager, so `xdotool windowactivate`
(which needs _NET_ACTIVE_WINDOW) does not work; `xdotool windowfocus --sync`
(XSetInputFocus) does, and Wine then activates that window.
"""

import atexit
import os
import pwd
import select
import shutil
import signal
import subprocess
import sys
import time
import unittest

SUFFIX = ".{645FF040-5081-101B-9F08-00AA002F954E}"
PASSWORD = "e2e-Pass 1"
GATE_REGISTER = "ﾊﾟｽﾜｰﾄﾞの登録"
GATE_CHECK = "ﾊﾟｽﾜｰﾄﾞﾁｪｯｸ"
SEVERAL_PATHS = "複数指定はできません。処理を中断します。"

# Bounds of the waits; a run never waits longer, whatever goes wrong.
WINDOW_TIMEOUT = 30.0
EXIT_TIMEOUT = 30.0
POLL = 0.05

PREFIX = os.environ.get("WINEPREFIX", "")
DRIVE_C = os.path.join(PREFIX, "drive_c")
EXE = os.environ.get("TAVRIN_EXE", "")

# The account that runs the program: the test's own, or the one named.
RUN_AS = os.environ.get("TAVRIN_E2E_USER", "")
# The program keeps its files in the data folder of the user running Wine.
USER_NAME = RUN_AS or pwd.getpwuid(os.getuid()).pw_name
DATA_FOLDER = "C:\\users\\%s\\AppData\\Local\\Tavrin" % USER_NAME
LIST_FILE = DATA_FOLDER + "\\5_TavrFL.dat"
TEMP_FILE = DATA_FOLDER + "\\Tvrnfl.tmp"
HISTORY_FILE = DATA_FOLDER + "\\5_TavrFL.his"
PASS_FILE = DATA_FOLDER + "\\5_TavrPW.dat"


def unix_path(win_path):
    """The Unix path of a C: path of the prefix."""
    assert win_path[:3].upper() == "C:\\", win_path
    return os.path.join(DRIVE_C, *[p for p in win_path[3:].split("\\") if p])


def exe_windows_path():
    return "Z:" + os.path.abspath(EXE).replace("/", "\\")


def record_line(path):
    """One record of the list file as bytes: "path" CR LF in CP932."""
    return ('"%s"\r\n' % path).encode("cp932")


def read_bytes(win_path):
    """The file's bytes, or None when it does not exist."""
    try:
        with open(unix_path(win_path), "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def write_bytes(win_path, data):
    os.makedirs(os.path.dirname(unix_path(win_path)), exist_ok=True)
    with open(unix_path(win_path), "wb") as f:
        f.write(data)


def exists(win_path):
    return os.path.lexists(unix_path(win_path))


def remove(win_path):
    p = unix_path(win_path)
    if os.path.isdir(p) and not os.path.islink(p):
        shutil.rmtree(p, ignore_errors=True)
    elif os.path.lexists(p):
        os.remove(p)


def xdotool(*args, check=True, timeout=WINDOW_TIMEOUT + 5):
    r = subprocess.run(["xdotool", *args], stdin=subprocess.DEVNULL, capture_output=True,
                       text=True, timeout=timeout)
    if check and r.returncode != 0:
        raise AssertionError("xdotool %s failed: %s" % (" ".join(args), r.stderr.strip()))
    return r.stdout


def _xdotool_out(*args):
    r = subprocess.run(["xdotool", *args], stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
    # Bytes: a message's CR must reach the caller as it is.
    return r.stdout.decode("utf-8", "replace") if r.returncode == 0 else None


def program_windows():
    """The visible X windows of the program's processes as {id: name}
    (Wine gives each window the _NET_WM_PID of its Unix process)."""
    pids = set(own_tavrin_pids())
    found = {}
    if not pids:
        return found
    for line in (_xdotool_out("search", "--onlyvisible", "--name", "") or "").split():
        pid = _xdotool_out("getwindowpid", line)
        if pid is None or not pid.strip().isdigit() or int(pid) not in pids:
            continue
        name = _xdotool_out("getwindowname", line)
        if name is not None:
            found[int(line)] = name[:-1] if name.endswith("\n") else name
    return found


def own_tavrin_pids():
    """Unix ids of the Tavrin processes running in this prefix (the tests'
    own: the prefix is made for the run)."""
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                argv = f.read().split(b"\0")
            with open("/proc/%s/environ" % entry, "rb") as f:
                env = f.read().split(b"\0")
        except OSError:
            continue
        if not argv or not argv[0].lower().endswith(b"tavrin.exe"):
            continue
        if ("WINEPREFIX=%s" % PREFIX).encode() in env:
            pids.append(int(entry))
    return pids


class Run:
    """One start of the program. `args` go through Wine's argv quoting;
    `exact` is put on the command line as it is (through a batch file)."""

    def __init__(self, args=(), exact=None, cwd=None):
        env = dict(os.environ, WINEDEBUG="-all")
        if exact is None and cwd is None:
            cmd = ["wine", EXE, *args]
        else:
            # `cwd`: the folder the program starts in, as after a cd in a
            # command prompt (it becomes drive C's current folder too).
            if exact is None:
                exact = " ".join(args)
            self.batch = "C:\\tavrin_e2e_run.bat"
            lines = ('@cd /d "%s"\r\n' % cwd if cwd else "") + '@"%s" %s\r\n' % (exe_windows_path(), exact)
            write_bytes(self.batch, lines.encode("cp932"))
            cmd = ["wine", "cmd", "/c", self.batch]
        account = {}
        if RUN_AS:
            user = pwd.getpwnam(RUN_AS)
            env.update(HOME=user.pw_dir, USER=RUN_AS, LOGNAME=RUN_AS)
            env.pop("XAUTHORITY", None)  # root's cookie; the display admits the account by name
            account = dict(user=user.pw_uid, group=user.pw_gid, extra_groups=[])
        self.proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, env=env, start_new_session=True, **account)

    def running(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout=EXIT_TIMEOUT):
        """The exit code; fails when the program is still running after `timeout`."""
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("the program did not end within %.0f s; windows: %r"
                                 % (timeout, program_windows()))

    def kill(self):
        if self.running():
            os.kill(self.proc.pid, signal.SIGKILL)
            self.proc.wait(timeout=10)


def wait_for(condition, what, timeout=WINDOW_TIMEOUT):
    """Polls `condition` until it gives a true value, and returns that."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(POLL)
    raise AssertionError("%s: not within %.0f s; windows: %r" % (what, timeout, program_windows()))


def wait_window_starting(prefix, run):
    """(id, name) of the first window of the program whose name starts with `prefix`."""
    deadline = time.monotonic() + WINDOW_TIMEOUT
    while time.monotonic() < deadline:
        for wid, name in program_windows().items():
            if name.startswith(prefix):
                return wid, name
        if not run.running():
            raise AssertionError("the program ended without showing %r" % prefix)
        time.sleep(POLL)
    raise AssertionError("no window %r within %.0f s; windows: %r" % (prefix, WINDOW_TIMEOUT, program_windows()))


def wait_window(name, timeout=WINDOW_TIMEOUT, run=None):
    """The id of the visible window named exactly `name`; fails after
    `timeout`, or at once when `run` ends first."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for wid, wname in program_windows().items():
            if wname == name:
                return wid
        if run is not None and not run.running():
            raise AssertionError("the program ended without showing %r" % name)
        time.sleep(POLL)
    raise AssertionError("no window %r within %.0f s; windows: %r" % (name, timeout, program_windows()))


def wait_any_window(names, timeout=WINDOW_TIMEOUT, run=None):
    """(id, name) of the first visible window whose name is one of `names`."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for wid, wname in program_windows().items():
            if wname in names:
                return wid, wname
        if run is not None and not run.running():
            raise AssertionError("the program ended without showing any of %r" % (names,))
        time.sleep(POLL)
    raise AssertionError("none of %r within %.0f s; windows: %r" % (names, timeout, program_windows()))


def wait_gone(wid, timeout=WINDOW_TIMEOUT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if wid not in program_windows():
            return
        time.sleep(POLL)
    raise AssertionError("window %d still shown after %.0f s" % (wid, timeout))


def focus(wid):
    xdotool("windowfocus", "--sync", str(wid))


def type_text(wid, text):
    focus(wid)
    xdotool("type", "--delay", "15", text)


def key(wid, *keys):
    focus(wid)
    xdotool("key", *keys)


def type_as_is(text):
    """Types into whatever window holds the X keyboard focus now, as a user
    who does not click first does (type_text and key focus `wid` first, which
    would hide a window that failed to take the keyboard)."""
    xdotool("type", "--delay", "15", text)


def key_as_is(*keys):
    xdotool("key", *keys)


def click(wid, x, y):
    """A user's click at client point x, y of window `wid` that does not
    light up (a list entry, a label): the pointer comes onto the spot (each
    move waited for), then presses. (A window shown under a pointer resting
    on the spot gets no move under Xvfb.) Buttons take click_button."""
    focus(wid)
    xdotool("mousemove", "--sync", "--window", str(wid), str(x), str(max(y - 30, 0)))
    xdotool("mousemove", "--sync", "--window", str(wid), str(x), str(y))
    xdotool("click", "1")


def spot_pixels(wid, x, y, half_width=40, half_height=8):
    """The window's pixels around client point x, y as the X server shows
    them (raw RGB bytes), or None when they cannot be read."""
    geometry = "%dx%d+%d+%d" % (2 * half_width, 2 * half_height, max(x - half_width, 0), max(y - half_height, 0))
    r = subprocess.run(["import", "-window", str(wid), "-crop", geometry, "rgb:-"], stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=WINDOW_TIMEOUT)
    return r.stdout if r.returncode == 0 and r.stdout else None


# How long a spot must stay unchanged to count as drawn and at rest. Wine
# sees the pointer leave a button onto a window that does not follow the
# pointer only at its next mouse-tracking tick (the hover time, 400 ms), so
# a face unchanged for less could still be the lit one.
SETTLE = 0.5


def settled_pixels(wid, x, y, timeout=WINDOW_TIMEOUT, quiet=SETTLE, **spot):
    """The spot's pixels once they have stayed the same for `quiet` seconds
    (the program has drawn what it had to draw there)."""
    deadline = time.monotonic() + timeout
    last = spot_pixels(wid, x, y, **spot)
    since = time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(POLL)
        now = spot_pixels(wid, x, y, **spot)
        if now is None or now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet:
            return now
    raise AssertionError("the window %d kept changing at %d, %d for %.0f s" % (wid, x, y, timeout))


def wait_lit(wid, x, y, away, timeout=WINDOW_TIMEOUT, **spot):
    """Waits until the spot differs from `away` (the button under the pointer
    shows its lit face) and returns what it shows."""
    deadline = time.monotonic() + timeout
    while True:
        now = spot_pixels(wid, x, y, **spot)
        if now not in (away, None):
            return now
        if time.monotonic() > deadline:
            raise AssertionError("the button at %d, %d of window %d did not light up under the pointer within %.0f s"
                                 % (x, y, wid, timeout))
        time.sleep(POLL)


def click_button(wid, x, y, timeout=WINDOW_TIMEOUT, height=25):
    """A user's click on the image button centred at client point x, y (and
    `height` pixels high): the pointer comes onto it, the user sees it light
    up, then presses. The button only takes a press after it has seen the
    pointer come (a press without that only focuses it), and a loaded
    machine may take a while to deliver that move, so the press waits for
    the face to change. The face is read down the button's whole height:
    the lit face of a focused button differs from its focused one only in
    the ring at its edges."""
    spot = dict(half_width=8, half_height=(height + 1) // 2)
    focus(wid)
    xdotool("mousemove", "--sync", "--window", str(wid), str(x), str(max(y - 30, 0)))
    away = settled_pixels(wid, x, y, timeout, **spot)
    xdotool("mousemove", "--sync", "--window", str(wid), str(x), str(y))
    wait_lit(wid, x, y, away, timeout, **spot)
    xdotool("click", "1")


def answer(name, keys, run=None, focus_first=True):
    """Waits for the window `name` (a message dialog's text), presses `keys`
    (into it, or with `focus_first` false wherever the keyboard is) and waits
    until that window has gone."""
    wid = wait_window(name, run=run)
    if focus_first:
        key(wid, *keys)
    else:
        key_as_is(*keys)
    wait_gone(wid)


def pass_gate(run, cancel=False):
    """Passes the password gate with PASSWORD (registering it at the first
    start, checking it later), or cancels it with Escape. Returns the title
    the gate showed."""
    wid, title = wait_any_window((GATE_REGISTER, GATE_CHECK), run=run)
    if cancel:
        key(wid, "Escape")
    else:
        type_text(wid, PASSWORD)
        key(wid, "Return")
    wait_gone(wid)
    return title


def watch_no_window(run, timeout=EXIT_TIMEOUT):
    """Waits for `run` to end and fails if any window of the program shows
    while it runs."""
    deadline = time.monotonic() + timeout
    while run.running():
        extra = program_windows()
        if extra:
            raise AssertionError("unexpected window(s) %r" % extra)
        if time.monotonic() > deadline:
            raise AssertionError("the program did not end within %.0f s" % timeout)
        time.sleep(POLL)
    return run.proc.returncode


HOLDER = os.environ.get("TAVRIN_FILE_HOLDER", "")


class Second_Process_Hold:
    """A second Windows process holding a path (a file or a folder) open
    without sharing, as a scanner or indexer does, until it is ended."""

    def __init__(self, win_path):
        if not HOLDER:
            raise AssertionError("TAVRIN_FILE_HOLDER is not set")
        self.proc = subprocess.Popen(["wine", HOLDER, "-", "-1", win_path], stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     env=dict(os.environ, WINEDEBUG="-all"), start_new_session=True)
        ready, _, _ = select.select([self.proc.stdout], [], [], WINDOW_TIMEOUT)
        line = self.proc.stdout.readline() if ready else b""
        if line.strip() != b"holding":
            self.end()
            raise AssertionError("the second process could not hold %s" % win_path)

    def end(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait(timeout=10)
        self.proc.stdout.close()


def screen_size():
    width, height = (int(v) for v in xdotool("getdisplaygeometry").split()[:2])
    return width, height


def pointer_at():
    """The pointer's screen position (x, y)."""
    fields = dict(f.split(":", 1) for f in xdotool("getmouselocation").split() if ":" in f)
    return int(fields["x"]), int(fields["y"])


_pad = None


def _end_pad():
    if _pad is not None and _pad.poll() is None:
        _pad.kill()
        _pad.wait(timeout=10)


atexit.register(_end_pad)


def parking_place():
    """Where the pointer rests between tests and while a test wants it away
    from every window: the screen's bottom-right corner (the program's
    windows are centred), on the harness's own 1 x 1 window (pointer_pad.py),
    which lets the X server move the pointer there whatever else is shown."""
    global _pad
    width, height = screen_size()
    spot = (width - 1, height - 1)
    if _pad is None or _pad.poll() is not None:
        _pad = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                              "pointer_pad.py"), str(spot[0]), str(spot[1])],
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                start_new_session=True)
        ready, _, _ = select.select([_pad.stdout], [], [], WINDOW_TIMEOUT)
        if not ready or _pad.stdout.readline().strip() != b"mapped":
            raise AssertionError("the pointer's parking window could not be shown")
    return spot


def park_pointer():
    """The pointer to its parking place, away from every window of the program."""
    spot = parking_place()
    xdotool("mousemove", "--sync", str(spot[0]), str(spot[1]))
    if pointer_at() != spot:
        raise AssertionError("the pointer could not be parked at %r: at %r" % (spot, pointer_at()))


def windows_of(pids):
    """The visible X windows whose _NET_WM_PID is one of `pids`, as {id: name}."""
    found = {}
    if not pids:
        return found
    for line in (_xdotool_out("search", "--onlyvisible", "--name", "") or "").split():
        pid = _xdotool_out("getwindowpid", line)
        if pid is not None and pid.strip().isdigit() and int(pid) in pids:
            found[int(line)] = (_xdotool_out("getwindowname", line) or "").rstrip("\n")
    return found


class Tavrin_Case(unittest.TestCase):
    """Each test starts from a drive C without the program's files and with
    an empty folder C:\\tavrin_e2e, the pointer parked and no window of the
    program on the display; stray copies are killed afterwards, and the test
    fails when their windows stay or the pointer cannot be parked again, so
    that no test meets what the one before left."""

    ROOT = "C:\\tavrin_e2e"

    @classmethod
    def setUpClass(cls):
        missing = [n for n, v in (("TAVRIN_EXE", EXE), ("WINEPREFIX", PREFIX),
                                  ("DISPLAY", os.environ.get("DISPLAY", ""))) if not v]
        if missing:
            raise AssertionError("not set: %s" % ", ".join(missing))
        if not os.path.isdir(DRIVE_C):
            raise AssertionError("no drive C at %s" % DRIVE_C)

    def setUp(self):
        self.runs = []
        left = program_windows()
        if left:
            raise AssertionError("windows of the program left from before: %r" % left)
        park_pointer()
        remove(DATA_FOLDER)
        remove(self.ROOT)
        os.makedirs(unix_path(self.ROOT))
        self.addCleanup(self.leave_display_as_found)
        self.addCleanup(self.kill_strays)

    def end_runs(self):
        """Kills every copy still running (a failed step leaves one waiting)."""
        for run in self.runs:
            run.kill()
        for pid in own_tavrin_pids():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + 10
        while own_tavrin_pids() and time.monotonic() < deadline:
            time.sleep(POLL)
        self.runs = []

    def kill_strays(self):
        self.pids_seen = set(own_tavrin_pids()) | {run.proc.pid for run in self.runs}
        self.end_runs()
        remove(self.ROOT)

    def leave_display_as_found(self):
        """Runs last: the copies' windows gone from the X server, the pointer parked."""
        pids = getattr(self, "pids_seen", set())
        deadline = time.monotonic() + 10
        while windows_of(pids) and time.monotonic() < deadline:
            time.sleep(POLL)
        left = windows_of(pids) or program_windows()
        park_pointer()
        if left:
            raise AssertionError("windows of the program still on the display after the test: %r" % left)

    def start(self, *args, exact=None, cwd=None):
        run = Run(args, exact=exact, cwd=cwd)
        self.runs.append(run)
        return run

    def folder(self, name):
        """Makes C:\\tavrin_e2e\\<name> and returns its C: path."""
        path = self.ROOT + "\\" + name
        os.makedirs(unix_path(path))
        return path

    def register(self):
        """A first run that only registers PASSWORD (and ends at the gate's
        several-paths notice), so later runs meet the check gate."""
        run = self.start(self.ROOT + "\\a", self.ROOT + "\\b")
        self.assertEqual(pass_gate(run), GATE_REGISTER)
        answer(SEVERAL_PATHS, ["Return"], run=run)
        self.assertEqual(run.wait_exit(), 0)
        self.assertIsNotNone(read_bytes(PASS_FILE))

"""System DLLs only from System32: a portable Tavrin.exe in a folder that
also holds DLLs named like the system's (a Downloads folder) loads none of
them, and works with the system's own.

Wine takes a DLL named like one of its own for its built-in one wherever the
file lies, so it would never load the planted file at all. Windows loads the
file it finds. The runs here ask Wine to do the same (native first for those
names), so that the search order decides, as on Windows."""

import os
import shutil
import subprocess
import unittest

import harness
from harness import PASS_FILE, Tavrin_Case, click_button, pass_gate, read_bytes, unix_path, wait_window

PLANTED = os.environ.get("TAVRIN_PLANTED_DLL", "")
# Two of the DLLs the program loads at their first use. ole32 is left out:
# Wine's own imm32 loads it through the plain search, whatever the program
# asked for (on Windows ole32, like shell32, is a known DLL, never taken from
# the exe's folder; bcrypt is not).
DELAYED = ("bcrypt.dll", "shell32.dll")
# Native first, as Windows: the file found is the one loaded.
NATIVE_FIRST = dict(WINEDLLOVERRIDES="bcrypt,shell32=n,b")
# Centre of Cmd(3) "終了" in the main window (see test_window_exit.py).
EXIT_BUTTON = (460 + 2 + 48, 20 + 356 + 12)


class Dll_Search(Tavrin_Case):

    def test_dlls_beside_the_exe_are_not_loaded(self):
        self.assertTrue(PLANTED and os.path.isfile(PLANTED), "TAVRIN_PLANTED_DLL is not set")
        folder = self.folder("Downloads")
        exe = folder + "\\Tavrin.exe"
        shutil.copyfile(harness.EXE, unix_path(exe))
        for name in DELAYED:
            shutil.copyfile(PLANTED, unix_path(folder + "\\" + name))
        markers = [unix_path(folder + "\\" + name + ".loaded") for name in DELAYED]

        # The planted DLL does tell its load: loaded by its full path, it writes its mark.
        subprocess.run(["wine", "rundll32", folder + "\\bcrypt.dll,Tavrin_None"], stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       env=dict(os.environ, WINEDEBUG="-all", **NATIVE_FIRST), timeout=60)
        self.assertTrue(os.path.exists(markers[0]), "the planted DLL records no load")
        os.remove(markers[0])

        original = harness.EXE
        harness.EXE = unix_path(exe)
        os.environ.update(NATIVE_FIRST)
        try:
            run = self.start()
        finally:
            harness.EXE = original
            del os.environ["WINEDLLOVERRIDES"]
        # Registering hashes the password with bcrypt; a stranger's bcrypt
        # would leave the gate standing, so its mark is looked at first.
        try:
            pass_gate(run)
            main = wait_window("Tavrin", run=run)
        finally:
            loaded = [name for name, marker in zip(DELAYED, markers) if os.path.exists(marker)]
            self.assertEqual(loaded, [], "DLLs beside the exe were loaded in place of the system's")
        click_button(main, *EXIT_BUTTON)
        self.assertEqual(run.wait_exit(), 0)
        self.assertTrue(read_bytes(PASS_FILE).startswith(b'"$pbkdf2-sha256$'), read_bytes(PASS_FILE))
        loaded = [name for name, marker in zip(DELAYED, markers) if os.path.exists(marker)]
        self.assertEqual(loaded, [], "DLLs beside the exe were loaded in place of the system's")


if __name__ == "__main__":
    unittest.main(verbosity=2)

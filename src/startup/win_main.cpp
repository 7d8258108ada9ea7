/*
 * Windows entry point that ignores its arguments, since Main calls GetCommandLineW itself.
 */
#include <windows.h>

#include "startup/startup.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return tavrin::Main(); }

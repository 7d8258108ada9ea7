// The second process of the tests of files held by other programs: opens a
// file or folder without sharing, as a scanner or indexer does, signals the
// test, holds it for the time given and lets go.
//   tavrin_file_holder <ready event> <milliseconds, or -1 for ever> <path> [<share mode>]
// The share mode (a number, 0 when left out) is what others may still do.
// With "-" for the event, the line "holding" on standard output is the
// signal (for the end-to-end tests, which run it through Wine).
// Exit code 0 after the hold, 2 when the path could not be opened, 1 for bad
// arguments.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc != 4 && argc != 5) return 1;
  const DWORD share = argc == 5 ? static_cast<DWORD>(std::wcstoul(argv[4], nullptr, 10)) : 0;
  const bool to_stdout = std::wcscmp(argv[1], L"-") == 0;
  HANDLE ready = to_stdout ? nullptr : ::OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[1]);
  if (!to_stdout && !ready) return 1;
  const long ms = std::wcstol(argv[2], nullptr, 10);
  // Folders open only with backup semantics.
  HANDLE held = ::CreateFileW(argv[3], GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    if (ready) ::CloseHandle(ready);
    return 2;
  }
  if (to_stdout) {
    DWORD put = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), "holding\n", 8, &put, nullptr);
  } else {
    ::SetEvent(ready);
    ::CloseHandle(ready);
  }
  ::Sleep(ms < 0 ? INFINITE : static_cast<DWORD>(ms));
  ::CloseHandle(held);
  return 0;
}

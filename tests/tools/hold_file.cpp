// A second program holding a file the way another Windows program can: open
// without any sharing, so that every other open of it fails. Prints "held"
// once the file is open and keeps it open until its standard input ends.
//   hold_file.exe <path>
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fputs("usage: hold_file <path>\n", stderr);
    return 2;
  }
  HANDLE file = ::CreateFileW(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "cannot open: error %lu\n", ::GetLastError());
    return 1;
  }
  std::puts("held");
  std::fflush(stdout);
  char buf[64];
  DWORD got = 0;
  const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
  while (::ReadFile(in, buf, sizeof(buf), &got, nullptr) && got > 0) {
  }
  ::CloseHandle(file);
  return 0;
}

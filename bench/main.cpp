// tavrin_bench: measures the program against its floors, side by side in one
// run, and prints each figure with its ratio. It works on drive C's program
// files, so it runs only where none of them exists (a throwaway prefix).
//
//   tavrin_bench --tavrin EXE --minimal EXE --floor EXE [--release EXE] [--work DIR]
//                [--runs N] [--sizes 1000,10000,100000] [--only NAME,...]
//                [--rescue-sizes 10000[,100000]] [--release-all-sizes 1000,10000]
//                [--commit TEXT]    (named above the table: what was measured)
//                [--baseline EXE]   (an earlier build, for the display-scale figures)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

#include "bench.h"
#include "guard_bench.h"
#include "rescue_bench.h"
#include "shared/tavr_b.h"
#include "shared/text.h"

int wmain(int argc, wchar_t** argv) {
  using namespace tavrin::bench;
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  if (argc == 2)
    if (const auto code = Run_Child_Mode(argv[1])) return *code;
  Paths paths;
  paths.bench_exe = argv[0];
  {
    wchar_t self[MAX_PATH] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (n > 0 && n < MAX_PATH) paths.bench_exe = self;
  }
  paths.work = L"C:\\tavrin_bench";
  int runs = 21;
  std::vector<int> sizes = {1000, 10000, 100000};
  // The default run stays under ten minutes: the search of 100,000 folders
  // is asked for by name.
  std::vector<int> rescue_sizes = {10000};
  std::vector<int> release_all_sizes = {1000, 10000};
  std::wstring commit;
  std::set<std::wstring> only;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::wstring key = argv[i];
    const std::wstring value = argv[i + 1];
    if (key == L"--tavrin") paths.tavrin_exe = value;
    else if (key == L"--release") paths.release_exe = value;
    else if (key == L"--minimal") paths.minimal_exe = value;
    else if (key == L"--floor") paths.floor_exe = value;
    else if (key == L"--baseline") paths.baseline_exe = value;
    else if (key == L"--work") paths.work = value;
    else if (key == L"--runs") runs = std::max(1, _wtoi(value.c_str()));
    else if (key == L"--sizes") {
      sizes.clear();
      for (const auto& s : tavrin::Split_At(value, L',')) sizes.push_back(_wtoi(s.c_str()));
    } else if (key == L"--rescue-sizes") {
      rescue_sizes.clear();
      for (const auto& s : tavrin::Split_At(value, L',')) rescue_sizes.push_back(_wtoi(s.c_str()));
    } else if (key == L"--release-all-sizes") {
      release_all_sizes.clear();
      for (const auto& s : tavrin::Split_At(value, L',')) release_all_sizes.push_back(_wtoi(s.c_str()));
    } else if (key == L"--commit") {
      commit = value;
    } else if (key == L"--only") {
      for (const auto& s : tavrin::Split_At(value, L',')) only.insert(s);
    } else {
      std::fprintf(stderr, "unknown option %s\n", Narrow(key).c_str());
      return 2;
    }
  }
  paths.files = tavrin::Data_Files_In(tavrin::User_Data_Folder());
  const tavrin::Data_Files& f = paths.files;
  for (const std::wstring& file : {f.list, f.list_temp, f.history, f.pass}) {
    if (::GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES) {
      std::fprintf(stderr, "%s exists: tavrin_bench runs only where the program has no files (a fresh prefix)\n",
                   Narrow(file).c_str());
      return 2;
    }
  }
  Remove_Tree(paths.work);
  ::CreateDirectoryW(paths.work.c_str(), nullptr);
  // The program makes its data folder when it first writes; the list
  // benchmark writes its files straight there.
  if (!tavrin::Make_Folder_Of(f.list)) {
    std::fprintf(stderr, "cannot make the data folder %s\n", Narrow(f.folder).c_str());
    return 2;
  }

  // Every section starts on a clean fixture: nothing one leaves (a drives
  // file learnt by a list, a history) reaches the next.
  auto wanted = [&](const wchar_t* name) {
    const bool yes = only.empty() || only.count(name) > 0;
    if (yes) Clean_Data_Files(paths);
    return yes;
  };
  Table table;
  {
    SYSTEM_INFO si{};
    ::GetNativeSystemInfo(&si);
    std::string heading = "Measured on commit " + (commit.empty() ? std::string("(not named)") : Narrow(commit));
    using Wine_Version = const char*(__cdecl*)();
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    const auto wine = ntdll ? reinterpret_cast<Wine_Version>(
                                  reinterpret_cast<void*>(::GetProcAddress(ntdll, "wine_get_version")))
                            : nullptr;
    heading += std::string(", ") + (wine ? "Wine " + std::string(wine()) : std::string("Windows")) + ", " +
               std::to_string(si.dwNumberOfProcessors) + " CPUs; program " + Narrow(Shipped_Exe(paths)) +
               ". Each figure is the median of its N samples, its range beside it.";
    table.Set_Heading(heading);
  }
  if (wanted(L"startup")) {
    std::printf("start-up (%d runs each, interleaved)\n", runs);
    Bench_Startup(paths, runs, table);
  }
  if (wanted(L"lists")) {
    std::printf("list scale\n");
    Bench_Lists(paths, sizes, table);
    Bench_Lists_As_Met(paths, sizes, table);
  }
  if (wanted(L"session")) {
    std::printf("Enter to the main window, and the exit\n");
    Bench_Session(paths, 5, sizes, table);
  }
  if (wanted(L"history")) {
    std::printf("the history's refill\n");
    Bench_History(paths, table);
  }
  if (wanted(L"releaseall")) {
    std::printf("release-all\n");
    Bench_Release_All(paths, release_all_sizes, table);
  }
  if (wanted(L"idle")) {
    std::printf("idle main window\n");
    Bench_Idle(paths, table);
  }
  if (wanted(L"footprint")) {
    std::printf("footprint\n");
    Bench_Footprint(paths, table);
  }
  if (wanted(L"password")) {
    std::printf("password check\n");
    Bench_Password(paths, table);
  }
  if (wanted(L"scale")) {
    std::printf("display scale (%d runs each, interleaved)\n", runs);
    Bench_Scale(paths, runs, table);
  }
  if (wanted(L"volumes")) {
    std::printf("list fill with volumes\n");
    Bench_Volumes(paths, table);
  }
  if (wanted(L"rescue")) {
    std::printf("rescue search\n");
    Bench_Rescue(paths, rescue_sizes, table);
  }
  if (wanted(L"guard")) {
    std::printf("the guard at the rename (%d runs)\n", runs);
    Bench_Guard(paths, runs, table);
  }
  table.Print();

  Clean_Data_Files(paths);
  ::DeleteFileW(f.pass.c_str());
  Remove_Tree(paths.work);
  return 0;
}

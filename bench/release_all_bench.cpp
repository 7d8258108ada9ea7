// Release-all as the user meets it: the program started with /release-all,
// its gate passed, the question answered with OK, up to the notice of what
// was released on screen; against a bare MoveFileW loop renaming the same
// folders back. Each round starts on a list written anew with every folder
// disguised, its drives file as the program leaves it and no history.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench.h"
#include "core/disguise.h"
#include "message/tavr_msg.h"
#include "password/pass_store.h"
#include "password/pass_toch.h"

namespace tavrin::bench {
namespace {

constexpr double kNotice_Timeout = 900;
// A size whose run would take longer than this, judged from the smaller
// size's figure, is left out and named (ask for it with --release-all-sizes).
constexpr double kSize_Budget = 240;

// Renames records 0..n-1 to their disguised names or back; how many it did.
int Rename_All(const std::wstring& root, int n, bool disguise) {
  int done = 0;
  for (int i = 0; i < n; ++i) {
    const std::wstring plain = Record_Path(root, i);
    const std::wstring disguised = plain + std::wstring(kDisguise_Suffix);
    done += disguise ? ::MoveFileW(plain.c_str(), disguised.c_str()) != FALSE
                     : ::MoveFileW(disguised.c_str(), plain.c_str()) != FALSE;
  }
  return done;
}

// FILE_ID_INFO and its class, as the program asks it (the headers give it
// to builds for Windows 8 and later only).
struct Id_Info {
  ULONGLONG VolumeSerialNumber;
  unsigned char FileId[16];
};
constexpr auto kFile_Id_Info = static_cast<FILE_INFO_BY_HANDLE_CLASS>(18);

HANDLE Open_Look(const std::wstring& path) {
  return ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The least a checked rename back can do: the rename by path, then the new
// path opened and its identity asked once (one volume query), as a check
// that the folder is there. How many it did.
int Rename_And_Identify(const std::wstring& root, int n) {
  int done = 0;
  for (int i = 0; i < n; ++i) {
    const std::wstring plain = Record_Path(root, i);
    const std::wstring disguised = plain + std::wstring(kDisguise_Suffix);
    if (!::MoveFileW(disguised.c_str(), plain.c_str())) continue;
    const HANDLE h = Open_Look(plain);
    if (h == INVALID_HANDLE_VALUE) continue;
    Id_Info id{};
    done += ::GetFileInformationByHandleEx(h, kFile_Id_Info, &id, sizeof id) != FALSE;
    ::CloseHandle(h);
  }
  return done;
}

// What each call the checks are made of costs here, in ms, on `n` plain
// folders: printed, so that the gap to the bare renames can be told apart
// into the system's share and the program's.
void Print_Call_Costs(const std::wstring& root, int n) {
  std::vector<HANDLE> handles;
  const double t_open = Time([&] {
    for (int i = 0; i < n; ++i) handles.push_back(Open_Look(Record_Path(root, i)));
  });
  const auto each = [&](const std::function<void(HANDLE)>& call) {
    return Time([&] {
             for (HANDLE h : handles) call(h);
           }) * 1e3 / n;
  };
  const double id_info = each([](HANDLE h) {
    Id_Info id{};
    ::GetFileInformationByHandleEx(h, kFile_Id_Info, &id, sizeof id);
  });
  const double by_handle = each([](HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info{};
    ::GetFileInformationByHandle(h, &info);
  });
  const double tag = each([](HANDLE h) {
    FILE_ATTRIBUTE_TAG_INFO info{};
    ::GetFileInformationByHandleEx(h, FileAttributeTagInfo, &info, sizeof info);
  });
  const double final_path = each([](HANDLE h) {
    wchar_t buf[MAX_PATH];
    ::GetFinalPathNameByHandleW(h, buf, MAX_PATH, VOLUME_NAME_DOS);
  });
  const double t_close = Time([&] {
    for (HANDLE h : handles)
      if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  });
  const double find = Time([&] {
    for (int i = 0; i < n; ++i) {
      WIN32_FIND_DATAW fd{};
      const HANDLE f = ::FindFirstFileExW(Record_Path(root, i).c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch,
                                          nullptr, 0);
      if (f != INVALID_HANDLE_VALUE) ::FindClose(f);
    }
  }) * 1e3 / n;
  std::printf("  one call, ms each over %d folders: open %.3f + close %.3f, FileIdInfo %.3f, "
              "GetFileInformationByHandle %.3f, FileAttributeTagInfo %.3f, GetFinalPathNameByHandle %.3f, "
              "FindFirstFileEx %.3f\n",
              n, t_open * 1e3 / n, t_close * 1e3 / n, id_info, by_handle, tag, final_path, find);
}

int Count_Plain(const std::wstring& root, int n) {
  int found = 0;
  for (int i = 0; i < n; ++i) found += ::GetFileAttributesW(Record_Path(root, i).c_str()) != INVALID_FILE_ATTRIBUTES;
  return found;
}

// One run of the program over the list of `n`; the seconds from the OK on
// the question to the notice painted, negative with `wrong` set on failure.
double Run_Program(const Paths& paths, const std::wstring& password, std::string& wrong) {
  Launched gate = Launch_Until_Visible(Shipped_Exe(paths), L"/release-all", Pass_Toch::kClass);
  if (!gate.failure.empty()) {
    wrong = gate.failure;
    return -1;
  }
  if (Answer_Gate(gate, password, wrong) < 0) return -1;
  const DWORD pid = gate.process.dwProcessId;
  HWND question = nullptr;
  for (const double start = Now(); !question && Now() - start < 60;) {
    question = Visible_Window_Of(pid, Tavr_Msg::kClass);
    if (!question && ::WaitForSingleObject(gate.process.hProcess, 1) == WAIT_OBJECT_0) break;
  }
  if (!question || !Wait_Idle(question)) {
    wrong = "no question after the gate";
    return -1;
  }
  const double start = Click_Button(question, Tavr_Msg::kId_Cmd_OK);
  HWND notice = nullptr;
  while (!notice && Now() - start < kNotice_Timeout) {
    notice = ::IsWindow(question) ? nullptr : Visible_Window_Of(pid, Tavr_Msg::kClass);
    if (!notice && ::WaitForSingleObject(gate.process.hProcess, 5) == WAIT_OBJECT_0) break;
  }
  if (!notice || !Wait_Settled(notice)) {
    wrong = "no notice within " + Fixed(kNotice_Timeout, 0) + " s of the OK";
    return -1;
  }
  const double seconds = Now() - start;
  // The notice read and closed: the program ends with its files written.
  if (Wait_Idle(notice)) Click_Button(notice, Tavr_Msg::kId_Cmd_OK);
  if (::WaitForSingleObject(gate.process.hProcess, 60000) != WAIT_OBJECT_0) wrong = "the program did not end after the notice";
  return seconds;
}

}  // namespace

void Bench_Release_All(const Paths& paths, const std::vector<int>& sizes, Table& table) {
  if (sizes.empty()) return;
  const std::wstring password = L"ベンチ";
  const std::wstring root = paths.work + L"\\release_all";
  const int largest = *std::max_element(sizes.begin(), sizes.end());
  Clean_Data_Files(paths);
  if (!Store_Password(password, paths.files.pass)) {
    table.Note("release-all not measured: cannot store the password file");
    return;
  }
  const double made = Now();
  if (!Make_Folders(root, largest, true)) {
    table.Note("release-all not measured: cannot create the disguised folders");
    ::DeleteFileW(paths.files.pass.c_str());
    return;
  }
  std::printf("  (%d disguised folders made in %.1f s)\n", largest, Now() - made);
  double per_folder = 0;  // the last size's seconds per folder
  double first_per_folder = 0;
  int first_n = 0;
  std::vector<int> ordered = sizes;
  std::sort(ordered.begin(), ordered.end());
  for (const int n : ordered) {
    if (per_folder * n * 3 > kSize_Budget) {
      table.Note("release-all of " + std::to_string(n) + " folders not run: at the smaller size's pace its three rounds would take about " +
                 Fixed(per_folder * n * 3, 0) + " s (ask with --release-all-sizes " + std::to_string(n) + ")");
      continue;
    }
    const std::string bytes = List_Bytes(root, n);
    std::vector<double> floors, checked_floors, runs;
    std::string wrong;
    for (int round = 0; round < 3; ++round) {
      // The floor: the bare renames back, then the folders disguised again.
      int renamed = 0;
      floors.push_back(Time([&] { renamed = Rename_All(root, n, false); }));
      if (renamed != n) wrong = "the bare loop renamed " + std::to_string(renamed) + " of " + std::to_string(n);
      Rename_All(root, n, true);
      // And the renames with the least check after each.
      checked_floors.push_back(Time([&] { renamed = Rename_And_Identify(root, n); }));
      if (renamed != n) wrong = "the checked loop renamed " + std::to_string(renamed) + " of " + std::to_string(n);
      if (round == 0 && n <= 1000) Print_Call_Costs(root, n);
      Rename_All(root, n, true);

      Clean_Data_Files(paths);
      Write_List(paths.files.list, bytes);
      Learn_Drives(paths);
      const double t = Run_Program(paths, password, wrong);
      const int released = Count_Plain(root, n);
      if (t >= 0 && released == n) runs.push_back(t);
      else if (t >= 0) wrong = "the program released " + std::to_string(released) + " of " + std::to_string(n);
      Rename_All(root, n, true);
      Clean_Data_Files(paths);
      if (t < 0) break;
      // A slow program: one round tells enough to name it.
      if (t * 3 > kSize_Budget) break;
    }
    if (!wrong.empty()) table.Note("release-all of " + std::to_string(n) + " folders: " + wrong);
    if (runs.empty() || floors.empty()) continue;
    const double r = Median(runs), f = Median(floors);
    per_folder = r / n;
    const char* target = n <= 1000 ? "<= 3x" : "(see the growth)";
    table.Add({"release-all, " + std::to_string(n) + " folders: OK on the question -> notice painted",
               Fixed(r * 1000, 0) + " ms", std::to_string(n) + " bare MoveFileW renames " + Fixed(f * 1000, 0) + " ms",
               r / f, target, n <= 1000 ? std::optional<bool>(r <= 3 * f) : std::nullopt},
              Range_Text(Spread_Of(runs), 1000, 0, "ms"), Range_Text(Spread_Of(floors), 1000, 0, "ms"));
    // What the system alone costs for a rename checked by identity (under
    // Wine each identity asks the mount manager for the volume's serial).
    const double c = Median(checked_floors);
    table.Add({"release-all, " + std::to_string(n) + " folders, against renames checked by one identity each",
               Fixed(r * 1000, 0) + " ms",
               std::to_string(n) + " x (MoveFileW + open + FileIdInfo) " + Fixed(c * 1000, 0) + " ms (" +
                   Fixed(c / f, 2) + "x the bare renames)",
               r / c, "none (the system's share)", std::nullopt},
              Range_Text(Spread_Of(runs), 1000, 0, "ms"), Range_Text(Spread_Of(checked_floors), 1000, 0, "ms"));
    if (first_n == 0) {
      first_n = n;
      first_per_folder = per_folder;
    } else {
      const double growth = per_folder / first_per_folder;
      table.Add({"release-all, time per folder " + std::to_string(n) + " vs " + std::to_string(first_n),
                 Fixed(per_folder * 1e3, 2) + " ms", Fixed(first_per_folder * 1e3, 2) + " ms", growth,
                 "linear (<= 1.2x)", growth <= 1.2});
    }
  }
  ::DeleteFileW(paths.files.pass.c_str());
}

}  // namespace tavrin::bench

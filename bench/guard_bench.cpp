#include "guard_bench.h"

#include <cstdio>

#include "core/disguise.h"
#include "core/folder_guard.h"
#include "core/record_file.h"
#include "shared/own_path.h"

namespace tavrin::bench {

void Bench_Guard(const Paths& paths, int runs, Table& table) {
  const std::wstring folder = paths.work + L"\\guarded";
  const std::wstring disguised = folder + std::wstring(kDisguise_Suffix);
  ::CreateDirectoryW(folder.c_str(), nullptr);
  std::vector<double> guarded, bare, judged;
  for (int i = 0; i < runs; ++i) {
    // The program's round trip: judged, recorded, renamed through the
    // handle; the release judged and renamed back through its handle.
    double t0 = Now();
    const bool ok = Disguise_Folder(paths.files, folder) == Disguise_Result::Disguised &&
                    Release_Listed(paths.files, folder) == kRelease_Renamed;
    guarded.push_back(Now() - t0);
    if (!ok) {
      table.Note("guard: the round trip failed");
      return;
    }
    // The same steps without any judgement: the record, two renames by
    // path, the record's removal.
    t0 = Now();
    Append_Record(paths.files.list, folder);
    ::MoveFileW(folder.c_str(), disguised.c_str());
    ::MoveFileW(disguised.c_str(), folder.c_str());
    Remove_ListEntry(paths.files, folder);
    bare.push_back(Now() - t0);
    // One judgement by identity alone.
    t0 = Now();
    Identity_Refusal(folder, nullptr, Program_Folder(), paths.files.folder);
    judged.push_back(Now() - t0);
  }
  Remove_Tree(folder);
  const double g = Median(guarded), b = Median(bare), j = Median(judged);
  std::printf("  guarded round trip %s ms, bare %s ms, one identity judgement %s ms\n", Fixed(g * 1000, 2).c_str(),
              Fixed(b * 1000, 2).c_str(), Fixed(j * 1000, 2).c_str());
  table.Add({"disguise + release, judged at the rename (median of " + std::to_string(runs) + ")",
             Fixed(g * 1000, 2) + " ms", "the bare record and renames, " + Fixed(b * 1000, 2) + " ms", g / b,
             "none (the cost of the guard)", std::nullopt});
  table.Add({"one judgement by identity", Fixed(j * 1000, 2) + " ms", "the bare round trip, " + Fixed(b * 1000, 2) + " ms",
             j / b, "none", std::nullopt});
}

}  // namespace tavrin::bench

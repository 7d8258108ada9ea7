// The list's fill with every record's volume known, against the fill as it
// was before volumes were kept (the list read, one existence test per
// record), in the same run on the same 10,000 records, half of whose
// disguised folders exist. Also the one fill that learns them all.
#include <cstdio>
#include <string>
#include <vector>

#include "bench.h"
#include "core/disguise.h"
#include "core/record_file.h"
#include "core/volumes.h"
#include "shared/codepage.h"
#include "shared/handles.h"

namespace tavrin::bench {
namespace {

constexpr int kRecords = 10000;

bool Write_File(const std::wstring& file, const std::string& bytes) {
  File_Handle h(::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD put = 0;
  return h && ::WriteFile(h.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) && put == bytes.size();
}

// The fill before volumes: every record read, each disguised folder looked for.
std::vector<std::wstring> Fill_Without_Volumes(const Data_Files& files) {
  std::vector<std::wstring> out;
  if (!File_Exists(files.list)) return out;
  auto records = Read_Record_File(files.list, Disguised_Exists);
  if (!records) return out;
  for (const Record& r : *records)
    if (r.text && Path_Exists(*r.text + std::wstring(kDisguise_Suffix))) out.push_back(*r.text);
  return out;
}

}  // namespace

void Bench_Volumes(const Paths& paths, Table& table) {
  const std::wstring root = paths.work + L"\\volumes";
  ::CreateDirectoryW(root.c_str(), nullptr);
  std::string list;
  std::vector<std::wstring> records;
  for (int i = 0; i < kRecords; ++i) {
    if (i % 100 == 0) {
      wchar_t group[16];
      std::swprintf(group, 16, L"\\g%04d", i / 100);
      ::CreateDirectoryW((root + group).c_str(), nullptr);
    }
    records.push_back(Record_Path(root, i));
    if (i % 2 == 0 && !::CreateDirectoryW((records.back() + std::wstring(kDisguise_Suffix)).c_str(), nullptr)) {
      table.Note("volume fill not measured: cannot create the disguised folders");
      return;
    }
    list += "\"" + To_Cp932(records.back()).value_or("?") + "\"\r\n";
  }
  const std::wstring volumes = Volume_File(paths.files);
  const DWORD c_serial = Serial_At(L"C:\\").value_or(0);
  std::vector<double> before, known, learning;
  std::string wrong;
  const size_t shown = (kRecords + 1) / 2;
  for (int rep = 0; rep < 7; ++rep) {
    if (!Write_File(paths.files.list, list)) {
      wrong = "cannot write the list";
      break;
    }
    ::DeleteFileW(volumes.c_str());
    size_t got = 0;
    // The first fill after the update: every shown record's volume learnt and written.
    double start = Now();
    got = Listed_Folders(paths.files).size();
    learning.push_back(Now() - start);
    if (got != shown) wrong = "the learning fill gave " + std::to_string(got);
    if (Read_Volumes(paths.files).size() != shown) wrong = "the volumes of the shown records were not all learnt";
    // The records whose folders are gone known too (seen before they went):
    // each costs the fill a look at whether its volume moved.
    Volume_Map all = Read_Volumes(paths.files);
    for (const std::wstring& r : records) all.emplace(r, Volume_Place{L"C:\\", c_serial});
    if (!Write_Volumes(paths.files, all, records)) wrong = "cannot write the volume file";
    // Interleaved, so that both meet the same cache and load.
    start = Now();
    got = Fill_Without_Volumes(paths.files).size();
    before.push_back(Now() - start);
    if (got != shown) wrong = "the fill without volumes gave " + std::to_string(got);
    start = Now();
    got = Listed_Folders(paths.files).size();
    known.push_back(Now() - start);
    if (got != shown) wrong = "the fill with volumes gave " + std::to_string(got);
  }
  if (!wrong.empty()) table.Note("volume fill: " + wrong);
  const double b = Median(before);
  const double k = Median(known);
  const double l = Median(learning);
  const std::string base = "the fill without volumes " + Fixed(b * 1000, 1) + " ms";
  table.Add({"Listed_Folders with all 10000 records' volumes known (half shown)", Fixed(k * 1000, 1) + " ms", base,
             k / b, "<= 1.1x", k / b <= 1.1});
  table.Add({"Listed_Folders learning 5000 volumes (once, after the update)", Fixed(l * 1000, 1) + " ms", base, l / b,
             "(once)", std::nullopt});
  ::DeleteFileW(volumes.c_str());
  ::DeleteFileW(paths.files.list.c_str());
}

}  // namespace tavrin::bench

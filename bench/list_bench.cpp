// List scale: the main window's list load, the closing prune and the
// release's rewrite on list files of growing size, half of whose disguised
// folders exist, against one bare attribute query per record.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "bench.h"
#include "core/disguise.h"
#include "main_window/tavr_main.h"
#include "shared/codepage.h"
#include "shared/handles.h"
#include "shared/tavr_b.h"
#include "startup/closing.h"

namespace tavrin::bench {
namespace {

// Record i: a folder in a group of a hundred; the even ones exist disguised.
std::wstring Record_Path(const std::wstring& root, int i) {
  wchar_t name[64];
  std::swprintf(name, 64, L"\\g%04d\\フォルダ_%06d", i / 100, i);
  return root + name;
}

bool Make_Folders(const std::wstring& root, int count) {
  ::CreateDirectoryW(root.c_str(), nullptr);
  for (int i = 0; i < count; ++i) {
    if (i % 100 == 0) {
      wchar_t group[16];
      std::swprintf(group, 16, L"\\g%04d", i / 100);
      ::CreateDirectoryW((root + group).c_str(), nullptr);
    }
    if (i % 2 == 0) {
      const std::wstring disguised = Record_Path(root, i) + std::wstring(kDisguise_Suffix);
      if (!::CreateDirectoryW(disguised.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
  }
  return true;
}

bool Write_List(const std::wstring& list, const std::string& bytes) {
  File_Handle file(::CreateFileW(list.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD put = 0;
  return file && ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
         put == bytes.size();
}

double Time(const std::function<void()>& step) {
  const double start = Now();
  step();
  return Now() - start;
}

}  // namespace

void Bench_Lists(const Paths& paths, const std::vector<int>& sizes, Table& table) {
  if (sizes.empty()) return;
  const int largest = *std::max_element(sizes.begin(), sizes.end());
  const std::wstring root = paths.work + L"\\lists";
  const double made = Now();
  if (!Make_Folders(root, largest)) {
    table.Note("list scale not measured: cannot create the disguised folders");
    return;
  }
  std::printf("  (%d disguised folders made in %.1f s)\n", (largest + 1) / 2, Now() - made);

  // The real List_Folder, filled by the form's own load of the list.
  Tavr_Main* form = Tavr_Main::Load(paths.files);
  if (form) {
    form->On_QueryUnload = nullptr;
    form->On_End_Program = nullptr;
  } else {
    table.Note("List_Folder fill not measured: the main form does not load here");
  }
  double per_record_first[4] = {0, 0, 0, 0};
  for (const int n : sizes) {
    std::vector<std::wstring> disguised;
    std::string bytes;
    disguised.reserve(n);
    for (int i = 0; i < n; ++i) {
      const std::wstring path = Record_Path(root, i);
      disguised.push_back(path + std::wstring(kDisguise_Suffix));
      bytes += "\"" + To_Cp932(path).value_or("?") + "\"\r\n";
    }
    const std::wstring entry = Record_Path(root, n / 2);  // listed once, its folder exists
    const int reps = n >= 100000 ? 3 : 5;
    std::vector<double> floor, search, load, fill, remove, prune;
    std::string wrong;
    for (int rep = 0; rep < reps; ++rep) {
      int found = 0;
      floor.push_back(Time([&] {
        for (const auto& d : disguised) found += ::GetFileAttributesW(d.c_str()) != INVALID_FILE_ATTRIBUTES;
      }));
      if (found != (n + 1) / 2) wrong = "the floor found " + std::to_string(found) + " folders";

      // What the load's existence test is made of: a directory search by name.
      search.push_back(Time([&] {
        for (const auto& d : disguised) {
          WIN32_FIND_DATAW fd;
          Find_Handle find(::FindFirstFileExW(d.c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0));
        }
      }));

      Write_List(paths.files.list, bytes);
      std::size_t listed = 0;
      load.push_back(Time([&] { listed = Listed_Folders(paths.files).size(); }));
      if (listed != static_cast<std::size_t>((n + 1) / 2)) wrong = "Listed_Folders gave " + std::to_string(listed);

      if (form) {
        fill.push_back(Time([&] { form->Load_FolderList(); }));
        const LRESULT items = ::SendMessageW(form->List_Folder(), LB_GETCOUNT, 0, 0);
        if (items != (n + 1) / 2) wrong = "List_Folder holds " + std::to_string(items) + " items";
      }

      Rewrite_Result result{};
      remove.push_back(Time([&] { result = Remove_ListEntry(paths.files, entry); }));
      if (result != Rewrite_Result::Rewritten) wrong = "Remove_ListEntry did not rewrite";
      Write_List(paths.files.list, bytes);
      prune.push_back(Time([&] { Prune_FolderList(paths.files); }));
      if (Listed_Folders(paths.files).size() != static_cast<std::size_t>((n + 1) / 2)) wrong = "Prune_FolderList lost records";
    }
    if (!wrong.empty()) table.Note("list of " + std::to_string(n) + ": " + wrong);
    const double f = Median(floor);
    const std::string base = std::to_string(n) + " attribute queries " + Fixed(f * 1000, 1) + " ms";
    auto add = [&](const char* name, const std::vector<double>& times, int slot) {
      const double t = Median(times);
      table.Add({std::string(name) + ", " + std::to_string(n) + " records", Fixed(t * 1000, 1) + " ms", base, t / f,
                 "<= 2x", t / f <= 2.0});
      const double per = t / n;
      if (n == sizes.front()) {
        per_record_first[slot] = per;
      } else if (per_record_first[slot] > 0) {
        const double growth = per / per_record_first[slot];
        table.Add({std::string(name) + ", time per record " + std::to_string(n) + " vs " + std::to_string(sizes.front()),
                   Fixed(per * 1e6, 2) + " us", Fixed(per_record_first[slot] * 1e6, 2) + " us", growth,
                   "linear (<= 1.5x)", growth <= 1.5});
      }
    };
    add("Load_FolderList (Listed_Folders)", load, 0);
    const double s = Median(search);
    table.Add({"Load_FolderList, " + std::to_string(n) + " records, vs directory search", Fixed(Median(load) * 1000, 1) + " ms",
               std::to_string(n) + " FindFirstFileExW " + Fixed(s * 1000, 1) + " ms", Median(load) / s, "(explains)",
               std::nullopt});
    if (!fill.empty()) add("Load_FolderList filling List_Folder", fill, 3);
    add("Remove_ListEntry", remove, 1);
    if (!prune.empty()) add("Prune_FolderList", prune, 2);
  }
  if (form) {
    form->Unload();
    delete form;
  }
  ::DeleteFileW(paths.files.list.c_str());
}

}  // namespace tavrin::bench

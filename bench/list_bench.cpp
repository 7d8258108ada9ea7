// List scale: the main window's list load, the closing prune and the
// release's rewrite on list files of growing size, half of whose disguised
// folders exist, against one bare attribute query per record.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench.h"
#include "core/disguise.h"
#include "main_window/tavr_main.h"
#include "password/pass_store.h"
#include "shared/codepage.h"
#include "shared/handles.h"
#include "shared/tavr_b.h"
#include "shared/ui.h"
#include "startup/closing.h"

namespace tavrin::bench {

// Record i: a folder in a group of a hundred; the even ones exist disguised.
std::wstring Record_Path(const std::wstring& root, int i) {
  wchar_t name[64];
  // Record 250 becomes \g0002\フォルダ_000250 under the root. The path depends on i alone, so a
  // shorter list names the first records of a longer one and can share its folders.
  std::swprintf(name, 64, L"\\g%04d\\フォルダ_%06d", i / 100, i);
  return root + name;
}

bool Make_Folders(const std::wstring& root, int count, bool all) {
  // Made once for the largest list a run asks for: a smaller one is its start.
  const int last = all ? count - 1 : (count - 1) / 2 * 2;
  if (count > 0 && ::GetFileAttributesW((Record_Path(root, last) + std::wstring(kDisguise_Suffix)).c_str()) !=
                       INVALID_FILE_ATTRIBUTES)
    return true;
  ::CreateDirectoryW(root.c_str(), nullptr);
  for (int i = 0; i < count; ++i) {
    if (i % 100 == 0) {
      wchar_t group[16];
      std::swprintf(group, 16, L"\\g%04d", i / 100);
      ::CreateDirectoryW((root + group).c_str(), nullptr);
    }
    if (all || i % 2 == 0) {
      const std::wstring disguised = Record_Path(root, i) + std::wstring(kDisguise_Suffix);
      if (!::CreateDirectoryW(disguised.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
  }
  return true;
}

bool Make_Plain_Folders(const std::wstring& root, int count) {
  if (count > 0 && ::GetFileAttributesW(Record_Path(root, count - 1).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  ::CreateDirectoryW(root.c_str(), nullptr);
  for (int i = 0; i < count; ++i) {
    if (i % 100 == 0) ::CreateDirectoryW(Record_Path(root, i).substr(0, root.size() + 6).c_str(), nullptr);
    if (!::CreateDirectoryW(Record_Path(root, i).c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
      return false;
  }
  return true;
}

// CREATE_ALWAYS empties a list left by an earlier pass, so nothing of a longer one remains behind
// the new bytes. A short write counts as failure too.
bool Write_List(const std::wstring& list, const std::string& bytes) {
  File_Handle file(::CreateFileW(list.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD put = 0;
  return file && ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
         put == bytes.size();
}

std::string List_Bytes(const std::wstring& root, int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += "\"" + To_Cp932(Record_Path(root, i)).value_or("?") + "\"\r\n";
  return bytes;
}

double Time(const std::function<void()>& step) {
  const double start = Now();
  step();
  return Now() - start;
}

Plain_List::Plain_List()
    : host(::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 500, 200, nullptr, nullptr,
                             ::GetModuleHandleW(nullptr), nullptr)),
      list(host ? ::CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"",
                                    WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | LBS_NOTIFY |
                                        LBS_NOINTEGRALHEIGHT,
                                    10, 10, 481, 134, host, nullptr, ::GetModuleHandleW(nullptr), nullptr)
                : nullptr) {
  if (list) ::SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(Ui_Font()), FALSE);
}

Plain_List::~Plain_List() {
  if (host) ::DestroyWindow(host);
}

void Plain_List::Fill(const std::vector<std::wstring>& items) const {
  ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (const auto& item : items) ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  ::SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  ::InvalidateRect(list, nullptr, TRUE);
}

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
  const Plain_List plain;
  for (const int n : sizes) {
    Clean_Data_Files(paths);  // no drives file or history of another size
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
    std::vector<double> floor, search, load, fill, plain_fill, remove, prune;
    std::string wrong;
    for (int rep = 0; rep < reps; ++rep) {
      int found = 0;
      floor.push_back(Time([&] {
        for (const auto& d : disguised) found += ::GetFileAttributesW(d.c_str()) != INVALID_FILE_ATTRIBUTES;
      }));
      if (found != (n + 1) / 2) wrong = "the floor found " + std::to_string(found) + " folders";

      // What the load's existence test is made of: a directory search by name
      // (its ratio holds at every size; at 100,000 it would take minutes).
      if (n <= 10000)
        search.push_back(Time([&] {
          for (const auto& d : disguised) {
            WIN32_FIND_DATAW fd;
            Find_Handle find(::FindFirstFileExW(d.c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0));
          }
        }));

      Write_List(paths.files.list, bytes);
      std::size_t listed = 0;
      std::vector<std::wstring> items;
      load.push_back(Time([&] {
        items = Listed_Folders(paths.files);
        listed = items.size();
      }));
      if (plain.list) plain_fill.push_back(Time([&] { plain.Fill(items); }));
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
    const std::string base_range = Range_Text(Spread_Of(floor), 1000, 1, "ms");
    auto add = [&](const char* name, const std::vector<double>& times, int slot) {
      const double t = Median(times);
      table.Add({std::string(name) + ", " + std::to_string(n) + " records", Fixed(t * 1000, 1) + " ms", base, t / f,
                 "<= 2x", t / f <= 2.0},
                Range_Text(Spread_Of(times), 1000, 1, "ms"), base_range);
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
    if (!search.empty()) {
      const double s = Median(search);
      table.Add({"Load_FolderList, " + std::to_string(n) + " records, vs directory search",
                 Fixed(Median(load) * 1000, 1) + " ms", std::to_string(n) + " FindFirstFileExW " + Fixed(s * 1000, 1) + " ms",
                 Median(load) / s, "(explains)", std::nullopt});
    }
    if (!fill.empty()) add("Load_FolderList filling List_Folder", fill, 3);
    if (!fill.empty() && !plain_fill.empty()) {
      // Its own floor: the records' attribute queries and a plain list box's fill.
      const double t = Median(fill);
      const double pf = Median(plain_fill);
      std::vector<double> floors;
      for (std::size_t i = 0; i < floor.size() && i < plain_fill.size(); ++i) floors.push_back(floor[i] + plain_fill[i]);
      table.Add({"Load_FolderList filling List_Folder, " + std::to_string(n) + " records, vs its floor",
                 Fixed(t * 1000, 1) + " ms",
                 "attribute queries + plain list box fill " + Fixed((f + pf) * 1000, 1) + " ms", t / (f + pf), "<= 2x",
                 t / (f + pf) <= 2.0},
                Range_Text(Spread_Of(fill), 1000, 1, "ms"), Range_Text(Spread_Of(floors), 1000, 1, "ms"));
    }
    add("Remove_ListEntry", remove, 1);
    if (!prune.empty()) add("Prune_FolderList", prune, 2);
  }
  if (form) {
    form->Unload();
    delete form;
  }
  ::DeleteFileW(paths.files.list.c_str());
}

namespace {

std::string Ms_Range(const std::vector<double>& seconds) { return Range_Text(Spread_Of(seconds), 1000, 0, "ms"); }

// The click on 偽装の解除 with the first entry of List_Folder selected,
// up to the list holding one entry less and every window of the form
// settled; negative when it did not come within two minutes.
double Release_First(HWND main, HWND list) {
  const LRESULT count = ::SendMessageW(list, LB_GETCOUNT, 0, 0);
  // The first entry selected by a click on it, then Cmd(2) once all is at rest.
  ::PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 5));
  ::PostMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(20, 5));
  if (!Wait_Idle(main)) return -1;
  const double start = Click_Button(main, 2);
  while (Now() - start < 120) {
    DWORD_PTR now_count = 0;
    if (!::SendMessageTimeoutW(list, LB_GETCOUNT, 0, 0, SMTO_NORMAL, 120000, &now_count)) return -1;
    if (static_cast<LRESULT>(now_count) == count - 1 && Wait_Settled(main) && Wait_Settled(list)) {
      const HWND history = Child_With_Id(main, Tavr_Main::kId_List_Rireki);
      if (!history || Wait_Settled(history)) return Now() - start;
    }
  }
  return -1;
}

// One list (and history) fixture met in the real program: Enter at the gate
// up to the main window painted, and a release by click up to the lists
// refilled and redrawn, each round on files written anew. The floor is the
// attribute queries of every record and history entry and a plain list
// box's fill with what the program shows.
struct Met_Figures {
  std::vector<double> floors, checks, enters, releases;
  std::string wrong;
};
Met_Figures Meet_Lists(const Paths& paths, const std::wstring& password, const std::wstring& list_root, int records,
                       const std::wstring& history_root, int history_entries, int rounds) {
  Met_Figures m;
  const std::wstring& exe = Shipped_Exe(paths);
  std::vector<std::wstring> queried;
  for (int i = 0; i < records; ++i) queried.push_back(Record_Path(list_root, i) + std::wstring(kDisguise_Suffix));
  for (int i = 0; i < history_entries; ++i) queried.push_back(Record_Path(history_root, i));
  const std::string list_bytes = List_Bytes(list_root, records);
  const std::string history_bytes = history_entries > 0 ? List_Bytes(history_root, history_entries) : std::string();
  const Plain_List plain;
  for (int rep = 0; rep < rounds; ++rep) {
    Clean_Data_Files(paths);
    Write_List(paths.files.list, list_bytes);
    if (history_entries > 0) Write_List(paths.files.history, history_bytes);
    Learn_Drives(paths);
    int found = 0;
    const double queries = Time([&] {
      for (const auto& q : queried) found += ::GetFileAttributesW(q.c_str()) != INVALID_FILE_ATTRIBUTES;
    });
    std::vector<std::wstring> items;
    for (int i = 0; i < records; i += 2) items.push_back(Record_Path(list_root, i));
    for (int i = 0; i < history_entries; ++i) items.push_back(Record_Path(history_root, i));
    m.floors.push_back(queries + Time([&] { plain.Fill(items); }));
    m.checks.push_back(Time([&] { Check_Password(password, paths.files.pass); }));

    Opened_Main opened = Open_Main(exe, password);
    if (!opened.failure.empty()) {
      m.wrong = opened.failure;
      continue;
    }
    const HWND list = Child_With_Id(opened.main, Tavr_Main::kId_List_Folder);
    if (!list || !Wait_Settled(opened.main) || !Wait_Settled(list)) {
      m.wrong = "the main window did not settle";
      continue;
    }
    m.enters.push_back(Now() - opened.enter_start);  // Enter -> shown and painted
    const LRESULT count = ::SendMessageW(list, LB_GETCOUNT, 0, 0);
    if (count != static_cast<LRESULT>((records + 1) / 2)) m.wrong = "List_Folder holds " + std::to_string(count);
    const double release = Release_First(opened.main, list);
    if (release >= 0)
      m.releases.push_back(release);
    else
      m.wrong = "the release did not refill the list";
    opened.program.End();
    // The released folder is disguised again for the next round.
    ::MoveFileW(Record_Path(list_root, 0).c_str(), (Record_Path(list_root, 0) + std::wstring(kDisguise_Suffix)).c_str());
  }
  Clean_Data_Files(paths);
  return m;
}

}  // namespace

// The big lists as the user meets them, in the real program. The folders
// are the ones Bench_Lists made.
void Bench_Lists_As_Met(const Paths& paths, const std::vector<int>& sizes, Table& table) {
  const std::wstring password = L"ベンチ";
  const std::wstring root = paths.work + L"\\lists";
  if (!Store_Password(password, paths.files.pass)) {
    table.Note("the lists as met not measured: cannot store the password file");
    return;
  }
  for (const int n : sizes) {
    if (n < 10000) continue;
    if (!Make_Folders(root, n)) {
      table.Note("the list of " + std::to_string(n) + " as met not measured: its folders were not made");
      continue;
    }
    const Met_Figures m = Meet_Lists(paths, password, root, n, {}, 0, 3);
    if (!m.wrong.empty()) table.Note("list of " + std::to_string(n) + " as met: " + m.wrong);
    if (m.floors.empty() || m.enters.empty()) continue;
    const double floor = Median(m.floors);
    const double check = Median(m.checks);
    const double enter = Median(m.enters);
    std::vector<double> beyond;
    for (double e : m.enters) beyond.push_back(e - check);
    table.Add({"Enter -> main window shown and painted, " + std::to_string(n) + " records",
               Fixed(enter * 1000, 0) + " ms",
               "one check " + Fixed(check * 1000, 0) + " ms + fill floor " + Fixed(floor * 1000, 0) + " ms",
               enter / (check + floor), "<= 1.2x", enter <= 1.2 * (check + floor)},
              Ms_Range(m.enters), "check " + Ms_Range(m.checks) + "; floor " + Ms_Range(m.floors));
    table.Add({"the same beyond the check", Fixed((enter - check) * 1000, 0) + " ms",
               "attribute queries + plain list box fill " + Fixed(floor * 1000, 0) + " ms", (enter - check) / floor,
               "(explains)", std::nullopt},
              Ms_Range(beyond), Ms_Range(m.floors));
    if (!m.releases.empty()) {
      const double release = Median(m.releases);
      table.Add({"click on 偽装の解除 -> list refilled and redrawn, " + std::to_string(n) + " records",
                 Fixed(release * 1000, 0) + " ms",
                 "attribute queries + plain list box fill " + Fixed(floor * 1000, 0) + " ms", release / floor, "<= 1.2x",
                 release <= 1.2 * floor},
                Ms_Range(m.releases), Ms_Range(m.floors));
    }
  }
  ::DeleteFileW(paths.files.pass.c_str());
}

namespace {

// The history list's refill alone, in the real form: the first (the file
// read, decoded, judged and sorted) and the next with the file unchanged,
// against the attribute query of every entry and a plain list box's fill
// with them, taken in the same round.
void Bench_History_Refill(const Paths& paths, const std::wstring& root, int entries, Table& table) {
  Clean_Data_Files(paths);
  if (!Write_List(paths.files.history, List_Bytes(root, entries))) {
    table.Note("the history list's refill not measured: cannot write the history");
    return;
  }
  std::vector<std::wstring> items;
  for (int i = 0; i < entries; ++i) items.push_back(Record_Path(root, i));
  const Plain_List plain;
  // The list shows the entries sorted: what a sorted list box's own adds cost
  // beside the plain fill, for the reader of the floor.
  const HWND sorted_box = plain.host ? ::CreateWindowExW(0, L"LISTBOX", L"", WS_CHILD | LBS_SORT | LBS_NOINTEGRALHEIGHT, 0,
                                                         0, 100, 100, plain.host, nullptr, ::GetModuleHandleW(nullptr), nullptr)
                                     : nullptr;
  std::vector<double> floors, firsts, agains, sorted_fills;
  std::string wrong;
  for (int rep = 0; rep < 5; ++rep) {
    if (sorted_box) {
      sorted_fills.push_back(Time([&] {
        ::SendMessageW(sorted_box, WM_SETREDRAW, FALSE, 0);
        ::SendMessageW(sorted_box, LB_RESETCONTENT, 0, 0);
        for (const auto& item : items) ::SendMessageW(sorted_box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
        ::SendMessageW(sorted_box, WM_SETREDRAW, TRUE, 0);
      }));
    }
    Tavr_Main* form = Tavr_Main::Load(paths.files);
    if (!form) {
      table.Note("the history list's refill not measured: the main form does not load here");
      return;
    }
    form->On_QueryUnload = nullptr;
    form->On_End_Program = nullptr;
    int found = 0;
    const double queries = Time([&] {
      for (const auto& item : items) found += ::GetFileAttributesW(item.c_str()) != INVALID_FILE_ATTRIBUTES;
    });
    floors.push_back(queries + Time([&] { plain.Fill(items); }));
    if (found != entries) wrong = "the floor found " + std::to_string(found) + " folders";
    firsts.push_back(Time([&] { form->Load_History(); }));
    agains.push_back(Time([&] { form->Load_History(); }));
    const LRESULT shown = ::SendMessageW(form->List_Rireki(), LB_GETCOUNT, 0, 0);
    if (shown != entries) wrong = "List_Rireki holds " + std::to_string(shown) + " items";
    form->Unload();
    delete form;
  }
  Clean_Data_Files(paths);
  if (!wrong.empty()) table.Note("the history list's refill: " + wrong);
  const double floor = Median(floors);
  const std::string n = std::to_string(entries);
  const std::string base = n + " attribute queries + plain list box fill " + Fixed(floor * 1000, 1) + " ms";
  for (const auto& [name, times] : {std::pair<const char*, const std::vector<double>*>{"first", &firsts},
                                    {"again, the file unchanged", &agains}}) {
    const double t = Median(*times);
    table.Add({std::string("Load_History, ") + n + "-entry history, " + name, Fixed(t * 1000, 1) + " ms", base,
               t / floor, "<= 1.2x", t <= 1.2 * floor},
              Range_Text(Spread_Of(*times), 1000, 1, "ms"), Range_Text(Spread_Of(floors), 1000, 1, "ms"));
  }
  if (!sorted_fills.empty()) {
    const double t = Median(sorted_fills);
    table.Add({"a sorted list box's own adds of the same " + n + " entries", Fixed(t * 1000, 1) + " ms",
               "attribute queries + plain list box fill " + Fixed(floor * 1000, 1) + " ms", t / floor, "(explains)", std::nullopt},
              Range_Text(Spread_Of(sorted_fills), 1000, 1, "ms"), Range_Text(Spread_Of(floors), 1000, 1, "ms"));
  }
}

}  // namespace

// The history's refill: a list of 1,000 records beside a history of 10,000
// entries whose folders exist, met as above.
void Bench_History(const Paths& paths, Table& table) {
  constexpr int kRecords = 1000;
  constexpr int kEntries = 10000;
  const std::wstring password = L"ベンチ";
  const std::wstring list_root = paths.work + L"\\lists";
  const std::wstring history_root = paths.work + L"\\history";
  if (!Store_Password(password, paths.files.pass)) {
    table.Note("the history's refill not measured: cannot store the password file");
    return;
  }
  if (!Make_Folders(list_root, kRecords) || !Make_Plain_Folders(history_root, kEntries)) {
    table.Note("the history's refill not measured: its folders were not made");
    ::DeleteFileW(paths.files.pass.c_str());
    return;
  }
  Bench_History_Refill(paths, history_root, kEntries, table);
  const Met_Figures m = Meet_Lists(paths, password, list_root, kRecords, history_root, kEntries, 3);
  ::DeleteFileW(paths.files.pass.c_str());
  if (!m.wrong.empty()) table.Note("the history's refill: " + m.wrong);
  if (m.floors.empty() || m.enters.empty()) return;
  const double floor = Median(m.floors);
  const double check = Median(m.checks);
  const double enter = Median(m.enters);
  const std::string what = "1000 records and a history of 10000 entries";
  table.Add({"Enter -> main window shown and painted, " + what, Fixed(enter * 1000, 0) + " ms",
             "one check " + Fixed(check * 1000, 0) + " ms + queries and fill " + Fixed(floor * 1000, 0) + " ms",
             enter / (check + floor), "<= 1.2x", enter <= 1.2 * (check + floor)},
            Ms_Range(m.enters), "check " + Ms_Range(m.checks) + "; floor " + Ms_Range(m.floors));
  if (!m.releases.empty()) {
    const double release = Median(m.releases);
    table.Add({"click on 偽装の解除 -> both lists refilled and redrawn, " + what, Fixed(release * 1000, 0) + " ms",
               "11000 attribute queries + plain list box fill " + Fixed(floor * 1000, 0) + " ms", release / floor,
               "<= 1.2x", release <= 1.2 * floor},
              Ms_Range(m.releases), Ms_Range(m.floors));
  }
}

}  // namespace tavrin::bench

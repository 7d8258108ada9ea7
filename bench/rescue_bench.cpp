// Rescue search: Find_Disguised over trees of 10,000 and 100,000 folders with
// a few hundred disguised among them (half of those listed), against a bare
// walk of the same tree with the same calls (FindFirstFileExW with basic
// information and large fetch, FindNextFileW, one open search per level);
// and how soon a running walk returns once it is cancelled.
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/disguise.h"
#include "core/rescue.h"
#include "rescue_bench.h"
#include "shared/handles.h"

namespace tavrin::bench {
namespace {

constexpr int kDisguise_Every = 300;
constexpr int kFan_Out = 10;

struct Tree {
  int folders = 0;                   // below the root
  std::vector<std::wstring> hidden;  // plain paths of the disguised folders
};

// Folders made breadth first, ten to a parent, every 300th one disguised.
bool Make_Tree(const std::wstring& root, int count, Tree& tree) {
  if (!::CreateDirectoryW(root.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) return false;
  std::vector<std::wstring> made{root};
  for (std::size_t parent = 0; tree.folders < count && parent < made.size(); ++parent) {
    for (int c = 0; c < kFan_Out && tree.folders < count; ++c) {
      wchar_t name[32];
      std::swprintf(name, 32, L"\\フォルダ%d", c);
      std::wstring path = made[parent] + name;
      if (++tree.folders % kDisguise_Every == 0) {
        tree.hidden.push_back(path);
        path += std::wstring(kDisguise_Suffix);
      }
      if (!::CreateDirectoryW(path.c_str(), nullptr)) return false;
      made.push_back(std::move(path));
    }
  }
  return true;
}

// The same walk with nothing but the calls: every folder read, none looked at.
int Bare_Walk(const std::wstring& root) {
  struct Level {
    Find_Handle find;
    std::size_t length;
  };
  std::vector<Level> stack;
  std::wstring path = root;
  std::wstring pattern;
  WIN32_FIND_DATAW data{};
  int read = 0;
  auto open = [&] {
    pattern = L"\\\\?\\" + path + L"\\*";
    Find_Handle find(::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                        FIND_FIRST_EX_LARGE_FETCH));
    if (!find) return false;
    ++read;
    stack.push_back(Level{std::move(find), path.size()});
    return true;
  };
  bool have = open();
  while (!stack.empty()) {
    if (!have && !::FindNextFileW(stack.back().find.Get(), &data)) {
      stack.pop_back();
      continue;
    }
    have = false;
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
      continue;
    const std::wstring_view name(data.cFileName);
    if (name == L"." || name == L"..") continue;
    path.resize(stack.back().length);
    path += L'\\';
    path += name;
    have = open();
  }
  return read;
}

}  // namespace

void Bench_Rescue(const Paths& paths, const std::vector<int>& sizes, Table& table) {
  double per_folder_first = 0;
  int first_size = 0;
  for (const int n : sizes) {
    const std::wstring root = paths.work + L"\\rescue_" + std::to_wstring(n);
    Tree tree;
    if (!Make_Tree(root, n, tree)) {
      table.Note("rescue tree of " + std::to_string(n) + " folders could not be made");
      Remove_Tree(root);
      continue;
    }
    // Half of the disguised folders are listed already.
    std::vector<std::wstring> listed;
    for (std::size_t i = 0; i < tree.hidden.size(); i += 2) listed.push_back(tree.hidden[i]);
    const std::size_t expected = tree.hidden.size() - listed.size();
    std::vector<double> bare, search;
    std::string wrong;
    Bare_Walk(root);  // the first walk fills the caches for both
    // Two pairs at 100,000 folders: a minute and a half each, steady to a few per cent.
    const int runs = n >= 100000 ? 2 : 5;
    for (int run = 0; run < runs; ++run) {
      double start = Now();
      const int read = Bare_Walk(root);
      bare.push_back(Now() - start);
      if (read != tree.folders + 1) wrong = "the bare walk read " + std::to_string(read) + " folders";
      Rescue_Progress progress;
      start = Now();
      const Rescue_Result result = Find_Disguised({root}, listed, &progress);
      search.push_back(Now() - start);
      if (result.found.size() != expected || result.searched != static_cast<std::uint64_t>(tree.folders + 1))
        wrong = "Find_Disguised found " + std::to_string(result.found.size()) + " of " + std::to_string(expected);
    }
    if (!wrong.empty()) table.Note("rescue tree of " + std::to_string(n) + ": " + wrong);
    const double b = Median(bare), s = Median(search);
    table.Add({"Find_Disguised, " + std::to_string(n) + " folders, " + std::to_string(tree.hidden.size()) +
                   " disguised",
               Fixed(s * 1000, 1) + " ms", "bare walk " + Fixed(b * 1000, 1) + " ms", s / b, "<= 1.2x", s / b <= 1.2});
    const double per = s / (tree.folders + 1);
    if (first_size == 0) {
      first_size = n;
      per_folder_first = per;
    } else {
      const double growth = per / per_folder_first;
      table.Add({"Find_Disguised, time per folder " + std::to_string(n) + " vs " + std::to_string(first_size),
                 Fixed(per * 1e6, 2) + " us", Fixed(per_folder_first * 1e6, 2) + " us", growth, "linear (<= 1.5x)",
                 growth <= 1.5});
    }
    // Cancelling while it runs: from the request to the walk's return.
    Rescue_Progress progress;
    double returned = 0;
    std::thread walker([&] {
      Find_Disguised({root}, listed, &progress);
      returned = Now();
    });
    while (progress.searched.load() < static_cast<std::uint64_t>(tree.folders / 4)) ::Sleep(1);
    const double asked = Now();
    progress.cancel = true;
    walker.join();
    const double latency = returned - asked;
    table.Add({"Find_Disguised, cancel to return, " + std::to_string(n) + " folders", Fixed(latency * 1000, 2) + " ms",
               "a tenth of a second", latency / 0.1, "<= 100 ms", latency <= 0.1});
    Remove_Tree(root);
  }
}

}  // namespace tavrin::bench

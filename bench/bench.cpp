#include "bench.h"

#include <algorithm>
#include <cstdio>

#include "core/disguise.h"
#include "core/volumes.h"
#include "shared/handles.h"
#include "shared/text.h"

namespace tavrin::bench {

double Now() {
  // The counter's frequency is fixed while the system runs, so the first call reads it and later
  // calls reuse it.
  static const double frequency = [] {
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER t;
  ::QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / frequency;
}

// Takes a copy, so sorting leaves the caller's samples in their order. An even count averages the
// two middle values: 10, 1, 4, 2 gives (2 + 4) / 2 = 3.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

Spread Spread_Of(const std::vector<double>& values) {
  Spread s;
  if (values.empty()) return s;
  s.min = *std::min_element(values.begin(), values.end());
  s.max = *std::max_element(values.begin(), values.end());
  s.median = Median(values);
  s.n = values.size();
  return s;
}

std::string Range_Text(const Spread& spread, double scale, int decimals, const char* unit) {
  if (spread.n == 0) return "–";
  return Fixed(spread.min * scale, decimals) + "–" + Fixed(spread.max * scale, decimals) + " " + unit + ", N " +
         std::to_string(spread.n);
}

std::string Narrow(const std::wstring& text) { return To_Utf8(text).value_or("?"); }

std::string Fixed(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%.*f", decimals, value);
  return buffer;
}

void Remove_Tree(const std::wstring& path) {
  const DWORD attrs = ::GetFileAttributesW(path.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return;
  // DeleteFileW refuses a read-only file, hence the attributes are reset first.
  if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(path.c_str());
    return;
  }
  WIN32_FIND_DATAW fd;
  Find_Handle find(::FindFirstFileW((path + L"\\*").c_str(), &fd));
  if (find) {
    do {
      const std::wstring name = fd.cFileName;
      if (name != L"." && name != L"..") Remove_Tree(path + L"\\" + name);
    } while (::FindNextFileW(find.Get(), &fd));
  }
  // An open search can keep its folder from being removed, so it is closed first.
  find.Reset();
  ::RemoveDirectoryW(path.c_str());
}

void Clean_Data_Files(const Paths& paths) {
  const Data_Files& f = paths.files;
  for (const std::wstring& file : {f.list, f.list_temp, f.history, Volume_File(f), Volume_Temp_File(f)}) {
    ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(file.c_str());
  }
}

void Learn_Drives(const Paths& paths) { (void)Listed_Folders(paths.files); }

void Table::Add(Row row) { Add(std::move(row), {}, {}); }

void Table::Add(Row row, std::string spread, std::string baseline_spread) {
  std::printf("  %-44s %-22s [%s] vs %-34s [%s] ratio %-8s target %-16s %s\n", row.what.c_str(), row.figure.c_str(),
              spread.empty() ? "-" : spread.c_str(), row.baseline.c_str(),
              baseline_spread.empty() ? "-" : baseline_spread.c_str(), Fixed(row.ratio, 2).c_str(), row.target.c_str(),
              !row.met ? "-" : *row.met ? "met" : "MISSED");
  std::fflush(stdout);
  rows_.push_back({std::move(row), std::move(spread), std::move(baseline_spread)});
}

void Table::Note(const std::string& text) {
  std::printf("  note: %s\n", text.c_str());
  std::fflush(stdout);
  notes_.push_back(text);
}

void Table::Print() const {
  if (!heading_.empty()) std::printf("\n%s\n", heading_.c_str());
  std::printf(
      "\n| figure | measured (median) | its range, N | compared with (median) | its range, N | ratio | target | |\n"
      "|---|---|---|---|---|---|---|---|\n");
  for (const auto& [r, spread, baseline_spread] : rows_)
    std::printf("| %s | %s | %s | %s | %s | %s | %s | %s |\n", r.what.c_str(), r.figure.c_str(),
                spread.empty() ? "–" : spread.c_str(), r.baseline.c_str(),
                baseline_spread.empty() ? "–" : baseline_spread.c_str(), Fixed(r.ratio, 2).c_str(), r.target.c_str(),
                !r.met ? "–" : *r.met ? "met" : "**missed**");
  for (const auto& n : notes_) std::printf("\n- %s", n.c_str());
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace tavrin::bench

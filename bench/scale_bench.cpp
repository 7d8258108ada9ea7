// Display scale: what drawing the windows for every dpi costs. The exe and
// its start to the password gate at 96 dpi against the program built before
// it (--baseline), and the start to the gate at 144 dpi against 96 dpi. The
// dpi is the user's LogPixels, which Wine reads at every process start; it
// is set back to what it was at the end.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "bench.h"
#include "shared/handles.h"
#include "skin/frame.h"
#include "skin/scaled_pictures.h"

namespace tavrin::bench {

namespace {

constexpr const wchar_t* kDesktop_Key = L"Control Panel\\Desktop";
constexpr const wchar_t* kLog_Pixels = L"LogPixels";

std::optional<DWORD> Read_Log_Pixels() {
  DWORD value = 0, size = sizeof(value), type = 0;
  if (::RegGetValueW(HKEY_CURRENT_USER, kDesktop_Key, kLog_Pixels, RRF_RT_REG_DWORD, &type, &value, &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  return value;
}

bool Write_Log_Pixels(DWORD dpi) {
  return ::RegSetKeyValueW(HKEY_CURRENT_USER, kDesktop_Key, kLog_Pixels, REG_DWORD, &dpi, sizeof(dpi)) ==
         ERROR_SUCCESS;
}

// Puts the user's LogPixels back as it was (or removes it) when it goes.
class Log_Pixels_Restore {
 public:
  Log_Pixels_Restore() : saved_(Read_Log_Pixels()) {}
  ~Log_Pixels_Restore() {
    if (saved_)
      Write_Log_Pixels(*saved_);
    else
      ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kDesktop_Key, kLog_Pixels);
  }
  Log_Pixels_Restore(const Log_Pixels_Restore&) = delete;
  Log_Pixels_Restore& operator=(const Log_Pixels_Restore&) = delete;

 private:
  std::optional<DWORD> saved_;
};

std::optional<double> File_Bytes(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  return static_cast<double>((static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

// Median seconds of `make` (a picture made and freed) over `runs`.
template <class Make>
double Median_Of(int runs, const Make& make) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const double start = Now();
    Unique_Bitmap made(make());
    times.push_back(Now() - start);
  }
  return Median(times);
}

// The 32-pixel picture stretched to `size` with smoothing, as icons were
// shown away from 96 dpi before they were drawn for it.
HBITMAP Stretched(HBITMAP source, int size) {
  Window_Dc screen(nullptr);
  HBITMAP made = ::CreateCompatibleBitmap(screen.Get(), size, size);
  Memory_Dc to(::CreateCompatibleDC(screen.Get()));
  Memory_Dc from(::CreateCompatibleDC(screen.Get()));
  if (made && to && from) {
    Selected_Object to_sel(to.Get(), made);
    Selected_Object from_sel(from.Get(), source);
    ::SetStretchBltMode(to.Get(), HALFTONE);
    ::StretchBlt(to.Get(), 0, 0, size, size, from.Get(), 0, 0, 32, 32, SRCCOPY);
  }
  return made;
}

// Median start-up to the gate of `a` and `b`, interleaved, each launch at
// the dpi its side names; the median of the per-pair ratios a / b.
struct Pair_Figures {
  double a = 0, b = 0, ratio = 0;
  std::string failure;
};
Pair_Figures Interleaved(const std::wstring& exe_a, DWORD dpi_a, const std::wstring& exe_b, DWORD dpi_b, int runs) {
  const wchar_t* gate = L"Tavrin.PassToch";
  Pair_Figures out;
  std::vector<double> a, b, ratios;
  for (int i = -2; i < runs; ++i) {  // two warm-up pairs
    Write_Log_Pixels(dpi_a);
    Launched la = Launch_Until_Visible(exe_a, L"", gate);
    la.End();
    Write_Log_Pixels(dpi_b);
    Launched lb = Launch_Until_Visible(exe_b, L"", gate);
    lb.End();
    if (!la.failure.empty() || !lb.failure.empty()) {
      out.failure = la.failure + lb.failure;
      return out;
    }
    if (i < 0) continue;
    a.push_back(la.seconds);
    b.push_back(lb.seconds);
    ratios.push_back(la.seconds / lb.seconds);
  }
  out.a = Median(a);
  out.b = Median(b);
  out.ratio = Median(ratios);
  return out;
}

}  // namespace

void Bench_Scale(const Paths& paths, int runs, Table& table) {
  const std::wstring& program = Shipped_Exe(paths);
  Log_Pixels_Restore restore;
  if (!paths.baseline_exe.empty()) {
    const auto now = File_Bytes(program);
    const auto before = File_Bytes(paths.baseline_exe);
    if (now && before) {
      const double r = *now / *before;
      table.Add({"size of Tavrin.exe drawing for every dpi", Fixed(*now / 1024, 0) + " KiB",
                 "the build before it " + Fixed(*before / 1024, 0) + " KiB", r, "<= 1.05x", r <= 1.05});
    }
    const Pair_Figures at_96 = Interleaved(program, 96, paths.baseline_exe, 96, runs);
    if (at_96.failure.empty()) {
      table.Add({"start-up to gate shown at 96 dpi (median of " + std::to_string(runs) + ")",
                 Fixed(at_96.a * 1000, 1) + " ms", "the build before it " + Fixed(at_96.b * 1000, 1) + " ms",
                 at_96.ratio, "<= 1.05x", at_96.ratio <= 1.05});
    } else {
      table.Note("start-up at 96 dpi against the earlier build not measured: " + at_96.failure);
    }
  } else {
    table.Note("exe size and start-up at 96 dpi against the earlier build not measured: no --baseline program");
  }
  const Pair_Figures at_144 = Interleaved(program, 144, program, 96, runs);
  if (at_144.failure.empty()) {
    table.Add({"start-up to gate shown at 144 dpi (median of " + std::to_string(runs) + ")",
               Fixed(at_144.a * 1000, 1) + " ms", "the same at 96 dpi " + Fixed(at_144.b * 1000, 1) + " ms",
               at_144.ratio, "(explains)", std::nullopt});
  } else {
    table.Note("start-up at 144 dpi not measured: " + at_144.failure);
  }
  // A message icon drawn for 288 dpi at its first showing (the question
  // mark, the most strokes), against stretching the 32-pixel picture.
  const double drawn = Median_Of(runs, [] { return Draw_Scaled_Picture(Skin_Picture::Icon_Question, 288); });
  const HBITMAP source = Skin_Bitmap(Skin_Picture::Icon_Question);
  const double stretched = Median_Of(runs, [source] { return Stretched(source, 96); });
  if (source && stretched > 0)
    table.Add({"message icon drawn for 288 dpi, 96 x 96 (median of " + std::to_string(runs) + ")",
               Fixed(drawn * 1000, 1) + " ms", "the 32-pixel icon stretched to it " + Fixed(stretched * 1000, 2) + " ms",
               drawn / stretched, "(explains; once per kind and dpi)", std::nullopt});
}

}  // namespace tavrin::bench

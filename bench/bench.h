// Shared pieces of the benchmarks: clock, medians, the result table.
#pragma once
#include "shared/data_files.h"
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::bench {

// Seconds on the performance counter.
double Now();
double Median(std::vector<double> values);

// The spread of a figure's samples: least, median, most and how many.
struct Spread {
  double min = 0, median = 0, max = 0;
  std::size_t n = 0;
};
Spread Spread_Of(const std::vector<double>& values);
// "230.1–260.2 ms, N 21": the samples' range, `scale` times each (1000 for
// seconds shown in ms), `decimals` after the point.
std::string Range_Text(const Spread& spread, double scale, int decimals, const char* unit);

// One line of the result table: a figure, what it is compared with, the
// ratio, and the target it is held against.
struct Row {
  std::string what;
  std::string figure;
  std::string baseline;  // what the ratio divides by, with its figure
  double ratio = 0;
  std::string target;
  std::optional<bool> met;  // nothing: no target, or not measurable here
};

class Table {
 public:
  void Add(Row row);
  // The row with the ranges of its figure and of its baseline (Range_Text).
  void Add(Row row, std::string spread, std::string baseline_spread = {});
  // The commit and machine the run is on, printed above the Markdown table.
  void Set_Heading(std::string heading) { heading_ = std::move(heading); }
  void Note(const std::string& text);  // a line printed under the table
  void Print() const;                  // plain text and a Markdown copy

 private:
  struct Entry {
    Row row;
    std::string spread;           // the figure's range and sample count ("" for one figure)
    std::string baseline_spread;  // the same for what it is compared with
  };
  std::vector<Entry> rows_;
  std::vector<std::string> notes_;
  std::string heading_;
};

// Where the bench finds the programs it measures (set from the command line).
struct Paths {
  std::wstring tavrin_exe;   // the program as built
  std::wstring release_exe;  // dist/Tavrin.exe when the release target ran
  std::wstring minimal_exe;  // bench_minimal.exe
  std::wstring floor_exe;    // bench_floor.exe: the manifest and one text box
  std::wstring baseline_exe; // an earlier build of the program, to compare with (optional)
  std::wstring bench_exe;    // this program (for samples taken in a fresh process)
  std::wstring work;         // a scratch folder on drive C
  Data_Files files;          // the program's files in the user's data folder
};

// A clean fixture: the list, the history and the drives file (with their
// temporary files) gone from the data folder, the password file kept.
void Clean_Data_Files(const Paths& paths);
// The drives file of the list just written, as the program's first fill of
// it leaves it: what every later start of a user finds beside the list.
void Learn_Drives(const Paths& paths);

std::string Narrow(const std::wstring& text);  // UTF-8, for printing
std::string Fixed(double value, int decimals);
// Deletes a file or a whole folder tree.
void Remove_Tree(const std::wstring& path);


// A process started and watched until a visible top-level window of class
// `window_class` belongs to it.
struct Launched {
  PROCESS_INFORMATION process{};
  HWND window = nullptr;
  double seconds = 0;  // from just before CreateProcess to the window visible
  std::string failure;  // empty when the window appeared
  Launched() = default;
  ~Launched();
  Launched(const Launched&) = delete;
  Launched& operator=(const Launched&) = delete;
  Launched(Launched&& other) noexcept;
  // Ends the process (if still running) and waits until it is gone.
  void End();
};
Launched Launch_Until_Visible(const std::wstring& exe, const std::wstring& arguments, const wchar_t* window_class,
                              double timeout_seconds = 30);

// The real program started and answered at its gate as a user would (the
// password typed, then Enter), up to its main window on screen.
struct Opened_Main {
  Launched program;
  HWND main = nullptr;
  double enter_start = 0;    // Now() when Enter was posted
  double enter_seconds = 0;  // Enter posted -> main window visible
  std::string failure;
};
Opened_Main Open_Main(const std::wstring& exe, const std::wstring& password);
// Waits until the gate `gate` shows is painted and at rest, puts the password
// in its box and posts Enter to it; returns Now() at the Enter (negative,
// with `failure` set, when the gate was not ready).
double Answer_Gate(const Launched& gate, const std::wstring& password, std::string& failure);
// A visible top-level window of `window_class` of process `pid`, other than `except`.
HWND Visible_Window_Of(DWORD pid, const wchar_t* window_class, HWND except = nullptr);
// A click on button `id` of `form` as the mouse makes it: the pointer comes
// over the button (its hover face drawn), then a press and a release.
// Returns Now() at the press (negative: no such button).
double Click_Button(HWND form, int id);
HWND Child_With_Id(HWND parent, int id);
// Waits until the thread of `window` has handled everything before (and
// repainted `window`); false after `timeout_seconds`.
bool Wait_Settled(HWND window, double timeout_seconds = 60);
// Settled, a pause as a person's, settled again: shown and idle.
bool Wait_Idle(HWND window, double pause_seconds = 0.3);

// The exe the user gets: the stripped release file when it was made.
const std::wstring& Shipped_Exe(const Paths& paths);

// CPU seconds that Linux counts for the processes behind one Wine session
// (read through the Z: drive from /proc): the Wine process of the exe named
// `exe_name` in this prefix, this prefix's wineserver and this display's X
// server. Negative figures: not found.
struct Session_Cpu {
  double program = -1;
  double wineserver = -1;
  double x_server = -1;
  double Total() const { return program + wineserver + x_server; }
  bool Complete() const { return program >= 0 && wineserver >= 0 && x_server >= 0; }
};
Session_Cpu Read_Session_Cpu(const std::wstring& exe_name);

// Child modes of tavrin_bench itself: one fresh process for one sample.
// Returns the exit code, or nothing when `mode` is no child mode.
std::optional<int> Run_Child_Mode(const std::wstring& mode);

std::string Read_All(const std::wstring& path);
// The DLL names in a PE32+ image's import and delay-import tables; nothing
// when the bytes are no such image.
std::optional<std::vector<std::string>> Imported_Dlls(const std::string& image);

// The lists' fixtures: record i of a list under `root` is a folder in a group
// of a hundred; the even ones exist disguised (every one with `all`). The
// folders are made once, for the largest count asked.
std::wstring Record_Path(const std::wstring& root, int i);
bool Make_Folders(const std::wstring& root, int count, bool all = false);
// Records 0..count-1 under `root` as plain folders (a history's entries).
bool Make_Plain_Folders(const std::wstring& root, int count);
// The list (or history) file of records 0..count-1, as the program writes it.
std::string List_Bytes(const std::wstring& root, int count);
bool Write_List(const std::wstring& list, const std::string& bytes);
double Time(const std::function<void()>& step);
// A plain list box like List_Folder (same styles and font), on a hidden
// window of its own: the floor of the list's fill.
struct Plain_List {
  HWND host;
  HWND list;
  Plain_List();
  ~Plain_List();
  Plain_List(const Plain_List&) = delete;
  Plain_List& operator=(const Plain_List&) = delete;
  void Fill(const std::vector<std::wstring>& items) const;
};

// Sections; each adds its rows (or a note saying why it could not run).
void Bench_Startup(const Paths& paths, int runs, Table& table);
void Bench_Lists(const Paths& paths, const std::vector<int>& sizes, Table& table);
void Bench_Lists_As_Met(const Paths& paths, const std::vector<int>& sizes, Table& table);
void Bench_Footprint(const Paths& paths, Table& table);
void Bench_Password(const Paths& paths, Table& table);
void Bench_Idle(const Paths& paths, Table& table);
void Bench_Session(const Paths& paths, int runs, const std::vector<int>& sizes, Table& table);  // Enter, the exit
void Bench_Scale(const Paths& paths, int runs, Table& table);    // exe size and start-up at 96 and 144 dpi
void Bench_History(const Paths& paths, Table& table);  // the history's refill, 10,000 entries
void Bench_Release_All(const Paths& paths, const std::vector<int>& sizes, Table& table);
void Bench_Volumes(const Paths& paths, Table& table);  // the list's fill with volumes known

}  // namespace tavrin::bench

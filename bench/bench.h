// Shared pieces of the benchmarks: clock, medians, the result table.
#pragma once
#include "shared/data_files.h"
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace tavrin::bench {

// Seconds on the performance counter.
double Now();
double Median(std::vector<double> values);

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
  void Note(const std::string& text);  // a line printed under the table
  void Print() const;                  // plain text and a Markdown copy

 private:
  std::vector<Row> rows_;
  std::vector<std::string> notes_;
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
// A click on button `id` of `form` as the mouse makes it: the pointer comes
// over the button, a move, a press and a release.
void Click_Button(HWND form, int id);
HWND Child_With_Id(HWND parent, int id);
// Waits until the thread of `window` has handled everything before (and
// repainted `window`); false after `timeout_seconds`.
bool Wait_Settled(HWND window, double timeout_seconds = 60);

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

// Sections; each adds its rows (or a note saying why it could not run).
void Bench_Startup(const Paths& paths, int runs, Table& table);
void Bench_Lists(const Paths& paths, const std::vector<int>& sizes, Table& table);
void Bench_Lists_As_Met(const Paths& paths, const std::vector<int>& sizes, Table& table);
void Bench_Footprint(const Paths& paths, Table& table);
void Bench_Password(const Paths& paths, Table& table);
void Bench_Idle(const Paths& paths, Table& table);
void Bench_Session(const Paths& paths, int runs, Table& table);  // Enter -> main window, the exit
void Bench_Scale(const Paths& paths, int runs, Table& table);    // exe size and start-up at 96 and 144 dpi
void Bench_Volumes(const Paths& paths, Table& table);  // the list's fill with volumes known

}  // namespace tavrin::bench

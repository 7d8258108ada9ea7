// Helpers for tests that run against the real file system of the Wine
// prefix and real windows receiving real messages.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "shared/data_files.h"

namespace tavrin::test {

// A fresh folder under C:\tavrin_test, removed with all its content at the end.
class Temp_Folder {
 public:
  Temp_Folder();
  ~Temp_Folder();
  Temp_Folder(const Temp_Folder&) = delete;
  Temp_Folder& operator=(const Temp_Folder&) = delete;
  const std::wstring& Path() const { return path_; }
  // Creates (nested) folder `name` inside and returns its full path.
  std::wstring Make(const std::wstring& name) const;

 private:
  std::wstring path_;
};

// Deletes a file or a folder tree, clearing attributes first.
void Remove_Tree(const std::wstring& path);
bool Exists(const std::wstring& path);  // any entry, any attributes
std::string Read_Bytes(const std::wstring& path);  // empty when missing
bool Has_File(const std::wstring& path);
void Write_Bytes(const std::wstring& path, const std::string& bytes);
void Delete_File(const std::wstring& path);
// The code page 932 bytes of a wide text (the tests' own strict conversion).
std::string Cp932(const std::wstring& text);
// A record line as the list and history files hold it: "path" CR LF.
std::string Record_Line(const std::wstring& path);

// The short (8.3) name the file system gives `path`, as a full path.
std::wstring Short_Path(const std::wstring& path);

// The program's files for this test program: a throwaway data folder of its
// own (C:\tavrin_test\data_<pid>), so that no user's files are touched and
// test programs can run side by side. Made at first use, removed at exit.
const Data_Files& Test_Files();
// Removes the list, its temporary file, the history, the password file
// (and its temporary file) and the volume file of Test_Files(); the folder
// stays.
void Clear_Program_Files();

// A second process holding `path` (a file or a folder) open without sharing,
// as a scanner or an indexer does: for `hold_ms` milliseconds from the moment
// it has the path open, then it lets go by itself; for ever (until this
// object goes) with INFINITE. `share` is what it lets others still do (0:
// nothing). The constructor returns once the hold stands;
// Holding() is false when the second process could not open the path.
class Second_Process_Hold {
 public:
  explicit Second_Process_Hold(const std::wstring& path, DWORD hold_ms = INFINITE, DWORD share = 0);
  ~Second_Process_Hold();
  Second_Process_Hold(const Second_Process_Hold&) = delete;
  Second_Process_Hold& operator=(const Second_Process_Hold&) = delete;
  bool Holding() const { return holding_; }
  // Waits until the second process has let go and ended; true when it did.
  bool Wait_Released(DWORD timeout_ms = 10000);

 private:
  HANDLE process_ = nullptr;
  bool holding_ = false;
};

// The Unix path Wine gives a Windows path; empty off Wine.
std::wstring Unix_Name(const std::wstring& path);

// Waits up to five seconds for a condition that another process brings about.
bool Wait_For(const std::function<bool()>& done);
// After the link of drive `root` ("M:\") onto the folder `target` was
// removed: waits until this process no longer sees the drive either. Wine
// keeps each process's drive roots (device and inode) for up to a second;
// meanwhile `target`, and a new folder that takes the inode of a deleted
// `target`, are still shown through the removed letter, and with another
// volume serial (none): the final paths and identities that the guard and
// the rename's check compare would change under the next test's feet.
bool Wait_Drive_Gone(const std::wstring& root, const std::wstring& target);
// Runs a program of the Unix side (Wine starts such a file as it is); its
// end is not waited for, since Wine cannot tell it.
bool Run_Unix(const std::wstring& command_line);

// A symbolic link at `link` to the folder `target`, removed again at the end
// (declare it after the Temp_Folder it stands in, so that it goes first).
// Wine's CreateSymbolicLinkW makes nothing, so under Wine it is made on the
// Unix side, which Wine presents as a folder with the reparse-point
// attribute that every path call follows, as Windows follows a junction.
class Folder_Link {
 public:
  Folder_Link(std::wstring link, const std::wstring& target);
  ~Folder_Link();
  Folder_Link(const Folder_Link&) = delete;
  Folder_Link& operator=(const Folder_Link&) = delete;
  bool Made() const { return made_; }

 private:
  std::wstring link_;
  std::wstring unix_link_;
  bool made_ = false;
};

// Dispatches every pending message of this thread.
void Pump_Messages();
// Pumps messages until `done` holds or `timeout_ms` passes; returns `done()`.
bool Pump_Until(const std::function<bool()>& done, DWORD timeout_ms = 5000);

// Runs `action` once, from inside whatever message loop runs on this thread
// (a modal one included), as soon as a visible top-level window of this
// process with class `window_class` exists. The action gets that window.
// Returns a handle that must stay alive until the action has run.
class Window_Watch {
 public:
  Window_Watch(std::wstring window_class, std::function<void(HWND)> action);
  ~Window_Watch();
  Window_Watch(const Window_Watch&) = delete;
  Window_Watch& operator=(const Window_Watch&) = delete;
  bool Fired() const { return fired_; }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
  std::wstring class_;
  std::function<void(HWND)> action_;
  UINT_PTR timer_ = 0;
  bool fired_ = false;
};
// Finds a visible top-level window of this process with that class.
HWND Find_Own_Window(const std::wstring& window_class);

// Key press and release posted to a window, as the keyboard would send them.
void Post_Key(HWND target, UINT vk);
// Left-button press and release at client point x, y of `target`.
void Post_Click(HWND target, int x, int y, UINT down = WM_LBUTTONDOWN, UINT up = WM_LBUTTONUP);

// Puts `replacement` into the test program's own import slot of `function`
// from `module` while it lives, so that the program's calls of that function
// reach the replacement; the slot gets its original back at the end.
class Import_Hook {
 public:
  Import_Hook(const char* module, const char* function, void* replacement);
  ~Import_Hook();
  Import_Hook(const Import_Hook&) = delete;
  Import_Hook& operator=(const Import_Hook&) = delete;
  bool Hooked() const { return slot_ != nullptr; }
  void* Original() const { return original_; }

 private:
  void** slot_ = nullptr;
  void* original_ = nullptr;
};

// A window rendered into a 32-bit top-down DIB with WM_PRINT / WM_PRINTCLIENT.
class Capture {
 public:
  explicit Capture(HWND window);
  int Width() const { return width_; }
  int Height() const { return height_; }
  COLORREF Pixel(int x, int y) const;  // RGB()
  bool Save_Bmp(const std::wstring& path) const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<unsigned int> bits_;
};

// The path in environment variable `name` as the Windows side sees it (a
// Unix path maps to drive Z); empty when the variable is not set.
std::wstring Env_Windows_Path(const char* name);
// The program under test: $TAVRIN_EXE.
inline std::wstring Program_Exe() { return Env_Windows_Path("TAVRIN_EXE"); }

// Where a screenshot named `name` goes: into $TAVRIN_ARTIFACTS (a Unix path
// reaches the Windows side through Z:), or empty when that is not set.
std::wstring Artifact_Path(const wchar_t* name);

// Client rectangle of `child` in the coordinates of `ancestor`'s client area.
RECT Rect_In(HWND child, HWND ancestor);

}  // namespace tavrin::test

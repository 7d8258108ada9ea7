#include "support/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>

#include "shared/codepage.h"
#include "shared/handles.h"
#include "shared/path_form.h"
#include "shared/tavr_b.h"

namespace tavrin::test {

namespace {
std::atomic<unsigned> g_counter{0};
}

Temp_Folder::Temp_Folder() {
  ::CreateDirectoryW(L"C:\\tavrin_test", nullptr);
  path_ = L"C:\\tavrin_test\\t" + std::to_wstring(::GetCurrentProcessId()) + L"_" + std::to_wstring(++g_counter);
  // A process id can come round again, so a folder left by an earlier run may have this very name.
  Remove_Tree(path_);
  ::CreateDirectoryW(path_.c_str(), nullptr);
}

Temp_Folder::~Temp_Folder() { Remove_Tree(path_); }

// Creates every level in turn: "a\b" makes path_\a, then path_\a\b. A level that is already there
// makes CreateDirectoryW fail, which does no harm. Returns the full path of the deepest one.
std::wstring Temp_Folder::Make(const std::wstring& name) const {
  std::wstring full = path_;
  size_t start = 0;
  for (;;) {
    const size_t slash = name.find(L'\\', start);
    full = path_ + L"\\" + name.substr(0, slash);
    ::CreateDirectoryW(full.c_str(), nullptr);
    if (slash == std::wstring::npos) break;
    start = slash + 1;
  }
  return full;
}

namespace {

// True when the folder at `path` is reached through a link (a junction, a
// symbolic link, or under Wine a Unix symbolic link, which shows as a plain
// folder): what it opens is not the entry of that name in its parent. Also
// true when that cannot be told.
bool Reached_Through_Link(const std::wstring& path, DWORD attrs) {
  if (attrs & FILE_ATTRIBUTE_REPARSE_POINT) return true;
  const std::wstring parent = Parent_Of(path);
  if (parent.empty()) return false;  // a drive root
  const std::optional<std::wstring> self = Final_Path(path);
  const std::optional<std::wstring> above = Final_Path(parent);
  if (!self || !above) return true;
  std::wstring expected = *above;
  if (expected.back() != L'\\') expected += L'\\';
  return !Same_Path_Text(*self, expected + Last_Level(path));
}

}  // namespace

void Remove_Tree(const std::wstring& path) {
  const DWORD attrs = ::GetFileAttributesW(path.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return;
  if ((attrs & FILE_ATTRIBUTE_DIRECTORY) && Reached_Through_Link(path, attrs)) {
    // Never into a link: emptying it would empty the folder it leads to
    // (the prefix's drive C, the data folder, the Unix home). The link
    // itself goes where the system removes links; a Unix one stays for the
    // test that made it.
    ::RemoveDirectoryW(path.c_str());
    return;
  }
  ::SetFileAttributesW(path.c_str(), attrs & FILE_ATTRIBUTE_DIRECTORY ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL);
  if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
    ::DeleteFileW(path.c_str());
    return;
  }
  WIN32_FIND_DATAW fd;
  Find_Handle find(::FindFirstFileW((path + L"\\*").c_str(), &fd));
  if (find) {
    do {
      const std::wstring name = fd.cFileName;
      if (name == L"." || name == L"..") continue;
      Remove_Tree(path + L"\\" + name);
    } while (::FindNextFileW(find.Get(), &fd));
  }
  find.Reset();
  ::RemoveDirectoryW(path.c_str());
}

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool Has_File(const std::wstring& path) {
  const DWORD attrs = ::GetFileAttributesW(path.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

// Shares everything, so a file that others have open for writing can still be read if they allow
// reading. A file that cannot be opened gives the same empty string as an empty one.
std::string Read_Bytes(const std::wstring& path) {
  File_Handle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return std::string();
  std::string out;
  char buf[65536];
  DWORD got = 0;
  while (::ReadFile(file.Get(), buf, sizeof(buf), &got, nullptr) && got > 0) out.append(buf, got);
  return out;
}

// Replaces the whole content. The attributes are reset first because CREATE_ALWAYS is refused on a
// read-only, hidden or system file. A failure is not reported.
void Write_Bytes(const std::wstring& path, const std::string& bytes) {
  ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  File_Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  DWORD put = 0;
  if (file && !bytes.empty()) ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
}

void Delete_File(const std::wstring& path) {
  ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  ::DeleteFileW(path.c_str());
}

std::string Cp932(const std::wstring& text) {
  // Not the program's own conversion: the tests check that one against this.
  if (text.empty()) return std::string();
  BOOL lost = FALSE;
  // Without best-fit mapping, a character missing from the code page sets `lost` instead of
  // turning into a lookalike. The first call only measures; the second fills the string.
  const int n = ::WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                      nullptr, &lost);
  // A text no real conversion gives, so a comparison with it fails and shows the reason.
  if (n <= 0 || lost) return std::string("<not in code page 932>");
  std::string out(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                        nullptr);
  return out;
}

// The path C:\a gives 8 bytes: two quotes, four characters and the line end.
std::string Record_Line(const std::wstring& path) { return "\"" + Cp932(path) + "\"\r\n"; }

std::wstring Short_Path(const std::wstring& path) {
  wchar_t buf[MAX_PATH * 4] = {};
  const DWORD n = ::GetShortPathNameW(path.c_str(), buf, MAX_PATH * 4);
  return n ? std::wstring(buf, n) : std::wstring();
}

namespace {
// One folder per process, emptied when made and removed at the process's end by the static in
// Test_Files.
struct Test_Data_Folder {
  Data_Files files;
  Test_Data_Folder() {
    ::CreateDirectoryW(L"C:\\tavrin_test", nullptr);
    files = Data_Files_In(L"C:\\tavrin_test\\data_" + std::to_wstring(::GetCurrentProcessId()));
    Remove_Tree(files.folder);
    ::CreateDirectoryW(files.folder.c_str(), nullptr);
  }
  ~Test_Data_Folder() { Remove_Tree(files.folder); }
};
}  // namespace

const Data_Files& Test_Files() {
  static Test_Data_Folder folder;
  return folder.files;
}

// Removes the files but leaves the folder, so the paths from Test_Files stay usable between tests.
void Clear_Program_Files() {
  const Data_Files& f = Test_Files();
  for (const std::wstring* file : {&f.list, &f.list_temp, &f.history, &f.pass, &f.pass_temp}) Remove_Tree(*file);
  // The volumes of the listed folders, kept beside the list.
  for (const wchar_t* name : {L"5_TavrVL.dat", L"5_TavrVL.tmp"}) Remove_Tree(f.folder + L"\\" + name);
}

void Pump_Messages() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

// Returns true as soon as `done` holds. The wait wakes for a new message or after 10 ms, so a
// condition that no message announces is noticed too. After the deadline `done` gets one last
// look.
bool Pump_Until(const std::function<bool()>& done, DWORD timeout_ms) {
  const ULONGLONG end = ::GetTickCount64() + timeout_ms;
  while (!done()) {
    if (::GetTickCount64() > end) return done();
    Pump_Messages();
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}

namespace {

struct Find_Args {
  const std::wstring* window_class;
  HWND found;
};

// Returning FALSE ends the enumeration, so the first visible window of the class wins. The
// comparison is case-sensitive.
BOOL CALLBACK Find_One(HWND hwnd, LPARAM lp) {
  auto* args = reinterpret_cast<Find_Args*>(lp);
  wchar_t name[128] = {};
  ::GetClassNameW(hwnd, name, 128);
  if (*args->window_class == name && ::IsWindowVisible(hwnd)) {
    args->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

// A timer callback is given only the timer's id, so this map leads from the id back to the watch.
std::map<UINT_PTR, Window_Watch*>& Watches() {
  static std::map<UINT_PTR, Window_Watch*> watches;
  return watches;
}

}  // namespace

// Sees only top-level windows of the calling thread; null when none is visible.
HWND Find_Own_Window(const std::wstring& window_class) {
  Find_Args args{&window_class, nullptr};
  ::EnumThreadWindows(::GetCurrentThreadId(), &Find_One, reinterpret_cast<LPARAM>(&args));
  return args.found;
}

// The timer ticks only while this thread handles messages. A modal dialog's own loop does that
// too, so the action can run while the test is blocked inside the dialog.
Window_Watch::Window_Watch(std::wstring window_class, std::function<void(HWND)> action)
    : class_(std::move(window_class)), action_(std::move(action)) {
  timer_ = ::SetTimer(nullptr, 0, 10, &Window_Watch::Tick);
  Watches()[timer_] = this;
}

Window_Watch::~Window_Watch() {
  // Zero once the watch has fired. Tick has then removed the entry already.
  if (timer_) {
    ::KillTimer(nullptr, timer_);
    Watches().erase(timer_);
  }
}

void CALLBACK Window_Watch::Tick(HWND, UINT, UINT_PTR id, DWORD) {
  auto it = Watches().find(id);
  // KillTimer leaves a WM_TIMER already in the queue, so a tick may arrive for a watch that is
  // gone.
  if (it == Watches().end()) return;
  Window_Watch* self = it->second;
  HWND found = Find_Own_Window(self->class_);
  if (!found || self->fired_) return;
  // The watch is retired before the action runs: an action that pumps messages would otherwise let
  // a further tick in and fire again.
  self->fired_ = true;
  ::KillTimer(nullptr, self->timer_);
  Watches().erase(self->timer_);
  self->timer_ = 0;
  self->action_(found);
}

// The low bits hold the repeat count 1 and bits 16 up the scan code; bits 30 and 31 mark a release
// of a key that was down. Scan code 0x1C gives 0x001C0001, then 0xC01C0001. Posting does not
// change what GetKeyState reports.
void Post_Key(HWND target, UINT vk) {
  const UINT scan = ::MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
  ::PostMessageW(target, WM_KEYDOWN, vk, 1 | (scan << 16));
  ::PostMessageW(target, WM_KEYUP, vk, 1 | (scan << 16) | (1u << 30) | (1u << 31));
}

// The position is in client coordinates of the target. A `down` that is neither the left nor the
// right button's message counts as the middle button.
void Post_Click(HWND target, int x, int y, UINT down, UINT up) {
  const LPARAM pos = MAKELPARAM(x, y);
  ::PostMessageW(target, WM_MOUSEMOVE, 0, pos);
  ::PostMessageW(target, down, down == WM_LBUTTONDOWN ? MK_LBUTTON : down == WM_RBUTTONDOWN ? MK_RBUTTON : MK_MBUTTON,
                 pos);
  ::PostMessageW(target, up, 0, pos);
}

namespace {

// Import entries may lie in read-only memory, so the page is made writable for the one store and
// then given its old protection back. On false the slot is unchanged.
bool Write_Slot(void** slot, void* value) {
  DWORD old = 0;
  if (!::VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &old)) return false;
  *slot = value;
  ::VirtualProtect(slot, sizeof(void*), old, &old);
  return true;
}

}  // namespace

// Walks the import table of the executable itself. Calls made inside other DLLs, or through
// GetProcAddress, do not pass the replaced entry.
Import_Hook::Import_Hook(const char* module, const char* function, void* replacement) {
  auto* base = reinterpret_cast<unsigned char*>(::GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!dir.VirtualAddress) return;
  for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d) {
    // OriginalFirstThunk still has the names; the loader has overwritten the FirstThunk entries
    // with addresses. Without the names no function can be looked up.
    if (::lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), module) != 0 || !d->OriginalFirstThunk) continue;
    const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    // The two tables run in parallel, so the index of a name is the index of its address. A zero
    // entry ends them.
    for (size_t i = 0; names[i].u1.AddressOfData; ++i) {
      if (IMAGE_SNAP_BY_ORDINAL(names[i].u1.Ordinal)) continue;
      const auto* by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names[i].u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), function) != 0) continue;
      void** slot = reinterpret_cast<void**>(&slots[i].u1.Function);
      original_ = *slot;
      // Set only after a successful write, so the destructor restores nothing it did not change.
      if (Write_Slot(slot, replacement)) slot_ = slot;
      return;
    }
  }
}

// Hooks on the same function must end in reverse order, as each puts back the address it found.
Import_Hook::~Import_Hook() {
  if (slot_) Write_Slot(slot_, original_);
}

namespace {

// Draws a window and its visible children into `dc`. Each window draws from its own (0, 0), and
// the viewport origin shifts that to its place in the picture. Windows must answer WM_PRINTCLIENT
// to appear.
void Render(HWND hwnd, HDC dc, POINT origin) {
  POINT old{};
  ::SetViewportOrgEx(dc, origin.x, origin.y, &old);
  ::SendMessageW(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
  ::SetViewportOrgEx(dc, old.x, old.y, nullptr);
  // Children bottom to top, so the topmost ends up in front.
  for (HWND child = ::GetWindow(::GetWindow(hwnd, GW_CHILD), GW_HWNDLAST); child;
       child = ::GetWindow(child, GW_HWNDPREV)) {
    if (!::IsWindowVisible(child)) continue;
    RECT rc{};
    ::GetClientRect(child, &rc);
    POINT p{0, 0};
    ::MapWindowPoints(child, hwnd, &p, 1);
    // Offsets add up on the way down: a child at (10, 20) in a window drawn at (100, 50) is drawn
    // at (110, 70).
    Render(child, dc, POINT{origin.x + p.x, origin.y + p.y});
  }
}

}  // namespace

Capture::Capture(HWND window) {
  RECT rc{};
  ::GetClientRect(window, &rc);
  width_ = rc.right;
  height_ = rc.bottom;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = width_;
  // A negative height stores the top row first, so pixel (x, y) is at y * width + x. Rows of
  // 32-bit pixels need no padding.
  bi.bmiHeader.biHeight = -height_;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  Window_Dc screen(nullptr);
  Unique_Bitmap dib(::CreateDIBSection(screen.Get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  Memory_Dc dc(::CreateCompatibleDC(screen.Get()));
  {
    // The block takes the bitmap out of the DC and GdiFlush finishes batched drawing, both before
    // the pixels are read below.
    Selected_Object sel(dc.Get(), dib.Get());
    Render(window, dc.Get(), POINT{0, 0});
    ::GdiFlush();
  }
  if (bits) {
    // Copied, as the bitmap's memory goes when the bitmap does.
    bits_.assign(static_cast<unsigned*>(bits), static_cast<unsigned*>(bits) + static_cast<size_t>(width_) * height_);
  }
}

COLORREF Capture::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return CLR_INVALID;
  const unsigned v = bits_[static_cast<size_t>(y) * width_ + x];
  // The bitmap keeps red in the high byte and COLORREF in the low one: 0x00FF8000 becomes RGB(255,
  // 128, 0), which is 0x000080FF.
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

bool Capture::Save_Bmp(const std::wstring& path) const {
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  ih.biSize = sizeof(ih);
  ih.biWidth = width_;
  ih.biHeight = -height_;
  ih.biPlanes = 1;
  ih.biBitCount = 32;
  ih.biCompression = BI_RGB;
  const DWORD data = static_cast<DWORD>(bits_.size() * 4);
  fh.bfType = 0x4D42;
  // The pixels follow the two headers directly, at 14 + 40 = 54. A picture of 10 by 10 has 400
  // bytes of them, so bfSize is 454.
  fh.bfOffBits = sizeof(fh) + sizeof(ih);
  fh.bfSize = fh.bfOffBits + data;
  File_Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  if (!file) return false;
  DWORD put = 0;
  return ::WriteFile(file.Get(), &fh, sizeof(fh), &put, nullptr) && ::WriteFile(file.Get(), &ih, sizeof(ih), &put, nullptr) &&
         ::WriteFile(file.Get(), bits_.data(), data, &put, nullptr);
}

// Turns a Unix path into one for Wine, whose drive Z: is the Unix root: "/tmp/out" becomes
// "Z:\tmp\out". Bytes are widened one by one, so the value has to be ASCII. Unset and empty both
// give an empty string.
std::wstring Env_Windows_Path(const char* name) {
  const char* raw = std::getenv(name);
  if (!raw || !*raw) return std::wstring();
  std::wstring path;
  for (const char* p = raw; *p; ++p) path += static_cast<wchar_t>(*p == '/' ? '\\' : *p);
  if (path[0] == L'\\') path = L"Z:" + path;
  return path;
}

// Empty when no artifact folder is set, which tells the caller there is nowhere to save.
std::wstring Artifact_Path(const wchar_t* name) {
  const std::wstring dir = Env_Windows_Path("TAVRIN_ARTIFACTS");
  return dir.empty() ? std::wstring() : dir + L"\\" + name;
}

// A RECT has the layout of two POINTs, so both corners are mapped in one call.
RECT Rect_In(HWND child, HWND ancestor) {
  RECT rc{};
  ::GetClientRect(child, &rc);
  ::MapWindowPoints(child, ancestor, reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

}  // namespace tavrin::test

namespace tavrin::test {

Second_Process_Hold::Second_Process_Hold(const std::wstring& path, DWORD hold_ms, DWORD share) {
  static std::atomic<unsigned> holds{0};
  const std::wstring exe = Env_Windows_Path("TAVRIN_FILE_HOLDER");
  if (exe.empty()) {
    ADD_FAILURE() << "TAVRIN_FILE_HOLDER is not set";
    return;
  }
  // Process id and running number keep holds of parallel test programs, and several in one test,
  // apart.
  const std::wstring event_name = L"Local\\tavrin_hold_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
                                  std::to_wstring(++holds);
  // Made before the process starts, since the holder only opens an existing event.
  Kernel_Handle ready(::CreateEventW(nullptr, TRUE, FALSE, event_name.c_str()));
  if (!ready) {
    ADD_FAILURE() << "no event for the hold";
    return;
  }
  // INFINITE as a number would be 4294967295; the holder takes a negative value for "for ever".
  std::wstring command = L"\"" + exe + L"\" " + event_name + L" " +
                         (hold_ms == INFINITE ? std::wstring(L"-1") : std::to_wstring(hold_ms)) + L" \"" + path + L"\" " + std::to_wstring(share);
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    ADD_FAILURE() << "the holder did not start (" << ::GetLastError() << ")";
    return;
  }
  ::CloseHandle(pi.hThread);
  process_ = pi.hProcess;
  // Ready, or ended without the path.
  const HANDLE waits[2] = {ready.Get(), process_};
  // If both handles are signalled the lower index is reported, so a short hold that is already
  // over still counts as held. An early exit or 30 seconds without a signal gives false.
  holding_ = ::WaitForMultipleObjects(2, waits, FALSE, 30000) == WAIT_OBJECT_0;
}

Second_Process_Hold::~Second_Process_Hold() {
  if (!process_) return;
  // Ends a hold that is still running. The wait that follows lets the system close the holder's
  // handle, so the path is free for whatever the test does next.
  if (::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) ::TerminateProcess(process_, 3);
  ::WaitForSingleObject(process_, 10000);
  ::CloseHandle(process_);
}

bool Second_Process_Hold::Wait_Released(DWORD timeout_ms) {
  return process_ && ::WaitForSingleObject(process_, timeout_ms) == WAIT_OBJECT_0;
}

}  // namespace tavrin::test

namespace tavrin::test {

// Up to 200 rounds of 25 ms, about 5 seconds. No messages are handled meanwhile, so a condition
// that needs them calls for Pump_Until.
bool Wait_For(const std::function<bool()>& done) {
  for (int i = 0; i < 200; ++i) {
    if (done()) return true;
    ::Sleep(25);
  }
  return done();
}

bool Wait_Drive_Gone(const std::wstring& root, const std::wstring& target) {
  const auto final_path = [](const std::wstring& path) {
    std::wstring out;
    const File_Handle h(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h) return out;
    wchar_t buf[MAX_PATH + 8] = {};
    const DWORD n = ::GetFinalPathNameByHandleW(h.Get(), buf, MAX_PATH + 8, VOLUME_NAME_DOS);
    if (n > 0 && n < MAX_PATH + 8) out.assign(buf, n);
    return out;
  };
  // "\\?\M:\..." while the letter is still known.
  const std::wstring shown = L"\\\\?\\" + root;
  return Wait_For([&] {
    if (::GetFileAttributesW(root.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    const std::wstring now = final_path(target);
    return now.size() < shown.size() ||
           ::CompareStringOrdinal(now.c_str(), static_cast<int>(shown.size()), shown.c_str(),
                                  static_cast<int>(shown.size()), TRUE) != CSTR_EQUAL;
  });
}

// True means only that the program started; its result is not known.
bool Run_Unix(const std::wstring& command_line) {
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into the command line, so it gets its own copy.
  std::wstring line = command_line;
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  return true;
}

namespace {

// Runs a Unix program and waits until `done` holds, since Wine cannot tell
// the end of a Unix process.
bool Run_Unix_Until(const std::wstring& command_line, const std::function<bool()>& done) {
  if (!Run_Unix(command_line)) return false;
  // About 10 seconds at most, in steps of 25 ms.
  for (int i = 0; i < 400; ++i) {
    if (done()) return true;
    ::Sleep(25);
  }
  return done();
}

}  // namespace

// Asks an export that Wine's kernel32 has and Windows' lacks, so an empty result also means "not
// under Wine". Folder_Link chooses its way by that.
std::wstring Unix_Name(const std::wstring& path) {
  using Fn = char*(__cdecl*)(const wchar_t*);
  const auto fn = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!fn) return std::wstring();
  char* unix_name = fn(path.c_str());
  if (!unix_name) return std::wstring();
  std::wstring out;
  // Each byte becomes one character, through unsigned char so that bytes from 0x80 up do not turn
  // negative. UTF-8 is not decoded: a two-byte letter gives two characters.
  for (const char* p = unix_name; *p; ++p) out += static_cast<wchar_t>(static_cast<unsigned char>(*p));
  ::HeapFree(::GetProcessHeap(), 0, unix_name);
  return out;
}

Folder_Link::Folder_Link(std::wstring link, const std::wstring& target) : link_(std::move(link)) {
  const std::wstring unix_target = Unix_Name(target);
  if (unix_target.empty()) {
    made_ = ::CreateSymbolicLinkW(link_.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY | 0x2) && Exists(link_);
    return;
  }
  unix_link_ = Unix_Name(link_);
  if (unix_link_.empty()) return;
  // The link counts as made once it can be seen through Windows calls, not when the command
  // starts.
  made_ = Run_Unix_Until(L"Z:\\bin\\ln -s \"" + unix_target + L"\" \"" + unix_link_ + L"\"",
                         [this] { return Exists(link_); });
}

Folder_Link::~Folder_Link() {
  if (!made_) return;
  // An empty Unix name means the link was made by CreateSymbolicLinkW. Either way only the link is
  // removed: RemoveDirectoryW and a plain rm both leave the target alone.
  if (unix_link_.empty()) {
    ::RemoveDirectoryW(link_.c_str());
    return;
  }
  Run_Unix_Until(L"Z:\\bin\\rm \"" + unix_link_ + L"\"", [this] { return !Exists(link_); });
}

}  // namespace tavrin::test

/*
 * Puts a length check in front of twelve kernel32 file functions by swapping their entries in the
 * test program's import table. Each wrapper passes its path to Allowed, then either calls the
 * saved original or returns that function's own failure value. The originals and the list of
 * refusals are globals, because a wrapper has the plain Win32 signature and no object to reach
 * them through. So one limit may live at a time: a second would save the wrappers as originals,
 * and they would call themselves.
 */
#include "support/max_path_limit.h"

#include <windows.h>

#include <memory>
#include <mutex>

#include "support/test_support.h"

namespace tavrin::test {

namespace {

// Guards g_refused alone. The function pointers below are read without it.
std::mutex g_mutex;
std::vector<std::string> g_refused;

// The original of each function, while a limit lives.
decltype(&::GetFileAttributesW) g_get_attributes = nullptr;
decltype(&::GetFileAttributesExW) g_get_attributes_ex = nullptr;
decltype(&::SetFileAttributesW) g_set_attributes = nullptr;
decltype(&::FindFirstFileExW) g_find_first_ex = nullptr;
decltype(&::FindFirstFileW) g_find_first = nullptr;
decltype(&::MoveFileW) g_move = nullptr;
decltype(&::MoveFileExW) g_move_ex = nullptr;
decltype(&::CreateFileW) g_create_file = nullptr;
decltype(&::DeleteFileW) g_delete_file = nullptr;
decltype(&::CreateDirectoryW) g_create_directory = nullptr;
decltype(&::RemoveDirectoryW) g_remove_directory = nullptr;
decltype(&::GetLongPathNameW) g_get_long_path = nullptr;

// False, with the error Windows gives, for a plain path over the limit.
bool Allowed(const char* function, const wchar_t* path, size_t limit = MAX_PATH) {
  // A null path goes through, so the real function gives its own answer. The length leaves out the
  // terminating null: with MAX_PATH at 260, 259 characters pass and 260 are refused. The rfind
  // from position 0 is a "starts with" test.
  if (!path || ::lstrlenW(path) < static_cast<int>(limit) || std::wstring_view(path).rfind(L"\\\\?\\", 0) == 0)
    return true;
  // The note is built and stored before the error is set, so neither the allocation nor the lock
  // can change what the caller reads from GetLastError. Characters outside ASCII become "?".
  std::string text = function;
  text += ": ";
  for (const wchar_t* p = path; *p; ++p) text += *p < 0x80 ? static_cast<char>(*p) : '?';
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_refused.push_back(std::move(text));
  }
  ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
  return false;
}

// Here and in the wrappers below, a refusal returns what the real function returns on failure, so
// callers take their usual error path.
DWORD WINAPI Get_Attributes(LPCWSTR path) {
  return Allowed("GetFileAttributesW", path) ? g_get_attributes(path) : INVALID_FILE_ATTRIBUTES;
}
BOOL WINAPI Get_Attributes_Ex(LPCWSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID data) {
  return Allowed("GetFileAttributesExW", path) ? g_get_attributes_ex(path, level, data) : FALSE;
}
BOOL WINAPI Set_Attributes(LPCWSTR path, DWORD attrs) {
  return Allowed("SetFileAttributesW", path) ? g_set_attributes(path, attrs) : FALSE;
}
// A search pattern counts whole: a folder of 258 characters with "\*" added makes 260 and is
// refused.
HANDLE WINAPI Find_First_Ex(LPCWSTR path, FINDEX_INFO_LEVELS level, LPVOID data, FINDEX_SEARCH_OPS op, LPVOID filter,
                            DWORD flags) {
  return Allowed("FindFirstFileExW", path) ? g_find_first_ex(path, level, data, op, filter, flags)
                                           : INVALID_HANDLE_VALUE;
}
HANDLE WINAPI Find_First(LPCWSTR path, LPWIN32_FIND_DATAW data) {
  return Allowed("FindFirstFileW", path) ? g_find_first(path, data) : INVALID_HANDLE_VALUE;
}
BOOL WINAPI Move(LPCWSTR from, LPCWSTR to) {
  // The source is checked first and a refusal ends the check, so a move with two long paths is
  // noted once, under its source.
  return Allowed("MoveFileW", from) && Allowed("MoveFileW", to) ? g_move(from, to) : FALSE;
}
BOOL WINAPI Move_Ex(LPCWSTR from, LPCWSTR to, DWORD flags) {
  return Allowed("MoveFileExW", from) && Allowed("MoveFileExW", to) ? g_move_ex(from, to, flags) : FALSE;
}
HANDLE WINAPI Create_File(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD disposition,
                          DWORD flags, HANDLE templ) {
  return Allowed("CreateFileW", path) ? g_create_file(path, access, share, sa, disposition, flags, templ)
                                      : INVALID_HANDLE_VALUE;
}
BOOL WINAPI Delete_File(LPCWSTR path) { return Allowed("DeleteFileW", path) ? g_delete_file(path) : FALSE; }
BOOL WINAPI Create_Directory(LPCWSTR path, LPSECURITY_ATTRIBUTES sa) {
  // The limit here is 260 - 12 = 248: a folder path of 247 characters passes, though a file path
  // may have 259.
  return Allowed("CreateDirectoryW", path, MAX_PATH - 12) ? g_create_directory(path, sa) : FALSE;
}
BOOL WINAPI Remove_Directory(LPCWSTR path) {
  return Allowed("RemoveDirectoryW", path) ? g_remove_directory(path) : FALSE;
}
DWORD WINAPI Get_Long_Path(LPCWSTR path, LPWSTR out, DWORD size) {
  return Allowed("GetLongPathNameW", path) ? g_get_long_path(path, out, size) : 0;
}

// Stores the original only when the entry was really replaced. A pointer left null therefore means
// "not hooked", which Active relies on.
template <typename Fn>
std::unique_ptr<Import_Hook> Hook(const char* name, Fn replacement, Fn& original) {
  auto hook = std::make_unique<Import_Hook>("kernel32.dll", name, reinterpret_cast<void*>(replacement));
  if (hook->Hooked()) original = reinterpret_cast<Fn>(hook->Original());
  return hook;
}

}  // namespace

// Defined here so that the header needs neither Import_Hook nor windows.h.
struct Max_Path_Limit::Hooks {
  std::vector<std::unique_ptr<Import_Hook>> all;
};

Max_Path_Limit::Max_Path_Limit() : hooks_(std::make_unique<Hooks>()) {
  {
    // Emptied before the first hook goes in, so Refused tells only of this limit's life.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_refused.clear();
  }
  auto& all = hooks_->all;
  all.push_back(Hook("GetFileAttributesW", &Get_Attributes, g_get_attributes));
  all.push_back(Hook("GetFileAttributesExW", &Get_Attributes_Ex, g_get_attributes_ex));
  all.push_back(Hook("SetFileAttributesW", &Set_Attributes, g_set_attributes));
  all.push_back(Hook("FindFirstFileExW", &Find_First_Ex, g_find_first_ex));
  all.push_back(Hook("FindFirstFileW", &Find_First, g_find_first));
  all.push_back(Hook("MoveFileW", &Move, g_move));
  all.push_back(Hook("MoveFileExW", &Move_Ex, g_move_ex));
  all.push_back(Hook("CreateFileW", &Create_File, g_create_file));
  all.push_back(Hook("DeleteFileW", &Delete_File, g_delete_file));
  all.push_back(Hook("CreateDirectoryW", &Create_Directory, g_create_directory));
  all.push_back(Hook("RemoveDirectoryW", &Remove_Directory, g_remove_directory));
  all.push_back(Hook("GetLongPathNameW", &Get_Long_Path, g_get_long_path));
}

Max_Path_Limit::~Max_Path_Limit() {
  // The import entries are restored first. Were the pointers cleared before that, a wrapper still
  // in place would call through null.
  hooks_.reset();
  g_get_attributes = nullptr;
  g_get_attributes_ex = nullptr;
  g_set_attributes = nullptr;
  g_find_first_ex = nullptr;
  g_find_first = nullptr;
  g_move = nullptr;
  g_move_ex = nullptr;
  g_create_file = nullptr;
  g_delete_file = nullptr;
  g_create_directory = nullptr;
  g_remove_directory = nullptr;
  g_get_long_path = nullptr;
}

// Looks at five of the twelve pointers. The others may stay null, as for a function the test
// program does not import.
bool Max_Path_Limit::Active() const {
  // The calls every step of a folder's road makes.
  return g_get_attributes && g_get_attributes_ex && g_find_first_ex && g_move && g_create_file;
}

std::vector<std::string> Max_Path_Limit::Refused() const {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_refused;
}

}  // namespace tavrin::test

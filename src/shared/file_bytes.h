// Whole-file reads and the one replacing write every file of the program
// goes through.
#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

// Every byte of `file`; nullopt when it cannot be opened or read, with
// `error` holding GetLastError's value. The file is opened for reading only,
// sharing reading and writing with others; another program's brief hold on
// it is waited for.
std::optional<std::string> Read_File_Bytes(const std::wstring& file, DWORD& error);

// How many times this process has read `file` whole (Read_File_Bytes) and
// replaced it (Replace_File), by the path as given: the reads and rewrites
// of a run, which tests count.
size_t Reads_Of(const std::wstring& file);
size_t Replaces_Of(const std::wstring& file);

// Writes all of `bytes` at the handle's position; false at the first failing write.
bool Write_All(HANDLE file, std::string_view bytes);

enum class Replace_Result {
  Replaced,        // `path` now holds exactly the bytes
  Temp_Failed,     // the temporary file could not be made or written: `path` untouched
  Replace_Failed,  // the temporary file could not be moved over `path`: `path` untouched
};
// Replaces the content of `path` (made when missing, with its folder) in one
// step: the bytes go to `temp`, beside it, are flushed to the disk, and
// `temp` is moved over `path`. So `path` is at every moment its old self or
// its new self, whole, and a crash halfway leaves at most a stray `temp`.
// A file left at `temp` by an earlier failed write is removed first; a folder
// there makes the write fail. Another program's brief hold on either file is
// waited for. On any failure `temp` is removed again and GetLastError holds
// the reason.
// With Create_New the bytes are put at `path` only when nothing stands there
// at the moment of the move (a file that appeared meanwhile is kept, and the
// result is Replace_Failed with ERROR_ALREADY_EXISTS).
enum class Replace_Mode { Replace_Existing, Create_New };
Replace_Result Replace_File(const std::wstring& path, const std::wstring& temp, std::string_view bytes,
                            Replace_Mode mode = Replace_Mode::Replace_Existing);

}  // namespace tavrin

#include "shared/file_bytes.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "shared/codepage.h"
#include "shared/data_files.h"
#include "shared/handles.h"
#include "shared/retry.h"

namespace tavrin {

namespace {

// Any thread may read a file (the search for lost folders runs on its own).
struct File_Counts {
  std::mutex lock;
  std::unordered_map<std::wstring, size_t> reads, replaces;
};
File_Counts& Counts() {
  static File_Counts counts;
  return counts;
}

void Count(std::unordered_map<std::wstring, size_t> File_Counts::*map, const std::wstring& file) {
  File_Counts& counts = Counts();
  const std::lock_guard<std::mutex> hold(counts.lock);
  ++(counts.*map)[file];
}

size_t Count_Of(std::unordered_map<std::wstring, size_t> File_Counts::*map, const std::wstring& file) {
  File_Counts& counts = Counts();
  const std::lock_guard<std::mutex> hold(counts.lock);
  const auto it = (counts.*map).find(file);
  return it == (counts.*map).end() ? 0 : it->second;
}

}  // namespace

size_t Reads_Of(const std::wstring& file) { return Count_Of(&File_Counts::reads, file); }
size_t Replaces_Of(const std::wstring& file) { return Count_Of(&File_Counts::replaces, file); }

std::optional<std::string> Read_File_Bytes(const std::wstring& file, DWORD& error) {
  Count(&File_Counts::reads, file);
  error = ERROR_SUCCESS;
  // A scanner's look at a file just written holds it for a moment.
  File_Handle h;
  Retry_While_Busy([&] {
    h.Reset(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                          FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    return static_cast<bool>(h);
  });
  if (!h) {
    error = ::GetLastError();
    return std::nullopt;
  }
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(h.Get(), &size) || size.QuadPart < 0) {
    error = ::GetLastError();
    return std::nullopt;
  }
  std::string bytes;
  try {
    bytes.reserve(static_cast<size_t>(size.QuadPart));
  } catch (...) {
    error = ERROR_NOT_ENOUGH_MEMORY;
    return std::nullopt;
  }
  // The password file passes through here too: its bytes leave no copy behind.
  struct Wiped_Buffer {
    char bytes[1 << 16];
    ~Wiped_Buffer() { ::SecureZeroMemory(bytes, sizeof(bytes)); }
  } buf;
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(h.Get(), buf.bytes, sizeof(buf.bytes), &got, nullptr)) {
      error = ::GetLastError();
      Wipe(bytes);
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.append(buf.bytes, got);
  }
  return bytes;
}

bool Write_All(HANDLE file, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
    DWORD put = 0;
    if (!::WriteFile(file, bytes.data() + done, chunk, &put, nullptr) || put == 0) return false;
    done += put;
  }
  return true;
}

Replace_Result Replace_File(const std::wstring& path, const std::wstring& temp, std::string_view bytes,
                            Replace_Mode mode) {
  Count(&File_Counts::replaces, path);
  // The data folder is made at its first write.
  if (!Make_Folder_Of(path)) return Replace_Result::Temp_Failed;
  // The reason of a failure outlives the removal of the temporary file.
  const auto failed = [&temp](Replace_Result result) {
    DWORD error = ::GetLastError();
    if (error == ERROR_SUCCESS) error = ERROR_WRITE_FAULT;
    ::DeleteFileW(temp.c_str());
    ::SetLastError(error);
    return result;
  };
  bool written = false;
  {
    File_Handle file;
    // A temporary file left by an earlier write is ours to remove, read-only
    // or not; anything else standing at its name (a folder) is not. A scanner
    // may still have it open: its removal then waits, or stays pending until
    // the scanner lets go, and meanwhile the name is still taken (Windows
    // says access denied, also to a look at it; Wine that the file exists).
    // Removal and creation are tried again together until the name is free;
    // access denied counts as that only while such a file may stand there.
    bool folder_at_temp = false;
    bool file_at_temp = false;
    Retry_While_Busy(
        [&] {
          const DWORD temp_attrs = ::GetFileAttributesW(temp.c_str());
          const DWORD look_error = temp_attrs == INVALID_FILE_ATTRIBUTES ? ::GetLastError() : ERROR_SUCCESS;
          folder_at_temp = temp_attrs != INVALID_FILE_ATTRIBUTES && (temp_attrs & FILE_ATTRIBUTE_DIRECTORY);
          file_at_temp = (temp_attrs != INVALID_FILE_ATTRIBUTES && !folder_at_temp) || look_error == ERROR_ACCESS_DENIED;
          if (temp_attrs != INVALID_FILE_ATTRIBUTES && !folder_at_temp) {
            ::SetFileAttributesW(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (!::DeleteFileW(temp.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) return false;
          }
          file.Reset(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
          return static_cast<bool>(file);
        },
        [&](DWORD error) {
          if (folder_at_temp) return false;
          return Is_Busy_Error(error) || error == ERROR_FILE_EXISTS || (error == ERROR_ACCESS_DENIED && file_at_temp);
        });
    if (!file) return Replace_Result::Temp_Failed;  // nothing of ours was created
    written = Write_All(file.Get(), bytes) && ::FlushFileBuffers(file.Get());
    if (!::CloseHandle(file.Release())) written = false;
  }
  if (!written) return failed(Replace_Result::Temp_Failed);
  // Windows refuses to replace a read-only file; Wine does not. The mark is
  // the user's, so it is kept on both.
  const DWORD attrs = mode == Replace_Mode::Replace_Existing ? ::GetFileAttributesW(path.c_str()) : INVALID_FILE_ATTRIBUTES;
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY)) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return failed(Replace_Result::Replace_Failed);
  }
  // Another program may hold the old file for a moment (a scanner, an
  // indexer); one that has it open with deletion shared gives access denied.
  // Without the replacing flag the move itself is the test that nothing
  // stands at `path`, in the same step that puts the file there.
  const DWORD move_flags =
      MOVEFILE_WRITE_THROUGH | (mode == Replace_Mode::Replace_Existing ? MOVEFILE_REPLACE_EXISTING : 0);
  if (!Retry_While_Busy([&] { return ::MoveFileExW(temp.c_str(), path.c_str(), move_flags) != FALSE; },
                        Busy_Errors::Sharing_Or_Denied))
    return failed(Replace_Result::Replace_Failed);
  return Replace_Result::Replaced;
}

}  // namespace tavrin

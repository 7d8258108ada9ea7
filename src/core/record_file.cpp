#include "core/record_file.h"

#include <windows.h>

#include <algorithm>
#include <climits>

#include "shared/codepage.h"
#include "shared/handles.h"

namespace tavrin {

namespace {

bool Is_Blank(char c) { return c == ' ' || c == '\t'; }

// One line as a record: the text between a leading quote and the next one,
// or, for a line that does not start with a quote, its first comma-separated
// field without surrounding blanks. Empty and blank lines hold no record.
std::optional<std::string_view> Line_Value(std::string_view line) {
  size_t start = 0;
  while (start < line.size() && Is_Blank(line[start])) ++start;
  if (start == line.size()) return std::nullopt;
  if (line[start] == '"') {
    const std::string_view rest = line.substr(start + 1);
    return rest.substr(0, rest.find('"'));
  }
  std::string_view field = line.substr(start, line.find(',', start) - start);
  while (!field.empty() && Is_Blank(field.back())) field.remove_suffix(1);
  return field;
}

Record Make_Record(std::string_view raw) {
  Record r;
  r.raw.assign(raw);
  // A NUL would cut the path short in every later system call: no such path.
  if (raw.size() <= static_cast<size_t>(INT_MAX) && raw.find('\0') == std::string_view::npos) {
    r.text = From_Ansi(raw);
  }
  return r;
}

// Reads the whole file; on failure `error` holds GetLastError's value.
std::optional<std::string> Read_All(const std::wstring& file, DWORD& error) {
  error = ERROR_SUCCESS;
  File_Handle h(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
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
  char buf[1 << 16];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(h.Get(), buf, sizeof(buf), &got, nullptr)) {
      error = ::GetLastError();
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.append(buf, got);
  }
  return bytes;
}

bool Write_All(HANDLE h, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
    DWORD put = 0;
    if (!::WriteFile(h, bytes.data() + done, chunk, &put, nullptr) || put == 0) return false;
    done += put;
  }
  return true;
}

void Append_Line(std::string& out, std::string_view raw) {
  // Only a field of an unquoted line can hold a quote; quoting it would
  // change it, so it goes back as it came.
  if (raw.find('"') != std::string_view::npos) {
    out += raw;
    out += "\r\n";
    return;
  }
  out += '"';
  out += raw;
  out += "\"\r\n";
}

}  // namespace

std::vector<Record> Parse_Records(std::string_view bytes) {
  std::vector<Record> records;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = bytes.size();
    if (auto value = Line_Value(bytes.substr(pos, end - pos))) records.push_back(Make_Record(*value));
    // CR LF, CR alone and LF alone each end one line.
    pos = end;
    if (pos < bytes.size() && bytes[pos] == '\r') ++pos;
    if (pos < bytes.size() && bytes[pos] == '\n') ++pos;
  }
  return records;
}

std::optional<std::vector<Record>> Read_Record_File(const std::wstring& file) {
  DWORD error = 0;
  auto bytes = Read_All(file, error);
  if (!bytes) return std::nullopt;
  return Parse_Records(*bytes);
}

bool Can_Be_Record(const std::wstring& text) {
  if (text.find_first_of(std::wstring_view(L"\"\r\n\0", 4)) != std::wstring::npos) return false;
  return Ansi_Can_Hold(text);
}

bool Append_Record(const std::wstring& file, const std::wstring& text) {
  if (!Can_Be_Record(text)) return false;
  auto bytes = To_Ansi(text);
  if (!bytes) return false;
  // The data folder is made at its first write.
  if (!Make_Folder_Of(file)) return false;
  File_Handle h(::CreateFileW(file.c_str(), GENERIC_READ | FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return false;
  std::string line;
  // A last line without its CR LF would swallow the new record.
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(h.Get(), &size)) return false;
  if (size.QuadPart > 0) {
    LARGE_INTEGER last{};
    last.QuadPart = size.QuadPart - 1;
    char c = 0;
    DWORD got = 0;
    if (!::SetFilePointerEx(h.Get(), last, nullptr, FILE_BEGIN) || !::ReadFile(h.Get(), &c, 1, &got, nullptr) ||
        got != 1)
      return false;
    if (c != '\n' && c != '\r') line = "\r\n";
  }
  Append_Line(line, *bytes);
  return Write_All(h.Get(), line) && ::FlushFileBuffers(h.Get());
}

Rewrite_Result Rewrite_List(const Data_Files& files, const std::function<bool(const Record&)>& keep) {
  const wchar_t* const list = files.list.c_str();
  const wchar_t* const temp = files.list_temp.c_str();
  DWORD error = 0;
  auto bytes = Read_All(files.list, error);
  if (!bytes) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Rewrite_Result::No_List
                                                                          : Rewrite_Result::List_Unreadable;
  }
  std::string out;
  for (const Record& r : Parse_Records(*bytes)) {
    if (keep(r)) Append_Line(out, r.raw);
  }
  bytes.reset();

  // A temporary file left by an earlier rewrite is ours to remove, read-only or not;
  // anything else standing at its name (a folder) is not, and makes this rewrite fail.
  const DWORD temp_attrs = ::GetFileAttributesW(temp);
  if (temp_attrs != INVALID_FILE_ATTRIBUTES && !(temp_attrs & FILE_ATTRIBUTE_DIRECTORY)) {
    ::SetFileAttributesW(temp, FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(temp);
  }
  bool written = false;
  {
    File_Handle file(
        ::CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return Rewrite_Result::Temp_Failed;  // nothing of ours was created
    written = Write_All(file.Get(), out) && ::FlushFileBuffers(file.Get());
    if (!::CloseHandle(file.Release())) written = false;
  }
  if (!written) {
    ::DeleteFileW(temp);
    return Rewrite_Result::Temp_Failed;
  }
  // Windows refuses to replace a read-only file; Wine does not. The mark is
  // the user's, so it is kept on both.
  const DWORD list_attrs = ::GetFileAttributesW(list);
  if ((list_attrs != INVALID_FILE_ATTRIBUTES && (list_attrs & FILE_ATTRIBUTE_READONLY)) ||
      !::MoveFileExW(temp, list, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ::DeleteFileW(temp);
    return Rewrite_Result::Replace_Failed;
  }
  return Rewrite_Result::Rewritten;
}

}  // namespace tavrin

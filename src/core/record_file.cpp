#include "core/record_file.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <mutex>

#include "shared/codepage.h"
#include "shared/file_bytes.h"
#include "shared/handles.h"
#include "shared/retry.h"
#include "shared/text.h"

namespace tavrin {

namespace {

template <class Ch>
bool Is_Blank(Ch c) {
  return c == Ch(' ') || c == Ch('\t');
}

// One line as a record: the text between a leading quote and the next one,
// or, for a line that does not start with a quote, the whole line without
// surrounding blanks. Empty and blank lines hold no record.
template <class Ch>
std::optional<std::basic_string_view<Ch>> Line_Value(std::basic_string_view<Ch> line) {
  size_t start = 0;
  while (start < line.size() && Is_Blank(line[start])) ++start;
  if (start == line.size()) return std::nullopt;
  if (line[start] == Ch('"')) {
    const std::basic_string_view<Ch> rest = line.substr(start + 1);
    return rest.substr(0, rest.find(Ch('"')));
  }
  std::basic_string_view<Ch> value = line.substr(start);
  while (!value.empty() && Is_Blank(value.back())) value.remove_suffix(1);
  return value;
}

// Calls `each` with the value of every line that holds a record.
template <class Ch, class Each>
void For_Each_Value(std::basic_string_view<Ch> text, Each each) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = pos;
    while (end < text.size() && text[end] != Ch('\r') && text[end] != Ch('\n')) ++end;
    if (auto value = Line_Value(text.substr(pos, end - pos))) each(*value);
    // CR LF, CR alone and LF alone each end one line.
    pos = end;
    if (pos < text.size() && text[pos] == Ch('\r')) ++pos;
    if (pos < text.size() && text[pos] == Ch('\n')) ++pos;
  }
}

// UTF-8 bytes for any UTF-16 text: a lone surrogate gets its own three-byte
// form (as WTF-8 writes it), so that a broken record still has bytes that
// stand for it.
std::string Utf8_Lenient(std::wstring_view text) {
  std::string out;
  auto put = [&out](char32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      put(0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00));
      ++i;
    } else {
      put(c);
    }
  }
  return out;
}

bool Is_Ascii(std::string_view bytes) {
  for (const char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The record of a text read in another encoding: written back in code page
// 932 when the code page holds it, else as `fallback`.
Record Converted(std::wstring text, std::string fallback) {
  Record r;
  auto ansi = To_Cp932(text);
  r.raw = ansi ? std::move(*ansi) : std::move(fallback);
  r.text = std::move(text);
  return r;
}

// What a parse found out about its records beyond the records themselves.
struct Parse_Notes {
  bool probed = false;    // a record reads in two encodings: its folder decides which
  bool reshaped = false;  // a record is written back in other bytes than it was read in
};

// A value of a file without a byte-order mark (or of a UTF-8 one, `utf8_file`).
Record Make_Record(std::string_view raw, bool utf8_file, const Folder_Probe& exists, Parse_Notes& notes) {
  // A NUL would cut the path short in every later system call: no such path.
  if (raw.size() > static_cast<size_t>(INT_MAX) || raw.find('\0') != std::string_view::npos) {
    return Record{std::string(raw), std::nullopt, std::nullopt};
  }
  // ASCII reads the same in every encoding: one reading, nothing to probe.
  if (Is_Ascii(raw)) return Record{std::string(raw), std::wstring(raw.begin(), raw.end()), std::nullopt};
  std::optional<std::wstring> ansi = From_Cp932(raw);
  std::optional<std::wstring> utf8 = From_Utf8(raw);
  if (utf8_file) {
    if (utf8) return Converted(std::move(*utf8), std::string(raw));
    return Record{std::string(raw), std::move(ansi), std::nullopt};
  }
  if (ansi && utf8 && *ansi != *utf8) {
    // Both readings decode: the one whose folder is there wins, the code page
    // when neither or both are.
    notes.probed = true;
    if (exists && !exists(*ansi) && exists(*utf8)) {
      Record r = Converted(std::move(*utf8), std::string(raw));
      r.other = std::move(ansi);
      return r;
    }
    return Record{std::string(raw), std::move(ansi), std::move(utf8)};
  }
  if (ansi) return Record{std::string(raw), std::move(ansi), std::nullopt};
  if (utf8) {
    notes.reshaped = true;
    return Converted(std::move(*utf8), std::string(raw));
  }
  return Record{std::string(raw), std::nullopt, std::nullopt};
}

// A value of a UTF-16 file; one that is not valid UTF-16 (a lone surrogate)
// or holds a NUL has no text, and keeps bytes that stand for it.
Record Make_Wide_Record(std::wstring_view value) {
  auto utf8 = To_Utf8(value);
  if (!utf8 || value.find(L'\0') != std::wstring_view::npos) {
    return Record{Utf8_Lenient(value), std::nullopt, std::nullopt};
  }
  return Converted(std::wstring(value), std::move(*utf8));
}

std::wstring Utf16_Units(std::string_view bytes, bool big_endian) {
  std::wstring units(bytes.size() / 2, L'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    const auto a = static_cast<unsigned char>(bytes[2 * i]);
    const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
    units[i] = static_cast<wchar_t>(big_endian ? (a << 8 | b) : (b << 8 | a));
  }
  return units;
}

}  // namespace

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

Record_Encoding Encoding_Of(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return Record_Encoding::Utf8_Bom;
  if (bytes.substr(0, 2) == "\xFF\xFE") return Record_Encoding::Utf16_Le;
  if (bytes.substr(0, 2) == "\xFE\xFF") return Record_Encoding::Utf16_Be;
  return Record_Encoding::Ansi;
}

namespace {

std::vector<Record> Parse_Noting(std::string_view bytes, const Folder_Probe& exists, Parse_Notes& notes) {
  std::vector<Record> records;
  const Record_Encoding encoding = Encoding_Of(bytes);
  // Every write puts code page 932 back, without a mark.
  notes.reshaped = encoding != Record_Encoding::Ansi;
  if (encoding == Record_Encoding::Utf16_Le || encoding == Record_Encoding::Utf16_Be) {
    const std::wstring units = Utf16_Units(bytes.substr(2), encoding == Record_Encoding::Utf16_Be);
    For_Each_Value(std::wstring_view(units), [&](std::wstring_view value) { records.push_back(Make_Wide_Record(value)); });
    return records;
  }
  const bool utf8_file = encoding == Record_Encoding::Utf8_Bom;
  if (utf8_file) bytes.remove_prefix(3);
  For_Each_Value(bytes, [&](std::string_view value) { records.push_back(Make_Record(value, utf8_file, exists, notes)); });
  return records;
}

// The list's records as last read or written, with the bytes they are read
// from; any thread may read a list.
struct Kept_List {
  std::mutex lock;
  std::wstring file;
  std::string bytes;
  std::shared_ptr<std::vector<Record>> records;
  bool rereads_as_written = false;
};
constexpr size_t kKeep_At_Most = 4u << 20;

// Never destroyed: the process ends without going through a big list.
Kept_List& Kept() {
  static auto* kept = new Kept_List;
  return *kept;
}

}  // namespace

std::vector<Record> Parse_Records(std::string_view bytes, const Folder_Probe& exists) {
  Parse_Notes notes;
  return Parse_Noting(bytes, exists, notes);
}

std::optional<std::vector<Record>> Read_Record_File(const std::wstring& file, const Folder_Probe& exists) {
  DWORD error = 0;
  auto bytes = Read_File_Bytes(file, error);
  if (!bytes) {
    ::SetLastError(error);
    return std::nullopt;
  }
  return Parse_Records(*bytes, exists);
}

std::optional<Shared_Records> Read_Records_Kept(const std::wstring& file, const Folder_Probe& exists) {
  DWORD error = 0;
  auto bytes = Read_File_Bytes(file, error);
  if (!bytes) {
    ::SetLastError(error);
    return std::nullopt;
  }
  Kept_List& kept = Kept();
  const std::lock_guard<std::mutex> hold(kept.lock);
  if (kept.records && kept.file == file && kept.bytes == *bytes) return kept.records;
  Parse_Notes notes;
  auto records = std::make_shared<std::vector<Record>>(Parse_Noting(*bytes, exists, notes));
  kept.records.reset();
  // A reading the probe decided may come out otherwise from the same bytes
  // once a folder has come or gone: such a list is read anew every time. So
  // is one past kKeep_At_Most: there its decoding is a small part of a fill's
  // attribute queries, and kept it would hold tens of megabytes.
  kept.bytes.clear();
  if (!notes.probed && bytes->size() <= kKeep_At_Most) {
    kept.file = file;
    kept.bytes = std::move(*bytes);
    kept.records = records;
    kept.rereads_as_written = !notes.reshaped;
  }
  return records;
}

bool Can_Be_Record(const std::wstring& text) {
  if (text.find_first_of(std::wstring_view(L"\"\r\n\0", 4)) != std::wstring::npos) return false;
  return Cp932_Can_Hold(text);
}

namespace {

Rewrite_Result Rewrite_Result_Of(Replace_Result r) {
  switch (r) {
    case Replace_Result::Replaced: return Rewrite_Result::Rewritten;
    case Replace_Result::Temp_Failed: return Rewrite_Result::Temp_Failed;
    case Replace_Result::Replace_Failed: break;
  }
  return Rewrite_Result::Replace_Failed;
}

// The first bytes of an open file, up to `count`.
std::string Leading_Bytes(HANDLE h, DWORD count) {
  std::string head(count, '\0');
  DWORD got = 0;
  LARGE_INTEGER zero{};
  if (!::SetFilePointerEx(h, zero, nullptr, FILE_BEGIN) || !::ReadFile(h, head.data(), count, &got, nullptr))
    return std::string();
  head.resize(got);
  return head;
}

// Appends to a file with a byte-order mark: its records and the new one are
// written anew, all in code page 932.
bool Append_Converting(const std::wstring& file, const std::string& line) {
  DWORD error = 0;
  auto bytes = Read_File_Bytes(file, error);
  if (!bytes) return false;
  std::string out;
  for (const Record& r : Parse_Records(*bytes)) Append_Line(out, r.raw);
  out += line;
  return Replace_File(file, file + L".tmp", out) == Replace_Result::Replaced;
}

}  // namespace

bool Append_Record(const std::wstring& file, const std::wstring& text) {
  auto bytes = Can_Be_Record(text) ? To_Cp932(text) : std::nullopt;
  if (!bytes) {
    ::SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return false;
  }
  // The data folder is made at its first write.
  if (!Make_Folder_Of(file)) return false;
  std::string line;
  Append_Line(line, *bytes);
  LARGE_INTEGER size{};
  {
    // A scanner's look at the list just written holds it for a moment.
    File_Handle h;
    Retry_While_Busy([&] {
      h.Reset(::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
      return static_cast<bool>(h);
    });
    if (!h) return false;
    if (!::GetFileSizeEx(h.Get(), &size)) return false;
    if (size.QuadPart >= 2 && Encoding_Of(Leading_Bytes(h.Get(), 3)) != Record_Encoding::Ansi) {
      h.Reset();
      return Append_Converting(file, line);
    }
    if (size.QuadPart > 0) {
      // A last line without its CR LF would swallow the new record.
      LARGE_INTEGER last{};
      last.QuadPart = size.QuadPart - 1;
      char c = 0;
      DWORD got = 0;
      if (!::SetFilePointerEx(h.Get(), last, nullptr, FILE_BEGIN) || !::ReadFile(h.Get(), &c, 1, &got, nullptr) ||
          got != 1)
        return false;
      if (c != '\n' && c != '\r') line.insert(0, "\r\n");
    }
    if (!::SetFilePointerEx(h.Get(), size, nullptr, FILE_BEGIN)) return false;
    if (Write_All(h.Get(), line) && ::FlushFileBuffers(h.Get())) return true;
    // A write cut short (a full disk) would leave half a record: the file is
    // cut back to its old length, as it was before.
    const DWORD error = ::GetLastError();
    if (::SetFilePointerEx(h.Get(), size, nullptr, FILE_BEGIN)) ::SetEndOfFile(h.Get());
    ::FlushFileBuffers(h.Get());
    ::SetLastError(error);
  }
  return false;
}

Rewrite_Result Rewrite_List(const Data_Files& files, const std::function<bool(const Record&)>& keep,
                            const Folder_Probe& exists, const std::vector<std::wstring>& appended) {
  std::string added;
  for (const std::wstring& text : appended) {
    const auto raw = Can_Be_Record(text) ? To_Cp932(text) : std::nullopt;
    if (!raw) return Rewrite_Result::Record_Refused;
    Append_Line(added, *raw);
  }
  DWORD error = 0;
  auto bytes = Read_File_Bytes(files.list, error);
  if (!bytes) {
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return Rewrite_Result::List_Unreadable;
    if (appended.empty()) return Rewrite_Result::No_List;
    // The data folder is made at its first write.
    if (!Make_Folder_Of(files.list)) return Rewrite_Result::Temp_Failed;
    bytes.emplace();
  }
  std::string out;
  for (const Record& r : Parse_Records(*bytes, exists)) {
    if (keep(r)) Append_Line(out, r.raw);
  }
  bytes.reset();
  out += added;
  return Rewrite_Result_Of(Replace_File(files.list, files.list_temp, out));
}

Rewrite_Result Rewrite_Records(const Data_Files& files, const std::vector<Record>& records,
                               const std::function<bool(const Record&)>& keep) {
  std::string out;
  for (const Record& r : records)
    if (keep(r)) Append_Line(out, r.raw);
  return Rewrite_Result_Of(Replace_File(files.list, files.list_temp, out));
}

Rewrite_Result Rewrite_Kept_Records(const Data_Files& files, Shared_Records records,
                                    const std::function<bool(const Record&)>& keep) {
  if (!records) return Rewrite_Result::List_Unreadable;
  std::string out;
  out.reserve(records->size() * 64);
  std::vector<bool> kept_ones(records->size());
  for (size_t i = 0; i < records->size(); ++i) {
    if (!keep((*records)[i])) continue;
    kept_ones[i] = true;
    Append_Line(out, (*records)[i].raw);
  }
  const Rewrite_Result result = Rewrite_Result_Of(Replace_File(files.list, files.list_temp, out));
  Kept_List& kept = Kept();
  const std::lock_guard<std::mutex> hold(kept.lock);
  // Records of the list's kept read, each written back in the bytes it was
  // read in: a read of what was written gives the ones kept.
  if (result != Rewrite_Result::Rewritten) return result;
  if (kept.records != records || !kept.rereads_as_written || kept.file != files.list) {
    // What is kept of this list is not what it holds now.
    if (kept.file == files.list) kept.records.reset();
    return result;
  }
  records.reset();
  std::vector<Record>& list = *kept.records;
  if (kept.records.use_count() == 1) {
    // No one else holds them: the ones that go are taken out in place.
    size_t put = 0;
    for (size_t i = 0; i < list.size(); ++i)
      if (kept_ones[i]) {
        if (put != i) list[put] = std::move(list[i]);
        ++put;
      }
    list.resize(put);
  } else {
    auto written = std::make_shared<std::vector<Record>>();
    written->reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i)
      if (kept_ones[i]) written->push_back(list[i]);
    kept.records = std::move(written);
  }
  kept.bytes = std::move(out);
  return result;
}

}  // namespace tavrin

// The record format of the list and history files: one path per line in
// double quotes, CR LF, in the ANSI code page.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavrin {

struct Record {
  std::string raw;                   // the bytes between the quotes, as stored
  std::optional<std::wstring> text;  // decoded; nullopt when not valid in the code page
};

// Reads every record of `file`; nullopt when the file cannot be opened.
std::optional<std::vector<Record>> Read_Record_File(const std::wstring& file);
// Appends one record (the file is created if missing). False, and nothing
// written, when the text cannot be held by the code page or the write fails.
bool Append_Record(const std::wstring& file, const std::wstring& text);

enum class Rewrite_Result {
  Rewritten,       // the list file now holds exactly the kept records
  No_List,         // there is no list file: nothing was done
  List_Unreadable, // the list file could not be read: left untouched
  Temp_Failed,     // the temporary file could not be written: list untouched
  Replace_Failed,  // the list file could not be replaced: list untouched
};
// Rewrites C:\5_TavrFL.dat through C:\Tvrnfl.tmp keeping the records for
// which `keep` is true. The temporary file is written, flushed and moved
// over the list file in one step, so no record is lost at any moment; on
// any failure the list file stays as it was and the temporary file is removed.
Rewrite_Result Rewrite_List(const std::function<bool(const Record&)>& keep);

}  // namespace tavrin

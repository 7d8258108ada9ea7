// The record format of the list and history files: one path per line in
// double quotes, CR LF, in the ANSI code page.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/data_files.h"

namespace tavrin {

struct Record {
  std::string raw;                   // the bytes between the quotes, as stored
  std::optional<std::wstring> text;  // decoded; nullopt when not valid in the code page
                                     // (or holding a NUL, which no path can)
};

// The records of a file's bytes. CR LF, CR and LF each end a line; an empty
// or blank line holds no record. A line starting (after blanks) with a double
// quote reads as the text up to the next quote (or the line's end); any other
// line reads as its first comma-separated field, without surrounding blanks.
std::vector<Record> Parse_Records(std::string_view bytes);

// Reads every record of `file`; nullopt when the file cannot be opened.
std::optional<std::vector<Record>> Read_Record_File(const std::wstring& file);
// True when `text` can stand as one record: held by the code page, and
// without a double quote, CR, LF or NUL, which would break the format.
bool Can_Be_Record(const std::wstring& text);
// Appends one record (the file is created if missing; a last line without
// its CR LF gets one first, so the new record stands alone). False, and
// nothing written, when Can_Be_Record is false or the file cannot be opened.
bool Append_Record(const std::wstring& file, const std::wstring& text);

enum class Rewrite_Result {
  Rewritten,       // the list file now holds exactly the kept records
  No_List,         // there is no list file: nothing was done
  List_Unreadable, // the list file could not be read: left untouched
  Temp_Failed,     // the temporary file could not be written: list untouched
  Replace_Failed,  // the list file could not be replaced: list untouched
};
// Rewrites the list file through its temporary file keeping the records for
// which `keep` is true. The temporary file is written, flushed and moved
// over the list file in one step, so no record is lost at any moment; on
// any failure the list file stays as it was and the temporary file is removed.
// Kept records are written back byte-exactly as `"` raw `"` CR LF (a raw
// holding a quote, which only an unquoted line gives, as raw CR LF).
Rewrite_Result Rewrite_List(const Data_Files& files, const std::function<bool(const Record&)>& keep);

}  // namespace tavrin

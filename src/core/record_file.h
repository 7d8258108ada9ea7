// The record format of the list and history files: one path per line in
// double quotes, CR LF, in code page 932. Files edited by hand are read too:
// a UTF-8 or UTF-16 file with its byte-order mark, a UTF-8 record in a file
// without one, and an unquoted line. Every write puts code page 932 back.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/data_files.h"

namespace tavrin {

struct Record {
  std::string raw;                    // what a rewrite puts between the quotes: the text's
                                      // code page 932 form, or the bytes as found when it has none
  std::optional<std::wstring> text;   // the reading the program goes by; nullopt when none
                                      // decodes (or it holds a NUL, which no path can)
  std::optional<std::wstring> other;  // the other reading of a record that decodes both as
                                      // code page 932 and as UTF-8, when the two differ
};

// Whether the folder a record names exists in one reading of it; it decides
// between the code page 932 and the UTF-8 reading of a record.
using Folder_Probe = std::function<bool(const std::wstring& text)>;

// How a record file's bytes are encoded, from its byte-order mark.
enum class Record_Encoding { Ansi, Utf8_Bom, Utf16_Le, Utf16_Be };
Record_Encoding Encoding_Of(std::string_view bytes);

// The records of a file's bytes. CR LF, CR and LF each end a line; an empty
// or blank line holds no record. A line starting (after blanks) with a double
// quote reads as the text up to the next quote (or the line's end); any other
// line reads whole, without surrounding blanks (a folder name may hold a
// comma). A file with a byte-order mark reads in its encoding (a UTF-8 line
// that is not valid UTF-8 falls back to code page 932). Without one, a record
// reads as code page 932, unless it does not decode so or `exists` does not
// find its folder in that reading while it finds it in the UTF-8 one; without
// `exists`, only a record that is not code page 932 reads as UTF-8.
std::vector<Record> Parse_Records(std::string_view bytes, const Folder_Probe& exists = nullptr);

// Appends one record's line to `out` as the files hold it, its bytes kept:
// `"` raw `"` CR LF (a raw holding a quote, which only an unquoted line
// gives, as raw CR LF).
void Append_Line(std::string& out, std::string_view raw);

// Reads every record of `file`; nullopt, with GetLastError's value set, when
// the file cannot be opened or read. Another program's brief hold on the
// file is waited for.
std::optional<std::vector<Record>> Read_Record_File(const std::wstring& file, const Folder_Probe& exists = nullptr);
// The list's records, shared with the copy the program keeps of them.
using Shared_Records = std::shared_ptr<const std::vector<Record>>;
// Read_Record_File of a list file, the file read every time: when it holds
// the very bytes of the program's last read or write of it, the records
// kept from then are given, not decoded again. Only a list whose records
// its bytes alone decide is kept (none read through `exists`, which may
// answer otherwise since), so what is given is what a read gives; and only
// one of a few megabytes at most.
std::optional<Shared_Records> Read_Records_Kept(const std::wstring& file, const Folder_Probe& exists = nullptr);

// True when `text` can stand as one record: held by the code page, and
// without a double quote, CR, LF or NUL, which would break the format.
bool Can_Be_Record(const std::wstring& text);
// Appends one record (the file is created if missing; a last line without
// its CR LF gets one first, so the new record stands alone). A file with a
// byte-order mark is first rewritten in code page 932 through `<file>.tmp`.
// A write that puts only part of the line (a full disk) is undone: the file
// is cut back to its old length. False, and the file as it was, when
// Can_Be_Record is false or the file cannot be opened or written; GetLastError
// then holds the reason. Another program's brief hold on the file is waited
// for.
bool Append_Record(const std::wstring& file, const std::wstring& text);

enum class Rewrite_Result {
  Rewritten,       // the list file now holds exactly the kept records
  No_List,         // there is no list file: nothing was done
  List_Unreadable, // the list file could not be read: left untouched
  Temp_Failed,     // the temporary file could not be written: list untouched
  Replace_Failed,  // the list file could not be replaced: list untouched
  Record_Refused,  // a record to append cannot stand in the file: list untouched
};
// Rewrites the list file through its temporary file keeping the records for
// which `keep` is true (records read with `exists`; another program's brief
// hold on the list is waited for, at the read and at the replace). The
// temporary file is written, flushed and moved over the list file in one
// step, so no record is lost at any moment; on any failure the list file
// stays as it was and the temporary file is removed. Kept records are written
// back as `"` raw `"` CR LF (a raw holding a quote, which only an unquoted
// line gives, as raw CR LF): byte-exactly for a code page 932 record, in code
// page 932 for one read in another encoding that the code page can hold. The
// records of `appended` follow the kept ones in the same rewrite; with
// records to append, a missing list file reads as empty and is created.
Rewrite_Result Rewrite_List(const Data_Files& files, const std::function<bool(const Record&)>& keep,
                            const Folder_Probe& exists = nullptr, const std::vector<std::wstring>& appended = {});

// Rewrite_List over `records`, which the caller read from the list file
// just before (with the same probe): the kept ones written back through the
// same replacing write, without a second read of the list. Only this
// program writes the list, so nothing can have been added to it meanwhile.
Rewrite_Result Rewrite_Records(const Data_Files& files, const std::vector<Record>& records,
                               const std::function<bool(const Record&)>& keep);
// Rewrite_Records over the records Read_Records_Kept gave, the caller's
// share of them handed over: when each is written back in the bytes it was
// read in, the ones kept are kept with the bytes written (taken out in place
// when no one else holds them), so the next read need not decode them.
Rewrite_Result Rewrite_Kept_Records(const Data_Files& files, Shared_Records records,
                                    const std::function<bool(const Record&)>& keep);

}  // namespace tavrin

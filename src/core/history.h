// The history file of folders disguised from the main window.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

#include "core/disguise.h"
#include "shared/data_files.h"

namespace tavrin {

// Appends the canonical form of `path` to the history file unless an equal
// record (exact, case-sensitive) is there; nothing for a path without one.
void Add_History(const Data_Files& files, const std::wstring& path);
// The history records whose folder Path_Exists finds, in file order, but
// those naming a file or without a canonical form (Canonical_Folder).
std::vector<std::wstring> Existing_History(const Data_Files& files);

// The history as its sorted list box shows it: Existing_History's entries in
// the order the list box of `locale` sorts them (its comparison of the text,
// case ignored; entries it holds equal keep their file order). Kept between
// refills: the file is read at every refill and compared with the bytes of
// the last, and only when they differ are its records decoded, judged on
// their text and given their sort keys anew; the folders' attributes are
// asked at every refill, as anything may have moved them.
class History_Shown {
 public:
  // The entries to show now; nullopt when a sort key could not be made (the
  // list box then sorts them itself, from Existing_History).
  const std::optional<std::vector<std::wstring>>& Refill(const Data_Files& files, LCID locale);

 private:
  struct Entry {
    std::wstring text;
    std::string key;  // the text's sort key: byte order is the list box's order
  };
  void Rebuild(std::string bytes, LCID locale);
  // Decodes, judges and keys the records of `bytes` after the entries held.
  void Add_Records(std::string_view bytes);
  // Takes `bytes` as the held bytes and the records after them; false, with
  // nothing changed, when `bytes` is not the held bytes with lines appended.
  bool Append(const std::string& bytes);

  bool read_ = false;
  std::string bytes_;
  LCID locale_ = 0;
  // A record read in either encoding by whether its folder is there is
  // decoded again at every refill: that reading may change with no byte of
  // the file changed.
  bool readings_vary_ = false;
  bool keyed_ = true;
  std::vector<Entry> sorted_;  // records with a sound text, in the list box's order
  std::optional<std::vector<std::wstring>> shown_;
};

// Deletes the history file when there is one, waiting out another program's
// brief hold on it; a deletion that fails is told through `tell`.
void Delete_History(const Data_Files& files, const Tell_Fn& tell = {});
// The notice of a history file that could not be deleted.
std::wstring History_Delete_Failed_Text(const std::wstring& history, DWORD error);

}  // namespace tavrin

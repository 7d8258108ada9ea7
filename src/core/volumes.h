// The volume each listed folder lies on, kept beside the list so that a
// folder whose drive comes back under another letter is still found, and so
// that the closing can tell a folder that is gone from a drive that is
// another one now. The list file itself keeps its format.
//
// The volume file holds one line per listed path: the path as the list holds
// it, the root of its volume when it was seen there ("E:\", or a mount
// point's folder with its backslash) and the volume's serial number in hex,
// `"E:\Photos","E:\",1A2B3C4D` CR LF, in code page 932. A line that does not
// read so is skipped: its record regains it the next time its folder is seen.
#pragma once
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/record_file.h"
#include "shared/data_files.h"

namespace tavrin {

inline constexpr const wchar_t* kVolume_Name = L"5_TavrVL.dat";
inline constexpr const wchar_t* kVolume_Temp_Name = L"5_TavrVL.tmp";

// The volume file and its temporary file beside the list.
std::wstring Volume_File(const Data_Files& files);
std::wstring Volume_Temp_File(const Data_Files& files);

struct Volume_Place {
  std::wstring root;  // with its trailing backslash
  DWORD serial = 0;
  bool operator==(const Volume_Place&) const = default;
};

// The listed paths' volumes, by the path as the list holds it.
using Volume_Map = std::unordered_map<std::wstring, Volume_Place>;

// The lines of a volume file's bytes; lines that do not read as one are left out.
Volume_Map Parse_Volumes(std::string_view bytes);
// The volume file; empty when it is missing, unreadable or damaged.
Volume_Map Read_Volumes(const Data_Files& files);
// Writes the places of `map` whose paths are in `listed` (the others belong
// to records that have gone), through the same replacing write as the list.
// False, with GetLastError's value set, when the file could not be written.
bool Write_Volumes(const Data_Files& files, const Volume_Map& map, const std::vector<std::wstring>& listed);

// The serial number of the volume whose root is `root` ("E:\", a mount
// point's folder with its backslash); nothing when no volume answers there
// (no medium, no such drive). A network drive is not asked: a share that
// has gone away would hold the caller for many seconds.
std::optional<DWORD> Serial_At(const std::wstring& root);
// The volume `path` lies on, as it is mounted now; nothing for a network
// path or a path whose volume does not answer.
std::optional<Volume_Place> Volume_Of(const std::wstring& path);
// `path` moved from the root of `from` to `to_root`: the same path below the
// volume's root. Nothing when `path` does not begin with `from`'s root.
std::optional<std::wstring> Moved_Path(const std::wstring& path, const std::wstring& from_root,
                                       const std::wstring& to_root);

// The volumes mounted now, asked once and remembered: every local drive
// letter and mount point with its serial.
class Mounted_Volumes {
 public:
  Mounted_Volumes() = default;
  // Volumes as given, the system never asked: a root not among them has no
  // volume. For the tests of what follows a volume, where Wine's drives do
  // not change while it runs.
  explicit Mounted_Volumes(std::vector<Volume_Place> mounted);
  // The serial of the volume at `root` now (asked once per root).
  std::optional<DWORD> Serial_At(const std::wstring& root);
  // Every root where the volume of `serial` is mounted now.
  std::vector<std::wstring> Roots_Of(DWORD serial);

 private:
  void Enumerate();
  bool given_ = false;
  bool enumerated_ = false;
  std::vector<Volume_Place> mounted_;
  std::unordered_map<std::wstring, std::optional<DWORD>> asked_;
};

// Where the disguised folder of the record `path`, whose volume (`place`)
// is not at its root now, is found: `exists` is asked (given the path
// without the suffix) at the record's own path and at the same path below
// every other root where that volume's serial is mounted. The record
// follows only to the one place on its volume that holds the folder, and
// only when its own path does not hold one as well. Where two or more
// places hold it (a cloned stick, two sticks of one batch, or another
// volume with such a folder at the record's path while its own is mounted
// elsewhere with it), the record is kept as it is, its volume too, and
// every place is shown: nothing tells which one is the folder disguised.
struct Follow_Decision {
  std::optional<std::wstring> moved_to;  // the one place it follows to
  std::vector<std::wstring> places;      // two or more: kept, all shown
};
Follow_Decision Decide_Follow(const std::wstring& path, const Volume_Place& place, Mounted_Volumes& mounted,
                              const std::function<bool(const std::wstring&)>& exists);

// Rewrites the list file with each record equal to a key of `moves` given
// its new path, every other record as it was and all in their order, through
// the list's replacing write. False when the list could not be read or
// written (it is then as it was).
bool Move_Records(const Data_Files& files, const std::unordered_map<std::wstring, std::wstring>& moves);

// The notice of records moved to their folders' new places, old and new path
// of each.
std::wstring Letter_Changed_Text(const std::vector<std::pair<std::wstring, std::wstring>>& moved);
// The notice of records kept where they are because their folders are found
// at more than one place: each record, then its places.
std::wstring Found_Twice_Text(const std::vector<std::pair<std::wstring, std::vector<std::wstring>>>& kept);

// What the list shows of `records` (read from the list file): each record
// whose disguised folder is at its path, and each one whose folder is not
// but whose volume is mounted under another root with the folder on it,
// shown at its new place; in file order, duplicates included. Records so
// followed are rewritten in the list to their new paths and told once
// through `told`. Records seen without a volume, or with one another volume
// now holds their root for, regain it. The volume file is written only when
// one of these changed it.
//
// A record whose folder more than one place holds (Decide_Follow) is shown
// at each of them, in place of its one line, and kept in the list as it is;
// they are told through `told` once while the program runs.
std::vector<std::wstring> Listed_With_Volumes(const Data_Files& files, const std::vector<Record>& records,
                                              const std::function<void(const std::wstring&)>& told);
// The same with the volumes mounted now as `mounted` has them.
std::vector<std::wstring> Listed_With_Volumes(const Data_Files& files, const std::vector<Record>& records,
                                              const std::function<void(const std::wstring&)>& told,
                                              Mounted_Volumes& mounted);

// The record of `records` that the list shows at `entry` though it does not
// name it: a folder of its volume under another root (Decide_Follow). The
// record's text, and whether `entry` is the only place of its folder.
// Nothing when `entry` is no such place.
struct Shown_Elsewhere {
  std::wstring record;
  bool only_place = false;
};
std::optional<Shown_Elsewhere> Record_Shown_At(const Data_Files& files, const std::vector<Record>& records,
                                               const std::wstring& entry);
std::optional<Shown_Elsewhere> Record_Shown_At(const Data_Files& files, const std::vector<Record>& records,
                                               const std::wstring& entry, Mounted_Volumes& mounted);

// True when the folder of the record `record` is also at a place of the
// record's own volume under another root (Decide_Follow): after its own
// path's folder is released, the record is still that folder's. Asked of
// the file system only for a record the last filling of the list showed at
// more than one place with its own path among them; false at once for any
// other, so that a release costs nothing more.
bool Held_Elsewhere(const Data_Files& files, const std::wstring& record);
bool Held_Elsewhere(const Data_Files& files, const std::wstring& record, Mounted_Volumes& mounted);

// Puts the volume `path` lies on into the volume file (a folder just
// disguised). False when its volume does not answer or the file could not
// be written; the list is not touched either way.
bool Remember_Volume(const Data_Files& files, const std::wstring& path);

}  // namespace tavrin

#include "core/volumes.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <mutex>

#include "core/disguise.h"
#include "core/record_file.h"
#include "shared/codepage.h"
#include "shared/file_bytes.h"
#include "shared/handles.h"
#include "shared/long_path.h"
#include "shared/path_form.h"

namespace tavrin {

namespace {

// A notice names at most this many folders; the rest are counted.
constexpr size_t kNamed_In_Notice = 10;

// The records the last filling of the list showed at their own paths and at
// a place of their volumes elsewhere: the release of such a path keeps its
// record while the other place holds the folder.
std::unordered_map<std::wstring, bool>& Kept_At_Own_Path() {
  static std::unordered_map<std::wstring, bool> kept;
  return kept;
}

// An empty data folder gives the bare name, and a drive root such as "D:\" gets no second
// backslash.
std::wstring In_Data_Folder(const Data_Files& files, const wchar_t* name) {
  if (files.folder.empty()) return name;
  return files.folder.back() == L'\\' ? files.folder + name : files.folder + L'\\' + name;
}

// The text between the quote at `pos` and the next one; `pos` is left after
// the closing quote. Nothing when the line has no such field there.
std::optional<std::string_view> Quoted_Field(std::string_view line, size_t& pos) {
  if (pos >= line.size() || line[pos] != '"') return std::nullopt;
  const size_t close = line.find('"', pos + 1);
  if (close == std::string_view::npos) return std::nullopt;
  // For "C:\a","C:\",1A2B3C4D and pos 0, the closing quote is at 5, the field is C:\a and pos
  // becomes 6, the comma. On failure pos stays as it was.
  const std::string_view field = line.substr(pos + 1, close - pos - 1);
  pos = close + 1;
  return field;
}

// Takes one to eight hexadecimal digits in either case; a ninth would push the first out of the
// 32-bit value. "1A" gives 1, then 1 * 16 + 10 = 26.
std::optional<DWORD> Parse_Serial(std::string_view hex) {
  if (hex.empty() || hex.size() > 8) return std::nullopt;
  DWORD value = 0;
  for (const char c : hex) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<DWORD>(digit);
  }
  return value;
}

// One line: "path","root",serial; the root a leading part of the path.
std::optional<std::pair<std::wstring, Volume_Place>> Parse_Line(std::string_view line) {
  size_t pos = 0;
  const auto path_bytes = Quoted_Field(line, pos);
  if (!path_bytes || pos >= line.size() || line[pos] != ',') return std::nullopt;
  ++pos;
  const auto root_bytes = Quoted_Field(line, pos);
  if (!root_bytes || pos >= line.size() || line[pos] != ',') return std::nullopt;
  const auto serial = Parse_Serial(line.substr(pos + 1));
  auto path = From_Cp932(*path_bytes);
  auto root = From_Cp932(*root_bytes);
  if (!serial || !path || !root || root->empty() || root->back() != L'\\' || path->size() < root->size() ||
      !Same_Path_Text(std::wstring_view(*path).substr(0, root->size()), *root))
    return std::nullopt;
  return std::make_pair(std::move(*path), Volume_Place{std::move(*root), *serial});
}

// Asked of the system with its "insert a disk" box kept away: a drive
// without its medium answers at once that it is not ready.
class Quiet_Errors {
 public:
  // The mode is set for the calling thread alone and put back when the object goes, so the object
  // must live across the system calls it covers.
  Quiet_Errors() { ::SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &old_); }
  ~Quiet_Errors() { ::SetThreadErrorMode(old_, nullptr); }
  Quiet_Errors(const Quiet_Errors&) = delete;
  Quiet_Errors& operator=(const Quiet_Errors&) = delete;

 private:
  DWORD old_ = 0;
};

// A volume search is closed with FindVolumeClose, not with CloseHandle or FindClose.
struct Volume_Find_Traits {
  using type = HANDLE;
  static type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void Close(type h) noexcept { ::FindVolumeClose(h); }
};
using Volume_Find = Unique_Handle<Volume_Find_Traits>;

// The mount points of every volume the system knows, drive roots left out.
std::vector<std::wstring> Mount_Point_Folders() {
  std::vector<std::wstring> folders;
  wchar_t name[MAX_PATH] = {};
  const Volume_Find find(::FindFirstVolumeW(name, MAX_PATH));
  if (!find) return folders;
  do {
    // The first try has room for MAX_PATH characters; when that is too little, the system reports
    // the length it needs and the second try uses it. In both failure branches continue goes on to
    // the loop's FindNextVolumeW condition, so one volume that cannot be asked does not end the
    // search.
    std::wstring names(MAX_PATH, L'\0');
    DWORD needed = 0;
    if (!::GetVolumePathNamesForVolumeNameW(name, names.data(), static_cast<DWORD>(names.size()), &needed)) {
      if (::GetLastError() != ERROR_MORE_DATA || needed == 0) continue;
      names.assign(needed, L'\0');
      if (!::GetVolumePathNamesForVolumeNameW(name, names.data(), needed, &needed)) continue;
    }
    // The names stand one after another, each ended by a null, with an empty one at the end. A
    // volume without any mount point gives an empty list and the loop does not run.
    for (const wchar_t* p = names.c_str(); *p; p += std::wcslen(p) + 1) {
      std::wstring folder(p);
      // "C:\" has three characters and is left out here; Enumerate takes the drive roots from the
      // drive mask.
      if (folder.size() > 3 && folder.back() == L'\\') folders.push_back(std::move(folder));
    }
  } while (::FindNextVolumeW(find.Get(), name, MAX_PATH));
  return folders;
}

}  // namespace

std::wstring Volume_File(const Data_Files& files) { return In_Data_Folder(files, kVolume_Name); }
std::wstring Volume_Temp_File(const Data_Files& files) { return In_Data_Folder(files, kVolume_Temp_Name); }

Volume_Map Parse_Volumes(std::string_view bytes) {
  Volume_Map map;
  map.reserve(bytes.size() / 48);  // a line is rarely shorter
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = bytes.size();
    if (auto entry = Parse_Line(bytes.substr(pos, end - pos))) map.insert_or_assign(std::move(entry->first), std::move(entry->second));
    pos = end + 1;
  }
  return map;
}

Volume_Map Read_Volumes(const Data_Files& files) {
  DWORD error = 0;
  const auto bytes = Read_File_Bytes(Volume_File(files), error);
  return bytes ? Parse_Volumes(*bytes) : Volume_Map{};
}

namespace {

// The volume file as the last fill of the list read it, with its bytes: a
// fill that finds the very same bytes takes the lines from here instead of
// reading each again (any thread may fill a list). A file past
// kKeep_At_Most is read anew each time: there its lines are a small part of
// the fill's attribute queries, and kept they would hold tens of megabytes.
struct Kept_Volumes {
  std::mutex lock;
  std::wstring file;
  std::string bytes;
  std::shared_ptr<const Volume_Map> map;
};
constexpr size_t kKeep_At_Most = 4u << 20;

std::shared_ptr<const Volume_Map> Read_Volumes_Kept(const Data_Files& files) {
  // Never destroyed: the process ends without going through a big map.
  static auto* kept = new Kept_Volumes;
  const std::wstring file = Volume_File(files);
  DWORD error = 0;
  auto bytes = Read_File_Bytes(file, error);
  if (!bytes) return std::make_shared<const Volume_Map>();
  const std::lock_guard<std::mutex> hold(kept->lock);
  if (kept->map && kept->file == file && kept->bytes == *bytes) return kept->map;
  auto map = std::make_shared<const Volume_Map>(Parse_Volumes(*bytes));
  kept->map.reset();
  kept->bytes.clear();
  if (bytes->size() <= kKeep_At_Most) {
    kept->file = file;
    kept->bytes = std::move(*bytes);
    kept->map = map;
  }
  return map;
}

}  // namespace

// Writes only places whose path is in `listed`, in that order and once each, so the entries of
// records gone from the list fall away here. A path or root that code page 932 cannot hold is left
// out without failing the write.
bool Write_Volumes(const Data_Files& files, const Volume_Map& map, const std::vector<std::wstring>& listed) {
  std::string out;
  std::unordered_map<std::wstring, bool> written;
  for (const std::wstring& path : listed) {
    const auto it = map.find(path);
    if (it == map.end() || !written.emplace(path, true).second) continue;
    const auto path_bytes = To_Cp932(path);
    const auto root_bytes = To_Cp932(it->second.root);
    if (!path_bytes || !root_bytes) continue;
    char serial[16];
    // Eight digits with leading zeros, so 0x1A2B is written as 00001A2B, which Parse_Serial reads
    // back to the same value.
    std::snprintf(serial, sizeof serial, "%08lX", static_cast<unsigned long>(it->second.serial));
    out += '"';
    out += *path_bytes;
    out += "\",\"";
    out += *root_bytes;
    out += "\",";
    out += serial;
    out += "\r\n";
  }
  if (!Make_Folder_Of(Volume_File(files))) return false;
  return Replace_File(Volume_File(files), Volume_Temp_File(files), out) == Replace_Result::Replaced;
}

std::optional<DWORD> Serial_At(const std::wstring& root) {
  // GetVolumeInformationW needs the trailing backslash on a root, and a null inside the text would
  // cut the path short at the call.
  if (root.empty() || root.back() != L'\\' || root.find(L'\0') != std::wstring::npos) return std::nullopt;
  const Quiet_Errors quiet;
  const std::wstring asked = Long_Form(root);
  const UINT type = ::GetDriveTypeW(asked.c_str());
  // Network drives are refused, so a folder on one gets no place and is not followed.
  if (type == DRIVE_NO_ROOT_DIR || type == DRIVE_REMOTE || type == DRIVE_UNKNOWN) return std::nullopt;
  DWORD serial = 0;
  if (!::GetVolumeInformationW(asked.c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) return std::nullopt;
  return serial;
}

std::optional<Volume_Place> Volume_Of(const std::wstring& path) {
  if (!Is_Drive_Path(path) || path.find(L'\0') != std::wstring::npos) return std::nullopt;
  std::wstring root(path.size() + 2, L'\0');
  {
    const Quiet_Errors quiet;
    if (::GetVolumePathNameW(Long_Form(path).c_str(), root.data(), static_cast<DWORD>(root.size()))) {
      root.resize(std::wcslen(root.c_str()));
      root = Plain_Form(root);
    } else {
      root.clear();
    }
  }
  // The system writes the root in its own case; the record keeps the path's.
  if (root.size() < 3 || root.back() != L'\\' || root.size() > path.size() + 1 ||
      !Same_Path_Text(std::wstring_view(path).substr(0, root.size() - 1), std::wstring_view(root).substr(0, root.size() - 1)))
    root = path.substr(0, 3);
  else
    root = path.substr(0, root.size() - 1) + L'\\';
  const auto serial = Serial_At(root);
  if (!serial) return std::nullopt;
  return Volume_Place{std::move(root), *serial};
}

std::optional<std::wstring> Moved_Path(const std::wstring& path, const std::wstring& from_root,
                                       const std::wstring& to_root) {
  if (from_root.empty() || to_root.empty() || path.size() < from_root.size() ||
      !Same_Path_Text(std::wstring_view(path).substr(0, from_root.size()), from_root))
    return std::nullopt;
  return to_root + path.substr(from_root.size());
}

Mounted_Volumes::Mounted_Volumes(std::vector<Volume_Place> mounted)
    : given_(true), enumerated_(true), mounted_(std::move(mounted)) {}

std::optional<DWORD> Mounted_Volumes::Serial_At(const std::wstring& root) {
  const auto it = asked_.find(root);
  if (it != asked_.end()) return it->second;
  std::optional<DWORD> serial;
  if (given_) {
    for (const Volume_Place& m : mounted_)
      if (Same_Path_Text(m.root, root)) serial = m.serial;
  } else {
    serial = tavrin::Serial_At(root);
  }
  asked_.emplace(root, serial);
  return serial;
}

void Mounted_Volumes::Enumerate() {
  enumerated_ = true;
  const DWORD drives = ::GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (!(drives & (1u << i))) continue;
    const std::wstring root{static_cast<wchar_t>(L'A' + i), L':', L'\\'};
    if (const auto serial = Serial_At(root)) mounted_.push_back({root, *serial});
  }
  // The drive letters are already in, so Roots_Of names them before the mount folders and
  // Followed_Path tries them first.
  for (std::wstring& folder : Mount_Point_Folders()) {
    if (const auto serial = Serial_At(folder)) mounted_.push_back({std::move(folder), *serial});
  }
}

std::vector<std::wstring> Mounted_Volumes::Roots_Of(DWORD serial) {
  if (!enumerated_) Enumerate();
  std::vector<std::wstring> roots;
  for (const Volume_Place& m : mounted_)
    if (m.serial == serial) roots.push_back(m.root);
  return roots;
}

Follow_Decision Decide_Follow(const std::wstring& path, const Volume_Place& place, Mounted_Volumes& mounted,
                              const std::function<bool(const std::wstring&)>& exists) {
  Follow_Decision decision;
  // Its volume still at its root: the folder there is the record's, and one
  // that is not there is not elsewhere either.
  if (mounted.Serial_At(place.root) == place.serial) return decision;
  std::vector<std::wstring> found;
  for (const std::wstring& root : mounted.Roots_Of(place.serial)) {
    if (Same_Path_Text(root, place.root)) continue;
    auto moved = Moved_Path(path, place.root, root);
    if (moved && Can_Be_Record(*moved) && exists(*moved)) found.push_back(std::move(*moved));
  }
  if (found.empty()) return decision;
  const bool at_path = exists(path);
  if (found.size() == 1 && !at_path) {
    decision.moved_to = std::move(found.front());
    return decision;
  }
  decision.places = std::move(found);
  if (at_path) decision.places.push_back(path);
  return decision;
}

// Rewrites the list in its own order. A record without a move, or one that could not be decoded,
// keeps its raw bytes; a read failure leaves the file alone and the reason in the thread's last
// error.
bool Move_Records(const Data_Files& files, const std::unordered_map<std::wstring, std::wstring>& moves) {
  DWORD error = 0;
  auto bytes = Read_File_Bytes(files.list, error);
  if (!bytes) {
    ::SetLastError(error);
    return false;
  }
  std::string out;
  for (const Record& r : Parse_Records(*bytes, Disguised_Exists)) {
    const auto it = r.text ? moves.find(*r.text) : moves.end();
    const auto moved = it != moves.end() ? To_Cp932(it->second) : std::nullopt;
    Append_Line(out, moved ? *moved : r.raw);
  }
  return Replace_File(files.list, files.list_temp, out) == Replace_Result::Replaced;
}

std::wstring Letter_Changed_Text(const std::vector<std::pair<std::wstring, std::wstring>>& moved) {
  std::wstring text = L"ﾄﾞﾗｲﾌﾞ名が変わった偽装ﾌｫﾙﾀﾞの記録を直しました。";
  for (size_t i = 0; i < moved.size() && i < kNamed_In_Notice; ++i)
    text += L"\r" + moved[i].first + L"\r  → " + moved[i].second;
  if (moved.size() > kNamed_In_Notice) text += L"\rほか " + std::to_wstring(moved.size() - kNamed_In_Notice) + L" 個";
  return text;
}

std::wstring Found_Twice_Text(const std::vector<std::pair<std::wstring, std::vector<std::wstring>>>& kept) {
  std::wstring text = L"同じ偽装ﾌｫﾙﾀﾞが複数の場所にあるため、記録を直しませんでした。";
  for (size_t i = 0; i < kept.size() && i < kNamed_In_Notice; ++i) {
    text += L"\r" + kept[i].first;
    for (const std::wstring& place : kept[i].second) text += L"\r  ・ " + place;
  }
  if (kept.size() > kNamed_In_Notice) text += L"\rほか " + std::to_wstring(kept.size() - kNamed_In_Notice) + L" 個";
  return text;
}

std::vector<std::wstring> Listed_With_Volumes(const Data_Files& files, const std::vector<Record>& records,
                                              const std::function<void(const std::wstring&)>& told) {
  Mounted_Volumes mounted;
  return Listed_With_Volumes(files, records, told, mounted);
}

std::vector<std::wstring> Listed_With_Volumes(const Data_Files& files, const std::vector<Record>& records,
                                              const std::function<void(const std::wstring&)>& told,
                                              Mounted_Volumes& mounted) {
  const std::wstring suffix(kDisguise_Suffix);
  auto shown_at = [&suffix](const std::wstring& path) { return Path_Exists(path + suffix); };
  // The fill's own look at each record: Path_Exists of the disguised name,
  // built in one buffer for the whole list.
  std::wstring disguised;
  auto seen_at = [&disguised, &suffix](const std::wstring& path) {
    disguised.assign(path).append(suffix);
    return Path_Exists(disguised);
  };
  // The volumes as read, and a copy of them only once one changes.
  const std::shared_ptr<const Volume_Map> read = Read_Volumes_Kept(files);
  std::optional<Volume_Map> edited;
  const auto volumes = [&]() -> const Volume_Map& { return edited ? *edited : *read; };
  const auto edit = [&]() -> Volume_Map& {
    if (!edited) edited.emplace(*read);
    return *edited;
  };
  std::vector<const std::wstring*> shown(records.size(), nullptr);
  std::vector<const std::wstring*> unseen;
  bool changed = false;
  // Records whose volumes are not at their roots, decided once per text.
  std::unordered_map<std::wstring, Follow_Decision> decided;
  std::unordered_map<std::wstring, std::wstring> moves;
  std::vector<std::pair<std::wstring, std::wstring>> moved;
  std::vector<std::pair<std::wstring, std::vector<std::wstring>>> kept;
  for (size_t i = 0; i < records.size(); ++i) {
    const Record& r = records[i];
    if (!r.text) continue;
    const std::wstring& text = *r.text;
    // A volume known and still at its root costs one look-up; the roots'
    // serials are asked once each.
    const auto it = read->find(text);
    const bool at_home = it != read->end() && mounted.Serial_At(it->second.root) == it->second.serial;
    if (it != read->end() && !at_home) {
      auto d = decided.find(text);
      if (d == decided.end()) {
        d = decided.emplace(text, Decide_Follow(text, it->second, mounted, shown_at)).first;
        if (d->second.moved_to) {
          moves.emplace(text, *d->second.moved_to);
          moved.emplace_back(text, *d->second.moved_to);
        } else if (!d->second.places.empty()) {
          kept.emplace_back(text, d->second.places);
        }
      }
      // Shown at its places or its new one below; its volume stays known.
      if (d->second.moved_to || !d->second.places.empty()) continue;
    }
    if (!seen_at(text)) continue;
    shown[i] = &text;
    if (!at_home) unseen.push_back(&text);
  }
  const bool moved_in_list = !moves.empty() && Move_Records(files, moves);
  if (moved_in_list) {
    for (const auto& [from, to] : moved) {
      Volume_Map& v = edit();
      const Volume_Place old = v[from];
      const std::wstring to_root = to.substr(0, to.size() - (from.size() - old.root.size()));
      v.erase(from);
      v.insert_or_assign(to, Volume_Place{to_root, old.serial});
    }
    for (size_t i = 0; i < records.size(); ++i) {
      const auto it = records[i].text ? moves.find(*records[i].text) : moves.end();
      if (it != moves.end()) shown[i] = &it->second;
    }
    changed = true;
    if (told) told(Letter_Changed_Text(moved));
  }
  Kept_At_Own_Path().clear();
  for (const auto& [text, places] : kept)
    if (!places.empty() && places.back() == text) Kept_At_Own_Path().emplace(text, true);
  // Told once while the program runs: the list is filled again after every
  // disguise and release, and nothing changes until a drive does.
  static std::unordered_map<std::wstring, bool> told_kept;
  if (!kept.empty() && told) {
    const std::wstring notice = Found_Twice_Text(kept);
    if (told_kept.emplace(notice, true).second) told(notice);
  }

  // Records seen for the first time since their volume was known, or ever.
  std::unordered_map<std::wstring, std::optional<Volume_Place>> by_parent;
  for (const std::wstring* text : unseen) {
    // The folders of one parent lie on one volume: it is asked once.
    const size_t slash = text->find_last_of(L'\\');
    const std::wstring parent = slash == std::wstring::npos || slash < 3 ? text->substr(0, 3) : text->substr(0, slash);
    auto it = by_parent.find(parent);
    if (it == by_parent.end()) it = by_parent.emplace(parent, Volume_Of(parent)).first;
    if (!it->second) continue;
    const auto known = volumes().find(*text);
    if (known != volumes().end() && known->second == *it->second) continue;
    edit().insert_or_assign(*text, *it->second);
    changed = true;
  }

  std::vector<std::wstring> out;
  out.reserve(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    if (shown[i]) {
      out.push_back(*shown[i]);
    } else if (records[i].text) {
      const auto d = decided.find(*records[i].text);
      if (d != decided.end()) out.insert(out.end(), d->second.places.begin(), d->second.places.end());
    }
  }
  if (changed) {
    std::vector<std::wstring> listed;
    listed.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
      if (!records[i].text) continue;
      const auto it = moves.find(*records[i].text);
      listed.push_back(moved_in_list && it != moves.end() ? it->second : *records[i].text);
    }
    // The list is right whether or not this write works: the volumes are
    // learnt again at the next fill.
    Write_Volumes(files, volumes(), listed);
  }
  return out;
}

std::optional<Shown_Elsewhere> Record_Shown_At(const Data_Files& files, const std::vector<Record>& records,
                                               const std::wstring& entry) {
  Mounted_Volumes mounted;
  return Record_Shown_At(files, records, entry, mounted);
}

std::optional<Shown_Elsewhere> Record_Shown_At(const Data_Files& files, const std::vector<Record>& records,
                                               const std::wstring& entry, Mounted_Volumes& mounted) {
  const std::wstring suffix(kDisguise_Suffix);
  auto shown_at = [&suffix](const std::wstring& path) { return Path_Exists(path + suffix); };
  const Volume_Map volumes = Read_Volumes(files);
  for (const Record& r : records) {
    if (!r.text || *r.text == entry) continue;
    const auto it = volumes.find(*r.text);
    if (it == volumes.end()) continue;
    // Only a record that could be shown there is decided: the same path
    // below another root.
    const std::wstring& root = it->second.root;
    if (entry.size() < r.text->size() - root.size() ||
        entry.compare(entry.size() - (r.text->size() - root.size()), std::wstring::npos, *r.text, root.size()) != 0)
      continue;
    const Follow_Decision d = Decide_Follow(*r.text, it->second, mounted, shown_at);
    if (d.moved_to == entry) return Shown_Elsewhere{*r.text, true};
    for (const std::wstring& place : d.places)
      if (place == entry) return Shown_Elsewhere{*r.text, false};
  }
  return std::nullopt;
}

bool Held_Elsewhere(const Data_Files& files, const std::wstring& record) {
  if (!Kept_At_Own_Path().count(record)) return false;
  Mounted_Volumes mounted;
  return Held_Elsewhere(files, record, mounted);
}

bool Held_Elsewhere(const Data_Files& files, const std::wstring& record, Mounted_Volumes& mounted) {
  if (!Kept_At_Own_Path().count(record)) return false;
  const Volume_Map volumes = Read_Volumes(files);
  const auto it = volumes.find(record);
  if (it == volumes.end()) return false;
  const std::wstring suffix(kDisguise_Suffix);
  const Follow_Decision d =
      Decide_Follow(record, it->second, mounted, [&suffix](const std::wstring& path) { return Path_Exists(path + suffix); });
  return d.moved_to.has_value() || !d.places.empty();
}

// Call it once the record is in the list: when the list can be read, Write_Volumes keeps only the
// paths found there. A place already known returns true without a write, and a path without a
// readable local volume returns false.
bool Remember_Volume(const Data_Files& files, const std::wstring& path) {
  const auto place = Volume_Of(path);
  if (!place) return false;
  Volume_Map volumes = Read_Volumes(files);
  const auto it = volumes.find(path);
  if (it != volumes.end() && it->second == *place) return true;
  volumes.insert_or_assign(path, *place);
  std::vector<std::wstring> listed;
  if (auto records = Read_Record_File(files.list, Disguised_Exists)) {
    listed.reserve(records->size());
    for (const Record& r : *records)
      if (r.text) listed.push_back(*r.text);
  } else {
    listed.push_back(path);
  }
  return Write_Volumes(files, volumes, listed);
}

}  // namespace tavrin

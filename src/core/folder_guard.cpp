#include "core/folder_guard.h"

#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "shared/folder_handle.h"
#include "shared/path_form.h"

namespace tavrin {

namespace {

std::function<void(const std::wstring&)>& After_Judgement_Action() {
  static std::function<void(const std::wstring&)> action;
  return action;
}

void Add_Unique(std::vector<std::wstring>& out, std::wstring path) {
  for (const std::wstring& p : out)
    if (Same_Path_Text(p, path)) return;
  out.push_back(std::move(path));
}

// The spellings a folder is reached by: as given and, when it opens, as the
// file system's final path.
std::vector<std::wstring> Spellings(const std::wstring& path) {
  std::vector<std::wstring> out;
  if (path.empty()) return out;
  out.push_back(path);
  if (const File_Handle h = Open_To_Look(path)) {
    if (auto final_path = Final_Path_Of(h.Get())) Add_Unique(out, std::move(*final_path));
  }
  return out;
}

// The entry at `path` and, when it is a link, the folder it names: renaming
// either breaks the path. (Each open costs a trip to the file system, so a
// plain folder is opened once.)
void Add_Identities(std::vector<Folder_Identity>& out, const std::wstring& path, Identity_Kinds kinds) {
  const std::optional<Folder_Identity> entry = Identity_Of_Path(path, false, kinds);
  if (entry) out.push_back(*entry);
  if (entry && !(entry->attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return;
  if (auto target = Identity_Of_Path(path, true, kinds)) out.push_back(*target);
}

bool Any_Same(const std::vector<Folder_Identity>& candidates, const std::vector<Folder_Identity>& guarded) {
  for (const Folder_Identity& c : candidates)
    for (const Folder_Identity& g : guarded)
      if (Same_Folder(c, g)) return true;
  return false;
}

std::wstring System_Folder(UINT (WINAPI* get)(LPWSTR, UINT)) {
  wchar_t buf[MAX_PATH + 1] = {};
  const UINT n = get(buf, MAX_PATH);
  return n > 0 && n <= MAX_PATH ? std::wstring(buf, n) : std::wstring();
}

std::vector<std::wstring> Windows_Folders() {
  std::vector<std::wstring> out;
  for (auto get : {&::GetWindowsDirectoryW, &::GetSystemWindowsDirectoryW, &::GetSystemDirectoryW,
                   &::GetSystemWow64DirectoryW}) {
    std::wstring folder = System_Folder(get);
    if (!folder.empty()) Add_Unique(out, std::move(folder));
  }
  return out;
}

// A path the guard looked at and the identities found there (none when
// nothing opened there then).
struct Seen_Level {
  std::wstring path;
  std::vector<Folder_Identity> identities;
};

// Looks up the identities at `path` and notes what was found there. The
// guarded folders' are of both kinds (Identity_Kinds::Both), a candidate's
// of the kinds they need.
void Add_Seen(std::vector<Folder_Identity>& out, std::vector<Seen_Level>& seen, const std::wstring& path,
              Identity_Kinds kinds = Identity_Kinds::Both) {
  std::vector<Folder_Identity> found;
  Add_Identities(found, path, kinds);
  out.insert(out.end(), found.begin(), found.end());
  for (const Seen_Level& level : seen)
    if (Same_Path_Text(level.path, path)) return;
  seen.push_back({path, std::move(found)});
}

// Every level of every spelling of `folders`, each once, as identities.
std::vector<Folder_Identity> Folder_And_Above(const std::vector<std::wstring>& folders, std::vector<Seen_Level>& seen) {
  std::vector<std::wstring> levels;
  for (const std::wstring& folder : folders)
    for (const std::wstring& spelling : Spellings(folder))
      for (std::wstring& level : Levels(spelling)) Add_Unique(levels, std::move(level));
  std::vector<Folder_Identity> out;
  for (const std::wstring& level : levels) Add_Seen(out, seen, level);
  return out;
}

// The identities of the guarded folders. They are looked up once per
// process and kept: an identity is the volume and file identifier, which a
// folder keeps through every rename and move on its volume, so no rename
// anywhere (of the folder itself, of a folder above it, of any other
// folder) can make a kept identity name another folder or miss its own.
// What can change is which folder a guarded path names: the data folder
// made after the look-up, a folder deleted and made anew, the program or
// the data folder given at another path, a drive added. The two paths are
// the key; the rest a judgement sees for itself, since it opens every level
// of its candidate anyway: a level whose path the look-up saw with other
// identities (or with none), or a root it did not see (a drive added),
// makes the look-up run again before the judgement is made. (The system's
// list of drives is not asked at each judgement: under Wine that alone
// costs more than the judgement's opens.)
struct Guarded_Identities {
  std::wstring program_folder, data_folder;
  std::vector<std::wstring> windows_folders;
  std::vector<Folder_Identity> windows;        // the Windows folder and its system folders
  std::vector<Folder_Identity> fixed_roots;    // the roots of the fixed drives
  std::vector<Folder_Identity> windows_above;  // those and every folder above them
  std::vector<Folder_Identity> program_above;
  std::vector<Folder_Identity> data_above;
  std::vector<Seen_Level> seen;                // every path looked at, with what was there
  std::vector<std::wstring> roots_met;         // roots of candidates judged since, not among those
  // What a candidate's identities need to meet every one of these: one
  // kind when all have the 128-bit kind (the candidate's is then either
  // that or, where its way does not answer it, the 64-bit kind they all
  // have too), both when some guarded folder lacks it.
  Identity_Kinds candidate_kinds = Identity_Kinds::Both;
};

Identity_Kinds Kinds_To_Meet(const Guarded_Identities& g) {
  for (const auto* ids : {&g.windows, &g.fixed_roots, &g.windows_above, &g.program_above, &g.data_above})
    for (const Folder_Identity& id : *ids)
      if (!id.wide || !id.narrow) return Identity_Kinds::Both;
  for (const Seen_Level& level : g.seen)
    for (const Folder_Identity& id : level.identities)
      if (!id.wide || !id.narrow) return Identity_Kinds::Both;
  return Identity_Kinds::One;
}

Guarded_Identities Look_Up(const std::wstring& program_folder, const std::wstring& data_folder, DWORD drives) {
  Guarded_Identities g{program_folder, data_folder, Windows_Folders(), {}, {}, {}, {}, {}, {}, {}, Identity_Kinds::Both};
  for (const std::wstring& folder : g.windows_folders)
    for (const std::wstring& spelling : Spellings(folder)) Add_Seen(g.windows, g.seen, spelling);
  g.windows_above = Folder_And_Above(g.windows_folders, g.seen);
  wchar_t letter[] = L"A:\\";
  for (int i = 0; i < 26; ++i) {
    if (!(drives & (1u << i))) continue;
    letter[0] = static_cast<wchar_t>(L'A' + i);
    const UINT type = ::GetDriveTypeW(letter);
    if (type == DRIVE_FIXED || type == DRIVE_RAMDISK) Add_Seen(g.fixed_roots, g.seen, letter);
  }
  if (!program_folder.empty()) g.program_above = Folder_And_Above({program_folder}, g.seen);
  if (!data_folder.empty()) g.data_above = Folder_And_Above({data_folder}, g.seen);
  g.candidate_kinds = Kinds_To_Meet(g);
  return g;
}

constexpr DWORD kPrepare_Delay_Ms = 200;

// Never destroyed: a look-up begun by Prepare_Guard may still run while
// the process ends.
std::optional<Guarded_Identities>& Kept_Identities() {
  static auto* kept = new std::optional<Guarded_Identities>;
  return *kept;
}
std::mutex& Kept_Lock() {
  static auto* lock = new std::mutex;
  return *lock;
}

bool Root_Known(const Guarded_Identities& g, const std::wstring& root) {
  for (const Seen_Level& level : g.seen)
    if (Same_Path_Text(level.path, root)) return true;
  for (const std::wstring& met : g.roots_met)
    if (Same_Path_Text(met, root)) return true;
  return false;
}

// True when the look-up saw `path` with other identities than `now` (or
// saw nothing there and something is there now, or the other way round).
bool Moved_Since_Look_Up(const Guarded_Identities& g, const std::wstring& path,
                         const std::vector<Folder_Identity>& now) {
  for (const Seen_Level& level : g.seen) {
    if (!Same_Path_Text(level.path, path)) continue;
    if (level.identities.empty() || now.empty()) return level.identities.empty() != now.empty();
    return !Any_Same(now, level.identities);
  }
  return false;
}

// The levels above the candidates' parents seen in one run of judgements
// (a release of many folders), by path: see Judgement_Run.
}  // namespace

struct Run_Levels {
  struct Level {
    Seen_Level seen;
    Identity_Kinds kinds;  // of its identities
  };
  std::vector<Level> levels;
};

namespace {

Run_Levels*& Current_Run() {
  thread_local Run_Levels* run = nullptr;
  return run;
}

// Add_Seen, the identities at `path` taken from the run's earlier look-up
// when one of its judgements has already opened it (for identities of the
// kinds asked, or of both).
void Add_Seen_In_Run(Run_Levels& run, std::vector<Folder_Identity>& out, std::vector<Seen_Level>& seen,
                     const std::wstring& path, Identity_Kinds kinds) {
  for (const Run_Levels::Level& level : run.levels) {
    if (!Same_Path_Text(level.seen.path, path)) continue;
    if (level.kinds != kinds && level.kinds != Identity_Kinds::Both) continue;
    out.insert(out.end(), level.seen.identities.begin(), level.seen.identities.end());
    for (const Seen_Level& s : seen)
      if (Same_Path_Text(s.path, path)) return;
    seen.push_back(level.seen);
    return;
  }
  const size_t before = seen.size();
  Add_Seen(out, seen, path, kinds);
  if (seen.size() > before) run.levels.push_back({seen.back(), kinds});
}

// The kinds a candidate's identities need to meet the guarded folders',
// as the last look-up found them (both before the first).
Identity_Kinds Candidate_Kinds() {
  const std::lock_guard<std::mutex> hold(Kept_Lock());
  const std::optional<Guarded_Identities>& kept = Kept_Identities();
  return kept ? kept->candidate_kinds : Identity_Kinds::Both;
}

Refusal Judge_Identity(const std::wstring& path, HANDLE opened, const std::wstring& program_folder,
                       const std::wstring& data_folder, Identity_Kinds kinds,
                       std::optional<Folder_Identity>* opened_identity, bool& kinds_short);

}  // namespace

Refusal Identity_Refusal(const std::wstring& path, HANDLE opened, const std::wstring& program_folder,
                         const std::wstring& data_folder, std::optional<Folder_Identity>* opened_identity) {
  // A drive that is not there (an empty card reader) must not ask for a disk.
  const UINT old_mode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  struct Restore {
    UINT mode;
    ~Restore() { ::SetErrorMode(mode); }
  } restore{old_mode};
  if (opened_identity) opened_identity->reset();
  bool kinds_short = false;
  const Refusal r =
      Judge_Identity(path, opened, program_folder, data_folder, Candidate_Kinds(), opened_identity, kinds_short);
  // A look-up made by the judgement found a guarded folder with one kind
  // only: the candidate is looked at again with both.
  if (!kinds_short) return r;
  return Judge_Identity(path, opened, program_folder, data_folder, Identity_Kinds::Both, opened_identity,
                        kinds_short);
}

namespace {

Refusal Judge_Identity(const std::wstring& path, HANDLE opened, const std::wstring& program_folder,
                       const std::wstring& data_folder, Identity_Kinds kinds,
                       std::optional<Folder_Identity>* opened_identity, bool& kinds_short) {
  kinds_short = false;
  std::vector<std::wstring> spellings;
  std::vector<Folder_Identity> self, at_path;
  const std::optional<Folder_Identity> own = opened ? Identity_Of(opened, kinds) : std::nullopt;
  if (opened_identity) *opened_identity = own;
  if (own && !(own->attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    // `opened` is the entry at `path`, opened there without following a
    // link a moment ago: it is what the path names and where it leads, and
    // its final path is the path's. (The rename checks that the path still
    // leads to it.)
    spellings.push_back(path);
    self.push_back(*own);
    at_path.push_back(*own);
    if (auto now = Final_Path_Of(opened)) Add_Unique(spellings, std::move(*now));
  } else {
    spellings = Spellings(path);
    if (own) self.push_back(*own);
    if (opened) {
      if (auto now = Final_Path_Of(opened)) spellings.push_back(std::move(*now));
    }
    Add_Identities(at_path, path, kinds);
    self.insert(self.end(), at_path.begin(), at_path.end());
  }
  if (self.empty()) return Refusal::None;

  // Every folder above the candidate, under each of its spellings, and its
  // roots, each opened once. A root, compared with the candidate as one of
  // the guarded folders, has both kinds.
  std::vector<std::wstring> above, parents, own_roots;
  for (const std::wstring& spelling : spellings) {
    std::vector<std::wstring> levels = Levels(spelling);
    if (levels.empty()) continue;
    Add_Unique(own_roots, levels.back());
    if (levels.size() > 1) Add_Unique(parents, levels[1]);
    for (size_t i = 1; i < levels.size(); ++i) Add_Unique(above, std::move(levels[i]));
  }
  std::vector<Seen_Level> levels{{path, at_path}};
  std::vector<Folder_Identity> self_and_above = self;
  for (const std::wstring& level : above) {
    bool parent = false, root = false;
    for (const std::wstring& p : parents) parent = parent || Same_Path_Text(p, level);
    for (const std::wstring& r : own_roots) root = root || Same_Path_Text(r, level);
    const Identity_Kinds level_kinds = root ? Identity_Kinds::Both : kinds;
    if (Run_Levels* run = Current_Run(); run && !parent) {
      Add_Seen_In_Run(*run, self_and_above, levels, level, level_kinds);
    } else {
      Add_Seen(self_and_above, levels, level, level_kinds);
    }
  }
  std::vector<Folder_Identity> own_root_ids;
  for (const std::wstring& root : own_roots) {
    bool known = false;
    for (const Seen_Level& level : levels) {
      if (!Same_Path_Text(level.path, root)) continue;
      own_root_ids.insert(own_root_ids.end(), level.identities.begin(), level.identities.end());
      known = true;
      break;
    }
    if (!known) Add_Seen(own_root_ids, levels, root);
  }

  const std::lock_guard<std::mutex> hold(Kept_Lock());
  std::optional<Guarded_Identities>& kept = Kept_Identities();
  bool fresh = !kept || kept->program_folder != program_folder || kept->data_folder != data_folder;
  for (size_t i = 0; !fresh && i < levels.size(); ++i)
    fresh = Moved_Since_Look_Up(*kept, levels[i].path, levels[i].identities);
  // The candidate's other spellings (its final path) name the folder `self` names.
  for (size_t i = 1; !fresh && i < spellings.size(); ++i) fresh = Moved_Since_Look_Up(*kept, spellings[i], self);
  // A drive the look-up did not know (one mapped since: the system's list
  // of drives may not show it yet) may give the guarded folders another
  // final path: they are looked up again, once for each such root.
  for (size_t i = 0; !fresh && i < own_roots.size(); ++i) fresh = !Root_Known(*kept, own_roots[i]);
  if (fresh) {
    kept = Look_Up(program_folder, data_folder, ::GetLogicalDrives());
    for (const std::wstring& root : own_roots)
      if (!Root_Known(*kept, root)) kept->roots_met.push_back(root);
  }
  const Guarded_Identities* g = &*kept;
  if (kinds == Identity_Kinds::One && g->candidate_kinds == Identity_Kinds::Both) {
    kinds_short = true;
    return Refusal::None;
  }

  // Within the Windows folder: the folder itself or any folder above it is
  // one of the system's.
  std::vector<Folder_Identity> roots = g->fixed_roots;
  roots.insert(roots.end(), own_root_ids.begin(), own_root_ids.end());
  if (Any_Same(self_and_above, g->windows)) return Refusal::Windows_Folder;
  // The root of its own volume under any name, or of any fixed drive.
  if (Any_Same(self, roots)) return Refusal::Drive_Root;
  if (Any_Same(self, g->windows_above)) return Refusal::Windows_Folder;
  if (Any_Same(self, g->program_above)) return Refusal::Program_Folder;
  if (Any_Same(self, g->data_above)) return Refusal::Data_Folder;
  return Refusal::None;
}

}  // namespace

void Prepare_Guard(const std::wstring& program_folder, const std::wstring& data_folder) {
  try {
    std::thread([program_folder, data_folder] {
      // Not in the way of the gate's first paint.
      ::Sleep(kPrepare_Delay_Ms);
      // A drive that is not there must not ask for a disk.
      DWORD old_mode = 0;
      ::SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &old_mode);
      const std::lock_guard<std::mutex> hold(Kept_Lock());
      std::optional<Guarded_Identities>& kept = Kept_Identities();
      if (!kept || kept->program_folder != program_folder || kept->data_folder != data_folder)
        kept = Look_Up(program_folder, data_folder, ::GetLogicalDrives());
    }).detach();
  } catch (...) {
    // No thread: the first judgement looks them up itself.
  }
}

Judgement_Run::Judgement_Run() : levels_(new Run_Levels) {
  if (!Current_Run()) Current_Run() = levels_;
}

Judgement_Run::~Judgement_Run() {
  if (Current_Run() == levels_) Current_Run() = nullptr;
  delete levels_;
}

void Set_After_Judgement(std::function<void(const std::wstring& path)> action) {
  After_Judgement_Action() = std::move(action);
}

void After_Judgement(const std::wstring& path) {
  if (const auto& action = After_Judgement_Action()) action(path);
}

}  // namespace tavrin

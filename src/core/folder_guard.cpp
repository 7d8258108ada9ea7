#include "core/folder_guard.h"

#include <optional>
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
void Add_Identities(std::vector<Folder_Identity>& out, const std::wstring& path) {
  const std::optional<Folder_Identity> entry = Identity_Of_Path(path, false);
  if (entry) out.push_back(*entry);
  if (entry && !(entry->attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return;
  if (auto target = Identity_Of_Path(path, true)) out.push_back(*target);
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

// Every level of every spelling of `folders`, each once, as identities.
std::vector<Folder_Identity> Folder_And_Above(const std::vector<std::wstring>& folders) {
  std::vector<std::wstring> levels;
  for (const std::wstring& folder : folders)
    for (const std::wstring& spelling : Spellings(folder))
      for (std::wstring& level : Levels(spelling)) Add_Unique(levels, std::move(level));
  std::vector<Folder_Identity> out;
  for (const std::wstring& level : levels) Add_Identities(out, level);
  return out;
}

// The identities of the guarded folders, looked up once for a judgement
// (or, while a Guard_Batch lives, for all of its judgements).
struct Guarded_Identities {
  std::wstring program_folder, data_folder;
  std::vector<std::wstring> windows_folders;
  std::vector<Folder_Identity> windows;        // the Windows folder and its system folders
  std::vector<Folder_Identity> fixed_roots;    // the roots of the fixed drives
  std::vector<Folder_Identity> windows_above;  // those and every folder above them
  std::vector<Folder_Identity> program_above;
  std::vector<Folder_Identity> data_above;
};

Guarded_Identities Look_Up(const std::wstring& program_folder, const std::wstring& data_folder) {
  Guarded_Identities g{program_folder, data_folder, Windows_Folders(), {}, {}, {}, {}, {}};
  for (const std::wstring& folder : g.windows_folders)
    for (const std::wstring& spelling : Spellings(folder)) Add_Identities(g.windows, spelling);
  g.windows_above = Folder_And_Above(g.windows_folders);
  wchar_t letter[] = L"A:\\";
  const DWORD drives = ::GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (!(drives & (1u << i))) continue;
    letter[0] = static_cast<wchar_t>(L'A' + i);
    const UINT type = ::GetDriveTypeW(letter);
    if (type == DRIVE_FIXED || type == DRIVE_RAMDISK) Add_Identities(g.fixed_roots, letter);
  }
  if (!program_folder.empty()) g.program_above = Folder_And_Above({program_folder});
  if (!data_folder.empty()) g.data_above = Folder_And_Above({data_folder});
  return g;
}

Guarded_Identities*& Batch_Identities() {
  static Guarded_Identities* kept = nullptr;
  return kept;
}
bool& Batch_Open() {
  static bool open = false;
  return open;
}

}  // namespace

Guard_Batch::Guard_Batch() { Batch_Open() = true; }

Guard_Batch::~Guard_Batch() {
  delete Batch_Identities();
  Batch_Identities() = nullptr;
  Batch_Open() = false;
}

Refusal Identity_Refusal(const std::wstring& path, HANDLE opened, const std::wstring& program_folder,
                         const std::wstring& data_folder) {
  // A drive that is not there (an empty card reader) must not ask for a disk.
  const UINT old_mode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  struct Restore {
    UINT mode;
    ~Restore() { ::SetErrorMode(mode); }
  } restore{old_mode};

  std::vector<std::wstring> spellings = Spellings(path);
  std::vector<Folder_Identity> self;
  if (opened) {
    if (auto id = Identity_Of(opened)) self.push_back(*id);
    if (auto now = Final_Path_Of(opened)) spellings.push_back(std::move(*now));
  }
  Add_Identities(self, path);
  if (self.empty()) return Refusal::None;

  std::optional<Guarded_Identities> own;
  const Guarded_Identities* g = Batch_Identities();
  if (!g || g->program_folder != program_folder || g->data_folder != data_folder) {
    own = Look_Up(program_folder, data_folder);
    g = &*own;
    if (Batch_Open()) {
      delete Batch_Identities();
      Batch_Identities() = new Guarded_Identities(*own);
    }
  }

  // Within the Windows folder: the folder itself or any folder above it is
  // one of the system's.
  std::vector<Folder_Identity> self_and_above = self;
  std::vector<Folder_Identity> roots = g->fixed_roots;
  std::vector<std::wstring> above, own_roots;
  for (const std::wstring& spelling : spellings) {
    std::vector<std::wstring> levels = Levels(spelling);
    if (levels.empty()) continue;
    Add_Unique(own_roots, levels.back());
    for (size_t i = 1; i < levels.size(); ++i) Add_Unique(above, std::move(levels[i]));
  }
  for (const std::wstring& level : above) Add_Identities(self_and_above, level);
  for (const std::wstring& root : own_roots) Add_Identities(roots, root);
  if (Any_Same(self_and_above, g->windows)) return Refusal::Windows_Folder;
  // The root of its own volume under any name, or of any fixed drive.
  if (Any_Same(self, roots)) return Refusal::Drive_Root;
  if (Any_Same(self, g->windows_above)) return Refusal::Windows_Folder;
  if (Any_Same(self, g->program_above)) return Refusal::Program_Folder;
  if (Any_Same(self, g->data_above)) return Refusal::Data_Folder;
  return Refusal::None;
}

void Set_After_Judgement(std::function<void(const std::wstring& path)> action) {
  After_Judgement_Action() = std::move(action);
}

void After_Judgement(const std::wstring& path) {
  if (const auto& action = After_Judgement_Action()) action(path);
}

}  // namespace tavrin

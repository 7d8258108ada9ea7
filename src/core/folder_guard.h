// The folders no rename of the program may touch, known by identity: the
// Windows folder and its system folders with all they hold, every drive
// root, and the program's folder and its data folder with every folder above
// them. A text names a folder one way; a drive letter mapped onto a parent,
// a junction, a symbolic link, a short name or a share such as
// \\localhost\C$ names it another, and only the volume and file identifier
// tell that both are the same.
#pragma once
#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "core/disguise.h"
#include "shared/folder_handle.h"

namespace tavrin {

// The refusal for the folder at `path` (and, when `opened` is a handle, the
// folder it is open on): Windows_Folder when it is the Windows folder or one
// of its system folders or lies within one, Drive_Root for a volume's root,
// Windows_Folder, Program_Folder or Data_Folder when it is one of those
// folders or holds it. Refusal::None otherwise, also when nothing opens.
// The guarded folders' identities are looked up at the first judgement and
// kept for the process; a judgement after it opens only the candidate and
// the folders above it. `opened`, when given, is the handle opened at
// `path` without following a link there (Open_For_Rename); its identity
// is left in `opened_identity` when that is given (nothing when the system
// does not answer), for the rename to take over.
Refusal Identity_Refusal(const std::wstring& path, HANDLE opened, const std::wstring& program_folder,
                         const std::wstring& data_folder,
                         std::optional<Folder_Identity>* opened_identity = nullptr);

// Looks up the guarded folders' identities on a thread of its own, a
// moment from now, so that the first judgement finds them ready (called
// once the password gate is on screen, which waits for the user). A
// judgement while it runs waits for it.
void Prepare_Guard(const std::wstring& program_folder, const std::wstring& data_folder);

// While one lives (on the thread of the judgements), the folders above the
// candidates' parents are opened once for the run: a release of many
// folders in one parent does not open the same levels for each. Only those
// levels are kept; the candidate, its parent (here and at the rename,
// through their handles) and every other spelling of the candidate are
// looked at anew by each judgement. A level taken over from the run names
// what was at its path moments ago: a folder put there since (a link to
// another place, say) is seen through the candidate's final path, which is
// asked of its own handle each time and judged level by level.
struct Run_Levels;
class Judgement_Run {
 public:
  Judgement_Run();
  ~Judgement_Run();
  Judgement_Run(const Judgement_Run&) = delete;
  Judgement_Run& operator=(const Judgement_Run&) = delete;

 private:
  Run_Levels* levels_;
};

// Run between the judgement of a folder and its rename, with the path
// judged: empty in the program; a test puts another folder at the path there
// to see that the folder judged is the folder renamed.
void Set_After_Judgement(std::function<void(const std::wstring& path)> action);
void After_Judgement(const std::wstring& path);

}  // namespace tavrin

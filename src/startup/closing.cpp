#include "startup/closing.h"

#include <windows.h>

#include "core/disguise.h"
#include "core/volumes.h"
#include "shared/device_path.h"
#include "shared/long_path.h"
#include "shared/path_form.h"
#include "shared/ui.h"

namespace tavrin {

namespace {

// True only when the disguised folder of the reading `text` is known to be
// gone: the attribute query finds no entry of that name and its parent
// folder is there. A drive that is not there or not ready, a parent folder
// that is missing, a network path that is gone, access denied: each leaves
// the question open. Records stand in groups under one folder, so the
// parent's answer is kept for the next record of the same parent.
//
// A record whose volume is known goes only when that volume itself shows
// the folder gone: at its root, or wherever it is mounted now. A root held
// by another volume, or its own volume not mounted at all, keeps it.
//
// The volume file is read at the first record whose folder is not at its
// path: a list whose folders are all there, and no list, cost no read of it.
class Gone_Test {
 public:
  explicit Gone_Test(const Data_Files& files) : files_(files) {}

  bool Known_Gone(const std::wstring& text) {
    // A device spelling is looked for in its plain form; any other device
    // path cannot be looked for.
    const std::optional<std::wstring> plain = Reduce_Device_Path(text);
    if (!plain || !Gone_At(*plain)) return false;
    const Volume_Map& volumes = Volumes();
    const auto it = volumes.find(text);
    if (it == volumes.end()) return true;
    const Volume_Place& place = it->second;
    if (mounted_.Serial_At(place.root) == place.serial) return true;
    bool gone = false;
    for (const std::wstring& root : mounted_.Roots_Of(place.serial)) {
      const std::optional<std::wstring> moved = Moved_Path(*plain, place.root, root);
      if (!moved || !Gone_At(*moved)) return false;
      gone = true;
    }
    return gone;
  }

  const Volume_Map& Volumes() {
    if (!volumes_) volumes_ = Read_Volumes(files_);
    return *volumes_;
  }

 private:
  bool Gone_At(const std::wstring& plain) {
    const std::wstring disguised = plain + std::wstring(kDisguise_Suffix);
    if (disguised.find_first_of(std::wstring_view(L"*?\0", 3)) != std::wstring::npos) return false;
    const size_t level = Last_Level_Start(disguised);
    if (level == std::wstring::npos) return false;
    if (::GetFileAttributesW(Long_Form(disguised).c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    if (::GetLastError() != ERROR_FILE_NOT_FOUND) return false;
    std::wstring parent = disguised.substr(0, level);
    if (parent.size() > 3 && parent.back() == L'\\') parent.pop_back();
    if (parent != parent_) {
      const DWORD attrs = ::GetFileAttributesW(Long_Form(parent).c_str());
      parent_is_folder_ = attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
      parent_ = std::move(parent);
    }
    return parent_is_folder_;
  }

  const Data_Files& files_;
  std::optional<Volume_Map> volumes_;
  Mounted_Volumes mounted_;
  std::wstring parent_;
  bool parent_is_folder_ = false;
};

}  // namespace

Rewrite_Result Prune_FolderList(const Data_Files& files) {
  // No first look of its own: the rewrite's read tells a missing list (no
  // list is then made) from one another program holds for a moment, which it
  // waits out like every other step.
  // Only a record known to be stale goes: one that cannot be decoded, or
  // whose folder cannot be looked for now (a USB stick or network drive that
  // is away), stays for the day it can. A record read two ways goes only
  // when both readings are gone. A disguised folder later made hidden or
  // system is still there for the attribute query.
  Gone_Test gone(files);
  std::vector<std::wstring> kept;
  bool dropped = false;
  const Rewrite_Result result = Rewrite_List(
      files,
      [&](const Record& record) {
        if (!record.text) return true;
        const bool keep = !(gone.Known_Gone(*record.text) && (!record.other || gone.Known_Gone(*record.other)));
        if (keep) {
          kept.push_back(*record.text);
        } else {
          dropped = true;
        }
        return keep;
      },
      Disguised_Exists);
  // The volumes of the records dropped go with them.
  if (result == Rewrite_Result::Rewritten && dropped && Entry_Exists(Volume_File(files)))
    Write_Volumes(files, gone.Volumes(), kept);
  return result;
}

void Closing_Step(const Data_Files& files, const Prune_Fn& prune) {
  Wait_Cursor wait;
  if (prune) prune(files);
}

}  // namespace tavrin

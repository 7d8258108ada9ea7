#include "startup/closing.h"

#include <windows.h>

#include "core/disguise.h"
#include "shared/device_path.h"
#include "shared/long_path.h"
#include "shared/ui.h"

namespace tavrin {

namespace {

// Where the last level of a full path begins: after "X:\" or after
// "\\server\share\"; npos for anything else (a relative or device path),
// whose folder cannot be looked for.
size_t Last_Level(const std::wstring& path) {
  size_t first = std::wstring::npos;
  if (path.size() > 3 && path[1] == L':' && path[2] == L'\\') {
    first = 3;
  } else if (path.rfind(L"\\\\", 0) == 0 && path.rfind(L"\\\\?\\", 0) != 0 && path.rfind(L"\\\\.\\", 0) != 0) {
    const size_t server_end = path.find(L'\\', 2);
    const size_t share_end = server_end == std::wstring::npos ? server_end : path.find(L'\\', server_end + 1);
    if (share_end != std::wstring::npos) first = share_end + 1;
  }
  if (first == std::wstring::npos || first >= path.size()) return std::wstring::npos;
  const size_t slash = path.find_last_of(L'\\');
  return slash + 1 > first ? slash + 1 : first;
}

// True only when the disguised folder of the reading `text` is known to be
// gone: the attribute query finds no entry of that name and its parent
// folder is there. A drive that is not there or not ready, a parent folder
// that is missing, a network path that is gone, access denied: each leaves
// the question open. Records stand in groups under one folder, so the
// parent's answer is kept for the next record of the same parent.
class Gone_Test {
 public:
  bool Known_Gone(const std::wstring& text) {
    // A device spelling is looked for in its plain form; any other device
    // path cannot be looked for.
    const std::optional<std::wstring> plain = Reduce_Device_Path(text);
    if (!plain) return false;
    const std::wstring disguised = *plain + std::wstring(kDisguise_Suffix);
    if (disguised.find_first_of(std::wstring_view(L"*?\0", 3)) != std::wstring::npos) return false;
    const size_t level = Last_Level(disguised);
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

 private:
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
  Gone_Test gone;
  return Rewrite_List(
      files,
      [&gone](const Record& record) {
        if (!record.text) return true;
        return !(gone.Known_Gone(*record.text) && (!record.other || gone.Known_Gone(*record.other)));
      },
      Disguised_Exists);
}

void Closing_Step(const Data_Files& files, const Prune_Fn& prune) {
  Wait_Cursor wait;
  if (prune) prune(files);
}

}  // namespace tavrin

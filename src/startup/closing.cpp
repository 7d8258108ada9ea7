#include "startup/closing.h"

#include "core/disguise.h"

namespace tavrin {

Rewrite_Result Prune_FolderList(const Data_Files& files) {
  if (!File_Exists(files.list)) return Rewrite_Result::No_List;
  // A disguised folder that was later made hidden or system is still
  // disguised: the attribute query sees it where the directory search would not.
  return Rewrite_List(files, [](const Record& record) {
    return record.text && Entry_Exists(*record.text + std::wstring(kDisguise_Suffix));
  });
}

}  // namespace tavrin

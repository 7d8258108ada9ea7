#include "startup/closing.h"

#include "core/disguise.h"
#include "shared/tavr_b.h"

namespace tavrin {

Rewrite_Result Prune_FolderList() {
  if (!File_Exists(kList_File)) return Rewrite_Result::No_List;
  // A disguised folder that was later made hidden or system is still
  // disguised: the attribute query sees it where the directory search would not.
  return Rewrite_List([](const Record& record) {
    return record.text && Entry_Exists(*record.text + std::wstring(kDisguise_Suffix));
  });
}

}  // namespace tavrin

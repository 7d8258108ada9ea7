// The closing step of the main form: every unload cleans the list file.
#pragma once
#include "core/record_file.h"

namespace tavrin {

// Drops the records whose disguised folder is known to be gone: its parent
// folder exists and holds no entry of the disguised name. Records that
// cannot be decoded, or whose drive, parent folder or network path is not
// there or not readable, stay. No list file: nothing is done and none is
// created.
Rewrite_Result Prune_FolderList(const Data_Files& files);

}  // namespace tavrin

// The closing step of the main form: every unload cleans the list file.
#pragma once
#include "core/record_file.h"

namespace tavrin {

// Drops the records whose disguised folder is known to be gone: its parent
// folder exists and holds no entry of the disguised name, and, for a record
// whose volume is known, on that volume (at its root, or wherever it is
// mounted now). Records that cannot be decoded, whose drive, parent folder
// or network path is not there or not readable, or whose root is held by
// another volume now, stay. No list file: nothing is done and none is
// created.
Rewrite_Result Prune_FolderList(const Data_Files& files);

}  // namespace tavrin

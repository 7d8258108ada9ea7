// The closing step of the main form: every unload cleans the list file.
#pragma once
#include "core/record_file.h"

namespace tavrin {

// Drops the records whose disguised folder no longer exists (in any
// attribute state). No list file: nothing is done and none is created.
Rewrite_Result Prune_FolderList(const Data_Files& files);

}  // namespace tavrin

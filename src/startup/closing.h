// The closing step of the main form: every unload cleans the list file.
#pragma once
#include <functional>

#include "core/record_file.h"

namespace tavrin {

// Drops the records whose disguised folder is known to be gone: its parent
// folder exists and holds no entry of the disguised name. Records that
// cannot be decoded, or whose drive, parent folder or network path is not
// there or not readable, stay. No list file: nothing is done and none is
// created.
Rewrite_Result Prune_FolderList(const Data_Files& files);

// The closing step as every unload of the main form runs it: `prune` (the
// list's, Prune_FolderList) under the wait cursor, since a long list takes
// seconds; the pointer is as it was afterwards.
using Prune_Fn = std::function<Rewrite_Result(const Data_Files&)>;
void Closing_Step(const Data_Files& files, const Prune_Fn& prune = Prune_FolderList);

}  // namespace tavrin

// Releasing every listed folder at once: before leaving the program or
// handing the computer on.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "shared/data_files.h"

namespace tavrin {

struct Release_All_Result {
  size_t released = 0;
  // Each folder that stays disguised: its path and the reason, on lines of their own.
  std::vector<std::wstring> failures;
  // Folders renamed back whose records could not be taken out of the list.
  std::vector<std::wstring> notes;
};

// Releases each of `folders` (listed paths, duplicates counted once) as the
// list's release does: the folder renamed back, its records removed only
// when that worked. The list is read once and, after every rename, rewritten
// once (the volume file with it): a run cut short anywhere leaves every
// folder still disguised listed; one renamed back meanwhile stays listed
// until the next fill or closing finds it gone.
Release_All_Result Release_All(const Data_Files& files, const std::vector<std::wstring>& folders);

// The listed folders once each, in list order: a path listed twice, also in
// another letter case (one folder for the file system), counts once.
std::vector<std::wstring> Distinct_Folders(const std::vector<std::wstring>& listed);

// Run after each folder Release_All renamed back, with its path: empty in
// the program; a test ends the run there, as a kill of the process would.
void Set_After_Each_Release(std::function<void(const std::wstring& folder)> action);

// The question before, and the notice after.
std::wstring Release_All_Question(size_t count);
std::wstring Release_All_Notice(const Release_All_Result& result);

}  // namespace tavrin

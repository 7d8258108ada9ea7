// Releasing every listed folder at once: before leaving the program or
// handing the computer on.
#pragma once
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
// when that worked.
Release_All_Result Release_All(const Data_Files& files, const std::vector<std::wstring>& folders);

// The listed folders once each, in list order.
std::vector<std::wstring> Distinct_Folders(const std::vector<std::wstring>& listed);

// The question before, and the notice after.
std::wstring Release_All_Question(size_t count);
std::wstring Release_All_Notice(const Release_All_Result& result);

}  // namespace tavrin

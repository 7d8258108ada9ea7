// Finding disguised folders the list does not know: a walk of a folder tree
// (or of every local drive) for folders whose name ends with the disguise
// suffix, so that a lost or foreign list can be made whole again.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/record_file.h"
#include "shared/data_files.h"

namespace tavrin {

// What a running search shows to another thread. The walk stores the counts
// as it goes; it copies the folder it is in only when asked (Want_Current),
// so that watching costs it one load per folder.
class Rescue_Progress {
 public:
  std::atomic<std::uint64_t> searched{0};  // folders whose entries were read
  std::atomic<std::uint64_t> found{0};     // folders found so far
  std::atomic<bool> cancel{false};         // set by the watcher; the walk stops at its next entry

  // Asks the walk to copy the folder it is in at its next folder.
  void Want_Current() { want_current_.store(true, std::memory_order_relaxed); }
  // The last folder copied (empty before the first).
  std::wstring Current() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return current_;
  }
  // Called by the walk for every folder it enters.
  void Entering(const std::wstring& folder) {
    if (!want_current_.load(std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> lock(mutex_);
    current_ = folder;
    want_current_.store(false, std::memory_order_relaxed);
  }

 private:
  mutable std::mutex mutex_;
  std::wstring current_;
  std::atomic<bool> want_current_{true};
};

struct Rescue_Result {
  std::vector<std::wstring> found;  // the folders' plain paths (without the suffix), in walk order
  std::uint64_t searched = 0;       // folders whose entries were read
  std::uint64_t unreadable = 0;     // folders whose entries could not be read
  std::uint64_t unholdable = 0;     // disguised folders whose plain path the code page cannot hold
  std::uint64_t listed = 0;         // disguised folders the list already holds
  std::uint64_t hidden = 0;         // hidden or system disguised folders, which the list would never show
  bool cancelled = false;           // stopped by Rescue_Progress::cancel before the end
};

// The names the walk never enters (compared without regard to case).
inline constexpr const wchar_t* kRescue_Skipped[] = {L"$Recycle.Bin", L"System Volume Information"};

// Walks each of `roots` (full folder paths; a drive root as "D:\") depth
// first with FindFirstFileExW (basic information, large fetch) and collects
// every folder below it whose name ends with the disguise suffix (in any
// letter case) after at least one character, whose plain path is no record
// of `listed` (compared without regard to case, as the file system names
// folders), can be a record and is neither hidden nor system (those are
// counted apart). It enters no name surrogate (junctions, symbolic links and
// mount points can loop or lead off the drive) but every other reparse point
// (cloud-files placeholders such as OneDrive's folders), no folder named in
// kRescue_Skipped, goes on past folders it cannot read, counting them, and
// looks inside disguised folders too. It keeps only the path it is in, one
// open search per level above it, and what it found. `progress`, when
// given, is kept up to date and can stop the walk. The calling thread fails
// critical errors (no "insert a disk" box) while it runs.
Rescue_Result Find_Disguised(const std::vector<std::wstring>& roots, const std::vector<std::wstring>& listed,
                             Rescue_Progress* progress = nullptr);

// The records of the list file as text (records the code page could not
// decode are left out); empty when the file is missing or unreadable.
std::vector<std::wstring> Listed_Records(const Data_Files& files);

// The root of every local fixed and removable drive, "C:\" form, in drive order.
std::vector<std::wstring> Rescue_Drives();

// `folder` as the walk starts from it: the full path with long names,
// without a trailing backslash except for a drive root. Nothing when it is
// no existing folder.
std::optional<std::wstring> Rescue_Root(const std::wstring& folder);

// Adds the found folders to the list file after its records, in one rewrite
// (the list file is created when missing).
Rewrite_Result Add_Found_Folders(const Data_Files& files, const std::vector<std::wstring>& found);

}  // namespace tavrin

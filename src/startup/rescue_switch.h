// The /rescue switch: after the password gate, searches every local drive,
// or the one folder named after the switch, for disguised folders the list
// does not know, and offers to add them (main_window/tavr_rescue.h).
#pragma once
#include <optional>
#include <string>

#include "shared/data_files.h"

namespace tavrin {

inline constexpr const wchar_t* kSwitch_Rescue = L"/rescue";

struct Rescue_Request {
  std::wstring folder;   // empty: every local fixed and removable drive
  bool several = false;  // more follows the quoted folder
};

// The request when `command_line` (blanks around it ignored) is the switch,
// in any letter case, alone or followed by one folder, quoted or not.
std::optional<Rescue_Request> Parse_Rescue_Switch(const std::wstring& command_line);

// Runs the switch's search with its questions and notices. False when
// `command_line` is not the switch (nothing is done then).
bool Run_Rescue_Switch(const Data_Files& files, const std::wstring& command_line);

}  // namespace tavrin

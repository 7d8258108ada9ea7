// The start procedure and the main form's load sequence.
#pragma once
#include <string>

namespace tavrin {

class Tavr_Main;

// Name of the object that tells a second start that a copy is running; in
// the session namespace, so each logged-on user has their own.
inline constexpr const wchar_t* kInstance_Mutex = L"Local\\Tavrin.Instance.5F3C2A71";

// The program: ends at once when another copy runs, else loads the main form
// and lives as long as it does. Returns the process exit code.
int Main();

// The load of the main form: shows the password gate (the form's window is
// made, its buttons styled, while the gate waits), then runs the command-line
// mode for a non-empty `command_line` or prepares and shows the window. True when the window is shown (window mode); false
// when the run's work is done and the form has been unloaded.
// The form's files (Tavr_Main::Files) are the ones it reads and writes;
// `older_pass`, when given, is an earlier version's password file not yet
// taken over, which the gate checks instead of registering.
bool Tavr_Main_Load(Tavr_Main& form, const std::wstring& command_line, const std::wstring& older_pass = {});

}  // namespace tavrin

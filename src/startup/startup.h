// The start procedure and the main form's load sequence.
#pragma once

namespace tavrin {

// The program: ends at once when another copy runs, else loads the main form.
// Returns the process exit code.
int Main();

}  // namespace tavrin

// Where the program itself lives.
#pragma once
#include <string>

namespace tavrin {

// Full path of this process's executable; empty when it cannot be read.
std::wstring Own_Exe_Path();

// The folder holding the program's executable, without a trailing backslash
// unless it is a drive root.
std::wstring Program_Folder();

}  // namespace tavrin

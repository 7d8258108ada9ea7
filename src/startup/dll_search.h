// Where the program's DLLs come from: System32 only. A portable exe sits in
// Downloads or on a stick, beside whatever DLLs are there; a DLL named like
// a system one must never be loaded in its place.
#pragma once
#include <windows.h>

namespace tavrin {

// Limits every later library load of the process to System32. Windows 8 and
// later, and 7 with update KB2533623; elsewhere the delayed loads still go
// to System32 (Load_System_Dll). The first call of Main.
void Restrict_Dll_Search();

// Loads the system DLL `name` (a plain file name) from System32 only: by the
// search flag where the system knows it, else by its full path there.
// nullptr when System32 has none.
HMODULE Load_System_Dll(const char* name);

}  // namespace tavrin

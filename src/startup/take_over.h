// Files left by an earlier version of the program, which kept them at the
// root of drive C, taken over into the user's data folder.
#pragma once
#include <string>
#include <vector>

#include "shared/data_files.h"

namespace tavrin {

// Where earlier versions left their files, in the order they are looked at:
// the root of drive C (an elevated run, an older Windows), then
// %LOCALAPPDATA%\VirtualStore (where Windows redirected the writes of an
// older 32-bit build to C:\ when it could not write there).
std::vector<std::wstring> Earlier_Places();

// Which files of the data folder were written from earlier ones.
struct Taken_Over {
  bool history = false;
  bool list = false;
  bool pass = false;
};

// At a start that finds neither a password file nor a list file in the data
// folder of `files`, copies in the files of the same names found in `places`
// (folders, looked at in that order): the password file of the first place
// that has one, byte for byte; the list and the history each as the records
// of all places in order, an exact duplicate of an earlier record dropped,
// every record's bytes kept (those of a file with a byte-order mark are put
// in code page 932, as every rewrite puts them). A file the data folder
// already holds is not replaced. Each copy is a replacing write through a
// temporary file, so a crash leaves it whole or absent; nothing in `places`
// is ever changed. The history goes first and the password last, and a copy
// that fails stops the ones after it: a start that still finds neither file
// tries again, and a crash between two copies leaves at worst the password
// to register anew, never the list of disguised folders behind.
Taken_Over Take_Over_Earlier_Files(const Data_Files& files, const std::vector<std::wstring>& places);

}  // namespace tavrin

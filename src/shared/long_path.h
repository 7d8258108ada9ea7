// Folder paths longer than the system's old limit of MAX_PATH characters:
// a program that is not long-path aware on a system without long paths
// switched on (the usual case) gets error 3 or 206 from every file call on
// such a plain path. Its "\\?\" form is taken at any length. Records, the
// list and every text shown keep the plain form; only the file-system
// calls take this one.
#pragma once
#include <string>

namespace tavrin {

// `path` as a file-system call takes it: from MAX_PATH - 12 characters on
// (the limit of folder creation, the lowest of them), a full drive path
// "X:\..." becomes "\\?\X:\..." and a network path "\\server\share\..."
// becomes "\\?\UNC\server\share\...". Shorter paths, paths already in a
// device form, and paths the long form would read otherwise (relative, with
// a forward slash or a "." or ".." level, which only the plain form
// resolves) come back as they are.
std::wstring Long_Form(const std::wstring& path);

// The plain form of a path Long_Form or the system gave in a "\\?\" form
// ("\\?\X:\..." and "\\?\UNC\..."); anything else as it is.
std::wstring Plain_Form(const std::wstring& path);

}  // namespace tavrin

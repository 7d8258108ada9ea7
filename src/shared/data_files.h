// Where the program keeps its files: one folder per user, resolved once at
// start and handed to everything that reads or writes them.
#pragma once
#include <string>

namespace tavrin {

// The list, its temporary file, the history and the password file, all in
// one folder, so that every replacing write stays a rename within it.
struct Data_Files {
  std::wstring folder;     // without a trailing backslash
  std::wstring list;       // 5_TavrFL.dat
  std::wstring list_temp;  // Tvrnfl.tmp
  std::wstring history;    // 5_TavrFL.his
  std::wstring pass;       // 5_TavrPW.dat
  std::wstring pass_temp;  // 5_TavrPW.tmp
};

inline constexpr const wchar_t* kList_Name = L"5_TavrFL.dat";
inline constexpr const wchar_t* kList_Temp_Name = L"Tvrnfl.tmp";
inline constexpr const wchar_t* kHistory_Name = L"5_TavrFL.his";
inline constexpr const wchar_t* kPass_Name = L"5_TavrPW.dat";
inline constexpr const wchar_t* kPass_Temp_Name = L"5_TavrPW.tmp";
// The folder below the user's local application data.
inline constexpr const wchar_t* kData_Folder_Name = L"Tavrin";

// The files of that name inside `folder` (a trailing backslash is dropped,
// a drive root keeps it as the separator).
Data_Files Data_Files_In(std::wstring folder);

// %LOCALAPPDATA% of the user running the program, without a trailing
// backslash; empty when the shell knows no such folder.
std::wstring Local_App_Data_Folder();
// %LOCALAPPDATA%\Tavrin of the user running the program; empty when the
// shell knows no such folder. Nothing is created.
std::wstring User_Data_Folder();

// Creates the folder holding `file` when it is missing (its parent must
// exist). False, with GetLastError's value set, when there is no folder
// there afterwards (for instance a file stands at its name).
bool Make_Folder_Of(const std::wstring& file);

}  // namespace tavrin

// Files left by an earlier version of the program, which kept them at the
// root of drive C, taken over into the user's data folder.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "shared/data_files.h"

namespace tavrin {

// Where earlier versions left their files, in the order they are looked at:
// %LOCALAPPDATA%\VirtualStore (where Windows redirected the writes of an
// older 32-bit build to C:\ when it could not write there, and whose copy
// such a build then read whenever one was there), then the root of drive C
// (an elevated run, an older Windows).
std::vector<std::wstring> Earlier_Places();

// The file in the data folder that records how far the take-over has come:
// one line per place whose files are in, "*password" once the password that
// counts is settled, and "*done", written last, once every place is in.
inline constexpr const wchar_t* kTake_Over_Name = L"5_TavrTO.dat";
std::wstring Take_Over_State_File(const Data_Files& files);

// A file that could not be read or written at this start, and why.
struct Take_Over_Failure {
  std::wstring path;
  DWORD error = ERROR_SUCCESS;
};

struct Take_Over_Result {
  bool complete = false;  // every place is in (now or at an earlier start): never looked at again
  std::vector<Take_Over_Failure> failures;  // what kept a place out this time; it is tried again next start
  // The older password file that counts while it is not taken over and the
  // data folder holds none: the gate checks against it where it stands, and
  // never registers. Empty when there is none.
  std::wstring older_pass;
  // Damaged older password files passed over for a sound one of another
  // place, told once, at the start that took the sound one.
  std::vector<std::wstring> passed_over;
};

// The take-over, one job that runs at every start until it has completed
// once. A place is taken whole or not at all: its history and list are
// merged into the data folder's (the data folder's records first, then each
// older record that reads as a path, an exact duplicate dropped; a UTF-16
// file without its mark is known by its NULs), then its password is copied
// byte for byte, and last the place is recorded in the state file. Older
// records in a device spelling or with forward slashes are reduced to their
// plain path (a device path without one is kept as written); a history
// record the rules refuse is left behind, as it would be offered for a
// disguise. A source that is there but cannot be read (held beyond the
// waits, denied), or a write into the data folder that fails (a full disk),
// keeps the place out and is reported, never taken as "nothing there". The
// password that counts is that of the first place holding one (the
// VirtualStore first); a damaged one gives way to a sound one of another
// place. A later place waits while an earlier one's password cannot be taken
// yet, and a password already in the data folder (the user's own) is never
// replaced. A state file saying done but not that the password was settled,
// while the data folder has no password and an older one is there, is done
// but for the password, which is taken then. Nothing in `places` is ever changed; when every place is empty
// nothing is written.
Take_Over_Result Take_Over_Earlier_Files(const Data_Files& files, const std::vector<std::wstring>& places);

// The one notice of a start whose take-over is incomplete: the headline,
// then each failing path and the system's reason, last what the user can do.
std::wstring Take_Over_Notice(const std::vector<Take_Over_Failure>& failures);
// The notice of damaged older password files passed over.
std::wstring Passed_Over_Notice(const std::vector<std::wstring>& passed_over);
inline constexpr const wchar_t* kText_Pass_Passed_Over =
    L"以前のﾊﾞｰｼﾞｮﾝのﾊﾟｽﾜｰﾄﾞ ﾌｧｲﾙが壊れていたため、もう一方の場所のﾊﾟｽﾜｰﾄﾞを引き継ぎました。";
inline constexpr const wchar_t* kText_Take_Over_Incomplete =
    L"以前のﾊﾞｰｼﾞｮﾝのﾌｧｲﾙを引き継げませんでした。次回の起動時にもう一度引き継ぎます。";

}  // namespace tavrin

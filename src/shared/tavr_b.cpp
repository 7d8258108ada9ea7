/*
 * Defines the shared start-up, password and message dialog values with their defaults.
 */
#include "shared/tavr_b.h"

namespace tavrin::tavr_b {

bool Pass_FileExists = false;
bool Pass_Accepted = false;
std::wstring Pass_Work;
std::wstring Msg_Text;
short Msg_Kind = 0;
bool Msg_Answer = false;

}  // namespace tavrin::tavr_b

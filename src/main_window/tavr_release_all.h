// Releasing every listed folder as the user meets it: one question naming
// the count, the releases, one notice of what was released and what was not.
// Reached by List_Folder's right-click menu and by the /release-all switch.
#pragma once
#include <functional>
#include <string>

#include "shared/data_files.h"

namespace tavrin {

class Tavr_Main;

inline constexpr const wchar_t* kRelease_All_Menu_Item = L"すべての偽装を解除...";

// Shows an information notice (a record followed to its drive's new letter).
void Show_Information_Notice(const std::wstring& text);

// The whole flow over the folders the list shows now (followed to a
// changed drive letter first). With `form`, nothing more is asked or told
// once that form has gone. `refill` runs after the releases and before the
// notice of their result, so that the window behind the notice shows it.
// Returns how many were released.
size_t Run_Release_All(const Data_Files& files, const Tavr_Main* form = nullptr,
                       const std::function<void()>& refill = {});

// The menu item: the flow, both lists refilled as after a release before
// its notice.
void Release_All_From_Menu(Tavr_Main& form);

}  // namespace tavrin

#include "main_window/tavr_release_all.h"

#include "core/disguise.h"
#include "core/release_all.h"
#include "main_window/tavr_main.h"
#include "message/tavr_msg.h"
#include "shared/file_bytes.h"
#include "shared/system_error.h"
#include "shared/tavr_b.h"
#include "shared/ui.h"

namespace tavrin {

namespace {
constexpr const wchar_t* kText_Nothing_Listed = L"一覧に偽装ﾌｫﾙﾀﾞがありません。";
constexpr const wchar_t* kText_List_Unreadable = L"一覧ﾌｧｲﾙを読めないため、偽装を解除できません。";
}  // namespace

void Show_Information_Notice(const std::wstring& text) { Show_Notice(text, kMsg_Information); }

size_t Run_Release_All(const Data_Files& files, const Tavr_Main* form, const std::function<void()>& refill) {
  auto gone = [form] { return form && form->Gone(); };
  const std::vector<std::wstring> folders = Distinct_Folders(Listed_Folders(files, {}, Show_Information_Notice));
  if (gone()) return 0;
  if (folders.empty()) {
    // A list that is there but cannot be read (another program holds it) is
    // not an empty one: the user is told why nothing can be released.
    DWORD error = ERROR_SUCCESS;
    if (Entry_Exists(files.list) && !Read_File_Bytes(files.list, error)) {
      Show_Error_Notice(Failure_Notice(kText_List_Unreadable, files.list, error));
    } else {
      Show_Notice(kText_Nothing_Listed, kMsg_Information);
    }
    return 0;
  }
  if (!Ask_Question(Release_All_Question(folders.size())) || gone()) return 0;
  Release_All_Result result;
  {
    Wait_Cursor wait;  // a long list takes a while
    result = Release_All(files, folders);
  }
  if (gone()) return result.released;
  if (refill) refill();
  if (gone()) return result.released;
  const bool clean = result.failures.empty() && result.notes.empty();
  Show_Notice(Release_All_Notice(result), clean ? kMsg_Information : kMsg_Error);
  return result.released;
}

void Release_All_From_Menu(Tavr_Main& form) {
  bool refilled = false;
  const auto refill = [&form, &refilled] {
    refilled = true;
    form.Load_FolderList();
    form.Load_History();
    form.Apply(Main_Event::Release);
  };
  Run_Release_All(form.Files(), &form, refill);
  // Nothing released (declined, nothing listed): the lists are read anew all the same.
  if (!form.Gone() && !refilled) refill();
}

}  // namespace tavrin

#include "main_window/tavr_release_all.h"

#include "core/disguise.h"
#include "core/release_all.h"
#include "main_window/tavr_main.h"
#include "message/tavr_msg.h"
#include "shared/tavr_b.h"
#include "shared/ui.h"

namespace tavrin {

namespace {
constexpr const wchar_t* kText_Nothing_Listed = L"一覧に偽装ﾌｫﾙﾀﾞがありません。";
}  // namespace

void Show_Information_Notice(const std::wstring& text) { Show_Notice(text, kMsg_Information); }

size_t Run_Release_All(const Data_Files& files, const Tavr_Main* form) {
  auto gone = [form] { return form && form->Gone(); };
  const std::vector<std::wstring> folders = Distinct_Folders(Listed_Folders(files, Show_Information_Notice));
  if (gone()) return 0;
  if (folders.empty()) {
    Show_Notice(kText_Nothing_Listed, kMsg_Information);
    return 0;
  }
  if (!Ask_Question(Release_All_Question(folders.size())) || gone()) return 0;
  Release_All_Result result;
  {
    Wait_Cursor wait;  // a long list takes a while
    result = Release_All(files, folders);
  }
  if (gone()) return result.released;
  const bool clean = result.failures.empty() && result.notes.empty();
  Show_Notice(Release_All_Notice(result), clean ? kMsg_Information : kMsg_Error);
  return result.released;
}

void Release_All_From_Menu(Tavr_Main& form) {
  Run_Release_All(form.Files(), &form);
  if (form.Gone()) return;
  form.Load_FolderList();
  form.Load_History();
  form.Apply(Main_Event::Release);
}

}  // namespace tavrin

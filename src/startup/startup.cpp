#include "startup/startup.h"

#include <windows.h>

#include <memory>

#include "core/disguise.h"
#include "main_window/tavr_main.h"
#include "message/tavr_msg.h"
#include "password/pass_store.h"
#include "password/pass_toch.h"
#include "shared/data_files.h"
#include "shared/handles.h"
#include "shared/tavr_b.h"
#include "shared/ui.h"
#include "skin/frame.h"
#include "startup/closing.h"
#include "startup/cmdline.h"
#include "startup/rescue_switch.h"
#include "startup/send_to.h"
#include "startup/take_over.h"

namespace tavrin {

namespace {
constexpr const wchar_t* kText_No_Data_Folder = L"ﾃﾞｰﾀﾌｫﾙﾀﾞ (AppData\\Local) が見つかりません。処理を中断します。";
}  // namespace

bool Tavr_Main_Load(Tavr_Main& form, const std::wstring& command_line) {
  Cmd_Style(form.Hwnd(), true, true);
  tavr_b::Pass_Accepted = false;
  // Registered is what is there, not what opens: a password file held by
  // another program must not bring up registration.
  tavr_b::Pass_FileExists = Pass_File_Present(form.Files().pass);
  // The window's controls are not needed before the gate: in the window mode
  // they are made from the gate's loop once it is on screen, while it waits
  // for the password; the command-line mode never makes them.
  if (command_line.empty() && !form.Has_Controls()) ::PostMessageW(form.Hwnd(), Tavr_Main::kMsg_Make_Controls, 0, 0);
  Show_Pass_Toch(form.Files().pass);
  if (!tavr_b::Pass_Accepted) {
    form.Unload();
    return false;
  }
  if (!command_line.empty()) {
    if (!Run_Rescue_Switch(form.Files(), command_line)) CmdLine_Process(form.Files(), command_line);
    form.Unload();
    return false;
  }
  // Should the gate have gone before its loop made them.
  if (!form.Has_Controls()) {
    form.Create_Controls();
    Cmd_Style(form.Hwnd(), true, true);
  }
  form.Prepare_Window();
  return true;
}

int Main() {
  // A second copy ends before it touches any file or shows any window.
  ::SetLastError(ERROR_SUCCESS);
  Kernel_Handle instance(::CreateMutexW(nullptr, FALSE, kInstance_Mutex));
  if (!instance || ::GetLastError() == ERROR_ALREADY_EXISTS) return 0;

  const std::wstring command_line = Command_Line_Text(::GetCommandLineW());
  // The Send To switches only set up the shell's shortcut to the program; no
  // list, history or password file is touched, so they ask no password.
  if (const auto done = Run_Setup_Switch(command_line)) {
    Show_Notice(Setup_Switch_Message(command_line, *done), *done ? kMsg_Information : kMsg_Error);
    return 0;
  }

  // Every file of the program lives in the user's own data folder.
  const std::wstring data_folder = User_Data_Folder();
  if (data_folder.empty()) {
    Show_Notice(kText_No_Data_Folder, kMsg_Error);
    return 1;
  }
  const Data_Files files = Data_Files_In(data_folder);
  // A first start after an earlier version finds that version's files.
  Take_Over_Earlier_Files(files, Earlier_Places());
  std::unique_ptr<Tavr_Main> form(Tavr_Main::Load(files, false));
  if (!form) return 1;
  form->On_QueryUnload = [&files = form->Files()] {
    Wait_Cursor wait;  // a long list takes seconds
    Prune_FolderList(files);
  };
  if (!Tavr_Main_Load(*form, command_line)) return 0;

  MSG msg;
  while (::IsWindow(form->Hwnd())) {
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got <= 0) break;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return 0;
}

}  // namespace tavrin

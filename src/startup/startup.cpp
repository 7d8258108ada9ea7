#include "startup/startup.h"

#include <windows.h>

#include <memory>
#include <string_view>

#include "core/disguise.h"
#include "core/folder_guard.h"
#include "main_window/tavr_main.h"
#include "message/tavr_msg.h"
#include "password/pass_store.h"
#include "password/pass_toch.h"
#include "shared/data_files.h"
#include "shared/handles.h"
#include "shared/own_path.h"
#include "shared/tavr_b.h"
#include "shared/ui.h"
#include "skin/frame.h"
#include "startup/closing.h"
#include "startup/cmdline.h"
#include "startup/dll_search.h"
#include "startup/rescue_switch.h"
#include "startup/send_to.h"
#include "startup/take_over.h"

namespace tavrin {

namespace {
constexpr const wchar_t* kText_No_Data_Folder = L"ﾃﾞｰﾀﾌｫﾙﾀﾞ (AppData\\Local) が見つかりません。処理を中断します。";

// The running copy's topmost visible window of its own that takes input: its
// main window, or the dialog it waits in (which has disabled its owner),
// one of the program's classes or the shell's folder browser.
struct Front_Search {
  DWORD pid = 0;
  HWND found = nullptr;
};

BOOL CALLBACK Find_Front(HWND hwnd, LPARAM lp) {
  auto* search = reinterpret_cast<Front_Search*>(lp);
  DWORD pid = 0;
  ::GetWindowThreadProcessId(hwnd, &pid);
  if (pid != search->pid || !::IsWindowVisible(hwnd) || !::IsWindowEnabled(hwnd)) return TRUE;
  wchar_t cls[64] = {};
  ::GetClassNameW(hwnd, cls, 64);
  const std::wstring_view name(cls);
  if (name.rfind(L"Tavrin.", 0) != 0 && name != L"#32770") return TRUE;
  search->found = hwnd;
  return FALSE;  // windows come in their order on the screen, the topmost first
}

// A folder sent to the program while a copy runs is not handled by this
// copy, but the user is shown where the program already waits. The
// second copy was started by the user (the shell), so it may hand the
// foreground on; the running copy's window is not touched otherwise.
void Bring_Running_Copy_Forward() {
  const HWND main = ::FindWindowW(Tavr_Main::kClass, nullptr);
  if (!main) return;  // still starting: nothing to show yet
  Front_Search search;
  ::GetWindowThreadProcessId(main, &search.pid);
  ::EnumWindows(Find_Front, reinterpret_cast<LPARAM>(&search));
  if (!search.found) return;
  // Asynchronous, so that a copy that does not answer cannot hold this one.
  if (::IsIconic(search.found)) ::ShowWindowAsync(search.found, SW_RESTORE);
  ::SetForegroundWindow(search.found);
  // Under Wine a copy at rest (its buttons run no timers then) does not take
  // the keyboard from this call alone: it is asked to come forward itself.
  ::PostMessageW(main, Tavr_Main::kMsg_Come_Forward, reinterpret_cast<WPARAM>(search.found), 0);
}
}  // namespace

bool Tavr_Main_Load(Tavr_Main& form, const std::wstring& command_line, const std::wstring& older_pass) {
  tavr_b::Pass_Accepted = false;
  // Registered is what is there, not what opens: a password file held by
  // another program must not bring up registration, and neither must an
  // earlier version's one that is not taken over yet.
  tavr_b::Pass_FileExists = Pass_File_Present(form.Files().pass) || !older_pass.empty();
  // The gate is the first window the user waits for: the form's window (and
  // in the window mode its controls) is made from the gate's loop once the
  // gate is painted, while it waits for the password. The command-line mode
  // never makes the controls. From then on the hidden form is there as
  // before: it answers a second start and the end of the session.
  const bool window_mode = command_line.empty();
  const auto make_window = [&form, window_mode] {
    if (form.Has_Window()) return;
    // The gate waits for the password: the guard's look-up is made
    // meanwhile, off this thread, so that the first release or disguise
    // (either mode) does not wait for it.
    Prepare_Guard(Program_Folder(), form.Files().folder);
    if (!form.Make_Window()) return;
    if (window_mode) form.Create_Controls();
    Cmd_Style(form.Hwnd(), true, true);
  };
  Show_Pass_Toch(form.Files().pass, older_pass, make_window);
  // A form closed while the gate was up has had its closing step.
  if (form.Gone()) return false;
  // A gate that could not be shown, or that closed before its loop ran: the
  // window alone (the window mode's controls follow below).
  if (!form.Has_Window()) {
    if (!form.Make_Window()) {
      // Nothing can be shown; the closing step still runs.
      if (form.On_QueryUnload) form.On_QueryUnload();
      return false;
    }
    Cmd_Style(form.Hwnd(), true, true);
  }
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
  // Before any library is loaded: System32 only, never the exe's folder.
  Restrict_Dll_Search();
  // A second copy ends before it touches any file or shows any window; it
  // brings the running copy's window to the front.
  ::SetLastError(ERROR_SUCCESS);
  Kernel_Handle instance(::CreateMutexW(nullptr, FALSE, kInstance_Mutex));
  if (!instance || ::GetLastError() == ERROR_ALREADY_EXISTS) {
    Bring_Running_Copy_Forward();
    return 0;
  }

  const std::wstring command_line = Command_Line_Text(::GetCommandLineW());
  // The Send To switches only set up the shell's shortcut to the program; no
  // list, history or password file is touched, so they ask no password.
  if (const auto outcome = Run_Setup_Switch(command_line)) {
    Show_Notice(Setup_Switch_Message(*outcome), outcome->Done() ? kMsg_Information : kMsg_Error);
    return 0;
  }

  // Every file of the program lives in the user's own data folder.
  const std::wstring data_folder = User_Data_Folder();
  if (data_folder.empty()) {
    Show_Notice(kText_No_Data_Folder, kMsg_Error);
    return 1;
  }
  const Data_Files files = Data_Files_In(data_folder);
  // A first start after an earlier version finds that version's files; the
  // take-over is tried at every start until it has completed once.
  const Take_Over_Result take_over = Take_Over_Earlier_Files(files, Earlier_Places());
  if (!take_over.failures.empty()) Show_Notice(Take_Over_Notice(take_over.failures), kMsg_Error);
  if (!take_over.passed_over.empty()) Show_Notice(Passed_Over_Notice(take_over.passed_over), kMsg_Warning);
  std::unique_ptr<Tavr_Main> form(Tavr_Main::Create(files));
  form->On_QueryUnload = [&files = form->Files()] { Closing_Step(files); };
  if (!Tavr_Main_Load(*form, command_line, take_over.older_pass)) {
    // A form whose window could never be made ends as a failure; one that
    // was shown and closed, or whose command has run, as a success.
    return form->Has_Window() || form->Gone() ? 0 : 1;
  }

  MSG msg;
  while (::IsWindow(form->Hwnd())) {
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got <= 0) break;
    form->Watch_Press(msg);
    if (form->Tab_Key(msg) || form->Menu_Key(msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return 0;
}

}  // namespace tavrin

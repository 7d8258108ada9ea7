// What the start costs in DLLs: when the gate is on screen, the real program
// has loaded none of the system DLLs it needs only later (the folder browser,
// the web link and the Send To shortcut, COM, the password hash, what a
// screen reader asks), and never msimg32, whose gradient gdi32 draws itself.
// Asked of the program itself: its import table (what the loader brings in
// with it) and its delay-import descriptors, whose module slot the
// delay-load helper fills when it loads the DLL through the program's hook.
// A DLL that a system DLL pulls in on its own (Wine's window driver loads
// ole32 early on some versions) is not the program's doing.
#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>
#include <oleacc.h>
#include <oleauto.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <optional>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include "main_window/tavr_main.h"
#include "message/tavr_msg.h"
#include "password/pass_toch.h"
#include "shared/com_scope.h"
#include "shared/data_files.h"
#include "startup_fixture.h"

namespace tavrin::test {
namespace {

// Starts the real program as a child process for each run and inspects it from outside: its
// windows are found by process id, its modules by process handle. The helpers below find windows,
// count children and list modules, and the three tests build on them. Each test follows one order:
// start the program, wait for the gate, gather everything into local variables, end the process,
// and only then check the results. Modules and windows have to be read while the process lives, so
// nothing can be measured after that point.
HWND Window_Of(DWORD pid, const wchar_t* window_class, bool visible = true) {
  for (HWND w = ::FindWindowExW(nullptr, nullptr, window_class, nullptr); w;
       w = ::FindWindowExW(nullptr, w, window_class, nullptr)) {
    DWORD owner = 0;
    ::GetWindowThreadProcessId(w, &owner);
    if (owner == pid && (!visible || ::IsWindowVisible(w))) return w;
  }
  return nullptr;
}

HWND Gate_Of(DWORD pid) { return Window_Of(pid, L"Tavrin.PassToch"); }

int Child_Count(HWND window) {
  // EnumChildWindows also walks into children of children, so this counts all descendants. The
  // comma expression adds one and then yields TRUE, which keeps the enumeration going.
  int count = 0;
  ::EnumChildWindows(
      window, [](HWND, LPARAM lp) -> BOOL { return ++*reinterpret_cast<int*>(lp), TRUE; },
      reinterpret_cast<LPARAM>(&count));
  return count;
}

std::vector<std::wstring> Module_Names(HANDLE process) {
  // Room for 512 handles. The call reports the bytes needed even when that is more than the room
  // given.
  std::vector<HMODULE> modules(512);
  DWORD needed = 0;
  // An empty list means failure. Callers must check for it, because a search for a DLL in an empty
  // list would look just like a DLL that is not loaded.
  if (!::EnumProcessModulesEx(process, modules.data(), static_cast<DWORD>(modules.size() * sizeof(HMODULE)), &needed,
                              LIST_MODULES_ALL))
    return {};
  // Bytes become a count: with 8-byte handles, 320 bytes needed leave 40 entries. The minimum
  // keeps a larger answer from growing the vector with null handles.
  modules.resize(std::min<size_t>(modules.size(), needed / sizeof(HMODULE)));
  std::vector<std::wstring> names;
  for (HMODULE m : modules) {
    wchar_t name[MAX_PATH] = {};
    if (!::GetModuleBaseNameW(process, m, name, MAX_PATH)) continue;
    std::wstring lower = name;
    // Windows reports module names in varying case, while the tests compare exactly: USER32.dll
    // must become user32.dll to be found.
    for (auto& c : lower) c = static_cast<wchar_t>(std::towlower(c));
    names.push_back(lower);
  }
  return names;
}

std::wstring Lower(std::wstring text) {
  for (auto& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

// The program's image as mapped in its process, and what it says about the
// DLLs the program loads: the imported ones and, for each delay-imported
// one, whether the program has loaded it yet.
class Program_Image {
 public:
  // The image of the module `exe_name` (lower case) in `process`.
  static std::optional<Program_Image> Read(HANDLE process, const std::wstring& exe_name) {
    std::vector<HMODULE> modules(512);
    DWORD needed = 0;
    if (!::EnumProcessModulesEx(process, modules.data(), static_cast<DWORD>(modules.size() * sizeof(HMODULE)), &needed,
                                LIST_MODULES_ALL))
      return std::nullopt;
    modules.resize(std::min<size_t>(modules.size(), needed / sizeof(HMODULE)));
    for (HMODULE m : modules) {
      wchar_t name[MAX_PATH] = {};
      if (!::GetModuleBaseNameW(process, m, name, MAX_PATH) || Lower(name) != exe_name) continue;
      Program_Image image;
      image.process_ = process;
      image.base_ = reinterpret_cast<std::uintptr_t>(m);
      if (!image.Load()) return std::nullopt;
      return image;
    }
    return std::nullopt;
  }

  // The DLLs of the import table, lower case.
  const std::vector<std::string>& Imports() const { return imports_; }

  // For a delay-imported DLL (lower case): whether the program has loaded
  // it (its module slot is filled); nullopt when the program does not
  // delay-import it.
  std::optional<bool> Delay_Loaded(const std::string& dll) const {
    std::optional<bool> loaded;
    for (const auto& d : delayed_) {
      if (d.name != dll) continue;
      std::uint64_t slot = 0;
      if (!Read_Memory(base_ + d.module_slot, &slot, sizeof(slot))) return std::nullopt;
      loaded = loaded.value_or(false) || slot != 0;
    }
    return loaded;
  }

 private:
  bool Read_Memory(std::uintptr_t at, void* to, size_t bytes) const {
    SIZE_T got = 0;
    return ::ReadProcessMemory(process_, reinterpret_cast<const void*>(at), to, bytes, &got) && got == bytes;
  }
  std::string Lower_Text_At(DWORD rva) const {
    if (rva == 0 || rva >= image_.size()) return {};
    std::string text;
    for (DWORD i = rva; i < image_.size() && image_[i] != 0 && text.size() < 256; ++i)
      text.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(image_[i]))));
    return text;
  }
  template <typename T>
  std::optional<T> At(size_t rva) const {
    if (rva + sizeof(T) > image_.size()) return std::nullopt;
    T value;
    std::memcpy(&value, image_.data() + rva, sizeof(T));
    return value;
  }

  bool Load() {
    IMAGE_DOS_HEADER dos{};
    IMAGE_NT_HEADERS64 nt{};
    if (!Read_Memory(base_, &dos, sizeof(dos)) || dos.e_magic != IMAGE_DOS_SIGNATURE) return false;
    if (!Read_Memory(base_ + dos.e_lfanew, &nt, sizeof(nt)) || nt.Signature != IMAGE_NT_SIGNATURE) return false;
    // The headers and every section, as mapped (a gap between them reads as zeros).
    image_.assign(nt.OptionalHeader.SizeOfImage, 0);
    if (!Read_Memory(base_, image_.data(), nt.OptionalHeader.SizeOfHeaders)) return false;
    const size_t sections = dos.e_lfanew + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) + nt.FileHeader.SizeOfOptionalHeader;
    for (WORD i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
      const auto section = At<IMAGE_SECTION_HEADER>(sections + i * sizeof(IMAGE_SECTION_HEADER));
      if (!section) return false;
      const size_t size = std::min<size_t>(section->Misc.VirtualSize, image_.size() - std::min<size_t>(section->VirtualAddress, image_.size()));
      if (size && !Read_Memory(base_ + section->VirtualAddress, image_.data() + section->VirtualAddress, size)) return false;
    }
    // The import table.
    const auto& import_dir = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (DWORD at = import_dir.VirtualAddress; import_dir.VirtualAddress; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
      const auto d = At<IMAGE_IMPORT_DESCRIPTOR>(at);
      if (!d || d->Name == 0) break;
      imports_.push_back(Lower_Text_At(d->Name));
    }
    // The delay imports: the header's directory where the linker fills it
    // (Visual C++); GNU ld leaves it empty, and then the descriptors are
    // found by the name they point to.
    const auto& delay_dir = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT];
    if (delay_dir.VirtualAddress) {
      for (DWORD at = delay_dir.VirtualAddress;; at += sizeof(IMAGE_DELAYLOAD_DESCRIPTOR)) {
        const auto d = At<IMAGE_DELAYLOAD_DESCRIPTOR>(at);
        if (!d || d->DllNameRVA == 0) break;
        if (d->Attributes.RvaBased) delayed_.push_back({Lower_Text_At(d->DllNameRVA), d->ModuleHandleRVA});
      }
    } else {
      for (size_t at = 0; at + sizeof(IMAGE_DELAYLOAD_DESCRIPTOR) <= image_.size(); at += 4) {
        const auto d = At<IMAGE_DELAYLOAD_DESCRIPTOR>(at);
        if (d->Attributes.AllAttributes != 1 || d->DllNameRVA == 0 || d->ModuleHandleRVA == 0 ||
            d->ImportAddressTableRVA == 0 || d->ImportNameTableRVA == 0 ||
            d->ModuleHandleRVA + sizeof(std::uint64_t) > image_.size())
          continue;
        const std::string name = Lower_Text_At(d->DllNameRVA);
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0) delayed_.push_back({name, d->ModuleHandleRVA});
      }
    }
    return true;
  }

  struct Delayed {
    std::string name;
    DWORD module_slot;
  };
  HANDLE process_ = nullptr;
  std::uintptr_t base_ = 0;
  std::vector<unsigned char> image_;
  std::vector<std::string> imports_;
  std::vector<Delayed> delayed_;
};

// Types the password into the gate's box and presses Enter, as the user does.
void Enter_Password(HWND gate, const wchar_t* password) {
  HWND box = nullptr;
  ::EnumChildWindows(
      gate,
      [](HWND child, LPARAM lp) -> BOOL {
        if (::GetDlgCtrlID(child) != Pass_Toch::kId_Pass_W) return TRUE;
        *reinterpret_cast<HWND*>(lp) = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&box));
  if (!box) return;
  ::SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(password));
  ::PostMessageW(box, WM_KEYDOWN, VK_RETURN, 0x001C0001);
  ::PostMessageW(box, WM_KEYUP, VK_RETURN, 0xC01C0001);
}

class Start_Modules : public Startup_Test {};

TEST_F(Start_Modules, TheGateShowsWithoutTheDllsUsedOnlyLater) {
  const std::wstring exe = Program_Exe();
  ASSERT_FALSE(exe.empty()) << "TAVRIN_EXE is not set";
  const std::wstring exe_name = Lower(exe.substr(exe.find_last_of(L"\\/") + 1));
  const Data_Files files = Data_Files_In(User_Data_Folder());
  ::DeleteFileW(files.pass.c_str());
  std::wstring line = L"\"" + exe + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(::CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  HWND gate = nullptr;
  const bool shown = Pump_Until([&] { return (gate = Gate_Of(pi.dwProcessId)) != nullptr; }, 30000);
  const std::optional<Program_Image> image = shown ? Program_Image::Read(pi.hProcess, exe_name) : std::nullopt;
  const std::vector<std::string> delayed = {"shell32.dll", "ole32.dll", "bcrypt.dll", "oleacc.dll", "oleaut32.dll"};
  std::vector<std::optional<bool>> at_gate;
  if (image)
    for (const auto& dll : delayed) at_gate.push_back(image->Delay_Loaded(dll));
  // The slots are read from the live process: the password's hash loads
  // bcrypt once a password is entered.
  std::optional<bool> bcrypt_after;
  if (image) {
    Enter_Password(gate, L"start test");
    Pump_Until([&] { return image->Delay_Loaded("bcrypt.dll").value_or(false); }, 30000);
    bcrypt_after = image->Delay_Loaded("bcrypt.dll");
  }
  ::TerminateProcess(pi.hProcess, 0);
  ::WaitForSingleObject(pi.hProcess, 30000);
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  ::DeleteFileW(files.pass.c_str());
  ASSERT_TRUE(shown) << "the gate did not appear";
  ASSERT_TRUE(image) << "the program's image cannot be read from its process";

  auto imported = [&](const std::string& dll) {
    return std::find(image->Imports().begin(), image->Imports().end(), dll) != image->Imports().end();
  };
  EXPECT_TRUE(imported("user32.dll")) << "the import table is read";
  EXPECT_TRUE(imported("comctl32.dll")) << "the gate's text box comes from common controls 6";
  for (size_t i = 0; i < delayed.size(); ++i) {
    SCOPED_TRACE(delayed[i]);
    EXPECT_FALSE(imported(delayed[i])) << "imported: loaded with the program";
    ASSERT_TRUE(at_gate[i].has_value()) << "not delay-imported";
    EXPECT_FALSE(*at_gate[i]) << "loaded by the program before the gate";
  }
  EXPECT_FALSE(imported("msimg32.dll"));
  EXPECT_FALSE(image->Delay_Loaded("msimg32.dll").has_value()) << "msimg32 is delay-imported";
  EXPECT_EQ(bcrypt_after, std::optional<bool>(true)) << "the password's check did not show in bcrypt's slot";
}

// The hidden main form is there from the start, but its controls, panels and
// pictures are made only for the window mode, once the gate is on screen:
// the gate does not wait for them, and the command-line mode never makes them.
TEST_F(Start_Modules, TheMainFormsControlsAreMadeOnlyForTheWindow) {
  const std::wstring exe = Program_Exe();
  ASSERT_FALSE(exe.empty()) << "TAVRIN_EXE is not set";
  const Data_Files files = Data_Files_In(User_Data_Folder());
  for (const bool window_mode : {false, true}) {
    SCOPED_TRACE(window_mode ? "window mode" : "command-line mode");
    ::DeleteFileW(files.pass.c_str());
    // The command-line mode asks whether to disguise an existing folder.
    Temp_Folder folder;
    std::wstring line = L"\"" + exe + L"\"" + (window_mode ? L"" : L" \"" + folder.Path() + L"\"");
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(::CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    HWND gate = nullptr;
    HWND form = nullptr;
    int at_gate = -1, after = -1;
    if (Pump_Until([&] { return (gate = Gate_Of(pi.dwProcessId)) != nullptr; }, 30000)) {
      // The form's window is made from the gate's loop once the gate is on
      // screen, while it waits for the password.
      Pump_Until([&] { return (form = Window_Of(pi.dwProcessId, Tavr_Main::kClass, false)) != nullptr; }, 30000);
      at_gate = form ? Child_Count(form) : -1;
      // A first password registered, as a user does it.
      HWND box = nullptr;
      ::EnumChildWindows(
          gate,
          [](HWND child, LPARAM lp) -> BOOL {
            if (::GetDlgCtrlID(child) != Pass_Toch::kId_Pass_W) return TRUE;
            *reinterpret_cast<HWND*>(lp) = child;
            return FALSE;
          },
          reinterpret_cast<LPARAM>(&box));
      if (box) {
        ::SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"start test"));
        ::PostMessageW(box, WM_KEYDOWN, VK_RETURN, 0x001C0001);
        ::PostMessageW(box, WM_KEYUP, VK_RETURN, 0xC01C0001);
      }
      // The window shown, or the command-line mode's question.
      if (Pump_Until([&] { return window_mode ? ::IsWindowVisible(form) != FALSE
                                              : Window_Of(pi.dwProcessId, Tavr_Msg::kClass) != nullptr; },
                     30000))
        after = ::IsWindow(form) ? Child_Count(form) : -1;
    }
    ::TerminateProcess(pi.hProcess, 0);
    ::WaitForSingleObject(pi.hProcess, 30000);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    ::DeleteFileW(files.pass.c_str());
    ASSERT_NE(gate, nullptr) << "the gate did not appear";
    ASSERT_NE(form, nullptr) << "no hidden main form made while the gate waits";
    // In the window mode they may be made by now, while the gate waits.
    if (!window_mode) {
      EXPECT_EQ(at_gate, 0) << "children of the main form at the gate";
    }
    if (window_mode) {
      EXPECT_GE(after, 7 + 2) << "the shown window has its buttons and lists";
    } else {
      EXPECT_EQ(after, 0) << "children of the main form in the command-line mode";
    }
  }
}

BOOL CALLBACK Collect_Child(HWND hwnd, LPARAM lp) {
  reinterpret_cast<std::vector<HWND>*>(lp)->push_back(hwnd);
  return TRUE;
}

std::wstring Class_Of(HWND hwnd) {
  // If the call fails the name stays empty, which matches no class the caller looks for.
  wchar_t name[64] = {};
  ::GetClassNameW(hwnd, name, 64);
  return name;
}

// A screen reader is another program: it asks the real gate's windows from
// its own process. The program loads oleacc only then.
TEST_F(Start_Modules, AReaderInAnotherProcessReadsTheGatesButtons) {
  // Declared first so that COM outlasts every interface pointer used below.
  Com_Scope com;
  const std::wstring exe = Program_Exe();
  ASSERT_FALSE(exe.empty()) << "TAVRIN_EXE is not set";
  std::wstring line = L"\"" + exe + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(::CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  HWND gate = nullptr;
  const bool shown = Pump_Until([&] { return (gate = Gate_Of(pi.dwProcessId)) != nullptr; }, 30000);
  std::vector<std::wstring> names;
  std::vector<long> roles;
  std::vector<HWND> children;
  if (shown) ::EnumChildWindows(gate, &Collect_Child, reinterpret_cast<LPARAM>(&children));
  std::wstring box_name, title;
  if (shown) {
    wchar_t text[64] = {};
    ::GetWindowTextW(gate, text, 64);
    title = text;
  }
  // Without a gate the list is empty and the loop does nothing.
  for (HWND child : children) {
    const bool box = Class_Of(child) == L"Edit";
    if (!box && Class_Of(child) != L"Tavrin.Command") continue;
    void* got = nullptr;
    // This sends WM_GETOBJECT to the window in the other process, and answering it is what brings
    // oleacc in there. A child that gives no object is skipped and shows up below as a missing
    // name.
    if (FAILED(::AccessibleObjectFromWindow(child, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible), &got)) ||
        !got)
      continue;
    auto* button = static_cast<IAccessible*>(got);
    VARIANT self;
    ::VariantInit(&self);
    self.vt = VT_I4;
    // CHILDID_SELF asks about the object itself, not one of its parts.
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    // A call can succeed and still give no name, so the pointer is checked too. The string belongs
    // to the caller, who frees it.
    if (SUCCEEDED(button->get_accName(self, &name)) && name) {
      (box ? box_name : names.emplace_back()) = std::wstring(name, ::SysStringLen(name));
      ::SysFreeString(name);
    }
    // The box leaves before its role is asked, so the roles hold buttons only.
    if (box) {
      button->Release();
      continue;
    }
    VARIANT role;
    ::VariantInit(&role);
    if (SUCCEEDED(button->get_accRole(self, &role)) && role.vt == VT_I4) roles.push_back(role.lVal);
    button->Release();
  }
  // Read after the queries; before them oleacc need not be there yet.
  const std::vector<std::wstring> modules = shown ? Module_Names(pi.hProcess) : std::vector<std::wstring>{};
  ::TerminateProcess(pi.hProcess, 0);
  ::WaitForSingleObject(pi.hProcess, 30000);
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  ASSERT_TRUE(shown) << "the gate did not appear";
  // Children come in window order, which is not what is tested. Sorted by code unit, OK (U+004F)
  // precedes the half-width katakana (U+FF77).
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"OK", L"ｷｬﾝｾﾙ"}));
  EXPECT_EQ(roles, (std::vector<long>{ROLE_SYSTEM_PUSHBUTTON, ROLE_SYSTEM_PUSHBUTTON}));
  // Without this, an unread title and an unread box name would compare equal as two empty strings.
  EXPECT_FALSE(title.empty());
  EXPECT_EQ(box_name, title) << "the password box is read with the gate's title";
  EXPECT_NE(std::find(modules.begin(), modules.end(), L"oleacc.dll"), modules.end())
      << "oleacc is loaded once a reader has asked";
}

}  // namespace
}  // namespace tavrin::test

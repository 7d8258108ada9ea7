// A screen reader's view of another process, for the end-to-end tests:
// hooks EVENT_OBJECT_FOCUS out of context, as a reader does, and for every
// focus event writes one line (UTF-8, tab-separated) to the file given:
//   focus  <class of the window>  <role>  <name>  <root's class>  <root's role>
//          <role of the root's child 1>  <name of the root's child 1>
//          <window handle>  <thread>  <event time>
// the objects taken with AccessibleObjectFromEvent and
// AccessibleObjectFromWindow like a reader's. Writes "ready" once the hook
// is set; ends when the stop file given second appears.
//   tavrin_reader_watch.exe <output file> <stop file>
#include <windows.h>
#include <oleacc.h>

#include <cwchar>
#include <string>

namespace {

HANDLE g_out = INVALID_HANDLE_VALUE;

void Write_Line(const std::wstring& line) {
  const std::wstring text = line + L"\n";
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                      nullptr);
  std::string bytes(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), n, nullptr, nullptr);
  DWORD written = 0;
  ::WriteFile(g_out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  ::FlushFileBuffers(g_out);
}

// Tabs and line breaks would cut the line: shown as \t, \r, \n.
std::wstring Clean(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text) {
    if (c == L'\t')
      out += L"\\t";
    else if (c == L'\r')
      out += L"\\r";
    else if (c == L'\n')
      out += L"\\n";
    else
      out += c;
  }
  return out;
}

std::wstring Class_Of(HWND hwnd) {
  wchar_t name[128] = {};
  if (!hwnd || !::GetClassNameW(hwnd, name, 128)) return L"-";
  return name;
}

std::wstring Role_And_Name(IAccessible* acc, long child) {
  if (!acc) return L"-\t-";
  VARIANT id{};
  id.vt = VT_I4;
  id.lVal = child;
  VARIANT role{};
  std::wstring out = L"-";
  if (SUCCEEDED(acc->get_accRole(id, &role)) && role.vt == VT_I4) out = std::to_wstring(role.lVal);
  ::VariantClear(&role);
  BSTR name = nullptr;
  out += L"\t";
  if (acc->get_accName(id, &name) == S_OK && name) {
    out += Clean(std::wstring(name, ::SysStringLen(name)));
  } else {
    out += L"-";
  }
  if (name) ::SysFreeString(name);
  return out;
}

void CALLBACK Heard(HWINEVENTHOOK, DWORD, HWND hwnd, LONG object, LONG child, DWORD thread, DWORD time) {
  IAccessible* acc = nullptr;
  VARIANT id{};
  std::wstring line = L"focus\t" + Class_Of(hwnd) + L"\t";
  if (SUCCEEDED(::AccessibleObjectFromEvent(hwnd, static_cast<DWORD>(object), static_cast<DWORD>(child), &acc, &id)) &&
      acc) {
    line += Role_And_Name(acc, id.vt == VT_I4 ? id.lVal : CHILDID_SELF);
    acc->Release();
  } else {
    line += L"-\t-";
  }
  const HWND root = hwnd ? ::GetAncestor(hwnd, GA_ROOT) : nullptr;
  line += L"\t" + Class_Of(root) + L"\t";
  IAccessible* root_acc = nullptr;
  if (root && SUCCEEDED(::AccessibleObjectFromWindow(root, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                                     reinterpret_cast<void**>(&root_acc))) &&
      root_acc) {
    const std::wstring self = Role_And_Name(root_acc, CHILDID_SELF);
    line += self.substr(0, self.find(L'\t')) + L"\t" + Role_And_Name(root_acc, 1);
    root_acc->Release();
  } else {
    line += L"-\t-\t-";
  }
  wchar_t tail[64] = {};
  ::swprintf(tail, 64, L"\t%p\t%lu\t%lu", static_cast<void*>(hwnd), thread, time);
  Write_Line(line + tail);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  g_out = ::CreateFileW(argv[1], GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  if (g_out == INVALID_HANDLE_VALUE) return 3;
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const HWINEVENTHOOK hook =
      ::SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr, &Heard, 0, 0, WINEVENT_OUTOFCONTEXT);
  if (!hook) return 4;
  Write_Line(L"ready");
  const std::wstring stop = argv[2];
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, nullptr);
  const DWORD start = ::GetTickCount();
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER &&
        (::GetFileAttributesW(stop.c_str()) != INVALID_FILE_ATTRIBUTES || ::GetTickCount() - start > 600000))
      break;
    ::DispatchMessageW(&msg);
  }
  ::KillTimer(nullptr, timer);
  ::UnhookWinEvent(hook);
  ::CoUninitialize();
  ::CloseHandle(g_out);
  return 0;
}

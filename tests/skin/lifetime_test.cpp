// What Wine forgives and Windows does not, in the lifetime of the skin's
// objects: a bitmap deleted while still selected into its DC (Windows
// refuses and the bitmap leaks; Wine deletes it later), and an object that
// belongs to its window deleted twice when its window's creation fails after
// WM_NCCREATE has linked them.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>

#include "skin/command.h"
#include "skin/frame.h"
#include "skin/picture_box.h"
#include "skin_host.h"

// ---------------------------------------------------------------------------
// Every allocation of this test program passes here. While a test watches,
// freed blocks are kept aside instead of freed, so that a second delete of
// the same block is seen (and harms nothing).
namespace {
constexpr int kKept_Max = 8192;
bool g_watching = false;
void* g_kept[kKept_Max];
int g_kept_count = 0;
int g_double_deletes = 0;

bool Kept(void* p) {
  for (int i = 0; i < g_kept_count; ++i)
    if (g_kept[i] == p) return true;
  return false;
}

void Release_Kept() {
  for (int i = 0; i < g_kept_count; ++i) std::free(g_kept[i]);
  g_kept_count = 0;
}
}  // namespace

void* operator new(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
namespace {
void Delete_Block(void* p) noexcept {
  if (!p) return;
  if (g_watching) {
    if (Kept(p)) {
      ++g_double_deletes;
      return;
    }
    if (g_kept_count < kKept_Max) {
      g_kept[g_kept_count++] = p;
      return;
    }
  }
  std::free(p);
}
}  // namespace
void operator delete(void* p) noexcept { Delete_Block(p); }
void operator delete(void* p, std::size_t) noexcept { Delete_Block(p); }

namespace tavrin::test {
namespace {

// Watches the deletes of the heap for the length of one test step.
struct Delete_Watch {
  Delete_Watch() {
    g_double_deletes = 0;
    g_watching = true;
  }
  ~Delete_Watch() {
    g_watching = false;
    Release_Kept();
  }
  Delete_Watch(const Delete_Watch&) = delete;
  Delete_Watch& operator=(const Delete_Watch&) = delete;
  static bool Deleted(void* p) { return Kept(p); }
  static int Doubles() { return g_double_deletes; }
};

// ---------------------------------------------------------------------------
// The program's calls of gdi32's DeleteObject, seen through this program's
// import table: a bitmap deleted while it is the one selected into the
// watched DC is counted.
HDC g_watched_dc = nullptr;
int g_selected_deletes = 0;
BOOL(WINAPI* g_real_delete)(HGDIOBJ) = nullptr;

BOOL WINAPI Watching_Delete(HGDIOBJ object) {
  if (g_watched_dc && ::GetObjectType(object) == OBJ_BITMAP && ::GetCurrentObject(g_watched_dc, OBJ_BITMAP) == object)
    ++g_selected_deletes;
  return g_real_delete(object);
}

// The import slot of `function` from `dll` in this program's import table.
void** Import_Slot(const char* dll, const char* function) {
  auto* base = reinterpret_cast<BYTE*>(::GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!imports.VirtualAddress) return nullptr;
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
    if (_stricmp(reinterpret_cast<const char*>(base + d->Name), dll) != 0) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + (d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk));
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), function) == 0)
        return reinterpret_cast<void**>(&slots->u1.Function);
    }
  }
  return nullptr;
}

class Delete_Object_Watch {
 public:
  Delete_Object_Watch() : slot_(Import_Slot("gdi32.dll", "DeleteObject")) {
    if (!slot_) return;
    g_real_delete = reinterpret_cast<BOOL(WINAPI*)(HGDIOBJ)>(*slot_);
    Put(reinterpret_cast<void*>(&Watching_Delete));
    g_selected_deletes = 0;
  }
  ~Delete_Object_Watch() {
    if (slot_) Put(reinterpret_cast<void*>(g_real_delete));
    g_watched_dc = nullptr;
  }
  Delete_Object_Watch(const Delete_Object_Watch&) = delete;
  Delete_Object_Watch& operator=(const Delete_Object_Watch&) = delete;
  bool Active() const { return slot_ != nullptr; }

 private:
  void Put(void* function) {
    DWORD old = 0;
    ::VirtualProtect(slot_, sizeof(void*), PAGE_READWRITE, &old);
    *slot_ = function;
    ::VirtualProtect(slot_, sizeof(void*), old, &old);
  }
  void** slot_;
};

TEST(Lifetime, APanelsSurfaceBitmapIsNeverDeletedWhileSelectedAndIsGoneWithThePanel) {
  Skin_Host host(100, 100, 200, 150);
  Picture_Box* box = Picture_Box::Create(host.Hwnd(), 7, 0, 0, 40, 30);
  ASSERT_TRUE(box);
  Delete_Object_Watch watch;
  ASSERT_TRUE(watch.Active()) << "DeleteObject is not imported by this program";

  HGDIOBJ first = ::GetCurrentObject(box->Surface(), OBJ_BITMAP);
  ASSERT_EQ(::GetObjectType(first), static_cast<DWORD>(OBJ_BITMAP));
  g_watched_dc = box->Surface();
  box->Resize(50, 40);  // a new surface; the old one goes
  HGDIOBJ second = ::GetCurrentObject(box->Surface(), OBJ_BITMAP);
  ASSERT_EQ(::GetObjectType(second), static_cast<DWORD>(OBJ_BITMAP));
  g_watched_dc = box->Surface();
  ::DestroyWindow(box->Hwnd());
  EXPECT_EQ(g_selected_deletes, 0);
  EXPECT_EQ(::GetObjectType(first), 0u) << "the first surface's bitmap leaked";
  EXPECT_EQ(::GetObjectType(second), 0u) << "the last surface's bitmap leaked";
}

// ---------------------------------------------------------------------------
// A window whose WM_CREATE fails, after its WM_NCCREATE has gone through:
// a thread hook gives the window, as it is made, a procedure in front of its
// class's own that answers WM_CREATE with -1.
const wchar_t* g_failing_class = nullptr;
WNDPROC g_class_proc = nullptr;
void* g_linked_object = nullptr;

LRESULT CALLBACK Failing_Create(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) g_linked_object = reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams;
  if (msg == WM_CREATE) return -1;
  return ::CallWindowProcW(g_class_proc, hwnd, msg, wp, lp);
}

LRESULT CALLBACK On_Create_Window(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_CREATEWND && g_failing_class) {
    const HWND hwnd = reinterpret_cast<HWND>(wp);
    wchar_t name[128] = {};
    if (::GetClassNameW(hwnd, name, 128) && std::wcscmp(name, g_failing_class) == 0)
      g_class_proc = reinterpret_cast<WNDPROC>(
          ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Failing_Create)));
  }
  return ::CallNextHookEx(nullptr, code, wp, lp);
}

TEST(Lifetime, ACreateThatFailsAfterTheLinkDeletesItsObjectOnce) {
  Skin_Host host(100, 100, 600, 150);
  struct Case {
    const wchar_t* window_class;
    std::function<bool(HWND)> create;  // true when Create gave an object
  } cases[] = {
      {Command::kClass, [](HWND p) { return Command::Create(p, 1, 0, 0, 60, 20, Property_Bag{}) != nullptr; }},
      {Picture_Box::kClass, [](HWND p) { return Picture_Box::Create(p, 2, 0, 0, 60, 20) != nullptr; }},
      {Caption_Strip::kClass, [](HWND p) { return Caption_Strip::Create(p, 3, [] {}) != nullptr; }},
  };
  // The classes exist before the hook looks for their windows.
  for (const Case& c : cases) ASSERT_TRUE(c.create(host.Hwnd())) << "a window of the class without the fault";
  while (HWND child = ::GetWindow(host.Hwnd(), GW_CHILD)) ::DestroyWindow(child);

  HHOOK hook = ::SetWindowsHookExW(WH_CBT, &On_Create_Window, nullptr, ::GetCurrentThreadId());
  ASSERT_TRUE(hook);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "class " << (&c - cases));
    g_failing_class = c.window_class;
    g_linked_object = nullptr;
    bool made = true;
    bool deleted = false;
    int doubles = -1;
    {
      Delete_Watch heap;
      made = c.create(host.Hwnd());
      deleted = Delete_Watch::Deleted(g_linked_object);
      doubles = Delete_Watch::Doubles();
    }
    g_failing_class = nullptr;
    EXPECT_FALSE(made);
    ASSERT_NE(g_linked_object, nullptr) << "WM_NCCREATE never linked the object";
    EXPECT_TRUE(deleted) << "the object outlived its failed window";
    EXPECT_EQ(doubles, 0) << "a block was deleted twice";
  }
  ::UnhookWindowsHookEx(hook);
}

}  // namespace
}  // namespace tavrin::test

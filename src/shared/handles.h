// Move-only owners for the kernel, file, GDI, DC, menu, shell, COM and CNG
// handles the program uses.
#pragma once
#include <windows.h>
#include <bcrypt.h>
#include <objbase.h>
#include <shtypes.h>

#include <utility>

namespace tavrin {

// Traits supplies the handle type, the value that means "empty" and the call that closes it.
// Holding Invalid() is the one mark of owning nothing, so a failed creation call can be passed
// straight in when its failure value matches.
template <typename Traits>
class Unique_Handle {
 public:
  using type = typename Traits::type;
  Unique_Handle() noexcept = default;
  explicit Unique_Handle(type h) noexcept : h_(h) {}
  ~Unique_Handle() { Reset(); }
  Unique_Handle(const Unique_Handle&) = delete;
  Unique_Handle& operator=(const Unique_Handle&) = delete;
  Unique_Handle(Unique_Handle&& o) noexcept : h_(o.Release()) {}
  Unique_Handle& operator=(Unique_Handle&& o) noexcept {
    // Release empties the source before Reset closes what this owner held, so each handle keeps a
    // single owner.
    if (this != &o) Reset(o.Release());
    return *this;
  }
  type Get() const noexcept { return h_; }
  explicit operator bool() const noexcept { return h_ != Traits::Invalid(); }
  // Gives the handle up without closing it; from here on the caller must close it.
  type Release() noexcept { return std::exchange(h_, Traits::Invalid()); }
  // The new handle is stored before the old one is closed. Do not pass the handle already held: it
  // would be closed and still kept.
  void Reset(type h = Traits::Invalid()) noexcept {
    type old = std::exchange(h_, h);
    if (old != Traits::Invalid()) Traits::Close(old);
  }

 private:
  type h_ = Traits::Invalid();
};

struct Kernel_Traits {
  using type = HANDLE;
  static type Invalid() noexcept { return nullptr; }
  static void Close(type h) noexcept { ::CloseHandle(h); }
};
// CreateFileW reports failure as INVALID_HANDLE_VALUE, not null, so with Kernel_Traits a failed
// open would test as true.
struct File_Traits {
  using type = HANDLE;
  static type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void Close(type h) noexcept { ::CloseHandle(h); }
};
// Search handles from FindFirstFileW need FindClose; CloseHandle is not valid for them.
struct Find_Traits {
  using type = HANDLE;
  static type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void Close(type h) noexcept { ::FindClose(h); }
};
// DeleteObject fails on a pen, brush, font or bitmap still selected into a DC, so the selection
// must be undone before this owner goes.
template <typename T>
struct Gdi_Traits {
  using type = T;
  static type Invalid() noexcept { return nullptr; }
  static void Close(type h) noexcept { ::DeleteObject(h); }
};
// For DCs that were created, such as by CreateCompatibleDC; one from GetDC must be released
// instead, which Window_Dc does.
struct Memory_Dc_Traits {
  using type = HDC;
  static type Invalid() noexcept { return nullptr; }
  static void Close(type h) noexcept { ::DeleteDC(h); }
};
struct Icon_Traits {
  using type = HICON;
  static type Invalid() noexcept { return nullptr; }
  static void Close(type h) noexcept { ::DestroyIcon(h); }
};
struct Window_Traits {
  using type = HWND;
  static type Invalid() noexcept { return nullptr; }
  static void Close(type h) noexcept {
    // A parent destroys its child windows with itself, so the handle may already be dead here.
    // DestroyWindow works only on the thread that created the window.
    if (::IsWindow(h)) ::DestroyWindow(h);
  }
};

struct Menu_Traits {
  using type = HMENU;
  static type Invalid() noexcept { return nullptr; }
  // A menu attached to a window is destroyed with that window, so call Release on the owner once
  // it is attached.
  static void Close(type h) noexcept { ::DestroyMenu(h); }
};

using Kernel_Handle = Unique_Handle<Kernel_Traits>;
using File_Handle = Unique_Handle<File_Traits>;
using Find_Handle = Unique_Handle<Find_Traits>;
using Memory_Dc = Unique_Handle<Memory_Dc_Traits>;
using Unique_Icon = Unique_Handle<Icon_Traits>;
using Unique_Window = Unique_Handle<Window_Traits>;
using Unique_Bitmap = Unique_Handle<Gdi_Traits<HBITMAP>>;
using Unique_Font = Unique_Handle<Gdi_Traits<HFONT>>;
using Unique_Brush = Unique_Handle<Gdi_Traits<HBRUSH>>;
using Unique_Pen = Unique_Handle<Gdi_Traits<HPEN>>;
using Unique_Region = Unique_Handle<Gdi_Traits<HRGN>>;
using Unique_Menu = Unique_Handle<Menu_Traits>;

// For std::unique_ptr of an item id list the shell allocated.
struct Id_List_Deleter {
  void operator()(ITEMIDLIST* list) const { ::CoTaskMemFree(list); }
};

// Owner of one COM interface pointer.
template <typename T>
class Com_Ptr {
 public:
  Com_Ptr() = default;
  ~Com_Ptr() {
    if (p_) p_->Release();
  }
  Com_Ptr(const Com_Ptr&) = delete;
  Com_Ptr& operator=(const Com_Ptr&) = delete;
  T* operator->() const { return p_; }
  T* Get() const { return p_; }
  // For calls that return an interface through a void**. It overwrites the pointer without
  // releasing it, so use it only while this is empty; the reference received is the one the
  // destructor releases.
  void** Out() { return reinterpret_cast<void**>(&p_); }

 private:
  T* p_ = nullptr;
};

// A CNG algorithm provider and a hash object, closed when they go.
struct Algorithm_Closer {
  BCRYPT_ALG_HANDLE h = nullptr;
  ~Algorithm_Closer() {
    if (h) ::BCryptCloseAlgorithmProvider(h, 0);
  }
};

// Declared after its Algorithm_Closer, it is destroyed first, so the hash goes before the provider
// it was made from.
struct Hash_Closer {
  BCRYPT_HASH_HANDLE h = nullptr;
  Hash_Closer() = default;
  Hash_Closer(const Hash_Closer&) = delete;
  Hash_Closer& operator=(const Hash_Closer&) = delete;
  ~Hash_Closer() {
    if (h) ::BCryptDestroyHash(h);
  }
};

// A DC from GetDC, released to the window it came from.
class Window_Dc {
 public:
  // A null hwnd is valid and gives the DC of the whole screen, so dc_ alone tells whether there is
  // something to release.
  explicit Window_Dc(HWND hwnd) noexcept : hwnd_(hwnd), dc_(::GetDC(hwnd)) {}
  ~Window_Dc() {
    if (dc_) ::ReleaseDC(hwnd_, dc_);
  }
  Window_Dc(const Window_Dc&) = delete;
  Window_Dc& operator=(const Window_Dc&) = delete;
  // Clearing the source's dc_ makes its destructor skip ReleaseDC, so the DC is released once.
  Window_Dc(Window_Dc&& o) noexcept : hwnd_(o.hwnd_), dc_(std::exchange(o.dc_, nullptr)) {}
  Window_Dc& operator=(Window_Dc&&) = delete;
  HDC Get() const noexcept { return dc_; }
  HWND Window() const noexcept { return hwnd_; }
  explicit operator bool() const noexcept { return dc_ != nullptr; }

 private:
  HWND hwnd_;
  HDC dc_;
};

// BeginPaint/EndPaint for one WM_PAINT.
class Paint_Dc {
 public:
  // BeginPaint also marks the update region as painted, and EndPaint must follow with the same
  // hwnd and ps_; hence neither copy nor move.
  explicit Paint_Dc(HWND hwnd) noexcept : hwnd_(hwnd) { dc_ = ::BeginPaint(hwnd, &ps_); }
  ~Paint_Dc() { ::EndPaint(hwnd_, &ps_); }
  Paint_Dc(const Paint_Dc&) = delete;
  Paint_Dc& operator=(const Paint_Dc&) = delete;
  HDC Get() const noexcept { return dc_; }
  HWND Window() const noexcept { return hwnd_; }
  const PAINTSTRUCT& Info() const noexcept { return ps_; }

 private:
  HWND hwnd_;
  PAINTSTRUCT ps_{};
  HDC dc_ = nullptr;
};

// An object selected into a DC, put back when this goes away.
class Selected_Object {
 public:
  // A null obj selects nothing and leaves old_ null, so the destructor does nothing. Declare this
  // after the owners of the DC and the object: it then goes first, while both still exist.
  Selected_Object(HDC dc, HGDIOBJ obj) noexcept : dc_(dc), old_(obj ? ::SelectObject(dc, obj) : nullptr) {}
  ~Selected_Object() {
    if (old_) ::SelectObject(dc_, old_);
  }
  Selected_Object(const Selected_Object&) = delete;
  Selected_Object& operator=(const Selected_Object&) = delete;
  Selected_Object(Selected_Object&& o) noexcept : dc_(o.dc_), old_(std::exchange(o.old_, nullptr)) {}
  Selected_Object& operator=(Selected_Object&&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

}  // namespace tavrin

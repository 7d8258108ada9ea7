#include "skin/accessible.h"

#include <commctrl.h>
#include <objbase.h>
#include <oleauto.h>

#include <memory>
#include <utility>

namespace tavrin {

namespace {

// The object is handed out through COM, which needs an apartment on the
// thread of the window; it is entered at the first question and kept.
void Enter_Apartment() {
  thread_local bool entered = false;
  if (entered) return;
  const HRESULT hr = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  entered = SUCCEEDED(hr) || hr == RPC_E_CHANGED_MODE;
}

// The child a VARIANT names; -1 when it names none.
long Child_Of(const VARIANT& v) {
  if (v.vt == VT_I4) return v.lVal;
  if (v.vt == VT_EMPTY) return CHILDID_SELF;
  return -1;
}

HRESULT Text_Out(const std::optional<std::wstring>& text, BSTR* out) {
  *out = nullptr;
  if (!text || text->empty()) return S_FALSE;
  *out = ::SysAllocStringLen(text->data(), static_cast<UINT>(text->size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

class Access_Link::Object final : public IAccessible {
 public:
  Object(HWND hwnd, Access_Source* source) : hwnd_(hwnd), source_(source) {}

  void Disconnect() {
    source_ = nullptr;
    if (standard_) {
      standard_->Release();
      standard_ = nullptr;
    }
  }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible)) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = ::InterlockedDecrement(&refs_);
    if (left == 0) {
      Disconnect();
      delete this;
    }
    return static_cast<ULONG>(left);
  }

  // IDispatch: readers call the interface directly.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    IAccessible* std = Standard();
    return std ? std->get_accParent(parent) : Gone();
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    if (!source_) return Gone();
    long windows = 0;
    if (IAccessible* std = Standard()) {
      if (FAILED(std->get_accChildCount(&windows))) windows = 0;
    }
    *count = source_->Part_Count() + windows;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!source_) return Gone();
    const long id = Child_Of(child);
    const long parts = source_->Part_Count();
    if (id >= 1 && id <= parts) return S_FALSE;  // a part is a simple element
    if (id > parts) {
      IAccessible* std = Standard();
      if (!std) return E_INVALIDARG;
      VARIANT shifted{};
      shifted.vt = VT_I4;
      shifted.lVal = id - parts;
      return std->get_accChild(shifted, out);
    }
    return E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    const long id = Known(child);
    if (id < 0) return source_ ? E_INVALIDARG : Gone();
    if (const auto name = source_->Name(id)) return Text_Out(name, out);
    IAccessible* std = Standard();
    return std && id == CHILDID_SELF ? std->get_accName(child, out) : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    const long id = Known(child);
    if (id < 0) return source_ ? E_INVALIDARG : Gone();
    if (const auto value = source_->Value(id)) {
      *out = ::SysAllocStringLen(value->data(), static_cast<UINT>(value->size()));
      return *out ? S_OK : E_OUTOFMEMORY;
    }
    IAccessible* std = Standard();
    return std && id == CHILDID_SELF ? std->get_accValue(child, out) : DISP_E_MEMBERNOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT, BSTR* out) override {
    if (out) *out = nullptr;
    return out ? S_FALSE : E_POINTER;
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* out) override {
    if (!out) return E_POINTER;
    ::VariantInit(out);
    const long id = Known(child);
    if (id < 0) return source_ ? E_INVALIDARG : Gone();
    if (const long role = source_->Role(id)) {
      out->vt = VT_I4;
      out->lVal = role;
      return S_OK;
    }
    IAccessible* std = Standard();
    return std && id == CHILDID_SELF ? std->get_accRole(child, out) : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* out) override {
    if (!out) return E_POINTER;
    ::VariantInit(out);
    const long id = Known(child);
    if (id < 0) return source_ ? E_INVALIDARG : Gone();
    long state = source_->State(id);
    if (id == CHILDID_SELF) {
      VARIANT standard{};
      IAccessible* std = Standard();
      if (std && SUCCEEDED(std->get_accState(child, &standard)) && standard.vt == VT_I4) state |= standard.lVal;
    }
    out->vt = VT_I4;
    out->lVal = state;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* out) override {
    if (out) *out = nullptr;
    return out ? S_FALSE : E_POINTER;
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override {
    if (file) *file = nullptr;
    if (topic) *topic = 0;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* out) override {
    if (out) *out = nullptr;
    return out ? S_FALSE : E_POINTER;
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* out) override {
    if (!out) return E_POINTER;
    ::VariantInit(out);
    IAccessible* std = Standard();
    return std ? std->get_accFocus(out) : Gone();
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* out) override {
    if (!out) return E_POINTER;
    ::VariantInit(out);
    IAccessible* std = Standard();
    return std ? std->get_accSelection(out) : Gone();
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    const long id = Known(child);
    if (id < 0) return source_ ? E_INVALIDARG : Gone();
    if (const auto action = source_->Default_Action(id)) return Text_Out(action, out);
    IAccessible* std = Standard();
    return std && id == CHILDID_SELF ? std->get_accDefaultAction(child, out) : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
    const long id = Known(child);
    if (id < 0) return source_ ? E_INVALIDARG : Gone();
    IAccessible* std = Standard();
    return std && id == CHILDID_SELF ? std->accSelect(flags, child) : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override {
    if (!left || !top || !width || !height) return E_POINTER;
    *left = *top = *width = *height = 0;
    const long id = Known(child);
    if (id < 0) return source_ ? E_INVALIDARG : Gone();
    if (id == CHILDID_SELF) {
      IAccessible* std = Standard();
      return std ? std->accLocation(left, top, width, height, child) : Gone();
    }
    RECT rc = source_->Part_Rect(id);
    ::MapWindowPoints(hwnd_, HWND_DESKTOP, reinterpret_cast<POINT*>(&rc), 2);
    *left = rc.left;
    *top = rc.top;
    *width = rc.right - rc.left;
    *height = rc.bottom - rc.top;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* out) override {
    if (!out) return E_POINTER;
    ::VariantInit(out);
    const long id = Known(start);
    if (id < 0) return source_ ? E_INVALIDARG : Gone();
    const long parts = source_->Part_Count();
    long to = -1;
    if (id == CHILDID_SELF && parts > 0) {
      if (direction == NAVDIR_FIRSTCHILD) to = 1;
      if (direction == NAVDIR_LASTCHILD) to = parts;
    } else if (id != CHILDID_SELF) {
      if (direction == NAVDIR_NEXT && id < parts) to = id + 1;
      if (direction == NAVDIR_PREVIOUS && id > 1) to = id - 1;
      if (to < 0) return S_FALSE;
    }
    if (to > 0) {
      out->vt = VT_I4;
      out->lVal = to;
      return S_OK;
    }
    IAccessible* std = Standard();
    return std ? std->accNavigate(direction, start, out) : Gone();
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* out) override {
    if (!out) return E_POINTER;
    ::VariantInit(out);
    if (!source_) return Gone();
    POINT p{x, y};
    ::ScreenToClient(hwnd_, &p);
    for (long id = source_->Part_Count(); id >= 1; --id) {
      const RECT rc = source_->Part_Rect(id);
      if (::PtInRect(&rc, p) && !(source_->State(id) & STATE_SYSTEM_INVISIBLE)) {
        out->vt = VT_I4;
        out->lVal = id;
        return S_OK;
      }
    }
    IAccessible* std = Standard();
    return std ? std->accHitTest(x, y, out) : Gone();
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    const long id = Known(child);
    if (id < 0) return source_ ? E_INVALIDARG : Gone();
    if (source_->Do_Default_Action(id)) return S_OK;
    IAccessible* std = Standard();
    return std && id == CHILDID_SELF ? std->accDoDefaultAction(child) : DISP_E_MEMBERNOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  ~Object() = default;

  static HRESULT Gone() { return RPC_E_DISCONNECTED; }

  // The child `v` names when it is the window or one of its parts; -1 otherwise.
  long Known(const VARIANT& v) const {
    if (!source_) return -1;
    const long id = Child_Of(v);
    return id >= 0 && id <= source_->Part_Count() ? id : -1;
  }

  IAccessible* Standard() {
    if (!source_) return nullptr;
    if (!standard_ && ::IsWindow(hwnd_)) {
      void* made = nullptr;
      if (SUCCEEDED(::CreateStdAccessibleObject(hwnd_, OBJID_CLIENT, __uuidof(IAccessible), &made)))
        standard_ = static_cast<IAccessible*>(made);
    }
    return standard_;
  }

  LONG refs_ = 1;
  HWND hwnd_;
  Access_Source* source_;
  IAccessible* standard_ = nullptr;
};

LRESULT Access_Link::Answer(HWND hwnd, WPARAM wp, LPARAM lp, Access_Source& source) {
  if (static_cast<LONG>(static_cast<DWORD>(lp)) != OBJID_CLIENT) return 0;
  Enter_Apartment();
  if (!object_) object_ = new Object(hwnd, &source);
  const LRESULT answer = ::LresultFromObject(__uuidof(IAccessible), wp, static_cast<IAccessible*>(object_));
  return FAILED(answer) ? 0 : answer;
}

void Access_Link::Disconnect() {
  if (!object_) return;
  object_->Disconnect();
  // Readers in other processes hold proxies: they are told the object went.
  ::CoDisconnectObject(static_cast<IAccessible*>(object_), 0);
  object_->Release();
  object_ = nullptr;
}

// ---------------------------------------------------------------------------
// A name for a system control, through a subclass that answers WM_GETOBJECT.

namespace {

class Named_Control final : public Access_Source {
 public:
  explicit Named_Control(std::wstring name) : name_(std::move(name)) {}
  long Role(long) const override { return 0; }
  std::optional<std::wstring> Name(long child) const override {
    if (child == CHILDID_SELF) return name_;
    return std::nullopt;
  }
  Access_Link link;

 private:
  std::wstring name_;
};

LRESULT CALLBACK Named_Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR data) {
  auto* named = reinterpret_cast<Named_Control*>(data);
  switch (msg) {
    case WM_GETOBJECT:
      try {
        if (const LRESULT answer = named->link.Answer(hwnd, wp, lp, *named)) return answer;
      } catch (...) {
        // Nothing may leave a window procedure; the system answers instead.
      }
      return ::DefSubclassProc(hwnd, msg, wp, lp);
    case WM_NCDESTROY:
      ::RemoveWindowSubclass(hwnd, &Named_Proc, id);
      delete named;
      return ::DefSubclassProc(hwnd, msg, wp, lp);
    default:
      return ::DefSubclassProc(hwnd, msg, wp, lp);
  }
}

}  // namespace

void Name_For_Reader(HWND control, std::wstring name) {
  if (!control) return;
  auto named = std::make_unique<Named_Control>(std::move(name));
  if (::SetWindowSubclass(control, &Named_Proc, 0x19AC, reinterpret_cast<DWORD_PTR>(named.get()))) named.release();
}

}  // namespace tavrin

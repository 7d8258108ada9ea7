/*
 * Answers a screen reader's WM_GETOBJECT for windows with parts of their own, and gives names to
 * system controls. Access_Link::Answer makes a COM object at the first request; questions about a
 * part go to the Access_Source, those about a child window to that window's object, and what the
 * source leaves open about the window itself to the system's standard object. Disconnect cuts the
 * object from its source, and readers still holding it then get an error or an empty answer.
 * Single controls are named through a subclass, list boxes through annotations, whose entries and
 * service are kept per thread.
 */
#include "skin/accessible.h"

#include <commctrl.h>
#include <objbase.h>
#include <oleauto.h>

#include <memory>
#include <utility>
#include <vector>

namespace tavrin {

namespace {

// The object is handed out through COM, which needs an apartment on the
// thread of the window; it is entered at the first question and kept.
void Enter_Apartment() {
  thread_local bool entered = false;
  if (entered) return;
  const HRESULT hr = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  // RPC_E_CHANGED_MODE means the thread is already in COM with another threading model, which is
  // accepted. After any other failure the flag stays false and the next call tries again.
  entered = SUCCEEDED(hr) || hr == RPC_E_CHANGED_MODE;
}

// The child a VARIANT names; -1 when it names none.
long Child_Of(const VARIANT& v) {
  if (v.vt == VT_I4) return v.lVal;
  // A missing child counts as the window itself. Other types give -1; a negative VT_I4 passes
  // through here and is refused by Known.
  if (v.vt == VT_EMPTY) return CHILDID_SELF;
  return -1;
}

HRESULT Text_Out(const std::optional<std::wstring>& text, BSTR* out) {
  *out = nullptr;
  // Empty text counts as no text: S_FALSE with a null string.
  if (!text || text->empty()) return S_FALSE;
  *out = ::SysAllocStringLen(text->data(), static_cast<UINT>(text->size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// When set, makes the standard objects in place of CreateStdAccessibleObject; null means the
// system's function.
Standard_Object_Maker g_maker = nullptr;

HRESULT Make_Standard(HWND hwnd, REFIID iid, void** out) {
  *out = nullptr;
  if (g_maker) return g_maker(hwnd, OBJID_CLIENT, iid, out);
  return ::CreateStdAccessibleObject(hwnd, OBJID_CLIENT, iid, out);
}

// The child windows of `hwnd` in the system's order, as its standard object
// counts them.
std::vector<HWND> Child_Windows(HWND hwnd) {
  std::vector<HWND> children;
  // The order is the Z order, so the id of a child window can change between two questions when
  // windows are restacked, made or destroyed.
  for (HWND c = ::GetWindow(hwnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
  return children;
}

// The client object of a child window, as AccessibleObjectFromWindow makes
// it: the window's own answer to WM_GETOBJECT, else its standard object.
IAccessible* Object_Of_Window(HWND hwnd) {
  void* got = nullptr;
  DWORD_PTR answer = 0;
  // Waits five seconds at most, and gives up early on a hung window, so that a stuck child cannot
  // block the reader for good. No answer and an answer of zero both lead to the standard object.
  if (::SendMessageTimeoutW(hwnd, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT), SMTO_ABORTIFHUNG, 5000,
                            &answer) &&
      answer) {
    // ObjectFromLresult turns the answer into a reference that the caller must release. When that
    // fails, the standard object is not tried.
    if (SUCCEEDED(::ObjectFromLresult(static_cast<LRESULT>(answer), __uuidof(IAccessible), 0, &got)) && got)
      return static_cast<IAccessible*>(got);
    return nullptr;
  }
  if (SUCCEEDED(Make_Standard(hwnd, __uuidof(IAccessible), &got)) && got) return static_cast<IAccessible*>(got);
  return nullptr;
}

// A child window has an id in its parent's count but is CHILDID_SELF to its own object, so
// forwarded questions carry this id.
VARIANT Self_Id() {
  VARIANT v;
  ::VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = CHILDID_SELF;
  return v;
}

// ---- names of list boxes by annotation ----------------------------------

// The annotation's service and property, by value: oleacc's headers name
// them only as data of its import library, which a delayed load lacks.
constexpr CLSID kClsid_Acc_Prop_Services = {0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
constexpr IID kIid_Acc_Prop_Services = {0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
constexpr GUID kPropid_Acc_Name = {0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};

struct Named_List {
  HWND list;
  std::wstring name;
  // True once annotation was tried, even if the service refused.
  bool annotated;
};

// The named lists of the user-interface thread, and whether annotations are
// made at once (a reader runs or has asked).
struct List_Names {
  std::vector<Named_List> lists;
  bool annotating = false;
  IAccPropServices* services = nullptr;  // kept for the thread once made
};
List_Names& Names() {
  // One set per thread: a list must be named and unnamed on the same thread.
  thread_local List_Names names;
  return names;
}

IAccPropServices* Services() {
  List_Names& n = Names();
  // A failed creation leaves the pointer null, so the next entry to be annotated tries again.
  if (!n.services) {
    Enter_Apartment();
    void* made = nullptr;
    if (SUCCEEDED(::CoCreateInstance(kClsid_Acc_Prop_Services, nullptr, CLSCTX_INPROC_SERVER, kIid_Acc_Prop_Services,
                                     &made)))
      n.services = static_cast<IAccPropServices*>(made);
  }
  return n.services;
}

void Annotate(Named_List& entry) {
  if (entry.annotated) return;
  entry.annotated = true;  // once: Wine's service answers E_NOTIMPL every time
  if (IAccPropServices* services = Services())
    services->SetHwndPropStr(entry.list, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, kPropid_Acc_Name,
                             entry.name.c_str());
}

// From now on every named list is annotated at once.
void Start_Annotating() {
  List_Names& n = Names();
  if (n.annotating) return;
  n.annotating = true;
  // Entries of destroyed windows can still be here; they are dropped when the next list is named.
  for (Named_List& entry : n.lists)
    if (::IsWindow(entry.list)) Annotate(entry);
}

}  // namespace

// Children: the window's own parts (1 to Part_Count()), then its child
// windows in the system's order, each a full object of its own (the
// window's answer, or the system's standard object, a list box's items
// included). A question about a child window's id is answered by its object.
class Access_Link::Object final : public IAccessible {
 public:
  // The object starts with one reference, which belongs to the Access_Link that made it. The
  // source is not owned.
  Object(HWND hwnd, Access_Source* source) : hwnd_(hwnd), source_(source) {}

  // Runs from Access_Link::Disconnect and again from the last Release, so a second run must do no
  // harm. With `source_` null, Known gives -1 and Standard gives null, and that is how later
  // questions end in Gone.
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
    // IAccessible derives from IDispatch and that from IUnknown, so one pointer serves all three.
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
    // The members are gone after the delete, so the return below uses the local `left`.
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
    // Standard() lends the pointer kept in `standard_`; its callers must not release it.
    IAccessible* std = Standard();
    return std ? std->get_accParent(parent) : Gone();
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    // Ids run without a gap: with 3 parts and 2 child windows the count is 5, the parts are 1 to 3
    // and the windows 4 and 5.
    if (!source_) return Gone();
    *count = source_->Part_Count() + static_cast<long>(Child_Windows(hwnd_).size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!source_) return Gone();
    const long id = Child_Of(child);
    if (id >= 1 && id <= source_->Part_Count()) return S_FALSE;  // a part is a simple element
    // CHILDID_SELF and ids out of range name no window and end in E_INVALIDARG.
    if (HWND window = Window_Of(id)) {
      IAccessible* object = Object_Of_Window(window);
      if (!object) return E_FAIL;
      // QueryInterface gives the reader a reference of its own, so the one from Object_Of_Window
      // is released here.
      const HRESULT hr = object->QueryInterface(__uuidof(IDispatch), reinterpret_cast<void**>(out));
      object->Release();
      return hr;
    }
    return E_INVALIDARG;
  }
  // The order shared by name, value, role and default action: an unknown id is refused, a child
  // window's object answers for itself, then the source is asked, and last the standard object,
  // but only about the window itself, because it knows nothing of the parts.
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    const long id = Known(child);
    if (id < 0) return source_ ? E_INVALIDARG : Gone();
    // When the child window yields no object, the question goes on to the source, which can thus
    // receive an id above Part_Count().
    if (Child_Object object{Window_Of(id)}) return object->get_accName(Self_Id(), out);
    // nullopt passes the question on to the standard object; an empty name ends it here with
    // S_FALSE.
    if (const auto name = source_->Name(id)) return Text_Out(name, out);
    IAccessible* std = Standard();
    return std && id == CHILDID_SELF ? std->get_accName(child, out) : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    const long id = Known(child);
    if (id < 0) return source_ ? E_INVALIDARG : Gone();
    if (Child_Object object{Window_Of(id)}) return object->get_accValue(Self_Id(), out);
    // Unlike a name, an empty value is a real answer: S_OK with an empty string.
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
    if (Child_Object object{Window_Of(id)}) return object->get_accRole(Self_Id(), out);
    // Role 0 means that the source leaves the role to the standard object.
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
    if (Child_Object object{Window_Of(id)}) return object->get_accState(Self_Id(), out);
    // For the window itself the source's bits are added to the system's, so the source cannot
    // clear a bit the standard object sets.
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
    if (Child_Object object{Window_Of(id)}) return object->get_accDefaultAction(Self_Id(), out);
    if (const auto action = source_->Default_Action(id)) return Text_Out(action, out);
    IAccessible* std = Standard();
    return std && id == CHILDID_SELF ? std->get_accDefaultAction(child, out) : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
    const long id = Known(child);
    if (id < 0) return source_ ? E_INVALIDARG : Gone();
    if (Child_Object object{Window_Of(id)}) return object->accSelect(flags, Self_Id());
    IAccessible* std = Standard();
    return std && id == CHILDID_SELF ? std->accSelect(flags, child) : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override {
    if (!left || !top || !width || !height) return E_POINTER;
    *left = *top = *width = *height = 0;
    const long id = Known(child);
    if (id < 0) return source_ ? E_INVALIDARG : Gone();
    RECT rc{};
    if (const HWND window = Window_Of(id)) {
      // The window's own place, which every object of it shares.
      ::GetWindowRect(window, &rc);
    } else if (id == CHILDID_SELF) {
      IAccessible* std = Standard();
      return std ? std->accLocation(left, top, width, height, child) : Gone();
    } else {
      // Part_Rect is in client coordinates; MSAA wants screen coordinates, so both corners are
      // mapped.
      rc = source_->Part_Rect(id);
      ::MapWindowPoints(hwnd_, HWND_DESKTOP, reinterpret_cast<POINT*>(&rc), 2);
    }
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
    // Every child by its id, in the order of the count: parts, then windows.
    const long count = source_->Part_Count() + static_cast<long>(Child_Windows(hwnd_).size());
    // With 3 parts and 2 windows, next from 3 gives 4, the first window, and next from 5 gives
    // S_FALSE. Other directions from a child give S_FALSE as well.
    long to = -1;
    if (id == CHILDID_SELF) {
      if (direction == NAVDIR_FIRSTCHILD || direction == NAVDIR_LASTCHILD) {
        if (count == 0) return S_FALSE;
        to = direction == NAVDIR_FIRSTCHILD ? 1 : count;
      }
    } else {
      if (direction == NAVDIR_NEXT && id < count) to = id + 1;
      if (direction == NAVDIR_PREVIOUS && id > 1) to = id - 1;
      if (to < 0) return S_FALSE;
    }
    if (to > 0) {
      out->vt = VT_I4;
      out->lVal = to;
      return S_OK;
    }
    // Reached for the window itself with a direction other than first or last child: its siblings
    // are known to the standard object.
    IAccessible* std = Standard();
    return std ? std->accNavigate(direction, start, out) : Gone();
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* out) override {
    if (!out) return E_POINTER;
    ::VariantInit(out);
    if (!source_) return Gone();
    POINT p{x, y};
    ::ScreenToClient(hwnd_, &p);
    // Backwards, so that where parts overlap the one with the higher id wins.
    for (long id = source_->Part_Count(); id >= 1; --id) {
      const RECT rc = source_->Part_Rect(id);
      if (::PtInRect(&rc, p) && !(source_->State(id) & STATE_SYSTEM_INVISIBLE)) {
        out->vt = VT_I4;
        out->lVal = id;
        return S_OK;
      }
    }
    // The topmost visible child window under the point answers for itself.
    const POINT screen{x, y};
    for (HWND window : Child_Windows(hwnd_)) {
      RECT rc{};
      if (!::IsWindowVisible(window) || !::GetWindowRect(window, &rc) || !::PtInRect(&rc, screen)) continue;
      // Without an object from this window the search stops: the windows further down are covered
      // by it at this point, and the standard object answers.
      if (IAccessible* object = Object_Of_Window(window)) {
        out->vt = VT_DISPATCH;
        const HRESULT hr = object->QueryInterface(__uuidof(IDispatch), reinterpret_cast<void**>(&out->pdispVal));
        object->Release();
        if (SUCCEEDED(hr)) return S_OK;
        ::VariantInit(out);
      }
      break;
    }
    IAccessible* std = Standard();
    return std ? std->accHitTest(x, y, out) : Gone();
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    const long id = Known(child);
    if (id < 0) return source_ ? E_INVALIDARG : Gone();
    if (Child_Object object{Window_Of(id)}) return object->accDoDefaultAction(Self_Id());
    // False means the source has no action for this id; a part then gets DISP_E_MEMBERNOTFOUND.
    if (source_->Do_Default_Action(id)) return S_OK;
    IAccessible* std = Standard();
    return std && id == CHILDID_SELF ? std->accDoDefaultAction(child) : DISP_E_MEMBERNOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  // Private, so the object can be deleted only through Release.
  ~Object() = default;

  static HRESULT Gone() { return RPC_E_DISCONNECTED; }

  // The object of one child window for the length of a question; empty for
  // an id that names no child window.
  class Child_Object {
   public:
    explicit Child_Object(HWND window) : object_(window ? Object_Of_Window(window) : nullptr) {}
    ~Child_Object() {
      if (object_) object_->Release();
    }
    Child_Object(const Child_Object&) = delete;
    Child_Object& operator=(const Child_Object&) = delete;
    explicit operator bool() const { return object_ != nullptr; }
    IAccessible* operator->() const { return object_; }

   private:
    IAccessible* object_;
  };

  // The child `v` names when it is the window, one of its parts or one of
  // its child windows; -1 otherwise.
  long Known(const VARIANT& v) const {
    if (!source_) return -1;
    const long id = Child_Of(v);
    // Counted afresh at each question, because child windows come and go while a reader keeps its
    // ids.
    const long count = source_->Part_Count() + static_cast<long>(Child_Windows(hwnd_).size());
    return id >= 0 && id <= count ? id : -1;
  }

  // The child window id `id` names; nullptr for the window and its parts.
  HWND Window_Of(long id) const {
    if (!source_) return nullptr;
    // With 3 parts, id 4 gives index 0, the first child window.
    const long index = id - source_->Part_Count() - 1;
    if (id <= 0 || index < 0) return nullptr;
    const std::vector<HWND> windows = Child_Windows(hwnd_);
    return index < static_cast<long>(windows.size()) ? windows[static_cast<size_t>(index)] : nullptr;
  }

  IAccessible* Standard() {
    if (!source_) return nullptr;
    // Made at the first need and kept until Disconnect. A failed attempt is not remembered, so the
    // next question tries again.
    if (!standard_ && ::IsWindow(hwnd_)) {
      void* made = nullptr;
      if (SUCCEEDED(Make_Standard(hwnd_, __uuidof(IAccessible), &made)) && made)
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
  // The object id has 32 bits, but the LPARAM of a 64-bit process may bring it zero-extended or
  // sign-extended. Cutting it to a DWORD first makes both 0xFFFFFFFC, which is OBJID_CLIENT.
  if (static_cast<LONG>(static_cast<DWORD>(lp)) != OBJID_CLIENT) return 0;
  Enter_Apartment();
  // A reader is here: the lists it will meet get their names now.
  Start_Annotating();
  // Later requests share this object, so `source` must outlive it or be cut off by Disconnect.
  if (!object_) object_ = new Object(hwnd, &source);
  // LresultFromObject takes its own reference for the reader. A failure becomes 0, which callers
  // read as no answer.
  const LRESULT answer = ::LresultFromObject(__uuidof(IAccessible), wp, static_cast<IAccessible*>(object_));
  return FAILED(answer) ? 0 : answer;
}

void Access_Link::Disconnect() {
  if (!object_) return;
  // The source goes first, so a question that arrives during the next calls finds none. A reader
  // in this process may keep the object alive after the link's own reference is released.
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
  // 0 leaves the role to the standard object, so the control keeps its native one.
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
        // Zero, as for object ids other than the client, falls through to the control's own
        // handling.
        if (const LRESULT answer = named->link.Answer(hwnd, wp, lp, *named)) return answer;
      } catch (...) {
        // Nothing may leave a window procedure; the system answers instead.
      }
      return ::DefSubclassProc(hwnd, msg, wp, lp);
    case WM_NCDESTROY:
      ::RemoveWindowSubclass(hwnd, &Named_Proc, id);
      // The window owned the object since Name_For_Reader released it. The subclass is removed
      // first, so no later message arrives with the freed pointer.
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
  // Ownership passes to the subclass only when it was installed; otherwise the unique_ptr deletes
  // the object.
  if (::SetWindowSubclass(control, &Named_Proc, 0x19AC, reinterpret_cast<DWORD_PTR>(named.get()))) named.release();
}

void Name_List_For_Reader(HWND list, const wchar_t* name) {
  if (!list || !name) return;
  ::SetWindowTextW(list, name);
  List_Names& n = Names();
  // A gone window's entry, or one whose handle the system gave again, goes.
  std::erase_if(n.lists, [list](const Named_List& e) { return e.list == list || !::IsWindow(e.list); });
  n.lists.push_back(Named_List{list, name, false});
  if (!n.annotating) {
    BOOL reader = FALSE;
    if (::SystemParametersInfoW(SPI_GETSCREENREADER, 0, &reader, 0) && reader) n.annotating = true;
  }
  if (n.annotating) Annotate(n.lists.back());
}

void Unname_List(HWND list) {
  if (!list) return;
  List_Names& n = Names();
  for (auto it = n.lists.begin(); it != n.lists.end(); ++it) {
    if (it->list != list) continue;
    // A list that was never annotated, or whose service could not be made, has nothing to clear.
    if (it->annotated && n.services) {
      const MSAAPROPID name = kPropid_Acc_Name;
      n.services->ClearHwndProps(list, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, &name, 1);
    }
    n.lists.erase(it);
    // Naming a list removes its older entry, so there is one at most; the erase has also made `it`
    // invalid.
    return;
  }
}

void Set_Standard_Object_Maker(Standard_Object_Maker maker) { g_maker = maker; }

void Set_Annotation_Service(IAccPropServices* service) {
  List_Names& n = Names();
  // Affects the calling thread alone. With null, Services creates the system's service at the next
  // need. The flags are reset so that the named lists can be annotated again through the new
  // service.
  n.services = service;
  n.annotating = false;
  for (Named_List& entry : n.lists) entry.annotated = false;
}

}  // namespace tavrin

// What a screen reader learns of the program's windows (Active
// Accessibility). The self-drawn windows are of classes no reader knows, and
// their texts are painted, not windows: each answers WM_GETOBJECT for its
// client object with an Access_Object, which takes from the system's
// standard object what it knows of any window (place, focus, visibility,
// parent, child windows) and adds what only the window knows: its role,
// name, value, state and default action, and its windowless parts (the
// labels of a panel, the exit picture of the caption strip) as simple
// children. oleacc and oleaut32 are loaded at the first question, so a
// session without a reader never loads them.
#pragma once
#include <windows.h>
#include <oleacc.h>

#include <optional>
#include <string>

namespace tavrin {

// What one window says of itself (child 0) and of its parts (1 to
// Part_Count()). An empty answer leaves the standard object's.
class Access_Source {
 public:
  virtual ~Access_Source() = default;
  virtual long Role(long child) const = 0;  // 0: the standard object's
  virtual std::optional<std::wstring> Name(long child) const = 0;
  virtual std::optional<std::wstring> Value(long) const { return std::nullopt; }
  // For the window: bits added to the standard state; for a part: its state.
  virtual long State(long) const { return 0; }
  virtual std::optional<std::wstring> Default_Action(long) const { return std::nullopt; }
  // Starts the default action without waiting for it (the reader's call
  // must return); false when there is none.
  virtual bool Do_Default_Action(long) { return false; }
  virtual long Part_Count() const { return 0; }
  // A part's rectangle in the window's client coordinates.
  virtual RECT Part_Rect(long) const { return RECT{}; }
};

// The default action of a button, as the system names it.
inline constexpr const wchar_t* kAction_Press = L"押す";

// The accessible object of one window, made at the first WM_GETOBJECT for
// its client object. The window keeps the link as a member, answers
// WM_GETOBJECT with Answer and cuts the link with Disconnect when it is
// destroyed; a reader still holding the object then gets errors.
class Access_Link {
 public:
  Access_Link() = default;
  Access_Link(const Access_Link&) = delete;
  Access_Link& operator=(const Access_Link&) = delete;
  ~Access_Link() { Disconnect(); }

  // The answer to WM_GETOBJECT: 0 for other objects than the client one,
  // which the system answers itself.
  LRESULT Answer(HWND hwnd, WPARAM wp, LPARAM lp, Access_Source& source);
  void Disconnect();

 private:
  class Object;
  Object* object_ = nullptr;
};

// Raises a WinEvent for `child` of the window's client object (0: itself).
inline void Announce(DWORD event, HWND hwnd, long child = CHILDID_SELF) {
  if (hwnd) ::NotifyWinEvent(event, hwnd, OBJID_CLIENT, child);
}

// Gives a password box a name, which such a control otherwise takes from a
// static window before it; the program's labels are painted, not windows.
// The box's object is the program's (a subclass answers WM_GETOBJECT):
// the system's own would read the box's text, the password, as its name
// where it knows no label. Everything else stays the control's own.
void Name_For_Reader(HWND control, std::wstring name);

// Names a list box without a procedure of the program's between the list and
// its messages: a subclass costs every LB_ADDSTRING of a fill (under Wine
// many times the add itself). The list keeps the system's own object, its
// items included. Its name is the list's window text, which a list box never
// shows and which Wine's object reads, and, for Windows' object, which reads
// a label instead, a dynamic annotation (PROPID_ACC_NAME). The annotation
// needs oleacc, which a session without a reader never loads: it is made at
// once when the system says a screen reader runs, else at the first question
// a reader asks of any of the program's windows. `Unname_List` takes it off
// before the list is destroyed.
void Name_List_For_Reader(HWND list, const wchar_t* name);
void Unname_List(HWND list);

// For tests, standing in for the system: the maker of the standard object of
// a window (CreateStdAccessibleObject), which gives what the system knows of
// it (a list box's items on Windows). nullptr puts the system's back.
using Standard_Object_Maker = HRESULT (*)(HWND hwnd, LONG object, REFIID iid, void** out);
void Set_Standard_Object_Maker(Standard_Object_Maker maker);
// For tests, standing in for Windows' annotation service, which Wine has
// only in name (E_NOTIMPL): `service` takes its place for this thread
// (nullptr: the system's again), and no reader has asked yet.
void Set_Annotation_Service(IAccPropServices* service);

}  // namespace tavrin

// COM for the calling thread, for as long as the object lives: the shell's
// folder browser and its shortcut objects need a single-threaded apartment.
#pragma once
#include <windows.h>
#include <objbase.h>

namespace tavrin {

class Com_Scope {
 public:
  Com_Scope() : hr_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~Com_Scope() {
    if (SUCCEEDED(hr_)) ::CoUninitialize();
  }
  Com_Scope(const Com_Scope&) = delete;
  Com_Scope& operator=(const Com_Scope&) = delete;
  // A thread that already runs another apartment model keeps it; the shell
  // objects work in both.
  bool Usable() const { return SUCCEEDED(hr_) || hr_ == RPC_E_CHANGED_MODE; }

 private:
  HRESULT hr_;
};

}  // namespace tavrin

// The focus mark of a control whose own is a one-pixel dotted rectangle
// (the Path field, the two lists): a ring as deep as the image buttons' focus
// ring at the same scale, in their blues, just outside the control. It is a
// window of its own on the control's parent, above the control, shaped to
// the ring alone (a window region), so nothing of the control is covered
// and a press on the ring goes through to what lies under it.
#pragma once
#include <windows.h>

#include "shared/window_base.h"

namespace tavrin {

class Focus_Ring : public Window_Base<Focus_Ring> {
 public:
  static constexpr const wchar_t* kClass = L"Tavrin.Focus_Ring";
  // Depth of the ring in design pixels (96 dpi): 3, scaled by dpi / 96.
  static constexpr int kDepth = 3;

  // Makes the hidden ring of `control` on the control's parent. The object
  // belongs to the window and dies with it.
  static Focus_Ring* Create(HWND control);

  // Shown round the control as it lies now (at `dpi`), or hidden.
  void Show(bool shown, int dpi);
  // Placed round the control again (after a layout), shown or not as it was.
  void Follow(int dpi);
  HWND Control() const noexcept { return control_; }

  void Paint(HDC dc) const;

 protected:
  LRESULT Handle_Message(UINT msg, WPARAM wp, LPARAM lp) override;
  void On_Final_Destroy() override { delete this; }

 private:
  Focus_Ring() = default;
  HWND control_ = nullptr;
  int depth_ = kDepth;
};

}  // namespace tavrin

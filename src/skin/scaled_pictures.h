// The skin pictures drawn at run time for a dpi other than 96, with the
// same shapes and colours as the 96-dpi pictures embedded in the program
// (tools/skin draws those), so that nothing is stretched from 96 dpi.
#pragma once
#include <windows.h>

namespace tavrin {

enum class Skin_Picture : int;

// A new 24-bit (32-bit with alpha for the exit pictures) DIB section of
// `picture` made for `dpi`; nullptr when it cannot be made. The caller owns it.
HBITMAP Draw_Scaled_Picture(Skin_Picture picture, int dpi);

}  // namespace tavrin

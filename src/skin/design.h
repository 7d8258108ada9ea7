// The windows' designs: the stored properties of their image buttons, kept
// as readable text (skin/res/designs.ini) embedded in the program.
#pragma once
#include <string>
#include <string_view>

#include "skin/command.h"

namespace tavrin {

inline constexpr int kDesign_Resource = 301;

// Parses design text: sections [Form.Button], lines Key=Value, ';' comments.
// Returns the properties of one button (empty when it has none stored).
Property_Bag Parse_Design(std::string_view utf8_text, std::wstring_view form, std::wstring_view button);
// The stored properties of `button` on `form` from the embedded design.
Property_Bag Button_Design(std::wstring_view form, std::wstring_view button);

}  // namespace tavrin

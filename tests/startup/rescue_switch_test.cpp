// The /rescue switch: which command lines it is, and the folder it names.
#include <optional>

#include "startup/rescue_switch.h"
#include "startup_fixture.h"

namespace tavrin::test {
namespace {

TEST(Rescue_Switch, IsTheSwitchAloneOrWithOneFolder) {
  struct Case {
    const wchar_t* command_line;
    bool is_switch;
    const wchar_t* folder;
    bool several;
  } const cases[] = {
      {L"/rescue", true, L"", false},
      {L"  /RESCUE\t", true, L"", false},               // blanks around it, any letter case
      {L"/rescue D:\\写真", true, L"D:\\写真", false},
      {L"/rescue \"D:\\My Photos\"", true, L"D:\\My Photos", false},
      {L"/rescue D:\\My Photos", true, L"D:\\My Photos", false},  // unquoted, spaces kept
      {L"/rescue \"D:\\a\" \"D:\\b\"", true, L"D:\\a", true},     // more than one folder
      {L"/rescue \"D:\\open", true, L"D:\\open", false},          // the quote never closes
      {L"/rescued", false, L"", false},
      {L"/rescue-me", false, L"", false},
      {L"C:\\rescue", false, L"", false},
      {L"\"/rescue\"", false, L"", false},
      {L"", false, L"", false},
  };
  for (const Case& c : cases) {
    const std::optional<Rescue_Request> request = Parse_Rescue_Switch(c.command_line);
    ASSERT_EQ(request.has_value(), c.is_switch) << Cp932(c.command_line);
    if (!request) continue;
    EXPECT_EQ(request->folder, c.folder) << Cp932(c.command_line);
    EXPECT_EQ(request->several, c.several) << Cp932(c.command_line);
  }
}

}  // namespace
}  // namespace tavrin::test

// The form in which a long folder path goes into a file-system call.
#include <gtest/gtest.h>
#include <windows.h>

#include "shared/long_path.h"

namespace tavrin {
namespace {

TEST(Long_Path, LongFullPathsTakeTheirDeviceFormOthersStayAsTheyAre) {
  // 248 characters: from here on the plain form fails on a system without
  // long paths (folder creation first, every call from MAX_PATH on).
  const std::wstring level(240, L'a');
  const std::wstring drive = L"C:\\" + level + L"\\b\\写真";  // 250
  const std::wstring unc = L"\\\\server\\share\\" + level;
  const std::wstring short_path = L"C:\\" + std::wstring(MAX_PATH - 16, L'a');  // 247
  struct Case {
    std::wstring path;
    std::wstring call_form;
  } const cases[] = {
      {drive, L"\\\\?\\" + drive},
      {L"d:\\" + level + L"\\x\\yz", L"\\\\?\\d:\\" + level + L"\\x\\yz"},  // 248
      {unc, L"\\\\?\\UNC\\server\\share\\" + level},
      {short_path, short_path},                                   // below the limit
      {L"\\\\?\\" + drive, L"\\\\?\\" + drive},                   // a device form already
      {L"\\\\.\\" + drive, L"\\\\.\\" + drive},
      {L"C:\\" + level + L"\\..\\b\\c", L"C:\\" + level + L"\\..\\b\\c"},  // levels only the plain form resolves
      {L"C:\\" + level + L"\\.\\b\\c", L"C:\\" + level + L"\\.\\b\\c"},
      {L"C:/" + level + L"/b/c", L"C:/" + level + L"/b/c"},
      {level + L"\\b\\c\\d", level + L"\\b\\c\\d"},                 // relative
      {L"C:" + level + L"\\b\\c\\d", L"C:" + level + L"\\b\\c\\d"},  // relative to the drive's folder
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Long_Form(c.path), c.call_form) << c.path.size();
    // Back to what the list and the notices show.
    EXPECT_EQ(Plain_Form(Long_Form(c.path)), c.path.rfind(L"\\\\?\\", 0) == 0 ? c.path.substr(4) : c.path);
  }
  EXPECT_EQ(Long_Form(L""), L"");
  EXPECT_EQ(Long_Form(L"C:\\a"), L"C:\\a");
}

}  // namespace
}  // namespace tavrin

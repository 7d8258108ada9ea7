// The device forms of a path and the plain form every rule judges.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shared/device_path.h"

namespace tavrin {
namespace {

TEST(Device_Path, Spellings) {
  const std::optional<std::wstring> refused;
  const struct {
    std::wstring given;
    std::optional<std::wstring> plain;
  } cases[] = {
      // No device path: as given.
      {L"C:\\Data", L"C:\\Data"},
      {L"\\\\server\\share\\x", L"\\\\server\\share\\x"},
      {L"C:/x/y", L"C:/x/y"},
      {L"\\\\?", L"\\\\?"},
      // The three forms of a drive path, and the network forms.
      {L"\\\\?\\C:\\windows\\temp\\x", L"C:\\windows\\temp\\x"},
      {L"\\\\?\\d:\\x", L"d:\\x"},
      {L"\\??\\C:\\Windows", L"C:\\Windows"},
      {L"\\\\.\\C:\\RECYCLED", L"C:\\RECYCLED"},
      {L"\\\\.\\C:\\a\\..\\Windows", L"C:\\Windows"},  // put in order as Windows does for "\\.\"
      {L"//?/C:/x/y", L"C:\\x\\y"},
      {L"\\\\?\\C:\\", L"C:\\"},
      {L"\\\\?\\C:\\x\\", L"C:\\x\\"},
      {L"\\\\?\\UNC\\server\\share\\x", L"\\\\server\\share\\x"},
      {L"\\\\?\\unc\\server\\share", L"\\\\server\\share"},
      {L"\\\\.\\UNC\\server\\share\\x", L"\\\\server\\share\\x"},
      // Every other device path, and verbatim levels the plain form would change.
      {L"\\\\.\\C:", refused},
      {L"\\\\?\\C:", refused},
      {L"\\\\.\\PhysicalDrive0", refused},
      {L"\\\\.\\pipe\\x", refused},
      {L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume1\\x", refused},
      {L"\\\\?\\Volume{12345678-1234-1234-1234-123456789abc}\\x", refused},
      {L"\\\\?\\", refused},
      {L"\\\\?\\C:\\x\\.", refused},
      {L"\\\\?\\C:\\x\\..\\Windows", refused},
      {L"\\\\?\\C:\\folder.", refused},
      {L"\\\\?\\C:\\folder ", refused},
      {L"\\\\?\\C:\\a\\\\b", refused},
      {L"\\\\?\\C:\\a/b", refused},
      {L"\\\\?\\UNC\\server", refused},
      {L"\\\\?\\UNC\\server\\\\share", refused},
      {L"\\\\.\\C:\\..\\..\\Windows", refused},  // Windows' own order climbs out of the drive
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(Reduce_Device_Path(c.given), c.plain);
  }
  EXPECT_TRUE(Is_Device_Path(L"\\/./C:\\x"));
  EXPECT_FALSE(Is_Device_Path(L"\\\\server\\share"));
}

}  // namespace
}  // namespace tavrin

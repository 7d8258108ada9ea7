// The closing with the listed folders' volumes known: a record goes only when
// its own volume shows the folder gone, never because its root is held by
// another volume now.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/record_file.h"
#include "core/volumes.h"
#include "startup/closing.h"
#include "startup_fixture.h"

namespace tavrin::test {
namespace {

using Prune_Volumes = Startup_Test;

TEST_F(Prune_Volumes, ARecordGoesOnlyWhenItsOwnVolumeShowsTheFolderGone) {
  Temp_Folder t;
  const std::wstring live = t.Make(L"live");
  ASSERT_TRUE(::MoveFileW(live.c_str(), Disguised(live).c_str()));
  const std::wstring own = t.Path() + L"\\released on its own volume";
  const std::wstring other = t.Path() + L"\\its root held by another volume";
  const std::wstring unknown = t.Path() + L"\\volume never seen";
  const auto serial = Serial_At(L"C:\\");
  ASSERT_TRUE(serial.has_value());
  // A serial no mounted volume has: the folder's own volume is not here.
  const DWORD away = *serial ^ 0x5A5A5A5Au;
  Mounted_Volumes mounted;
  ASSERT_TRUE(mounted.Roots_Of(away).empty());

  Write_Bytes(Test_Files().list, Record_Line(live) + Record_Line(own) + Record_Line(other) + Record_Line(unknown));
  ASSERT_TRUE(Write_Volumes(Test_Files(),
                            {{live, {L"C:\\", *serial}}, {own, {L"C:\\", *serial}}, {other, {L"C:\\", away}}},
                            {live, own, other, unknown}));
  EXPECT_EQ(Prune_FolderList(Test_Files()), Rewrite_Result::Rewritten);
  // A record whose volume was never known goes as it always has: its parent
  // folder is there and the folder is not.
  EXPECT_EQ(Read_Bytes(Test_Files().list), Record_Line(live) + Record_Line(other));
  EXPECT_EQ(Read_Volumes(Test_Files()), (Volume_Map{{live, {L"C:\\", *serial}}, {other, {L"C:\\", away}}}))
      << "the volumes of the dropped records go with them";
}

}  // namespace
}  // namespace tavrin::test

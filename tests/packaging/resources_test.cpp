// What the shipped exe carries: the manifest, the version block and the icon
// sizes, read from the built Tavrin.exe; and the manifest's effect on a
// process that embeds it (this test exe carries the same resources).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cwctype>
#include <set>
#include <string>
#include <vector>

#include "shared/handles.h"
#include "support/test_support.h"

namespace tavrin {
namespace {

// Opens the built exe as a data file and checks its raw resource bytes, then looks at the running
// test process itself. The fixture maps the exe before each of its tests and its handle wrapper
// unmaps it afterwards. Those tests reach the resources through Bytes, whose empty result stands
// for a missing resource, so they check the size before parsing. The last test uses no fixture: it
// asks the loader and the system what this process got.
struct Module_Traits {
  using type = HMODULE;
  static type Invalid() noexcept { return nullptr; }
  static void Close(type h) noexcept { ::FreeLibrary(h); }
};
using Unique_Module = Unique_Handle<Module_Traits>;

class Program_Resources : public testing::Test {
 protected:
  void SetUp() override {
    const std::wstring exe = test::Program_Exe();
    ASSERT_FALSE(exe.empty()) << "TAVRIN_EXE is not set";
    // Mapped as data, the exe's entry point does not run and its imports are not loaded; only
    // resource lookups work on this handle.
    module_.Reset(::LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    ASSERT_TRUE(module_) << "cannot open " << std::string(exe.begin(), exe.end());
  }
  // Takes the type first, while FindResourceW takes the name first. The bytes are copied, so the
  // result doesn't depend on the module staying mapped.
  std::string Bytes(LPCWSTR type, LPCWSTR name) const {
    HRSRC info = ::FindResourceW(module_.Get(), name, type);
    if (!info) return {};
    HGLOBAL data = ::LoadResource(module_.Get(), info);
    const void* p = data ? ::LockResource(data) : nullptr;
    if (!p) return {};
    return std::string(static_cast<const char*>(p), ::SizeofResource(module_.Get(), info));
  }
  Unique_Module module_;
};

TEST_F(Program_Resources, Manifest_Asks_For_What_The_Windows_Need) {
  const std::string manifest = Bytes(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1));
  ASSERT_FALSE(manifest.empty()) << "no RT_MANIFEST 1";
  // The search is on plain text, so the same XML with other spacing, quotes or attribute order
  // would fail.
  for (const char* needed : {
           "level=\"asInvoker\"",
           "<dpiAware>true</dpiAware>",
           "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true</longPathAware>",
           "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
           "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  // Vista
           "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
           "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
           "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
           "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
       })
    EXPECT_NE(manifest.find(needed), std::string::npos) << needed;
}

TEST_F(Program_Resources, Version_Block_Names_The_Program) {
  const std::string block = Bytes(RT_VERSION, MAKEINTRESOURCEW(1));
  ASSERT_FALSE(block.empty());
  // VerQueryValue wants a writable copy.
  std::vector<char> copy(block.begin(), block.end());
  // VerQueryValueW returns pointers into copy: they must not be freed and end with it.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT size = 0;
  ASSERT_TRUE(::VerQueryValueW(copy.data(), L"\\", reinterpret_cast<void**>(&fixed), &size));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
  for (const wchar_t* key : {L"ProductName", L"OriginalFilename", L"FileVersion"}) {
    wchar_t* value = nullptr;
    // The table is named by language and code page in hex: 0411 is Japanese, 04b0 is 1200,
    // Unicode.
    const std::wstring query = std::wstring(L"\\StringFileInfo\\041104b0\\") + key;
    // For strings the size counts characters with the closing null, so a size of 1 is an empty
    // value and fails.
    EXPECT_TRUE(::VerQueryValueW(copy.data(), query.c_str(), reinterpret_cast<void**>(&value), &size) && size > 1)
        << std::string(query.begin(), query.end());
  }
}

TEST_F(Program_Resources, Icon_Comes_In_The_Sizes_Of_The_Shell) {
#pragma pack(push, 2)
  // Packed to 2 the entry takes 14 bytes, as stored; default alignment would pad it to 16 and
  // every entry after the first would be misread.
  struct Group_Entry {
    BYTE width, height, colours, reserved;
    WORD planes, bit_count;
    DWORD bytes;
    WORD id;
  };
#pragma pack(pop)
  const std::string group = Bytes(RT_GROUP_ICON, MAKEINTRESOURCEW(101));
  ASSERT_GE(group.size(), 6u) << "no icon group 101";
  // The count is the third WORD of the 6-byte header, hence the size check before this read.
  const WORD count = *reinterpret_cast<const WORD*>(group.data() + 4);
  // Four images give 6 + 4 * 14 = 62 bytes. The exact match keeps the loop inside the block.
  ASSERT_EQ(group.size(), 6u + count * sizeof(Group_Entry));
  std::set<int> sizes;
  for (WORD i = 0; i < count; ++i) {
    const auto* e = reinterpret_cast<const Group_Entry*>(group.data() + 6 + i * sizeof(Group_Entry));
    // A width of 256 doesn't fit in a BYTE and is stored as 0.
    sizes.insert(e->width == 0 ? 256 : e->width);
    EXPECT_FALSE(Bytes(RT_ICON, MAKEINTRESOURCEW(e->id)).empty()) << "icon image " << e->id;
  }
  // Further sizes are allowed; only widths are compared.
  for (int wanted : {16, 32, 48, 256}) EXPECT_TRUE(sizes.count(wanted)) << wanted << " px";
}

// The manifest in effect: common controls 6 (the side-by-side copy of
// comctl32 loads, not the system folder's version 5) and a dpi-aware process.
TEST(Manifest_In_Effect, Common_Controls_Six_And_Dpi_Awareness) {
  HMODULE comctl = ::LoadLibraryW(L"comctl32.dll");
  ASSERT_NE(comctl, nullptr);
  wchar_t path[MAX_PATH] = {};
  ASSERT_NE(::GetModuleFileNameW(comctl, path, MAX_PATH), 0u);
  std::wstring lower = path;
  // The folder's letter case can vary, and the searched texts are lower case.
  for (auto& c : lower) c = static_cast<wchar_t>(std::towlower(c));
  EXPECT_NE(lower.find(L"\\winsxs\\"), std::wstring::npos) << std::string(lower.begin(), lower.end());
  EXPECT_NE(lower.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6."), std::wstring::npos)
      << std::string(lower.begin(), lower.end());
  ::FreeLibrary(comctl);
  EXPECT_TRUE(::IsProcessDPIAware());
}

}  // namespace
}  // namespace tavrin

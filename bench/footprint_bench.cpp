// Footprint: the size of the shipped exe and the DLLs it imports, read from
// its own PE import table.
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>

#include "bench.h"

namespace tavrin::bench {
namespace {

}  // namespace

// A file that cannot be opened reads as an empty string, just like an empty file; Bench_Footprint
// takes an empty result as unreadable.
std::string Read_All(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {

template <typename T>
bool Read_At(const std::string& image, std::size_t offset, T& out) {
  // The offset is compared first so that the subtraction cannot wrap. In a 100-byte image, 4 bytes
  // at offset 96 can be read and 8 bytes cannot.
  if (offset > image.size() || image.size() - offset < sizeof(T)) return false;
  // Copied rather than cast, because offsets taken from the image need not be aligned for T.
  std::memcpy(&out, image.data() + offset, sizeof(T));
  return true;
}

}  // namespace

std::optional<std::vector<std::string>> Imported_Dlls(const std::string& image) {
  IMAGE_DOS_HEADER dos;
  IMAGE_NT_HEADERS64 nt;
  if (!Read_At(image, 0, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) return std::nullopt;
  // e_lfanew is signed; a negative value becomes a huge offset here and Read_At turns it down.
  if (!Read_At(image, dos.e_lfanew, nt) || nt.Signature != IMAGE_NT_SIGNATURE ||
      nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC)
    return std::nullopt;
  // The section table follows the optional header, whose length the file states itself, so that
  // field is used and not the size of the struct.
  const std::size_t sections_at = dos.e_lfanew + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                                  nt.FileHeader.SizeOfOptionalHeader;
  std::vector<IMAGE_SECTION_HEADER> sections(nt.FileHeader.NumberOfSections);
  for (std::size_t i = 0; i < sections.size(); ++i)
    if (!Read_At(image, sections_at + i * sizeof(IMAGE_SECTION_HEADER), sections[i])) return std::nullopt;
  // Turns an address in the loaded image into a position in the file. With a section at 0x2000
  // whose data starts at 0x600 in the file, 0x2010 becomes 0x610. An address outside the sections
  // gives nothing.
  auto file_offset = [&](DWORD rva) -> std::optional<std::size_t> {
    for (const auto& s : sections)
      if (rva >= s.VirtualAddress && rva < s.VirtualAddress + std::max(s.Misc.VirtualSize, s.SizeOfRawData))
        return rva - s.VirtualAddress + s.PointerToRawData;
    return std::nullopt;
  };
  auto name_at = [&](DWORD rva) -> std::string {
    const auto at = file_offset(rva);
    // A name that cannot be located still takes its place as "?", so the count of imported DLLs
    // stays right.
    if (!at || *at >= image.size()) return "?";
    return std::string(image.c_str() + *at);
  };
  std::vector<std::string> names;
  const auto& dirs = nt.OptionalHeader.DataDirectory;
  if (const auto at = file_offset(dirs[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress);
      at && dirs[IMAGE_DIRECTORY_ENTRY_IMPORT].Size) {
    IMAGE_IMPORT_DESCRIPTOR d;
    // The table carries no count: a descriptor with a zero Name ends it, and so does the end of
    // the image.
    for (std::size_t i = 0; Read_At(image, *at + i * sizeof(d), d) && d.Name; ++i) names.push_back(name_at(d.Name));
  }
  if (const auto at = file_offset(dirs[IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT].VirtualAddress);
      at && dirs[IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT].Size) {
    IMAGE_DELAYLOAD_DESCRIPTOR d;
    for (std::size_t i = 0; Read_At(image, *at + i * sizeof(d), d) && d.DllNameRVA; ++i)
      names.push_back(name_at(d.DllNameRVA));
  }
  return names;
}

namespace {

// A DLL of the system: an API set, or a file of the system folder.
bool Is_System_Dll(const std::string& name) {
  std::string lower = name;
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // API set names are resolved by the loader and need not exist as files, so the prefix decides
  // before the folder is looked at.
  if (lower.rfind("api-ms-win-", 0) == 0 || lower.rfind("ext-ms-", 0) == 0) return true;
  char system[MAX_PATH];
  const UINT n = ::GetSystemDirectoryA(system, MAX_PATH);
  // On a buffer too small the call returns the size it needs, which is why a large n counts as
  // failure along with 0.
  if (n == 0 || n >= MAX_PATH) return false;
  return ::GetFileAttributesA((std::string(system) + "\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

void Bench_Footprint(const Paths& paths, Table& table) {
  const bool release = !paths.release_exe.empty() && ::GetFileAttributesW(paths.release_exe.c_str()) != INVALID_FILE_ATTRIBUTES;
  const std::wstring exe = release ? paths.release_exe : paths.tavrin_exe;
  const std::string image = Read_All(exe);
  const std::string minimal = Read_All(paths.minimal_exe);
  if (image.empty()) {
    table.Note("footprint not measured: cannot read " + Narrow(exe));
    return;
  }
  const double mib = 1024.0 * 1024.0;
  // Measured against 1 MiB: 524288 bytes show as 512 KiB with ratio 0.50. Exactly 1 MiB misses the
  // target.
  table.Add({std::string(release ? "size of dist/Tavrin.exe (stripped)" : "size of Tavrin.exe (not stripped)"),
             Fixed(image.size() / 1024.0, 0) + " KiB", "1 MiB target", image.size() / mib, "< 1 MiB",
             image.size() < mib});
  if (!minimal.empty())
    table.Note("bench_minimal.exe, same static build, not stripped: " + Fixed(minimal.size() / 1024.0, 0) + " KiB");
  const auto dlls = Imported_Dlls(image);
  if (!dlls) {
    table.Note("imports not read: " + Narrow(exe) + " is not a PE32+ image");
    return;
  }
  std::string list, foreign;
  for (const auto& d : *dlls) {
    list += (list.empty() ? "" : ", ") + d;
    if (!Is_System_Dll(d)) foreign += (foreign.empty() ? "" : ", ") + d;
  }
  // No ratio applies here, so it stays 0; one DLL from outside the system folder is enough to miss
  // the target.
  table.Add({"DLLs imported outside the system folder", foreign.empty() ? "none" : foreign,
             std::to_string(dlls->size()) + " imported", 0, "none", foreign.empty()});
  table.Note("imports of Tavrin.exe: " + list);
  // Delay-loaded DLLs (MinGW's dlltool leaves them out of the PE delay-import
  // directory): their names are in the image, loaded at first use.
  std::string lower = image;
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string later;
  for (const char* dll : {"shell32.dll", "ole32.dll", "bcrypt.dll", "msimg32.dll"}) {
    bool imported = false;
    for (const auto& d : *dlls) {
      std::string n = d;
      for (auto& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      imported = imported || n == dll;
    }
    // The terminating zero is part of the search, so the name must end there and longer text that
    // merely begins with it does not match. DLLs in the import table are left out because their
    // names are in the image anyway.
    if (!imported && lower.find(std::string(dll) + '\0') != std::string::npos)
      later += (later.empty() ? "" : ", ") + std::string(dll);
  }
  if (!later.empty()) table.Note("named in Tavrin.exe but loaded only at first use: " + later);
}

}  // namespace tavrin::bench

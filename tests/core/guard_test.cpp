// The guard at the rename: every disguise, whatever chose its path, judges
// the folder itself (its identity, through every other name it has) and
// renames the folder it judged, never what stands at the path afterwards.
#include <memory>
#include <optional>
#include <vector>

#include "core/folder_guard.h"
#include "core_fixture.h"
#include "shared/folder_handle.h"
#include "shared/own_path.h"

namespace tavrin::test {
namespace {

struct Told {
  std::vector<std::wstring> notices;
  Tell_Fn Fn() {
    return [this](const std::wstring& n) { notices.push_back(n); };
  }
};

// A drive letter mapped onto a folder while this object lives: a link in
// the prefix's dosdevices under Wine, a substituted drive on Windows (as
// `subst` makes, the local analogue of a mapped network drive).
class Mapped_Drive {
 public:
  explicit Mapped_Drive(const std::wstring& target) : target_(target) {
    // The system's drive mask may lag behind a link just made: letters
    // this program handed out are not taken again.
    static unsigned handed_out = 0;
    const DWORD drives = ::GetLogicalDrives() | handed_out;
    for (wchar_t l = L'M'; l <= L'Y' && !letter_; ++l)
      if (!(drives & (1u << (l - L'A')))) letter_ = l;
    if (letter_) handed_out |= 1u << (letter_ - L'A');
    if (!letter_) return;
    const std::wstring device{letter_, L':'};
    const std::wstring c_root = Unix_Name(L"C:\\");
    if (c_root.empty()) {
      made_ = ::DefineDosDeviceW(0, device.c_str(), target.c_str()) != FALSE;
      return;
    }
    const size_t at = c_root.rfind(L"/dosdevices/");
    if (at == std::wstring::npos) return;
    link_ = c_root.substr(0, at) + L"/dosdevices/" + static_cast<wchar_t>(letter_ - L'A' + L'a') + L":";
    made_ = Run_Unix(L"Z:\\bin\\ln -sn \"" + Unix_Name(target) + L"\" " + link_) &&
            Wait_For([this] { return ::GetFileAttributesW(Root().c_str()) != INVALID_FILE_ATTRIBUTES; });
  }
  ~Mapped_Drive() {
    if (!made_) return;
    if (link_.empty()) {
      const std::wstring device{letter_, L':'};
      ::DefineDosDeviceW(DDD_REMOVE_DEFINITION, device.c_str(), nullptr);
      return;
    }
    Run_Unix(L"Z:\\bin\\rm " + link_);
    if (!Wait_Drive_Gone(Root(), target_)) ADD_FAILURE() << "drive " << Cp932(Root()) << " still shown";
  }
  Mapped_Drive(const Mapped_Drive&) = delete;
  Mapped_Drive& operator=(const Mapped_Drive&) = delete;
  bool Made() const { return made_; }
  std::wstring Root() const { return std::wstring{letter_, L':', L'\\'}; }

 private:
  std::wstring target_;
  wchar_t letter_ = 0;
  std::wstring link_;
  bool made_ = false;
};

std::wstring Parent(const std::wstring& path) { return path.substr(0, path.rfind(L'\\')); }

std::wstring Lower(std::wstring text) {
  ::CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

using Guard_Test = Core_Test;

// Each guarded folder by its plain path, through a drive letter mapped onto
// a folder above it, through a link, by its short name and with a trailing
// dot: refused by both copies of the rules and by the disguise itself, with
// the rule's notice, and nothing written or renamed.
TEST_F(Guard_Test, EveryGuardedFolderIsRefusedUnderEveryName) {
  const std::wstring data = Test_Files().folder;  // C:\tavrin_test\data_<pid>
  const std::wstring program = Program_Folder();
  ASSERT_FALSE(program.empty());
  Temp_Folder t;
  const Mapped_Drive onto_data_parent(Parent(data));
  const Mapped_Drive onto_windows(L"C:\\windows");
  const Mapped_Drive onto_program_parent(Parent(program));
  ASSERT_TRUE(onto_data_parent.Made() && onto_windows.Made() && onto_program_parent.Made());
  const Folder_Link to_data(t.Path() + L"\\to_data", data);
  const Folder_Link to_temp(t.Path() + L"\\to_temp", L"C:\\windows\\temp");
  const Folder_Link to_program(t.Path() + L"\\to_program", program);
  const Folder_Link to_root(t.Path() + L"\\to_root", L"C:\\");
  ASSERT_TRUE(to_data.Made() && to_temp.Made() && to_program.Made() && to_root.Made()) << to_data.Made() << to_temp.Made() << to_program.Made() << to_root.Made();

  using R = Refusal;
  struct Row {
    std::wstring path;
    Refusal refusal;
  };
  std::vector<Row> rows = {
      {data, R::Data_Folder},
      {Parent(data), R::Data_Folder},
      {onto_data_parent.Root() + Last_Level(data), R::Data_Folder},
      {to_data.Made() ? t.Path() + L"\\to_data" : data, R::Data_Folder},
      {data + L".", R::Data_Folder},
      {L"C:\\windows\\temp", R::Windows_Folder},
      {onto_windows.Root() + L"temp", R::Windows_Folder},
      {onto_windows.Root() + L"system32", R::Windows_Folder},
      {t.Path() + L"\\to_temp", R::Windows_Folder},
      {program, R::Program_Folder},
      {Lower(program), R::Program_Folder},
      {onto_program_parent.Root() + Last_Level(program), R::Program_Folder},
      {t.Path() + L"\\to_program", R::Program_Folder},
      {L"C:\\", R::Drive_Root},
      {onto_windows.Root(), R::Drive_Root},
      {t.Path() + L"\\to_root", R::Drive_Root},
  };
  // Wine makes a short name only for a name that does not fit 8.3 itself.
  if (const std::wstring short_data = Short_Path(data); !short_data.empty() && short_data != data)
    rows.push_back({short_data, R::Data_Folder});
  if (const std::wstring short_program = Short_Path(program); !short_program.empty() && short_program != program)
    rows.push_back({short_program, R::Program_Folder});

  for (const Row& row : rows) {
    SCOPED_TRACE(Cp932(row.path));
    ASSERT_NE(::GetFileAttributesW(row.path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Check_CmdLine_Rules(row.path, program, data), row.refusal);
    EXPECT_EQ(Check_Window_Rules(row.path, program, data), std::optional<Refusal>(row.refusal));
    for (const Rule_Copy copy : {Rule_Copy::Window, Rule_Copy::Command_Line}) {
      Told told;
      EXPECT_EQ(Disguise_Folder(Test_Files(), row.path, told.Fn(), copy), Disguise_Result::Refused);
      // The notice names the folder as it was judged: in its canonical form.
      EXPECT_EQ(told.notices, std::vector<std::wstring>{Refusal_Text(row.refusal, Canonical_Folder(row.path).path)});
      EXPECT_FALSE(Exists(Test_Files().list)) << "no record";
      EXPECT_FALSE(Exists(row.path + std::wstring(kDisguise_Suffix)));
      EXPECT_TRUE(Exists(row.path));
    }
  }
  EXPECT_TRUE(Exists(data));
  EXPECT_TRUE(Exists(program));
}

// A plain folder reached through a mapped drive letter or a link is no
// guarded one: it is disguised as any other, and released again.
TEST_F(Guard_Test, AnUnguardedFolderByAnotherNameIsDisguisedAndReleased) {
  Temp_Folder t;
  const std::wstring plain = t.Make(L"plain");
  const Mapped_Drive onto_temp(t.Path());
  ASSERT_TRUE(onto_temp.Made());
  const std::wstring mapped = onto_temp.Root() + L"plain";
  Told told;
  EXPECT_EQ(Disguise_Folder(Test_Files(), mapped, told.Fn()), Disguise_Result::Disguised);
  EXPECT_TRUE(told.notices.empty()) << Cp932(told.notices.empty() ? L"" : told.notices[0]);
  EXPECT_TRUE(Exists(plain + std::wstring(kDisguise_Suffix)));
  EXPECT_EQ(List_Bytes(), Record_Line(mapped));
  EXPECT_EQ(Release_Listed(Test_Files(), mapped, told.Fn()), kRelease_Renamed);
  EXPECT_TRUE(told.notices.empty());
  EXPECT_TRUE(Exists(plain));
}

// The guarded folders' identities are looked up at the first judgement:
// a judgement after it opens the candidate and the folders above it, and
// hardly more (the candidate's levels, plus two: its path and its final
// path). Another data folder is a new look-up.
TEST_F(Guard_Test, AJudgementAfterTheFirstOpensOnlyTheCandidateAndItsLevels) {
  const std::wstring data = Test_Files().folder;
  const std::wstring program = Program_Folder();
  // Away from the test folders, onto which the other tests map drive
  // letters that Wine may still show for a moment (each a spelling more).
  const std::wstring place = L"C:\\ProgramData\\tavrin_guard_" + std::to_wstring(::GetCurrentProcessId());
  struct Removed {
    std::wstring path;
    ~Removed() { Remove_Tree(path); }
  } removed{place};
  Remove_Tree(place);
  for (const wchar_t* p : {L"", L"\\first", L"\\a", L"\\a\\b", L"\\a\\b\\c", L"\\other_data"})
    ASSERT_TRUE(::CreateDirectoryW((place + p).c_str(), nullptr));
  const std::wstring first = place + L"\\first";
  const std::wstring candidate = place + L"\\a\\b\\c";
  // A drive letter another test mapped onto a folder above (the build's,
  // which holds the prefix's drive C) may still give it another final path
  // for a moment.
  Wait_For([&] { return Final_Path(candidate).value_or(L"") == candidate; });
  // The candidate's levels under each of its spellings (another one when
  // the system gives its final path through another drive), a link counted
  // twice (itself and where it leads).
  std::vector<std::wstring> seen;
  size_t levels = 0;
  for (std::wstring level : {candidate, Final_Path(candidate).value_or(candidate)}) {
    for (;;) {
      bool known = false;
      for (const std::wstring& s : seen) known = known || ::CompareStringOrdinal(s.c_str(), -1, level.c_str(), -1, TRUE) == CSTR_EQUAL;
      if (!known) {
        seen.push_back(level);
        const auto entry = Identity_Of_Path(level, false);
        levels += entry && (entry->attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? 2 : 1;
      }
      if (level.size() <= 3) break;
      const size_t slash = level.rfind(L'\\');
      level.resize(slash == 2 ? 3 : slash);
    }
  }
  EXPECT_EQ(Identity_Refusal(first, nullptr, program, data), Refusal::None);
  size_t before = Look_Opens();
  EXPECT_EQ(Identity_Refusal(candidate, nullptr, program, data), Refusal::None);
  std::string names;
  for (const std::wstring& s : seen) names += " [" + Cp932(s) + "]";
  EXPECT_LE(Look_Opens() - before, levels + 2) << names;
  EXPECT_EQ(Identity_Refusal(data, nullptr, program, data), Refusal::Data_Folder);

  const std::wstring other_data = place + L"\\other_data";
  before = Look_Opens();
  EXPECT_EQ(Identity_Refusal(candidate, nullptr, program, other_data), Refusal::None);
  EXPECT_GT(Look_Opens() - before, levels + 2) << "a look-up for the other data folder";
  EXPECT_EQ(Identity_Refusal(other_data, nullptr, program, other_data), Refusal::Data_Folder);
}

// In a run of judgements the levels above the candidates' parents are
// opened once; a level put in place since (a link into the Windows folder)
// is still seen through the candidate's own final path, and the candidate
// and its parent are opened by each judgement.
TEST_F(Guard_Test, ARunOpensTheSharedLevelsOnceAndStillSeesALinkPutAboveSince) {
  const std::wstring data = Test_Files().folder;
  const std::wstring program = Program_Folder();
  const std::wstring place = L"C:\\ProgramData\\tavrin_run_" + std::to_wstring(::GetCurrentProcessId());
  struct Removed {
    std::wstring path;
    ~Removed() { Remove_Tree(path); }
  } removed{place};
  Remove_Tree(place);
  for (const wchar_t* p : {L"", L"\\a", L"\\a\\b", L"\\a\\b\\x", L"\\a\\b\\y"})
    ASSERT_TRUE(::CreateDirectoryW((place + p).c_str(), nullptr));
  Wait_For([&] { return Final_Path(place + L"\\a\\b\\x").value_or(L"") == place + L"\\a\\b\\x"; });
  ASSERT_EQ(Identity_Refusal(data, nullptr, program, data), Refusal::Data_Folder);

  size_t alone = Look_Opens();
  EXPECT_EQ(Identity_Refusal(place + L"\\a\\b\\x", nullptr, program, data), Refusal::None);
  alone = Look_Opens() - alone;
  {
    const Judgement_Run run;
    EXPECT_EQ(Identity_Refusal(place + L"\\a\\b\\x", nullptr, program, data), Refusal::None);
    size_t second = Look_Opens();
    EXPECT_EQ(Identity_Refusal(place + L"\\a\\b\\y", nullptr, program, data), Refusal::None);
    second = Look_Opens() - second;
    // The candidate and its parent, not the four levels above them again.
    EXPECT_LE(second + 4, alone) << second << " opens in the run, " << alone << " alone";

    // The level above the parent, seen by the run, now a link into the
    // Windows folder: the candidate under it lies within the system folder.
    ASSERT_TRUE(::MoveFileW((place + L"\\a").c_str(), (place + L"\\a_was").c_str()));
    const Folder_Link into_windows(place + L"\\a", L"C:\\windows\\system32");
    ASSERT_TRUE(into_windows.Made());
    ASSERT_NE(::GetFileAttributesW((place + L"\\a\\drivers\\etc").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Identity_Refusal(place + L"\\a\\drivers\\etc", nullptr, program, data), Refusal::Windows_Folder);
  }
}

// A guarded folder that was not there at the look-up, or was made anew
// since, is known by the judgement that meets its path, under any of its
// spellings: the identities are looked up again.
TEST_F(Guard_Test, AGuardedFolderMadeAfterTheLookUpIsStillRefused) {
  const std::wstring program = Program_Folder();
  Temp_Folder t;
  const std::wstring data = t.Path() + L"\\data folder made later";
  const std::wstring other = t.Make(L"other");
  EXPECT_EQ(Identity_Refusal(other, nullptr, program, data), Refusal::None);
  ASSERT_TRUE(::CreateDirectoryW(data.c_str(), nullptr));
  EXPECT_EQ(Identity_Refusal(data, nullptr, program, data), Refusal::Data_Folder);
  const std::optional<Folder_Identity> before = Identity_Of_Path(data);
  const std::wstring final_before = Final_Path(data).value_or(L"");
  // Made anew: another folder at the same path.
  Remove_Tree(data);
  ASSERT_TRUE(::CreateDirectoryW(data.c_str(), nullptr));
  const std::wstring short_data = Short_Path(data);
  ASSERT_FALSE(short_data.empty());
  EXPECT_NE(short_data, data);
  const std::optional<Folder_Identity> after = Identity_Of_Path(data);
  EXPECT_EQ(Identity_Refusal(short_data, nullptr, program, data), Refusal::Data_Folder)
      << "same identity " << (before && after && Same_Folder(*before, *after)) << ", final path before ["
      << Cp932(final_before) << "], now [" << Cp932(Final_Path(short_data).value_or(L"")) << "]";
}

// The folder's parent is swapped for a link just after the judgement, to a
// folder holding a folder of the same name (the data folder). A rename by
// path would now rename the data folder; the rename through the handle
// renames the folder judged, in the folder that holds it now, or (where the
// system keeps the old path for the handle) nothing at all.
TEST_F(Guard_Test, TheFolderJudgedIsTheFolderRenamed) {
  const std::wstring data = Test_Files().folder;
  Temp_Folder t;
  const std::wstring parent = t.Make(L"p");
  const std::wstring judged = t.Make(L"p\\" + Last_Level(data));
  const std::wstring moved_parent = t.Path() + L"\\p_moved";
  const std::wstring moved = moved_parent + L"\\" + Last_Level(data);
  const std::optional<Folder_Identity> judged_id = Identity_Of_Path(judged);
  ASSERT_TRUE(judged_id);
  std::unique_ptr<Folder_Link> swap;
  Set_After_Judgement([&](const std::wstring&) {
    if (!::MoveFileW(parent.c_str(), moved_parent.c_str())) return;
    swap = std::make_unique<Folder_Link>(parent, Parent(data));
  });
  Told told;
  const Disguise_Result result = Disguise_Folder(Test_Files(), judged, told.Fn());
  Set_After_Judgement({});
  ASSERT_TRUE(swap && swap->Made()) << "the swap took place";
  EXPECT_TRUE(Exists(data)) << "the data folder keeps its name";
  EXPECT_FALSE(Exists(data + std::wstring(kDisguise_Suffix)));
  if (result == Disguise_Result::Disguised) {
    const std::optional<Folder_Identity> renamed = Identity_Of_Path(moved + std::wstring(kDisguise_Suffix));
    ASSERT_TRUE(renamed);
    EXPECT_TRUE(Same_Folder(*renamed, *judged_id));
  } else {
    EXPECT_EQ(result, Disguise_Result::Rename_Failed);
    EXPECT_EQ(told.notices, std::vector<std::wstring>{Disguise_Failed_Text(judged, ERROR_FILE_INVALID)});
    EXPECT_TRUE(Exists(moved));
  }
  swap.reset();
}

// The same for a release: a decoy with the disguised name stands where the
// parent's link leads; it is never the folder renamed back.
TEST_F(Guard_Test, TheFolderReleasedIsTheFolderJudged) {
  Temp_Folder t;
  const std::wstring parent = t.Make(L"p");
  const std::wstring name = L"x";
  const std::wstring entry = parent + L"\\" + name;
  t.Make(L"p\\" + name + std::wstring(kDisguise_Suffix));
  const std::wstring decoy = t.Make(L"decoy\\" + name + std::wstring(kDisguise_Suffix));
  const std::wstring moved_parent = t.Path() + L"\\p_moved";
  Write_Bytes(Test_Files().list, Record_Line(entry));
  std::unique_ptr<Folder_Link> swap;
  Set_After_Judgement([&](const std::wstring&) {
    if (!::MoveFileW(parent.c_str(), moved_parent.c_str())) return;
    swap = std::make_unique<Folder_Link>(parent, t.Path() + L"\\decoy");
  });
  Told told;
  const int state = Release_Listed(Test_Files(), entry, told.Fn());
  Set_After_Judgement({});
  ASSERT_TRUE(swap && swap->Made());
  EXPECT_TRUE(Exists(decoy)) << "the decoy keeps its disguised name";
  EXPECT_FALSE(Exists(t.Path() + L"\\decoy\\" + name));
  if (state == kRelease_Renamed) {
    EXPECT_TRUE(Exists(moved_parent + L"\\" + name));
  } else {
    EXPECT_EQ(state, kRelease_Found);
    EXPECT_TRUE(Exists(moved_parent + L"\\" + name + std::wstring(kDisguise_Suffix)));
    EXPECT_EQ(List_Bytes(), Record_Line(entry)) << "a folder that stays disguised keeps its record";
  }
  swap.reset();
}

}  // namespace
}  // namespace tavrin::test

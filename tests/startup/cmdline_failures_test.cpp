// The command-line mode's failures, each told in a notice (kind 1) with the
// folder's path and the system's reason, through the real message dialog.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <vector>

#include "message/tavr_msg.h"
#include "shared/system_error.h"
#include "shared/tavr_b.h"
#include "startup/cmdline.h"
#include "startup_fixture.h"

namespace tavrin::test {
namespace {

struct Shown {
  std::wstring text;
  short kind;
  bool operator==(const Shown&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Shown& s) { return os << Cp932(s.text) << " (kind " << s.kind << ")"; }

// Answers every message dialog shown while it lives with Enter (Yes to a
// question), noting its text and kind.
class Enter_To_Every_Dialog {
 public:
  Enter_To_Every_Dialog() {
    timer_ = ::SetTimer(nullptr, 0, 10, &Tick);
    Running()[timer_] = this;
  }
  ~Enter_To_Every_Dialog() {
    ::KillTimer(nullptr, timer_);
    Running().erase(timer_);
  }
  Enter_To_Every_Dialog(const Enter_To_Every_Dialog&) = delete;
  Enter_To_Every_Dialog& operator=(const Enter_To_Every_Dialog&) = delete;
  std::vector<Shown> shown;

 private:
  static std::map<UINT_PTR, Enter_To_Every_Dialog*>& Running() {
    static std::map<UINT_PTR, Enter_To_Every_Dialog*> running;
    return running;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
    auto it = Running().find(id);
    if (it == Running().end()) return;
    Enter_To_Every_Dialog* self = it->second;
    const HWND dialog = Find_Own_Window(Tavr_Msg::kClass);
    if (!dialog || dialog == self->last_) return;
    self->last_ = dialog;
    self->shown.push_back({tavr_b::Msg_Text, tavr_b::Msg_Kind});
    Post_Key(dialog, VK_RETURN);
  }
  UINT_PTR timer_ = 0;
  HWND last_ = nullptr;
};

using CmdLine_Failures = Startup_Test;

TEST_F(CmdLine_Failures, APathTheCodePageCannotHoldIsToldNotDisguisedNorReleased) {
  Temp_Folder t;
  const std::wstring plain = t.Make(L"caf\u00e9");
  const std::wstring disguised = t.Make(L"\u00c5ngstr\u00f6m" + std::wstring(kDisguise_Suffix));
  for (const std::wstring& path : {plain, disguised}) {
    SCOPED_TRACE(Cp932(path.substr(t.Path().size())));
    Enter_To_Every_Dialog user;
    EXPECT_EQ(CmdLine_Process(Test_Files(), L"\"" + path + L"\""), CmdLine_Outcome::Unrecordable);
    EXPECT_EQ(user.shown, (std::vector<Shown>{{Unrecordable_Path_Text(path), kMsg_Error}}));
    EXPECT_TRUE(Exists(path));
  }
  EXPECT_FALSE(Exists(plain + std::wstring(kDisguise_Suffix)));
  EXPECT_FALSE(Exists(Cut_Before_Marker(disguised)));
  EXPECT_FALSE(Exists(Test_Files().list));
  // The notice names the folder and the characters the code page cannot
  // hold, not the system's bare "no mapping" reason, and the way out.
  const std::wstring rename = L"\rこれらの文字を含まない名前にﾌｫﾙﾀﾞ名を変えてから、もう一度指定してください。";
  const std::wstring text = Unrecordable_Path_Text(plain);
  EXPECT_NE(text.find(L"\r" + plain + L"\r"), std::wstring::npos);
  EXPECT_EQ(text.substr(text.find(L"\r" + plain + L"\r") + plain.size() + 2),
            L"一覧ﾌｧｲﾙ (ｼﾌﾄJIS) に書けない文字 : \u00e9 (U+00E9)" + rename);
  const std::wstring other = Unrecordable_Path_Text(disguised);
  EXPECT_EQ(other.substr(other.find(L"\r" + disguised + L"\r") + disguised.size() + 2),
            L"一覧ﾌｧｲﾙ (ｼﾌﾄJIS) に書けない文字 : \u00c5 (U+00C5)、\u00f6 (U+00F6)" + rename);
}

TEST_F(CmdLine_Failures, ADisguiseOrReleaseAnsweredYesThatFailsIsTold) {
  Temp_Folder t;
  const std::wstring a = t.Make(L"偽装 できない");
  {  // the disguised name is taken: the record is written, the rename refused
    t.Make(L"偽装 できない" + std::wstring(kDisguise_Suffix));
    Enter_To_Every_Dialog user;
    EXPECT_EQ(CmdLine_Process(Test_Files(), L"\"" + a + L"\""), CmdLine_Outcome::Disguised);
    EXPECT_EQ(user.shown, (std::vector<Shown>{{L"ﾌｫﾙﾀﾞ名 : " + a + L"\rを偽装しますか？", kMsg_Question},
                                              {Disguise_Failed_Text(a, ERROR_ALREADY_EXISTS), kMsg_Error}}));
    EXPECT_TRUE(Exists(a));
  }
  {  // released by its disguised path while the plain name is taken
    Write_Bytes(Test_Files().list, Record_Line(a));
    Enter_To_Every_Dialog user;
    EXPECT_EQ(CmdLine_Process(Test_Files(), L"\"" + a + std::wstring(kDisguise_Suffix) + L"\""),
              CmdLine_Outcome::Released);
    EXPECT_EQ(user.shown, (std::vector<Shown>{{L"ﾌｫﾙﾀﾞ名 : " + a + L"\rの偽装を解除しますか？", kMsg_Question},
                                              {Release_Failed_Text(a, ERROR_ALREADY_EXISTS), kMsg_Error}}));
    EXPECT_EQ(Read_Bytes(Test_Files().list), Record_Line(a));
  }
}

}  // namespace
}  // namespace tavrin::test

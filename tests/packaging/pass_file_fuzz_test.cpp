// The password file reader against any content: thousands of generated
// files on the prefix's disk, each read and checked as the gate does. No
// content crashes it, garbage is only ever refused and left as it was, and a
// well-formed record (hashed or legacy) keeps accepting its password
// whatever surrounds it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "password/pass_store.h"
#include "shared/codepage.h"
#include "support/test_support.h"

namespace tavrin {
namespace {

using test::Read_Bytes;
using test::Write_Bytes;

constexpr std::uint32_t kSeed = 0x7A5C01u;
// Never the password of any generated record.
constexpr const wchar_t* kStranger = L"誰かの合言葉-stranger-0042";

class Pass_File_Fuzz : public testing::Test {
 protected:
  void SetUp() override { path_ = temp_.Path() + L"\\5_TavrPW.dat"; }

  // One gate check with `entered` on a file of `bytes`; the file must come
  // out unchanged when the check refuses.
  bool Check(const std::string& bytes, const std::wstring& entered) {
    Write_Bytes(path_, bytes);
    Read_Pass_Field(path_);
    const bool accepted = Check_Password(entered, path_, 1);
    if (!accepted) {
      EXPECT_EQ(Read_Bytes(path_), bytes) << "a refused check changed the file";
      EXPECT_FALSE(test::Exists(Pass_Temp_Path(path_))) << "a refused check left its temporary file";
    }
    return accepted;
  }

  std::string Random_Bytes(std::size_t max_length) {
    std::string s(std::uniform_int_distribution<std::size_t>(0, max_length)(rng_), '\0');
    for (auto& c : s) c = static_cast<char>(rng_() & 0xFF);
    return s;
  }
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[std::uniform_int_distribution<std::size_t>(0, items.size() - 1)(rng_)];
  }
  std::wstring Random_Password() {
    static const std::wstring chars = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ｱｲｳﾊﾟｽあいう漢字表";
    std::wstring pw(std::uniform_int_distribution<int>(1, 16)(rng_), L' ');
    for (auto& c : pw) c = chars[std::uniform_int_distribution<std::size_t>(0, chars.size() - 1)(rng_)];
    return pw;
  }
  std::string Hashed_Record(const std::wstring& password) {
    unsigned char salt[kPass_Salt_Bytes];
    for (auto& b : salt) b = static_cast<unsigned char>(rng_());
    const auto record = Pass_Hash_Record(password, salt, std::uniform_int_distribution<std::uint32_t>(1, 3)(rng_));
    EXPECT_TRUE(record.has_value());
    return record.value_or("");
  }
  // What may follow a record's closing quote: nothing, any line end, more lines.
  std::string Random_Tail() {
    switch (rng_() % 6) {
      case 0: return "";
      case 1: return "\r";
      case 2: return "\n";
      case 3: return "\r\n";
      case 4: return "\r\n" + Random_Bytes(200);
      default: return "," + Random_Bytes(50);
    }
  }

  test::Temp_Folder temp_;
  std::wstring path_;
  std::mt19937 rng_{kSeed};
};

TEST_F(Pass_File_Fuzz, Garbage_Is_Refused_And_Left_Alone) {
  const std::vector<std::string> lead_bytes = {"\x81", "\x9F", "\xE0", "\xFC", "\x82"};
  const std::vector<std::string> bad_trails = {"", "\x01", "\x20", "\x7F", "\"", "\r\n"};
  for (int i = 0; i < 4000; ++i) {
    SCOPED_TRACE(testing::Message() << "seed " << kSeed << " case " << i);
    std::string bytes;
    switch (i % 4) {
      case 0:  // binary garbage
        bytes = Random_Bytes(400);
        break;
      case 1:  // invalid Shift-JIS between quotes
        bytes = "\"" + Random_Bytes(8) + Pick(lead_bytes) + Pick(bad_trails) + "\"" + Random_Tail();
        break;
      case 2: {  // no quotes at all, commas and line ends anywhere
        std::string text = Random_Bytes(120);
        for (auto& c : text)
          if (c == '"') c = ',';
        bytes = text;
        break;
      }
      default:  // the hashed form's prefix over garbage
        bytes = "\"" + std::string(kPass_Hash_Prefix) + Random_Bytes(80) + "\"" + Random_Tail();
        break;
    }
    EXPECT_FALSE(Check(bytes, kStranger));
    if (HasFailure()) return;
  }
}

TEST_F(Pass_File_Fuzz, Mutated_Hash_Records_Accept_Only_Their_Equivalents) {
  for (int i = 0; i < 1500; ++i) {
    SCOPED_TRACE(testing::Message() << "seed " << kSeed << " case " << i);
    const std::wstring password = Random_Password();
    const std::string record = Hashed_Record(password);
    std::string mutated = record;
    const std::size_t at = std::uniform_int_distribution<std::size_t>(0, record.size() - 1)(rng_);
    const char byte = static_cast<char>(rng_() & 0xFF);
    switch (rng_() % 4) {
      case 0: mutated[at] = byte; break;
      case 1: mutated.erase(at, 1); break;
      case 2: mutated.insert(at, 1, byte); break;
      default: mutated.resize(at); break;
    }
    // A zero before the round count names the same record.
    std::string same = record;
    same.insert(kPass_Hash_Prefix.size() + 2, 1, '0');
    const bool equivalent = mutated == record || mutated == same;
    EXPECT_EQ(Check("\"" + mutated + "\"\r\n", password), equivalent) << mutated;
    EXPECT_FALSE(Check("\"" + mutated + "\"\r\n", kStranger));
    if (HasFailure()) return;
  }
}

TEST_F(Pass_File_Fuzz, Well_Formed_Records_Survive_What_Surrounds_Them) {
  for (int i = 0; i < 600; ++i) {
    SCOPED_TRACE(testing::Message() << "seed " << kSeed << " case " << i);
    const std::wstring password = Random_Password();
    const std::string tail = Random_Tail();
    if (i % 3 < 2) {
      // Hashed, quoted or (ended by a line end or comma) bare: accepted and kept as it is.
      const std::string record = Hashed_Record(password);
      const std::string bytes = i % 3 == 0 || tail.empty() ? "\"" + record + "\"" + tail : record + tail;
      EXPECT_TRUE(Check(bytes, password)) << bytes;
      EXPECT_EQ(Read_Bytes(path_), bytes) << "an accepted hashed record was rewritten";
      EXPECT_FALSE(Check(bytes, kStranger));
    } else {
      // Legacy: accepted once, then stored hashed, and accepted again.
      std::wstring scrambled = password;
      Pass_Scramble(scrambled, kPass_Key);
      const auto ansi = To_Cp932(scrambled);
      ASSERT_TRUE(ansi.has_value());
      const std::string bytes = "\"" + *ansi + "\"" + tail;
      ASSERT_TRUE(Check(bytes, password)) << bytes;
      const std::string upgraded = Read_Bytes(path_);
      EXPECT_EQ(upgraded.rfind("\"" + std::string(kPass_Hash_Prefix), 0), 0u) << upgraded;
      EXPECT_TRUE(Check_Password(password, path_, 1));
      EXPECT_FALSE(Check(upgraded, kStranger));
    }
    if (HasFailure()) return;
  }
}

TEST_F(Pass_File_Fuzz, Ten_Mebibyte_Lines) {
  const std::size_t ten_mib = 10u << 20;
  const std::wstring password = L"長い行のﾃｽﾄ";
  const std::string record = Hashed_Record(password);
  struct Case {
    const char* what;
    std::string bytes;
    bool accepts;
  };
  const std::vector<Case> cases = {
      {"one bare line", std::string(ten_mib, 'A'), false},
      {"an unclosed quote", "\"" + std::string(ten_mib, 'x'), false},
      {"double-byte lead bytes only", std::string(ten_mib, '\x82'), false},
      {"the prefix with a huge hash", "\"" + record.substr(0, record.rfind('$') + 1) + std::string(ten_mib, 'A') + "\"",
       false},
      {"a record, then a huge line", "\"" + record + "\"\r\n" + std::string(ten_mib, '\xFF'), true},
      {"a record without its line end, then a huge field", "\"" + record + "\"" + std::string(ten_mib, ','), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Check(c.bytes, password), c.accepts);
    EXPECT_FALSE(Check(c.bytes, kStranger));
  }
}

}  // namespace
}  // namespace tavrin

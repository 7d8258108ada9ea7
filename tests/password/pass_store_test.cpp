// The password file and its two record forms, on the prefix's real drive C.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "password/pass_store.h"
#include "shared/codepage.h"
#include "shared/handles.h"
#include "shared/retry.h"
#include "shared/tavr_b.h"
#include "support/test_support.h"

namespace tavrin {
namespace {

using test::Cp932;
using test::Read_Bytes;
using test::Write_Bytes;

// Masks 7 8 8 8 7 5 5 5 5 4 (K 75, T 84, R 82, V 86, N 78, 4 52, 8 56, 2 50, 7 55, 1 49).
constexpr const wchar_t* kKey_A = L"KTRVN48271";
// Codes 100 33 48 65 90 20 1 177 (ｱ) -32096 (あ, 0x82A0 signed) 80: masks 1 3 4 6 9 2 1 1 3 8.
constexpr const wchar_t* kKey_B = L"d!0AZ\x14\x01ｱあP";

std::wstring Printable_Ascii() {
  std::wstring s;
  for (wchar_t c = 0x20; c < 0x7F; ++c) s += c;
  return s;
}

struct Scramble_Case {
  const wchar_t* key;
  std::wstring plain;
  std::wstring scrambled;
};

TEST(Pass_Scramble, Table_Of_Texts_And_Keys) {
  const std::vector<Scramble_Case> cases = {
      {kKey_A, L"", L""},
      {kKey_A, L"abcdefghij", L"fjklbcbmln"},
      // The eleventh character takes the first key character's mask again.
      {kKey_A, L"abcdefghijk", L"fjklbcbmlnl"},
      {kKey_A, Printable_Ascii(),
       LR"~(')*+# #"---#$%)*54773=>??<?>9997HIEFA@CCOABCKHKJUUU[\]QR]\__[UVWgdgfaaao`amnihkkwyz{spsr}}}stuy)~"},
      // Double-byte: only the low bits of the trail byte change.
      {kKey_A, L"パスワードあいう漢字表", L"ヘケョヾバぇぉぃ桓時票"},
      {kKey_A, L"ﾊﾟｽﾜｰﾄﾞ", L"ﾍﾗｵﾔｷﾁﾛ"},
      // 0x82F0 ^ 7 and 0x82F1 ^ 8 name no character: those positions stay.
      {kKey_A, L"をんア", L"をんオ"},
      {kKey_B, L"Password12", L"Qbwu~mse2:"},
      {kKey_B, L"日本語のテキスト", L"乳堀乞ぬネクズデ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << Cp932(c.key) << " text " << Cp932(c.plain));
    std::wstring text = c.plain;
    Pass_Scramble(text, c.key);
    EXPECT_EQ(text, c.scrambled);
    Pass_Scramble(text, c.key);
    EXPECT_EQ(text, c.plain) << "scrambling twice gives the text back";
  }
}

TEST(Pass_Scramble, Module_Form_Uses_The_Build_Key) {
  ASSERT_EQ(kPass_Key.size(), 10u);
  for (size_t i = 0; i < 10; ++i)
    EXPECT_TRUE(i < 5 ? (kPass_Key[i] >= L'A' && kPass_Key[i] <= L'Z') : (kPass_Key[i] >= L'0' && kPass_Key[i] <= L'9'));
  tavr_b::Pass_Work = L"abcdefghijk";
  Pass_Scramble();
  std::wstring expected = L"abcdefghijk";
  Pass_Scramble(expected, kPass_Key);
  EXPECT_EQ(tavr_b::Pass_Work, expected);
  EXPECT_NE(tavr_b::Pass_Work, L"abcdefghijk");
  Wipe(tavr_b::Pass_Work);
}

TEST(Pass_Record, First_Field_Of_The_First_Line) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\"abc\"\r\n", "abc"},         {"\"a,b\"\r\n", "a,b"},   {"abc,def\r\n", "abc"},
      {"abc\r\n\"xyz\"\r\n", "abc"},  {"", ""},                 {"\"\"\r\n", ""},
      {"\"open\r\n", "open"},         {"\"x\",\"y\"\r\n", "x"},
  };
  for (const auto& [bytes, field] : cases) EXPECT_EQ(Record_Field(bytes), field) << bytes;
}

std::string Hex(const unsigned char* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) s += {digits[p[i] >> 4], digits[p[i] & 15]};
  return s;
}

std::span<const unsigned char> Span(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

TEST(Pass_Hash, Pbkdf2_Matches_The_Published_Vectors) {
  // RFC 7914, section 11.
  struct Vector {
    std::string password, salt;
    std::uint64_t iterations;
    std::string hex;
  };
  const Vector vectors[] = {
      {"passwd", "salt", 1,
       "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509"
       "112041d3a19783"},
      {"Password", "NaCl", 80000,
       "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56a1d425a1225833549adb841b51c9b3176a272bdebba1d078"
       "478f62b397f33c8d"},
  };
  for (const auto& v : vectors) {
    unsigned char out[64] = {};
    ASSERT_TRUE(Pbkdf2_Sha256(Span(v.password), Span(v.salt), v.iterations, out));
    EXPECT_EQ(Hex(out, sizeof(out)), v.hex);
  }
}

TEST(Pass_Hash, Passwords_Longer_Than_The_Hmac_Block_Give_The_Standard_Result) {
  // Made with Python's hashlib.pbkdf2_hmac over the same bytes, salt 00..0f,
  // 1000 rounds: 64 bytes is the last length HMAC keys directly.
  std::string salt;
  for (int i = 0; i < 16; ++i) salt.push_back(static_cast<char>(i));
  const std::pair<std::string, std::string> cases[] = {
      {std::string(64, 'a'), "c5f4e4f2a9b46c725c9436c23a200496bb18262ba4f1f9bc76edd61b54ed6418"},
      {std::string(65, 'a'), "e1bdd1008f0240eb9b5932e08423d683a08c1b71a80066fd97c9e28cb98120d1"},
  };
  for (const auto& [password, hex] : cases) {
    unsigned char out[32] = {};
    ASSERT_TRUE(Pbkdf2_Sha256(Span(password), Span(salt), 1000, out));
    EXPECT_EQ(Hex(out, sizeof(out)), hex) << password.size() << " bytes";
  }
  // 30,000 characters as the gate's box takes them (90,000 UTF-8 bytes).
  const std::wstring long_password(30000, L'パ');
  const std::string record = "$pbkdf2-sha256$i=1000$AAECAwQFBgcICQoLDA0ODw$GyQZR9E/71ECL9fIDIDOLaUH2lD88wjRomYS0FKCIKE";
  EXPECT_EQ(Pass_Hash_Record(long_password, Span(salt), 1000), record);
  EXPECT_TRUE(Verify_Hash_Record(long_password, record));
  EXPECT_FALSE(Verify_Hash_Record(long_password.substr(1), record));
}

TEST(Pass_Hash, Base64_Without_Padding) {
  // RFC 4648 vectors with the padding taken off.
  const std::pair<std::string, std::string> cases[] = {{"", ""},          {"f", "Zg"},         {"fo", "Zm8"},
                                                       {"foo", "Zm9v"},   {"foob", "Zm9vYg"},  {"fooba", "Zm9vYmE"},
                                                       {"foobar", "Zm9vYmFy"}, {"\xfb\xff", "+/8"}};
  for (const auto& [raw, text] : cases) {
    EXPECT_EQ(Base64_Encode(Span(raw)), text);
    auto back = Base64_Decode(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(*back, raw);
  }
  for (const char* bad : {"Zg==", "Zh", "Z", "Zm9v\"", "a,bc", "Zm 9"}) EXPECT_FALSE(Base64_Decode(bad)) << bad;
}

TEST(Pass_Hash, Record_Text_Is_The_Standard_Form) {
  // Made with an independent PBKDF2 (Python's hashlib) over the UTF-8 bytes.
  unsigned char salt[16];
  for (int i = 0; i < 16; ++i) salt[i] = static_cast<unsigned char>(i);
  const std::pair<std::wstring, std::string> cases[] = {
      {L"パスワード", "$pbkdf2-sha256$i=1000$AAECAwQFBgcICQoLDA0ODw$lY5Kd/CP/ymLa+syPfWMJ0H6SPsCdfxN+YvE02MmMOs"},
      {L" ", "$pbkdf2-sha256$i=1000$AAECAwQFBgcICQoLDA0ODw$eoL1Pj3eeKdIkXJAeB7m9YtyEX5IbVBXePtCs3nBuLM"},
  };
  for (const auto& [password, record] : cases) {
    EXPECT_EQ(Pass_Hash_Record(password, salt, 1000), record);
    EXPECT_TRUE(Verify_Hash_Record(password, record));
    EXPECT_FALSE(Verify_Hash_Record(password + L"x", record));
  }
  // A prefixed record that does not parse matches nothing, not even by chance.
  for (const char* bad : {"$pbkdf2-sha256$i=1000$AAECAwQFBgcICQoLDA0ODw$",
                          "$pbkdf2-sha256$i=0$AAECAwQFBgcICQoLDA0ODw$eoL1Pj3eeKdIkXJAeB7m9YtyEX5IbVBXePtCs3nBuLM",
                          "$pbkdf2-sha256$i=999999999999$AAECAwQFBgcICQoLDA0ODw$eoL1Pj3eeKdIkXJAeB7m9YtyEX5IbVBXePtCs3nBuLM",
                          "$pbkdf2-sha256$1000$AAECAwQFBgcICQoLDA0ODw$eoL1Pj3eeKdIkXJAeB7m9YtyEX5IbVBXePtCs3nBuLM"})
    EXPECT_FALSE(Verify_Hash_Record(L" ", bad)) << bad;
}

class Pass_File_Test : public testing::Test {
 protected:
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }
  static void Clean() {
    test::Clear_Program_Files();
    test::Remove_Tree(Pass_Temp_Path(test::Test_Files().pass));
  }
};

TEST_F(Pass_File_Test, Temp_Name_Sits_Beside_The_File) {
  EXPECT_EQ(Pass_Temp_Path(test::Test_Files().pass), test::Test_Files().pass_temp);
  EXPECT_EQ(Pass_Temp_Path(L"C:\\5_TavrPW.dat"), L"C:\\5_TavrPW.tmp");
}

TEST_F(Pass_File_Test, Registration_Writes_One_Hashed_Record_At_The_Production_Count) {
  const std::wstring password = L"ﾊﾟｽﾜｰﾄﾞ漢字 Ab1";
  tavr_b::Pass_Work = L"left over";
  ASSERT_TRUE(Store_Password(password, test::Test_Files().pass));
  EXPECT_TRUE(tavr_b::Pass_Work.empty()) << "the working copy is wiped after the store";
  EXPECT_FALSE(test::Exists(Pass_Temp_Path(test::Test_Files().pass)));

  const std::string bytes = Read_Bytes(test::Test_Files().pass);
  const std::string head = "\"$pbkdf2-sha256$i=600000$";
  ASSERT_EQ(bytes.substr(0, head.size()), head);
  ASSERT_EQ(bytes.size(), head.size() + 22 + 1 + 43 + 3);
  EXPECT_EQ(bytes.substr(bytes.size() - 3), "\"\r\n");
  const std::string salt_text = bytes.substr(head.size(), 22);
  EXPECT_EQ(bytes[head.size() + 22], '$');
  const std::string hash_text = bytes.substr(head.size() + 23, 43);

  // Recompute the hash from the file's own salt over the password's UTF-8 bytes.
  auto salt = Base64_Decode(salt_text);
  auto hash = Base64_Decode(hash_text);
  ASSERT_TRUE(salt && hash);
  ASSERT_EQ(salt->size(), 16u);
  const std::string utf8 = "\xef\xbe\x8a\xef\xbe\x9f\xef\xbd\xbd\xef\xbe\x9c\xef\xbd\xb0\xef\xbe\x84\xef\xbe\x9e"
                           "\xe6\xbc\xa2\xe5\xad\x97 Ab1";
  unsigned char expected[32] = {};
  ASSERT_TRUE(Pbkdf2_Sha256(Span(utf8), Span(*salt), 600000, expected));
  EXPECT_EQ(*hash, std::string(reinterpret_cast<const char*>(expected), 32));

  // Neither the password nor its scrambled form is in the file.
  std::wstring scrambled = password;
  Pass_Scramble(scrambled, kPass_Key);
  for (const std::wstring& form : {password, scrambled, std::wstring(L"Ab1")})
    EXPECT_EQ(bytes.find(Cp932(form)), std::string::npos);

  EXPECT_TRUE(Check_Password(password, test::Test_Files().pass));
  EXPECT_FALSE(Check_Password(L"ﾊﾟｽﾜｰﾄﾞ漢字 aB1", test::Test_Files().pass)) << "letter case counts";
  EXPECT_EQ(Read_Bytes(test::Test_Files().pass), bytes) << "a check does not rewrite a hashed record";

  // Every store draws a fresh salt.
  ASSERT_TRUE(Store_Password(password, test::Test_Files().pass, 1000));
  const std::string again = Read_Bytes(test::Test_Files().pass);
  ASSERT_EQ(again.substr(0, 23), "\"$pbkdf2-sha256$i=1000$");
  EXPECT_NE(again.substr(23, 22), bytes.substr(head.size(), 22));
}

TEST_F(Pass_File_Test, Legacy_Record_Is_Accepted_And_Upgraded) {
  // A record as earlier versions wrote it: the scrambled password in quotes.
  const std::wstring password = L"Tavrin,パス99";
  std::wstring scrambled = password;
  Pass_Scramble(scrambled, kPass_Key);
  const std::string legacy = "\"" + Cp932(scrambled) + "\"\r\n";
  Write_Bytes(test::Test_Files().pass, legacy);

  EXPECT_FALSE(Check_Password(L"tavrin,パス99", test::Test_Files().pass, 1000));
  EXPECT_FALSE(Check_Password(scrambled, test::Test_Files().pass, 1000)) << "the stored text itself is not the password";
  EXPECT_EQ(Read_Bytes(test::Test_Files().pass), legacy) << "a refused entry changes nothing";

  EXPECT_TRUE(Check_Password(password, test::Test_Files().pass, 1000));
  EXPECT_TRUE(tavr_b::Pass_Work.empty());
  const std::string upgraded = Read_Bytes(test::Test_Files().pass);
  EXPECT_EQ(upgraded.substr(0, 23), "\"$pbkdf2-sha256$i=1000$");
  EXPECT_TRUE(Check_Password(password, test::Test_Files().pass, 1000));
  EXPECT_FALSE(Check_Password(L"Tavrin,パス98", test::Test_Files().pass, 1000));
  EXPECT_EQ(Read_Bytes(test::Test_Files().pass), upgraded);
}

TEST_F(Pass_File_Test, Empty_Or_Unreadable_File_Refuses_Every_Entry) {
  const std::wstring entries[] = {L"a", L" ", L"KTRVN48271", L""};
  auto refuses_all = [&](const char* what) {
    for (const auto& entry : entries) EXPECT_FALSE(Check_Password(entry, test::Test_Files().pass, 1000)) << what;
  };
  refuses_all("no file");
  Write_Bytes(test::Test_Files().pass, "");
  refuses_all("empty file");
  Write_Bytes(test::Test_Files().pass, "\"\"\r\n");
  refuses_all("empty record");
  Write_Bytes(test::Test_Files().pass, "\"$pbkdf2-sha256$i=1000$AAECAwQFBgcICQoLDA0ODw\"\r\n");
  refuses_all("cut-off hash record");
  // One round more than ten times the production count, with the true hash
  // of "a" (Python's hashlib): damaged, refused without the rounds being run.
  Write_Bytes(test::Test_Files().pass,
              "\"$pbkdf2-sha256$i=6000001$AAECAwQFBgcICQoLDA0ODw$sv2z6QC96BXjVuf/MI+3QUh0hHNieDlwA1+QvPLi1xw\"\r\n");
  refuses_all("record asking too many rounds");
  Write_Bytes(test::Test_Files().pass,
              "\"$pbkdf2-sha256$i=1000$AAECAwQFBgcICQoLDA0ODw$8ET/fPusEzigul2/gBiNtfAq4czE3vHQAozMQSoupg8\"\r\n");
  EXPECT_TRUE(Check_Password(L"a", test::Test_Files().pass, 1000)) << "the same record at an ordinary count";
  ASSERT_TRUE(Store_Password(L"a", test::Test_Files().pass, 1000));
  {
    File_Handle held(::CreateFileW(test::Test_Files().pass.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    refuses_all("file held open without sharing");
  }
  EXPECT_TRUE(Check_Password(L"a", test::Test_Files().pass, 1000)) << "readable again";
  test::Remove_Tree(test::Test_Files().pass);
  ASSERT_TRUE(::CreateDirectoryW(test::Test_Files().pass.c_str(), nullptr));
  refuses_all("a folder in the file's place");
}

// Registered or not follows from the file being there, not from it opening;
// a file that is there but cannot be read is told apart from a wrong entry.
TEST_F(Pass_File_Test, A_File_That_Is_There_But_Cannot_Be_Read_Counts_As_Registered) {
  const std::wstring& pass = test::Test_Files().pass;
  DWORD error = 0;
  EXPECT_FALSE(Pass_File_Present(pass));
  EXPECT_EQ(Check_Password_File(L"a", pass, error, 1000), Pass_Check::Refused) << "no file";
  EXPECT_FALSE(Pass_File_Present(pass + L"\\below a file"));
  ASSERT_TRUE(Store_Password(L"a", pass, 1000));
  EXPECT_TRUE(Pass_File_Present(pass));
  {
    File_Handle held(::CreateFileW(pass.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    EXPECT_TRUE(Pass_File_Present(pass));
    for (const wchar_t* entry : {L"a", L"b"}) {
      error = 0;
      EXPECT_EQ(Check_Password_File(entry, pass, error, 1000), Pass_Check::Unreadable) << entry;
      EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
  }
  EXPECT_EQ(Check_Password_File(L"a", pass, error, 1000), Pass_Check::Accepted);
  EXPECT_EQ(Check_Password_File(L"b", pass, error, 1000), Pass_Check::Refused);
  test::Remove_Tree(pass);
  ASSERT_TRUE(::CreateDirectoryW(pass.c_str(), nullptr));
  EXPECT_TRUE(Pass_File_Present(pass)) << "a folder in the file's place";
  EXPECT_EQ(Check_Password_File(L"a", pass, error, 1000), Pass_Check::Unreadable);
  test::Remove_Tree(pass);
}

// A file this program could not have written is told as damaged, never as a
// wrong entry; records of either form that merely do not match are refused.
TEST_F(Pass_File_Test, A_Damaged_File_Is_Told_Apart_From_A_Wrong_Entry) {
  const std::wstring& pass = test::Test_Files().pass;
  std::wstring scrambled = L"oldpass";
  Pass_Scramble(scrambled, kPass_Key);
  const std::string legacy = "\"" + Cp932(scrambled) + "\"";
  const std::string hashed = "\"$pbkdf2-sha256$i=1000$AAECAwQFBgcICQoLDA0ODw$8ET/fPusEzigul2/gBiNtfAq4czE3vHQAozMQSoupg8\"";
  struct Case {
    const char* name;
    std::string bytes;
    Pass_Check expected;
  } cases[] = {
      {"empty file", "", Pass_Check::Damaged},
      {"empty record", "\"\"\r\n", Pass_Check::Damaged},
      {"cut short after its quote", "\"$pbkdf2-sha256$i=1000$AAECAwQFBgcICQoLDA0ODw\"\r\n", Pass_Check::Damaged},
      {"cut short", hashed.substr(0, 40), Pass_Check::Damaged},
      {"legacy cut short", legacy.substr(0, 4), Pass_Check::Damaged},
      {"bad base64", "\"$pbkdf2-sha256$i=1000$AAEC*wQFBgcICQoLDA0ODw$8ET/fPusEzigul2/gBiNtfAq4czE3vHQAozMQSoupg8\"\r\n",
       Pass_Check::Damaged},
      {"planted round count",
       "\"$pbkdf2-sha256$i=6000001$AAECAwQFBgcICQoLDA0ODw$sv2z6QC96BXjVuf/MI+3QUh0hHNieDlwA1+QvPLi1xw\"\r\n",
       Pass_Check::Damaged},
      {"garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), Pass_Check::Damaged},
      {"a NUL", std::string("\"ab\0cd\"\r\n", 9), Pass_Check::Damaged},
      {"unquoted text", "secret,more\r\n", Pass_Check::Damaged},
      {"a control character", "\"ab\x01" "cd\"\r\n", Pass_Check::Damaged},
      {"not code page 932", "\"ab\x81\"\r\n", Pass_Check::Damaged},
      {"legacy record", legacy + "\r\n", Pass_Check::Refused},
      {"legacy record without its line end", legacy, Pass_Check::Refused},
      {"hashed record", hashed + "\r\n", Pass_Check::Refused},
      {"bare hashed record", hashed.substr(1, hashed.size() - 2) + ",x\r\n", Pass_Check::Refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write_Bytes(pass, c.bytes);
    DWORD error = 0;
    EXPECT_EQ(Check_Password_File(L"wrong", pass, error, 1000), c.expected);
  }
  Write_Bytes(pass, legacy + "\r\n");
  DWORD error = 0;
  EXPECT_EQ(Check_Password_File(L"oldpass", pass, error, 0), Pass_Check::Accepted);
  EXPECT_EQ(Read_Bytes(pass), legacy + "\r\n") << "with no upgrade count the file is only read";
}

// Create_New makes the file only where none stands, and keeps one that does.
TEST_F(Pass_File_Test, A_New_Store_Never_Replaces_A_File_That_Is_There) {
  const std::wstring& pass = test::Test_Files().pass;
  ASSERT_TRUE(Store_Password(L"first", pass, 1000, Replace_Mode::Create_New));
  const std::string first = Read_Bytes(pass);
  ::SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(Store_Password(L"second", pass, 1000, Replace_Mode::Create_New));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(Read_Bytes(pass), first);
  EXPECT_FALSE(test::Exists(test::Test_Files().pass_temp));
  EXPECT_TRUE(Check_Password(L"first", pass, 1000));
}

TEST_F(Pass_File_Test, Failed_Store_Leaves_The_Old_File_Intact) {
  ASSERT_TRUE(Store_Password(L"old one", test::Test_Files().pass, 1000));
  const std::string old_bytes = Read_Bytes(test::Test_Files().pass);

  // A folder where the temporary file would go: nothing can be written.
  ASSERT_TRUE(::CreateDirectoryW(Pass_Temp_Path(test::Test_Files().pass).c_str(), nullptr));
  EXPECT_FALSE(Store_Password(L"new one", test::Test_Files().pass, 1000));
  EXPECT_EQ(Read_Bytes(test::Test_Files().pass), old_bytes);
  test::Remove_Tree(Pass_Temp_Path(test::Test_Files().pass));

  // The password file held open without sharing: the replacement is refused.
  {
    File_Handle held(::CreateFileW(test::Test_Files().pass.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    EXPECT_FALSE(Store_Password(L"new one", test::Test_Files().pass, 1000));
  }
  EXPECT_EQ(Read_Bytes(test::Test_Files().pass), old_bytes);
  EXPECT_FALSE(test::Exists(Pass_Temp_Path(test::Test_Files().pass))) << "no temporary file is left behind";
  EXPECT_TRUE(Check_Password(L"old one", test::Test_Files().pass, 1000));
  EXPECT_FALSE(Check_Password(L"new one", test::Test_Files().pass, 1000));
}

// A second process holding the password file without sharing, as a scanner
// does: a brief hold is waited for; a hold for good fails the store with the
// reason set, and the old file stays whole.
TEST_F(Pass_File_Test, Store_Waits_Out_A_Brief_Hold_And_Fails_On_One_For_Good) {
  const std::wstring& pass = test::Test_Files().pass;
  ASSERT_TRUE(Store_Password(L"old one", pass, 1000));
  const std::string old_bytes = Read_Bytes(pass);
  {
    test::Second_Process_Hold hold(pass, 300);
    ASSERT_TRUE(hold.Holding());
    EXPECT_TRUE(Store_Password(L"brief", pass, 1000));
  }
  EXPECT_TRUE(Check_Password(L"brief", pass, 1000));
  const std::string brief_bytes = Read_Bytes(pass);
  {
    test::Second_Process_Hold hold(pass);
    ASSERT_TRUE(hold.Holding());
    ::SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(Store_Password(L"for good", pass, 1000));
    // The replacing move's reason: a sharing violation, or access denied,
    // which Wine (and Windows, for a file open with deletion shared) gives there.
    EXPECT_TRUE(Is_Busy_Error(::GetLastError(), Busy_Errors::Sharing_Or_Denied)) << ::GetLastError();
  }
  EXPECT_EQ(Read_Bytes(pass), brief_bytes);
  EXPECT_NE(brief_bytes, old_bytes);
  EXPECT_FALSE(test::Exists(Pass_Temp_Path(pass))) << "no temporary file is left behind";
  EXPECT_TRUE(Check_Password(L"brief", pass, 1000));
}

}  // namespace
}  // namespace tavrin

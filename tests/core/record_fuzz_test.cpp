// Generated list and history files of every shape (garbage, invalid
// Shift-JIS, unquoted lines, very long lines, any line end) through the
// readers and the rewrite: nothing crashes and no record is lost or changed.
#include <optional>
#include <random>
#include <vector>

#include "core/history.h"
#include "core/record_file.h"
#include "core_fixture.h"
#include "shared/codepage.h"

namespace tavrin::test {
namespace {

struct Line {
  std::string bytes;                  // without its line end
  std::optional<std::string> raw;     // set for a well-formed record
  std::optional<std::wstring> text;
};

class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  std::wstring Path_Text(size_t length) {
    static const std::wstring alphabet =
        L"ABCxyz0129 _-.,;:\\()[]{}'!#$%&=~^@ﾃｽﾄﾌｫﾙﾀﾞｱｶｻﾀﾅﾊﾏﾔﾗﾜｦﾝｰ資料漢字表能予ソ十あいうアイウー・ａＺ１";
    std::wstring out = L"C:\\";
    while (out.size() < length) out += alphabet[static_cast<size_t>(Pick(static_cast<int>(alphabet.size())))];
    return out;
  }

  // Any bytes but CR and LF, not starting blank: exactly one line, one record.
  std::string Garbage(size_t length) {
    std::string out;
    while (out.size() < length) {
      const char c = static_cast<char>(Pick(256));
      if (c == '\r' || c == '\n') continue;
      if (out.empty() && (c == ' ' || c == '\t')) continue;
      out += c;
    }
    return out;
  }

  Line Next() {
    switch (Pick(5)) {
      case 0:
      case 1: {
        Line l;
        l.text = Path_Text(4 + static_cast<size_t>(Pick(80)));
        l.raw = To_Cp932(*l.text);
        l.bytes = "\"" + *l.raw + "\"";
        return l;
      }
      case 2: {  // quoted, with a broken double-byte character
        static const char* broken[] = {"\x81\x20", "\x83\x7F", "\xFD", "\x9F"};
        std::string inner = "C:\\x" + std::string(broken[Pick(4)]);
        return Line{"\"" + inner + "\"" + Garbage(static_cast<size_t>(Pick(5))), std::nullopt, std::nullopt};
      }
      case 3:  // unquoted field, blanks around it, more fields after a comma
        return Line{std::string(static_cast<size_t>(Pick(3)), ' ') + "C:\\bare" + std::to_string(Pick(1000)) + " , " +
                        Garbage(static_cast<size_t>(Pick(20))),
                    std::nullopt, std::nullopt};
      default:
        return Line{Garbage(1 + static_cast<size_t>(Pick(200))), std::nullopt, std::nullopt};
    }
  }

  const char* Line_End() {
    static const char* ends[] = {"\r\n", "\r", "\n"};
    return ends[Pick(3)];
  }

 private:
  std::mt19937 rng_;
};

using Record_Fuzz = Core_Test;

TEST_F(Record_Fuzz, GeneratedFilesThroughReadersAndRewrite) {
  Generator gen(20240607u);
  constexpr int kFiles = 3000;
  for (int n = 0; n < kFiles; ++n) {
    SCOPED_TRACE(testing::Message() << "file " << n);
    std::vector<Line> lines;
    const int count = gen.Pick(12);
    for (int i = 0; i < count; ++i) lines.push_back(gen.Next());
    if (n < 2) {  // a 10 MiB line, once well-formed and once garbage
      Line big;
      if (n == 0) {
        big.text = L"C:\\" + std::wstring(10u << 20, L'ﾃ');
        big.raw = To_Cp932(*big.text);
        big.bytes = "\"" + *big.raw + "\"";
      } else {
        big.bytes = gen.Garbage(10u << 20);
      }
      lines.insert(lines.begin() + gen.Pick(count + 1), std::move(big));
    }
    std::string file;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (gen.Pick(6) == 0) file += std::string(static_cast<size_t>(gen.Pick(3)), ' ') + gen.Line_End();  // blank
      file += lines[i].bytes;
      if (i + 1 < lines.size() || gen.Pick(2)) file += gen.Line_End();
    }
    Write_Bytes(Test_Files().list, file);

    auto records = Read_Record_File(Test_Files().list);
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      if (!lines[i].raw) continue;
      EXPECT_EQ((*records)[i].raw, *lines[i].raw);
      EXPECT_EQ((*records)[i].text, lines[i].text);
    }

    std::vector<bool> keep;
    for (size_t i = 0; i < records->size(); ++i) keep.push_back(gen.Pick(4) != 0);
    size_t seen = 0;
    ASSERT_EQ(Rewrite_List(Test_Files(), [&](const Record&) { return keep[seen++]; }), Rewrite_Result::Rewritten);
    ASSERT_EQ(seen, records->size());
    EXPECT_FALSE(Exists(Test_Files().list_temp));
    auto after = Read_Record_File(Test_Files().list);
    ASSERT_TRUE(after);
    std::vector<std::string> expected_raw, after_raw;
    for (size_t i = 0; i < records->size(); ++i)
      if (keep[i]) expected_raw.push_back((*records)[i].raw);
    for (const Record& r : *after) after_raw.push_back(r.raw);
    EXPECT_EQ(after_raw, expected_raw);

    if (n % 25 == 0) {  // the other readers on the same content
      Listed_Folders(Test_Files());
      Write_Bytes(Test_Files().history, file);
      Existing_History(Test_Files());
      Add_History(Test_Files(), L"C:\\追加");
      auto history = Read_Record_File(Test_Files().history);
      ASSERT_TRUE(history);
      ASSERT_GE(history->size(), lines.size());
      EXPECT_EQ(history->back().text, std::optional<std::wstring>(L"C:\\追加"));
    }
  }
}

// Fully random bytes, line ends and quotes included: a rewrite keeping
// everything writes a file that reads back as the very same records.
TEST_F(Record_Fuzz, RandomFilesSurviveARewriteKeepingAll) {
  Generator gen(77u);
  for (int n = 0; n < 1000; ++n) {
    SCOPED_TRACE(testing::Message() << "file " << n);
    std::string bytes;
    const int length = gen.Pick(400);
    for (int i = 0; i < length; ++i) bytes += static_cast<char>(gen.Pick(256));
    Write_Bytes(Test_Files().list, bytes);
    const auto before = Read_Record_File(Test_Files().list);
    ASSERT_TRUE(before);
    ASSERT_EQ(Rewrite_List(Test_Files(), [](const Record&) { return true; }), Rewrite_Result::Rewritten);
    const auto after = Read_Record_File(Test_Files().list);
    ASSERT_TRUE(after);
    ASSERT_EQ(after->size(), before->size());
    for (size_t i = 0; i < before->size(); ++i) {
      ASSERT_EQ((*after)[i].raw, (*before)[i].raw);
      ASSERT_EQ((*after)[i].text, (*before)[i].text);
    }
  }
}

}  // namespace
}  // namespace tavrin::test

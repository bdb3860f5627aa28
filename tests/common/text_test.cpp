#include "common/text.h"

#include <gtest/gtest.h>

#include "support/testsupport.h"

namespace corvane {
namespace {

TEST(Text, GbkRoundTripAndAsciiPassThrough) {
  const std::string utf8 = "数据导出完毕！";
  const std::string gbk = utf8ToGbk(utf8);
  EXPECT_EQ(gbk.size(), 14u);  // seven double-byte characters
  EXPECT_EQ(gbkToUtf8(gbk), utf8);
  EXPECT_EQ(gbkToUtf8("20230915,0931"), "20230915,0931");
}

TEST(Text, BadBytesAreReplacedNotDropped) {
  EXPECT_EQ(gbkToUtf8(std::string("a\xFF" "b")), "a\xEF\xBF\xBD" "b");
  // A character GBK cannot hold becomes '?', the rest survives.
  EXPECT_EQ(utf8ToGbk("x\xF0\x9F\x98\x80y"), "x?y");
}

TEST(Text, BomSelectsEncoding) {
  struct Case { std::string bytes; std::string text; };
  const std::string zhong = "中";
  const Case cases[] = {
      {"\xEF\xBB\xBF" + zhong, zhong},
      {std::string("\xFF\xFE\x2D\x4E", 4), zhong},
      {std::string("\xFE\xFF\x4E\x2D", 4), zhong},
      {utf8ToGbk(zhong), zhong},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeText(c.bytes), c.text);
  for (auto enc : {TextEncoding::Utf8, TextEncoding::Utf16LE, TextEncoding::Utf16BE, TextEncoding::Gbk})
    EXPECT_EQ(decodeText(encodeText("K线 ok", enc)), "K线 ok");
}

// A file marked as UTF-8 may still hold bytes that are not: each becomes U+FFFD, as
// undecodable GBK does, and the same holds on the way to UTF-16.
TEST(Text, MalformedUtf8BecomesReplacementCharacters) {
  const std::string bad = "\xEF\xBF\xBD";
  const struct { std::string bytes, text; } cases[] = {
      {"a\xE8\xA1" "b", "a" + bad + bad + "b"},       // sequence cut by a plain byte
      {"\xC0\x80", bad + bad},                        // overlong NUL
      {"\xED\xA0\x80", bad + bad + bad},              // surrogate
      {"\xF4\x90\x80\x80", bad + bad + bad + bad},    // above U+10FFFF
      {"\xF7\xBF\xBF\xBF", bad + bad + bad + bad},
      {"x\xE4\xB8", "x" + bad + bad},                  // cut by the end
      {"\xFF", bad},
      {"中" + bad + "\xF0\x9F\x98\x80", "中" + bad + "\xF0\x9F\x98\x80"},  // valid stays
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decodeText("\xEF\xBB\xBF" + c.bytes), c.text) << c.bytes;
    EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(c.bytes)), c.text) << c.bytes;
  }
  // UTF-16: a lone surrogate and a lone last byte.
  EXPECT_EQ(decodeText(std::string("\xFF\xFE" "A\0\x00\xD8" "B\0", 8)), "A" + bad + "B");
  EXPECT_EQ(decodeText(std::string("\xFE\xFF\0A\x4E", 5)), "A" + bad);
}

TEST(Text, LineBreaksOfEveryKind) {
  struct Case { std::string text; std::vector<std::string_view> lines; };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\nc", {"a", "b", "c"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"\n", {""}},
      {"a\n\r", {"a", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitLines(c.text), c.lines) << c.text;
}

TEST(Text, LinesWrittenAsGbkWithCrLf) {
  testing::TempDir dir;
  auto p = dir / "out.txt";
  ASSERT_TRUE(writeTextLines(p, {"日线数据跨度", "x"}));
  std::string bytes;
  ASSERT_TRUE(readFileBytes(p, bytes));
  EXPECT_EQ(bytes, utf8ToGbk("日线数据跨度") + "\r\nx\r\n");
  auto back = readTextLines(p);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, (std::vector<std::string>{"日线数据跨度", "x"}));
  std::string err;
  EXPECT_FALSE(readTextLines(dir / "missing.txt", &err));
  EXPECT_EQ(err, "无法打开文件[" + (dir / "missing.txt").string() + "]（文件或目录不存在），请检查文件是否存在、是否可以读取。");
}

TEST(Text, ReplacingAFileKeepsTheOldOneWhenTheWriteFails) {
  testing::TempDir dir;
  auto p = dir.write("a.txt", "old");
  ASSERT_TRUE(replaceFileBytes(p, "new"));
  std::string bytes;
  ASSERT_TRUE(readFileBytes(p, bytes));
  EXPECT_EQ(bytes, "new");
  EXPECT_FALSE(std::filesystem::exists(dir / "a.txt.part"));

  std::filesystem::create_directory(dir / "a.txt.part");  // the write beside it cannot happen
  std::string err;
  EXPECT_FALSE(replaceFileBytes(p, "lost", &err));
  // What went wrong and what to do, in the system's words.
  EXPECT_EQ(err, "无法写入文件[" + (dir / "a.txt.part").string() + "]（同名的目录已存在），请检查磁盘空间和文件权限后重试。");
  ASSERT_TRUE(readFileBytes(p, bytes));
  EXPECT_EQ(bytes, "new");
}

}  // namespace
}  // namespace corvane

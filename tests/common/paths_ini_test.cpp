/*
 * Tests case-insensitive path resolution, the program-directory override and the INI file. Each
 * test gets its own TempDir. The path test sets CORVANE_HOME and clears it again. The INI tests
 * check both the GBK bytes written to disk and the values read back with section and key names in
 * any case.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/ini.h"
#include "common/paths.h"
#include "common/text.h"
#include "support/testsupport.h"

namespace corvane {
namespace {

TEST(Paths, ResolvesEachComponentCaseInsensitively) {
  testing::TempDir dir;
  dir.write("mindata/IFL8.txt", "x");
  // Backslash and slash both separate parts, and each part that exists on disk comes back in its
  // on-disk spelling.
  EXPECT_EQ(resolveCi(dir.path(), "MinData\\IFL8.TXT"), dir.path() / "mindata" / "IFL8.txt");
  EXPECT_EQ(resolveCi(dir.path(), "MINDATA/ifl8.txt"), dir.path() / "mindata" / "IFL8.txt");
  // Missing parts are kept as written so the result can name a new file.
  EXPECT_EQ(resolveCi(dir.path(), "MinData\\RBL8.txt"), dir.path() / "mindata" / "RBL8.txt");
  // Nothing under this name exists, so every part keeps the case it was written in.
  EXPECT_EQ(resolveCi(dir.path(), "Export\\a.txt"), dir.path() / "Export" / "a.txt");
}

TEST(Paths, ProgramDirOverrideBeatsEnvironment) {
  testing::TempDir dir;
  // setProgramDir wins over the environment variable; the variable is cleared afterward so other
  // tests do not see it.
  setenv("CORVANE_HOME", "/nonexistent-home", 1);
  setProgramDir(dir.path());
  EXPECT_EQ(programDir(), dir.path());
  EXPECT_EQ(homePath("set"), dir.path() / "set");
  unsetenv("CORVANE_HOME");
}

TEST(Ini, KeepsChineseKeysAndSectionsThroughGbk) {
  testing::TempDir dir;
  auto p = dir / "config.ini";
  IniFile ini;
  ASSERT_TRUE(ini.load(p));  // missing file: empty, no failure
  ini.writeString("张三", "初始资金", "100000");
  ini.writeInteger("set", "Interval", 1000);
  ini.writeBool("set", "tips", true);
  ini.writeFloat("set", "slip", 1.5);
  ASSERT_TRUE(ini.save());

  std::string bytes;
  ASSERT_TRUE(readFileBytes(p, bytes));
  // Section and key lines are written as GBK with CRLF endings, so the raw bytes are searched for
  // the GBK form of the expected text.
  EXPECT_NE(bytes.find(utf8ToGbk("[张三]\r\n初始资金=100000\r\n")), std::string::npos);

  IniFile back(p);
  EXPECT_EQ(back.readString("张三", "初始资金"), "100000");
  EXPECT_EQ(back.readInteger("SET", "interval", 0), 1000);
  EXPECT_TRUE(back.readBool("set", "TIPS", false));
  EXPECT_DOUBLE_EQ(back.readFloat("set", "slip", 0), 1.5);
  // writeFloat stores four decimals, so the raw string read back is 1.5000, not 1.5.
  EXPECT_EQ(back.readString("set", "slip"), "1.5000");
}

TEST(Ini, DefaultsForMissingOrNonNumericValues) {
  IniFile ini;
  // Keys keep the order they were first seen in, and spaces around a key and its value are
  // trimmed. For a duplicate key the first value wins, and lines starting with ';' or lacking '='
  // add no key.
  ini.parse("[a]\r\nn=abc\r\nb=\r\n dup = 1 \r\ndup=2\r\n; comment\r\nnokey\r\n");
  EXPECT_EQ(ini.readInteger("a", "n", 300), 300);
  EXPECT_EQ(ini.readInteger("a", "missing", 7), 7);
  // b has an empty value, and readBool returns the default true for it.
  EXPECT_TRUE(ini.readBool("a", "b", true));
  EXPECT_EQ(ini.readInteger("a", "dup", 0), 1);
  EXPECT_EQ(ini.keys("a"), (std::vector<std::string>{"n", "b", "dup"}));
  // deleteKey and eraseSection also match names in any case.
  ini.deleteKey("a", "N");
  EXPECT_FALSE(ini.valueExists("a", "n"));
  ini.eraseSection("A");
  EXPECT_FALSE(ini.sectionExists("a"));
}

TEST(Ini, ReadsUtf8WithBom) {
  testing::TempDir dir;
  // The UTF-8 BOM makes the file read as UTF-8 rather than GBK, and the BOM does not become part
  // of the first section name.
  auto p = dir.write("c.ini", "\xEF\xBB\xBF[用户]\nname=李四\n");
  IniFile ini(p);
  EXPECT_EQ(ini.readString("用户", "name"), "李四");
}

}  // namespace
}  // namespace corvane

// Indicator data files: the raw file round trip, refused raw files, and the
// three table exports.
#include <gtest/gtest.h>

#include <cstring>

#include "common/text.h"
#include "formula/indicator_data.h"
#include "formula_fixture.h"
#include "support/testsupport.h"

namespace corvane {
namespace {

using testing::feed;
using testing::TempDir;
using testing::values;

// Reads the whole file, failing the current test rather than returning silently when it cannot be
// read.
std::string readAll(const std::filesystem::path& p) {
  std::string bytes;
  EXPECT_TRUE(readFileBytes(p, bytes)) << p;
  return bytes;
}

// Little-endian pieces for hand-made raw files.
std::string i32(std::int32_t v) {
  // Copies the value's bytes as the host stores them into a four-byte string.
  std::string s(4, '\0');
  std::memcpy(s.data(), &v, 4);
  return s;
}
std::string f64(double v) {
  std::string s(8, '\0');
  std::memcpy(s.data(), &v, 8);
  return s;
}
// Follows each ASCII byte with a zero byte, the two-byte form the file uses for text.
std::string u16(const std::string& ascii) {
  std::string s;
  for (char c : ascii) (s += c) += '\0';
  return s;
}
// Nine characters at two bytes each, so the magic takes the first 18 bytes of a file.
const std::string kMagic = u16("QUORVELLA");

class RawFile : public ::testing::Test {
 protected:
  void SetUp() override {
    feed(gs, {10, 11, 12, 13, 14}, {9, 10, 11, 12, 13});
    gs.Prevclose = 9.5;
    // The {note} comment and the parameter 2 are given here; the round trip below shows which of
    // them the file keeps.
    ASSERT_TRUE(gs.SetProgText("{note}N:=INPUT(1,9,3,3);X:MA(C,N);", "2")) << gs.FErrorString;
  }
  TempDir dir;
  TGS gs;
};

TEST_F(RawFile, RoundTripRestoresBarsAndRerunsWithDefaults) {
  auto file = dir / "IFL8_日线.bin";
  ASSERT_TRUE(DataToFile(gs, file));
  std::string bytes = readAll(file);
  EXPECT_EQ(bytes.substr(0, 18), kMagic);

  TGS back;
  // back starts with two bars of its own, which loading must replace.
  feed(back, {1, 2});
  bool ran = false;
  ASSERT_TRUE(DataFromFile(back, file, &ran));
  EXPECT_TRUE(ran) << back.FErrorString;
  EXPECT_EQ(back.GetProgText(), "N:=INPUT(1,9,3,3);X:MA(C,N);");
  for (const char* name : {"date", "time", "open", "close"}) EXPECT_EQ(values(back, name), values(gs, name)) << name;
  EXPECT_EQ(back.Prevclose, 9.5);
  // Rerun with the written default N = 3, not the 2 passed to SetProgText: bar 2 is (10 + 11 + 12)
  // / 3 = 11.
  testing::expectSeries(values(back, "x"), {testing::kNone, testing::kNone, 11, 12, 13}, "default N = 3");
  EXPECT_EQ(back.mainbian->size(), gs.mainbian->size());
}

TEST_F(RawFile, PreviousCloseMayBeMissing) {
  auto file = dir / "a.bin";
  ASSERT_TRUE(DataToFile(gs, file));
  std::string bytes = readAll(file);
  // Cutting 8 bytes drops the whole previous close; cutting 3 leaves 5 of its bytes. Both still
  // load, with the previous close invalid.
  for (std::size_t cut : {8u, 3u}) {  // no previous close, or a partial one
    auto shorter = dir.write("b.bin", bytes.substr(0, bytes.size() - cut));
    TGS back;
    ASSERT_TRUE(DataFromFile(back, shorter)) << cut;
    EXPECT_FALSE(isValid(back.Prevclose));
    EXPECT_EQ(values(back, "close"), values(gs, "close"));
  }
}

TEST_F(RawFile, RefusedFilesChangeNothing) {
  // Lays out one series: name length, name in two-byte form, value count, then at most three
  // values, so a larger count gives a file that ends early.
  auto series = [](const std::string& name, int len, int nameLen = -1) {
    std::string s = i32(nameLen < 0 ? static_cast<int>(name.size()) : nameLen) + u16(name) + i32(len);
    for (int i = 0; i < len && i < 3; ++i) s += f64(1 + i);
    return s;
  };
  // The text length counts characters, so 4 covers the 8 bytes of X:C;.
  const std::string head = kMagic + i32(4) + u16("X:C;");
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"other magic", u16("QUORVELLB") + i32(0) + i32(0)},
      {"magic cut", kMagic.substr(0, 17)},
      {"magic only", kMagic},
      {"text longer than the file", kMagic + i32(1000) + u16("X:C;")},
      {"negative text length", kMagic + i32(-1) + i32(0)},
      {"no series count", head},
      {"negative series count", head + i32(-5)},
      {"too many series", head + i32(kDataSeriesMax + 1)},
      {"fewer series than counted", head + i32(2) + series("close", 3)},
      {"empty name", head + i32(1) + series("", 0)},
      {"name too long", head + i32(1) + i32(kDataNameMax + 1) + std::string(2 * (kDataNameMax + 1), 'a') + i32(0)},
      {"name cut", head + i32(1) + series("close", 0, 9)},
      {"negative length", head + i32(1) + series("close", -1)},
      {"more values than a series holds", head + i32(1) + series("close", kMaxBars + 1)},
      {"values cut", head + i32(1) + series("close", 3).substr(0, 4 + 10 + 4 + 20)},
      {"values beyond the file", head + i32(1) + series("close", 1000)},
      {"two series of one name", head + i32(2) + series("close", 3) + series("CLOSE", 3)},
  };
  // Every refused case must leave gs's bars, text and previous close as SetUp made them, and
  // decodeIndicatorData must refuse the same bytes.
  const auto closeBefore = values(gs, "close");
  for (const auto& c : cases) {
    auto file = dir.write("bad.bin", c.bytes);
    EXPECT_FALSE(DataFromFile(gs, file)) << c.what;
    IndicatorData data;
    EXPECT_FALSE(decodeIndicatorData(c.bytes, data)) << c.what;
    EXPECT_EQ(values(gs, "close"), closeBefore) << c.what;
    EXPECT_EQ(gs.GetProgText(), "{note}N:=INPUT(1,9,3,3);X:MA(C,N);") << c.what;
    EXPECT_EQ(gs.Prevclose, 9.5) << c.what;
  }
  EXPECT_FALSE(DataFromFile(gs, dir / "missing.bin"));

  // A complete hand-made file is read.
  IndicatorData data;
  // The name is stored lower-cased on decode, so CLOSE comes back as close.
  ASSERT_TRUE(decodeIndicatorData(head + i32(1) + series("CLOSE", 3), data));
  EXPECT_EQ(data.text, "X:C;");
  ASSERT_EQ(data.series.size(), 1u);
  EXPECT_EQ(data.series[0].first, "close");
  EXPECT_EQ(data.series[0].second, (std::vector<double>{1, 2, 3}));
}

TEST_F(RawFile, APaneSharingItsOwnersBarsLoadsIntoBarsOfItsOwn) {
  auto file = dir / "a.bin";
  TGS source;
  feed(source, {50, 60, 70});
  ASSERT_TRUE(source.SetProgText("Y:C*2;"));
  ASSERT_TRUE(DataToFile(source, file));

  // pane is built on gs; loading gives it the file's three bars while its owner keeps five, and Y
  // is rerun: 50 * 2 = 100.
  TGS pane(&gs);
  ASSERT_TRUE(DataFromFile(pane, file));
  testing::expectSeries(values(pane, "y"), {100, 120, 140}, "pane");
  EXPECT_EQ(values(gs, "close"), (std::vector<double>{10, 11, 12, 13, 14})) << "the owner keeps its bars";
}

TEST_F(RawFile, NothingToWriteOrNowhereToWrite) {
  TGS empty;
  // A TGS with no series has nothing to write, and the file is not created. Missing directories
  // are not created either, by either writer.
  EXPECT_FALSE(DataToFile(empty, dir / "e.bin"));
  EXPECT_FALSE(std::filesystem::exists(dir / "e.bin"));
  EXPECT_FALSE(DataToFile(gs, dir / "no" / "such" / "dir.bin"));
  EXPECT_FALSE(SaveToExcel(gs, dir / "no" / "such.csv", true));
}

class Tables : public ::testing::Test {
 protected:
  void SetUp() override {
    feed(gs, {10, 11, 12.5});
    // Bar 1's time is made invalid; the tables below show how each export writes such a value.
    gs.mainbian->find("time")->value[1] = kInvalid;  // a base bar without a value
    // The compiler turns C+1 into the temporary @M_1_0, which the exports list as a column of its
    // own.
    ASSERT_TRUE(gs.SetProgText("X:MA(C+1,2);")) << gs.FErrorString;
  }
  std::vector<std::string> lines(const std::filesystem::path& file) {
    std::vector<std::string> out;
    // The exports are written in GBK and converted to UTF-8 before comparing.
    const std::string text = gbkToUtf8(readAll(file));
    for (auto l : splitLines(text)) out.emplace_back(l);
    return out;
  }
  TempDir dir;
  TGS gs;
};

TEST_F(Tables, TextTableListsCodeRuleHeaderAndBars) {
  auto file = dir / "t.txt";
  ASSERT_TRUE(SaveToFile(gs, file));
  // Right-aligns a cell in 20 characters and closes it with '|'.
  auto right = [](const std::string& s) { return std::string(20 - s.size(), ' ') + s + "|"; };
  std::string header = "序号|" + right("date") + right("time") + right("close") + right("@m_1_0") + right("x");
  std::vector<std::string> want = {
      "@M_1_0:=BIAO(C,+,1)",
      "X:MA(@M_1_0,2)",
      std::string(4 + 1 + 21 * 5, '-'),
      header,
      "1     |" + right("20240101.000000") + right("1500.000000") + right("10.000000") + right("11.000000") +
          std::string(20, ' ') + "|",
      "2     |" + right("20240102.000000") + right("-10000000.000000") + right("11.000000") + right("12.000000") +
          right("11.500000"),
      "3     |" + right("20240103.000000") + right("1500.000000") + right("12.500000") + right("13.500000") +
          right("12.750000"),
  };
  // X is MA(C+1,2): bar 1 has one value only and stays blank, bar 2 is (11 + 12) / 2 = 11.5, bar 3
  // is (12 + 13.5) / 2 = 12.75. The invalid time is printed as its raw number.
  EXPECT_EQ(lines(file), want);
  // Lines end in CRLF in the written bytes.
  EXPECT_NE(readAll(file).find("\r\n"), std::string::npos);
}

TEST_F(Tables, CommaTableWithAndWithoutTemporaries) {
  auto all = dir / "all.csv", some = dir / "some.csv";
  // true keeps the temporary @m_1_0 column, false drops it; the invalid time is left empty in
  // both.
  ASSERT_TRUE(SaveToExcel(gs, all, true));
  ASSERT_TRUE(SaveToExcel(gs, some, false));
  EXPECT_EQ(lines(all), (std::vector<std::string>{
                            "序号    ,date    ,time    ,close   ,@m_1_0  ,x       ,",
                            "1,20240101.000,1500.000,10.000,11.000  ,        ,",
                            "2,20240102.000,,11.000,12.000  ,11.500  ,",
                            "3,20240103.000,1500.000,12.500,13.500  ,12.750  ,",
                        }));
  EXPECT_EQ(lines(some), (std::vector<std::string>{
                             "序号    ,date    ,time    ,close   ,x       ,",
                             "1,20240101.000,1500.000,10.000,        ,",
                             "2,20240102.000,,11.000,11.500  ,",
                             "3,20240103.000,1500.000,12.500,12.750  ,",
                         }));
}

TEST_F(Tables, IntegerDumpTruncatesSinglePrecisionHundredths) {
  TGS g;
  std::vector<double> date{20240101, 20240102}, close{10.125, -1.239};
  g.AddAll("date", date.data(), 2);
  g.AddAll("close", close.data(), 2);
  auto file = dir / "d.dat";
  ASSERT_TRUE(SavetoTDX(g, file));
  // Dates are scaled by 100 and closes written as hundredths with the fraction cut off: 10.125
  // gives 1012 and -1.239 gives -123, truncated toward zero.
  EXPECT_EQ(readAll(file), i32(2024010000) + i32(1012) + i32(2024010200) + i32(-123));
}

}  // namespace
}  // namespace corvane

/*
 * Checks TInstrumentTable, the reader for the instrument code/name table file, and the fixed list
 * of index instruments. Test files are built by hand with tableBytes. Then Load, Count, Records
 * and NameOf are checked for field cut-offs, duplicates, truncated or over-announced files, and
 * missing files. Encode is checked by round-tripping its output through Load.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "common/text.h"
#include "market/indexlist.h"
#include "market/instruments.h"
#include "support/testsupport.h"

namespace corvane {
namespace {

using corvane::testing::TempDir;

// A table file with the given raw (code, name) fields and an announced count.
std::string tableBytes(std::uint32_t announced, const std::vector<std::pair<std::string, std::string>>& recs) {
  // The header is 8 bytes, with the announced record count in bytes 4..7, least significant byte
  // first.
  std::string out(8, '\0');
  for (int b = 0; b < 4; ++b) out[4 + b] = static_cast<char>((announced >> (8 * b)) & 0xFF);
  for (const auto& [code, name] : recs) {
    std::string rec(kInstrumentRecSize, '\0');
    // The code goes at offset 9 with room for 9 bytes and the name at offset 18 with room for 17,
    // so "ABCDEFGHI" and the 17-digit name fill their fields with no NUL.
    std::memcpy(rec.data() + 9, code.data(), std::min<std::size_t>(9, code.size()));
    std::memcpy(rec.data() + 18, name.data(), std::min<std::size_t>(17, name.size()));
    out += rec;
  }
  return out;
}

TEST(InstrumentTable, ReadsCodesAndNamesUpToNulOrFieldEnd) {
  TempDir dir;
  const std::string gbkName = utf8ToGbk("螺纹主连");
  // The code "RBL\0xyz" must be read up to the NUL as "RBL"; the name is stored as GBK and must
  // come back as UTF-8.
  auto file = dir.write("qhwinbase.dat", tableBytes(3, {{std::string("RBL\0xyz", 7), gbkName},
                                                        {"ABCDEFGHI", "12345678901234567"},
                                                        {"IFL8", "first"}}));
  TInstrumentTable t;
  ASSERT_TRUE(t.Load(file));
  ASSERT_EQ(t.Count(), 3u);
  EXPECT_EQ(t.Records()[0].code, "RBL");
  EXPECT_EQ(t.NameOf("RBL"), "螺纹主连");
  EXPECT_EQ(t.Records()[1].code, "ABCDEFGHI");
  EXPECT_EQ(t.NameOf("ABCDEFGHI"), "12345678901234567");
  // A code that is not in the table maps to itself.
  EXPECT_EQ(t.NameOf("XXL8"), "XXL8");
}

TEST(InstrumentTable, LaterDuplicateShadowsEarlier) {
  TempDir dir;
  auto file = dir.write("q.dat", tableBytes(2, {{"IFL8", "old"}, {"IFL8", "new"}}));
  TInstrumentTable t;
  t.Load(file);
  EXPECT_EQ(t.NameOf("IFL8"), "new");
}

TEST(InstrumentTable, ReadsOnlyWholeRecordsPresentAndAtMostTheCapacity) {
  TempDir dir;
  struct Case { std::string bytes; std::uint32_t count; };
  std::string truncated = tableBytes(5, {{"AL8", "a"}, {"BL8", "b"}});
  truncated += std::string(100, 'x');  // part of a third record
  // Cases: 5 announced but only 2 whole records present gives 2; 1 announced with 2 present gives
  // 1; an announced count of 0xFFFFFFFF with one record gives 1; 5 bytes, shorter than the header,
  // gives 0.
  const Case cases[] = {
      {truncated, 2},
      {tableBytes(1, {{"AL8", "a"}, {"BL8", "b"}}), 1},
      {tableBytes(0xFFFFFFFFu, {{"AL8", "a"}}), 1},
      {std::string(5, '\0'), 0},
  };
  for (const Case& c : cases) {
    TInstrumentTable t;
    t.Load(dir.write("q.dat", c.bytes));
    EXPECT_EQ(t.Count(), c.count);
  }
  TInstrumentTable missing;
  // A missing file fails to load and leaves an empty table that still answers NameOf with the
  // code.
  EXPECT_FALSE(missing.Load(dir / "none.dat"));
  EXPECT_EQ(missing.Count(), 0u);
  EXPECT_EQ(missing.NameOf("IFL8"), "IFL8");
}

TEST(InstrumentTable, EncodeRoundTripsAndCutsNamesAtWholeCharacters) {
  TempDir dir;
  auto file = dir.write("q.dat", TInstrumentTable::Encode({{"IFL8", "沪深主连"}, {"LONGNAME", "一二三四五六七八九"}}));
  TInstrumentTable t;
  t.Load(file);
  EXPECT_EQ(t.NameOf("IFL8"), "沪深主连");
  EXPECT_EQ(t.NameOf("LONGNAME"), "一二三四五六七八");  // 16 of 17 bytes: no half character
}

TEST(IndexInstruments, HundredAndSixEntriesInOrder) {
  // Entries 0..52 are the 53 L8 codes and entries 53..105 the 53 L9 codes, which gives the 106
  // that the demo table holds.
  const auto list = IndexInstrumentList();
  ASSERT_EQ(list.size(), 106u);
  EXPECT_EQ(list[0].code, "ICL8");
  EXPECT_EQ(list[0].name, "中证主连");
  EXPECT_EQ(list[4].code, "TL8");
  EXPECT_EQ(list[4].name, "长债主连");
  EXPECT_EQ(list[52].code, "ZNL8");
  EXPECT_EQ(list[53].code, "ICL9");
  EXPECT_EQ(list[53].name, "中证加权");
  EXPECT_EQ(list[57].name, "长债加权");
  EXPECT_EQ(list[58].code, "CFL9");
  EXPECT_EQ(list[58].name, "郑棉指数");
  EXPECT_EQ(list[90].code, "VL9");
  EXPECT_EQ(list[90].name, "PVC指数");
}

}  // namespace
}  // namespace corvane

/*
 * Checks the fixed-size user line record and its file form, then the user line commands of a
 * chart. EncodeXXLine and DecodeXXLine turn one XXLine into kXXLineSize bytes and back.
 * EncodeXXLineFile and DecodeXXLineFile put four count bytes before the records. The fixture
 * points the program directory at a temporary folder, so Lines().Save() and Load() use set/0.DGS
 * for the main pane and set/2.DGS for GS(2) there.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "chart/tgp.h"
#include "chart/xxline_file.h"
#include "chart_fixture.h"
#include "common/paths.h"
#include "common/text.h"
#include "support/testsupport.h"

namespace corvane {
namespace {

// Builds a line whose FXX holds bar, bar + 5 and a trailing 0, with oldfxx as a copy, so tests can
// tell lines apart by FXX[0]. The Chinese texts exercise the GBK conversion in both directions.
XXLine sampleLine(int bar) {
  XXLine l;
  l.FType = 1;
  l.Fweek = wsDay;
  l.fcode = "RBL8";
  l.FName = "线段";
  l.FColor = 0x00FFFF;
  l.FPointCount = 2;
  l.FLineType = 2;
  l.FLineWidth = 3;
  l.FString = "文字 text";
  l.nleft = bar;
  l.nprice = 12.5f;
  l.FXX = {bar, bar + 5, 0};
  l.oldfxx = l.FXX;
  l.FYY = {10.5f, 20.25f, 0};
  l.Frec[7] = {1, 2, 3, 4};
  l.nCtrPt = 8;
  l.FBody = {5, 6, 7, 8};
  return l;
}

TEST(XXLineRecord, RoundTripAndFieldOffsets) {
  XXLine l = sampleLine(100);
  std::string bytes = EncodeXXLine(l);
  // A record has exactly kXXLineSize bytes, whatever the text lengths.
  ASSERT_EQ(bytes.size(), kXXLineSize);
  EXPECT_EQ(bytes[2], 4);  // length byte of fcode
  EXPECT_EQ(bytes.substr(3, 4), "RBL8");
  std::int32_t fxx1 = 0;
  // FXX[1] is stored as a 4-byte integer at byte 356: sampleLine(100) puts 100 + 5 = 105 there.
  std::memcpy(&fxx1, bytes.data() + 356, 4);
  EXPECT_EQ(fxx1, 105);
  // The byte at 76 holds the length of FString after conversion to GBK, not its UTF-8 length.
  EXPECT_EQ(static_cast<unsigned char>(bytes[76]), utf8ToGbk(l.FString).size());
  XXLine back;
  ASSERT_TRUE(DecodeXXLine(bytes, back));
  EXPECT_EQ(back.FName, "线段");
  EXPECT_EQ(back.FString, l.FString);
  EXPECT_EQ(back.FXX, l.FXX);
  EXPECT_EQ(back.FYY, l.FYY);
  EXPECT_EQ(back.Frec[7], l.Frec[7]);
  EXPECT_EQ(back.FBody, l.FBody);
  EXPECT_EQ(back.nCtrPt, 8);
  EXPECT_EQ(back.FLineWidth, 3);
  // A buffer one byte short of a whole record is refused with false.
  EXPECT_FALSE(DecodeXXLine(bytes.substr(0, 543), back));
}

TEST(XXLineRecord, LongTextsAreCutAtACharacterBoundary) {
  XXLine l;
  // fcode keeps only its first 20 bytes and FString 255 bytes, as the checks below show.
  l.fcode = std::string(30, 'A');
  l.FName = "一二三四五六七八九十一";  // 22 GBK bytes, 20 kept = 10 characters
  l.FString = std::string(300, 'x');
  XXLine back;
  ASSERT_TRUE(DecodeXXLine(EncodeXXLine(l), back));
  EXPECT_EQ(back.fcode, std::string(20, 'A'));
  EXPECT_EQ(back.FName, "一二三四五六七八九十");
  EXPECT_EQ(back.FString.size(), 255u);
}

TEST(XXLineRecord, FilesWithFewerRecordsThanTheirCountYieldThosePresent) {
  std::vector<XXLine> lines{sampleLine(1), sampleLine(2), sampleLine(3)};
  std::string file = EncodeXXLineFile(lines);
  EXPECT_EQ(DecodeXXLineFile(file).size(), 3u);
  // Four count bytes, two whole records and 100 bytes of a third: the count says three, but only
  // the two whole records come back.
  EXPECT_EQ(DecodeXXLineFile(file.substr(0, 4 + 2 * kXXLineSize + 100)).size(), 2u);
  EXPECT_TRUE(DecodeXXLineFile("").empty());
  EXPECT_TRUE(DecodeXXLineFile(std::string("\xff\xff\xff\x7f", 4)).empty());  // hostile count
  std::string negative = file;
  // With the count's fourth byte changed so that the count reads as negative, no records are
  // returned.
  negative[3] = '\x80';
  EXPECT_TRUE(DecodeXXLineFile(negative).empty());
}

class UserLinesTest : public ::testing::Test {
 protected:
  // Pointing the program directory at the temporary folder keeps each test's DGS files apart.
  void SetUp() override {
    setProgramDir(dir.path());
    chart = std::make_unique<TGP>(&catalogue);
    chart->SetSize(800, 500);
  }
  testing::TempDir dir;
  charttest::TestCatalogue catalogue;
  std::unique_ptr<TGP> chart;
};

TEST_F(UserLinesTest, LeftLineMoveShiftsTheMainPaneOnly) {
  chart->K_Main().FLine.push_back(sampleLine(100));
  chart->GS(1).FLine.push_back(sampleLine(100));
  // A shift of -1 moves every FXX entry of the main pane's lines, the trailing 0 included, and
  // updates oldfxx as well; GS(1) keeps its 100.
  chart->Lines().ShiftMainPane(-1);
  EXPECT_EQ(chart->K_Main().FLine[0].FXX, (std::array<std::int32_t, 3>{99, 104, -1}));
  EXPECT_EQ(chart->K_Main().FLine[0].oldfxx[0], 99);
  EXPECT_EQ(chart->GS(1).FLine[0].FXX[0], 100);
}

TEST_F(UserLinesTest, EditingCommands) {
  XXLine selected = sampleLine(1);
  selected.Bedit = true;
  chart->K_Main().FLine = {sampleLine(0), selected};
  chart->Lines().Current = &chart->K_Main();
  // Colour and width reach only the lines of Current whose Bedit is set, so the first line keeps
  // 0x00FFFF.
  chart->Lines().SetSelectedColor(0x0000FF);
  chart->Lines().SetSelectedWidth(4);
  EXPECT_EQ(chart->K_Main().FLine[0].FColor, 0x00FFFFu);
  EXPECT_EQ(chart->K_Main().FLine[1].FColor, 0x0000FFu);
  EXPECT_EQ(chart->K_Main().FLine[1].FLineWidth, 4);
  // Hiding the lines clears FShowLine, checked here on FS_VOL.
  chart->Lines().SetShown(false);
  EXPECT_FALSE(chart->FS_VOL().FShowLine);
  chart->Lines().LastPressed = &chart->K_Main();
  // Removes the newest line of the LastPressed pane, here the selected line that was appended
  // last.
  chart->Lines().DeleteLastOfPressedPane();
  EXPECT_EQ(chart->K_Main().FLine.size(), 1u);
  chart->Lines().LastPressed = nullptr;
  chart->Lines().DeleteLastOfPressedPane();  // no pane pressed: nothing
  chart->GS(2).FLine.push_back(sampleLine(3));
  // ClearAll empties every pane, GS(2) included, not only Current.
  chart->Lines().ClearAll();
  EXPECT_TRUE(chart->K_Main().FLine.empty());
  EXPECT_TRUE(chart->GS(2).FLine.empty());
}

TEST_F(UserLinesTest, SaveAndLoadTheUserLineFiles) {
  chart->K_Main().FLine = {sampleLine(1), sampleLine(2)};
  chart->GS(2).FLine = {sampleLine(7)};
  // Only panes that hold lines get a file: GS(1) holds none, so there is no set/1.DGS.
  ASSERT_TRUE(chart->Lines().Save());
  EXPECT_TRUE(std::filesystem::exists(dir / "set/0.DGS"));
  EXPECT_FALSE(std::filesystem::exists(dir / "set/1.DGS"));
  TGP other(&catalogue);
  other.GS(2).FLine = {sampleLine(9)};
  // Load appends the file's lines to those a pane already has; it does not replace them.
  other.Lines().Load();
  ASSERT_EQ(other.K_Main().FLine.size(), 2u);
  EXPECT_EQ(other.K_Main().FLine[1].FXX[0], 2);
  ASSERT_EQ(other.GS(2).FLine.size(), 2u);  // appended after the lines already there
  EXPECT_EQ(other.GS(2).FLine[1].FXX[0], 7);
}

TEST_F(UserLinesTest, DeletedLinesDoNotComeBack) {
  chart->K_Main().FLine = {sampleLine(1)};
  chart->GS(2).FLine = {sampleLine(7)};
  ASSERT_TRUE(chart->Lines().Save());
  // The trader deletes the last line of the main pane, keeps the other pane's.
  chart->Lines().LastPressed = &chart->K_Main();
  chart->Lines().DeleteLastOfPressedPane();
  // Saving a pane whose lines are all gone deletes its file, so a later Load finds nothing for it.
  ASSERT_TRUE(chart->Lines().Save());
  EXPECT_FALSE(std::filesystem::exists(dir / "set/0.DGS"));
  TGP other(&catalogue);
  other.Lines().Load();
  EXPECT_TRUE(other.K_Main().FLine.empty());
  ASSERT_EQ(other.GS(2).FLine.size(), 1u);
  // All lines cleared: no file is left at all.
  chart->Lines().ClearAll();
  ASSERT_TRUE(chart->Lines().Save());
  EXPECT_FALSE(std::filesystem::exists(dir / "set/2.DGS"));
}

TEST_F(UserLinesTest, AFailedSaveKeepsTheOldFile) {
  std::vector<std::string> errors;
  chart->OnError = [&](const std::string& e) { errors.push_back(e); };
  chart->K_Main().FLine = {sampleLine(1), sampleLine(2)};
  ASSERT_TRUE(chart->Lines().Save());
  std::string before;
  ASSERT_TRUE(readFileBytes(dir / "set/0.DGS", before));
  chart->K_Main().FLine.push_back(sampleLine(3));
  {
    // The limit allows no more than the old file's size to be written, so a file of three records
    // cannot be finished and Save fails.
    charttest::FileSizeLimit full(before.size());  // the disk fills up during the write
    EXPECT_FALSE(chart->Lines().Save());
  }
  // The failure is reported once through OnError.
  ASSERT_EQ(errors.size(), 1u);
  std::string after;
  ASSERT_TRUE(readFileBytes(dir / "set/0.DGS", after));
  EXPECT_EQ(after, before);
  // The old file is still intact and no .part file is left beside it after the failed write.
  EXPECT_FALSE(std::filesystem::exists(dir / "set/0.DGS.part"));
  TGP other(&catalogue);
  other.Lines().Load();
  EXPECT_EQ(other.K_Main().FLine.size(), 2u);
}

}  // namespace
}  // namespace corvane

// corvane-formula with the catalogue, exports and imports; corvane-formula-store
// and the default store the build writes next to the programs.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/text.h"
#include "formula/formula_store.h"
#include "formula/funcstr.h"
#include "support/testsupport.h"

namespace corvane {
namespace {

using testing::runCommand;
using testing::TempDir;

// Runs the built corvane-formula program through a shell and checks its printed output and exit
// status; each test gets a fresh temporary directory holding a 12-bar daily file.
class LibraryTool : public ::testing::Test {
 protected:
  void SetUp() override {
    tool = testing::binDir() / "corvane-formula";
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "corvane-formula is built with the market area";
    std::string rows;
    for (int i = 0; i < 12; ++i) {
      // Closes follow 100 + (7i mod 11), giving 100, 107 and 103 for the first three bars; each
      // row is date, open c-1, high c+2, low c-3, close c, amount 100 and vol 1000, with CRLF
      // endings.
      int c = 100 + (i * 7) % 11;
      rows += std::to_string(20240102 + i) + "," + std::to_string(c - 1) + "," + std::to_string(c + 2) + "," +
              std::to_string(c - 3) + "," + std::to_string(c) + ",100,1000\r\n";
    }
    bars = dir.write("IFL8.txt", rows);
  }
  int run(const std::string& args, std::string* out) {
    // Merging standard error into the captured text lets the tests compare error messages as well
    // as results.
    return runCommand(tool.string() + " " + args + " 2>&1", out);
  }
  TempDir dir;
  std::filesystem::path tool, bars;
};

TEST_F(LibraryTool, CatalogueListsAndShows) {
  std::string out;
  // Exit status is 0 on success, 1 for an unknown formula name and 2 for a bad option or argument,
  // as the checks below show.
  ASSERT_EQ(run("catalogue --type 2", &out), 0);
  EXPECT_EQ(out, "BDT\nDB6\nBTX\nTWR\nEXPMA\nFS\nPBX\nLB\nFSVOL\nTEST\nTEST1\n");
  ASSERT_EQ(run("catalogue", &out), 0);
  // One line per catalogue entry, the same 39 the whole-catalogue test asserts.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 39);
  EXPECT_EQ(out.rfind("自动测试\nMA\nVOL\n", 0), 0u);
  ASSERT_EQ(run("catalogue show macd", &out), 0);
  EXPECT_EQ(out.rfind("TECHNAME:=MACD;\nTECHTITLE:=平滑异同平均;\n", 0), 0u) << out;
  EXPECT_EQ(run("catalogue show nosuch", &out), 1);
  EXPECT_EQ(out, "不存在函数:nosuch !\n");
  EXPECT_EQ(run("catalogue --type 3", &out), 2);
  EXPECT_EQ(run("catalogue --bars x", &out), 2);
}

TEST_F(LibraryTool, RunByName) {
  std::string out;
  ASSERT_EQ(run("run --bars " + bars.string() + " --name ma --params 3", &out), 0) << out;
  EXPECT_EQ(out.rfind("#line syline=ma1::colorwhite,\n", 0), 0u) << out;
  EXPECT_NE(out.find("\ndate,time,ma1,ma2,ma3,ma4,ma5\n"), std::string::npos) << out;
  // Bar 2 (20240104) is the first with three closes, averaging 100, 107 and 103 to 103.333333; the
  // other columns are empty there.
  EXPECT_NE(out.find("\n20240104,0,103.333333,,,,\n"), std::string::npos) << out;
  EXPECT_EQ(run("run --bars " + bars.string() + " --name nosuch", &out), 1);
  EXPECT_EQ(out, "不存在函数:nosuch !\n");
  // Giving both a catalogue name and a program text is a usage error.
  EXPECT_EQ(run("run --bars " + bars.string() + " --name MA -e 'X:C;'", &out), 2);
}

// Futures bars: open interest in the first quantity column, volume in the
// second. The command line gives CAPITAL the newest open interest, as a chart
// pane does, so MCST runs and is a price.
TEST_F(LibraryTool, McstOnFuturesBars) {
  auto futures = dir.write("RBL8.txt",
                           "20240102,10,11,9,10,100,50\r\n"     // typical price 10, weight 50/200
                           "20240103,10,13,10,13,150,100\r\n"   // 12, weight 0.5: 0.5*12 + 0.5*10 = 11
                           "20240104,13,16,13,16,200,100\r\n");  // 15, weight 0.5: 0.5*15 + 0.5*11 = 13
  std::string out;
  ASSERT_EQ(run("run --bars " + futures.string() + " --name MCST", &out), 0) << out;
  EXPECT_NE(out.find("date,time,mcst\n20240102,0,10.000000\n20240103,0,11.000000\n20240104,0,13.000000\n"),
            std::string::npos)
      << out;
  // The same through a raw indicator file read back.
  auto raw = dir / "RBL8_日线.bin";
  // Exporting as raw and importing the file reruns MCST and must print the same newest value.
  ASSERT_EQ(run("export --bars " + futures.string() + " --name MCST --to " + raw.string() + " --as raw", &out), 0)
      << out;
  ASSERT_EQ(run("import " + raw.string(), &out), 0) << out;
  EXPECT_NE(out.find("\n20240104,0,13.000000\n"), std::string::npos) << out;
  // Without any open interest there is no capital to give: the formula's own message.
  auto none = dir.write("NONE.txt", "20240102,10,11,9,10,0,50\r\n20240103,10,13,10,13,0,100\r\n");
  EXPECT_EQ(run("run --bars " + none.string() + " --name MCST", &out), 1);
  EXPECT_NE(out.find("capital错误!"), std::string::npos) << out;
}

// Every formula of the catalogue runs without an error on every real daily file.
TEST_F(LibraryTool, WholeCatalogueOnEveryDailyFile) {
  auto data = testing::realDayDataDir();
  if (data.empty()) GTEST_SKIP() << "no real daily data";
  std::vector<std::string> names;
  builtinCatalogue().GetList(kFuncTypeAll, names);
  // Must agree with the 39 lines of the plain catalogue listing.
  ASSERT_EQ(names.size(), 39u);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(data)) {
    if (entry.path().extension() != ".txt") continue;
    ++files;
    for (const auto& name : names) {
      std::string out;
      // --home points the tool at the test's temporary directory; the name is single-quoted for
      // the shell.
      EXPECT_EQ(run("run --home " + dir.path().string() + " --bars " + entry.path().string() + " --name '" + name + "'",
                    &out),
                0)
          << entry.path().filename() << " " << name << ": " << out.substr(0, 300);
    }
  }
  // Fails when the data directory holds no .txt file, so the loop cannot pass by doing nothing.
  EXPECT_GT(files, 0);
}

TEST_F(LibraryTool, ExportRawThenImportPrintsTheSameRun) {
  std::string ran, imported, out;
  // Runs MACD with its default parameters.
  ASSERT_EQ(run("run --bars " + bars.string() + " --name MACD", &ran), 0) << ran;
  auto raw = dir / "IFL8_日线.bin";
  ASSERT_EQ(run("export --bars " + bars.string() + " --name MACD --params 5,10,3 --to " + raw.string() + " --as raw",
                &out),
            0)
      << out;
  EXPECT_EQ(out, raw.string() + " 保存完成!\n");
  ASSERT_EQ(run("import " + raw.string(), &imported), 0) << imported;
  // The export writes parameters 5,10,3 into the file, so this equality holds only if they give
  // the same output as the defaults used for ran.
  EXPECT_EQ(imported, ran) << "the import reruns with the written parameters";

  // Content that is not a raw indicator file makes import exit 1 with the load-failure message
  // naming the path.
  auto bad = dir.write("bad.bin", "QUORVELLA");
  EXPECT_EQ(run("import " + bad.string(), &out), 1);
  EXPECT_EQ(out, "加载:" + bad.string() + " 失败!\n");
}

TEST_F(LibraryTool, ExportTables) {
  // The text, csv and csv-all exports are checked by their opening text after GBK decoding, since
  // the files are read back as that code page.
  struct Case {
    const char* kind;
    const char* startsWith;  // as GBK-decoded text
  } cases[] = {
      {"text", "TECHNAME:=VOL\r\n"},
      {"csv", "序号    ,date    ,time    ,open    ,high    ,low     ,close   ,amount  ,vol     ,volume  ,"},
      {"csv-all", "序号    ,date    ,time    ,open    ,high    ,low     ,close   ,amount  ,vol     ,volume  ,"},
  };
  std::string out;
  for (const auto& c : cases) {
    auto file = dir / (std::string("vol.") + c.kind);
    ASSERT_EQ(run("export --bars " + bars.string() + " --name VOL --to " + file.string() + " --as " + c.kind, &out), 0)
        << out;
    std::string bytes;
    ASSERT_TRUE(readFileBytes(file, bytes));
    EXPECT_EQ(gbkToUtf8(bytes).rfind(c.startsWith, 0), 0u) << c.kind << "\n" << gbkToUtf8(bytes).substr(0, 200);
  }
  auto ints = dir / "vol.dat";
  ASSERT_EQ(run("export --bars " + bars.string() + " --name VOL --to " + ints.string() + " --as ints", &out), 0);
  // Four bytes per value, one value for each of the 8 base series on each of the 12 bars.
  EXPECT_EQ(std::filesystem::file_size(ints), 12u * 8u * 4u);  // 12 bars, 8 base series
  // An unknown format and a raw export without --to are both usage errors.
  EXPECT_EQ(run("export --bars " + bars.string() + " --name VOL --to " + ints.string() + " --as xls", &out), 2);
  EXPECT_EQ(run("export --bars " + bars.string() + " --name VOL --as raw", &out), 2);
}

// The store file the build writes must hold MACD with the catalogue's exact text. The store tool
// can also create a new store and print its groups, each entry indented two spaces and followed by
// its title.
TEST(DefaultStoreFile, IsBuiltNextToThePrograms) {
  auto store = testing::binDir() / kStoreFileName;
  ASSERT_TRUE(std::filesystem::exists(store)) << store;
  FormulaStore s(store);
  auto macd = s.Find("MACD");
  ASSERT_TRUE(macd) << s.error();
  EXPECT_EQ(macd->text, builtinCatalogue().GetStr("MACD"));

  std::string out;
  TempDir dir;
  auto gen = testing::binDir() / "corvane-formula-store";
  auto file = dir / "Stock.Bin";
  ASSERT_EQ(runCommand(gen.string() + " init " + file.string(), &out), 0);
  ASSERT_EQ(runCommand(gen.string() + " tree " + file.string(), &out), 0);
  EXPECT_EQ(out.rfind("常用指标\n  自动测试 \n  MA 均线\n", 0), 0u) << out;
  EXPECT_NE(out.find("\n高级指标\n  BDT 波段图\n"), std::string::npos);
  // A missing store file makes tree exit 1 with its missing-database message.
  EXPECT_EQ(runCommand(gen.string() + " tree " + (dir / "none.bin").string() + " 2>&1", &out), 1);
  EXPECT_EQ(out, "数据库丢失!\n");
}

}  // namespace
}  // namespace corvane

// The review and tool windows over a temporary home: the trade log page with its
// lists, export and archive transfers, the picture window, the fee window and an
// import run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QValueAxis>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <cstdlib>

#include "app/data_import_window.h"
#include "app/equity_chart.h"
#include "app/equity_curve_page.h"
#include "app/fee_settings_window.h"
#include "app/file_commands.h"
#include "app/trade_log_page.h"
#include "app/trade_picture_window.h"
#include "common/ini.h"
#include "common/text.h"
#include "net/filetransfer.h"
#include "net/server.h"
#include "review_fixture.h"
#include "trading/sxf.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::ReviewHome;
using testing::ScriptedPrompter;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using namespace std::chrono_literals;

// Reads the whole file as raw bytes, so the comparisons below see the GBK encoding, the byte-order
// mark and the CR LF line ends exactly as they were written.
std::string bytesOf(const fs::path& p) {
  std::string s;
  readFileBytes(p, s);
  return s;
}

// Pictures of the windows for a look by eye, when CORVANE_PICTURES_DIR names a folder.
void picture(QWidget& w, const char* name) {
  const char* dir = std::getenv("CORVANE_PICTURES_DIR");
  if (!dir || !*dir) return;
  // The folder is made on demand, and each picture takes its image format from the extension of
  // the name it is given.
  fs::create_directories(dir);
  w.grab().save(QString::fromStdString((fs::path(dir) / name).string()));
}

// Each test gets a fresh home with 50 orders (25 opening and closing pairs) and a prompter with no
// scripted answers, so any question it meets is answered no.
class TradeLogTest : public ::testing::Test {
 protected:
  // Every widget needs the application object first; qtApp builds it on the first call and returns
  // the same one afterwards.
  void SetUp() override { testing::qtApp(); }
  ReviewHome h{50};
  ScriptedPrompter prompts;
};

TEST_F(TradeLogTest, ListsColumnsColoursStatisticsAndSummary) {
  TradeLogPage page(h.store, prompts, nullptr, h.home.path());
  page.resize(1280, 720);
  page.show();  // showing refreshes
  ASSERT_EQ(page.archiveModel()->rowCount(), 1);
  const QStringList archiveCaptions = {"序号", "存档名称", "初始资金", "结束资金", "备注"};
  for (int c = 0; c < 5; ++c)
    EXPECT_EQ(page.archiveModel()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), archiveCaptions[c]);
  // Column 1 holds the id that NewArchive returned, and column 4 holds the note the archive was
  // created with.
  EXPECT_EQ(page.archiveModel()->index(0, 1).data().toString(), QString::fromStdString(h.archive));
  EXPECT_EQ(page.archiveModel()->index(0, 4).data().toString(), QStringLiteral("测试存档"));

  auto* trades = page.tradeModel();
  ASSERT_EQ(trades->rowCount(), 50);
  ASSERT_EQ(trades->columnCount(), 13);
  // "原因" beside the direction; the cash column named for what it holds.
  const QStringList captions = {"序号", "代码", "成交日期", "交易方向", "原因", "价格", "成交数量",
                                "保证金及费用", "手续费", "获利金额", "剩余资金", "时间", "图片路径"};
  for (int c = 0; c < 13; ++c) EXPECT_EQ(trades->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), captions[c]);
  // The sequence column counts from 1 although the fixture stores ids from 0, and the stored date
  // 20230910-1415 is shown split into date and time.
  EXPECT_EQ(trades->index(0, 0).data().toString(), QStringLiteral("1"));
  EXPECT_EQ(trades->index(0, 2).data().toString(), QStringLiteral("2023-09-10 14:15"));
  EXPECT_EQ(trades->index(0, 3).data().toString(), QStringLiteral("多开"));
  EXPECT_EQ(trades->index(0, 4).data().toString(), QStringLiteral("手动"));  // stored as "理由"
  EXPECT_EQ(trades->index(1, 3).data().toString(), QStringLiteral("多平"));
  EXPECT_EQ(trades->index(2, 3).data().toString(), QStringLiteral("空开"));
  EXPECT_EQ(trades->index(0, 5).data().toString(), QStringLiteral("3700.0"));  // as the database holds it
  EXPECT_EQ(trades->index(49, 12).data().toString(), QStringLiteral("log\\PIC49.jpg"));
  // Openings red, everything else blue, the first row included.
  for (int r : {0, 2}) EXPECT_EQ(trades->index(r, 5).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
  for (int r : {1, 3}) EXPECT_EQ(trades->index(r, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
  // ... and so they are drawn.
  page.tradeView()->scrollToTop();
  // The grabbed image can be larger than the viewport on high-density screens, so the lambda
  // scales each logical point into image pixels: at a ratio of 2, logical x 10 reads image x 20.
  const QImage shot = page.tradeView()->viewport()->grab().toImage();
  const QRect firstCell = page.tradeView()->visualRect(trades->index(0, 3));
  const QRect secondCell = page.tradeView()->visualRect(trades->index(1, 3));
  auto hasColour = [&](const QRect& r, auto test) {
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (test(shot.pixelColor(x * shot.width() / page.tradeView()->viewport()->width(), y * shot.height() / page.tradeView()->viewport()->height()))) return true;
    return false;
  };
  // Row 0 is an opening, so its direction cell must contain strong red. Row 1 is a close, so its
  // cell must contain blue and no such red.
  EXPECT_TRUE(hasColour(firstCell, [](QColor c) { return c.red() > 180 && c.blue() < 100 && c.green() < 100; }));
  EXPECT_TRUE(hasColour(secondCell, [](QColor c) { return c.blue() > 180 && c.red() < 100; }));
  EXPECT_FALSE(hasColour(secondCell, [](QColor c) { return c.red() > 180 && c.blue() < 100 && c.green() < 100; }));

  const QString stats = page.statisticsText();
  EXPECT_TRUE(stats.startsWith(QStringLiteral("存档名称：") + QString::fromStdString(h.archive) + "\n")) << stats.toStdString();
  EXPECT_THAT(stats.toStdString(), HasSubstr("交易记录条数:  50"));
  // 25 closes: 8 losses (every third), 17 wins.
  EXPECT_EQ(page.summaryValue(QStringLiteral("交易次数")), QStringLiteral("25"));
  // The closes are pairs 0 to 24, and pairs 2, 5, 8, 11, 14, 17, 20 and 23 lose. That gives 17
  // wins out of 25, which is 68.00%.
  EXPECT_EQ(page.summaryValue(QStringLiteral("胜率")), QStringLiteral("68.00%"));
  // No two losing pairs are adjacent, so the longest run of losses is one.
  EXPECT_EQ(page.summaryValue(QStringLiteral("最长连亏次数")), QStringLiteral("1"));
  EXPECT_EQ(page.summaryValue(QStringLiteral("净利润")), QStringLiteral("900.00"));  // 17*250 - 8*400 - 50*3
  EXPECT_EQ(page.smallChart()->pointCount(), 26);  // the listed archive's curve, from the first showing
  picture(page, "trade-log-page.png");

  // Selecting the archive shows its points in the small chart; the equity page shows
  // the current archive's curve, and hovering names a point.
  page.selectArchive(0);
  // Selecting the only archive keeps the same 26 points: the initial funds and one point per
  // close.
  EXPECT_EQ(page.smallChart()->pointCount(), 26);
  EquityCurvePage equity(h.store);
  equity.resize(900, 500);
  equity.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&equity));
  ASSERT_EQ(equity.chart()->pointCount(), 26);
  // Point 3 is the funds after the third close. The curve runs 1000000, 1000244, 1000488, then
  // 1000488 − 3 for the next opening and − 403 for the losing close, which gives 1000082.
  const QPointF at = equity.chart()->pointPosition(3);
  // A plain move with no buttons is sent straight to the viewport, and its global position comes
  // from mapToGlobal so the local and global coordinates agree.
  QMouseEvent move(QEvent::MouseMove, at, equity.chart()->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(equity.chart()->viewport(), &move);
  EXPECT_EQ(equity.chart()->hoverText(), QStringLiteral("第3点  资金：1000082.00"));
  picture(equity, "equity-page.png");

  // The archive list's "删除" refuses the running archive.
  page.archiveView()->selectRow(0);
  // The refusal goes to the store's sink rather than to the prompter, and the archive row stays in
  // the list.
  page.deleteSelectedArchive();
  EXPECT_EQ(page.archiveModel()->rowCount(), 1);
  EXPECT_THAT(h.sink.texts(), ::testing::Contains("不能删除正在进行的训练存档！"));
}

TEST_F(TradeLogTest, ExportsTabTextAndCsv) {
  TradeLogPage page(h.store, prompts, nullptr, h.home.path());
  // refresh loads the lists without showing the page, which is all the export needs.
  page.refresh();
  // false asks for the tab-separated .xls and true for the CSV; an empty result means nothing was
  // written.
  const QString xls = page.exportTrades(false);
  ASSERT_FALSE(xls.isEmpty()) << prompts.last();
  const fs::path file(xls.toStdString());
  EXPECT_EQ(file.parent_path(), h.home / "Export");
  // The file is named after the login user followed by an eight-digit date and a six-digit time.
  EXPECT_THAT(file.filename().string(), MatchesRegex("kvtalice [0-9]{8} [0-9]{6}\\.xls"));
  EXPECT_EQ(prompts.last(), "日志已经导出到" + file.string());
  // The .xls is written in GBK, so it is converted back before the text comparisons.
  const std::string text = gbkToUtf8(bytesOf(file));
  const auto lines = splitLines(text);
  // One caption line and one line per order.
  ASSERT_EQ(lines.size(), 51u);
  EXPECT_EQ(lines[0], "序号\t代码\t成交日期\t交易方向\t价格\t成交数量\t保证金及费用\t手续费\t获利金额\t剩余资金\t时间\t图片路径\t");
  // The numeric columns as the database holds them.
  EXPECT_EQ(lines[2], "2\tRBL8\t20230911-1415\t多平\t3701.0\t2.0000\t74000.0000\t3\t250\t1000244\t"
                      "20240101 093011\tlog\\PIC1.jpg\t理由");
  // The file ends with CR LF.
  EXPECT_EQ(bytesOf(file).substr(bytesOf(file).size() - 2), "\r\n");
  // The first LF sits right after a CR.
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);  // CR LF line ends

  const QString csv = page.exportTrades(true);
  ASSERT_FALSE(csv.isEmpty());
  EXPECT_THAT(csv.toStdString(), MatchesRegex(".*/kvtalice [0-9]{8} [0-9]{6}\\.csv"));
  const std::string bytes = bytesOf(csv.toStdString());
  // Unlike the GBK .xls, the CSV begins with the UTF-8 byte-order mark.
  ASSERT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
  const auto records = splitLines(std::string_view(bytes).substr(3));
  ASSERT_EQ(records.size(), 1u + 50u + 1u + 15u);  // captions, trades, blank, summary
  EXPECT_EQ(records[0], "序号,代码,成交日期,交易方向,价格,成交数量,保证金及费用,手续费,获利金额,剩余资金,时间,图片路径,交易理由");
  // Record 0 is the captions, records 1 to 50 are the trades, and 51 is blank, so 52 is the first
  // summary line. It has 13 fields, hence twelve commas, and the same 900.00 as the page.
  EXPECT_EQ(records[52], "净利润,900.00,,,,,,,,,,,");
}

TEST_F(TradeLogTest, PictureWindowShowsThePictureOrTheRedNotice) {
  // A plain green picture is saved where order 1's stored path log\PIC1.jpg points, under the home
  // folder.
  QImage chart(400, 300, QImage::Format_RGB32);
  chart.fill(QColor(10, 200, 10));
  fs::create_directories(h.home / "log");
  ASSERT_TRUE(chart.save(QString::fromStdString((h.home / "log/PIC1.jpg").string())));
  TradePictureWindow window;
  TradeLogPage page(h.store, prompts, nullptr, h.home.path());
  page.setPictureWindow(&window);
  page.refresh();

  page.openPicture(1);
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(window.pictureFound());
  // The title is the full path of the picture resolved under the home folder.
  EXPECT_EQ(window.windowTitle(), QString::fromStdString((h.home / "log/PIC1.jpg").string()));
  EXPECT_EQ(window.size(), QSize(1010, 686));
  EXPECT_EQ(window.memo()->width(), 204);
  // Escape hides the window rather than destroying it, so the same window is reused below.
  QTest::keyClick(&window, Qt::Key_Escape);
  EXPECT_FALSE(window.isVisible());

  // Order 0's picture, PIC0.jpg, was never written, so the window draws its notice instead.
  page.openPicture(0);  // no file
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(window.pictureFound());
  const QImage notice = window.picture().toImage();
  int red = 0;
  // Counts strongly red pixels in a band of the notice, while the corner sample shows the white
  // background around it.
  for (int y = 100; y < 140; ++y)
    for (int x = 100; x < 400; ++x) {
      const QColor c = notice.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 80 && c.blue() < 80) ++red;
    }
  EXPECT_GT(red, 50);
  EXPECT_EQ(notice.pixelColor(50, 50), QColor(Qt::white));
  picture(window, "picture-window-missing.png");
  page.openPicture(1);
  picture(window, "picture-window.png");
  window.hide();
}

// The page against the service running in-process, as the program starts it.
TEST_F(TradeLogTest, UploadAndDownloadAskFirstAndKeepABackup) {
  // The service gets its own temporary home, so its copy of the upload is a different file from
  // the local log.
  testing::TempDir serviceHome;
  net::ServerOptions options;
  options.home = serviceHome.path();
  options.listenAddress = "127.0.0.1";
  // Port 0 lets the system choose a free port, and server.port() reads it back after start.
  options.port = 0;
  net::RemoteServer server(options);
  server.start();
  net::TRemoteServerDIOCPImpl account;
  account.setHost("127.0.0.1");
  account.setPort(server.port());
  // Creates the account kvtalice with password pw, so that the file operator's login below is
  // accepted.
  net::Value data(std::string("kvtalice,pw,[1],[2],[a@b.c],[mac],[") + net::kClientKey + "]");
  ASSERT_TRUE(account.Execute(net::kCmdCreateAccount, data));
  net::ServiceConnection channel;
  channel.setHost("127.0.0.1");
  channel.setPort(server.port());
  channel.setReadTimeout(10s);
  net::TDiocpFileOperator files(&channel);
  files.setLogin("kvtalice,pw");

  TradeLogPage page(h.store, prompts, nullptr, h.home.path());
  // Before a file operator is set, the upload only reports that there is no connection.
  page.uploadLog();
  EXPECT_EQ(prompts.last(), "未连接到服务器，无法传输文件！");
  page.setFileOperator(&files);
  page.uploadLog();
  EXPECT_EQ(prompts.last(), "上传文件成功!");
  const std::string uploaded = bytesOf(h.store.path());
  // The upload lands in the user's folder under the service home, byte for byte.
  EXPECT_EQ(bytesOf(serviceHome / "kvtlog/kvtalice/Log.mt3"), uploaded);

  // Six more orders make the local file differ from the uploaded one.
  h.addTrades(6);  // the local archive moves on
  const std::string newer = bytesOf(h.store.path());
  ASSERT_NE(newer, uploaded);
  prompts.answers = {false};
  page.downloadLog();
  ASSERT_EQ(prompts.questions, std::vector<std::string>{"下载将覆盖本地训练日志，是否继续？"});
  EXPECT_EQ(bytesOf(h.store.path()), newer);  // "否" changes nothing
  EXPECT_FALSE(fs::exists(h.home / "log.mt3.bak"));

  bool downloaded = false;
  QObject::connect(&page, &TradeLogPage::archiveDownloaded, [&] { downloaded = true; });
  // A yes replaces the local file with the uploaded bytes and keeps the replaced file as
  // log.mt3.bak.
  prompts.answers = {true};
  page.downloadLog();
  EXPECT_EQ(prompts.last(), "下载文件成功!");
  EXPECT_TRUE(downloaded);
  EXPECT_EQ(bytesOf(h.store.path()), uploaded);
  EXPECT_EQ(bytesOf(h.home / "log.mt3.bak"), newer);
  // 50 rows, not 56, because the downloaded archive is the one uploaded before the six extra
  // orders.
  EXPECT_EQ(page.tradeModel()->rowCount(), 50);  // the page shows the downloaded archive

  // "下载配置": the service's fee table, or its message when it has none.
  EXPECT_FALSE(downloadFeeConfig(&files, prompts, h.home.path()));
  EXPECT_EQ(prompts.last(), "远程文件[data/sxf.db]不存在!");
  fs::create_directories(serviceHome / "data");
  ASSERT_TRUE(createSxfDatabase(serviceHome / "data/sxf.db", h.sink));
  EXPECT_TRUE(downloadFeeConfig(&files, prompts, h.home.path()));
  EXPECT_EQ(prompts.last(), "下载文件成功!");
  EXPECT_EQ(bytesOf(h.home / "sxf.db"), bytesOf(serviceHome / "data/sxf.db"));
}

// Empty quote files in daydata and mindata, one of them in a subfolder, supply the instrument
// codes. Only RBL8 gets a fee row.
class FeeWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::qtApp();
    for (const char* f : {"daydata/RBL8.txt", "daydata/CUL8.txt", "mindata/RBL8.txt", "mindata/x/IFL8.txt"})
      home.write(f, "");
    ASSERT_TRUE(createSxfDatabase(home / "sxf.db", sink));
    // writeRows stores RBL8's four texts. The row helper opens a new TSxf each time, so it reads
    // what is on disk and not what the window shows.
    TSxf sxf(10, 0.2, 0.003, 0.003, sink, home / "sxf.db");
    ASSERT_TRUE(sxf.writeRows({"RBL8"}, {"10", "8", "3", "3"}));
  }
  std::optional<SxfTexts> row(const std::string& code) {
    TSxf sxf(10, 0.2, 0.003, 0.003, sink, home / "sxf.db");
    return sxf.findRow(code);
  }
  void setEdits(FeeSettingsWindow& w, const char* m, const char* b, const char* o, const char* c) {
    w.multiplierEdit()->setText(QString::fromUtf8(m));
    w.marginEdit()->setText(QString::fromUtf8(b));
    w.openFeeEdit()->setText(QString::fromUtf8(o));
    w.closeFeeEdit()->setText(QString::fromUtf8(c));
  }
  testing::TempDir home;
  CollectingSink sink;
  ScriptedPrompter prompts;
};

TEST_F(FeeWindowTest, ListsQueriesChecksAndSavesAllOrNothing) {
  FeeSettingsWindow w(prompts, nullptr, home.path());
  w.show();
  w.loadInstruments();
  // Codes from both folders are merged, RBL8 appears once, the nested IFL8 is found, and the list
  // is sorted.
  ASSERT_EQ(w.model()->codes(), (std::vector<std::string>{"CUL8", "IFL8", "RBL8"}));
  EXPECT_EQ(w.codeBox()->count(), 3);
  // A stored value is shown with four decimals, while a code without a row shows 0.
  EXPECT_EQ(w.model()->cell(2, 1), QStringLiteral("10.0000"));
  EXPECT_EQ(w.model()->cell(0, 1), QStringLiteral("0"));  // no row yet
  // Clicking RBL8's line copies its stored values into the edits.
  w.lineClicked(2);
  EXPECT_EQ(w.marginEdit()->text(), QStringLiteral("8.0000"));
  picture(w, "fee-window.png");

  // The lower-case code still finds the RBL8 row.
  w.codeBox()->setEditText(QStringLiteral("rbl8"));
  w.query();
  // The multiplier edit shows 10, not the list's 10.0000.
  EXPECT_EQ(w.multiplierEdit()->text(), QStringLiteral("10"));
  EXPECT_EQ(w.marginEdit()->text(), QStringLiteral("8.0000"));
  EXPECT_EQ(w.openFeeEdit()->text(), QStringLiteral("3.0000"));

  // Checks: nothing is written and nothing asked.
  struct Case { const char* m; const char* b; const char* o; const char* c; const char* message; };
  // Zero and a non-number give the same multiplier message. Each case is refused before any
  // question is asked.
  const Case refused[] = {
      {"0", "8", "3", "3", "合约乘数，有效值不能小于0，请修改！"},
      {"abc", "8", "3", "3", "合约乘数，有效值不能小于0，请修改！"},
      {"10", "8", "三", "3", "买入费率必须是不小于0的数字，请修改！"},
      {"10", "8", "3", "-1", "卖出费率必须是不小于0的数字，请修改！"},
  };
  // Only CUL8's line is selected while the refused cases run.
  w.list()->selectRow(0);
  for (const auto& c : refused) {
    setEdits(w, c.m, c.b, c.o, c.c);
    EXPECT_FALSE(w.modifySelected()) << c.message;
    EXPECT_EQ(prompts.last(), c.message);
  }
  EXPECT_TRUE(prompts.questions.empty());
  EXPECT_FALSE(row("CUL8"));

  // An empty or too small margin rate falls back to 5.
  setEdits(w, "5", "", "1.5", "2");
  EXPECT_FALSE(w.modifySelected());  // the question is answered "否"
  EXPECT_EQ(w.marginEdit()->text(), QStringLiteral("5"));
  ASSERT_EQ(prompts.questions.back(), "修改选中列表？");  // answered "否": nothing written
  EXPECT_FALSE(row("CUL8"));

  // Two selected lines: exactly those two rows change.
  w.list()->clearSelection();
  // CUL8 and IFL8 are selected as whole rows, and RBL8 must keep its multiplier of 10.
  w.list()->selectionModel()->select(w.model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  w.list()->selectionModel()->select(w.model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  prompts.answers = {true};
  ASSERT_TRUE(w.modifySelected());
  EXPECT_EQ(prompts.last(), "手续费保存成功！");
  // The stored text is the edit as typed, 1.5, while the list shows it as 1.5000.
  EXPECT_EQ(row("CUL8")->smrf, "1.5");
  EXPECT_EQ(row("IFL8")->sbzjbl, "5");
  EXPECT_EQ(row("RBL8")->shycs, "10");
  EXPECT_EQ(w.model()->cell(0, 3), QStringLiteral("1.5000"));

  // A failing row: nothing of the edit stays, and the window says so instead of "saved".
  {
    // The trigger aborts any insert of an RBL8 row. The connection closes at the end of the block,
    // before the window writes.
    auto db = sql::Database::open(home / "sxf.db", sql::OpenMode::ReadWrite);
    db.exec("CREATE TRIGGER stop BEFORE INSERT ON tblsxf WHEN new.scode='RBL8' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  }
  setEdits(w, "99", "9", "9", "9");
  // selectAll takes in RBL8, so the save fails. CUL8 keeping the 5 from the previous save shows
  // that the rows written before the failure were undone too.
  w.list()->selectAll();
  prompts.answers = {true};
  const auto before = prompts.messages.size();
  EXPECT_FALSE(w.modifySelected());
  // Exactly one new message, an error, and no success message.
  ASSERT_EQ(prompts.messages.size(), before + 1);
  EXPECT_EQ(prompts.messages.back().first, MessageKind::Error);
  EXPECT_THAT(prompts.last(), HasSubstr("保存交易参数失败"));
  EXPECT_EQ(row("CUL8")->shycs, "5");
  {
    auto db = sql::Database::open(home / "sxf.db", sql::OpenMode::ReadWrite);
    db.exec("DROP TRIGGER stop");
  }
  // "全部修改" without the database: reported, nothing claimed, no file made.
  fs::rename(home / "sxf.db", home / "kept.db");
  prompts.answers = {true};
  EXPECT_FALSE(w.modifyAll());
  EXPECT_EQ(prompts.questions.back(), "确认全部修改？此操作无法恢复");
  EXPECT_EQ(prompts.messages.back().first, MessageKind::Error);
  EXPECT_FALSE(fs::exists(home / "sxf.db"));
  fs::rename(home / "kept.db", home / "sxf.db");
  prompts.answers = {true};
  // With the file back and the trigger dropped, every code, RBL8 included, gets 99.
  ASSERT_TRUE(w.modifyAll());
  for (const char* code : {"CUL8", "IFL8", "RBL8"}) EXPECT_EQ(row(code)->shycs, "99") << code;
}

// One daily record: date and the four prices, quantities 100 and 50.
std::string dayRecord(int date, float price) {
  // The record is 32 bytes: an int date at offset 0, four floats at 4 to 19, two ints at 20 and
  // 24, and the last four bytes zero. memcpy writes them in host byte order.
  std::string r(32, '\0');
  std::memcpy(r.data(), &date, 4);
  for (int i = 0; i < 4; ++i) std::memcpy(r.data() + 4 + 4 * i, &price, 4);
  const int q1 = 100, q2 = 50;
  std::memcpy(r.data() + 20, &q1, 4);
  std::memcpy(r.data() + 24, &q2, 4);
  return r;
}

TEST(DataImportWindow, ConvertsOnTheWorkerWithProgressAndKeepsItsSettings) {
  testing::qtApp();
  testing::TempDir home, tdx;
  // Four day files are found. The code filter "IF, RB" converts only IFL8 and RBL8 and skips CUL8
  // and RUL8.
  for (const char* name : {"47#IFL8.day", "29#RBL8.day", "30#RUL8.day", "28#CUL8.day"})
    tdx.write(std::string("vipdoc/ds/lday/") + name, dayRecord(20230915, 3720.5f) + dayRecord(20230918, 3730.f));
  ScriptedPrompter prompts;
  DataImportWindow w(prompts, nullptr, home.path());
  w.show();
  w.codeEdit()->setText(QStringLiteral("IF, RB"));
  w.pathEdit()->setText(QString::fromStdString(tdx.path().string() + "/"));
  std::vector<int> positions;
  bool buttonsDisabled = true;
  // Called once per file. It records the bar's value, checks that both buttons are off, and checks
  // that the label names the file in progress.
  w.onProgress = [&](const TdxProgress& p) {
    positions.push_back(w.progressBar()->value());
    buttonsDisabled = buttonsDisabled && !w.dayButton()->isEnabled() && !w.minuteButton()->isEnabled();
    EXPECT_EQ(w.fileLabel()->text().toStdString(), p.file.string());
    if (p.position == 1) picture(w, "import-window-running.png");
  };
  const auto summary = w.convert(TdxKind::Day);
  EXPECT_EQ(summary.files, 4);
  EXPECT_EQ(summary.converted, 2);
  // Four files give positions 0 to 3 and a maximum of 3, one less than the file count.
  EXPECT_EQ(positions, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(w.progressBar()->maximum(), 3);
  EXPECT_TRUE(buttonsDisabled);
  EXPECT_TRUE(w.dayButton()->isEnabled());
  EXPECT_EQ(prompts.messages.size(), 1u);  // the final message, once
  EXPECT_EQ(prompts.last(), "数据导出完毕！");
  // Each record becomes one CR LF line: the date, four prices and two quantities, all numbers with
  // four decimals.
  EXPECT_EQ(bytesOf(home / "daydata/IFL8.txt"),
            "20230915,3720.5000,3720.5000,3720.5000,3720.5000,100.0000,50.0000\r\n"
            "20230918,3730.0000,3730.0000,3730.0000,3730.0000,100.0000,50.0000\r\n");
  EXPECT_TRUE(fs::exists(home / "daydata/RBL8.txt"));
  EXPECT_FALSE(fs::exists(home / "daydata/RUL8.txt"));

  // A folder without quote files says so.
  w.pathEdit()->setText(QString::fromStdString(home.path().string()));
  // The home folder holds no quote files, so no file is counted and the prompter reports it.
  EXPECT_EQ(w.convert(TdxKind::Min).files, 0);
  EXPECT_THAT(prompts.last(), HasSubstr("没有找到通达信数据文件"));

  w.pathEdit()->setText(QStringLiteral("D:\\tdx\\"));
  // Hiding saves the path and the code filter to config.ini, and a second window reads the path
  // back.
  w.hide();  // closing stores the settings
  IniFile ini(home / "config.ini");
  EXPECT_EQ(ini.readString("set", "path"), "D:\\tdx\\");
  EXPECT_EQ(ini.readString("set", "Name"), "IF, RB");
  DataImportWindow again(prompts, nullptr, home.path());
  again.show();
  EXPECT_EQ(again.pathEdit()->text(), QStringLiteral("D:\\tdx\\"));
}

// One 1-minute record: date word 37,471 (2022-06-07), minute word 571 (09:31).
std::string minuteRecord() {
  // The two 16-bit words come first, then the four float prices. The remaining bytes stay zero, so
  // both volume columns read 0.0000.
  std::string r(32, '\0');
  const std::uint16_t date = 37471, minute = 571;
  const float price = 4100.f;
  std::memcpy(r.data(), &date, 2);
  std::memcpy(r.data() + 2, &minute, 2);
  for (int i = 0; i < 4; ++i) std::memcpy(r.data() + 4 + 4 * i, &price, 4);
  return r;
}

TEST(DataImportWindow, TwoHundredFilesKeepTheWindowsTimersRunning) {
  testing::qtApp();
  testing::TempDir home, tdx;
  for (int i = 0; i < 200; ++i)
    tdx.write("Vipdoc/ds/minline/" + std::to_string(i) + "#C" + std::to_string(1000 + i) + ".lc1", minuteRecord());
  ScriptedPrompter prompts;
  DataImportWindow w(prompts, nullptr, home.path());
  w.show();
  w.pathEdit()->setText(QString::fromStdString(tdx.path().string()));
  int ticks = 0;
  QTimer timer;  // stands for the main window's play timer
  // This 1 ms timer only ticks while the event loop runs, so the tick count shows whether the
  // conversion let the loop turn.
  timer.setInterval(1);
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start();
  int last = -1;
  bool increasing = true;
  w.onProgress = [&](const TdxProgress& p) {
    // Starting from -1, each call must move the bar up by exactly one, so the first call sees 0
    // and the last sees 199.
    increasing = increasing && w.progressBar()->value() == last + 1;
    last = w.progressBar()->value();
  };
  const auto summary = w.convert(TdxKind::Min);
  timer.stop();
  EXPECT_EQ(summary.converted, 200);
  EXPECT_TRUE(increasing);
  EXPECT_EQ(last, 199);
  EXPECT_GT(ticks, 20);  // the event loop kept turning through the run
  EXPECT_EQ(prompts.last(), "数据导出完毕！");
  EXPECT_EQ(bytesOf(home / "mindata/C1000.txt"),
            "20220607,0931,4100.0000,4100.0000,4100.0000,4100.0000,0.0000,0.0000\r\n");
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// A finished blind run shows its score card under the statistics, and the user's
// blind returns make a small chart that only shows when there are some.
TEST(TradeLogBlind, ScoreCardAndTheChartOfBlindReturns) {
  testing::qtApp();
  ReviewHome h{4};
  ScriptedPrompter prompts;
  TradeLogPage page(h.store, prompts, nullptr, h.home.path());
  page.resize(1280, 720);
  page.show();
  // Without blind values the statistics have no score card.
  EXPECT_FALSE(page.statisticsText().contains(QStringLiteral("盲训成绩")));
  // Two EquityChart children are expected. The second one found is the chart of blind returns,
  // which is hidden while there are none.
  auto* blindChart = page.findChildren<EquityChart*>().size() == 2 ? page.findChildren<EquityChart*>()[1] : nullptr;
  ASSERT_NE(blindChart, nullptr);
  EXPECT_FALSE(blindChart->isVisible());

  // The context's current archive is set to the listed archive before the two values are saved.
  // refresh and selectArchive then read them back.
  h.store.context().currentArchive = h.archive;
  ASSERT_TRUE(h.store.SaveArchiveValue(kBlindScoreValue, "盲训成绩\r\n品种：RBL8 螺纹\r\n收益率：3.20%"));
  ASSERT_TRUE(h.store.SaveArchiveValue(kBlindReturnValue, "3.2000"));
  page.refresh();
  page.selectArchive(0);
  EXPECT_TRUE(page.statisticsText().contains(QStringLiteral("品种：RBL8 螺纹")));
  EXPECT_TRUE(blindChart->isVisible());
}

// The x-axis labels of an equity chart stand on whole point numbers (never "4"
// at point 4.8), at most six of them, from point 0.
TEST(EquityChartAxis, LabelsStandOnPoints) {
  testing::qtApp();
  // The loop grows the series from 1 to 300 points, with values cycling within 1000 to 1010.
  EquityChart chart(QStringLiteral("资金曲线"), false);
  chart.resize(400, 240);
  for (int n = 1; n <= 300; ++n) {
    std::vector<double> values(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) values[static_cast<std::size_t>(i)] = 1000 + (i * 37) % 11;
    chart.setValues(values);
    QValueAxis* x = chart.xAxis();
    // Dynamic ticks anchored at 0 with a whole-number interval keep every label on a point number.
    ASSERT_EQ(x->tickType(), QValueAxis::TicksDynamic) << n;
    EXPECT_EQ(x->tickAnchor(), 0) << n;
    const double step = x->tickInterval();
    EXPECT_EQ(step, std::round(step)) << n;
    // The labels a reader sees: every step from 0 up to the last point.
    int labels = 0;
    // The small tolerance absorbs the rounding of repeated additions. For example, a maximum of 9
    // with step 2 counts the labels 0, 2, 4, 6 and 8, which is five.
    for (double at = 0; at <= x->max() + 1e-9; at += step) ++labels;
    EXPECT_GE(labels, 2) << n;
    EXPECT_LE(labels, 6) << n;
    // The axis must reach at least the last point, numbered n − 1.
    EXPECT_GE(x->max(), n - 1) << n;
  }
}

}  // namespace
}  // namespace corvane

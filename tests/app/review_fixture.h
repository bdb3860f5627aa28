// A temporary program directory with a generated archive, and a prompter that
// records messages and answers questions from a script. Shared by the review
// window tests, their benchmark and the screenshot run.
#pragma once

#include <QApplication>
#include <deque>
#include <string>
#include <vector>

#include "app/review_prompts.h"
#include "common/format.h"
#include "common/sqlite.h"
#include "support/testsupport.h"
#include "trading/archive.h"

namespace corvane::testing {

inline QApplication& qtApp() {
  static int argc = 1;
  static char name[] = "app_review_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* instance = [] {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) app = new QApplication(argc, argv);
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), font.family()});
    QApplication::setFont(font);
    return app;
  }();
  return *instance;
}

class ScriptedPrompter final : public Prompter {
 public:
  void show(MessageKind kind, const std::string& text) override { messages.emplace_back(kind, text); }
  bool ask(const std::string& question, const std::string& caption) override {
    questions.push_back(question);
    if (answers.empty()) return false;
    const bool a = answers.front();
    answers.pop_front();
    return a;
  }
  std::string last() const { return messages.empty() ? std::string() : messages.back().second; }
  std::vector<std::pair<MessageKind, std::string>> messages;
  std::vector<std::string> questions;
  std::deque<bool> answers;
};

// log.mt3 in a temporary home with user "kvtalice" and an archive of `trades`
// orders: pairs of opening and closing orders, every third close a loss, an
// equity point after every close.
struct ReviewHome {
  explicit ReviewHome(int trades = 4) : store(context, sink, home / "log.mt3") {
    context.userName = "kvtalice";
    context.loginKey = "kvtalice";
    store.CreateArchiveDatabase();
    archive = *store.NewArchive("kvtalice", "1000000", "测试存档");
    addTrades(trades);
  }

  // Written in one transaction, in the columns AddTradeRecord and AddEquityPoint fill.
  void addTrades(int count) {
    auto db = sql::Database::open(store.path(), sql::OpenMode::ReadWrite);
    db.exec("BEGIN");
    auto trade = db.prepare(
        "INSERT INTO TblHis VALUES (?1, ?2, 'RBL8', 'RBL8', '0', ?3, ?4, '2.0000', ?5, '3.0000', ?6, ?7, ?8, '0', '0', "
        "?9, '理由', ?10, ?11, '备用')");
    auto point = db.prepare("INSERT INTO Tblzjqx VALUES (?1, ?2, ?3, '20240101093000000', ?4)");
    double equity = 1000000;
    for (int i = 0; i < count; ++i) {
      const bool opening = i % 2 == 0;
      const bool longSide = (i / 2) % 2 == 0;
      double profit = 0;
      if (!opening) profit = (i / 2) % 3 == 2 ? -400 : 250;
      equity += profit - 3;
      trade.reset();
      trade.bind(1, i).bind(2, archive)
          .bind(3, opening ? (longSide ? "多开" : "空开") : (longSide ? "多平" : "空平"))
          .bind(4, "202309" + std::to_string(10 + i % 20) + "-1415")
          .bind(5, formatNum(3700 + i % 100))
          .bind(6, formatNum(opening ? -74000 : 74000))
          .bind(7, formatNum(equity))
          .bind(8, opening ? std::string("0") : formatNum(profit))
          .bind(9, "20240101 0930" + std::to_string(10 + i % 50))
          .bind(10, "log\\PIC" + std::to_string(i) + ".jpg")
          .bind(11, "G" + std::to_string(next_ + i));
      trade.run();
      if (!opening) {
        point.reset();
        point.bind(1, i + 1).bind(2, formatNum(equity)).bind(3, archive).bind(4, "P" + std::to_string(next_ + i));
        point.run();
      }
    }
    db.exec("COMMIT");
    next_ += count;
  }

  TempDir home;
  ArchiveContext context;
  CollectingSink sink;
  ArchiveStore store;
  std::string archive;
  int next_ = 0;
};

}  // namespace corvane::testing

#include "market/demo.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "common/paths.h"
#include "common/rowkey.h"
#include "common/sqlite.h"
#include "common/text.h"
#include "market/fixed4.h"
#include "market/homedata.h"
#include "market/indexlist.h"
#include "market/periodkey.h"
#include "trading/sxf.h"  // the file name and table statement only (no trading code is called)

namespace corvane {
namespace fs = std::filesystem;
namespace {

struct DemoInstrument {
  std::string_view code;
  double basePrice;
  double tick;
  bool night;         // trades 21:01-23:00
  double volumeBase;  // typical lots per minute
};

// Contract parameters as the exchanges publish them, stored the way the fee
// settings window writes them: multiplier, margin rate in percent, fees in 1/10,000
// of turnover (the default fee mode is by turnover). Exchanges that charge per lot
// (M, SR, TA, C) are converted at the demo's base price.
struct DemoContract {
  std::string_view code, multiplier, marginPercent, openFee, closeFee;
};

constexpr DemoContract kContracts[] = {
    {"RBL8", "10", "7", "1", "1"},        // SHFE rebar: 10 t, 1/10,000
    {"CUL8", "5", "9", "0.5", "0.5"},     // SHFE copper: 5 t, 0.5/10,000
    {"IFL8", "300", "12", "0.23", "0.23"},  // CFFEX CSI 300: 300 per point, 0.23/10,000
    {"ML8", "10", "8", "0.45", "0.45"},   // DCE soybean meal: 10 t, 1.5 per lot
    {"SRL8", "10", "7", "0.51", "0.51"},  // ZCE sugar: 10 t, 3 per lot
    {"TAL8", "5", "6", "1.07", "1.07"},   // ZCE PTA: 5 t, 3 per lot
    {"JDL8", "10", "9", "1.5", "1.5"},    // DCE eggs: 5 t priced per 500 kg, 1.5/10,000
    {"CL8", "10", "7", "0.44", "0.44"},   // DCE corn: 10 t, 1.2 per lot
};

constexpr DemoInstrument kInstruments[] = {
    {"RBL8", 3800, 1, true, 900},  {"CUL8", 68000, 10, true, 120}, {"IFL8", 3900, 0.2, false, 60},
    {"ML8", 3300, 1, true, 700},   {"SRL8", 5900, 1, true, 400},   {"TAL8", 5600, 2, true, 800},
    {"JDL8", 4300, 1, false, 150}, {"CL8", 2700, 1, true, 300},
};

static_assert(std::size(kContracts) == std::size(kInstruments));

// One trading session as its first and last bar minute (minutes after midnight).
struct Session {
  int first, last;
};
constexpr Session kNight{21 * 60 + 1, 23 * 60};
constexpr Session kDaySessions[] = {
    {9 * 60 + 1, 10 * 60 + 15}, {10 * 60 + 31, 11 * 60 + 30}, {13 * 60 + 31, 15 * 60}};

// splitmix64: small, fast and the same on every platform.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double uniform() { return (next() >> 11) * (1.0 / 9007199254740992.0); }
  double normal() {  // Box-Muller
    const double u1 = uniform() + 1e-12, u2 = uniform();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
  }

 private:
  std::uint64_t state_;
};

struct Bar {
  int date, time;
  float open, high, low, close, volume, amount;
};

void appendLine(std::string& out, const Bar& b, bool minute) {
  appendPadded(out, b.date, 8);
  if (minute) {
    out += ',';
    appendPadded(out, b.time, 4);
  }
  for (float v : {b.open, b.high, b.low, b.close, b.volume, b.amount}) {
    out += ',';
    appendFixed4(out, v);
  }
  out += "\r\n";
}

std::vector<int> weekdays(int firstYear, int years) {
  std::vector<int> dates;
  double serial = 0;
  EncodeDateSerial(firstYear, 1, 1, serial);
  for (auto s = static_cast<std::int64_t>(serial);; ++s) {
    std::int32_t date = 0, hhmm = 0;
    DecodeDateTimeLabel(static_cast<double>(s), date, hhmm);
    if (date / 10000 >= firstYear + years) break;
    const auto isoDay = ((s + 5) % 7 + 7) % 7 + 1;
    if (isoDay <= 5) dates.push_back(date);
  }
  return dates;
}

class PriceWalk {
 public:
  PriceWalk(const DemoInstrument& inst, std::uint64_t seed) : inst_(inst), rng_(seed), price_(inst.basePrice) {}

  // Price moves of one minute, pulled gently back towards the base level.
  Bar minute(int date, int time, double volatility) {
    Bar b{date, time, 0, 0, 0, 0, 0, 0};
    double p = price_;
    double hi = p, lo = p;
    const double pull = -0.0004 * std::log(price_ / inst_.basePrice);
    for (int step = 0; step < 4; ++step) {
      p *= std::exp(pull / 4 + volatility * 0.5 * rng_.normal() + trend_ / 4);
      hi = std::max(hi, p);
      lo = std::min(lo, p);
    }
    b.open = roundTick(price_);
    b.close = roundTick(p);
    b.high = std::max({roundTick(hi), b.open, b.close});
    b.low = std::min({roundTick(lo), b.open, b.close});
    const double lots = inst_.volumeBase * (0.4 + rng_.uniform() * 1.2) * (1 + 30 * std::fabs(p / price_ - 1));
    b.volume = static_cast<float>(std::round(lots));
    b.amount = static_cast<float>(std::round(lots * (0.3 + 0.4 * rng_.uniform())));
    price_ = p;
    return b;
  }

  // Overnight and weekend gaps, and a new drift for the day.
  void newDay() {
    price_ *= std::exp(0.004 * rng_.normal());
    trend_ = 0.00004 * rng_.normal();
  }

 private:
  float roundTick(double p) const {
    return static_cast<float>(std::round(p / inst_.tick) * inst_.tick);
  }
  const DemoInstrument& inst_;
  Rng rng_;
  double price_;
  double trend_ = 0;
};

void mergeInto(Bar& day, const Bar& m) {
  day.high = std::max(day.high, m.high);
  day.low = std::min(day.low, m.low);
  day.close = m.close;
  day.volume += m.volume;
  day.amount += m.amount;
}

bool writeInstrument(const fs::path& home, const DemoInstrument& inst, const std::vector<int>& dates,
                     std::uint64_t seed, DemoSummary& summary, std::string* error) {
  PriceWalk walk(inst, seed);
  std::string minuteText, dayText;
  minuteText.reserve(dates.size() * 345 * 72);
  for (int date : dates) {
    walk.newDay();
    Bar day{};
    bool first = true;
    auto session = [&](const Session& s) {
      for (int m = s.first; m <= s.last; ++m) {
        const Bar b = walk.minute(date, m / 60 * 100 + m % 60, 0.0009);
        appendLine(minuteText, b, true);
        ++summary.minuteBars;
        if (first) {
          day = b;
          day.time = 930;
          first = false;
        } else {
          mergeInto(day, b);
        }
      }
    };
    for (const Session& s : kDaySessions) session(s);
    if (inst.night) session(kNight);
    appendLine(dayText, day, false);
    ++summary.dailyBars;
  }
  const std::string file = std::string(inst.code) + ".txt";
  std::string reason;
  if (!writeFileBytes(resolveCi(home, "mindata/" + file), minuteText, &reason) ||
      !writeFileBytes(resolveCi(home, "daydata/" + file), dayText, &reason)) {
    if (error) *error = "无法写入数据文件：" + file + "（" + reason + "）";
    return false;
  }
  return true;
}

// sxf.db with the demo contracts. A file that already holds rows is the trader's
// (edited in the fee settings window) and is left as it is.
bool writeDemoFees(const fs::path& file, int count, std::string* error) {
  try {
    auto db = sql::Database::open(file, sql::OpenMode::ReadWriteCreate);
    if (!db.tableExists("tblsxf")) db.exec(kSxfCreateTable);
    auto rows = db.prepare("select count(*) from tblsxf");
    if (rows.step() && rows.text(0) != "0") return true;
    db.exec("begin");
    auto insert = db.prepare("insert into tblsxf (scode, shycs, sbzjbl, smrf, smcf, sid) values (?1, ?2, ?3, ?4, ?5, ?6)");
    for (int i = 0; i < count; ++i) {
      const DemoContract& c = kContracts[i];  // same order as kInstruments
      insert.reset();
      insert.bind(1, c.code).bind(2, c.multiplier).bind(3, c.marginPercent).bind(4, c.openFee);
      insert.bind(5, c.closeFee).bind(6, newRowKey());
      insert.run();
    }
    db.exec("commit");
    return true;
  } catch (const sql::SqliteError& e) {
    if (error) *error = std::string("无法写入交易参数数据库：") + e.what();
    return false;
  }
}

}  // namespace

bool WriteDemoHome(const fs::path& home, const DemoOptions& options, DemoSummary* summary,
                   std::string* error) {
  DemoSummary local;
  DemoSummary& s = summary ? *summary : local;
  s = DemoSummary{};
  if (!MakeDirs(home, error)) return false;
  std::string reason;
  if (!writeFileBytes(resolveCi(home, "qhwinbase.dat"), TInstrumentTable::Encode(IndexInstrumentList()),
                      &reason)) {
    if (error) *error = "无法写入品种表：" + reason;
    return false;
  }
  const auto dates = weekdays(options.firstYear, std::max(1, options.years));
  const int count = std::clamp(options.instruments, 1, static_cast<int>(std::size(kInstruments)));
  for (int i = 0; i < count; ++i) {
    if (!writeInstrument(home, kInstruments[i], dates, options.seed * 1000003ull + i, s, error))
      return false;
    ++s.instruments;
  }
  // The program's own account service serves "下载配置" from its home's data/sxf.db:
  // the demo contracts, so that the command restores them.
  std::error_code ec;
  fs::create_directories(home / "data", ec);
  if (ec) {
    if (error) *error = "无法创建目录 " + (home / "data").string() + "，请检查目录权限后重试。";
    return false;
  }
  return writeDemoFees(resolveCi(home, kSxfFileName), count, error) &&
         writeDemoFees(home / "data" / kSxfFileName, count, error);
}

}  // namespace corvane

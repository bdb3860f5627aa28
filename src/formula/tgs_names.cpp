// TGS: how names and numbers in compiled lines find their series or values.
#include <cmath>
#include <cstring>
#include <fstream>

#include "common/paths.h"
#include "formula/builtins/builtins.h"
#include "formula/compiler.h"
#include "formula/tgs.h"

namespace corvane {
namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long daysFromCivil(long y, unsigned m, unsigned d) {
  // Treats January and February as the last months of the previous year, so leap days fall at the
  // end. Trace for 1970-01-01: y=1969, era=4, yoe=369, doy=306, doe=135080, and
  // 4*146097+135080-719468=0.
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long>(doe) - 719468;
}

// Expects YYYYMMDD as a number; days are only checked to lie in 1..31, whatever the month.
bool splitDate(double v, long& y, unsigned& m, unsigned& d) {
  if (!isValid(v) || !std::isfinite(v) || v < 10101 || v > 99991231) return false;
  long date = static_cast<long>(v);
  y = date / 10000;
  m = static_cast<unsigned>(date / 100 % 100);
  d = static_cast<unsigned>(date % 100);
  return m >= 1 && m <= 12 && d >= 1 && d <= 31;
}

bool isDateName(const std::string& n) {
  return n == "datetoday" || n == "year" || n == "month" || n == "day" || n == "week";
}
bool isTimeName(const std::string& n) { return n == "hour" || n == "minute" || n == "fromopen"; }
bool isBarFunctionName(const std::string& n) {
  return n == "lfs" || n == "barstatus" || n == "currbarscount" || n == "totalbarscount" || n == "islastbar";
}

double dateField(const std::string& name, double v) {
  long y;
  unsigned m, d;
  if (!splitDate(v, y, m, d)) return kInvalid;
  if (name == "year") return static_cast<double>(y);
  if (name == "month") return m;
  if (name == "day") return d;
  long days = daysFromCivil(y, m, d);
  // Example: day 0 gives (0+4)%7+1 = 5; the double modulo keeps days before the epoch in 1..7.
  if (name == "week") return static_cast<double>(((days + 4) % 7 + 7) % 7 + 1);  // 1970-01-01 was a Thursday
  // "datetoday" falls through to here and counts days relative to the reference passed to
  // daysFromCivil.
  return static_cast<double>(days - daysFromCivil(1990, 12, 19));
}

// Reads HHMM: 1045 gives hour 10, minute 45 and fromopen 10*60+45-570 = 75.
double timeField(const std::string& name, double v) {
  if (!isValid(v) || !std::isfinite(v)) return kInvalid;
  long t = static_cast<long>(v);
  long hh = t / 100, mm = t % 100;
  if (name == "hour") return static_cast<double>(hh);
  if (name == "minute") return static_cast<double>(mm);
  return static_cast<double>(hh * 60 + mm - 570);
}

}  // namespace

Tbian* TGS::AddBian(std::string_view Name, int len1) { return &namebian.add(toLowerAscii(Name), len1); }

// Forgetting the scalar, derived and fill entries keeps the name from being resolved later as a
// single value or being recomputed as a date or time field.
Tbian& TGS::targetSeries(std::string_view target) {
  std::string name = toLowerAscii(target);
  ls.erase(name);
  derived_.erase(name);
  scalarFill_.erase(name);
  return namebian.add(name, getdatalen());
}

void TGS::setScalar(std::string_view target, std::string text) { ls.set(toLowerAscii(target), std::move(text)); }

int TGS::getdatalen() const {
  Tbian* close = mainbian->find("close");
  return close ? clampLen(close->len) : 0;
}

// A single value read as a series: its value on every bar.
Tbian* TGS::scalarSeries(const ScalarTable::Item& item) {
  int len = getdatalen();
  Tbian& b = namebian.add(item.name, len);
  // The fill cache holds the value and the length last written; the series is only refilled when
  // either of them changes, for example after a new bar arrives.
  auto [it, fresh] = scalarFill_.try_emplace(item.name, item.value, -1);
  if (fresh || it->second.first != item.value || it->second.second != len) {
    std::fill(b.value.begin(), b.value.begin() + len, item.value);
    it->second = {item.value, len};
  }
  return &b;
}

// Lookup order: base series, numeric single value, drawnull, the d-prefixed zigzag series built
// from the base series without the "d", then computed series. A date or time series is recomputed
// here only if it is tracked in derived_ and the base version has moved.
Tbian* TGS::GetBian(std::string_view Name) {
  std::string name = toLowerAscii(Name);
  if (name.empty()) return nullptr;
  if (Tbian* b = mainbian->find(name)) return b;
  if (const auto* item = ls.find(name); item && item->numeric) return scalarSeries(*item);
  int len = getdatalen();
  if (name == "drawnull") {
    Tbian& b = namebian.add(name, len);
    std::fill(b.value.begin(), b.value.begin() + len, kInvalid);
    return &b;
  }
  if (name == "dopen" || name == "dhigh" || name == "dlow" || name == "dclose" || name == "dvol") {
    Tbian* base = mainbian->find(name.substr(1));
    if (!base) return nullptr;
    Tbian& b = namebian.add(name, len);
    zigzagLine(base->value.data(), len, 0.001, b.value.data());
    return &b;
  }
  Tbian* b = namebian.find(name);
  if (b && derived_.count(name) && derived_[name] != mainbian->version) return derivedSeries(name);
  return b;
}

Tbian* TGS::derivedSeries(const std::string& name) {
  bool date = isDateName(name);
  Tbian* base = mainbian->find(date ? "date" : "time");
  if (!base) return nullptr;
  int len = getdatalen();
  Tbian& b = namebian.add(name, len);
  for (int i = 0; i < len; ++i)
    b.value[i] = date ? dateField(name, base->value[i]) : timeField(name, base->value[i]);
  derived_[name] = mainbian->version;
  return &b;
}

// Calls the built-in with target name+"_1" and "::" as its first argument, then returns whatever
// series the built-in wrote there.
Tbian* TGS::barFunctionSeries(const std::string& name) {
  SubFunc fn = Getfunc().getfunc(name);
  if (!fn) return nullptr;
  TXX args;
  args[0] = "::";
  std::string target = name + "_1";
  if (!fn(*this, target, name, args)) return nullptr;
  return namebian.find(target);
}

// Splits at the first dot. The result lives in refs_, not namebian, and FErrorString is restored
// so that a failed lookup leaves no message behind.
Tbian* TGS::referenceSeries(const std::string& name) {
  std::size_t dot = name.find('.');
  std::string formula = name.substr(0, dot), output = name.substr(dot + 1);
  if (formula.empty() || output.empty()) return nullptr;
  Tbian& b = refs_.add(name, getdatalen());
  std::string saved = FErrorString;
  bool ok = evaluateReference(formula, output, "", b);
  FErrorString = saved;
  return ok ? &b : nullptr;
}

Tbian* TGS::check(std::string_view Name1) {
  std::string name = toLowerAscii(Name1);
  if (name.empty()) return nullptr;
  // Any name starting with "index" reloads the index file on every call.
  if (name.starts_with("index")) loadMarketIndex();
  if (Tbian* b = GetBian(name)) return b;
  if (isBarFunctionName(name)) return barFunctionSeries(name);

  static const std::pair<const char*, const char*> kShort[] = {
      {"h", "high"}, {"l", "low"}, {"o", "open"}, {"c", "close"}, {"v", "vol"}};
  std::string full = name;
  for (auto [s, f] : kShort)
    if (name == s) full = f;
  if (full != name)
    if (Tbian* b = GetBian(full)) return b;
  // A missing high, low or open falls back to close.
  if (full == "high" || full == "low" || full == "open") return GetBian("close");

  if (isDateName(name) || isTimeName(name)) return derivedSeries(name);

  std::string bare;
  for (char c : name)
    if (c != '"') bare += c;
  double number;
  // Quote characters are removed first, and names that parse as numbers, such as "1.5", are not
  // treated as references.
  if (bare.find('.') != std::string::npos && !parseFormulaNumber(bare, number)) return referenceSeries(bare);
  return nullptr;
}

bool TGS::teststr(std::string_view s1, double& out) const {
  std::string s = toLowerAscii(s1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.pop_back();
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.erase(0, 1);
  if (s.empty()) return false;
  if (s == "capital" || s == "totalcapital") {
    if (!FFINANCE) return false;
    out = FFINANCE->value[s == "capital" ? 7 : 1] / 100.0;
    return true;
  }
  // The index figure is used only when no series or numeric single value of that name exists.
  if (s == "advance" || s == "decline") {
    // A series (or a single value read as one) of that name is not the index figure.
    const ScalarTable::Item* own = ls.find(s);
    if (mainbian->find(s) || namebian.find(s) || (own && own->numeric) || !FIndex) return false;
    out = s == "advance" ? FIndex->INDEXADV : FIndex->INDEXDEC;
    return true;
  }
  if (s == "fromopen") {
    out = 240;
    return true;
  }
  if (s == "period") {
    out = ZhouQi;
    return true;
  }
  if (s == "setcode") {
    if (!FStockInfo) return false;
    out = FStockInfo->FMARK;
    return true;
  }
  // A non-numeric single value fails here rather than being parsed as a number.
  if (const auto* item = ls.find(s)) {
    if (!item->numeric) return false;
    out = item->value;
    return true;
  }
  return parseFormulaNumber(s, out);
}

// The market index file of the instrument's market, aligned with the last bar.
void TGS::loadMarketIndex() {
  long code = std::strtol(StkLabel.c_str(), nullptr, 10);
  std::ifstream in(homePath(code < 600000 ? "399001.bin" : "999999.bin"), std::ios::binary);
  if (!in) return;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int len = getdatalen();
  std::size_t records = bytes.size() / 32;
  // Returns without change when the file is missing or holds fewer 32-byte records than there are
  // bars.
  if (len == 0 || records < static_cast<std::size_t>(len)) return;
  const char* names[] = {"indexo", "indexh", "indexl", "indexc", "indexa", "indexv", "indexadv", "indexdec"};
  Tbian* out[8];
  for (int k = 0; k < 8; ++k) out[k] = &namebian.add(names[k], len);
  auto i32 = [](const char* p) {
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return v;
  };
  auto i16 = [](const char* p) {
    std::int16_t v;
    std::memcpy(&v, p, 2);
    return v;
  };
  for (int i = 0; i < len; ++i) {
    // The last len records are aligned with the bars. Integer fields are divided by 100, the float
    // at offset 20 is stored as it is, and the two 16-bit fields are stored as counts; all are
    // read in native byte order.
    const char* r = bytes.data() + (records - len + i) * 32;
    float amount;
    std::memcpy(&amount, r + 20, 4);
    out[0]->value[i] = i32(r + 4) / 100.0;
    out[1]->value[i] = i32(r + 8) / 100.0;
    out[2]->value[i] = i32(r + 12) / 100.0;
    out[3]->value[i] = i32(r + 16) / 100.0;
    out[4]->value[i] = amount;
    out[5]->value[i] = i32(r + 24) / 100.0;
    out[6]->value[i] = i16(r + 28);
    out[7]->value[i] = i16(r + 30);
  }
}

}  // namespace corvane

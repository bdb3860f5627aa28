// TGS: installing a program and running it line by line.
#include "formula/tgs.h"

#include <cmath>
#include <cstring>

#include "common/format.h"
#include "common/messages.h"
#include "common/paths.h"
#include "common/text.h"
#include "formula/builtins/builtins.h"
#include "formula/catalogue.h"
#include "formula/compiler.h"
#include "formula/formulafile.h"
#include "formula/modalstr.h"

namespace corvane {
namespace {

// Nesting depth at which evaluateReference refuses: the root object is depth 0 and each child one
// more.
constexpr int kMaxReferenceDepth = 8;
// Output lines without a colour take these in turn, paired by position with the values below; the
// seventh wraps back to white.
const char* const kDefaultColours[] = {"colorwhite", "coloryellow", "colormagenta",
                                       "colorgreen", "colorgray",   "colorblue"};
constexpr std::uint32_t kDefaultColourValues[] = {0xFFFFFF, 0x00FFFF, 0xFF00FF, 0x00FF00, 0x808080, 0xFF0000};

const FormulaCatalogue* gDefaultCatalogue = nullptr;

// A parameter text as an integer: fractions are truncated, anything else is 0.
std::int32_t paramValue(const std::string& text) {
  // Truncates toward zero: "12.7" gives 12, "-3.9" gives -3; non-numbers, infinities and
  // magnitudes over 2e9 give 0.
  double v = 0;
  if (!parseFormulaNumber(text, v) || !std::isfinite(v) || std::fabs(v) > 2e9) return 0;
  return static_cast<std::int32_t>(v);
}

// Line breaks as CR LF whatever the text came with (a "//" comment ends there).
std::string crlfLines(std::string_view text) {
  // E.g. "a\nb\rc" becomes "a\r\nb\r\nc"; a lone CR or LF each counts as one break.
  std::string out;
  out.reserve(text.size() + 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += "\r\n";
      ++i;
    } else if (c == '\r' || c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

void setDefaultCatalogue(const FormulaCatalogue* catalogue) { gDefaultCatalogue = catalogue; }
const FormulaCatalogue* defaultCatalogue() { return gDefaultCatalogue; }

std::string formatScalar(double v) { return formatFixed(v, 6); }

std::vector<std::string> splitOutsideQuotes(std::string_view text, char sep) {
  // Starts with one part, so empty text gives one empty part; quote characters toggle the state
  // and stay in the parts, e.g. "5,'a,b',3" gives "5", "'a,b'" and "3".
  std::vector<std::string> parts(1);
  bool quoted = false;
  for (char c : text) {
    if (c == '\'') quoted = !quoted;
    if (c == sep && !quoted)
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

TGS::TGS(TGS* gs) {
  if (gs) {
    // A child shares the parent's base series table, copies its stock data, uses the same
    // catalogue and sink, and sits one level deeper.
    mainbian = gs->mainbian;
    FStockInfo = gs->FStockInfo;
    FDYNAINFO = gs->FDYNAINFO;
    FFINANCE = gs->FFINANCE;
    FIndex = gs->FIndex;
    FQuan = gs->FQuan;
    FComm = true;
    catalogue = gs->catalogue;
    sink = gs->sink;
    ZhouQi = gs->ZhouQi;
    StkLabel = gs->StkLabel;
    depth_ = gs->depth_ + 1;
  } else {
    mainbian = std::make_shared<SeriesTable>();
  }
}

TGS::~TGS() = default;

const TFunclist& TGS::Getfunc() const { return builtinFunctions(); }
// Falls back to the catalogue given to setDefaultCatalogue, which may be null.
const FormulaCatalogue* TGS::catalogueInUse() const { return catalogue ? catalogue : gDefaultCatalogue; }
MessageSink& TGS::messages() const { return sink ? *sink : stderrSink(); }

bool TGS::Compile(std::vector<std::string>& src, std::vector<std::string>& dst) {
  FormulaCompiler compiler(Getfunc());
  return compiler.Compile(src, dst, FErrorString);
}

bool TGS::Compile(std::vector<std::string>& src, std::vector<CompiledLine>& dst) {
  FormulaCompiler compiler(Getfunc());
  return compiler.Compile(src, dst, FErrorString);
}

void TGS::SetProgram(std::vector<CompiledLine> lines) {
  program = std::move(lines);
  // pg1 holds each compiled line's text at the same index, for Run's error message.
  pg1 = CompiledTexts(program);
}

void TGS::AddDrawEntry(DrawEntry entry) {
  LineName.push_back(entry.Text());
  DrawList.push_back(std::move(entry));
}

DrawEntry TGS::LineEntry(const std::string& name, const std::string& attributeText) const {
  // Arguments that are not plain go through the full entry parser as "syline=name::attributes".
  if (!PlainEntryArgument(name)) return ParseDrawEntry("syline=" + name + "::" + attributeText);
  DrawEntry e;
  e.kind = PlotKind::SyLine;
  e.kindText = "syline";
  e.args.push_back(name);
  e.attributeText = attributeText;
  // The current line's parsed style is reused when the attribute text is the one runLine set.
  e.attrs = attributeText == lineAttributes_ ? lineStyle_ : ParseAttributes(attributeText);
  return e;
}

bool TGS::install(const std::string& text, const std::string& params, bool* compiled) {
  if (compiled) *compiled = false;
  // pgs keeps the latest text even when it fails to compile.
  pgs = text;
  if (text.empty()) {
    FErrorString = "程序长度不能为空!";
    return false;
  }
  // Line breaks are made CR LF before stripping so "//" comments end at each line.
  std::string stripped = GetModalStr(crlfLines(text));
  std::vector<std::string> src;
  for (std::string_view line : splitLines(stripped)) src.emplace_back(line);
  std::vector<CompiledLine> dst;
  if (!Compile(src, dst)) return false;
  if (compiled) *compiled = true;
  // Clear, the stripped text and the new program replace the old state only after a successful
  // compile; a failed compile leaves the previous program in place.
  Clear();
  pg = std::move(stripped);
  SetProgram(std::move(dst));
  return Run(params);
}

bool TGS::SetProgText(const std::string& Text, const std::string& FParamStr) {
  return install(Text, FParamStr, nullptr);
}

bool TGS::loadprogram(const std::string& FileName, const std::string& FParamStr) {
  std::string text;
  if (!readFormulaFile(FileName, text)) {
    FErrorString = "公式文件: " + FileName + " 不存在!";
    return false;
  }
  FFileName = FileName;
  bool compiled = false;
  bool ok = install(text, FParamStr, &compiled);
  // Only an empty text or a failed compile is shown as a message; a failed run is not.
  if (!compiled) messages().show(MessageKind::Error, FErrorString);
  return ok;
}

bool TGS::Run(const std::string& FParamStr) {
  // The generation grows on every call, failed ones included.
  ++generation_;
  if (program.empty() || getdatalen() == 0) {
    FErrorString = "公式长度为零或原始数据为零!";
    return false;
  }
  LineName.clear();
  DrawList.clear();
  ls.clear();
  std::vector<std::string> params;
  if (!FParamStr.empty()) params = splitOutsideQuotes(FParamStr, ',');
  // Too many parameters fail before any parameter slot changes.
  if (params.size() > static_cast<std::size_t>(kParamTexts)) {
    FErrorString = "参数个数不能超过" + std::to_string(kParamTexts) + "个!";
    return false;
  }
  for (std::size_t i = 0; i < ParamStr.size(); ++i) {
    ParamStr[i].Name.clear();
    // Slots past the given parameters are set to 0, so a run never keeps an earlier run's values.
    ParamStr[i].val1 = i < params.size() ? paramValue(params[i]) : 0;
  }
  if (QuanStyle != qsNone && !ShowFs && saved_.size() == 0) applyAdjustment(QuanStyle);
  FErrorString.clear();
  // One colour counter for the whole run, passed to runLine and runPlain, so default colours keep
  // cycling across lines.
  int colour = 0;
  for (std::size_t i = 0; i < program.size(); ++i) {
    LineResult r = runLine(i, colour);
    if (r == LineResult::Ok) continue;
    // Failed gets the stock, file and one-based line number with the line's compiled text;
    // FailedNoSuffix keeps its message as set.
    if (r == LineResult::Failed)
      FErrorString += "\r\n" + StkName + ":" + FFileName + "\r\n" + "第" + std::to_string(i + 1) +
                      "行发现错误:" + pg1[i];
    return false;
  }
  return true;
}

// The lines run as the compiler typed them; nothing of their text is read here.
TGS::LineResult TGS::runLine(std::size_t index, int& colour) {
  const CompiledLine& line = program[index];
  switch (line.action) {
    case LineAction::Skip:
      return LineResult::Ok;
    case LineAction::TechTitle:
      Ftechtitle = line.runExpr;
      return LineResult::Ok;
    case LineAction::TechName:
      Ftechname = line.runExpr;
      return LineResult::Ok;
    case LineAction::DrawK:
      showk = line.drawK ? 1 : 0;
      return LineResult::Ok;
    default:
      break;
  }
  lineAttributes_ = line.runAttributes;
  lineStyle_ = line.style;
  if (line.assign == LineAssign::Output && !line.runTarget.empty()) {
    if (!line.hasColour) {
      // E.g. the first uncoloured output line gets "colorwhite," before its own attributes and
      // colour 0xFFFFFF.
      lineAttributes_ = std::string(kDefaultColours[colour % 6]) + "," + line.runAttributes;
      lineStyle_.colour = kDefaultColourValues[colour % 6];
      ++colour;
    }
    AddDrawEntry(LineEntry(line.runTarget, lineAttributes_));
  }
  // Output lines have been added to the drawing list before their value is computed.
  if (line.action == LineAction::Operand) return runPlain(line, colour);
  return runCall(line, index);
}

TGS::LineResult TGS::runCall(const CompiledLine& line, std::size_t index) {
  const std::vector<std::string>& parts = line.runArgs;
  if (line.action == LineAction::BuiltIn) {
    if (parts.size() > static_cast<std::size_t>(kMaxCallArgs)) {
      FErrorString = toUpperAscii(line.runName) + "的参数个数超过" + std::to_string(kMaxCallArgs) + "个!";
      return LineResult::Failed;
    }
    TXX args;
    for (std::size_t i = 0; i < parts.size(); ++i) args[i] = parts[i];
    // The slot after the last argument carries the line's attributes marked with "::".
    args[parts.size()] = "::" + lineAttributes_;
    std::string target = line.runTarget;
    if (!line.directive && target.empty()) {
      // A call with no target and no directive is drawn under a generated name, e.g. "@TT_3" for
      // the fourth line.
      target = "@TT_" + std::to_string(index);
      AddDrawEntry(LineEntry(target, lineAttributes_));
    }
    return line.function(*this, target, line.runName, args) ? LineResult::Ok : LineResult::Failed;
  }

  // A formula of the catalogue: every argument must be a single value.
  std::string params;
  for (const auto& part : parts) {
    double v = 0;
    // teststr must give a number for each argument; e.g. arguments 5 and 12 make the parameter
    // text "5,12,".
    if (!teststr(part, v)) {
      FErrorString = line.runName + "(" + line.runArgText + ")中的变量未定义!";
      return LineResult::FailedNoSuffix;
    }
    params += formatFixed(v, 0) + ",";
  }
  // One "@ref" series is reused for every reference call, its length reset to the current bar
  // count.
  Tbian& result = refs_.add("@ref", getdatalen());
  if (!evaluateReference(line.formula, line.output, params, result)) return LineResult::Failed;
  if (!line.runTarget.empty()) {
    Tbian& out = targetSeries(line.runTarget);
    // Only as many values as the target series holds are copied.
    std::copy(result.value.begin(), result.value.begin() + out.len, out.value.begin());
  }
  return LineResult::Ok;
}

TGS::LineResult TGS::runPlain(const CompiledLine& line, int& colour) {
  const std::string& target = line.runTarget;
  const std::string& expr = line.runExpr;
  double v = 0;
  if (target.empty()) {
    // A number or a single value is drawn as a constant line; anything else draws nothing.
    if (teststr(expr, v)) {
      if (!line.hasColour) {
        lineAttributes_ = std::string(kDefaultColours[colour % 6]) + "," + line.runAttributes;
        lineStyle_.colour = kDefaultColourValues[colour % 6];
        ++colour;
      }
      AddDrawEntry(LineEntry(expr, lineAttributes_));
    }
    return LineResult::Ok;
  }
  if (Tbian* src = check(expr)) {
    Tbian& out = targetSeries(target);
    // A line assigning a series to itself skips the copy.
    if (&out != src) std::copy(src->value.begin(), src->value.begin() + out.len, out.value.begin());
    return LineResult::Ok;
  }
  if (teststr(expr, v)) {
    // A single value is kept as text with six decimals.
    setScalar(target, formatScalar(v));
    return LineResult::Ok;
  }
  return LineResult::Failed;
}

bool TGS::evaluateReference(const std::string& formula, const std::string& output, const std::string& params,
                            Tbian& into) {
  // With a limit of 8, a chain of references stops at the object of depth 8.
  if (depth_ >= kMaxReferenceDepth) {
    FErrorString = "公式引用层数过多:" + formula + " !";
    return false;
  }
  const FormulaCatalogue* cat = catalogueInUse();
  std::string text = cat ? cat->GetStr(formula) : std::string();
  if (text.empty()) {
    FErrorString = "不存在函数:" + formula + " !";
    return false;
  }
  // The child runs on the shared base series with the caller's parameters; its error text is
  // passed up.
  TGS child(this);
  if (!child.SetProgText(text, params)) {
    FErrorString = child.FErrorString;
    return false;
  }
  std::string name = output;
  if (name.empty() && !child.LineName.empty()) {
    const std::string& entry = child.LineName.front();
    std::size_t eq = entry.find('='), sep = entry.find("::");
    // Without an output name the first drawing entry's target is used: "syline=ma1::colorwhite"
    // gives "ma1".
    if (eq != std::string::npos && sep != std::string::npos && sep > eq) name = entry.substr(eq + 1, sep - eq - 1);
  }
  Tbian* src = name.empty() ? nullptr : child.check(name);
  if (!src) {
    FErrorString = "不存在函数:" + formula + "." + name + " !";
    return false;
  }
  // The result takes the caller's bar count, whatever length the child's series has.
  into.len = getdatalen();
  std::copy(src->value.begin(), src->value.begin() + into.len, into.value.begin());
  return true;
}

std::unique_ptr<Tbian> TGS::Get(std::string_view FUNC, std::string_view BStr) {
  if (getdatalen() == 0) return nullptr;
  auto out = std::make_unique<Tbian>(toLowerAscii(BStr), getdatalen());
  // Names are looked up in lower case and the formula runs without parameters; no bars gives null
  // before any lookup.
  if (!evaluateReference(toLowerAscii(FUNC), toLowerAscii(BStr), "", *out)) return nullptr;
  return out;
}

}  // namespace corvane

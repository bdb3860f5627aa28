// The formula editor's text rules.
#include "formula/editor_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <memory>

#include "common/format.h"
#include "common/paths.h"
#include "common/text.h"
#include "formula/builtins/builtins.h"
#include "formula/compiler.h"
#include "formula/modalstr.h"
#include "formula/syntax.h"
#include "formula/tgs.h"

namespace corvane {
namespace {

// One physical line. end excludes the break; next skips a CR LF pair as one break, or a lone CR or
// LF.
struct LineRef {
  std::size_t start = 0, end = 0, next = 0;  // content [start, end), next line at `next`
};

// Always yields at least one line. An empty text gives {0,0,0}, and a text ending in a break gives
// a final empty line starting at text.size().
std::vector<LineRef> linesOf(std::string_view text) {
  std::vector<LineRef> out;
  std::size_t i = 0, n = text.size();
  while (true) {
    std::size_t j = i;
    while (j < n && text[j] != '\r' && text[j] != '\n') ++j;
    std::size_t next = j;
    if (j < n) next = (text[j] == '\r' && j + 1 < n && text[j + 1] == '\n') ? j + 2 : j + 1;
    out.push_back({i, j, next});
    if (j >= n) break;
    i = next;
  }
  return out;
}

// The text's own line break (CR LF when it has none yet).
std::string_view eolOf(std::string_view text) {
  // CR LF is tested before LF so that a CR LF text is not taken for an LF-only one.
  if (text.find("\r\n") != std::string_view::npos) return "\r\n";
  if (text.find('\n') != std::string_view::npos) return "\n";
  if (text.find('\r') != std::string_view::npos) return "\r";
  return "\r\n";
}

// Every byte at or below a space counts as blank, control bytes included.
std::string_view trimView(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

std::string replaceAll(std::string s, std::string_view from, std::string_view to) {
  std::size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    pos += to.size();
  }
  return s;
}

// Which bytes of the text lie in comments (the compiler never sees them).
std::vector<char> commentMask(std::string_view text) {
  // One flag per text byte. classifyText reports spans relative to each line's start, hence start
  // + s.start.
  std::vector<char> mask(text.size(), 0);
  classifyText(text, [&](int, std::size_t start, std::string_view, const std::vector<TokenSpan>& spans) {
    for (const auto& s : spans)
      if (s.kind == TokenKind::Comment) std::fill_n(mask.begin() + static_cast<std::ptrdiff_t>(start + s.start), s.length, 1);
  });
  return mask;
}

// --- header lines ---

struct HeaderLine {
  LineRef line;
  std::size_t valueStart = 0, valueEnd = 0;  // absolute offsets; valueEnd at the ';' or the line end
  bool semicolon = false;
};

// A header line has the word, in any case, at its first non-blank byte outside a comment, then
// optional spaces or tabs, then ':', then an optional '=' directly after it. The first such line
// wins. Example: "TechName:=MA5;" gives the value range "MA5".
std::optional<HeaderLine> findHeaderLine(std::string_view text, std::string_view word, const std::vector<char>& mask) {
  for (const LineRef& l : linesOf(text)) {
    std::size_t i = l.start;
    while (i < l.end && static_cast<unsigned char>(text[i]) <= ' ') ++i;
    if (i >= l.end || mask[i]) continue;
    if (l.end - i < word.size() || !equalsIgnoreCase(text.substr(i, word.size()), word)) continue;
    std::size_t k = i + word.size();
    while (k < l.end && (text[k] == ' ' || text[k] == '\t')) ++k;
    if (k >= l.end || text[k] != ':') continue;
    ++k;
    if (k < l.end && text[k] == '=') ++k;
    HeaderLine h{l, k, l.end, false};
    // Cutting the text at the line end keeps the ';' search within this line.
    std::size_t semi = text.substr(0, l.end).find(';', k);
    if (semi != std::string_view::npos) {
      h.valueEnd = semi;
      h.semicolon = true;
    }
    return h;
  }
  return std::nullopt;
}

std::optional<HeaderLine> findHeaderLine(std::string_view text, std::string_view word) {
  return findHeaderLine(text, word, commentMask(text));
}

std::string headerValue(std::string_view text, const HeaderLine& h) {
  return std::string(trimView(text.substr(h.valueStart, h.valueEnd - h.valueStart)));
}

// Any value containing TRUE, in any case, counts as true.
bool holdsTrue(std::string_view value) { return toUpperAscii(value).find("TRUE") != std::string::npos; }

// The line rewritten as WORD:=value; with what followed its first ';'.
TextEdit rewriteHeader(std::string_view text, const HeaderLine& h, std::string_view word, std::string_view value) {
  // Whatever followed the first ';' on the line, such as a trailing comment, is kept after the new
  // ';'. Without a ';' the rest of the line is replaced.
  std::string content = std::string(word) + ":=" + std::string(value) + ";";
  if (h.semicolon) content += text.substr(h.valueEnd + 1, h.line.end - h.valueEnd - 1);
  // Only the line's content is replaced; its break stays.
  return {h.line.start, h.line.end - h.line.start, content};
}

// A new line after the first of `after` that exists, else at the top.
TextEdit insertHeader(std::string_view text, std::initializer_list<std::string_view> after, std::string content) {
  std::string_view eol = eolOf(text);
  for (std::string_view word : after) {
    if (auto h = findHeaderLine(text, word)) {
      // When the found line is the last and has no break (next == end), the break goes before the
      // new content at the line end. Otherwise the content and a break are inserted where the next
      // line starts.
      if (h->line.next == h->line.end) return {h->line.end, 0, std::string(eol) + content};
      return {h->line.next, 0, content + std::string(eol)};
    }
  }
  // With none of the words found, or an empty list, the line goes at the top.
  return {0, 0, content + std::string(eol)};
}

// --- INPUT statements ---

bool isWordKind(TokenKind k) {
  return k == TokenKind::Identifier || k == TokenKind::Function || k == TokenKind::DataName ||
         k == TokenKind::Keyword;
}

struct AbsSpan {
  std::size_t start, length;
  TokenKind kind;
};

// Offsets are made absolute and comment spans are dropped, so a commented-out INPUT is never
// found.
std::vector<AbsSpan> codeSpans(std::string_view text) {
  std::vector<AbsSpan> out;
  classifyText(text, [&](int, std::size_t start, std::string_view, const std::vector<TokenSpan>& spans) {
    for (const auto& s : spans)
      if (s.kind != TokenKind::Comment)
        out.push_back({start + static_cast<std::size_t>(s.start), static_cast<std::size_t>(s.length), s.kind});
  });
  return out;
}

int intArgument(std::string_view arg) {
  double v = 0;
  // A non-number, an infinite value or one beyond ±2e9 gives 0, which keeps the cast within int
  // range. Fractions are truncated toward zero.
  if (!parseFormulaNumber(trimView(arg), v) || !std::isfinite(v) || std::fabs(v) > 2e9) return 0;
  return static_cast<int>(v);
}

// Matches the tokens i to i+3 as NAME, ":=", INPUT and "(".
std::optional<InputStatement> inputAt(std::string_view text, const std::vector<AbsSpan>& spans, std::size_t i) {
  if (i + 3 >= spans.size()) return std::nullopt;
  const AbsSpan &w = spans[i], &op = spans[i + 1], &fn = spans[i + 2], &open = spans[i + 3];
  auto str = [&](const AbsSpan& s) { return text.substr(s.start, s.length); };
  if (!isWordKind(w.kind) || op.kind != TokenKind::Operator || str(op) != ":=") return std::nullopt;
  if (fn.kind != TokenKind::Function || !equalsIgnoreCase(str(fn), "INPUT")) return std::nullopt;
  if (open.kind != TokenKind::Operator || str(open).front() != '(') return std::nullopt;
  // The previous token must end with ';' or with the three-byte sequence tested here; otherwise
  // the match lies inside a statement.
  if (i > 0) {  // only at the start of a statement
    std::string_view prev = trimView(str(spans[i - 1]));
    if (prev.empty() || (prev.back() != ';' && prev.substr(prev.size() >= 3 ? prev.size() - 3 : 0) != "\xEF\xBC\x9B"))
      return std::nullopt;
  }
  // The arguments up to the matching ')', cut at ',' outside quotes and brackets.
  std::vector<std::string_view> args;
  std::size_t argStart = open.start + 1, k = argStart;
  int depth = 1;
  bool quoted = false;
  // The arguments are scanned in the raw text after the '(', not in tokens. Quotes toggle, nested
  // brackets are counted, and only commas at depth 1 split.
  for (; k < text.size() && depth > 0; ++k) {
    char c = text[k];
    if (c == '\'') quoted = !quoted;
    if (quoted) continue;
    if (c == '(') ++depth;
    if (c == ')' && --depth == 0) break;
    if (c == ',' && depth == 1) {
      args.push_back(text.substr(argStart, k - argStart));
      argStart = k + 1;
    }
  }
  // Without a matching ')' before the text ends, there is no statement.
  if (depth != 0 || k >= text.size()) return std::nullopt;
  args.push_back(text.substr(argStart, k - argStart));
  // At least four arguments are needed. A fifth is the label, and any further ones are ignored.
  if (args.size() < 4) return std::nullopt;
  std::size_t end = k + 1, after = end;
  while (after < text.size() && (text[after] == ' ' || text[after] == '\t')) ++after;
  // The length covers a ';' after spaces or tabs, so a replacement swallows it; inputStatement
  // writes its own ';'.
  if (after < text.size() && text[after] == ';') end = after + 1;
  InputStatement st;
  st.name = std::string(str(w));
  st.offset = w.start;
  st.length = end - w.start;
  st.min = intArgument(args[0]);
  st.max = intArgument(args[1]);
  st.def = intArgument(args[2]);
  st.value = intArgument(args[3]);
  if (args.size() >= 5) st.label = std::string(trimView(args[4]));
  return st;
}

bool nameCharsAllowed(std::string_view name) {
  // The name must be non-empty, which checkInputParam tests first. Bytes of 0x80 and above are
  // accepted, so multi-byte characters are allowed.
  if (std::isdigit(static_cast<unsigned char>(name.front()))) return false;
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x80) continue;
    if (!(std::isalnum(u) || c == '_')) return false;
  }
  return true;
}

// --- the sample bars ---

struct SampleBar {
  double date, time, open, high, low, close, vol, amount;
};
// The fixed series that feedSampleBars gives a test run, one entry per bar.
constexpr SampleBar kSampleBars[] = {
    {20130326, 930, 22.59, 22.59, 22.08, 22.14, 55977300, 1248606080},
    {20130327, 930, 22.17, 22.67, 21.92, 22.15, 38599693, 859815744},
    {20130328, 930, 21.0, 21.0, 19.94, 20.02, 117504326, 2385878272},
    {20130329, 930, 20.02, 20.37, 19.64, 20.12, 56984842, 1139477760},
    {20130401, 930, 20.2, 20.6, 20.1, 20.39, 38554183, 786200256},
    {20130402, 930, 20.38, 20.9, 20.19, 20.44, 46305400, 952838144},
};

// "第" + n + "行发现错误:" of a failed run: the 1-based compiled line, or 0.
int failedRunLine(const std::string& message) {
  // The last mark counts. The digits just before it are read, and they must follow "第", which is
  // three bytes in UTF-8. Example: "…第12行发现错误:x" gives 12. No digits, or no 第 before them, gives
  // 0.
  std::size_t at = message.rfind("行发现错误:");
  if (at == std::string::npos) return 0;
  std::size_t d = at;
  while (d > 0 && std::isdigit(static_cast<unsigned char>(message[d - 1]))) --d;
  if (d == at || d < 3 || message.compare(d - 3, 3, "第") != 0) return 0;
  return std::stoi(message.substr(d, at - d));
}

// Each CR LF, lone CR or lone LF becomes CR LF, so "a\nb\rc" becomes "a\r\nb\r\nc".
std::string crlfText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      out += "\r\n";
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += c;
    }
  }
  return out;
}

// --- what the editor says of a failure ---

bool isNameByte(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  // '.', '@' and bytes of 0x80 and above count, so "@t1", dotted names and multi-byte names stay
  // whole words.
  return std::isalnum(u) || c == '_' || c == '.' || c == '@' || u >= 0x80;
}

// "第 n 行:括号不配匹", "第n行 函数:F 尚不支持!": the part after the statement number.
std::string withoutStatementNumber(const std::string& message) {
  // k starts at 3, the byte length of "第". Spaces and digits are skipped, and "行" must follow or
  // the message comes back unchanged. Example: "第 3 行:括号不配匹" gives "括号不配匹".
  if (message.rfind("第", 0) != 0) return message;
  std::size_t k = 3;
  while (k < message.size() && (message[k] == ' ' || std::isdigit(static_cast<unsigned char>(message[k])))) ++k;
  if (k == 3 || message.compare(k, 3, "行") != 0) return message;
  k += 3;
  if (k < message.size() && (message[k] == ':' || message[k] == ' ')) ++k;
  return message.substr(k);
}

// A run's message without the lines the run adds after it (instrument and
// file, then "第k行发现错误:" + the compiled line).
// A formula the text calls failing adds its own such lines first.
std::string runCause(const std::string& message) {
  std::string cause = message;
  // Each pass finds the last "\r\n第" before the last "行发现错误:" and cuts there, together with the
  // line before it when another CR LF precedes it. Up to eight passes remove the blocks that
  // nested formula failures add.
  for (int k = 0; k < 8; ++k) {
    const std::size_t at = cause.rfind("行发现错误:");
    const std::size_t mark = at == std::string::npos ? at : cause.rfind("\r\n第", at);
    if (mark == std::string::npos) break;
    const std::size_t line = mark > 0 ? cause.rfind("\r\n", mark - 1) : std::string::npos;
    cause.resize(line == std::string::npos ? mark : line);
  }
  return std::string(trimView(cause));
}

// The compiled lines' right-hand sides by target (lower case).
std::string rightSideOf(const std::vector<std::string>& compiled, const std::string& name) {
  // Returns the first line whose lower-cased target equals the name. Empty means none, and callers
  // then keep the name as it stands.
  for (const auto& line : compiled) {
    std::size_t p = line.find(":=");
    if (p != std::string::npos && toLowerAscii(line.substr(0, p)) == name) return line.substr(p + 2);
  }
  return {};
}

std::string readableExpression(const std::string& expr, const std::vector<std::string>& compiled, int depth);

// Every compiler temporary in `text` becomes the expression it stands for.
std::string expandTemporaries(const std::string& text, const std::vector<std::string>& compiled, int depth) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    // '@' starts a temporary only when no name byte precedes it. The name runs over letters,
    // digits and '_'. The depth limit of 16 ends the recursion through lines that refer to each
    // other.
    if (text[i] != '@' || (i > 0 && isNameByte(text[i - 1]))) {
      out += text[i++];
      continue;
    }
    std::size_t j = i + 1;
    while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_')) ++j;
    const std::string name = toLowerAscii(text.substr(i, j - i));
    const std::string rhs = depth < 16 ? rightSideOf(compiled, name) : std::string();
    // Brackets keep the precedence. With "@t1:=BIAO(a,*,b)", the text "@t1+1" becomes "(a*b)+1".
    out += rhs.empty() ? text.substr(i, j - i) : "(" + readableExpression(rhs, compiled, depth + 1) + ")";
    i = j;
  }
  return out;
}

// BIAO(a,op,b) as "a op b", temporaries expanded.
std::string readableExpression(const std::string& expr, const std::vector<std::string>& compiled, int depth) {
  std::string e(trimView(expr));
  if (!e.empty() && e.back() == ';') e.pop_back();
  // Only an expression that is a single BIAO call with exactly three top-level parts is rewritten.
  // The loop skips "BIAO(" and the final ')', and the middle part, the operator, is kept as
  // written.
  if (e.size() > 6 && toUpperAscii(e.substr(0, 5)) == "BIAO(" && e.back() == ')') {
    std::vector<std::string> parts;
    int level = 0;
    bool quoted = false;
    std::string cur;
    for (std::size_t k = 5; k + 1 < e.size(); ++k) {
      char c = e[k];
      if (c == '\'') quoted = !quoted;
      if (!quoted && c == '(') ++level;
      if (!quoted && c == ')') --level;
      if (!quoted && level == 0 && c == ',') {
        parts.push_back(cur);
        cur.clear();
      } else {
        cur += c;
      }
    }
    parts.push_back(cur);
    if (parts.size() == 3)
      return expandTemporaries(parts[0], compiled, depth) + parts[1] + expandTemporaries(parts[2], compiled, depth);
  }
  return expandTemporaries(e, compiled, depth);
}

// The name a cause blames ("函数:FOO 尚不支持!", "参数N:nosuch不存在!",
// "nosuch(close)中的变量未定义!", "不存在函数:nope !"), or empty.
std::string blamedName(const std::string& cause) {
  // Skips spaces, then takes ASCII name bytes, stopping at the first byte of 0x80 or above. So
  // "nosuch不存在" yields "nosuch".
  auto nameAt = [&](std::size_t from) {
    std::size_t a = from;
    while (a < cause.size() && cause[a] == ' ') ++a;
    std::size_t b = a;
    while (b < cause.size() && static_cast<unsigned char>(cause[b]) < 0x80 && isNameByte(cause[b])) ++b;
    return cause.substr(a, b - a);
  };
  // Example: "nosuch(close)中的变量未定义!" gives the text before the first '(', "nosuch".
  if (std::size_t p = cause.find("中的变量未定义"); p != std::string::npos) {
    std::size_t open = cause.find('(');
    if (open != std::string::npos && open < p) return nameAt(0).substr(0, open);
  }
  // Otherwise the name after the last ':' is taken; "函数:FOO 尚不支持!" gives "FOO". Temporaries and
  // numbers give empty, since they never appear in the typed text.
  std::size_t colon = cause.rfind(':');
  if (colon == std::string::npos) return {};
  std::string name = nameAt(colon + 1);
  return name.empty() || name.front() == '@' || std::isdigit(static_cast<unsigned char>(name.front())) ? std::string()
                                                                                                     : name;
}

// Where `name` (any case, a whole word, outside comments) first stands in [from, to).
std::size_t findName(std::string_view text, const std::vector<char>& comment, std::size_t from, std::size_t to,
                     const std::string& name) {
  if (name.empty()) return std::string_view::npos;
  const std::string upperName = toUpperAscii(name);
  // A match must differ in case only, and no name byte may follow it. No name byte may precede it
  // either, except at `from`, whose previous byte is not checked. Matches that start in a comment
  // are skipped. The mask must cover the text, and `to` must not exceed its size.
  for (std::size_t k = from; k + name.size() <= to; ++k) {
    if (comment[k] || (k > from && isNameByte(text[k - 1]))) continue;
    if (k + name.size() < text.size() && isNameByte(text[k + name.size()])) continue;
    if (toUpperAscii(text.substr(k, name.size())) == upperName) return k;
  }
  return std::string_view::npos;
}

// The statement as typed: comments out, each run of blanks and line breaks one space.
std::string statementAsTyped(std::string_view text, const std::vector<char>& comment, std::size_t from, std::size_t to) {
  // Blanks are bytes at or below a space. Leading and trailing runs vanish because a space is
  // added only before a following byte.
  std::string out;
  bool blank = false;
  for (std::size_t k = from; k < to && k < text.size(); ++k) {
    if (comment[k]) continue;
    if (static_cast<unsigned char>(text[k]) <= ' ') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += text[k];
  }
  constexpr std::size_t kLongest = 120;
  if (out.size() > kLongest) {
    std::size_t cut = kLongest;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out = out.substr(0, cut) + "…";
  }
  return out;
}

}  // namespace

std::string applyEdit(std::string_view text, const TextEdit& edit) {
  // Offset and length are clamped to the text, so an edit past the end appends to it.
  std::size_t offset = std::min(edit.offset, text.size());
  std::size_t length = std::min(edit.length, text.size() - offset);
  std::string out(text.substr(0, offset));
  out += edit.text;
  out += text.substr(offset + length);
  return out;
}

// --- header fields ---

HeaderFields readHeaderFields(std::string_view text) {
  HeaderFields f;
  const std::vector<char> mask = commentMask(text);  // once: this runs on every key press
  // A field whose line is missing keeps its default.
  if (auto h = findHeaderLine(text, "TECHNAME", mask)) f.name = headerValue(text, *h);
  if (auto h = findHeaderLine(text, "TECHTITLE", mask)) f.title = headerValue(text, *h);
  if (auto h = findHeaderLine(text, "DRAWK", mask)) f.drawk = holdsTrue(headerValue(text, *h));
  return f;
}

std::optional<TextEdit> nameLineEdit(std::string_view text, std::string_view name) {
  // The name is upper-cased. Returns nothing when the line already holds it, or when there is no
  // line and the name is empty. A new TECHNAME line goes at the top.
  std::string want = toUpperAscii(trimView(name));
  if (auto h = findHeaderLine(text, "TECHNAME")) {
    if (headerValue(text, *h) == want) return std::nullopt;
    return rewriteHeader(text, *h, "TECHNAME", want);
  }
  if (want.empty()) return std::nullopt;
  return insertHeader(text, {}, "TECHNAME:=" + want + ";");
}

std::optional<TextEdit> titleLineEdit(std::string_view text, std::string_view title) {
  std::string want(trimView(title));
  if (auto h = findHeaderLine(text, "TECHTITLE")) {
    if (headerValue(text, *h) == want) return std::nullopt;
    return rewriteHeader(text, *h, "TECHTITLE", want);
  }
  if (want.empty()) return std::nullopt;
  // A new title line goes after the TECHNAME line, or at the top without one.
  return insertHeader(text, {"TECHNAME"}, "TECHTITLE:=" + want + ";");
}

std::optional<TextEdit> drawkLineEdit(std::string_view text, bool drawk) {
  const char* value = drawk ? "TRUE" : "FALSE";
  if (auto h = findHeaderLine(text, "DRAWK")) {
    if (holdsTrue(headerValue(text, *h)) == drawk) return std::nullopt;
    return rewriteHeader(text, *h, "DRAWK", value);
  }
  if (!drawk) return std::nullopt;  // no line reads as unchecked already
  // A new DRAWK line goes after TECHTITLE, else after TECHNAME, else at the top.
  return insertHeader(text, {"TECHTITLE", "TECHNAME"}, std::string("DRAWK:=") + value + ";");
}

// --- parameters ---

std::string checkInputParam(const InputParam& p) {
  // The checks run in order, and the first failure's message is returned; an empty string means
  // the parameter passes.
  std::string_view name = trimView(p.name);
  if (name.empty()) return "请输入参数名！";
  if (!nameCharsAllowed(name)) return "参数名不合法！";
  if (p.max < p.min) return "最大值不能小于最小值！";
  if (p.def < p.min || p.def > p.max) return "缺省值必须在最小值与最大值之间！";
  return {};
}

std::string inputStatement(std::string_view name, int min, int max, int def, int value, std::string_view label) {
  // The name is upper-cased, and the label is appended as given: ("n",1,100,5,5,"") gives
  // "N:=INPUT(1,100,5,5);".
  std::string s = toUpperAscii(trimView(name)) + ":=INPUT(" + std::to_string(min) + "," + std::to_string(max) + "," +
                  std::to_string(def) + "," + std::to_string(value);
  if (!label.empty()) s += "," + std::string(label);
  return s + ");";
}

std::vector<InputStatement> findInputStatements(std::string_view text) {
  std::vector<InputStatement> out;
  std::vector<AbsSpan> spans = codeSpans(text);
  // Every token position is tried, so every match appears, in text order.
  for (std::size_t i = 0; i < spans.size(); ++i)
    if (auto st = inputAt(text, spans, i)) out.push_back(std::move(*st));
  return out;
}

TextEdit insertInputEdit(std::string_view text, const InputParam& p) {
  // The written value is the default. It replaces a statement of the same name, compared without
  // case, or is inserted at the top with the text's own line break.
  std::string line = inputStatement(p.name, p.min, p.max, p.def, p.def);
  for (const auto& st : findInputStatements(text))
    if (equalsIgnoreCase(st.name, trimView(p.name))) return {st.offset, st.length, line};
  return {0, 0, line + std::string(eolOf(text))};
}

std::optional<TextEdit> replaceInputEdit(std::string_view text, std::string_view name, int min, int max, int def,
                                         int value) {
  for (const auto& st : findInputStatements(text))
    if (equalsIgnoreCase(st.name, trimView(name)))
      return TextEdit{st.offset, st.length, inputStatement(name, min, max, def, value, st.label)};
  return std::nullopt;
}

std::string withParameterValues(std::string_view text, const std::vector<ParamValue>& params) {
  std::string out(text);
  // Each edit is found in the text as changed by the earlier ones, because replacements shift
  // offsets. Names without a statement are skipped.
  for (const auto& p : params)
    if (auto e = replaceInputEdit(out, p.name, p.min, p.max, p.def, p.value)) out = applyEdit(out, *e);
  return out;
}

std::vector<ParamValue> parameterValues(const TGS& gs) {
  std::vector<ParamValue> out;
  // Parameter slots without a name are skipped.
  for (const Param& p : gs.ParamStr)
    if (!p.Name.empty()) out.push_back({p.Name, p.min1, p.max1, p.def1, p.val1});
  return out;
}

// --- 插入颜色, 大写, 转换 ---

std::string colourAttribute(int red, int green, int blue) {
  static const char* digits = "0123456789ABCDEF";
  std::string s = ",COLOR";
  // Blue, green and red are written in that order to give the COLOR + BBGGRR form, each clamped to
  // 0 to 255. (255,0,16) gives ",COLOR1000FF".
  for (int v : {blue, green, red}) {
    v = std::clamp(v, 0, 255);
    s += digits[v >> 4];
    s += digits[v & 15];
  }
  return s;
}

std::string upperCaseFormula(std::string_view text) {
  std::string out(text);
  // Only ASCII letters in the listed token kinds change. Comments and other kinds stay, and
  // offsets do not move, so the edit works in place.
  classifyText(text, [&](int, std::size_t start, std::string_view, const std::vector<TokenSpan>& spans) {
    for (const auto& s : spans) {
      switch (s.kind) {
        case TokenKind::Function: case TokenKind::DataName: case TokenKind::Keyword: case TokenKind::Identifier:
        case TokenKind::Number: case TokenKind::Delimited: case TokenKind::Operator:
          for (std::size_t k = start + s.start; k < start + s.start + s.length; ++k)
            if (out[k] >= 'a' && out[k] <= 'z') out[k] = static_cast<char>(out[k] - 'a' + 'A');
          break;
        default: break;
      }
    }
  });
  return out;
}

std::string convertCompiledText(std::string_view text) {
  std::string out;
  std::string_view eol = eolOf(text);
  bool first = true;
  forEachLine(text, [&](std::string_view line, std::size_t) {
    std::string s(line);
    // The part up to the first ')' loses "BIAO(", ')' and ',', and '|' and '&' become " or " and "
    // and ". The rest of the line is kept. "X:=BIAO(a,>,b);" becomes "X:=a>b;".
    if (s.find("BIAO(") != std::string::npos) {
      std::size_t close = s.find(')');
      std::string head = close == std::string::npos ? s : s.substr(0, close + 1);
      std::string kept = close == std::string::npos ? std::string() : s.substr(close + 1);
      head = replaceAll(head, "BIAO(", "");
      head = replaceAll(head, ")", "");
      head = replaceAll(head, ",", "");
      head = replaceAll(head, "|", " or ");
      head = replaceAll(head, "&", " and ");
      s = head + kept;
    }
    std::string_view t = trimView(s);
    bool separator = !t.empty() && t.find_first_not_of('=') == std::string_view::npos;
    // Non-empty lines without a final ';' get one, trimmed as well. Lines made only of '=' are
    // left as they are.
    if (!t.empty() && !separator && t.back() != ';') s = std::string(t) + ";";
    if (!first) out += eol;
    out += s;
    first = false;
  });
  return out;
}

// --- notes ---

std::vector<std::string> readNotes(std::string_view text) {
  std::vector<std::string> notes;
  forEachLine(text, [&](std::string_view line, std::size_t) {
    std::string_view t = trimView(line);
    // A note is a trimmed line of at least two bytes starting with '*'; a lone "*" is skipped.
    // Everything after the '*' is kept.
    if (t.size() >= 2 && t.front() == '*') notes.emplace_back(t.substr(1));
  });
  return notes;
}

std::string writeNotes(std::string_view text, std::string_view notes) {
  std::string_view eol = eolOf(text);
  std::string code;
  bool first = true;
  // Existing note lines are dropped first, and the code lines are rejoined with the text's line
  // break.
  forEachLine(text, [&](std::string_view line, std::size_t) {
    std::string_view t = trimView(line);
    if (t.size() >= 2 && t.front() == '*') return;
    if (!first) code += eol;
    code += line;
    first = false;
  });
  // The last statement must be ended, or the first note would be read as part of it.
  LexState st;
  std::vector<TokenSpan> scratch;
  std::size_t lastCodeEnd = std::string::npos;
  classifyText(code, [&](int, std::size_t start, std::string_view line, const std::vector<TokenSpan>& sp) {
    for (const auto& s : sp)
      if (s.kind != TokenKind::Comment) lastCodeEnd = start + s.start + s.length;
    scratch.clear();
    // Each line is classified again only to carry the lexer state from line to line; after the
    // loop, st is the state at the end of the code.
    st = classifyLine(line, st, scratch);  // the state at the end of this line
  });
  // A ';' goes right after the last non-comment token only when that state shows a statement still
  // open: mode 0, not at a statement start, skip 0. "A:=1" becomes "A:=1;".
  if (lastCodeEnd != std::string::npos && st.mode == 0 && !st.atStatementStart && st.skip == 0)
    code.insert(lastCodeEnd, ";");
  while (!code.empty() && (code.back() == '\r' || code.back() == '\n')) code.pop_back();
  std::string out = code;
  forEachLine(notes, [&](std::string_view line, std::size_t) {
    std::string_view t = trimView(line);
    if (t.empty()) return;
    if (!out.empty()) out += eol;
    out += '*';
    // Each ';' in a note is replaced by the three-byte sequence shown, so no ASCII ';' is written
    // into a note line.
    out += replaceAll(std::string(t), ";", "\xEF\xBC\x9B");
  });
  return out;
}

// --- statements ---

SourceLocation locateStatement(std::string_view text, int statement) {
  SourceLocation loc;
  if (statement < 1) return loc;
  std::vector<std::size_t> separatorEnds;
  std::vector<char> comment(text.size(), 0);
  // Separators are ';' bytes outside comments, and the three-byte sequence inside operator tokens.
  // Statement n runs from the end of separator n-1 to the end of separator n; the last runs to the
  // text end.
  classifyText(text, [&](int, std::size_t start, std::string_view line, const std::vector<TokenSpan>& spans) {
    for (const auto& s : spans) {
      std::size_t a = start + s.start, b = a + s.length;
      if (s.kind == TokenKind::Comment) {
        std::fill(comment.begin() + static_cast<std::ptrdiff_t>(a), comment.begin() + static_cast<std::ptrdiff_t>(b), 1);
        continue;
      }
      for (std::size_t k = a; k < b; ++k) {
        if (text[k] == ';') separatorEnds.push_back(k + 1);
        else if (s.kind == TokenKind::Operator && text.substr(k, 3) == "\xEF\xBC\x9B") separatorEnds.push_back(k + 3);
      }
    }
    (void)line;
  });
  std::size_t from = 0;
  if (statement > 1) {
    // A statement number below 1 or beyond the separators gives the default location; statement 3,
    // for example, needs at least two separators.
    if (static_cast<std::size_t>(statement - 2) >= separatorEnds.size()) return loc;
    from = separatorEnds[statement - 2];
  }
  std::size_t end = static_cast<std::size_t>(statement - 1) < separatorEnds.size() ? separatorEnds[statement - 1]
                                                                                   : text.size();
  std::size_t at = from;
  while (at < end && (comment[at] || static_cast<unsigned char>(text[at]) <= ' ')) ++at;
  if (at >= end) at = from;
  loc.statement = statement;
  loc.offset = at;
  loc.endOffset = end;
  std::size_t lineStart = 0;
  for (std::size_t k = 0; k < at; ++k) {
    // CR LF, LF and a lone CR each count as one break. column counts bytes, and charColumn counts
    // UTF-8 lead bytes, that is, characters.
    if (text[k] == '\n' || (text[k] == '\r' && (k + 1 >= text.size() || text[k + 1] != '\n'))) {
      ++loc.line;
      lineStart = k + 1;
    }
  }
  loc.column = static_cast<int>(at - lineStart);
  for (std::size_t k = lineStart; k < at; ++k)
    if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) ++loc.charColumn;
  return loc;
}

// --- 测试公式 ---

void feedSampleBars(TGS& gs) {
  constexpr int n = static_cast<int>(std::size(kSampleBars));
  std::array<double, n> col{};
  auto feed = [&](const char* name, double SampleBar::*field) {
    // Each field is copied into one buffer, which is passed to AddAll under the series name.
    for (int i = 0; i < n; ++i) col[i] = kSampleBars[i].*field;
    gs.AddAll(name, col.data(), n);
  };
  feed("date", &SampleBar::date);
  feed("time", &SampleBar::time);
  feed("open", &SampleBar::open);
  feed("high", &SampleBar::high);
  feed("low", &SampleBar::low);
  feed("close", &SampleBar::close);
  feed("vol", &SampleBar::vol);
  feed("amount", &SampleBar::amount);
  // Fixed sample information: the capital figures (elements 1 and 7, in
  // hundredths) and a quote and index breadth that fit the last bar.
  auto finance = std::make_shared<TInfoRecord>();
  // Elements 1 to 64 are first set to their own index, and the named ones are then overwritten.
  for (int i = 1; i <= 64; ++i) finance->value[i] = static_cast<float>(i);
  finance->value[1] = 1.0e11f;  // total capital 1,000,000,000
  finance->value[7] = 8.0e10f;  // capital 800,000,000
  auto quote = std::make_shared<TInfoRecord>();
  const SampleBar& last = kSampleBars[n - 1];
  // Quote element 1 is the previous bar's close, and elements 2 to 7 are the last bar's open,
  // high, low, close, vol and amount; from 8 on each holds its index.
  const float quoteValues[] = {0, static_cast<float>(kSampleBars[n - 2].close), static_cast<float>(last.open),
                               static_cast<float>(last.high), static_cast<float>(last.low),
                               static_cast<float>(last.close), static_cast<float>(last.vol),
                               static_cast<float>(last.amount)};
  for (int i = 1; i <= 64; ++i) quote->value[i] = i < 8 ? quoteValues[i] : static_cast<float>(i);
  auto index = std::make_shared<TIndex>();
  *index = {1.2e11f, 612, 388, 2236.3f, 2251.7f, 2224.0f, 2240.1f, 9.8e7f};
  auto info = std::make_shared<TStockInfo>();
  info->FMARK = 1;
  gs.FFINANCE = finance;
  gs.FDYNAINFO = quote;
  gs.FIndex = index;
  gs.FStockInfo = info;
}

FormulaTestResult testFormula(std::string_view text) {
  FormulaTestResult r;
  // The length is counted in UTF-16 units.
  r.textLength = utf8ToUtf16(text).size();
  std::string source(text);
  CompileTrace trace;
  std::string stripped;
  std::vector<CompiledLine> lines;
  bool compiled = false;
  if (source.empty()) {
    r.message = "程序长度不能为空!";
  } else {
    // The same steps as installing a pane's program: comments off with the
    // line breaks still in place, then the compiler.
    std::vector<std::string> src;
    // Breaks become CR LF before GetModalStr, and the result is split into the per-line statements
    // that Compile rewrites.
    stripped = GetModalStr(crlfText(source));
    for (std::string_view line : splitLines(stripped)) src.emplace_back(line);
    FormulaCompiler compiler(builtinFunctions());
    compiled = compiler.Compile(src, lines, r.message, &trace);
    r.compiled = CompiledTexts(lines);
    // A failedStatement of 0 yields an invalid location, because locateStatement rejects numbers
    // below 1.
    if (!compiled) r.where = locateStatement(text, trace.failedStatement);
  }
  if (compiled) {
    // Installed as SetProgText installs it, without compiling a second time.
    TGS gs;
    feedSampleBars(gs);
    gs.pgs = source;
    gs.Clear();
    gs.pg = std::move(stripped);
    gs.SetProgram(std::move(lines));
    r.ok = gs.Run();
    r.outputCount = static_cast<int>(gs.LineName.size());
    if (!r.ok) {
      r.message = gs.FErrorString;
      // The run names a 1-based compiled line, and k indexes trace.statementOfLine to find the
      // statement it came from.
      r.compiledLine = failedRunLine(r.message);
      int k = r.compiledLine - 1;
      if (k >= 0 && k < static_cast<int>(trace.statementOfLine.size()))
        r.where = locateStatement(text, trace.statementOfLine[k]);
      // Some run messages name the failing expression instead of a line
      // ("nosuch(close)中的变量未定义!"): the first compiled line holding it.
      const std::size_t cut = r.message.find("中的");
      // This fallback runs only when no location was found: the upper-cased text before "中的" is
      // searched in the compiled lines.
      if (!r.where.valid() && cut != std::string::npos && cut > 0) {
        const std::string key = toUpperAscii(std::string_view(r.message).substr(0, cut));
        for (std::size_t i = 0; i < r.compiled.size() && i < trace.statementOfLine.size(); ++i)
          if (toUpperAscii(r.compiled[i]).find(key) != std::string::npos) {
            r.where = locateStatement(text, trace.statementOfLine[i]);
            break;
          }
      }
    }
  }
  if (!r.ok) {
    // Said in the user's terms: the line and column of the text as typed and
    // the statement itself, never a compiled line or a compiler temporary.
    std::string cause = compiled ? runCause(r.message) : withoutStatementNumber(trace.cause.empty() ? r.message : trace.cause);
    if (compiled) cause = expandTemporaries(cause, r.compiled, 0);
    if (cause.empty()) cause = "该语句无法计算，请检查其中的名称和参数!";
    if (r.where.valid()) {
      const std::vector<char> comment = commentMask(text);
      // The caret goes to the blamed name inside the statement when it is found there, otherwise
      // to the statement's start.
      std::size_t at = findName(text, comment, r.where.offset, r.where.endOffset, blamedName(cause));
      if (at == std::string_view::npos) at = r.where.offset;
      std::size_t lineStart = 0;
      // Line and column are 1-based, and the column counts characters, not bytes.
      r.line = 1;
      for (std::size_t k = 0; k < at; ++k)
        if (text[k] == '\n' || (text[k] == '\r' && (k + 1 >= text.size() || text[k + 1] != '\n'))) {
          ++r.line;
          lineStart = k + 1;
        }
      r.column = 1;
      for (std::size_t k = lineStart; k < at; ++k)
        if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) ++r.column;
      r.shown = "第" + std::to_string(r.line) + "行第" + std::to_string(r.column) + "列: " +
                statementAsTyped(text, comment, r.where.offset, r.where.endOffset) + "\r\n" + cause;
    } else {
      r.shown = cause;
    }
  }
  const char* sep = "===============";
  // On success the report is the summary, a separator and the compiled lines. On failure it is the
  // compiled lines, then the shown message between separators, then "测试错误".
  if (r.ok) {
    r.report = "测试通过! 代码长度:" + std::to_string(r.textLength) + ",输出线个数:" + std::to_string(r.outputCount) +
               "\r\n" + sep;
    for (const auto& l : r.compiled) r.report += "\r\n" + l;
  } else {
    for (const auto& l : r.compiled) r.report += l + "\r\n";
    r.report += std::string(sep) + "\r\n" + r.shown + "\r\n" + sep + "\r\n" + "测试错误";
  }
  return r;
}

// --- small things ---

std::string caretText(int line, int column) { return std::to_string(line) + "行," + std::to_string(column) + "列"; }

std::string decodeEditorTextFile(std::string_view bytes) {
  std::size_t bom = 0;
  // A byte order mark, or a detected encoding other than GBK, is left to decodeText. Otherwise
  // each lead byte is checked against the UTF-8 ranges, and each continuation byte must be
  // 10xxxxxx.
  if (detectBom(bytes, &bom) != TextEncoding::Gbk || bom > 0) return decodeText(bytes);
  // Without a mark: UTF-8 when every byte sequence is well-formed UTF-8, else GBK.
  std::size_t i = 0, n = bytes.size();
  bool utf8 = true;
  while (i < n && utf8) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    std::size_t extra = 0;
    if (c < 0x80) extra = 0;
    else if (c >= 0xC2 && c <= 0xDF) extra = 1;
    else if ((c & 0xF0) == 0xE0) extra = 2;
    else if (c >= 0xF0 && c <= 0xF4) extra = 3;
    else utf8 = false;
    // A sequence that would run past the end of the bytes means the text is not UTF-8.
    if (utf8 && i + extra >= n && extra > 0) utf8 = false;
    for (std::size_t k = 1; k <= extra && utf8; ++k) utf8 = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
    i += 1 + extra;
  }
  return utf8 ? std::string(bytes) : gbkToUtf8(bytes);
}

}  // namespace corvane

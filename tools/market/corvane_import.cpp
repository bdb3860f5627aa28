// corvane-import: converts the quote files of a TDX installation into bar files.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "common/paths.h"
#include "market/tdx.h"
#include "toolargs.h"

namespace {

using namespace corvane;

constexpr const char* kTool = "corvane-import";

constexpr const char* kHelp = R"(Usage:
  corvane-import --tdx DIR --kind day|min [--codes "IF,RB"] [--home DIR]

Converts the quote files of a TDX installation into the system's bar files:
  day  DIR/Vipdoc/ds/lday/**/*.day    -> HOME/daydata/CODE.txt
  min  DIR/Vipdoc/ds/minline/**/*.lc1 -> HOME/mindata/CODE.txt
CODE is taken from the file name (47#IFL8.day -> IFL8); an existing file is replaced.

  --codes LIST  convert only files whose name contains one of the comma-separated codes
                (letter case ignored; empty: every file)
  --home DIR    program directory (default: CORVANE_HOME or the program's own directory)
  --help        this text

Progress is a bar on a terminal and one line per file otherwise; an unreadable or truncated
file is reported on standard error and the others are still converted. Exit status: 0 when
every matching file was converted, 1 when some were not or no file was found, 2 for usage errors.
)";

// Renders each import progress callback. On a terminal it redraws a single bar line in place;
// otherwise it prints one line per file. barShown_ records whether the cursor is still on the bar
// line, so messages are made to start on a fresh line.
class ProgressView {
 public:
  explicit ProgressView(bool terminal) : terminal_(terminal) {}

  void show(const TdxProgress& p) {
    // position and maximum are zero-based, so they are shifted to a one-based count. For example,
    // position 4 and maximum 9 give 5/10 and fill 30*5/10 = 15 cells.
    const int done = p.position + 1, total = p.maximum + 1;
    // A read error or leftover trailing bytes are reported on standard error for the file, after
    // ending any bar line.
    if (!p.result.error.empty()) {
      clearBar();
      std::fprintf(stderr, "%s: %s\n", p.file.string().c_str(), p.result.error.c_str());
    } else if (p.result.trailingBytes) {
      clearBar();
      std::fprintf(stderr, "%s: 文件不完整：末尾 %zu 字节不足一条记录，已忽略\n", p.file.string().c_str(),
                   p.result.trailingBytes);
    }
    if (terminal_) {
      constexpr int kWidth = 30;
      const int filled = kWidth * done / total;
      std::printf("\r[%s%s] %d/%d %s", std::string(filled, '#').c_str(), std::string(kWidth - filled, ' ').c_str(),
                  done, total, p.file.filename().string().c_str());
      // Erases the rest of the line, so a shorter file name does not leave characters from the
      // previous one.
      std::printf("\033[K");
      barShown_ = true;
    } else {
      // Non-matching files are marked "(skipped)" and unconverted matching files "(failed)".
      std::printf("%d/%d %s%s\n", done, total, p.file.string().c_str(),
                  !p.matched ? " (skipped)" : p.result.converted ? "" : " (failed)");
    }
    if (!p.finalMessage.empty()) {
      clearBar();
      std::printf("%s\n", p.finalMessage.c_str());
    }
    // Flushing matters because the bar line has no newline and would otherwise stay buffered.
    std::fflush(stdout);
  }

 private:
  // Ends the bar line with a newline; it does nothing when no bar is on screen.
  void clearBar() {
    if (!barShown_) return;
    std::printf("\n");
    std::fflush(stdout);
    barShown_ = false;
  }
  bool terminal_;
  bool barShown_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  auto args = tools::parseArgs(argc, argv, {"tdx", "kind", "codes", "home"});
  if (args.help) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (!args.error.empty()) return tools::usageError(args.error, kTool);
  if (!args.plain.empty()) return tools::usageError("unexpected argument '" + args.plain[0] + "'", kTool);
  auto tdx = args.get("tdx");
  auto kind = args.get("kind");
  if (!tdx || !kind) return tools::usageError("--tdx and --kind are required", kTool);
  if (*kind != "day" && *kind != "min") return tools::usageError("--kind must be day or min", kTool);
  if (auto home = args.get("home")) setProgramDir(*home);

  TdxImportRequest request;
  request.tdxDir = *tdx;
  request.kind = *kind == "day" ? TdxKind::Day : TdxKind::Min;
  request.codes = args.get("codes").value_or("");
  // Output goes to daydata or mindata under the home, matching --kind.
  request.outDir = homePath(*kind == "day" ? "daydata" : "mindata");

  // The progress style follows whether standard output is a terminal.
  ProgressView view(isatty(STDOUT_FILENO));
  TdxImportCallbacks callbacks;
  callbacks.progress = [&](const TdxProgress& p) { view.show(p); };
  const TdxImportSummary s = RunTdxImport(request, callbacks);
  // Finding no source files at all is a failure; the message names the directory that was
  // searched.
  if (s.files == 0) {
    std::fprintf(stderr, "%s: no %s files under %s\n", kTool, *kind == "day" ? "*.day" : "*.lc1",
                 TdxSourceDir(request.tdxDir, request.kind).string().c_str());
    return 1;
  }
  std::fprintf(stderr, "%d files, %d matching, %d converted, %d failed -> %s\n", s.files, s.matched, s.converted,
               s.failed, request.outDir.string().c_str());
  // Any failed file makes the exit status 1, even when the others converted.
  return s.failed ? 1 : 0;
}

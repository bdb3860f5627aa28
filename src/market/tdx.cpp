/*
 * Converts TDX binary quote files, made of 32-byte little-endian records, into text bar files with
 * one CRLF-terminated line per record and one output file per source. The le helpers decode raw
 * fields, AppendTdxDayLine and AppendTdxMinLine format a record's date or date-time, and
 * appendNumbers adds the shared price and quantity columns. RunTdxImport lists the source files
 * breadth first and filters them by code. It hands each matching file to one ConversionWorker
 * thread while the calling thread keeps calling idle, then reports progress for that file before
 * starting the next one.
 */
#include "market/tdx.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "common/paths.h"
#include "common/text.h"
#include "market/barline.h"
#include "market/fixed4.h"

namespace corvane {
namespace fs = std::filesystem;
namespace {

std::uint32_t le32(const unsigned char* p) {
  // p[3] is widened to 32 bits before the shift by 24, because an unsigned char promotes to int
  // and a byte of 128 or more shifted that far would overflow a signed int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
// std::bit_cast reads the four assembled bytes as a float, so the result does not depend on the
// host's byte order.
float leFloat(const unsigned char* p) { return std::bit_cast<float>(le32(p)); }
std::int32_t leInt(const unsigned char* p) { return static_cast<std::int32_t>(le32(p)); }

// open, high, low, close, quantity 1, quantity 2 from offset 4.
void appendNumbers(std::string& out, const unsigned char* r) {
  // Offsets 4, 8, 12 and 16 hold the four prices as floats, and offsets 20 and 24 hold the two
  // quantities as 32-bit integers. Bytes 28 to 31 of the record are not read.
  for (int off = 4; off <= 16; off += 4) {
    out += ',';
    appendFixed4(out, leFloat(r + off));
  }
  out += ',';
  appendFixed4(out, static_cast<std::int64_t>(leInt(r + 20)));
  out += ',';
  appendFixed4(out, static_cast<std::int64_t>(leInt(r + 24)));
}

bool containsIgnoreCase(std::string_view text, std::string_view part) {
  return toLowerAscii(text).find(toLowerAscii(part)) != std::string::npos;
}

bool hasExtension(const fs::path& p, std::string_view extension) {
  const std::string name = p.filename().string();
  return name.size() >= extension.size() &&
         equalsIgnoreCase(std::string_view(name).substr(name.size() - extension.size()), extension);
}

// The converters' own check of the path they are given.
bool pathFitsKind(const fs::path& p, TdxKind kind) {
  const std::string s = p.string();
  // The test looks for these substrings anywhere in the full path, not only in the extension. A
  // ".day" name passes for Day through ".da", and Min needs ".lc5" or ".lc1".
  if (kind == TdxKind::Day) return containsIgnoreCase(s, ".da") || containsIgnoreCase(s, ".lc");
  return containsIgnoreCase(s, ".lc5") || containsIgnoreCase(s, ".lc1");
}

bool replaceFile(const fs::path& target, std::string_view bytes, std::string& error) {
  std::string reason;
  if (replaceFileBytes(target, bytes, &reason)) return true;
  error = "无法写入文件：" + target.string() + "（" + reason + "）";
  return false;
}

// One worker thread running conversions one at a time, handed over by the calling thread.
class ConversionWorker {
 public:
  // thread_ is declared last, so the worker starts only after the mutex, the condition variables
  // and the flags have been constructed.
  ConversionWorker() : thread_([this] { run(); }) {}
  ~ConversionWorker() {
    {
      std::lock_guard lock(mutex_);
      // stop_ is set under the lock, so the worker cannot miss it between checking its predicate
      // and starting to wait.
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  // Runs job on the worker and waits for it, calling idle() now and then meanwhile.
  TdxFileResult runAndWait(std::function<TdxFileResult()> job, const std::function<void()>& idle) {
    std::unique_lock lock(mutex_);
    job_ = std::move(job);
    result_.reset();
    wake_.notify_all();
    // The 20 ms timed wait lets idle run repeatedly during a long conversion. The lock is released
    // around idle so that the worker can store its result in the meantime.
    while (!result_) {
      if (idle) {
        lock.unlock();
        idle();
        lock.lock();
      }
      done_.wait_for(lock, std::chrono::milliseconds(20), [this] { return result_.has_value(); });
    }
    return *result_;
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || job_; });
      // A stop request ends the loop only when no job is pending, so a job handed over just before
      // stopping still runs.
      if (!job_) return;
      auto job = std::move(job_);
      job_ = nullptr;
      lock.unlock();
      TdxFileResult r;
      try {
        // An exception thrown by the job becomes the result's error, so runAndWait still receives
        // a result and stops waiting.
        r = job();
      } catch (const std::exception& e) {
        r.error = e.what();
      }
      lock.lock();
      result_ = std::move(r);
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::function<TdxFileResult()> job_;
  std::optional<TdxFileResult> result_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace

void AppendTdxDayLine(std::string& out, const unsigned char* r) {
  // The date is signed. A negative value is written as '-' followed by its magnitude, widened to
  // 64 bits so that negating INT32_MIN cannot overflow. For example, 20230915 is written
  // unchanged.
  const std::int32_t date = leInt(r);
  if (date < 0) {
    out += '-';
    appendPadded(out, -static_cast<std::int64_t>(date), 1);
  } else {
    appendPadded(out, date, 1);
  }
  appendNumbers(out, r);
}

void AppendTdxMinLine(std::string& out, const unsigned char* r) {
  const unsigned d = le16(r), m = le16(r + 2);
  // The packed date keeps the years after 2004 in d / 2048 and month * 100 + day in the remainder.
  // For example, d = 80787 gives 2043, month 9, day 15, and m = 570 minutes gives hour 9, minute
  // 30.
  appendPadded(out, d / 2048 + 2004, 4);
  appendPadded(out, (d % 2048) / 100, 2);
  appendPadded(out, (d % 2048) % 100, 2);
  out += ',';
  appendPadded(out, m / 60, 2);
  appendPadded(out, m % 60, 2);
  appendNumbers(out, r);
}

std::string TdxCodeFromFileName(std::string_view fileName) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Any of # , . : ; ends a piece, and the index running one past the end closes the last piece.
  // Blank and empty pieces are dropped.
  for (std::size_t i = 0; i <= fileName.size(); ++i) {
    if (i < fileName.size() && std::string_view("#,.:;").find(fileName[i]) == std::string_view::npos)
      continue;
    std::string_view part = fileName.substr(start, i - start);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    if (!part.empty()) parts.emplace_back(part);
    start = i + 1;
  }
  // For "47#IFL8.day" the pieces are 47, IFL8 and day, so the second piece is chosen. For
  // "IFL8.day" there are only two pieces, so the first is chosen.
  if (parts.size() > 2) return parts[1];
  if (parts.size() == 2) return parts[0];
  return {};
}

bool TdxFilterMatches(std::string_view filter, std::string_view fileStem) {
  bool anyItem = false;
  std::size_t start = 0;
  while (start <= filter.size()) {
    // std::min clamps npos to the filter's size, so the last item ends at the end of the filter
    // and start then passes the size, which ends the loop.
    const std::size_t comma = std::min(filter.find(',', start), filter.size());
    std::string_view item = filter.substr(start, comma - start);
    start = comma + 1;
    // Only commas separate items; leading blanks and "$" are dropped, and trailing
    // blanks too (a code never ends in one).
    while (!item.empty() && (item.front() == '$' || static_cast<unsigned char>(item.front()) <= ' '))
      item.remove_prefix(1);
    while (!item.empty() && static_cast<unsigned char>(item.back()) <= ' ') item.remove_suffix(1);
    // An empty item (a stray comma) would match every file: it is no item at all.
    if (item.empty()) continue;
    anyItem = true;
    if (containsIgnoreCase(fileStem, item)) return true;
  }
  // A filter with no non-empty item, such as "" or " , ,", matches every file.
  return !anyItem;
}

std::vector<fs::path> ListFilesBreadthFirst(const fs::path& dir, std::string_view extension) {
  std::vector<fs::path> files;
  std::deque<fs::path> pending{dir};
  while (!pending.empty()) {
    const fs::path current = pending.front();
    pending.pop_front();
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    // If a directory cannot be opened or read, listing stops there silently. Entries read before
    // the error are kept.
    for (fs::directory_iterator it(current, ec), end; !ec && it != end; it.increment(ec))
      entries.push_back(*it);
    // Sorting by file name makes the order of the listing independent of the order the filesystem
    // returns entries in.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    for (const auto& e : entries)
      if (e.is_regular_file(ec) && hasExtension(e.path(), extension)) files.push_back(e.path());
    for (const auto& e : entries)
      if (!e.is_symlink(ec) && e.is_directory(ec)) pending.push_back(e.path());
  }
  return files;
}

fs::path TdxSourceDir(const fs::path& tdxDir, TdxKind kind) {
  return resolveCi(tdxDir, kind == TdxKind::Day ? "Vipdoc/ds/lday" : "Vipdoc/ds/minline");
}

TdxFileResult ConvertTdxFile(const fs::path& source, TdxKind kind, const fs::path& outDir) {
  TdxFileResult result;
  std::error_code ec;
  if (!fs::is_regular_file(source, ec) || !pathFitsKind(source, kind)) {
    result.error = "不是可转换的通达信数据文件：" + source.string();
    return result;
  }
  // The buffers live as long as the converting thread: a fresh multi-megabyte block per
  // file would cost its page faults again for every file of an import.
  thread_local std::string bytes, out;
  std::string reason;
  if (!readFileBytes(source, bytes, &reason)) {
    result.error = "无法读取文件：" + source.string() + "（" + reason + "）";
    return result;
  }
  // A 100-byte file gives 3 records and 4 trailing bytes, and the trailing bytes are not
  // converted.
  result.records = bytes.size() / kTdxRecordSize;
  result.trailingBytes = bytes.size() % kTdxRecordSize;
  out.clear();
  // About 80 bytes are reserved per line, so the buffer rarely has to grow while it is filled.
  out.reserve(result.records * 80);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t i = 0; i < result.records; ++i) {
    if (kind == TdxKind::Day)
      AppendTdxDayLine(out, data + i * kTdxRecordSize);
    else
      AppendTdxMinLine(out, data + i * kTdxRecordSize);
    out += "\r\n";
  }
  // A failure to create the directory is not reported here. It shows up as the write error from
  // replaceFile.
  fs::create_directories(outDir, ec);
  // A source name without any separator yields an empty code, so the target becomes ".txt".
  const fs::path target = resolveCi(outDir, TdxCodeFromFileName(source.filename().string()) + ".txt");
  result.converted = replaceFile(target, out, result.error);
  return result;
}

TdxImportSummary RunTdxImport(const TdxImportRequest& request, const TdxImportCallbacks& callbacks) {
  TdxImportSummary summary;
  const auto files = ListFilesBreadthFirst(TdxSourceDir(request.tdxDir, request.kind),
                                           request.kind == TdxKind::Day ? ".day" : ".lc1");
  summary.files = static_cast<int>(files.size());
  if (files.empty()) return summary;
  // One worker thread serves the whole import. Its destructor stops and joins the thread when the
  // function returns.
  ConversionWorker worker;
  // Positions run from 0 to maximum, so the last file reports position == maximum.
  const int maximum = summary.files - 1;
  for (int i = 0; i < summary.files; ++i) {
    TdxProgress progress;
    progress.file = files[i];
    progress.position = i;
    progress.maximum = maximum;
    progress.matched = TdxFilterMatches(request.codes, files[i].stem().string());
    if (progress.matched) {
      ++summary.matched;
      progress.result = worker.runAndWait(
          [&] { return ConvertTdxFile(files[i], request.kind, request.outDir); }, callbacks.idle);
      ++(progress.result.converted ? summary.converted : summary.failed);
    }
    // The final message comes with the last listed file even when that file did not match the
    // filter.
    if (i == maximum) progress.finalMessage = std::string(kTdxDoneMessage);
    if (callbacks.progress) callbacks.progress(progress);
  }
  return summary;
}

}  // namespace corvane

/*
 * Answers one decoded request at a time for a connection's ServiceSession. handle dispatches on
 * cmd.index, and each command returns a ServiceReply made of the reply value and two flags; the
 * last flag asks the caller to close the connection. A successful login sets the session's user,
 * and resolve then uses that user to limit file access to the home's read-only data/sxf.db and to
 * the user's own kvtlog/<user>/Log.mt3 archive in the ServiceStore. An upload spans several
 * requests: the piece at start 0 opens a store upload on the session, each later piece must
 * continue at the offset already written, and eof commits it.
 */
#include "net/servicecore.h"

#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

#include "common/paths.h"
#include "net/neterror.h"
#include "net/remoteclient.h"
#include "net/sqlitestore.h"

namespace corvane::net {

namespace fs = std::filesystem;

namespace {

// Each download reply carries at most 1,048,576 bytes.
constexpr std::size_t kDownloadPieceSize = 1'048'576;
// Counted after the three-character prefix.
constexpr std::size_t kMaxNameLength = 20;  // after the prefix
constexpr std::size_t kMaxPasswordLength = 128;

namespace text {
constexpr const char* kNotLoggedIn = "请先登录!";
constexpr const char* kNoUser = "用户不存在!";
constexpr const char* kWrongPassword = "errPass,密码错误!";
constexpr const char* kWrongOldPassword = "原密码错误!";
constexpr const char* kTooManyFailures = "登录失败次数过多,连接已断开!";
constexpr const char* kNameTaken = "用户名已存在!";
constexpr const char* kBadName = "用户名只支持数字和字母组合,最多20位!";
constexpr const char* kBadPassword = "密码不能为空,最多128位!";
constexpr const char* kBadClientKey = "客户端版本不正确,请升级!";
constexpr const char* kBadRequest = "请求数据格式错误!";
constexpr const char* kUploadGap = "上传数据不连续!";
constexpr const char* kUploadTooLarge = "上传文件太大!";
constexpr const char* kStoreFailed = "服务器保存文件失败!";
constexpr const char* kAccountsFailed = "账户服务的数据库出错，请稍后重试或联系服务管理员。";
std::string accessDenied(const std::string& name) { return "无权访问文件[" + name + "]!"; }
std::string badFileName(const std::string& name) { return "错误的文件名[" + name + "]!"; }
std::string readOnly(const std::string& name) { return "文件[" + name + "]不允许上传!"; }
std::string unknownCommand(std::int64_t index) { return "未知的命令[" + std::to_string(index) + "]!"; }
}  // namespace text

// Case-insensitive, unlike validNewName, which needs the prefix exactly as kUserPrefix spells it.
bool startsWithPrefix(std::string_view name) {
  return name.size() >= 3 && equalsIgnoreCase(name.substr(0, 3), kUserPrefix);
}

// With a valid prefix, "abc123" after it passes; an empty rest, "a_b", or 21 characters fail. A
// name shorter than 3 characters simply compares unequal.
bool validNewName(std::string_view name) {
  if (name.substr(0, 3) != kUserPrefix) return false;
  const std::string_view rest = name.substr(3);
  if (rest.empty() || rest.size() > kMaxNameLength) return false;
  for (char c : rest)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

// Length is counted in bytes, not characters.
bool validPassword(std::string_view p) { return !p.empty() && p.size() <= kMaxPasswordLength; }

// Keeps empty parts: "a,,b" gives {"a","","b"}, "" gives {""}, and a trailing separator adds an
// empty last part.
std::vector<std::string> split(std::string_view s, std::string_view sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = s.find(sep, start);
    // When no separator is left, at is npos and substr takes the rest of the string.
    parts.emplace_back(s.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + sep.size();
  }
}

// Remote names use '\' or '/'; "." and empty steps are dropped. Absolute names,
// drive letters, ".." and control characters make the name invalid (empty result).
std::vector<std::string> normaliseRemote(const std::string& remote) {
  // An empty result means the name is refused. This also covers names made only of separators and
  // "." steps, such as "./".
  std::vector<std::string> steps;
  // Limited to 260 characters.
  if (remote.empty() || remote.size() > 260 || remote[0] == '/' || remote[0] == '\\') return {};
  for (unsigned char c : remote)
    if (c < 0x20 || c == ':') return {};
  std::string step;
  auto flush = [&] {
    // A ".." step anywhere makes the whole name invalid instead of climbing a level.
    if (step == "..") return false;
    if (!step.empty() && step != ".") steps.push_back(step);
    step.clear();
    return true;
  };
  for (char c : remote) {
    if (c == '/' || c == '\\') {
      if (!flush()) return {};
    } else {
      step += c;
    }
  }
  if (!flush()) return {};
  return steps;
}

}  // namespace

// Command refusals pass their text as data with an empty msg, while file and unknown-command
// refusals pass it as msg.
Value resultReply(bool ok, const std::string& msg, Value data) {
  Value reply;
  reply.set("__result.result", ok);
  reply.set("__result.msg", msg);
  reply.set("__result.data", std::move(data));
  return reply;
}

// A session that ends mid-upload drops the upload without commit.
ServiceSession::~ServiceSession() { abandonUpload(); }

void ServiceSession::abandonUpload() { upload.reset(); }

// Without an explicit store, the data goes to a SqliteStore under home.
ServiceCore::ServiceCore(fs::path home, PasswordHashLimits hashLimits, ServiceLimits limits)
    : ServiceCore(home, std::make_unique<SqliteStore>(home), hashLimits, limits) {}

ServiceCore::ServiceCore(fs::path home, std::unique_ptr<ServiceStore> store, PasswordHashLimits hashLimits,
                         ServiceLimits limits)
    : home_(std::move(home)), store_(std::move(store)), accounts_(*store_, hashLimits), limits_(limits) {}

// A non-empty refusal means refuse. data/sxf.db gets a path and is readable by any logged-in user,
// but it is refused for writing. The archive is matched against the session's user, ignoring case,
// and is the only writable name.
RemoteFile ServiceCore::resolve(const std::string& remote, const std::string& user, bool forWrite) const {
  RemoteFile file;
  if (user.empty()) {
    file.refusal = text::kNotLoggedIn;
    return file;
  }
  const auto steps = normaliseRemote(remote);
  if (steps.empty()) {
    file.refusal = text::badFileName(remote);
    return file;
  }
  // Matches, for example, "data\sxf.db" or "./DATA/sxf.db".
  if (steps.size() == 2 && equalsIgnoreCase(steps[0], "data") && equalsIgnoreCase(steps[1], "sxf.db")) {
    file.path = home_ / "data" / "sxf.db";
    if (forWrite) file.refusal = text::readOnly(remote);
    return file;
  }
  if (steps.size() == 3 && equalsIgnoreCase(steps[0], "kvtlog") && equalsIgnoreCase(steps[1], user) &&
      equalsIgnoreCase(steps[2], "Log.mt3")) {
    file.archiveOwner = user;
    file.writable = true;
    return file;
  }
  // Every other name is refused, including other users' logs.
  file.refusal = text::accessDenied(remote);
  return file;
}

ServiceReply ServiceCore::handle(ServiceSession& s, const Value& request) {
  // failure is cleared so it only ever holds this request's error.
  s.failure.clear();
  try {
    // A missing cmd.index reads as -1 and falls through to the unknown-command reply.
    const std::int64_t index = request.getInt("cmd.index", -1);
    switch (index) {
      case kCmdLogin: return login(s, request);
      // createAccount and changePassword do not use the session, so they work without a login.
      case kCmdCreateAccount: return createAccount(request);
      case kCmdChangePassword: return changePassword(request);
      case kCmdEventLogin: return eventLogin(s, request);
      case kCmdServiceInfo: return serviceInfo();
      case kCmdFileInfo: return fileInfo(s, request);
      case kCmdDownload: return download(s, request);
      case kCmdUpload: return upload(s, request);
      default: return {resultReply(false, text::unknownCommand(index)), false, false};
    }
  } catch (const std::exception& e) {
    // Storage trouble (disk, database): refuse this request, keep serving.
    s.abandonUpload();
    const std::int64_t index = request.getInt("cmd.index", -1);
    const bool files = index == kCmdDownload || index == kCmdUpload || index == kCmdFileInfo;
    s.failure = e.what();
    return {resultReply(false, files ? text::kStoreFailed : text::kAccountsFailed), false, false};
  }
}

// A request that cannot be decoded always closes the connection.
ServiceReply ServiceCore::undecodable(ServiceSession&, const std::string& message) {
  return {resultReply(false, message), false, true};
}

ServiceReply ServiceCore::checksumError(ServiceSession& s) {
  // Counts over the whole session and is never reset here; the reply that reaches
  // maxChecksumErrors also closes the link.
  const bool close = ++s.checksumErrors >= limits_.maxChecksumErrors;
  return {resultReply(false, msg::kBadChecksum), false, close};
}

// An empty name, a name over 64 bytes or a password over 1024 bytes counts as NoUser without
// calling verify. Success stores the name verify returns and resets the failure count. Failure
// logs the session out, drops its upload and counts the failure; with maxFailedLogins 5, the fifth
// failure closes the link.
std::string ServiceCore::checkLogin(ServiceSession& s, const std::string& name, const std::string& password,
                                    bool* close) {
  std::string stored;
  AccountStore::Check check = AccountStore::Check::NoUser;
  if (!name.empty() && name.size() <= 64 && password.size() <= 1024)
    check = accounts_.verify(name, password, &stored);
  if (check == AccountStore::Check::Ok) {
    s.user = stored;
    s.failedLogins = 0;
    return {};
  }
  s.user.clear();
  s.abandonUpload();
  *close = ++s.failedLogins >= limits_.maxFailedLogins;
  if (*close) return text::kTooManyFailures;
  return check == AccountStore::Check::NoUser ? text::kNoUser : text::kWrongPassword;
}

ServiceReply ServiceCore::login(ServiceSession& s, const Value& request) {
  const std::string data = request.getString("cmd.data");
  // Splits at the first comma: "u,p,q" gives name "u" and password "p,q". With no comma, the
  // password is empty.
  const std::size_t comma = data.find(',');
  bool close = false;
  const std::string refusal = comma == std::string::npos
                                  ? checkLogin(s, data, "", &close)
                                  : checkLogin(s, data.substr(0, comma), data.substr(comma + 1), &close);
  if (!refusal.empty()) return {resultReply(false, "", refusal), false, close};
  Value record;
  record.set("sname", s.user);
  // On success, data is a one-element array whose record holds the logged-in name.
  return {resultReply(true, "", Value::array({record})), false, false};
}

ServiceReply ServiceCore::createAccount(const Value& request) {
  const std::string data = request.getString("cmd.data");
  // name "," password ",[" qq "],[" phone "],[" email "],[" mac "],[" key "]"
  const std::size_t comma = data.find(',');
  // open is the first ",[" after the first comma, so a password containing ",[" breaks the
  // request. Empty data has no comma, so open is npos and back() is never reached.
  const std::size_t open = comma == std::string::npos ? comma : data.find(",[", comma);
  if (open == std::string::npos || data.back() != ']')
    return {resultReply(false, "", text::kBadRequest), false, false};
  // Strips the leading ",[" and the trailing "]". For "u,pw,[1],[2],[3],[4],[K]", comma=1 and
  // open=4, so the text split is "1],[2],[3],[4],[K".
  const auto items = split(std::string_view(data).substr(open + 2, data.size() - open - 3), "],[");
  if (items.size() != 5) return {resultReply(false, "", text::kBadRequest), false, false};
  // The client key is checked before the name and the password.
  if (items[4] != kClientKey) return {resultReply(false, "", text::kBadClientKey), false, false};
  NewAccount account{data.substr(0, comma), data.substr(comma + 1, open - comma - 1),
                     items[0], items[1], items[2], items[3]};
  if (!validNewName(account.name)) return {resultReply(false, "", text::kBadName), false, false};
  if (!validPassword(account.password)) return {resultReply(false, "", text::kBadPassword), false, false};
  // Any false from create is reported as a taken name.
  if (!accounts_.create(account)) return {resultReply(false, "", text::kNameTaken), false, false};
  return {resultReply(true, ""), false, false};
}

ServiceReply ServiceCore::changePassword(const Value& request) {
  // Expects exactly "name,old,new", so a comma in either password makes the request invalid.
  const auto parts = split(request.getString("cmd.data"), ",");
  if (parts.size() != 3) return {resultReply(false, "", text::kBadRequest), false, false};
  if (!validPassword(parts[2])) return {resultReply(false, "", text::kBadPassword), false, false};
  // Oversized fields are answered as a wrong old password, before any lookup.
  if (parts[0].size() > 64 || parts[1].size() > 1024) return {resultReply(false, "", text::kWrongOldPassword), false, false};
  if (!accounts_.findUser(parts[0])) return {resultReply(false, "", text::kNoUser), false, false};
  if (!accounts_.changePassword(parts[0], parts[1], parts[2]))
    return {resultReply(false, "", text::kWrongOldPassword), false, false};
  return {resultReply(true, ""), false, false};
}

ServiceReply ServiceCore::eventLogin(ServiceSession& s, const Value& request) {
  std::string name = request.getString("user.id");
  // A name without the prefix (in any case) that is not found as typed gets kUserPrefix put in
  // front of it.
  if (!startsWithPrefix(name) && !accounts_.findUser(name)) name = kUserPrefix + name;
  bool close = false;
  const std::string refusal = checkLogin(s, name, request.getString("user.paw"), &close);
  Value reply;
  // A different reply shape: requestID is echoed, result.code is 0 on success and 1 on refusal,
  // and the middle flag is set only here.
  reply.set("requestID", request.getString("requestID"));
  reply.set("result.code", refusal.empty() ? 0 : 1);
  reply.set("result.msg", refusal);
  return {reply, true, close};
}

ServiceReply ServiceCore::serviceInfo() const {
  Value data;
  std::error_code ec;
  // Without announceHome_ the home is an empty path and ec stays clear, so "" is sent. If
  // weakly_canonical fails, the unresolved home_ is sent.
  const fs::path home = announceHome_ ? fs::weakly_canonical(home_, ec) : fs::path();
  data.set("home", ec ? home_.string() : home.string());
  return {resultReply(true, "", std::move(data)), false, false};
}

ServiceReply ServiceCore::fileInfo(ServiceSession& s, const Value& request) {
  const std::string name = request.getString("fileName");
  const RemoteFile file = resolve(name, s.user, false);
  if (!file.refusal.empty()) return {resultReply(false, file.refusal), false, false};
  const bool withChecksum = request.getBool("cmd.checksum");
  Value reply = resultReply(true, "");
  if (!file.archiveOwner.empty()) {
    const auto info = store_->archiveInfo(file.archiveOwner, withChecksum);
    // An archive the store does not have reports size 0, and checksum 0 when one was asked for.
    reply.set("info.size", info ? info->size : std::int64_t{0});
    if (withChecksum) reply.set("info.checksum", static_cast<std::int64_t>(info ? info->checksum : 0));
    return {reply, false, false};
  }
  std::error_code ec;
  // A missing path, a path that is not a regular file, or an error gives size 0.
  const auto size = fs::is_regular_file(file.path, ec) ? fs::file_size(file.path, ec) : 0;
  reply.set("info.size", static_cast<std::int64_t>(ec ? 0 : size));
  if (withChecksum) reply.set("info.checksum", static_cast<std::int64_t>(fileChecksum(file.path)));
  return {reply, false, false};
}

namespace {
// Returns nullopt when the file cannot be opened or sized. A start outside [0, size] returns the
// total with no bytes. Otherwise it returns up to length bytes: for size 2.5 MiB, start 2 MiB and
// length 1 MiB, it returns 0.5 MiB.
std::optional<ArchivePiece> readFilePiece(const fs::path& path, std::int64_t start, std::size_t length) {
  std::ifstream in(path, std::ios::binary);
  std::error_code ec;
  const auto size = static_cast<std::int64_t>(fs::file_size(path, ec));
  if (!in || ec) return std::nullopt;
  ArchivePiece piece;
  piece.total = size;
  if (start < 0 || start > size) return piece;
  piece.bytes.assign(static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(length), size - start)), '\0');
  in.seekg(start);
  in.read(piece.bytes.data(), static_cast<std::streamsize>(piece.bytes.size()));
  // Trims to what was actually read, in case the read stops short.
  piece.bytes.resize(static_cast<std::size_t>(in.gcount()));
  return piece;
}
}  // namespace

ServiceReply ServiceCore::download(ServiceSession& s, const Value& request) {
  const std::string name = request.getString("fileName");
  const RemoteFile file = resolve(name, s.user, false);
  if (!file.refusal.empty()) return {resultReply(false, file.refusal), false, false};
  const std::int64_t start = request.getInt("start", -1);
  const auto piece = file.archiveOwner.empty()
                         ? readFilePiece(file.path, start, kDownloadPieceSize)
                         : store_->readArchive(file.archiveOwner, std::max<std::int64_t>(start, 0), kDownloadPieceSize);
  // Checked before start, so a missing or empty file reports as missing rather than as a bad
  // request.
  if (!piece || piece->total <= 0) return {resultReply(false, msg::remoteFileMissing(name)), false, false};
  // start equal to total is accepted and answers with empty data.
  if (start < 0 || start > piece->total) return {resultReply(false, text::kBadRequest), false, false};
  Value reply = resultReply(true, "");
  reply.set("start", start);
  reply.set("data", Value::binary(std::move(piece->bytes)));
  reply.set("fileSize", piece->total);
  return {reply, false, false};
}

ServiceReply ServiceCore::upload(ServiceSession& s, const Value& request) {
  const std::string name = request.getString("fileName");
  // A refused name also drops any upload already in progress.
  const RemoteFile file = resolve(name, s.user, true);
  if (!file.refusal.empty()) {
    s.abandonUpload();
    return {resultReply(false, file.refusal), false, false};
  }
  const std::int64_t start = request.getInt("start", -1);
  const Value* data = request.find("data");
  const std::string& bytes = data ? data->bytes() : std::string();
  const auto size = static_cast<std::int64_t>(bytes.size());
  auto refuse = [&](const std::string& why) {
    s.abandonUpload();
    return ServiceReply{resultReply(false, why), false, false};
  };
  // The declared size must equal the number of bytes carried; a missing size reads as -1 and
  // always fails.
  if (request.getInt("size", -1) != size) return refuse(text::kBadRequest);
  // A piece at 0 always starts over and discards earlier progress. Only archives pass resolve for
  // writing, so the owner is never empty here.
  if (start == 0) {
    s.abandonUpload();
    auto up = std::make_unique<ServiceSession::Upload>();
    up->owner = file.archiveOwner;
    up->out = store_->beginUpload(file.archiveOwner);
    s.upload = std::move(up);
  }
  // After 1 MiB pieces at 0 and 1048576, written is 2097152, and the next start must equal it. No
  // open upload or a different owner also counts as a gap.
  if (!s.upload || s.upload->owner != file.archiveOwner || s.upload->written != start)
    return refuse(text::kUploadGap);
  // The limit counts everything written so far plus this piece.
  if (s.upload->written + size > limits_.maxUploadBytes) return refuse(text::kUploadTooLarge);
  s.upload->out->write(bytes);
  s.upload->written += size;
  // Pieces without eof leave the upload open on the session for the next request.
  if (request.getBool("eof")) {
    s.upload->out->commit();
    s.upload.reset();
  }
  Value reply = resultReply(true, "");
  // Answers with the new written total, start plus this piece's size.
  reply.set("size", start + size);
  return {reply, false, false};
}

}  // namespace corvane::net

/*
 * Client of the account and file service. Account commands go through
 * TRemoteServerDIOCPImpl::Execute as one request and one reply. File transfers in
 * TDiocpFileOperator run through restartable, which repeats a whole transfer once on a new link
 * after the link breaks. Each request goes through send, which makes sure the login was sent on
 * the current link and keeps an upload on the link of its first piece. checkReply turns a refusal
 * into NetError.
 */
#include "net/remoteclient.h"

#include <cerrno>
#include <exception>
#include <fstream>
#include <system_error>

#include "common/paths.h"
#include "common/errortext.h"
#include "net/neterror.h"

namespace corvane::net {

namespace fs = std::filesystem;

namespace {
constexpr const char* kRemoteFailed = "远程操作失败!";
std::string incompleteDownload(const std::string& remote) { return "下载文件[" + remote + "]失败,数据不完整!"; }
// `ec`: the cause when known (else errno of the failed stream operation).
std::string localWriteFailed(const std::string& path, std::error_code ec = {}) {
  // errno is read only when no code was given. downloadOnce sets it to 0 before opening the file,
  // so a nonzero value comes from the failed stream call.
  if (!ec && errno != 0) ec = std::error_code(errno, std::generic_category());
  return fileWriteFailedText(path, ec);
}
}  // namespace

bool TRemoteServerDIOCPImpl::Execute(int pvCmdIndex, Value& vData) {
  Value request;
  request.set("cmd.index", pvCmdIndex);
  request.set("cmd.data", vData);
  const Value reply = conn_.request(request);
  const bool ok = reply.getBool("__result.result");
  const std::string message = reply.getString("__result.msg");
  // Throws only when a refusal carries text. A refusal without text returns false, with vData
  // replaced by the reply's data or by an empty Value.
  if (!ok && !message.empty()) throw NetError(message);
  const Value* data = reply.find("__result.data");
  vData = data ? *data : Value();
  return ok;
}

void checkReply(const Value& reply) {
  if (reply.getBool("__result.result")) return;
  const std::string message = reply.getString("__result.msg");
  // A refusal without any text gets the generic kRemoteFailed.
  throw NetError(message.empty() ? kRemoteFailed : message);
}

// Byte sum wrapping modulo 2^64, read in 64 KiB blocks, with the short last block counted through
// gcount. It is the same rule PgStore::saveArchive uses, so DownFile can compare the two.
std::uint64_t fileChecksum(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return 0;
  std::uint64_t sum = 0;
  char buf[65536];
  while (in) {
    in.read(buf, sizeof buf);
    for (std::streamsize i = 0; i < in.gcount(); ++i) sum += static_cast<unsigned char>(buf[i]);
  }
  return sum;
}

ServiceConnection& TDiocpFileOperator::channel() {
  if (!conn_) throw NetError(msg::kNoCoderSocket);
  return *conn_;
}

// Opens the channel, then sends the login only when one is set and the link's generation differs
// from the one last logged in on. Each reconnection gives a new generation, so the login is
// repeated there. The generation is recorded only after the service accepts the login.
void TDiocpFileOperator::ensureLogin() {
  ServiceConnection& c = channel();
  c.open();
  if (login_.empty() || loggedGeneration_ == c.generation()) return;
  Value request;
  request.set("cmd.index", static_cast<int>(kCmdLogin));
  request.set("cmd.data", login_);
  const Value reply = c.request(request);
  if (!reply.getBool("__result.result")) {
    std::string text = reply.getString("__result.msg");
    if (text.empty()) text = reply.getString("__result.data");
    throw NetError(text.empty() ? kRemoteFailed : text);
  }
  loggedGeneration_ = c.generation();
}

Value TDiocpFileOperator::send(const Value& request, std::uint64_t link) {
  const auto linkLost = [this] {
    channel().close();
    return transportError(std::make_error_code(std::errc::connection_reset), NetStage::Transfer);
  };
  // The service keeps an upload in the link it began on: a piece after the first
  // on another link would only be refused, so losing that link is a break.
  if (link != 0 && channel().peerClosed()) {
    // The link is closed before the throw, so restartable sees it closed and starts the transfer
    // over on a new one.
    channel().closeBroken();
    throw linkLost();
  }
  ensureLogin();
  const std::uint64_t used = channel().generation();
  // Example: the first upload piece went over generation 5, and ensureLogin has just reconnected,
  // giving 6, so the piece is not sent.
  if (link != 0 && used != link) throw linkLost();
  Value reply = channel().request(request);
  // The logged-in link broke right before the request, which then went over a
  // new one without a login: as good as a broken link.
  if ((!login_.empty() || link != 0) && channel().generation() != used) throw linkLost();
  checkReply(reply);
  return reply;
}

Value TDiocpFileOperator::fileRequest(int index, const std::string& remote, const std::string& catalog) {
  Value request;
  request.set("cmd.namespace", "fileaccess");
  request.set("cmd.index", index);
  request.set("fileName", remote);
  request.set("catalog", catalog);
  return request;
}

// Runs transfer, and if it throws NetError, runs it once more on a newly opened link. It rethrows
// instead when the link is still open (the service refused), or when the link was closed
// beforehand and no new one was ever made (nothing connected). If reopening fails, the first error
// is thrown rather than the connect error. A failure of the second run propagates.
template <class F>
auto TDiocpFileOperator::restartable(F&& transfer) -> decltype(transfer()) {
  if (!conn_) return transfer();
  ServiceConnection& c = *conn_;
  const bool wasOpen = c.isOpen();
  const std::uint64_t links = c.generation();
  try {
    return transfer();
  } catch (const NetError&) {
    // A link in use that is closed now broke (a refusal leaves it open). The
    // service keeps nothing of a cut-off transfer: it starts over on a new link.
    if (c.isOpen() || (!wasOpen && c.generation() == links)) throw;
    const std::exception_ptr first = std::current_exception();
    try {
      c.open();
    } catch (const NetError&) {
      std::rethrow_exception(first);
    }
  }
  return transfer();
}

RemoteFileInfo TDiocpFileOperator::readFileINfo(const std::string& remote, const std::string& catalog,
                                                bool checksum) {
  return restartable([&] { return fileInfoOnce(remote, catalog, checksum); });
}

void TDiocpFileOperator::DownFile(const std::string& remote, const fs::path& local, const std::string& catalog) {
  restartable([&] { downloadOnce(remote, local, catalog); });
}

std::int64_t TDiocpFileOperator::UploadFile(const std::string& remote, const fs::path& local,
                                            const std::string& catalog) {
  return restartable([&] { return uploadOnce(remote, local, catalog); });
}

RemoteFileInfo TDiocpFileOperator::fileInfoOnce(const std::string& remote, const std::string& catalog,
                                                bool checksum) {
  Value request = fileRequest(kCmdFileInfo, remote, catalog);
  request.set("cmd.checksum", checksum);
  const Value reply = send(request);
  RemoteFileInfo info;
  info.size = reply.getInt("info.size");
  info.checksum = static_cast<std::uint64_t>(reply.getInt("info.checksum"));
  return info;
}

void TDiocpFileOperator::downloadOnce(const std::string& remote, const fs::path& local,
                                      const std::string& catalog) {
  // Asks for the checksum first; a size of 0 or less counts as a missing remote file.
  const RemoteFileInfo info = fileInfoOnce(remote, catalog, true);
  if (info.size <= 0) throw NetError(msg::remoteFileMissing(remote));
  // A remote checksum of 0 never skips the download, because fileChecksum also gives 0 for an
  // unreadable local file.
  if (info.checksum != 0 && info.checksum == fileChecksum(local)) return;

  std::error_code ec;
  if (local.has_parent_path()) fs::create_directories(local.parent_path(), ec);
  // Data goes to local + ".part". local is replaced only by the rename after the last byte, and
  // the catch removes the part file on any failure.
  fs::path part = local;
  part += ".part";
  errno = 0;
  std::ofstream out(part, std::ios::binary | std::ios::trunc);
  if (!out) throw NetError(localWriteFailed(local.string()));
  std::int64_t received = 0;
  try {
    // Each request starts at the byte count received so far. Example: fileSize 10 with replies of
    // 4, 4 and 2 bytes reaches 10 and ends the loop. An empty reply, a missing fileSize (-1) or
    // more than 10 bytes throws incompleteDownload.
    for (;;) {
      Value request = fileRequest(kCmdDownload, remote, catalog);
      request.set("start", received);
      const Value reply = send(request);
      const std::int64_t total = reply.getInt("fileSize", -1);
      const Value* data = reply.find("data");
      const std::string& bytes = data ? data->bytes() : std::string();
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      received += static_cast<std::int64_t>(bytes.size());
      if (!out) throw NetError(localWriteFailed(local.string()));
      if (received == total) break;
      if (bytes.empty() || total < 0 || received > total) throw NetError(incompleteDownload(remote));
    }
    out.close();
    if (!out) throw NetError(localWriteFailed(local.string()));
    fs::rename(part, local, ec);
    if (ec) throw NetError(localWriteFailed(local.string(), ec));
  } catch (...) {
    out.close();
    fs::remove(part, ec);
    throw;
  }
}

std::int64_t TDiocpFileOperator::uploadOnce(const std::string& remote, const fs::path& local,
                                            const std::string& catalog) {
  std::ifstream in(local, std::ios::binary);
  std::error_code ec;
  if (!in || !fs::is_regular_file(local, ec)) throw NetError(msg::localFileMissing(local.string()));
  const std::int64_t size = static_cast<std::int64_t>(fs::file_size(local, ec));
  const std::string name = remote.empty() ? local.filename().string() : remote;
  // Example with 1,048,576-byte pieces: a 2,500,000-byte file goes as 1,048,576, 1,048,576 and
  // 402,848 bytes, with eof true only on the third. An empty file skips the loop and returns 0.
  std::string piece(kUploadPieceSize, '\0');
  std::int64_t position = 0;
  std::uint64_t link = 0;  // the link of the first piece
  while (position < size) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    const auto count = static_cast<std::int64_t>(in.gcount());
    // A file that ends before the size file_size reported throws rather than sending a short
    // piece.
    if (count <= 0) throw NetError(msg::localFileMissing(local.string()));
    Value request = fileRequest(kCmdUpload, name, catalog);
    request.set("start", position);
    request.set("data", Value::binary(piece.substr(0, static_cast<std::size_t>(count))));
    request.set("size", count);
    request.set("eof", position + count >= size);
    send(request, link);
    // After the first piece, link holds that piece's generation, so send throws when a later piece
    // would go over another link.
    link = channel().generation();
    position += count;
  }
  return size;
}

}  // namespace corvane::net

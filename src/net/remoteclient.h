// The client of the remote account and file service.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "net/connection.h"
#include "net/value.h"

namespace corvane::net {

// Prefix of the service's user names and the key every create-account request carries.
inline constexpr const char* kUserPrefix = "kvt";
inline constexpr const char* kClientKey = "CorvaneClient";  // 13 characters

// Command numbers.
enum Command : int {
  kCmdLogin = 3,
  kCmdCreateAccount = 9,
  kCmdChangePassword = 10,
  // Which home an in-process service serves (no login needed; "__result.data.home",
  // empty from a standalone service). Peers that do not know it refuse it as unknown.
  kCmdServiceInfo = 20,
  kCmdDownload = 201,
  kCmdUpload = 202,
  kCmdFileInfo = 203,
  kCmdEventLogin = 311,
};

// Account requests: one request, one reply on its own connection.
class TRemoteServerDIOCPImpl {
 public:
  void setHost(std::string host) { conn_.setHost(std::move(host)); }
  void setPort(int port) { conn_.setPort(port); }
  void open() { conn_.open(); }
  void close() { conn_.close(); }
  bool active() const { return conn_.isOpen(); }

  // Sends {"cmd.index": pvCmdIndex, "cmd.data": vData}. A false result with a
  // message raises NetError(message); otherwise vData := "__result.data" and the
  // result is returned (false: a refusal whose text is in vData).
  bool Execute(int pvCmdIndex, Value& vData);

  ServiceConnection& connection() { return conn_; }

 private:
  ServiceConnection conn_;
};

struct RemoteFileInfo {
  std::int64_t size = 0;
  std::uint64_t checksum = 0;
};

// Sum of all bytes of a file (0 when it cannot be read).
std::uint64_t fileChecksum(const std::filesystem::path& path);

inline constexpr std::size_t kUploadPieceSize = 1'048'576;

// File transfer over the file channel.
class TDiocpFileOperator {
 public:
  explicit TDiocpFileOperator(ServiceConnection* connection = nullptr) : conn_(connection) {}
  void setConnection(ServiceConnection* connection) { conn_ = connection; }
  ServiceConnection* connection() const { return conn_; }

  // The channel carries no identity of its own: the login request ("kvt" + name
  // + "," + password, as for command 3) is sent on it before the first transfer
  // and again after every reconnection. Empty: no login is sent.
  void setLogin(std::string loginText) { login_ = std::move(loginText); loggedGeneration_ = 0; }

  RemoteFileInfo readFileINfo(const std::string& remote, const std::string& catalog = {},
                              bool checksum = true);
  // Downloads unless the checksums agree. The local file is replaced only when
  // the whole file has arrived.
  void DownFile(const std::string& remote, const std::filesystem::path& local,
                const std::string& catalog = {});
  // Returns the file size; an empty file sends nothing.
  std::int64_t UploadFile(const std::string& remote, const std::filesystem::path& local,
                          const std::string& catalog = {});
  // Each of the three starts over once on a new link when its link breaks in the
  // middle (the service went away; another host of the list may answer).

 private:
  template <class F>
  auto restartable(F&& transfer) -> decltype(transfer());
  RemoteFileInfo fileInfoOnce(const std::string& remote, const std::string& catalog, bool checksum);
  void downloadOnce(const std::string& remote, const std::filesystem::path& local, const std::string& catalog);
  std::int64_t uploadOnce(const std::string& remote, const std::filesystem::path& local, const std::string& catalog);
  ServiceConnection& channel();
  void ensureLogin();
  Value fileRequest(int index, const std::string& remote, const std::string& catalog);
  // `link`: not 0, the request must go over that link (see ServiceConnection::generation).
  Value send(const Value& request, std::uint64_t link = 0);
  ServiceConnection* conn_;
  std::string login_;
  std::uint64_t loggedGeneration_ = 0;
};

// Result check shared by file replies: false with a message raises it.
void checkReply(const Value& reply);

}  // namespace corvane::net

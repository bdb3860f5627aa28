// Errors of the remote service layer. Like the rest of the client they carry the
// text the window shows.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

namespace corvane::net {

class NetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  // `detail`: the technical cause (system error text, address) for logs; the
  // window shows what() only.
  NetError(const std::string& text, const std::string& detail)
      : std::runtime_error(text), detail_(std::make_shared<const std::string>(detail)) {}
  std::string detail() const { return detail_ ? *detail_ : std::string(); }

 private:
  std::shared_ptr<const std::string> detail_;
};

// A peer broke the wire format (bad tag, oversize frame, undecodable payload).
// The connection cannot be trusted any more.
class ProtocolError : public NetError {
 public:
  using NetError::NetError;
};

// The link was made, but its encryption refused it: the server's certificate
// failed its check, the handshake failed, or a plain link is not allowed there.
class TlsError : public NetError {
 public:
  using NetError::NetError;
};

// The system's texts for wire failures.
namespace msg {
inline constexpr const char* kBadHeader = "错误的包头数据,断开与服务器的连接";
inline constexpr const char* kBadLength = "错误的数据,断开与服务器的连接";
inline constexpr const char* kBadChecksum = "错误的数据包，校验失败!";
inline constexpr const char* kBadCompression = "错误的数据,解压失败!";
inline constexpr const char* kBadMessage = "错误的数据,无法解析的消息!";
inline constexpr const char* kNoCoderSocket = "缺少CoderSocket操作接口!";
// Formats: "%s" takes a file name or path, "%d" the frame limit.
std::string payloadTooLarge();
std::string remoteFileMissing(const std::string& remote);
std::string localFileMissing(const std::string& path);
// Encrypted links; `endpoint` is "host:port".
std::string tlsUntrusted(const std::string& endpoint);      // not issued by the configured CA
std::string tlsNameMismatch(const std::string& endpoint);   // issued for another name or address
std::string tlsExpired(const std::string& endpoint);
std::string tlsPinChanged(const std::string& endpoint);     // another certificate than at the first link
std::string tlsHandshakeFailed(const std::string& endpoint);
std::string tlsPlainRefused(const std::string& endpoint);
std::string tlsCaFileUnreadable(const std::string& file);
}  // namespace msg

// What the user is told when a socket, a name look-up or a file operation fails:
// the one table from system and network error codes to the system's words.
// Each text says what happened and what to do; the code's own (English) text
// only goes into NetError::detail().
enum class NetStage {
  Connect,   // looking up and connecting to the service
  Transfer,  // sending a request or waiting for its reply
  Listen,    // the service binding its address
};
std::string transportErrorText(const std::error_code& ec, NetStage stage);
// A transport failure as the error the callers pass on.
NetError transportError(const std::error_code& ec, NetStage stage, const std::string& where = {});

}  // namespace corvane::net

// Errors of the remote service layer. Like the rest of the client they carry the
// text the window shows.
#pragma once

#include <stdexcept>
#include <string>

namespace corvane::net {

class NetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A peer broke the wire format (bad tag, oversize frame, undecodable payload).
// The connection cannot be trusted any more.
class ProtocolError : public NetError {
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
}  // namespace msg

}  // namespace corvane::net

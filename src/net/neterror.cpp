/*
 * Turns a failed std::error_code into the window's text according to the stage, and wraps it in a
 * NetError whose detail keeps the code's own message. asio's system-category codes are first
 * re-tagged as std::system_category so they compare equal to std::errc conditions, while asio's
 * own codes, such as end of stream or a failed look-up, are matched by identity. The msg functions
 * build the TLS refusal texts around an endpoint or a file name.
 */
#include "net/neterror.h"

#include <asio/error.hpp>

namespace corvane::net {

namespace {

constexpr const char* kCannotConnect = "无法连接账户服务，请检查网络或服务器设置后重试。";
constexpr const char* kHostUnknown = "找不到账户服务器，请检查 config.ini 或 IP.list 中的服务器地址后重试。";
constexpr const char* kConnectionLost = "与账户服务的连接已断开，请重试。";
constexpr const char* kNoAnswer = "账户服务长时间没有应答，请检查网络后重试。";
constexpr const char* kTransferFailed = "与账户服务通信失败，请检查网络后重试。";
constexpr const char* kPortTaken = "无法启动账户服务：端口已被其他程序占用，请关闭该程序或换一个端口后重试。";
constexpr const char* kPortDenied = "无法启动账户服务：没有使用该端口的权限，请换一个大于 1024 的端口后重试。";
constexpr const char* kNoSuchAddress = "无法启动账户服务：本机没有这个地址，请检查监听地址后重试。";
constexpr const char* kListenFailed = "无法启动账户服务，请检查网络设置后重试。";

// asio reports system errors in a category of its own that does not compare to
// the standard conditions: the same errno in the system category does.
std::error_code normalised(const std::error_code& ec) {
  // Only the category changes and the numeric value is kept, so a connection reset reported by
  // asio then matches std::errc::connection_reset.
  if (ec.category() == asio::error::get_system_category()) return {ec.value(), std::system_category()};
  return ec;
}

// System codes compare by their meaning (errno values from any category);
// asio's own (end of stream, name look-up) by identity.
bool oneOf(const std::error_code& ec, std::initializer_list<std::errc> conditions,
           std::initializer_list<std::error_code> codes = {}) {
  // Each condition is checked against the normalised code; the codes list is compared with ec
  // unchanged, since those codes live in asio's own categories.
  for (const auto c : conditions)
    if (normalised(ec) == c) return true;
  for (const auto& c : codes)
    if (ec == c) return true;
  return false;
}

bool lookupFailed(const std::error_code& ec) {
  // No conditions are given, so only asio's name-resolution codes count, and a refused or
  // unreachable host reads as not connecting rather than as unknown.
  return oneOf(ec, {}, {asio::error::host_not_found, asio::error::host_not_found_try_again, asio::error::no_data,
                        asio::error::no_recovery, asio::error::service_not_found});
}

bool linkLost(const std::error_code& ec) {
  return oneOf(ec,
               {std::errc::broken_pipe, std::errc::connection_reset, std::errc::connection_aborted,
                std::errc::not_connected, std::errc::bad_file_descriptor, std::errc::operation_canceled},
               {asio::error::eof, asio::error::shut_down});
}

}  // namespace

std::string transportErrorText(const std::error_code& ec, NetStage stage) {
  switch (stage) {
    case NetStage::Connect:
      return lookupFailed(ec) ? kHostUnknown : kCannotConnect;
    // A time-out is tested first, then a dropped link; anything else gives the generic transfer
    // text.
    case NetStage::Transfer:
      if (normalised(ec) == std::errc::timed_out) return kNoAnswer;
      if (linkLost(ec)) return kConnectionLost;
      return kTransferFailed;
    case NetStage::Listen:
      // Each of these binding errnos gets its own advice; any other gets the generic listen text.
      if (normalised(ec) == std::errc::address_in_use) return kPortTaken;
      if (normalised(ec) == std::errc::permission_denied) return kPortDenied;
      if (normalised(ec) == std::errc::address_not_available) return kNoSuchAddress;
      return kListenFailed;
  }
  // Reached only for a NetStage value outside the three listed, for example one cast from an
  // integer.
  return kTransferFailed;
}

namespace msg {
std::string tlsUntrusted(const std::string& endpoint) {
  return "账户服务器 " + endpoint +
         " 的证书不是由 config.ini 中 [TLS] CAFile 指定的证书机构签发的，连接已拒绝。请向运营方确认证书文件后重试。";
}
std::string tlsNameMismatch(const std::string& endpoint) {
  return "账户服务器 " + endpoint +
         " 的证书不是为这个地址签发的，连接已拒绝。请检查 IP.list 或 config.ini 中的服务器地址，或向运营方确认证书。";
}
std::string tlsExpired(const std::string& endpoint) {
  return "账户服务器 " + endpoint + " 的证书已过期或尚未生效，连接已拒绝。请检查本机的日期和时间，或联系运营方更新证书。";
}
std::string tlsPinChanged(const std::string& endpoint) {
  return "账户服务器 " + endpoint +
         " 的证书与第一次连接时记录的不同，可能有人冒充该服务器，连接已拒绝。如运营方确实更换了证书，"
         "请删除程序目录下 tls_pins.txt 中该服务器的一行后重试。";
}
std::string tlsHandshakeFailed(const std::string& endpoint) {
  return "无法与账户服务器 " + endpoint +
         " 建立加密连接，请稍后重试。如该服务器是未启用加密的旧版本，可在 config.ini 的 [TLS] 中设置 AllowPlain=1。";
}
std::string tlsPlainRefused(const std::string& endpoint) {
  return "不允许以不加密的方式连接远程账户服务器 " + endpoint +
         "。如该服务器是未启用加密的旧版本，请在 config.ini 的 [TLS] 中设置 AllowPlain=1。";
}
std::string tlsCaFileUnreadable(const std::string& file) {
  return "无法读取 config.ini 中 [TLS] CAFile 指定的证书文件[" + file + "]，请检查该文件后重试。";
}
}  // namespace msg

NetError transportError(const std::error_code& ec, NetStage stage, const std::string& where) {
  // Example: where "connect" gives a detail of "connect: " followed by the system's message; an
  // empty where leaves the message alone.
  return NetError(transportErrorText(ec, stage), (where.empty() ? "" : where + ": ") + ec.message());
}

}  // namespace corvane::net

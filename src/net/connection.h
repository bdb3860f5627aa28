// Blocking TCP connections with time-outs, plain or encrypted (TLS), and the
// reconnecting adapter every request channel of the client goes through.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/tls.h"
#include "net/value.h"

namespace corvane::net {

inline constexpr int kDefaultPort = 19995;
inline constexpr const char* kDefaultHost = "127.0.0.1";
inline constexpr std::chrono::milliseconds kDefaultReadTimeout{660'000};
inline constexpr std::chrono::milliseconds kDefaultConnectTimeout{10'000};

// One TCP stream, plain or encrypted; every operation fails with NetError (the
// transport's text) when it does not finish within its time-out.
class TcpStream {
 public:
  TcpStream();
  ~TcpStream();
  TcpStream(const TcpStream&) = delete;
  TcpStream& operator=(const TcpStream&) = delete;
  TcpStream(TcpStream&&) noexcept;
  TcpStream& operator=(TcpStream&&) noexcept;

  void connect(const std::string& host, int port, std::chrono::milliseconds timeout);  // plain
  // Encrypted as `security` says (see linkSecurity). The handshake is the first
  // exchange over the link: it gets `handshakeTimeout` (zero: `timeout`), as a
  // reply would. A refusal is a TlsError.
  void connect(const std::string& host, int port, std::chrono::milliseconds timeout, LinkSecurity security,
               const TlsClientOptions& options, std::chrono::milliseconds handshakeTimeout = {});
  bool isOpen() const;
  bool encrypted() const;
  // True when the peer has closed the link (or it broke) while nothing was asked;
  // looks without waiting and without taking data.
  bool peerClosed();
  void close();
  void writeAll(std::string_view bytes, std::chrono::milliseconds timeout);
  void readExact(char* out, std::size_t n, std::chrono::milliseconds timeout);
  // Reads what arrives until the peer closes (at most maxBytes; more is an error).
  std::string readToEnd(std::size_t maxBytes, std::chrono::milliseconds timeout);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The socket adapter with reconnection: connects before sending or receiving
// when not connected; any send or receive error closes the link and is passed on.
// Messages go framed and compressed; replies come back decoded.
class ServiceConnection {
 public:
  ServiceConnection() = default;
  ServiceConnection(std::string host, int port) : host_(std::move(host)), port_(port) {}

  void setHost(std::string host);
  void setPort(int port);
  // Further hosts of the same service (the rest of IP.list): when the current one
  // does not answer, opening tries them in turn and stays with the first that does.
  // A host whose link breaks in use goes to the end of the list: the next link
  // tries the others first.
  void setAlternateHosts(std::vector<std::string> hosts) { alternates_ = std::move(hosts); }
  const std::string& host() const { return host_; }
  int port() const { return port_; }
  void setReadTimeout(std::chrono::milliseconds t) { readTimeout_ = t; }
  void setConnectTimeout(std::chrono::milliseconds t) { connectTimeout_ = t; }
  // How links are encrypted and the server checked; the next link uses them.
  // Unset: loopback plain, other hosts encrypted but the server not checked.
  void setTls(TlsClientOptions options);
  const TlsClientOptions& tls() const { return tls_; }

  void open();  // connects when not connected
  void close();
  // Closes a link that broke in use; its host goes to the end of the list.
  void closeBroken();
  bool isOpen() const { return stream_.isOpen(); }
  bool encrypted() const { return stream_.encrypted(); }
  // The service has hung up this link (see TcpStream::peerClosed).
  bool peerClosed() { return stream_.peerClosed(); }
  // Counts established connections; a change means the peer lost its per-link state.
  std::uint64_t generation() const { return generation_; }

  void sendMessage(const Value& message);                 // compressed
  Value receiveMessage(bool compressed = true);
  Value request(const Value& message) {
    sendMessage(message);
    return receiveMessage();
  }
  // Lower level: a raw payload as one frame, and one raw payload back.
  void sendPayload(std::string_view payload);
  std::string receivePayload();

  // Called with every message before it is sent (diagnostics and tests).
  std::function<void(const Value&)> onSend;

 private:
  template <class F>
  auto guarded(F&& f) -> decltype(f());
  template <class F>
  void onLink(F&& f);
  void passOver();
  void connectTo(const std::string& host);
  std::string host_ = kDefaultHost;
  std::vector<std::string> alternates_;
  int port_ = kDefaultPort;
  std::chrono::milliseconds readTimeout_ = kDefaultReadTimeout;
  std::chrono::milliseconds connectTimeout_ = kDefaultConnectTimeout;
  TlsClientOptions tls_;
  TcpStream stream_;
  std::uint64_t generation_ = 0;
};

// True when something accepts TCP connections at host:port within the time-out.
bool canConnect(const std::string& host, int port, std::chrono::milliseconds timeout);

}  // namespace corvane::net

#include "net/connection.h"

#include <optional>

#include <asio.hpp>
#include <asio/ssl.hpp>

#include "net/codec.h"
#include "net/frame.h"
#include "net/neterror.h"
#include "net/tlsstream.h"

namespace corvane::net {

struct TcpStream::Impl {
  asio::io_context io;
  asio::ip::tcp::socket socket{io};
  // The encrypted layer over `socket`, while the link is encrypted.
  std::optional<tls::Stream> tls;
  std::shared_ptr<asio::ssl::context> tlsContext;
  std::string tlsCaFile;  // what tlsContext was made for
  // The last handshake failed on the certificate (or the CA file): plain text
  // must not be tried instead.
  bool certificateRefused = false;

  // Runs the started asynchronous operation until it completes (true) or time
  // runs out (false: the socket is closed and the operation ended).
  bool finishes(std::chrono::milliseconds timeout) {
    io.restart();
    io.run_for(timeout);
    if (io.stopped()) return true;
    asio::error_code ignored;
    socket.close(ignored);
    io.run();
    return false;
  }

  void run(std::chrono::milliseconds timeout, const asio::error_code& result, NetStage stage,
           const std::string& where = {}) {
    if (!finishes(timeout)) throw transportError(asio::error::timed_out, stage, where);
    if (result) throw transportError(result, stage, where);
  }

  // Calls f with the stream the bytes go through.
  template <class F>
  void withStream(F&& f) {
    if (tls) f(*tls);
    else f(socket);
  }

  void handshake(const std::string& host, int port, std::chrono::milliseconds timeout,
                 const TlsClientOptions& options);
};

void TcpStream::Impl::handshake(const std::string& host, int port, std::chrono::milliseconds timeout,
                                const TlsClientOptions& options) {
  certificateRefused = true;
  if (!tlsContext || tlsCaFile != options.caFile) {
    tlsContext = tls::clientContext(options);
    tlsCaFile = options.caFile;
  }
  certificateRefused = false;
  tls.emplace(socket, *tlsContext);
  tls::prepareClient(*tls, host, options);
  asio::error_code result;
  tls->async_handshake(asio::ssl::stream_base::client, [&](const asio::error_code& ec) { result = ec; });
  if (!finishes(timeout))
    throw TlsError(msg::tlsHandshakeFailed(endpointName(host, port)), endpointName(host, port) + ": timed out");
  if (result) {
    certificateRefused = tls::certificateRefused(result, *tls);
    throw tls::handshakeFailure(result, *tls, host, port);
  }
  certificateRefused = true;
  tls::checkPeer(*tls, host, port, options);
  certificateRefused = false;
}

TcpStream::TcpStream() : impl_(std::make_unique<Impl>()) {}
TcpStream::~TcpStream() = default;
TcpStream::TcpStream(TcpStream&&) noexcept = default;
TcpStream& TcpStream::operator=(TcpStream&&) noexcept = default;

bool TcpStream::isOpen() const { return impl_->socket.is_open(); }
bool TcpStream::encrypted() const { return isOpen() && impl_->tls.has_value(); }

// An encrypted link ends without a close_notify: the frames delimit themselves.
void TcpStream::close() {
  asio::error_code ignored;
  impl_->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  impl_->socket.close(ignored);
  impl_->tls.reset();
}

void TcpStream::connect(const std::string& host, int port, std::chrono::milliseconds timeout) {
  connect(host, port, timeout, LinkSecurity::Plain, {});
}

void TcpStream::connect(const std::string& host, int port, std::chrono::milliseconds timeout,
                        LinkSecurity security, const TlsClientOptions& options,
                        std::chrono::milliseconds handshakeTimeout) {
  close();
  const std::string where = host + ":" + std::to_string(port);
  if (security == LinkSecurity::Refused)
    throw TlsError(msg::tlsPlainRefused(endpointName(host, port)), where + ": plain links only to loopback");
  asio::error_code result;
  asio::ip::tcp::resolver resolver(impl_->io);
  asio::ip::tcp::resolver::results_type endpoints;
  resolver.async_resolve(host, std::to_string(port),
                         [&](const asio::error_code& ec, asio::ip::tcp::resolver::results_type r) {
                           result = ec;
                           endpoints = std::move(r);
                         });
  impl_->run(timeout, result, NetStage::Connect, where);
  asio::async_connect(impl_->socket, endpoints,
                      [&](const asio::error_code& ec, const asio::ip::tcp::endpoint&) { result = ec; });
  try {
    impl_->run(timeout, result, NetStage::Connect, where);
  } catch (...) {
    close();
    throw;
  }
  impl_->socket.set_option(asio::ip::tcp::no_delay(true), result);
  if (security == LinkSecurity::Plain) return;
  try {
    impl_->handshake(host, port, handshakeTimeout.count() > 0 ? handshakeTimeout : timeout, options);
  } catch (const TlsError&) {
    // Which server refused the handshake: one that does not speak TLS (it hangs
    // up on the greeting) may get plain text; a certificate that failed its check
    // never does.
    close();
    if (security != LinkSecurity::TlsOrPlain || impl_->certificateRefused) throw;
    connect(host, port, timeout, LinkSecurity::Plain, options);
  }
}

void TcpStream::writeAll(std::string_view bytes, std::chrono::milliseconds timeout) {
  asio::error_code result;
  impl_->withStream([&](auto& stream) {
    asio::async_write(stream, asio::buffer(bytes.data(), bytes.size()),
                      [&](const asio::error_code& ec, std::size_t) { result = ec; });
  });
  impl_->run(timeout, result, NetStage::Transfer);
}

// An encrypted link looks at the socket below it too: the service sends nothing
// unasked over it (no session tickets), so waiting bytes are a reply and the end
// of the stream is a hang-up, as on a plain link.
bool TcpStream::peerClosed() {
  if (!isOpen()) return true;
  asio::ip::tcp::socket& socket = impl_->socket;
  asio::error_code ec;
  socket.non_blocking(true, ec);
  if (ec) return false;
  char byte = 0;
  const std::size_t n = socket.receive(asio::buffer(&byte, 1), asio::socket_base::message_peek, ec);
  asio::error_code ignored;
  socket.non_blocking(false, ignored);
  if (ec == asio::error::would_block || ec == asio::error::try_again) return false;  // alive, nothing waiting
  return ec || n == 0;  // end of stream or an error: the peer has gone
}

void TcpStream::readExact(char* out, std::size_t n, std::chrono::milliseconds timeout) {
  asio::error_code result;
  impl_->withStream([&](auto& stream) {
    asio::async_read(stream, asio::buffer(out, n), [&](const asio::error_code& ec, std::size_t) { result = ec; });
  });
  impl_->run(timeout, result, NetStage::Transfer);
}

std::string TcpStream::readToEnd(std::size_t maxBytes, std::chrono::milliseconds timeout) {
  std::string data;
  asio::error_code result;
  impl_->withStream([&](auto& stream) {
    asio::async_read(stream, asio::dynamic_buffer(data, maxBytes + 1), [&](const asio::error_code& ec, std::size_t) {
      const bool end = ec == asio::error::eof || ec == asio::ssl::error::stream_truncated;
      result = end ? asio::error_code() : ec;
    });
  });
  impl_->run(timeout, result, NetStage::Transfer);
  if (data.size() > maxBytes) throw NetError(msg::kBadLength);
  return data;
}

void ServiceConnection::setHost(std::string host) {
  if (host != host_) close();
  host_ = std::move(host);
}

void ServiceConnection::setPort(int port) {
  if (port != port_) close();
  port_ = port;
}

void ServiceConnection::setTls(TlsClientOptions options) {
  close();
  tls_ = std::move(options);
}

void ServiceConnection::connectTo(const std::string& host) {
  // A busy service answers the handshake as late as it would answer a request.
  stream_.connect(host, port_, connectTimeout_, linkSecurity(tls_.mode, host, tls_.allowPlain), tls_, readTimeout_);
}

void ServiceConnection::open() {
  // A link the peer has closed meanwhile (its idle time-out, a restart) counts as
  // not connected: the next request goes over a new one instead of failing.
  if (stream_.isOpen() && !stream_.peerClosed()) return;
  try {
    connectTo(host_);
  } catch (const NetError&) {
    std::size_t next = 0;
    for (; next < alternates_.size(); ++next) {
      try {
        connectTo(alternates_[next]);
        break;
      } catch (const NetError&) {
      }
    }
    if (next == alternates_.size()) throw;  // the current host's failure
    // The host that answered leads from now on; the silent ones go last.
    const auto answered = alternates_.begin() + static_cast<std::ptrdiff_t>(next);
    std::vector<std::string> rest(answered + 1, alternates_.end());
    rest.push_back(host_);
    rest.insert(rest.end(), alternates_.begin(), answered);
    host_ = *answered;
    alternates_ = std::move(rest);
  }
  ++generation_;
}

void ServiceConnection::close() { stream_.close(); }

void ServiceConnection::closeBroken() {
  close();
  passOver();
}

template <class F>
auto ServiceConnection::guarded(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const ProtocolError&) {
    close();
    throw;
  } catch (const NetError& e) {
    if (std::string_view(e.what()) != msg::kBadChecksum) close();
    throw;
  }
}

// A killed instance may still complete connections for a moment after its links
// broke, only to reset them: trying it again first would break the restart too.
void ServiceConnection::passOver() {
  if (alternates_.empty()) return;
  alternates_.push_back(std::move(host_));
  host_ = std::move(alternates_.front());
  alternates_.erase(alternates_.begin());
}

// A send or receive that fails on the link: it broke or the host stopped answering.
template <class F>
void ServiceConnection::onLink(F&& f) {
  try {
    f();
  } catch (const NetError&) {
    closeBroken();
    throw;
  }
}

void ServiceConnection::sendPayload(std::string_view payload) {
  if (payload.size() > kMaxPayload) throw NetError(msg::payloadTooLarge());
  open();
  guarded([&] {
    sendFrame(payload, [&](std::string_view piece) { onLink([&] { stream_.writeAll(piece, readTimeout_); }); });
  });
}

std::string ServiceConnection::receivePayload() {
  // Only a missing link is made here: a reply never comes over a new one.
  if (!stream_.isOpen()) open();
  return guarded([&] {
    return receiveFrame(
        [&](char* out, std::size_t n) { onLink([&] { stream_.readExact(out, n, readTimeout_); }); },
        [&] { stream_.close(); });
  });
}

void ServiceConnection::sendMessage(const Value& message) {
  if (onSend) onSend(message);
  sendPayload(encodeMessage(message));
}

Value ServiceConnection::receiveMessage(bool compressed) {
  const std::string payload = receivePayload();
  return guarded([&] { return compressed ? decodeMessage(payload) : decodePlainMessage(payload); });
}

bool canConnect(const std::string& host, int port, std::chrono::milliseconds timeout) {
  try {
    TcpStream probe;
    probe.connect(host, port, timeout);
    return true;
  } catch (const NetError&) {
    return false;
  }
}

}  // namespace corvane::net

#include "net/connection.h"

#include <asio.hpp>

#include "net/codec.h"
#include "net/frame.h"
#include "net/neterror.h"

namespace corvane::net {

struct TcpStream::Impl {
  asio::io_context io;
  asio::ip::tcp::socket socket{io};

  // Runs the started asynchronous operation until it completes or time runs out.
  void run(std::chrono::milliseconds timeout, const asio::error_code& result, NetStage stage,
           const std::string& where = {}) {
    io.restart();
    io.run_for(timeout);
    if (!io.stopped()) {
      asio::error_code ignored;
      socket.close(ignored);
      io.run();
      throw transportError(asio::error::timed_out, stage, where);
    }
    if (result) throw transportError(result, stage, where);
  }
};

TcpStream::TcpStream() : impl_(std::make_unique<Impl>()) {}
TcpStream::~TcpStream() = default;
TcpStream::TcpStream(TcpStream&&) noexcept = default;
TcpStream& TcpStream::operator=(TcpStream&&) noexcept = default;

bool TcpStream::isOpen() const { return impl_->socket.is_open(); }

void TcpStream::close() {
  asio::error_code ignored;
  impl_->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  impl_->socket.close(ignored);
}

void TcpStream::connect(const std::string& host, int port, std::chrono::milliseconds timeout) {
  close();
  asio::error_code result;
  asio::ip::tcp::resolver resolver(impl_->io);
  asio::ip::tcp::resolver::results_type endpoints;
  resolver.async_resolve(host, std::to_string(port),
                         [&](const asio::error_code& ec, asio::ip::tcp::resolver::results_type r) {
                           result = ec;
                           endpoints = std::move(r);
                         });
  const std::string where = host + ":" + std::to_string(port);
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
}

void TcpStream::writeAll(std::string_view bytes, std::chrono::milliseconds timeout) {
  asio::error_code result;
  asio::async_write(impl_->socket, asio::buffer(bytes.data(), bytes.size()),
                    [&](const asio::error_code& ec, std::size_t) { result = ec; });
  impl_->run(timeout, result, NetStage::Transfer);
}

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
  asio::async_read(impl_->socket, asio::buffer(out, n),
                   [&](const asio::error_code& ec, std::size_t) { result = ec; });
  impl_->run(timeout, result, NetStage::Transfer);
}

std::string TcpStream::readToEnd(std::size_t maxBytes, std::chrono::milliseconds timeout) {
  std::string data;
  asio::error_code result;
  asio::async_read(impl_->socket, asio::dynamic_buffer(data, maxBytes + 1),
                   [&](const asio::error_code& ec, std::size_t) { result = ec == asio::error::eof ? asio::error_code() : ec; });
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

void ServiceConnection::open() {
  // A link the peer has closed meanwhile (its idle time-out, a restart) counts as
  // not connected: the next request goes over a new one instead of failing.
  if (stream_.isOpen() && !stream_.peerClosed()) return;
  try {
    stream_.connect(host_, port_, connectTimeout_);
  } catch (const NetError&) {
    std::size_t next = 0;
    for (; next < alternates_.size(); ++next) {
      try {
        stream_.connect(alternates_[next], port_, connectTimeout_);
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

#include "net/server.h"

#include <array>
#include <atomic>
#include <future>
#include <optional>
#include <set>
#include <thread>

#include <asio.hpp>

#include "net/codec.h"
#include "net/connection.h"
#include "net/frame.h"
#include "net/neterror.h"
#include "net/remoteclient.h"

namespace corvane::net {

using asio::ip::tcp;

namespace {
class Session;
}

struct RemoteServer::Impl {
  explicit Impl(ServerOptions o) : options(std::move(o)) {}

  ServerOptions options;
  std::unique_ptr<ServiceCore> core;
  asio::io_context io;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
  tcp::acceptor acceptor{io};
  std::unique_ptr<asio::thread_pool> workers;
  std::thread ioThread;
  std::set<std::shared_ptr<Session>> sessions;  // touched on the io thread only
  std::atomic<bool> running{false};
  int boundPort = 0;

  std::atomic<std::size_t> buffered{0};
  std::atomic<std::size_t> connections{0}, accepted{0}, refused{0}, protocolErrors{0}, requests{0};

  void accept();
  void closeAll();
};

namespace {

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(RemoteServer::Impl& server, tcp::socket socket)
      : server_(server), socket_(std::move(socket)), idle_(server.io) {}

  void start() {
    resetIdle();
    pump();
  }

  void close() {
    if (closed_) return;
    closed_ = true;
    server_.buffered -= accounted_;
    accounted_ = 0;
    asio::error_code ignored;
    idle_.cancel();
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    server_.connections--;
    server_.sessions.erase(shared_from_this());
  }

 private:
  void resetIdle() {
    idle_.expires_after(server_.options.idleTimeout);
    idle_.async_wait([self = shared_from_this()](const asio::error_code& ec) {
      if (!ec) self->close();
    });
  }

  void read() {
    reading_ = true;
    socket_.async_read_some(asio::buffer(buffer_), [self = shared_from_this()](const asio::error_code& ec,
                                                                             std::size_t n) {
      self->reading_ = false;
      if (self->closed_) return;
      if (ec) return self->close();
      self->decoder_.feed(std::string_view(self->buffer_.data(), n));
      if (!self->account()) return;
      self->pump();
    });
  }

  // Keeps the server-wide total of unfinished frames within its cap.
  bool account() {
    const std::size_t now = decoder_.buffered();
    server_.buffered += now;
    server_.buffered -= accounted_;
    accounted_ = now;
    if (server_.buffered > server_.options.maxBufferedBytes && decoder_.missing() > 0) {
      server_.protocolErrors++;
      close();
      return false;
    }
    return true;
  }

  void pump() {
    while (!busy_ && !closed_) {
      std::string payload;
      switch (decoder_.next(&payload)) {
        case FrameDecoder::Status::Message:
          account();
          dispatch(std::move(payload));
          return;
        case FrameDecoder::Status::Dropped:
          account();
          busy_ = true;
          deliver(server_.core->checksumError(state_));
          return;
        case FrameDecoder::Status::Empty:
          account();
          continue;
        case FrameDecoder::Status::BadTag:
        case FrameDecoder::Status::BadLength:
          server_.protocolErrors++;
          close();
          return;
        case FrameDecoder::Status::NeedMore:
          if (!reading_) read();
          return;
      }
    }
  }

  void dispatch(std::string payload) {
    busy_ = true;
    server_.requests++;
    resetIdle();
    asio::post(*server_.workers, [self = shared_from_this(), payload = std::move(payload)] {
      ServiceReply reply;
      try {
        const Value request = decodeMessage(payload);
        reply = self->server_.core->handle(self->state_, request);
      } catch (const NetError& e) {
        self->server_.protocolErrors++;
        reply = self->server_.core->undecodable(self->state_, e.what());
      } catch (const std::exception&) {
        self->server_.protocolErrors++;
        reply = self->server_.core->undecodable(self->state_, msg::kBadMessage);
      }
      std::string frame = replyFrame(reply);
      asio::post(self->server_.io, [self, frame = std::move(frame), close = reply.close]() mutable {
        self->send(std::move(frame), close);
      });
    });
  }

  void deliver(ServiceReply reply) {
    std::string frame = replyFrame(reply);
    send(std::move(frame), reply.close);
  }

  // A reply that does not fit in one frame (it echoes a huge field of the
  // request) becomes a short refusal, and the connection is closed after it.
  static std::string replyFrame(ServiceReply& reply) {
    auto encode = [&](const Value& m) { return reply.plain ? encodePlainMessage(m) : encodeMessage(m); };
    try {
      return encodeFrame(encode(reply.message));
    } catch (const NetError& e) {
      reply.close = true;
      return encodeFrame(encode(resultReply(false, e.what())));
    }
  }

  void send(std::string frame, bool closeAfter) {
    if (closed_) return;
    auto data = std::make_shared<std::string>(std::move(frame));
    asio::async_write(socket_, asio::buffer(*data),
                      [self = shared_from_this(), data, closeAfter](const asio::error_code& ec, std::size_t) {
                        if (self->closed_) return;
                        if (ec || closeAfter) return self->close();
                        self->busy_ = false;
                        self->resetIdle();
                        self->pump();
                      });
  }

  RemoteServer::Impl& server_;
  tcp::socket socket_;
  asio::steady_timer idle_;
  FrameDecoder decoder_;
  std::array<char, 16384> buffer_{};
  ServiceSession state_;
  bool busy_ = false, reading_ = false, closed_ = false;
  std::size_t accounted_ = 0;
};

}  // namespace

void RemoteServer::Impl::accept() {
  acceptor.async_accept([this](const asio::error_code& ec, tcp::socket socket) {
    if (!acceptor.is_open()) return;
    if (!ec) {
      if (sessions.size() >= options.maxConnections) {
        refused++;
        asio::error_code ignored;
        socket.close(ignored);
      } else {
        accepted++;
        connections++;
        asio::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        auto session = std::make_shared<Session>(*this, std::move(socket));
        sessions.insert(session);
        session->start();
      }
    }
    accept();
  });
}

void RemoteServer::Impl::closeAll() {
  asio::error_code ignored;
  acceptor.close(ignored);
  auto all = sessions;
  for (const auto& s : all) s->close();
  sessions.clear();
}

RemoteServer::RemoteServer(ServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

RemoteServer::~RemoteServer() { stop(); }

ServiceCore& RemoteServer::core() {
  if (!impl_->core) {
    impl_->core = std::make_unique<ServiceCore>(impl_->options.home, impl_->options.hashLimits,
                                                impl_->options.limits);
    impl_->core->announceHome(impl_->options.announceHome);
  }
  return *impl_->core;
}

void RemoteServer::start() {
  if (impl_->running) return;
  core();
  Impl& s = *impl_;
  try {
    const tcp::endpoint endpoint(asio::ip::make_address(s.options.listenAddress),
                                 static_cast<unsigned short>(s.options.port));
    s.acceptor.open(endpoint.protocol());
    s.acceptor.set_option(tcp::acceptor::reuse_address(true));
    s.acceptor.bind(endpoint);
    s.acceptor.listen(asio::socket_base::max_listen_connections);
    s.boundPort = s.acceptor.local_endpoint().port();
  } catch (const std::system_error& e) {
    asio::error_code ignored;
    s.acceptor.close(ignored);
    throw transportError(e.code(), NetStage::Listen, s.options.listenAddress + ":" + std::to_string(s.options.port));
  }
  s.workers = std::make_unique<asio::thread_pool>(std::max<std::size_t>(1, s.options.workerThreads));
  s.io.restart();
  s.work.emplace(s.io.get_executor());
  s.accept();
  s.ioThread = std::thread([&s] { s.io.run(); });
  s.running = true;
}

void RemoteServer::stop() {
  Impl& s = *impl_;
  if (!s.running) return;
  std::promise<void> closed;
  asio::post(s.io, [&] {
    s.closeAll();
    closed.set_value();
  });
  closed.get_future().wait();
  s.workers->join();  // their replies are posted to io and dropped there
  s.work.reset();
  s.ioThread.join();
  s.running = false;
}

bool RemoteServer::running() const { return impl_->running; }
int RemoteServer::port() const { return impl_->boundPort; }

ServerStats RemoteServer::stats() const {
  const Impl& s = *impl_;
  return {s.connections.load(), s.accepted.load(), s.refused.load(), s.protocolErrors.load(), s.requests.load()};
}

std::optional<std::string> askServedHome(const std::string& host, int port, std::chrono::milliseconds timeout) {
  ServiceConnection link(host, port);
  link.setConnectTimeout(timeout);
  link.setReadTimeout(timeout);
  try {
    link.open();
  } catch (const NetError&) {
    return std::nullopt;
  }
  try {
    Value request;
    request.set("cmd.index", static_cast<int>(kCmdServiceInfo));
    request.set("cmd.data", "");
    const Value reply = link.request(request);
    if (!reply.getBool("__result.result")) return std::string();
    return reply.getString("__result.data.home");
  } catch (const NetError&) {
    return std::string();  // something answers, but not in our words
  }
}

bool sameHome(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ea, eb;
  const auto ca = std::filesystem::weakly_canonical(a, ea), cb = std::filesystem::weakly_canonical(b, eb);
  return (ea ? a : ca).lexically_normal() == (eb ? b : cb).lexically_normal();
}

ServiceEndpoint startLocalServiceIfNeeded(const std::string& host, int port, const std::filesystem::path& home,
                                          std::chrono::milliseconds probeTimeout) {
  ServiceEndpoint endpoint;
  endpoint.host = host;
  endpoint.port = port;
  // A standalone service is shared by every home; another program's in-process
  // service serves that program's home only.
  auto usable = [&](const std::string& at) {
    const auto served = askServedHome(at, port, probeTimeout);
    if (!served) return false;
    if (served->empty()) return true;
    if (!sameHome(*served, home)) return false;
    endpoint.servedHome = *served;
    return true;
  };
  if (!host.empty() && usable(host)) return endpoint;
  const bool v6 = host == "::1";
  const std::string loopback = v6 ? "::1" : "127.0.0.1";
  // A service of this machine may already answer (another instance, corvane-server).
  if (host != loopback && host != "localhost" && usable(loopback)) {
    endpoint.host = loopback;
    return endpoint;
  }
  ServerOptions options;
  options.home = home;
  options.listenAddress = loopback;
  options.port = port;
  options.maxConnections = 64;
  options.announceHome = true;
  auto server = std::make_unique<RemoteServer>(options);
  try {
    server->start();
  } catch (const NetError&) {
    // The port is held (by something that does not answer, or by the service of
    // another home): any free port serves, the client follows the service.
    options.port = 0;
    server = std::make_unique<RemoteServer>(options);
    server->start();
  }
  endpoint.host = loopback;
  endpoint.port = server->port();
  endpoint.servedHome = home;
  endpoint.local = std::move(server);
  return endpoint;
}

}  // namespace corvane::net

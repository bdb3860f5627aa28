/*
 * TCP front end of ServiceCore built on asio, with optional TLS. One io thread runs accepts,
 * reads, writes and timers and owns the sessions set. Each decoded request is posted to a worker
 * pool for ServiceCore, and its encoded reply is posted back to the io thread to be written. A
 * Session handles one request at a time. start binds and launches the threads, drain stops
 * accepting and closes links as they go idle, and stop closes everything and joins; the last
 * functions find or start a service for a given home.
 */
#include "net/server.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <ctime>
#include <future>
#include <optional>
#include <set>
#include <thread>

#include <asio.hpp>
#include <asio/ssl.hpp>

#include "net/codec.h"
#include "net/connection.h"
#include "net/frame.h"
#include "net/neterror.h"
#include "net/remoteclient.h"
#include "net/tlsstream.h"

namespace corvane::net {

using asio::ip::tcp;

namespace {
class Session;
}

// Shared by the public RemoteServer calls, the io thread and the workers; the counters are atomic
// because stats reads them from other threads.
struct RemoteServer::Impl {
  explicit Impl(ServerOptions o) : options(std::move(o)) {}

  ServerOptions options;
  std::unique_ptr<ServiceCore> core;
  asio::io_context io;
  // Keeps io.run from returning while no handler is pending; stop resets it so the io thread can
  // finish.
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
  tcp::acceptor acceptor{io};
  std::shared_ptr<asio::ssl::context> tls;  // set: every connection is encrypted
  std::unique_ptr<asio::thread_pool> workers;
  std::thread ioThread;
  std::set<std::shared_ptr<Session>> sessions;  // touched on the io thread only
  std::atomic<bool> running{false};
  bool draining = false;  // io thread only
  int boundPort = 0;

  // Bytes of unfinished frames summed over all sessions; Session::account compares it with
  // maxBufferedBytes.
  std::atomic<std::size_t> buffered{0};
  std::atomic<std::size_t> connections{0}, accepted{0}, refused{0}, protocolErrors{0}, requests{0};

  void accept();
  void closeAll();
};

namespace {

// Log name of a command number, or nullptr for any number outside the list, which log then prints
// as the number.
const char* commandName(std::int64_t index) {
  switch (index) {
    case kCmdLogin: return "login";
    case kCmdCreateAccount: return "register";
    case kCmdChangePassword: return "passwd";
    case kCmdServiceInfo: return "info";
    case kCmdDownload: return "download";
    case kCmdUpload: return "upload";
    case kCmdFileInfo: return "fileinfo";
    case kCmdEventLogin: return "eventlogin";
    default: return nullptr;
  }
}

// "ok", or the refusal as the client reads it.
std::string outcomeOf(const Value& reply) {
  // For __result replies, true gives "ok"; otherwise the message, else the data, else "refused".
  // For result.code replies, 0 gives "ok" and anything else result.msg. A reply with neither
  // counts as ok.
  if (reply.find("__result.result")) {
    if (reply.getBool("__result.result")) return "ok";
    std::string text = reply.getString("__result.msg");
    if (text.empty()) text = reply.getString("__result.data");
    return text.empty() ? "refused" : text;
  }
  if (reply.find("result.code")) return reply.getInt("result.code") == 0 ? "ok" : reply.getString("result.msg");
  return "ok";
}

// Keeps a log field on one line and inside its double quotes: newlines become spaces and double
// quotes become single quotes.
std::string oneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r' || c == '"') c = c == '"' ? '\'' : ' ';
  return text;
}

// UTC time with milliseconds. gmtime_r fills a local tm instead of a shared one, which matters
// because workers log at the same time.
std::string utcNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  return buf;
}

// Lives while something holds a shared_ptr to it: the sessions set and the self captured by each
// pending handler. A closed session is freed once its last pending handler has run.
class Session : public std::enable_shared_from_this<Session> {
 public:
  // The peer address is read once here; if the socket cannot report it, peer_ stays "?".
  Session(RemoteServer::Impl& server, tcp::socket socket)
      : server_(server), socket_(std::move(socket)), idle_(server.io), decoder_(server.options.maxFrameBytes) {
    asio::error_code ec;
    const auto peer = socket_.remote_endpoint(ec);
    if (!ec) peer_ = peer.address().to_string() + ":" + std::to_string(peer.port());
    if (server.tls) tls_.emplace(socket_, *server.tls);
  }

  void start() {
    if (tls_) return handshake();
    resetIdle();
    pump();
  }

  // Does nothing after the first call. It returns this session's share of the buffered total,
  // cancels the idle timer and closes the socket so pending reads and writes complete with errors.
  // Then it drops the set's reference; the caller's captured self keeps the object alive during
  // the erase.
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

  // Draining: nothing started on this link (no upload between its pieces, no
  // request in work or on its way in), so it may go now.
  bool idle() const { return !busy_ && !state_.upload && decoder_.buffered() == 0; }
  void closeIfIdle() {
    if (idle()) close();
  }

 private:
  // One line per reply: time, peer, user or "-", the command name, its number, or "-" for a frame
  // that failed its check, bytes in/out and milliseconds. Then come the outcome, the cause
  // recorded in state_.failure, and "closed" when the reply ends the link. Called on workers for
  // requests and on the io thread for dropped frames.
  void log(std::int64_t index, std::size_t in, std::size_t out, std::chrono::steady_clock::time_point start,
           const std::string& user, const ServiceReply& reply) const {
    if (!server_.options.requestLog) return;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const char* name = commandName(index);
    char took[32];
    std::snprintf(took, sizeof took, "%.1f", ms);
    std::string line = utcNow() + " peer=" + peer_ + " user=" + (user.empty() ? "-" : user) +
                       " cmd=" + (name ? name : index < 0 ? "-" : std::to_string(index)) +
                       " bytes=" + std::to_string(in) + "/" + std::to_string(out) + " ms=" + took;
    const std::string outcome = outcomeOf(reply.message);
    line += outcome == "ok" ? " result=ok" : " result=\"" + oneLine(outcome) + "\"";
    if (!state_.failure.empty()) line += " cause=\"" + oneLine(state_.failure) + "\"";
    if (reply.close) line += " closed";
    server_.options.requestLog(line);
  }

  // expires_after cancels any wait already pending, and that handler then gets operation_aborted.
  // Only a real expiry, with no error, closes the session; each request, reply and completed
  // handshake restarts the clock.
  void resetIdle(std::chrono::milliseconds limit) {
    idle_.expires_after(limit);
    idle_.async_wait([self = shared_from_this()](const asio::error_code& ec) {
      if (!ec) self->close();
    });
  }
  void resetIdle() { resetIdle(server_.options.idleTimeout); }

  // Calls f with the stream the bytes go through.
  template <class F>
  void withStream(F&& f) {
    if (tls_) f(*tls_);
    else f(socket_);
  }

  // A peer that says nothing is closed at the handshake time-out; one that is no
  // TLS client (a plain one sends a frame) breaks the protocol of this port.
  void handshake() {
    // The handshake gets the shorter of the two limits.
    resetIdle(std::min(server_.options.handshakeTimeout, server_.options.idleTimeout));
    tls_->async_handshake(asio::ssl::stream_base::server, [self = shared_from_this()](const asio::error_code& ec) {
      if (self->closed_) return;
      if (ec) {
        if (tls::peerSpokeSomethingElse(ec)) self->server_.protocolErrors++;
        return self->close();
      }
      self->resetIdle();
      self->pump();
    });
  }

  // reading_ keeps pump from starting a second read while one is still outstanding.
  void read() {
    reading_ = true;
    withStream([&](auto& stream) {
      stream.async_read_some(asio::buffer(buffer_), [self = shared_from_this()](const asio::error_code& ec,
                                                                              std::size_t n) {
        self->reading_ = false;
        if (self->closed_) return;
        if (ec) return self->close();
        self->decoder_.feed(std::string_view(self->buffer_.data(), n));
        if (!self->account()) return;
        self->pump();
      });
    });
  }

  // Keeps the server-wide total of unfinished frames within its cap.
  bool account() {
    // Example: this session had 1,000 bytes counted and now holds 1,500, so the total gains 1,500,
    // loses 1,000, and accounted_ becomes 1,500. Over the cap, only a session in the middle of a
    // frame (bytes still missing) is closed.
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

  // Decodes frames until one starts work or more bytes are needed. Message hands the payload to a
  // worker and returns with busy_ set. Dropped, a frame that failed its check, is answered with
  // the core's checksum error right here on the io thread. Empty frames are skipped. A bad tag or
  // length leaves no frame boundary to resume from, so the link closes. NeedMore starts a read
  // unless one is already running.
  void pump() {
    while (!busy_ && !closed_) {
      std::string payload;
      switch (decoder_.next(&payload)) {
        case FrameDecoder::Status::Message:
          account();
          dispatch(std::move(payload));
          return;
        case FrameDecoder::Status::Dropped: {
          account();
          busy_ = true;
          const auto start = std::chrono::steady_clock::now();
          ServiceReply reply = server_.core->checksumError(state_);
          std::string frame = replyFrame(reply);
          log(-1, 0, frame.size(), start, state_.user, reply);
          send(std::move(frame), reply.close);
          return;
        }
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

  // busy_ stays set until the reply is written, so no second request of this session is decoded in
  // the meantime.
  void dispatch(std::string payload) {
    busy_ = true;
    server_.requests++;
    resetIdle();
    asio::post(*server_.workers, [self = shared_from_this(), payload = std::move(payload)] {
      const auto start = std::chrono::steady_clock::now();
      ServiceReply reply;
      std::int64_t index = -1;
      // An undecodable message still gets a reply: a NetError passes its own text to undecodable,
      // any other exception passes the fixed kBadMessage, and both count as protocol errors.
      try {
        const Value request = decodeMessage(payload);
        index = request.getInt("cmd.index", -1);
        reply = self->server_.core->handle(self->state_, request);
      } catch (const NetError& e) {
        self->server_.protocolErrors++;
        reply = self->server_.core->undecodable(self->state_, e.what());
      } catch (const std::exception&) {
        self->server_.protocolErrors++;
        reply = self->server_.core->undecodable(self->state_, msg::kBadMessage);
      }
      std::string frame = replyFrame(reply);
      self->log(index, payload.size() + kFrameHeaderSize, frame.size(), start, self->state_.user, reply);
      // The write is posted back to the io thread, which is the only thread that uses the socket.
      asio::post(self->server_.io, [self, frame = std::move(frame), close = reply.close]() mutable {
        self->send(std::move(frame), close);
      });
    });
  }

  // A reply that does not fit in one frame (it echoes a huge field of the
  // request) becomes a short refusal, and the connection is closed after it.
  static std::string replyFrame(ServiceReply& reply) {
    // Example: a reply echoing a field too large for one frame makes encodeFrame throw NetError.
    // The reply becomes result false with that text and close is set, which the caller logs and
    // send honours.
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
    // The frame moves into a shared_ptr held by the completion handler, so the buffer outlives
    // async_write.
    auto data = std::make_shared<std::string>(std::move(frame));
    withStream([&](auto& stream) {
      asio::async_write(stream, asio::buffer(*data),
                        [self = shared_from_this(), data, closeAfter](const asio::error_code& ec, std::size_t) {
                          if (self->closed_) return;
                          if (ec || closeAfter) return self->close();
                          self->busy_ = false;
                          // While draining, a session becomes closable the moment its reply is
                          // written.
                          if (self->server_.draining && self->idle()) return self->close();
                          self->resetIdle();
                          self->pump();
                        });
    });
  }

  RemoteServer::Impl& server_;
  tcp::socket socket_;
  // Encrypted port: the TLS layer over socket_. A link ends without close_notify
  // (the frames delimit themselves), so a client sees the hang-up at once.
  std::optional<tls::Stream> tls_;
  asio::steady_timer idle_;
  FrameDecoder decoder_;
  // Buffer for one async_read_some; decoder_ keeps whatever a frame needs beyond it.
  std::array<char, 16384> buffer_{};
  ServiceSession state_;
  std::string peer_ = "?";
  bool busy_ = false, reading_ = false, closed_ = false;
  std::size_t accounted_ = 0;
};

}  // namespace

// Each completion starts the next accept, so the loop runs until the acceptor closes, and the
// is_open check ends it then. Above maxConnections the new socket is closed at once and counted as
// refused. no_delay sends small replies without waiting.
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
  // Iterates a copy, since each close erases its session from the set.
  auto all = sessions;
  for (const auto& s : all) s->close();
  sessions.clear();
}

RemoteServer::RemoteServer(ServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

RemoteServer::~RemoteServer() { stop(); }

// Built once, on first use, with the store opened from the options; start calls it before binding
// the port.
ServiceCore& RemoteServer::core() {
  if (!impl_->core) {
    const ServerOptions& o = impl_->options;
    impl_->core = std::make_unique<ServiceCore>(o.home, openServiceStore(o.store, o.home), o.hashLimits, o.limits);
    impl_->core->announceHome(impl_->options.announceHome);
  }
  return *impl_->core;
}

void RemoteServer::start() {
  if (impl_->running) return;
  Impl& s = *impl_;
  s.tls = s.options.tls.enabled() ? tls::serverContext(s.options.tls) : nullptr;
  core();
  try {
    // Any bind or listen failure closes the acceptor and throws a NetStage::Listen transport error
    // naming address and port.
    const tcp::endpoint endpoint(asio::ip::make_address(s.options.listenAddress),
                                 static_cast<unsigned short>(s.options.port));
    s.acceptor.open(endpoint.protocol());
    s.acceptor.set_option(tcp::acceptor::reuse_address(true));
    s.acceptor.bind(endpoint);
    s.acceptor.listen(asio::socket_base::max_listen_connections);
    // With port 0 the system picks a free port, and port() reports the one it picked.
    s.boundPort = s.acceptor.local_endpoint().port();
  } catch (const std::system_error& e) {
    asio::error_code ignored;
    s.acceptor.close(ignored);
    throw transportError(e.code(), NetStage::Listen, s.options.listenAddress + ":" + std::to_string(s.options.port));
  }
  s.draining = false;
  s.workers = std::make_unique<asio::thread_pool>(std::max<std::size_t>(1, s.options.workerThreads));
  // restart clears the stopped state a previous stop left, so the same Impl can start again; the
  // work guard is in place before io.run begins.
  s.io.restart();
  s.work.emplace(s.io.get_executor());
  s.accept();
  s.ioThread = std::thread([&s] { s.io.run(); });
  s.running = true;
}

// Runs the closing step on the io thread and waits for it, then polls every 20 ms until no
// connections remain or grace has passed. True means every connection is gone. The server still
// counts as running, so stop must still be called.
bool RemoteServer::drain(std::chrono::milliseconds grace) {
  Impl& s = *impl_;
  if (!s.running) return true;
  std::promise<void> started;
  asio::post(s.io, [&] {
    s.draining = true;
    asio::error_code ignored;
    s.acceptor.close(ignored);
    auto all = s.sessions;
    for (const auto& session : all) session->closeIfIdle();
    started.set_value();
  });
  started.get_future().wait();
  const auto deadline = std::chrono::steady_clock::now() + grace;
  while (s.connections > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return s.connections == 0;
}

// The order matters. Sessions close on the io thread first, then the workers are joined, and any
// replies they post meet closed sessions. Resetting the work guard lets io.run return once pending
// handlers finish, and then the thread is joined.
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
bool RemoteServer::encrypted() const { return impl_->tls != nullptr; }

ServerStats RemoteServer::stats() const {
  const Impl& s = *impl_;
  return {s.connections.load(), s.accepted.load(), s.refused.load(), s.protocolErrors.load(), s.requests.load()};
}

// nullopt: nothing could be connected. "": something answers but names no home, whether a
// standalone service, a refusal, a TLS failure or a reply in other words. Otherwise the result is
// the home the service announces.
std::optional<std::string> askServedHome(const std::string& host, int port, std::chrono::milliseconds timeout,
                                         const TlsClientOptions& tls) {
  ServiceConnection link(host, port);
  link.setTls(tls);
  link.setConnectTimeout(timeout);
  link.setReadTimeout(timeout);
  try {
    link.open();
  } catch (const TlsError&) {
    return std::string();  // it answers; the client's own link tells the user why it is refused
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

// Compares after weakly_canonical, falling back to the raw path when that fails; lexically_normal
// then removes remaining dot and trailing-separator differences.
bool sameHome(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ea, eb;
  const auto ca = std::filesystem::weakly_canonical(a, ea), cb = std::filesystem::weakly_canonical(b, eb);
  return (ea ? a : ca).lexically_normal() == (eb ? b : cb).lexically_normal();
}

ServiceEndpoint startLocalServiceIfNeeded(const std::string& host, int port, const std::filesystem::path& home,
                                          std::chrono::milliseconds probeTimeout, const TlsClientOptions& tls) {
  return startLocalServiceIfNeeded(std::vector<std::string>{host}, port, home, probeTimeout, tls);
}

// Preference order: first the first listed host whose service is usable. Next comes the loopback
// address of the first host's family, unless the list already named it or "localhost". Last, an
// in-process server is started on that loopback address.
ServiceEndpoint startLocalServiceIfNeeded(const std::vector<std::string>& hosts, int port,
                                          const std::filesystem::path& home, std::chrono::milliseconds probeTimeout,
                                          const TlsClientOptions& tls) {
  ServiceEndpoint endpoint;
  endpoint.host = hosts.empty() ? std::string() : hosts.front();
  endpoint.port = port;
  // A standalone service is shared by every home; another program's in-process
  // service serves that program's home only.
  auto usable = [&](const std::string& at) {
    const auto served = askServedHome(at, port, probeTimeout, tls);
    if (!served) return false;
    if (served->empty()) return true;
    if (!sameHome(*served, home)) return false;
    endpoint.servedHome = *served;
    return true;
  };
  for (const std::string& host : hosts) {
    if (!host.empty() && usable(host)) {
      endpoint.host = host;
      return endpoint;
    }
  }
  // The loopback family follows the first host: "::1" picks IPv6, and anything else picks IPv4.
  const bool v6 = endpoint.host == "::1";
  const std::string loopback = v6 ? "::1" : "127.0.0.1";
  const bool listed = std::find_if(hosts.begin(), hosts.end(), [&](const std::string& h) {
                        return h == loopback || h == "localhost";
                      }) != hosts.end();
  // A service of this machine may already answer (another instance, corvane-server).
  if (!listed && usable(loopback)) {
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
  // The endpoint owns the started server through local, so the in-process service runs for as long
  // as the endpoint holds it.
  endpoint.host = loopback;
  endpoint.port = server->port();
  endpoint.servedHome = home;
  endpoint.local = std::move(server);
  return endpoint;
}

}  // namespace corvane::net

/*
 * Runs one TCP or TLS link on its own asio thread. connect() builds a fresh Impl and posts start()
 * to its io_context, so Impl state is touched only on that thread. start resolves, open connects,
 * handshake adds TLS when linkSecurity asks for it, and linkUp starts the read loop and flushes
 * queued frames. Each decoded message reaches onMessage, and the first error reaches onError,
 * under the context lock. EventLoginClient sends its login over this link and reads the replies
 * there.
 */
#include "net/eventclient.h"

#include <array>
#include <deque>
#include <optional>
#include <thread>

#include <asio.hpp>
#include <asio/ssl.hpp>

#include "net/codec.h"
#include "net/frame.h"
#include "net/neterror.h"
#include "net/remoteclient.h"
#include "net/tlsstream.h"

namespace corvane::net {

using asio::ip::tcp;

// Each pending callback captures a shared_ptr to its Impl, so the state lives until the last of
// those callbacks has run.
struct EventConnection::Impl : std::enable_shared_from_this<EventConnection::Impl> {
  Impl(bool compressed, TlsClientOptions tlsOptions)
      : compressedReplies(compressed), tlsOptions(std::move(tlsOptions)) {}

  bool compressedReplies;
  TlsClientOptions tlsOptions;
  asio::io_context io;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
  tcp::socket socket{io};
  tcp::resolver resolver{io};
  std::shared_ptr<asio::ssl::context> tlsContext;
  std::optional<tls::Stream> tls;  // the encrypted layer over socket
  std::thread thread;
  std::mutex lock;  // the context lock
  MessageHandler onMessage;
  ErrorHandler onError;
  FrameDecoder decoder;
  std::array<char, 16384> buffer{};
  std::deque<std::string> outbox;
  // writing allows one async_write at a time, connected holds frames in outbox until the link is
  // up, and closed silences later failures.
  bool connected = false, writing = false, closed = false;

  // Only the first failure is reported: shut() sets closed, and the aborted operations it causes
  // come back here and return at once.
  void fail(const std::string& text) {
    if (closed) return;
    shut();
    std::lock_guard guard(lock);
    if (onError) onError(text);
  }

  void shut() {
    closed = true;
    asio::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
    resolver.cancel();
  }

  template <class F>
  void withStream(F&& f) {
    if (tls) f(*tls);
    else f(socket);
  }

  void start(const std::string& host, int port) {
    const LinkSecurity security = linkSecurity(tlsOptions.mode, host, tlsOptions.allowPlain);
    if (security == LinkSecurity::Refused) return fail(msg::tlsPlainRefused(endpointName(host, port)));
    auto self = shared_from_this();
    // The resolved endpoints are passed on so a TLS fallback can reconnect without resolving
    // again.
    resolver.async_resolve(host, std::to_string(port), [self, host, port, security](
                                                           const asio::error_code& ec, tcp::resolver::results_type r) {
      if (ec) return self->fail(transportErrorText(ec, NetStage::Connect));
      self->open(host, port, std::move(r), security);
    });
  }

  void open(const std::string& host, int port, tcp::resolver::results_type endpoints, LinkSecurity security) {
    auto self = shared_from_this();
    asio::async_connect(socket, endpoints, [self, host, port, endpoints, security](const asio::error_code& ec,
                                                                                   const tcp::endpoint&) {
      if (self->closed) return;
      if (ec) return self->fail(transportErrorText(ec, NetStage::Connect));
      if (security == LinkSecurity::Plain) return self->linkUp();
      self->handshake(host, port, endpoints, security);
    });
  }

  void handshake(const std::string& host, int port, tcp::resolver::results_type endpoints, LinkSecurity security) {
    try {
      // The TLS context is built once per Impl; options it cannot use end the link through fail.
      if (!tlsContext) tlsContext = tls::clientContext(tlsOptions);
    } catch (const TlsError& e) {
      return fail(e.what());
    }
    tls.emplace(socket, *tlsContext);
    tls::prepareClient(*tls, host, tlsOptions);
    auto self = shared_from_this();
    tls->async_handshake(asio::ssl::stream_base::client, [self, host, port, endpoints,
                                                          security](const asio::error_code& ec) {
      if (self->closed) return;
      if (ec) {
        // A server that does not speak TLS may get plain text when that is allowed.
        if (security == LinkSecurity::TlsOrPlain && !tls::certificateRefused(ec, *self->tls)) {
          asio::error_code ignored;
          self->socket.close(ignored);
          self->tls.reset();
          return self->open(host, port, endpoints, LinkSecurity::Plain);
        }
        return self->fail(tls::handshakeFailure(ec, *self->tls, host, port).what());
      }
      try {
        tls::checkPeer(*self->tls, host, port, self->tlsOptions);
      } catch (const TlsError& e) {
        return self->fail(e.what());
      }
      self->linkUp();
    });
  }

  void linkUp() {
    connected = true;
    read();
    flush();
  }

  void enqueue(std::string frame) {
    outbox.push_back(std::move(frame));
    flush();
  }

  // Only the front frame is written, and it is popped when its write completes. deque push_back
  // keeps element references valid, so that buffer stays put while more frames are queued.
  void flush() {
    if (!connected || writing || outbox.empty() || closed) return;
    writing = true;
    auto self = shared_from_this();
    withStream([&](auto& stream) {
      asio::async_write(stream, asio::buffer(outbox.front()), [self](const asio::error_code& ec, std::size_t) {
        self->writing = false;
        if (ec) return self->fail(transportErrorText(ec, NetStage::Transfer));
        self->outbox.pop_front();
        self->flush();
      });
    });
  }

  void read() {
    auto self = shared_from_this();
    withStream([&](auto& stream) {
      stream.async_read_some(asio::buffer(buffer), [self](const asio::error_code& ec, std::size_t n) {
        if (ec) return self->fail(transportErrorText(ec, NetStage::Transfer));
        self->decoder.feed(std::string_view(self->buffer.data(), n));
        // No further read is issued once drain() reports a broken stream.
        if (self->drain()) self->read();
      });
    });
  }

  // Hands out every complete message; false once the stream is broken.
  bool drain() {
    for (;;) {
      std::string payload;
      switch (decoder.next(&payload)) {
        case FrameDecoder::Status::NeedMore: return true;
        case FrameDecoder::Status::Dropped:
        case FrameDecoder::Status::Empty: continue;
        case FrameDecoder::Status::BadTag: fail(msg::kBadHeader); return false;
        case FrameDecoder::Status::BadLength: fail(msg::kBadLength); return false;
        case FrameDecoder::Status::Message: {
          Value message;
          try {
            // A payload that fails to decode ends the link, as a framing error does.
            message = compressedReplies ? decodeMessage(payload) : decodePlainMessage(payload);
          } catch (const NetError& e) {
            fail(e.what());
            return false;
          }
          std::lock_guard guard(lock);
          if (onMessage) onMessage(message);
        }
      }
    }
  }
};

EventConnection::EventConnection(bool compressedReplies)
    : impl_(std::make_shared<Impl>(compressedReplies, TlsClientOptions{})) {}

EventConnection::~EventConnection() { close(); }

void EventConnection::setOnMessage(MessageHandler h) {
  std::lock_guard guard(impl_->lock);
  impl_->onMessage = std::move(h);
}

void EventConnection::setOnError(ErrorHandler h) {
  std::lock_guard guard(impl_->lock);
  impl_->onError = std::move(h);
}

std::mutex& EventConnection::contextLock() { return impl_->lock; }

void EventConnection::setTls(TlsClientOptions options) { tls_ = std::move(options); }

// Any previous link is closed and joined first. The handlers are copied under the old lock, and
// the new Impl starts with an empty outbox, a fresh decoder and cleared flags.
void EventConnection::connect(const std::string& host, int port) {
  close();
  auto fresh = std::make_shared<Impl>(impl_->compressedReplies, tls_);
  {
    std::lock_guard guard(impl_->lock);
    fresh->onMessage = impl_->onMessage;
    fresh->onError = impl_->onError;
  }
  impl_ = fresh;
  impl_->work.emplace(impl_->io.get_executor());
  asio::post(impl_->io, [impl = impl_, host, port] { impl->start(host, port); });
  impl_->thread = std::thread([impl = impl_.get()] { impl->io.run(); });
}

void EventConnection::send(const Value& message) {
  // The message is encoded on the caller's thread, so an oversized payload throws here and nothing
  // is queued; the queue itself is touched only on the io thread.
  std::string frame = encodeFrame(encodeMessage(message));
  asio::post(impl_->io, [impl = impl_, frame = std::move(frame)]() mutable { impl->enqueue(std::move(frame)); });
}

void EventConnection::close() {
  // A second close(), or one before connect(), has no thread to join and returns.
  if (!impl_->thread.joinable()) return;
  asio::post(impl_->io, [impl = impl_] { impl->shut(); });
  // Dropping the work guard lets run() return once the posted shut() and the handlers it aborts
  // have run; join waits for that.
  impl_->work.reset();
  impl_->thread.join();
}

EventLoginClient::EventLoginClient() {
  conn_.setOnMessage([this](const Value& reply) { onMessage(reply); });
}

void EventLoginClient::login(const std::string& host, int port, const std::string& name,
                             const std::string& password) {
  {
    std::lock_guard guard(conn_.contextLock());
    // The flag is cleared under the context lock because onMessage, which sets it, runs on the
    // connection's thread under that lock.
    loggedIn_ = false;
  }
  conn_.connect(host, port);
  conn_.setOnMessage([this](const Value& reply) { onMessage(reply); });
  Value request;
  request.set("cmd.Index", static_cast<int>(kCmdEventLogin));
  request.set("requestID", "login");
  request.set("user.id", name);
  request.set("user.paw", password);
  conn_.send(request);
}

bool EventLoginClient::loggedIn() {
  std::lock_guard guard(conn_.contextLock());
  return loggedIn_;
}

void EventLoginClient::onMessage(const Value& reply) {
  const std::int64_t code = reply.getInt("result.code", -1);
  // A reply without result.code reads as -1 and is ignored, as are replies to other requests.
  if (code == -1 || reply.getString("requestID") != "login") return;
  if (code != 0) {
    if (onRefused) onRefused(reply.getString("result.msg"));
    return;
  }
  // Repeated acceptance calls onLoggedIn only once per login().
  if (loggedIn_) return;
  loggedIn_ = true;
  if (onLoggedIn) onLoggedIn();
}

}  // namespace corvane::net

// The event-driven connection: its own thread reads frames through the buffered
// decoder and hands each message to a handler that runs under the connection's
// context lock.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "net/tls.h"
#include "net/value.h"

namespace corvane::net {

class EventConnection {
 public:
  using MessageHandler = std::function<void(const Value&)>;
  using ErrorHandler = std::function<void(const std::string&)>;

  // Replies are decoded as plain MessagePack unless `compressedReplies`.
  explicit EventConnection(bool compressedReplies = false);
  ~EventConnection();  // closes and joins its thread
  EventConnection(const EventConnection&) = delete;
  EventConnection& operator=(const EventConnection&) = delete;

  void setOnMessage(MessageHandler h);
  void setOnError(ErrorHandler h);  // transport and protocol errors; the link is closed
  // How the next link is encrypted (see ServiceConnection::setTls).
  void setTls(TlsClientOptions options);

  // Connects in the background; messages sent before the link is up wait for it
  // (and for the handshake of an encrypted link).
  void connect(const std::string& host, int port);
  void send(const Value& message);  // framed and compressed
  void close();
  std::mutex& contextLock();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
  TlsClientOptions tls_;
};

// The login over the event-driven connection (command 311). A reply counts only
// when "result.code" is 0 and "requestID" is "login"; -1 replies are ignored.
class EventLoginClient {
 public:
  EventLoginClient();
  // Called once, on the connection's thread, when the login is accepted.
  std::function<void()> onLoggedIn;
  // Called with the service's text when it refuses (a code other than 0 and -1).
  std::function<void(const std::string&)> onRefused;

  void setTls(TlsClientOptions options) { conn_.setTls(std::move(options)); }
  void login(const std::string& host, int port, const std::string& name, const std::string& password);
  bool loggedIn();
  void close() { conn_.close(); }

 private:
  void onMessage(const Value& reply);
  EventConnection conn_;
  bool loggedIn_ = false;  // guarded by the context lock
};

}  // namespace corvane::net

// The account and file service over TCP: standalone (corvane-server) or
// embedded in the program on a background thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/accountstore.h"
#include "net/frame.h"
#include "net/servicecore.h"
#include "net/tls.h"

namespace corvane::net {

struct ServerOptions {
  std::filesystem::path home;         // accounts.db, data/sxf.db, kvtlog/<user>/Log.mt3
  // Users and archive copies: "" (SQLite in the home), "sqlite:DIR" or
  // "postgresql://..." (see openServiceStore). data/sxf.db always comes from the home.
  std::string store;
  std::string listenAddress = "0.0.0.0";
  int port = 19995;                   // 0: any free port (see RemoteServer::port())
  std::size_t maxConnections = 1000;
  std::chrono::milliseconds idleTimeout{300'000};  // no complete request for this long: closed
  std::size_t maxBufferedBytes = 256u << 20;       // all connections' unfinished frames together
  std::size_t maxFrameBytes = kMaxPayload;         // a longer frame breaks the link
  std::size_t workerThreads = 2;                   // request handling (password hashing, files)
  PasswordHashLimits hashLimits = PasswordHashLimits::interactive();
  ServiceLimits limits;
  bool announceHome = false;  // answers which home it serves (the program's in-process service)
  // Called with one line per request (time, peer, user, command, bytes, time taken,
  // result), from the service's threads.
  std::function<void(const std::string&)> requestLog;
  // Certificate and key set: every connection is encrypted; a peer that does not
  // complete the handshake within handshakeTimeout is closed (one that sent
  // something else than TLS counts as a protocol error).
  TlsFiles tls;
  std::chrono::milliseconds handshakeTimeout{10'000};
};

struct ServerStats {
  std::size_t connections = 0;        // open now
  std::size_t accepted = 0;           // since start
  std::size_t refusedConnections = 0; // over maxConnections
  std::size_t protocolErrors = 0;     // connections closed for breaking the wire format (on an
                                      // encrypted port also peers that sent something other than TLS)
  std::size_t requests = 0;
};

class RemoteServer {
 public:
  explicit RemoteServer(ServerOptions options);
  ~RemoteServer();  // stops
  RemoteServer(const RemoteServer&) = delete;
  RemoteServer& operator=(const RemoteServer&) = delete;

  // Binds and starts serving on background threads. Throws NetError when the
  // address cannot be bound or the certificate files cannot be used.
  void start();
  // Takes no new connections and closes the idle ones; connections in the middle
  // of an upload or a request go on until it is done. Returns true when all have
  // closed within `grace` (call stop() afterwards either way).
  bool drain(std::chrono::milliseconds grace);
  void stop();
  bool running() const;
  int port() const;  // the bound port
  bool encrypted() const;  // the port speaks TLS
  ServerStats stats() const;

  ServiceCore& core();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Where the program's client connects, and the in-process service when one runs.
struct ServiceEndpoint {
  std::string host;
  int port = 0;
  std::unique_ptr<RemoteServer> local;  // null: a service elsewhere answers
  // The home of the program's in-process service that answers (this program's
  // own, or another run's over the same home); empty: a standalone service.
  std::filesystem::path servedHome;
};

// Asks the service at host:port which home it serves: nullopt when nothing
// answers there, "" from a standalone service or a peer that does not say (also
// one whose encryption refused the link: the client's own link shows why).
std::optional<std::string> askServedHome(const std::string& host, int port, std::chrono::milliseconds timeout,
                                         const TlsClientOptions& tls = {});
// True when two paths name the same directory.
bool sameHome(const std::filesystem::path& a, const std::filesystem::path& b);

// For the program: when nothing answers at host:port (any host, also a remote
// one that is down), the account and file service is started in-process on
// loopback with its data under `home`, at that port (or any free one when the
// port is held), and the endpoint points there. A service already answering on
// loopback at the port is used instead. The in-process service of a program
// over another home is never used: its accounts belong to that home. Throws
// NetError when the local service cannot start. The probes are encrypted as
// `tls` says; the in-process service itself is always plain on loopback.
ServiceEndpoint startLocalServiceIfNeeded(const std::string& host, int port, const std::filesystem::path& home,
                                          std::chrono::milliseconds probeTimeout = std::chrono::milliseconds(1500),
                                          const TlsClientOptions& tls = {});
// The same over the hosts of IP.list: the first that answers is used.
ServiceEndpoint startLocalServiceIfNeeded(const std::vector<std::string>& hosts, int port,
                                          const std::filesystem::path& home,
                                          std::chrono::milliseconds probeTimeout = std::chrono::milliseconds(1500),
                                          const TlsClientOptions& tls = {});

}  // namespace corvane::net

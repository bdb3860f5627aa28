// What an encrypted link costs a client on loopback: the TLS handshake alone
// (with the check of the server's certificate against a CA), and a new link
// that logs in (handshake + login request; the login includes the argon2id
// check at the service's default interactive limits). The same over plain TCP
// beside them. The service runs in this process over SQLite.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "net/remoteclient.h"
#include "net/server.h"
#include "net/tempcerts.h"

using namespace corvane::net;
namespace fs = std::filesystem;

namespace {

struct Services {
  fs::path dir = fs::temp_directory_path() / "corvane-tls-bench";
  TlsClientOptions verified;
  std::unique_ptr<RemoteServer> tls, plain;

  Services() {
    fs::remove_all(dir);
    fs::create_directories(dir / "certs");
    TempCertificateAuthority ca;
    ca.writeCertificate(dir / "certs" / "ca.crt");
    const CertFiles files = ca.issue(dir / "certs", "server");
    verified.mode = TlsMode::Always;
    verified.caFile = (dir / "certs" / "ca.crt").string();
    tls = start("tls", {files.cert.string(), files.key.string(), ""});
    plain = start("plain", {});
  }
  ~Services() {
    tls.reset();
    plain.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  std::unique_ptr<RemoteServer> start(const std::string& name, TlsFiles files) {
    ServerOptions options;  // the default limits, argon2id "interactive" among them
    options.home = dir / name;
    options.listenAddress = "127.0.0.1";
    options.port = 0;
    options.tls = std::move(files);
    auto server = std::make_unique<RemoteServer>(options);
    server->start();
    if (!server->core().accounts().create(NewAccount{"kvtbench", "secret", "1", "2", "3", "mac"}))
      throw std::runtime_error("no account");
    return server;
  }

  ServiceConnection link(benchmark::State& state) {
    const bool encrypted = state.range(0) != 0;
    state.SetLabel(encrypted ? "TLS" : "plain");
    ServiceConnection conn("127.0.0.1", (encrypted ? tls : plain)->port());
    if (encrypted) conn.setTls(verified);
    return conn;
  }
};

Services& services() {
  static Services s;
  return s;
}

void BM_Connect(benchmark::State& state) {
  ServiceConnection conn = services().link(state);
  for (auto _ : state) {
    conn.open();
    conn.close();
  }
}
BENCHMARK(BM_Connect)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConnectAndLogin(benchmark::State& state) {
  ServiceConnection conn = services().link(state);
  Value request;
  request.set("cmd.index", static_cast<int>(kCmdLogin));
  request.set("cmd.data", "kvtbench,secret");
  for (auto _ : state) {
    conn.open();
    if (!conn.request(request).getBool("__result.result")) state.SkipWithError("login refused");
    conn.close();
  }
}
BENCHMARK(BM_ConnectAndLogin)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Finding the service: "IP.list" over HTTP from the operator's web address.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <asio.hpp>

#include "common/ini.h"
#include "common/text.h"
#include "net/address.h"
#include "support/testsupport.h"

using namespace corvane;
using namespace corvane::net;
using namespace std::chrono_literals;

namespace {

// Answers every request with one canned HTTP response, remembering the request lines.
class TinyHttpServer {
 public:
  // Binds port 0 on loopback so the system assigns a free port, which port() reads back. listen
  // runs before the thread starts, so the port accepts connections by the time the constructor
  // returns.
  explicit TinyHttpServer(std::string response) : response_(std::move(response)) {
    acceptor_.open(asio::ip::tcp::v4());
    acceptor_.bind({asio::ip::make_address("127.0.0.1"), 0});
    acceptor_.listen();
    thread_ = std::thread([this] { serve(); });
  }
  ~TinyHttpServer() {  // wakes the blocking accept with one last connection
    // stop_ is set before the wake connection, so serve returns on that connection instead of
    // answering it.
    stop_ = true;
    asio::error_code ec;
    asio::ip::tcp::socket wake(io_);
    wake.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port())}, ec);
    thread_.join();
  }
  int port() const { return acceptor_.local_endpoint().port(); }
  std::vector<std::string> requests;

 private:
  void serve() {
    for (;;) {
      asio::error_code ec;
      asio::ip::tcp::socket s(io_);
      acceptor_.accept(s, ec);
      if (ec || stop_) return;
      asio::streambuf request;
      // Reads through the blank line that ends the headers. Only the request line, the text up to
      // the first CRLF, is kept.
      asio::read_until(s, request, "\r\n\r\n", ec);
      std::string text(asio::buffers_begin(request.data()), asio::buffers_end(request.data()));
      requests.push_back(text.substr(0, text.find("\r\n")));
      asio::write(s, asio::buffer(response_), ec);
      s.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    }
  }
  std::string response_;
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_{io_};
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

// Wraps a body in a 200 response whose Content-Length is the body's byte count.
std::string ok(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

}  // namespace

TEST(Address, ParsesOperatorAddresses) {
  // Only http is accepted, in any letter case. Surrounding spaces are trimmed, the port defaults
  // to 80 and the path to /. A port of 0 or above 65535, an empty host, or a host with a space is
  // rejected.
  struct Case {
    std::string url;
    bool valid;
    std::string host;
    int port;
    std::string path;
  } cases[] = {
      {"http://corvane.example.org", true, "corvane.example.org", 80, "/"},
      {" http://10.0.0.5:8080/svc/ ", true, "10.0.0.5", 8080, "/svc/"},
      {"HTTP://Host/a", true, "Host", 80, "/a"},
      {"https://host/", false, "", 0, ""},
      {"http://:80/", false, "", 0, ""},
      {"http://host:0/", false, "", 0, ""},
      {"http://host:99999/", false, "", 0, ""},
      {"http://ho st/", false, "", 0, ""},
      {"", false, "", 0, ""},
  };
  for (const auto& c : cases) {
    const auto url = parseHttpUrl(c.url);
    ASSERT_EQ(url.has_value(), c.valid) << c.url;
    if (!url) continue;
    EXPECT_EQ(url->host, c.host);
    EXPECT_EQ(url->port, c.port);
    EXPECT_EQ(url->path, c.path);
  }
}

TEST(Address, FirstLineOfTheFetchedListIsTheHost) {
  corvane::testing::TempDir program;
  TinyHttpServer web(ok("192.0.2.7\r\n192.0.2.8\r\n"));
  IniFile config;
  config.writeString(kConfigSection, kOperatorUrlKey, "http://127.0.0.1:" + std::to_string(web.port()) + "/corvane");
  // The configured path /corvane gets IP.list appended. The body is saved unchanged into the
  // program directory, and its first line is returned.
  EXPECT_EQ(resolveServiceHost(config, program.path()), "192.0.2.7");
  ASSERT_EQ(web.requests.size(), 1u);
  EXPECT_EQ(web.requests[0], "GET /corvane/IP.list HTTP/1.0");
  std::string saved;
  ASSERT_TRUE(readFileBytes(program / "IP.list", saved));
  EXPECT_EQ(saved, "192.0.2.7\r\n192.0.2.8\r\n");
}

TEST(Address, EveryHostOfTheListInItsOrder) {
  corvane::testing::TempDir program;
  TinyHttpServer web(ok("192.0.2.7\r\n\r\n  192.0.2.8 \n192.0.2.7\nservice.example.org"));
  IniFile config;
  config.writeString(kConfigSection, kOperatorUrlKey, "http://127.0.0.1:" + std::to_string(web.port()));
  EXPECT_EQ(resolveServiceHosts(config, program.path()),
            (std::vector<std::string>{"192.0.2.7", "192.0.2.8", "service.example.org"}));
}

TEST(Address, AnyFailureGivesTheDefaultHost) {
  corvane::testing::TempDir program;
  TinyHttpServer missing("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
  TinyHttpServer empty(ok(""));
  TinyHttpServer garbage("this is not HTTP at all");
  // Nothing configured, a 404, an empty list, a reply that is not HTTP, and a non-http scheme all
  // fall back to 127.0.0.1.
  const std::string cases[] = {
      "",  // nothing configured
      "http://127.0.0.1:" + std::to_string(missing.port()),
      "http://127.0.0.1:" + std::to_string(empty.port()),
      "http://127.0.0.1:" + std::to_string(garbage.port()),
      "ftp://127.0.0.1/",
  };
  for (const auto& url : cases) {
    IniFile config;
    if (!url.empty()) config.writeString(kConfigSection, kOperatorUrlKey, url);
    EXPECT_EQ(resolveServiceHosts(config, program.path(), 2s), std::vector<std::string>{"127.0.0.1"}) << url;
  }
}

// Encrypted links of the account and file service: which links must be
// encrypted, how the client checks the server it reached, and the certificate
// files of the server. The wire format runs unchanged inside the encrypted stream.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {
class IniFile;
}

namespace corvane::net {

// Certificate files of the service (corvane-server's tls_cert, tls_key, tls_ca).
// cert and key set: the port speaks TLS only. ca: the certificate authority the
// clients are given; only checked against cert (a wrong pair shows at the
// server, not at every client).
struct TlsFiles {
  std::string cert, key, ca;
  bool enabled() const { return !cert.empty() || !key.empty(); }
};

// Every problem of the files in the system's words (missing, unreadable, not
// PEM, key and certificate not a pair, expired, not issued by ca); empty: usable.
std::vector<std::string> checkTlsFiles(const TlsFiles& files);
// SHA-256 fingerprint of the first certificate of a PEM file, as
// "openssl x509 -noout -fingerprint -sha256" shows it ("AB:CD:..."); empty when
// the file holds none.
std::string certificateFingerprint(const std::filesystem::path& pemFile);

enum class TlsMode {
  Auto,    // loopback plain, every other host encrypted
  Always,  // encrypted, loopback too (tests, corvane-load --tls)
  Never,   // plain; to a host that is not loopback only with allowPlain
};

// What a client does on one link.
enum class LinkSecurity {
  Plain,
  Tls,         // a server that does not complete the handshake is refused
  TlsOrPlain,  // encrypted, or plain again when the server does not speak TLS at all (old servers)
  Refused,     // only plain was asked for, and plain is not allowed to this host
};

// 127.0.0.0/8, ::1 (also as an IPv4-mapped 127 address) and "localhost".
bool isLoopbackHost(std::string_view host);
// The rule of every client link: loopback may stay plain (the program's
// in-process service); any other host is encrypted unless config.ini allows
// plain links for old servers, and then still encrypted where the server can.
LinkSecurity linkSecurity(TlsMode mode, std::string_view host, bool allowPlain);

// "host:port", "[::1]:port" for IPv6 addresses.
std::string endpointName(const std::string& host, int port);

// The certificates servers showed at the first link, for clients without a CA
// file: a later link to the same host:port must show the same one. Kept in a
// file of the program directory, tls_pins.txt, one "host:port FINGERPRINT" line
// each ('#' starts a comment); deleting a line lets the next link record the
// server's certificate afresh. A store without a file keeps them in memory.
class TlsPinStore {
 public:
  explicit TlsPinStore(std::filesystem::path file = {});
  enum class Result { Recorded, Same, Changed };
  // Records a new endpoint's fingerprint; `pinned` receives the recorded one.
  Result check(const std::string& endpoint, const std::string& fingerprint, std::string* pinned = nullptr);
  std::optional<std::string> pinned(const std::string& endpoint) const;
  const std::filesystem::path& file() const { return file_; }

 private:
  std::map<std::string, std::string> read() const;
  std::filesystem::path file_;
  mutable std::mutex lock_;
  std::map<std::string, std::string> memory_;
};

struct TlsClientOptions {
  TlsMode mode = TlsMode::Auto;
  // PEM file of the certificate authority: the server's chain and its name (or
  // IP address) are checked against it. Empty: the pin store decides.
  std::string caFile;
  // Without caFile: the server's certificate must stay the one first seen. Null
  // too: the link is encrypted but the server unchecked (probes only).
  std::shared_ptr<TlsPinStore> pins;
  bool allowPlain = false;  // see LinkSecurity::TlsOrPlain
};

// config.ini of the program:
//   [TLS]
//   CAFile=ca.crt      the operator's CA certificate (relative: to the program directory)
//   AllowPlain=1       old servers without TLS may be reached in plain text
// Without CAFile the pins are kept in <programDir>/tls_pins.txt.
inline constexpr const char* kTlsSection = "TLS";
inline constexpr const char* kTlsCaFileKey = "CAFile";
inline constexpr const char* kTlsAllowPlainKey = "AllowPlain";
inline constexpr const char* kTlsPinFile = "tls_pins.txt";
TlsClientOptions tlsClientOptionsFrom(const IniFile& config, const std::filesystem::path& programDir);

}  // namespace corvane::net

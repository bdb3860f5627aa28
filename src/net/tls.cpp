/*
 * Checks a service's certificate files and sets up both ends of the encrypted links with OpenSSL
 * through asio. checkTlsFiles reads the PEM files and lists every problem as user-facing text;
 * serverContext falls back on it to name the cause when loading fails. On the client side,
 * linkSecurity decides plain or encrypted from the mode and host. clientContext and prepareClient
 * set up verification when a CA file is configured. Without one, checkPeer compares the server's
 * certificate fingerprint with the one TlsPinStore recorded for that host:port. TlsPinStore
 * serialises its reads and appends under its mutex.
 */
#include "net/tls.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <asio/ip/address.hpp>
#include <ctime>

#include "common/format.h"
#include "common/ini.h"
#include "common/paths.h"
#include "common/text.h"
#include "net/openssl_owned.h"
#include "net/tlsstream.h"

namespace corvane::net {

namespace fs = std::filesystem;

namespace {


// A service cannot type a pass phrase: an encrypted key is refused, never prompted for.
int noPassword(char*, int, int, void*) { return 0; }

// Wraps a name in curly quotes for the problem texts.
std::string q(std::string_view s) { return "“" + std::string(s) + "”"; }

Owned<BIO> memoryBio(const std::string& bytes) {
  // The BIO reads the caller's bytes in place, so the string must outlive it.
  return Owned<BIO>(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
}

// Every certificate of a PEM text, in order.
std::vector<Owned<X509>> readCertificates(const std::string& pem) {
  std::vector<Owned<X509>> certs;
  auto bio = memoryBio(pem);
  while (X509* c = PEM_read_bio_X509(bio.get(), nullptr, noPassword, nullptr)) certs.emplace_back(c);
  ERR_clear_error();  // the end of the text reads as an error
  return certs;
}

Owned<EVP_PKEY> readKey(const std::string& pem) {
  auto bio = memoryBio(pem);
  Owned<EVP_PKEY> key(PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassword, nullptr));
  ERR_clear_error();
  return key;
}

std::string fingerprintOf(X509* cert) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  // A failed digest gives an empty fingerprint, which callers treat as no certificate.
  if (X509_digest(cert, EVP_sha256(), md, &n) != 1) return {};
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Uppercase hex pairs joined by colons: a byte 0xAB becomes "AB", and a 32-byte SHA-256 digest
  // gives 95 characters.
  for (unsigned int i = 0; i < n; ++i) {
    if (i) out += ':';
    out += hex[md[i] >> 4];
    out += hex[md[i] & 15];
  }
  return out;
}

std::string utcText(const ASN1_TIME* t) {
  std::tm tm{};
  if (ASN1_TIME_to_tm(t, &tm) != 1) return "?";
  char buf[64];
  // tm counts years from 1900 and months from 0, hence the offsets.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d UTC", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min);
  return buf;
}

// The file's bytes, or a problem: missing, not a file, unreadable.
bool readSetting(const char* key, const std::string& path, std::string* bytes, std::vector<std::string>* problems) {
  const std::string what = std::string(key) + " 指定的文件" + q(path);
  std::error_code ec;
  // The error_code keeps filesystem errors from throwing; such a failure reads as a missing file.
  if (!fs::exists(path, ec)) {
    problems->push_back(what + "不存在");
    return false;
  }
  if (!fs::is_regular_file(path, ec)) {
    problems->push_back(what + "不是普通文件");
    return false;
  }
  std::string error;
  if (!readFileBytes(path, *bytes, &error)) {
    problems->push_back("无法读取" + what + (error.empty() ? "" : "：" + error));
    return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> checkTlsFiles(const TlsFiles& files) {
  std::vector<std::string> problems;
  // Neither cert nor key set means TLS is off, and a lone CA setting is then the only thing to
  // report.
  if (!files.enabled()) {
    if (!files.ca.empty()) problems.push_back("设置了“tls_ca”却没有“tls_cert”和“tls_key”：不加密的服务用不到它");
    return problems;
  }
  if (files.cert.empty()) problems.push_back("设置了“tls_key”却没有“tls_cert”（服务器证书的 PEM 文件）");
  if (files.key.empty()) problems.push_back("设置了“tls_cert”却没有“tls_key”（证书私钥的 PEM 文件）");
  // With only one of the pair set, the files are not read at all.
  if (!problems.empty()) return problems;

  std::string certText, keyText;
  std::vector<Owned<X509>> chain;
  Owned<EVP_PKEY> key;
  if (readSetting("tls_cert", files.cert, &certText, &problems)) {
    chain = readCertificates(certText);
    if (chain.empty())
      problems.push_back("tls_cert 指定的文件" + q(files.cert) + "不是 PEM 格式的证书（应含 -----BEGIN CERTIFICATE-----）");
  }
  if (readSetting("tls_key", files.key, &keyText, &problems)) {
    key = readKey(keyText);
    if (!key)
      problems.push_back("tls_key 指定的文件" + q(files.key) +
                         "不是 PEM 格式的私钥，或设有密码（服务无法输入密码，请使用不加密码的私钥文件）");
  }
  X509* cert = chain.empty() ? nullptr : chain.front().get();
  // The pair check runs only when both files loaded. Its failure leaves an OpenSSL error, which is
  // cleared so it does not show up in later messages.
  if (cert && key && X509_check_private_key(cert, key.get()) != 1) {
    ERR_clear_error();
    problems.push_back("tls_cert 的证书与 tls_key 的私钥不配对（不是同一对密钥生成的）");
  }
  if (cert) {
    // Expiry is reported first; the not-yet-valid check runs only when the certificate has not
    // expired.
    if (X509_cmp_current_time(X509_get0_notAfter(cert)) < 0)
      problems.push_back("tls_cert 的证书已于 " + utcText(X509_get0_notAfter(cert)) + " 过期");
    else if (X509_cmp_current_time(X509_get0_notBefore(cert)) > 0)
      problems.push_back("tls_cert 的证书要到 " + utcText(X509_get0_notBefore(cert)) + " 才生效");
  }
  std::string caText;
  if (!files.ca.empty() && readSetting("tls_ca", files.ca, &caText, &problems)) {
    const auto authorities = readCertificates(caText);
    if (authorities.empty()) {
      problems.push_back("tls_ca 指定的文件" + q(files.ca) + "不是 PEM 格式的证书（应含 -----BEGIN CERTIFICATE-----）");
    } else if (cert) {
      Owned<X509_STORE> store(X509_STORE_new());
      // The CA file may hold several authorities, and all of them are trusted.
      for (const auto& a : authorities) X509_STORE_add_cert(store.get(), a.get());
      // Intermediate certificates follow the server's own in its file.
      Owned<STACK_OF(X509)> untrusted(sk_X509_new_null());
      for (std::size_t i = 1; i < chain.size(); ++i) {
        // Each certificate pushed gets an extra reference alongside the one the chain vector
        // holds.
        X509_up_ref(chain[i].get());
        sk_X509_push(untrusted.get(), chain[i].get());
      }
      Owned<X509_STORE_CTX> ctx(X509_STORE_CTX_new());
      X509_STORE_CTX_init(ctx.get(), store.get(), cert, untrusted.get());
      X509_STORE_CTX_set_flags(ctx.get(), X509_V_FLAG_NO_CHECK_TIME);  // the dates are reported above
      if (X509_verify_cert(ctx.get()) != 1)
        problems.push_back("tls_cert 的证书不是由 tls_ca 的证书机构签发的（" +
                           std::string(X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx.get()))) + "）");
      ERR_clear_error();
    }
  }
  return problems;
}

std::string certificateFingerprint(const fs::path& pemFile) {
  std::string text;
  // A file that cannot be read, or one without certificates, gives an empty string.
  if (!readFileBytes(pemFile, text)) return {};
  const auto certs = readCertificates(text);
  return certs.empty() ? std::string() : fingerprintOf(certs.front().get());
}

bool isLoopbackHost(std::string_view text) {
  std::string host(trimBlanks(text));
  // A bracketed IPv6 literal such as "[::1]" is unwrapped to "::1" before parsing.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (equalsIgnoreCase(host, "localhost")) return true;
  asio::error_code ec;
  const asio::ip::address a = asio::ip::make_address(host, ec);
  // Any other host name is not loopback, even one that would resolve to a loopback address.
  if (ec) return false;
  if (a.is_v4()) return a.to_v4().is_loopback();
  const asio::ip::address_v6 v6 = a.to_v6();
  if (v6.is_v4_mapped()) return asio::ip::make_address_v4(asio::ip::v4_mapped, v6).is_loopback();
  return v6.is_loopback();
}

// Always ignores the host and allowPlain. Never gives Plain to loopback or when allowPlain is set,
// and Refused otherwise. Auto gives Plain for "localhost", TlsOrPlain for a remote host with
// allowPlain, and Tls for a remote host without it.
LinkSecurity linkSecurity(TlsMode mode, std::string_view host, bool allowPlain) {
  const bool loopback = isLoopbackHost(host);
  switch (mode) {
    case TlsMode::Always:
      return LinkSecurity::Tls;
    case TlsMode::Never:
      return loopback || allowPlain ? LinkSecurity::Plain : LinkSecurity::Refused;
    case TlsMode::Auto:
      break;
  }
  if (loopback) return LinkSecurity::Plain;
  return allowPlain ? LinkSecurity::TlsOrPlain : LinkSecurity::Tls;
}

std::string endpointName(const std::string& host, int port) {
  // A host containing a colon that is not already bracketed is taken as IPv6: "::1" with 443 gives
  // "[::1]:443", while "localhost" with 443 gives "localhost:443".
  const bool v6 = host.find(':') != std::string::npos && host.front() != '[';
  return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

TlsPinStore::TlsPinStore(fs::path file) : file_(std::move(file)) {}

std::map<std::string, std::string> TlsPinStore::read() const {
  // A store without a file answers from memory. Every caller of read() already holds lock_.
  if (file_.empty()) return memory_;
  std::map<std::string, std::string> pins;
  std::string text;
  // A missing or unreadable file reads as no pins, so every endpoint looks new.
  if (!readFileBytes(file_, text)) return pins;
  for (std::string_view raw : splitLines(text)) {
    const std::string_view line = trimBlanks(raw);
    if (line.empty() || line[0] == '#') continue;
    const std::size_t space = line.find_first_of(" \t");
    // A line needs a blank between endpoint and fingerprint; a line without one is skipped.
    // emplace keeps the first line when an endpoint is listed twice.
    if (space == std::string_view::npos) continue;
    pins.emplace(std::string(line.substr(0, space)), std::string(trimBlanks(line.substr(space + 1))));
  }
  return pins;
}

std::optional<std::string> TlsPinStore::pinned(const std::string& endpoint) const {
  std::lock_guard guard(lock_);
  // The file is re-read on each call, so edits made while the program runs take effect.
  const auto pins = read();
  const auto it = pins.find(endpoint);
  if (it == pins.end()) return std::nullopt;
  return it->second;
}

TlsPinStore::Result TlsPinStore::check(const std::string& endpoint, const std::string& fingerprint,
                                       std::string* pinned) {
  std::lock_guard guard(lock_);
  const auto pins = read();
  const auto it = pins.find(endpoint);
  if (it != pins.end()) {
    // Fingerprints are compared ignoring case, so a hand-edited lowercase line still matches.
    if (equalsIgnoreCase(it->second, fingerprint)) return Result::Same;
    if (pinned) *pinned = it->second;
    return Result::Changed;
  }
  if (file_.empty()) {
    memory_[endpoint] = fingerprint;
    return Result::Recorded;
  }
  // Appended, so what the user wrote into the file stays. A file that cannot be
  // written only means the next start records the certificate again.
  std::string text;
  // A missing or empty file starts with a header comment line before the first entry.
  if (!readFileBytes(file_, text) || text.empty())
    text = "# 账户服务器第一次连接时的证书指纹（SHA-256）。运营方更换证书后，删除对应的一行即可重新记录。\n";
  // Adds a newline if the file lacks a final one, so the new entry starts on its own line.
  if (text.back() != '\n') text += '\n';
  text += endpoint + " " + fingerprint + "\n";
  replaceFileBytes(file_, text);
  return Result::Recorded;
}

TlsClientOptions tlsClientOptionsFrom(const IniFile& config, const fs::path& programDir) {
  TlsClientOptions o;
  const std::string ca(trimBlanks(config.readString(kTlsSection, kTlsCaFileKey)));
  // A relative CAFile is resolved against the program directory with resolveCi.
  if (!ca.empty()) o.caFile = fs::path(ca).is_absolute() ? ca : resolveCi(programDir, ca).string();
  o.allowPlain = config.readBool(kTlsSection, kTlsAllowPlainKey, false);
  // The pin store is created even when a CA file is set; checkPeer consults it only when caFile is
  // empty.
  o.pins = std::make_shared<TlsPinStore>(programDir / kTlsPinFile);
  return o;
}

namespace tls {

namespace {
// Turns off SSLv2, SSLv3, TLS 1.0 and TLS 1.1, leaving TLS 1.2 and newer. Shared by the client and
// server contexts.
constexpr auto kProtocols = asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                            asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                            asio::ssl::context::no_tlsv1_1;
}

std::shared_ptr<asio::ssl::context> clientContext(const TlsClientOptions& options) {
  auto ctx = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
  ctx->set_options(kProtocols);
  if (options.caFile.empty()) {
    ctx->set_verify_mode(asio::ssl::verify_none);  // checkPeer() compares the pinned certificate
    return ctx;
  }
  asio::error_code ec;
  // The error queue is cleared whether or not loading succeeded; ec alone decides the outcome.
  ctx->load_verify_file(options.caFile, ec);
  ERR_clear_error();
  if (ec) throw TlsError(msg::tlsCaFileUnreadable(options.caFile), options.caFile + ": " + ec.message());
  ctx->set_verify_mode(asio::ssl::verify_peer);
  return ctx;
}

void prepareClient(Stream& stream, const std::string& host, const TlsClientOptions& options) {
  SSL* ssl = stream.native_handle();
  asio::error_code notAddress;
  asio::ip::make_address(host, notAddress);
  // Server name indication carries only DNS names, so an IP literal sends none.
  if (notAddress) SSL_set_tlsext_host_name(ssl, host.c_str());
  if (options.caFile.empty()) return;
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  if (notAddress) {
    // With a CA file, a DNS name is matched against the certificate without partial wildcards such
    // as "w*.lan". An IP literal is matched as an address.
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size());
  } else {
    X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
  }
}

bool certificateRefused(const asio::error_code& ec, Stream&) {
  // Only an SSL-category error whose reason is a failed certificate verification counts; timeouts,
  // resets and non-TLS replies do not.
  return ec.category() == asio::error::get_ssl_category() &&
         ERR_GET_REASON(static_cast<unsigned long>(ec.value())) == SSL_R_CERTIFICATE_VERIFY_FAILED;
}

TlsError handshakeFailure(const asio::error_code& ec, Stream& stream, const std::string& host, int port) {
  const std::string where = endpointName(host, port);
  if (!certificateRefused(ec, stream)) return TlsError(msg::tlsHandshakeFailed(where), where + ": " + ec.message());
  // The verify result picks the user message: a name mismatch, a certificate outside its dates, or
  // any other reason reported as untrusted. The OpenSSL reason goes in the detail.
  const long result = SSL_get_verify_result(stream.native_handle());
  const std::string detail = where + ": " + X509_verify_cert_error_string(result);
  switch (result) {
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
      return TlsError(msg::tlsNameMismatch(where), detail);
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return TlsError(msg::tlsExpired(where), detail);
    default:
      return TlsError(msg::tlsUntrusted(where), detail);
  }
}

void checkPeer(Stream& stream, const std::string& host, int port, const TlsClientOptions& options) {
  // Nothing to do when a CA file already verified the chain, or when no pin store was given.
  if (!options.caFile.empty() || !options.pins) return;
  const std::string where = endpointName(host, port);
  Owned<X509> cert(SSL_get1_peer_certificate(stream.native_handle()));
  const std::string fingerprint = cert ? fingerprintOf(cert.get()) : std::string();
  if (fingerprint.empty()) throw TlsError(msg::tlsHandshakeFailed(where), where + ": no server certificate");
  std::string pinned;
  // Recorded and Same let the link go on; only Changed throws, and it reports both fingerprints.
  if (options.pins->check(where, fingerprint, &pinned) == TlsPinStore::Result::Changed)
    throw TlsError(msg::tlsPinChanged(where), where + ": recorded " + pinned + ", shown " + fingerprint);
}

std::shared_ptr<asio::ssl::context> serverContext(const TlsFiles& files) {
  const std::string where = files.cert + ", " + files.key;
  auto ctx = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_server);
  ctx->set_options(kProtocols);
  SSL_CTX* native = ctx->native_handle();
  // No session tickets: nothing reaches a client unasked, so a client that
  // peeks at an idle link sees only a hang-up (see TcpStream::peerClosed).
  SSL_CTX_set_options(native, SSL_OP_NO_TICKET);
  // SSL_OP_NO_TICKET and a ticket count of zero together keep session tickets from being sent
  // under both TLS 1.2 and TLS 1.3.
  SSL_CTX_set_num_tickets(native, 0);
  std::string keyText;
  // The key is read separately through readKey, so an encrypted key yields null via noPassword
  // instead of a prompt. An unreadable file leaves the text empty and the key null.
  readFileBytes(files.key, keyText);
  const Owned<EVP_PKEY> key = readKey(keyText);
  // Only what makes encryption impossible stops the service; an expired
  // certificate or another CA is for --check-config and the start-up notes
  // (clients that pin the certificate still get through).
  if (files.cert.empty() || files.key.empty() ||
      SSL_CTX_use_certificate_chain_file(native, files.cert.c_str()) != 1 || !key ||
      SSL_CTX_use_PrivateKey(native, key.get()) != 1 || SSL_CTX_check_private_key(native) != 1) {
    // The oldest queued OpenSSL error goes in the detail. checkTlsFiles then supplies the first
    // problem in user terms, or a generic text when it finds none.
    const unsigned long e = ERR_get_error();
    ERR_clear_error();
    char text[256] = "";
    ERR_error_string_n(e, text, sizeof text);
    const auto problems = checkTlsFiles(files);
    throw NetError("无法启动账户服务：" +
                       (problems.empty() ? std::string("无法载入 tls_cert 和 tls_key 指定的证书和私钥") : problems.front()),
                   where + ": " + text);
  }
  return ctx;
}

// Any SSL-category error counts, not just one particular reason.
bool peerSpokeSomethingElse(const asio::error_code& ec) { return ec.category() == asio::error::get_ssl_category(); }

}  // namespace tls

}  // namespace corvane::net

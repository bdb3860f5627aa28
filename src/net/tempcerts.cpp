/*
 * Creates short-lived EC P-256 certificates with OpenSSL. The authority's constructor makes a key
 * and a self-signed CA certificate, both kept in Impl. Each issue() call makes a fresh key, builds
 * a server certificate signed by the CA key, and writes both as PEM files. makeCertificate serves
 * both cases and chooses its extensions by whether an issuer is given. require turns any failed
 * OpenSSL call into a runtime_error that carries the queued OpenSSL error text.
 */
#include "net/tempcerts.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <asio/ip/address.hpp>
#include <stdexcept>

#include "common/text.h"
#include "net/openssl_owned.h"

namespace corvane::net {

namespace fs = std::filesystem;

namespace {


// Takes the oldest queued OpenSSL error for the message and clears the rest of the queue, so later
// checks start from an empty queue.
void require(bool ok, const char* what) {
  if (ok) return;
  char text[256] = "";
  ERR_error_string_n(ERR_get_error(), text, sizeof text);
  ERR_clear_error();
  throw std::runtime_error(std::string("temporary certificate: ") + what + ": " + text);
}

Owned<EVP_PKEY> newKey() {
  Owned<EVP_PKEY> key(EVP_EC_gen("P-256"));
  require(key != nullptr, "key generation");
  return key;
}

void addExtension(X509* cert, X509V3_CTX* ctx, int nid, const std::string& value) {
  Owned<X509_EXTENSION> ext(X509V3_EXT_conf_nid(nullptr, ctx, nid, value.c_str()));
  require(ext != nullptr, "extension");
  require(X509_add_ext(cert, ext.get(), -1) == 1, "extension");
}

// `issuer` null: self-signed (the authority itself).
Owned<X509> makeCertificate(EVP_PKEY* key, const std::string& commonName, X509* issuer, EVP_PKEY* issuerKey,
                            const std::vector<std::string>& names, long notBefore, long notAfter) {
  Owned<X509> cert(X509_new());
  // Version value 2 means X.509 v3, which the extensions below need.
  require(cert && X509_set_version(cert.get(), 2) == 1, "version");
  Owned<BIGNUM> serial(BN_new());
  // 63 random bits keep the serial non-negative and below 2^63.
  require(serial && BN_rand(serial.get(), 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1, "serial");
  require(BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())) != nullptr, "serial");
  // notBefore and notAfter are offsets in seconds from now; negative values lie in the past.
  require(X509_gmtime_adj(X509_getm_notBefore(cert.get()), notBefore) != nullptr, "validity");
  require(X509_gmtime_adj(X509_getm_notAfter(cert.get()), notAfter) != nullptr, "validity");
  require(X509_set_pubkey(cert.get(), key) == 1, "public key");
  X509_NAME* subject = X509_get_subject_name(cert.get());
  require(X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                                     reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0) == 1,
          "subject");
  require(X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : subject) == 1, "issuer");

  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // A self-signed certificate is passed as its own issuer here, so the key identifier extensions
  // read the right key.
  X509V3_set_ctx(&ctx, issuer ? issuer : cert.get(), cert.get(), nullptr, nullptr, 0);
  addExtension(cert.get(), &ctx, NID_subject_key_identifier, "hash");
  if (!issuer) {
    addExtension(cert.get(), &ctx, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert.get(), &ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    addExtension(cert.get(), &ctx, NID_authority_key_identifier, "keyid:always");
    addExtension(cert.get(), &ctx, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert.get(), &ctx, NID_key_usage, "critical,digitalSignature");
    addExtension(cert.get(), &ctx, NID_ext_key_usage, "serverAuth");
    std::string alt;
    for (const std::string& name : names) {
      asio::error_code notAddress;
      asio::ip::make_address(name, notAddress);
      if (!alt.empty()) alt += ',';
      alt += notAddress ? "DNS:" : "IP:";
      alt += name;
    }
    if (!alt.empty()) addExtension(cert.get(), &ctx, NID_subject_alt_name, alt);
  }
  // Without an issuer key the certificate signs itself with its own key.
  require(X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0, "signature");
  return cert;
}

std::string pemOf(X509* cert) {
  Owned<BIO> bio(BIO_new(BIO_s_mem()));
  require(PEM_write_bio_X509(bio.get(), cert) == 1, "PEM");
  char* data = nullptr;
  // The BIO owns these bytes, so they are copied into the string before the BIO is freed.
  const long n = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(n));
}

std::string pemOf(EVP_PKEY* key) {
  Owned<BIO> bio(BIO_new(BIO_s_mem()));
  require(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "PEM");
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(n));
}

void write(const fs::path& file, const std::string& bytes) {
  std::string error;
  if (!writeFileBytes(file, bytes, &error)) throw std::runtime_error(error);
}

constexpr long kDay = 86'400;

}  // namespace

struct TempCertificateAuthority::Impl {
  Owned<EVP_PKEY> key;
  Owned<X509> cert;
};

TempCertificateAuthority::TempCertificateAuthority(const std::string& name) : impl_(std::make_unique<Impl>()) {
  impl_->key = newKey();
  // Valid from one day back to thirty days ahead, so a client whose clock runs slightly behind
  // still accepts it.
  impl_->cert = makeCertificate(impl_->key.get(), name, nullptr, nullptr, {}, -kDay, 30 * kDay);
}

TempCertificateAuthority::~TempCertificateAuthority() = default;

void TempCertificateAuthority::writeCertificate(const fs::path& file) const { write(file, pemOf(impl_->cert.get())); }

CertFiles TempCertificateAuthority::issue(const fs::path& dir, const std::string& stem,
                                          const std::vector<std::string>& names, Validity validity) const {
  Owned<EVP_PKEY> key = newKey();
  const bool current = validity == Validity::Current;
  // The subject CN is the first name, or the stem when no names are given. Current runs from one
  // hour ago to two days ahead. Expired runs from three days ago until one day ago, so it is
  // already outside its dates.
  Owned<X509> cert = makeCertificate(key.get(), names.empty() ? stem : names.front(), impl_->cert.get(),
                                     impl_->key.get(), names, current ? -3600 : -3 * kDay,
                                     current ? 2 * kDay : -kDay);
  CertFiles files{dir / (stem + ".crt"), dir / (stem + ".key")};
  write(files.cert, pemOf(cert.get()));
  write(files.key, pemOf(key.get()));
  // The key file is narrowed to owner read and write after it is written.
  fs::permissions(files.key, fs::perms::owner_read | fs::perms::owner_write);
  return files;
}

}  // namespace corvane::net

// Throwaway certificates for the tests, benchmarks and load runs of the
// encrypted links: a certificate authority of its own and server certificates it
// signs (EC P-256), written as PEM files. Nothing of it is ever kept.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace corvane::net {

struct CertFiles {
  std::filesystem::path cert, key;
};

class TempCertificateAuthority {
 public:
  explicit TempCertificateAuthority(const std::string& name = "Corvane Test CA");
  ~TempCertificateAuthority();
  TempCertificateAuthority(const TempCertificateAuthority&) = delete;
  TempCertificateAuthority& operator=(const TempCertificateAuthority&) = delete;

  // The authority's certificate, for the clients' CA file.
  void writeCertificate(const std::filesystem::path& file) const;

  enum class Validity { Current, Expired };
  // A server certificate and its key as <dir>/<stem>.crt and <dir>/<stem>.key,
  // valid for `names` (IP addresses or DNS names).
  CertFiles issue(const std::filesystem::path& dir, const std::string& stem,
                  const std::vector<std::string>& names = {"127.0.0.1", "localhost"},
                  Validity validity = Validity::Current) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace corvane::net

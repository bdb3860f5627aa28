// A throwaway PostgreSQL cluster for tests and load runs: initdb and pg_ctl of
// the Debian "postgresql" package, in a temporary folder, listening on a free
// loopback port. PostgreSQL refuses to run as root, so under root the cluster
// belongs to the "postgres" user (or "nobody").
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace corvane::net {

class TempPgCluster {
 public:
  // The folder holding initdb and pg_ctl (the newest /usr/lib/postgresql/*/bin),
  // or empty when PostgreSQL is not installed.
  static std::filesystem::path findBinaries();

  // Starts the cluster; throws std::runtime_error with the cause and the server's log.
  // `durable` false turns fsync off (tests); true keeps PostgreSQL's defaults.
  explicit TempPgCluster(bool durable = false);
  ~TempPgCluster();  // stops it and removes the folder
  TempPgCluster(const TempPgCluster&) = delete;
  TempPgCluster& operator=(const TempPgCluster&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& database = "postgres") const;
  // A new empty database (letters, digits, '_'); returns its URL.
  std::string createDatabase(const std::string& name);
  // Runs SQL without parameters as the cluster's superuser in `database` (test set-up only).
  void exec(const std::string& database, const std::string& sql);
  // The first value of the first row ("" when there is none).
  std::string queryValue(const std::string& database, const std::string& sql);

 private:
  int run(const std::vector<std::string>& argv);
  std::filesystem::path bin_, dir_;
  int port_ = 0;
  unsigned uid_ = 0, gid_ = 0;
  bool dropPrivileges_ = false;
  bool started_ = false;
};

}  // namespace corvane::net

// The PostgreSQL of a test program: one throwaway cluster, started on first use
// and stopped when the program ends; every test takes a new empty database.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "net/pgcluster.h"
#include "net/servicestore.h"

namespace corvane::net {
// Test names and failure messages name the store.
inline void PrintTo(StoreKind kind, std::ostream* out) { *out << (kind == StoreKind::Postgres ? "postgresql" : "sqlite"); }
}  // namespace corvane::net

namespace corvane::testing {

inline net::TempPgCluster* pgCluster() {
  static std::unique_ptr<net::TempPgCluster> cluster = [] {
    if (net::TempPgCluster::findBinaries().empty()) return std::unique_ptr<net::TempPgCluster>();
    return std::make_unique<net::TempPgCluster>(false);  // a failure to start is a failure, not a skip
  }();
  return cluster.get();
}

// A new database; empty when PostgreSQL is not installed (the caller skips).
inline std::string freshPgDatabase(std::string* name = nullptr) {
  static std::atomic<int> counter{0};
  net::TempPgCluster* cluster = pgCluster();
  if (!cluster) return {};
  std::string db = "t";
  db += std::to_string(++counter);
  if (name) *name = db;
  return cluster->createDatabase(db);
}

inline constexpr const char* kNoPostgres =
    "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb); "
    "scripts/ensure-deps.sh installs the postgresql package";

}  // namespace corvane::testing

// Inside a test or SetUp(): skips when the PostgreSQL binaries are missing.
#define CORVANE_REQUIRE_POSTGRES()                                                  \
  do {                                                                              \
    if (!::corvane::testing::pgCluster()) GTEST_SKIP() << ::corvane::testing::kNoPostgres; \
  } while (0)

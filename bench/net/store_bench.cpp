// What one request costs in each service store: storing a 32 KiB archive copy
// (a whole upload), reading a 64 KiB piece of it, finding a user. PostgreSQL runs
// in a throwaway cluster with its default durability (every commit synced).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "net/pgcluster.h"
#include "net/servicestore.h"

using namespace corvane::net;
namespace fs = std::filesystem;

namespace {

// One instance is shared by all the store benchmarks; postgres stays null when no PostgreSQL
// binaries are found.
struct Stores {
  fs::path dir = fs::temp_directory_path() / "corvane-store-bench";
  std::unique_ptr<TempPgCluster> cluster;
  std::unique_ptr<ServiceStore> sqlite, postgres;
  Stores() {
    // Clearing the directory first means SQLite starts empty on every run.
    fs::remove_all(dir);
    sqlite = openServiceStore("sqlite:" + dir.string(), dir);
    if (!TempPgCluster::findBinaries().empty()) {
      cluster = std::make_unique<TempPgCluster>(true);
      postgres = openServiceStore(cluster->createDatabase("bench"), dir);
    }
    // Each store that exists gets 100 users, kvtbench0 to kvtbench99; the null check skips a
    // missing PostgreSQL.
    for (ServiceStore* s : {sqlite.get(), postgres.get()})
      if (s)
        for (int i = 0; i < 100; ++i) s->addUser({"kvtbench" + std::to_string(i), "", "", "", "", ""}, "hash");
  }
  // The stores are released before the cluster they may use; the error_code overload keeps a
  // failed removal from throwing.
  ~Stores() {
    sqlite.reset();
    postgres.reset();
    cluster.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  ServiceStore* get(benchmark::State& state) {
    // Argument 0 selects SQLite and 1 selects PostgreSQL.
    ServiceStore* s = state.range(0) ? postgres.get() : sqlite.get();
    // Callers return at once when null comes back.
    if (!s) state.SkipWithError("PostgreSQL is not installed");
    state.SetLabel(state.range(0) ? "postgresql" : "sqlite");
    return s;
  }
};

// A function-local static, so the stores are built on the first benchmark's call and only once.
Stores& stores() {
  static Stores s;
  return s;
}

std::string copyBytes(std::size_t n) {
  std::string s(n, '\0');
  // For example, i = 2 gives 262 % 251 = 11.
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131) % 251);
  return s;
}

void BM_SaveCopy(benchmark::State& state) {
  ServiceStore* store = stores().get(state);
  if (!store) return;
  const std::string bytes = copyBytes(32 * 1024);
  int i = 0;
  for (auto _ : state) {
    // The counter wraps over the 100 seeded users, so i = 100 goes back to kvtbench0.
    auto upload = store->beginUpload("kvtbench" + std::to_string(i++ % 100));
    upload->write(bytes);
    upload->commit();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_SaveCopy)->Arg(0)->Arg(1)->UseRealTime();

void BM_ReadPiece(benchmark::State& state) {
  ServiceStore* store = stores().get(state);
  if (!store) return;
  auto upload = store->beginUpload("kvtbench0");
  // 2 << 20 is 2 MiB, written once before timing.
  upload->write(copyBytes(2 << 20));
  upload->commit();
  std::int64_t offset = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(store->readArchive("kvtbench0", offset, 64 * 1024));
    // The offset steps 64 KiB and wraps at 2 MiB, so the loop cycles over 32 pieces.
    offset = (offset + 64 * 1024) % (2 << 20);
  }
}
BENCHMARK(BM_ReadPiece)->Arg(0)->Arg(1)->UseRealTime();

void BM_FindUser(benchmark::State& state) {
  ServiceStore* store = stores().get(state);
  if (!store) return;
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(store->findUser("KVTBENCH" + std::to_string(i++ % 100)));
}
BENCHMARK(BM_FindUser)->Arg(0)->Arg(1)->UseRealTime();

}  // namespace

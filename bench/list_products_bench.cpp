// list_products over 100,000 products of one store, as a page calls it:
// dispatcher, query, records, JSON text. For comparison the same SELECT is
// run by the sqlite3 shell with -json on the same file (the figure the
// command is measured against; see README-list-products.md).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "commands/dispatch.h"
#include "state/setup.h"

extern char** environ;

namespace {

using namespace velstrand;

constexpr int kProducts = 100000;
constexpr const char* kStoreId = "store-bench";

// The SELECT that list_products runs for one store.
constexpr const char* kSelect =
    "SELECT id, store_id, asin, sku, title, price, currency, inventory, units_sold, bsr, rating, "
    "return_rate, acos, unit_profit, buy_box, listing_health, updated_at FROM product "
    "WHERE store_id = 'store-bench' ORDER BY units_sold DESC";

// One data folder for the whole run, filled once.
struct Fixture {
  std::filesystem::path dir;
  std::unique_ptr<AppState> state;
  std::string error;

  Fixture() {
    dir = std::filesystem::temp_directory_path() /
          ("velstrand-list-products-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    NoShell shell;
    auto s = run_setup(dir, shell);
    if (!s.ok()) {
      error = s.error().message();
      return;
    }
    state = std::move(s).value();
    auto filled = fill();
    if (!filled.ok()) error = filled.error().message();
  }

  ~Fixture() {
    state.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // One transaction; a few products have no units sold and sort last.
  Result<void> fill() {
    VL_ASSIGN_OR_RETURN(auto conn, lock_connection(*state));
    VL_TRY(conn->transaction([](database::Connection& c) -> Result<void> {
      VL_ASSIGN_OR_RETURN(
          auto stmt,
          c.prepare("INSERT INTO product (id, store_id, asin, sku, title, price, currency, "
                    "inventory, units_sold, bsr, rating, return_rate, acos, unit_profit, buy_box, "
                    "listing_health) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
                    "?13, ?14, ?15, ?16)"));
      for (int i = 0; i < kProducts; ++i) {
        const std::string n = std::to_string(i);
        std::optional<int64_t> units;
        if (i % 50 != 0) units = (i * 7919LL) % 5000;
        VL_TRY(stmt.reset());
        VL_TRY(stmt.bind_all(
            "00000000-0000-4000-8000-" + std::string(12 - n.size(), '0') + n, kStoreId, "B0" + n,
            "SKU-" + n, "Stainless steel water bottle 750 ml, model " + n, 19.99 + i % 100, "USD",
            int64_t{i % 300}, units, int64_t{1000 + i}, 4.5, 0.02 + (i % 10) / 100.0, 0.25, 3.75,
            i % 3 == 0, i % 17 == 0 ? "warning" : "good"));
        VL_ASSIGN_OR_RETURN(bool row, stmt.step());
        (void)row;
      }
      return Ok();
    }));
    // Both readers then see a plain database file, not a write-ahead log.
    return conn->execute_batch("PRAGMA wal_checkpoint(TRUNCATE)");
  }

  std::filesystem::path db() const { return dir / kDatabaseFile; }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_ListProductsCommand(benchmark::State& bench) {
  Fixture& f = fixture();
  if (!f.error.empty()) {
    bench.SkipWithError(f.error.c_str());
    return;
  }
  std::string out;
  bool ok = true;
  for (auto _ : bench) {
    commands::invoke_command(*f.state, "list_products", Json{{"storeId", kStoreId}},
                             [&](commands::Answer a) {
                               ok = a.ok;
                               out = commands::value_text(a.value);
                             });
    benchmark::DoNotOptimize(out.data());
  }
  if (!ok) bench.SkipWithError(out.c_str());
  bench.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_ListProductsCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

// The sqlite3 shell, started once per iteration, output to /dev/null.
void BM_Sqlite3ShellJson(benchmark::State& bench) {
  Fixture& f = fixture();
  if (!f.error.empty()) {
    bench.SkipWithError(f.error.c_str());
    return;
  }
  const std::string db = f.db().string();
  const char* argv[] = {"sqlite3", "-json", db.c_str(), kSelect, nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  for (auto _ : bench) {
    pid_t pid = 0;
    if (posix_spawnp(&pid, "sqlite3", &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
      bench.SkipWithError("sqlite3 shell not found");
      break;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      bench.SkipWithError("sqlite3 shell failed");
      break;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(BM_Sqlite3ShellJson)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

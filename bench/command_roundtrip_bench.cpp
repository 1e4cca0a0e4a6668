// One command round trip as the window makes it: JSON text in, dispatcher,
// JSON text out, for get_config on a real data folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "commands/dispatch.h"
#include "state/setup.h"

namespace {

using namespace velstrand;

void BM_GetConfigRoundTrip(benchmark::State& bench) {
  auto dir =
      std::filesystem::temp_directory_path() / ("velstrand-bench-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  NoShell shell;
  auto state = run_setup(dir, shell);
  if (!state.ok()) {
    bench.SkipWithError(state.error().message().c_str());
    return;
  }
  const std::string request = R"({"key":"theme"})";
  std::string out;
  for (auto _ : bench) {
    Json args = Json::parse(request);
    commands::invoke_command(**state, "get_config", std::move(args),
                             [&out](commands::Answer a) { out = a.value.dump(); });
    benchmark::DoNotOptimize(out);
  }
  state.value().reset();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_GetConfigRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace

// provider-stub: serves the stand-in model provider on 127.0.0.1 until it
// is interrupted.
//
//   provider-stub [--port N] [--key API_KEY] [--tls]
//
// Prints the base URL to use as an account's endpoint. Chat replies are
// chosen by the request's model (see support/provider_server.h): "listing",
// "unauthorized", "empty", "not-json", "slow", anything else answers pong.
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include "support/provider_server.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  std::string key = velstrand::testing::kStubApiKey;
  bool tls = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--port" && i + 1 < argc) {
      port = std::atoi(argv[++i]);
    } else if (arg == "--key" && i + 1 < argc) {
      key = argv[++i];
    } else if (arg == "--tls") {
      tls = true;
    } else {
      std::cerr << "usage: provider-stub [--port N] [--key API_KEY] [--tls]\n";
      return 2;
    }
  }
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  try {
    velstrand::testing::ProviderServer server(key, tls, port);
    std::cout << server.base_url() << std::endl;
    while (!g_stop) pause();
  } catch (const std::exception& e) {
    std::cerr << "provider-stub: " << e.what() << '\n';
    return 1;
  }
  return 0;
}

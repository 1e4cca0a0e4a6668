/*
 * Returns exactly the requested number of random bytes or ends the process.
 */
#include "core/random.h"

#include <openssl/rand.h>

#include <cstdio>
#include <cstdlib>

namespace velstrand {

std::vector<uint8_t> random_bytes(size_t count) {
  std::vector<uint8_t> out(count);
  // RAND_bytes reports success only with 1.
  if (count > 0 && RAND_bytes(out.data(), static_cast<int>(count)) != 1) {
    std::fputs("secure random source failed\n", stderr);
    std::abort();
  }
  return out;
}

}  // namespace velstrand

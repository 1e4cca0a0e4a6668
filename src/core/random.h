// Random bytes from the system's secure source (OpenSSL's generator). Sits
// in core so that ids (core/text.h) need nothing from crypto; the vault,
// tokens and backups take their nonces and secrets from here too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velstrand {

// Aborts the process when the source fails: without it no secret can be
// protected.
std::vector<uint8_t> random_bytes(size_t count);

}  // namespace velstrand

// Verification of minisign signatures, the form release packages are signed
// in. Only the prehashed algorithm "ED" is accepted: Ed25519 over the
// BLAKE2b-512 digest of the file. Besides the file signature, the trusted
// comment carries a global signature over (signature || comment), so the
// comment cannot be swapped either.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/error.h"

namespace velstrand::updater {

struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// Accepts the public-key file as minisign writes it (comment line and key
// line), the key line alone, or the base64 of the whole file.
Result<PublicKey> parse_public_key(std::string_view text);

// Checks `sig_file` (the text of the .sig file) against `data` and answers
// its trusted comment, which the key signed too. Every failure is an error
// with a text a user can act on.
Result<std::string> verify_signature(std::string_view data, std::string_view sig_file,
                                     const PublicKey& key);

}  // namespace velstrand::updater

// The secret vault: AES-256-GCM under a key derived at start from the
// install secret (.vault_key, 32 random bytes) and the machine, user and
// operating-system names. The key is never written anywhere, so stored
// secrets open only on the same installation, user and machine.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/random.h"

namespace velstrand::crypto {

// The operating-system name that the vault binds to and get_system_info
// reports.
inline constexpr const char* kOsName = "linux";

class SecretVault {
 public:
  explicit SecretVault(const std::array<uint8_t, 32>& key) : key_(key) {}
  ~SecretVault();
  SecretVault(const SecretVault&) = default;
  SecretVault& operator=(const SecretVault&) = default;

  const std::array<uint8_t, 32>& key() const { return key_; }

 private:
  std::array<uint8_t, 32> key_;
};

// "host|user|os" from gethostname() and the password entry of the real uid.
std::string binding_text();

// Key = SHA-256(install secret || binding text).
SecretVault make_vault(const std::array<uint8_t, 32>& install_secret, std::string_view binding);

// Reads or (re)creates .vault_key in `data_dir`; Io when it cannot be written.
Result<SecretVault> init_vault(const std::filesystem::path& data_dir);

Result<std::string> encrypt_secret(const SecretVault& vault, std::string_view secret);
Result<std::string> decrypt_secret(const SecretVault& vault, std::string_view stored);

// Helpers shared with other stores (tokens, backups).
std::string sha256_hex(std::string_view data);
std::array<uint8_t, 32> sha256(std::string_view data);

}  // namespace velstrand::crypto

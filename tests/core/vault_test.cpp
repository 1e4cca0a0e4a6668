// The secret vault: stored form, tamper detection and the install secret.
#include "crypto/vault.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "core/log.h"
#include "crypto/base64.h"
#include "support/test_support.h"

namespace velstrand::crypto {
namespace {

// Seals secrets under keys made from an install secret and a binding text, and checks both the
// stored text and the file that keeps the install secret. must_encrypt() and decrypt_error()
// flatten results into plain strings, so one comparison covers success and failure alike. Tests of
// the stored form use a fixed vault, which yields the same key on each call. Tests of the install
// secret go through init_vault() in a temporary folder, where calling it again on the same folder
// stands for a restart.
SecretVault test_vault() {
  std::array<uint8_t, 32> secret{};
  secret.fill(7);
  return make_vault(secret, "host|user|linux");
}

std::string must_encrypt(const SecretVault& v, std::string_view s) {
  auto r = encrypt_secret(v, s);
  EXPECT_TRUE(r.ok());
  return r.ok() ? *r : "";
}

// The "OK:" prefix keeps a decrypted text apart from an error message, and makes a decrypted empty
// secret visible as "OK:".
std::string decrypt_error(const SecretVault& v, std::string_view stored) {
  auto r = decrypt_secret(v, stored);
  return r.ok() ? "OK:" + *r : r.error().message();
}

// The vault key is the SHA-256 of the install secret and the binding, so a
// different digest would lock every stored secret out.
TEST(Vault, Sha256MatchesThePublishedVectors) {
  // The 56-character input no longer leaves room in its 64-byte block for the padding byte and the
  // 8-byte length, so it needs a second block. The million letters run through many blocks.
  const struct {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // Prints the size on failure because the last input is a million characters long.
  for (const auto& c : cases) EXPECT_EQ(sha256_hex(c.input), c.digest) << c.input.size();
}

TEST(Vault, RoundTripsWithFreshNonces) {
  auto v = test_vault();
  std::string a = must_encrypt(v, "sk-秘密");
  std::string b = must_encrypt(v, "sk-秘密");
  EXPECT_NE(a, b);
  EXPECT_EQ(decrypt_error(v, a), "OK:sk-秘密");
  EXPECT_EQ(decrypt_error(v, b), "OK:sk-秘密");
  // 4 * ceil((n + 28) / 3) characters for n secret bytes.
  EXPECT_EQ(a.size(), 4 * ((std::string("sk-秘密").size() + 28 + 2) / 3));
}

TEST(Vault, EmptySecretIsFortyCharacters) {
  auto v = test_vault();
  std::string s = must_encrypt(v, "");
  // No secret bytes still leave 28 to store, which take 10 groups of four characters.
  EXPECT_EQ(s.size(), 40u);
  EXPECT_EQ(decrypt_error(v, s), "OK:");
}

TEST(Vault, DamagedStoredTextsFailWithTheirMessages) {
  auto v = test_vault();
  std::string s = must_encrypt(v, "refresh-token-value");
  std::string flipped = s;
  // Picks a letter that differs from the one there, whatever the random text holds. The result is
  // still valid base64, so the failure has to come from decryption.
  flipped[20] = flipped[20] == 'A' ? 'B' : 'A';

  // The cuts fall on multiples of four, so they still decode: 16 characters give 12 bytes, refused
  // for length, while 20 give 15 bytes, which get as far as decryption. The remaining texts fail
  // earlier, in base64. Symbols are reported by ASCII code, 33 for '!' and 82 for 'R'; in "QR=="
  // the R carries leftover bits that must be zero.
  struct Case {
    std::string stored;
    const char* message;
  } cases[] = {
      {s.substr(0, 16), "密文长度异常"},
      {s.substr(0, 20), "解密失败（密钥不匹配或数据被篡改）"},
      {flipped, "解密失败（密钥不匹配或数据被篡改）"},
      {"abc!defg", "base64 解码失败: Invalid symbol 33, offset 3."},
      {"abcde", "base64 解码失败: Invalid input length: 5"},
      {"abc", "base64 解码失败: Invalid padding"},
      {"QR==", "base64 解码失败: Invalid last symbol 82, offset 1."},
  };
  for (const auto& c : cases) EXPECT_EQ(decrypt_error(v, c.stored), c.message) << c.stored;
}

// Both vaults share the install secret, so only the binding text can account for the failure.
TEST(Vault, AnotherBindingCannotOpenASecret) {
  std::array<uint8_t, 32> secret{};
  auto a = make_vault(secret, "host|user|linux");
  auto b = make_vault(secret, "other-host|user|linux");
  EXPECT_EQ(decrypt_error(b, must_encrypt(a, "x")), "解密失败（密钥不匹配或数据被篡改）");
}

TEST(Vault, BindingTextNamesHostUserAndOs) {
  std::string binding = binding_text();
  EXPECT_TRUE(binding.ends_with("|linux"));
  EXPECT_EQ(std::count(binding.begin(), binding.end(), '|'), 2);
}

TEST(Vault, InstallSecretIsCreatedOwnerOnlyAndKeptAcrossStarts) {
  testing::TempDir dir;
  auto first = init_vault(dir.path());
  ASSERT_TRUE(first.ok());
  struct stat st {};
  ASSERT_EQ(::stat((dir.path() / ".vault_key").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 32);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  std::string stored = must_encrypt(*first, "kept");
  // Must load the existing file; generating a fresh secret here would make "kept" unreadable.
  auto second = init_vault(dir.path());
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(decrypt_error(*second, stored), "OK:kept");

  // A lost install secret makes old secrets unreadable; new ones work.
  std::filesystem::remove(dir.path() / ".vault_key");
  auto third = init_vault(dir.path());
  ASSERT_TRUE(third.ok());
  EXPECT_EQ(decrypt_error(*third, stored), "解密失败（密钥不匹配或数据被篡改）");
  EXPECT_EQ(decrypt_error(*third, must_encrypt(*third, "new")), "OK:new");
}

TEST(Vault, WrongLengthInstallSecretIsReplacedWithAWarning) {
  // One byte below and one above the required 32, so both sides of the length check are covered.
  for (size_t size : {31u, 33u}) {
    testing::TempDir dir;
    const auto path = dir.path() / ".vault_key";
    std::ofstream(path, std::ios::binary) << std::string(size, 'k');
    std::vector<std::string> warnings;
    log::set_sink([&](log::Level level, std::string_view target, std::string_view message) {
      if (level == log::Level::Warn)
        warnings.push_back(std::string(target) + " " + std::string(message));
    });
    auto v = init_vault(dir.path());
    // Removed before the first ASSERT, which may leave the function: the sink refers to the local
    // warnings vector and must not outlive it.
    log::set_sink(nullptr);
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(std::filesystem::file_size(path), 32u);
    // The old file is kept aside, never overwritten.
    std::vector<std::string> kept;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      if (e.path().filename().string().starts_with(".vault_key.bad-")) kept.push_back(e.path());
    }
    ASSERT_EQ(kept.size(), 1u);
    std::ifstream in(kept[0], std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(size, 'k'));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "velstrand_lib::crypto 安装密钥文件长度异常，重建: " + path.string());
  }
}

}  // namespace
}  // namespace velstrand::crypto

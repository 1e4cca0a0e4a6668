/*
 * Derives the vault key from an install secret on disk plus a text naming host, user and system,
 * and seals secrets under that key. init_vault reads or creates the secret file and passes the
 * secret to make_vault, whose result carries the key for encryption and decryption. A sealed
 * secret is the base64 of nonce, ciphertext and tag, in that order. Changing the hash input, the
 * binding text or this layout makes secrets sealed earlier unreadable.
 */
#include "crypto/vault.h"

#include <fcntl.h>
#include <glib.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/log.h"
#include "core/text.h"
#include "crypto/base64.h"

namespace velstrand::crypto {

namespace {

// 12 bytes is OpenSSL's default nonce length for GCM, so no call below sets it. Both sizes are
// part of the stored layout.
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
constexpr const char* kVaultKeyFile = ".vault_key";

struct CipherCtxDeleter {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

std::string openssl_error() {
  // Takes the oldest entry off the thread's error queue, so a second call for the same failure
  // would give a different text.
  unsigned long code = ERR_get_error();
  if (code == 0) return "unknown cipher error";
  char buf[256];
  ERR_error_string_n(code, buf, sizeof buf);
  return buf;
}

// Writes the install secret through a temporary file, so a crash mid-write
// never leaves a truncated key behind.
bool write_key_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
                    std::string& error) {
  // The temporary sits beside the target so that the rename stays within one file system and
  // replaces the name in a single step.
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  // A short write counts as failure. The fsync comes before the rename, so the final name never
  // points at bytes that have not been flushed.
  bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
            ::fsync(fd) == 0;
  // Saved now because close and unlink may overwrite errno before the message is built.
  int saved = errno;
  ::close(fd);
  if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    error = std::strerror(saved);
  }
  return ok;
}

std::string key_file_error(const std::filesystem::path& path, const std::string& reason) {
  return "无法读取安装密钥文件 " + path.string() + ": " + reason;
}

// Outcomes after which init_vault can go on; other failures travel as an AppError. WrongLength
// covers files both shorter and longer than the secret.
enum class KeyFile { Read, Missing, WrongLength };

// Reads the install secret. Only a missing file or one of the wrong length
// may be replaced: a key that is unreadable for now (permissions, a failing
// disk) is still the key of every stored secret and backup, so any other
// failure is reported instead.
Result<KeyFile> read_key_file(const std::filesystem::path& path, std::array<uint8_t, 32>& secret) {
  // O_NONBLOCK keeps the open from waiting for a writer if the path is a FIFO; the regular-file
  // check below then turns it away.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return KeyFile::Missing;
    return AppError::io(key_file_error(path, std::strerror(errno)));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    std::string reason = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    ::close(fd);
    return AppError::io(key_file_error(path, reason));
  }
  // One byte more than the secret, so that a longer file shows: a 40-byte file stops at got = 33,
  // which differs from 32.
  std::array<uint8_t, 33> buf{};
  size_t got = 0;
  while (got < buf.size()) {
    ssize_t n = ::read(fd, buf.data() + got, buf.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      OPENSSL_cleanse(buf.data(), buf.size());
      return AppError::io(key_file_error(path, std::strerror(err)));
    }
    // End of file. The loop is needed because a read may deliver fewer bytes than asked for.
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  KeyFile found = KeyFile::WrongLength;
  if (got == secret.size()) {
    std::memcpy(secret.data(), buf.data(), secret.size());
    found = KeyFile::Read;
  }
  // OPENSSL_cleanse is used because the compiler may drop a plain memset on a buffer that is not
  // read again.
  OPENSSL_cleanse(buf.data(), buf.size());
  return found;
}

// Keeps a key file of the wrong length as ".vault_key.bad-<UTC time>"
// (owner-only) instead of overwriting it: what it held may still be wanted.
Result<void> keep_bad_key_file(const std::filesystem::path& path) {
  const std::string base = path.string() + ".bad-" + text::utc_stamp();
  // The stamp counts whole seconds, so two files kept within one second collide; the later one
  // gets "-1", and so on up to "-99".
  for (int i = 0; i < 100; ++i) {
    const std::string kept = i == 0 ? base : base + "-" + std::to_string(i);
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0) {
      ::chmod(kept.c_str(), 0600);
      return Ok();
    }
    // RENAME_NOREPLACE reports a taken name as EEXIST instead of overwriting that file. Another
    // name would not help with other errors, so they end the search.
    if (errno != EEXIST) {
      return AppError::io("无法保留旧的安装密钥文件 " + path.string() + ": " +
                          std::strerror(errno));
    }
  }
  return AppError::io("无法保留旧的安装密钥文件 " + path.string() + ": " + std::strerror(EEXIST));
}

}  // namespace

// Each copy of a vault holds its own key array, and each wipes its own here.
SecretVault::~SecretVault() { OPENSSL_cleanse(key_.data(), key_.size()); }

// GLib's hash, not OpenSSL's: the key derivation runs at every start, and
// OpenSSL's first call sets up its configuration and provider tables (about
// 3 MB), which only the rarer cipher and random calls need.
std::array<uint8_t, 32> sha256(std::string_view data) {
  std::array<uint8_t, 32> digest{};
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(data.data()),
                    static_cast<gssize>(data.size()));
  // Goes in as the room in `digest` and comes back as the number of bytes written.
  gsize length = digest.size();
  g_checksum_get_digest(checksum, digest.data(), &length);
  g_checksum_free(checksum);
  return digest;
}

std::string sha256_hex(std::string_view data) {
  static constexpr char kHex[] = "0123456789abcdef";
  auto digest = sha256(data);
  std::string out;
  out.reserve(64);
  for (uint8_t b : digest) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

// The order, the separators and even the fallback names feed the key derivation, so their wording
// has to stay as it is.
std::string binding_text() {
  std::string host = "unknown-host";
  // The buffer starts zeroed and its last byte is withheld from gethostname, so even a cut-off
  // name ends in a zero.
  char buf[256] = {};
  if (::gethostname(buf, sizeof buf - 1) == 0 && buf[0] != '\0') host = buf;

  std::string user = "unknown-user";
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name && pw->pw_name[0] != '\0') {
    user = pw->pw_name;
  }
  return host + "|" + user + "|" + kOsName;
}

SecretVault make_vault(const std::array<uint8_t, 32>& install_secret, std::string_view binding) {
  // Built from pointer and length because the secret is raw bytes and may contain zeros. Its fixed
  // 32 bytes need no separator before the binding text.
  std::string material(reinterpret_cast<const char*>(install_secret.data()), install_secret.size());
  material += binding;
  auto key = sha256(material);
  OPENSSL_cleanse(material.data(), material.size());
  SecretVault vault(key);
  // The vault has copied the key by now, so the local one can go.
  OPENSSL_cleanse(key.data(), key.size());
  return vault;
}

Result<SecretVault> init_vault(const std::filesystem::path& data_dir) {
  const std::filesystem::path path = data_dir / kVaultKeyFile;
  std::array<uint8_t, 32> secret{};
  VL_ASSIGN_OR_RETURN(KeyFile found, read_key_file(path, secret));
  if (found == KeyFile::WrongLength) {
    log::warn("velstrand_lib::crypto", "安装密钥文件长度异常，重建: " + path.string());
    // Must succeed before a new key is written: the rename in write_key_file would otherwise
    // replace the old file.
    VL_TRY(keep_bad_key_file(path));
  }
  // A missing file and one just moved aside both get a fresh secret. An unreadable file has
  // already returned above, so its key is never replaced.
  if (found != KeyFile::Read) {
    std::vector<uint8_t> fresh = random_bytes(secret.size());
    std::string error;
    // The secret has to be on disk before a vault uses it, or whatever was sealed under it could
    // not be opened after a restart.
    if (!write_key_file(path, fresh, error)) return AppError::io(error);
    std::memcpy(secret.data(), fresh.data(), secret.size());
    OPENSSL_cleanse(fresh.data(), fresh.size());
  }
  SecretVault vault = make_vault(secret, binding_text());
  OPENSSL_cleanse(secret.data(), secret.size());
  log::info("velstrand_lib", "凭据加密保险库初始化完成");
  return vault;
}

Result<std::string> encrypt_secret(const SecretVault& vault, std::string_view secret) {
  // Each call draws a new nonce, because GCM loses its protection when one repeats under the same
  // key. The same secret therefore seals to a different text each time.
  std::vector<uint8_t> out = random_bytes(kNonceSize);
  // GCM ciphertext is as long as its input, so a 5-byte secret takes 12 + 5 + 16 = 33 bytes, or 44
  // base64 characters.
  out.resize(kNonceSize + secret.size() + kTagSize);
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  bool ok = ctx &&
            EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, vault.key().data(),
                               out.data()) == 1 &&
            EVP_EncryptUpdate(ctx.get(), out.data() + kNonceSize, &len,
                              reinterpret_cast<const unsigned char*>(secret.data()),
                              static_cast<int>(secret.size())) == 1 &&
            EVP_EncryptFinal_ex(ctx.get(), out.data() + kNonceSize + len, &len) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize,
                                out.data() + kNonceSize + secret.size()) == 1;
  if (!ok) return AppError::custom("加密失败: " + openssl_error());
  return base64_encode(out.data(), out.size());
}

Result<std::string> decrypt_secret(const SecretVault& vault, std::string_view stored) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!base64_decode(stored, bytes, error)) return AppError::custom("base64 解码失败: " + error);
  if (bytes.size() <= kNonceSize) return AppError::custom("密文长度异常");
  const AppError tampered = AppError::custom("解密失败（密钥不匹配或数据被篡改）");
  if (bytes.size() < kNonceSize + kTagSize) return tampered;

  // The checks above keep this from wrapping below zero. 28 bytes give 0, the size of a sealed
  // empty secret.
  const size_t cipher_len = bytes.size() - kNonceSize - kTagSize;
  std::string plain(cipher_len, '\0');
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  // The tag has to be set before the final call, which is the one that verifies it; until then
  // `plain` holds unverified bytes.
  bool ok = ctx &&
            EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, vault.key().data(),
                               bytes.data()) == 1 &&
            EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len,
                              bytes.data() + kNonceSize, static_cast<int>(cipher_len)) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize,
                                bytes.data() + kNonceSize + cipher_len) == 1 &&
            EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len,
                                &len) == 1;
  if (!ok) {
    OPENSSL_cleanse(plain.data(), plain.size());
    // Empties OpenSSL's queue so that a later encryption failure does not report this one's error.
    ERR_clear_error();
    return tampered;
  }
  // encrypt_secret accepts any bytes, so even authentic plaintext is checked before it is handed
  // on as text.
  if (size_t bad = 0; !text::is_valid_utf8(plain, &bad)) {
    return AppError::custom("UTF-8 解码失败: invalid utf-8 sequence of 1 bytes from index " +
                            std::to_string(bad));
  }
  return plain;
}

}  // namespace velstrand::crypto

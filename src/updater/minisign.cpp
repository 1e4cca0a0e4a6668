/*
 * Parses minisign public keys and checks a signature file against the bytes it covers.
 * verify_signature tests layout, decoded sizes, algorithm and key id before any cryptography, then
 * runs two Ed25519 checks with the same key: one over the digest of the data, one over the
 * signature joined with the trusted comment. The comment is returned only after both pass.
 */
#include "updater/minisign.h"

#include <openssl/evp.h>

#include <memory>
#include <vector>

#include "crypto/base64.h"

namespace velstrand::updater {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

// The views point into `text`, which must outlive them. CRLF endings are accepted and a final
// newline adds no empty line: "a\r\nb\n" gives "a" and "b".
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

bool decode(std::string_view b64, std::vector<std::uint8_t>& out) {
  std::string error;
  out.clear();
  return crypto::base64_decode(b64, out, error);
}

// `sig` must point to at least 64 bytes; the callers ensure this by checking decoded sizes first.
// A failed OpenSSL setup counts as not verified.
bool ed25519_verify(const PublicKey& key, const std::uint8_t* sig, const std::uint8_t* msg,
                    std::size_t len) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.key.data(), key.key.size()),
      EVP_PKEY_free);
  if (!pkey) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // No digest is named because Ed25519 does its own hashing; OpenSSL takes the message for it in a
  // single call.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) {
    return false;
  }
  return EVP_DigestVerify(ctx.get(), sig, 64, msg, len) == 1;
}

bool blake2b512(std::string_view data, std::array<std::uint8_t, 64>& out) {
  unsigned int n = 0;
  return EVP_Digest(data.data(), data.size(), out.data(), &n, EVP_blake2b512(), nullptr) == 1 &&
         n == out.size();
}

AppError malformed() { return AppError::custom("更新包签名格式无效"); }

}  // namespace

Result<PublicKey> parse_public_key(std::string_view text) {
  auto lines = lines_of(text);
  std::string_view key_line;
  if (!lines.empty() && lines[0].starts_with(kUntrusted)) {
    if (lines.size() < 2) return AppError::custom("更新公钥格式无效");
    key_line = lines[1];
  } else if (lines.size() == 1) {
    key_line = lines[0];
  } else {
    return AppError::custom("更新公钥格式无效");
  }
  std::vector<std::uint8_t> raw;
  if (!decode(key_line, raw)) return AppError::custom("更新公钥格式无效");
  // A key line decodes to 2 algorithm bytes, 8 of key id and 32 of key, 42 in all.
  if (raw.size() != 42) {
    // The base64 of the whole key file, as the build settings keep it.
    std::string inner(raw.begin(), raw.end());
    // Recurses at most once: text opening with the comment needs two lines, so the inner call
    // cannot meet lines.size() == 1 here.
    if (lines.size() == 1 && inner.starts_with(kUntrusted)) return parse_public_key(inner);
    return AppError::custom("更新公钥格式无效");
  }
  if (raw[0] != 'E' || raw[1] != 'd') return AppError::custom("更新公钥的算法不是 Ed25519");
  PublicKey key;
  std::copy(raw.begin() + 2, raw.begin() + 10, key.key_id.begin());
  std::copy(raw.begin() + 10, raw.end(), key.key.begin());
  return key;
}

Result<std::string> verify_signature(std::string_view data, std::string_view sig_file,
                                     const PublicKey& key) {
  auto lines = lines_of(sig_file);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
    return malformed();
  }
  std::vector<std::uint8_t> sig, global;
  // 2 algorithm bytes, 8 of key id and a 64-byte signature make 74; the global signature below is
  // the bare 64 bytes.
  if (!decode(lines[1], sig) || sig.size() != 74) return malformed();
  if (!decode(lines[3], global) || global.size() != 64) return malformed();

  // Public keys carry "Ed" too, but in a signature it means the file itself was signed rather than
  // its digest.
  if (sig[0] == 'E' && sig[1] == 'd') {
    return AppError::custom("更新包使用了不再接受的旧式签名算法（Ed），需要 ED");
  }
  if (sig[0] != 'E' || sig[1] != 'D') return AppError::custom("更新包签名的算法未知");
  if (!std::equal(key.key_id.begin(), key.key_id.end(), sig.begin() + 2)) {
    return AppError::custom("更新包不是用本程序的发布密钥签名的（密钥 ID 不符）");
  }

  std::array<std::uint8_t, 64> digest{};
  if (!blake2b512(data, digest)) return AppError::custom("无法计算更新包的摘要");
  if (!ed25519_verify(key, sig.data() + 10, digest.data(), digest.size())) {
    return AppError::custom("更新包签名无效：文件已被改动或签名不匹配");
  }

  std::string_view comment = lines[2].substr(kTrusted.size());
  // The signed message is the 64 signature bytes without the ten before them, then the comment
  // without its "trusted comment: " prefix. Including either would make valid files fail.
  std::vector<std::uint8_t> signed_comment(sig.begin() + 10, sig.end());
  signed_comment.insert(signed_comment.end(), comment.begin(), comment.end());
  if (!ed25519_verify(key, global.data(), signed_comment.data(), signed_comment.size())) {
    return AppError::custom("更新包签名的可信注释校验失败");
  }
  return std::string(comment);
}

}  // namespace velstrand::updater

// Signature checks against packages signed by the minisign CLI: only a
// prehashed signature by the configured key, with an untouched trusted
// comment, passes.
#include "updater/minisign.h"

#include "crypto/base64.h"
#include "support.h"

using namespace updater_test;
using velstrand::updater::parse_public_key;
using velstrand::updater::PublicKey;
using velstrand::updater::verify_signature;

namespace {

// Each test starts with two fresh key pairs, a package signed by "release" and that key parsed.
// Tests then change one input at a time, starting from a combination known to pass.
class Minisign : public ::testing::Test {
 protected:
  void SetUp() override {
    make_key(dir_.path(), "release");
    make_key(dir_.path(), "other");
    package_ = good_package();
    write_file(dir_ / "p.tar.gz", package_);
    // The text is kept in memory because a later sign() of the same package writes to the same
    // p.tar.gz.sig.
    good_sig_ = sign(dir_.path(), "release", dir_ / "p.tar.gz");
    auto key = parse_public_key(read_file(dir_ / "release.pub"));
    // A fatal failure in SetUp keeps the test body from running, so no test works with an unset
    // key_.
    ASSERT_TRUE(key.ok()) << key.error().message();
    key_ = *key;
  }

  // Lines count from 0 and come back without their newline, so line(sig, 1) is the signature
  // itself, below the untrusted comment.
  std::string line(const std::string& text, int n) {
    std::istringstream in(text);
    std::string l;
    for (int i = 0; i <= n; ++i) std::getline(in, l);
    return l;
  }

  TempDir dir_;
  std::string package_;
  std::string good_sig_;
  PublicKey key_;
};

TEST_F(Minisign, AcceptsTheReleaseKeysSignature) {
  auto r = verify_signature(package_, good_sig_, key_);
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(*r, "velstrand 0.2.0 linux-test");  // the trusted comment, as signed
}

TEST_F(Minisign, RefusesWhatTheReleaseKeyDidNotSign) {
  std::string tampered = package_;
  // One flipped bit in the middle leaves the length as it was, so only the signature over the
  // content can tell.
  tampered[tampered.size() / 2] ^= 0x01;

  const std::string other_sig = sign(dir_.path(), "other", dir_ / "p.tar.gz");
  const std::string legacy_sig = sign(dir_.path(), "release", dir_ / "p.tar.gz", true);

  // The comment line changed after signing.
  std::string bad_comment = good_sig_;
  // The signature over the package still holds here. Only the second, global signature covers the
  // trusted comment, hence a message of its own.
  bad_comment.replace(bad_comment.find("0.2.0"), 5, "9.2.0");

  // Same key id, different key.
  PublicKey forged = key_;
  // key_id stays as it was, so the ID check passes and the refusal has to come from the signature
  // itself.
  forged.key[0] ^= 0x01;

  // The messages also pin the order of checks: a foreign key is reported by its ID, not as a bad
  // signature.
  struct Case {
    const char* name;
    std::string data;
    std::string sig;
    PublicKey key;
    const char* message;
  } cases[] = {
      {"one changed byte", tampered, good_sig_, key_, "更新包签名无效：文件已被改动或签名不匹配"},
      {"another key", package_, other_sig, key_,
       "更新包不是用本程序的发布密钥签名的（密钥 ID 不符）"},
      {"legacy Ed", package_, legacy_sig, key_,
       "更新包使用了不再接受的旧式签名算法（Ed），需要 ED"},
      {"bad trusted comment", package_, bad_comment, key_, "更新包签名的可信注释校验失败"},
      {"forged key with the right id", package_, good_sig_, forged,
       "更新包签名无效：文件已被改动或签名不匹配"},
  };
  for (const auto& c : cases) {
    auto r = verify_signature(c.data, c.sig, c.key);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().message(), c.message) << c.name;
  }
}

// A signature file has four lines: untrusted comment, signature, trusted comment, global
// signature. Each case breaks one of them, or leaves lines out, and keeps the rest as signed.
TEST_F(Minisign, RefusesMalformedSignatureFiles) {
  const std::string l0 = line(good_sig_, 0), l1 = line(good_sig_, 1), l2 = line(good_sig_, 2),
                    l3 = line(good_sig_, 3);
  std::vector<uint8_t> raw;
  std::string err;
  ASSERT_TRUE(velstrand::crypto::base64_decode(l1, raw, err));
  std::string unknown_alg(raw.begin(), raw.end());
  // The first two decoded bytes name the algorithm. "ED" becomes "EX", which is neither the
  // accepted form nor the legacy "Ed".
  unknown_alg[1] = 'X';
  const std::string l1_unknown = velstrand::crypto::base64_encode(unknown_alg);
  // One byte less is still valid base64, so this case reaches the length check after decoding.
  // "AAAA" below does the same for the global signature with three bytes.
  const std::string l1_short =
      velstrand::crypto::base64_encode(std::string(raw.begin(), raw.end() - 1));

  struct Case {
    const char* name;
    std::string sig;
    const char* message;
  } cases[] = {
      {"empty", "", "更新包签名格式无效"},
      {"three lines", l0 + "\n" + l1 + "\n" + l2 + "\n", "更新包签名格式无效"},
      {"no untrusted comment", "x\n" + l1 + "\n" + l2 + "\n" + l3 + "\n", "更新包签名格式无效"},
      {"no trusted comment", l0 + "\n" + l1 + "\nx\n" + l3 + "\n", "更新包签名格式无效"},
      {"not base64", l0 + "\n!!!\n" + l2 + "\n" + l3 + "\n", "更新包签名格式无效"},
      {"short signature", l0 + "\n" + l1_short + "\n" + l2 + "\n" + l3 + "\n",
       "更新包签名格式无效"},
      {"short global signature", l0 + "\n" + l1 + "\n" + l2 + "\nAAAA\n", "更新包签名格式无效"},
      {"unknown algorithm", l0 + "\n" + l1_unknown + "\n" + l2 + "\n" + l3 + "\n",
       "更新包签名的算法未知"},
  };
  for (const auto& c : cases) {
    auto r = verify_signature(package_, c.sig, key_);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().message(), c.message) << c.name;
  }
  // Windows line ends are the same file.
  std::string crlf = l0 + "\r\n" + l1 + "\r\n" + l2 + "\r\n" + l3 + "\r\n";
  EXPECT_TRUE(verify_signature(package_, crlf, key_).ok());
}

TEST_F(Minisign, ReadsThePublicKeyInEachForm) {
  const std::string file = read_file(dir_ / "release.pub");
  const std::string key_line = line(file, 1);
  // The forms are the whole .pub file, its key line alone, and the whole file encoded once more in
  // base64.
  for (const std::string& form : {file, key_line, velstrand::crypto::base64_encode(file)}) {
    auto k = parse_public_key(form);
    ASSERT_TRUE(k.ok()) << form;
    EXPECT_EQ(k->key_id, key_.key_id);
    EXPECT_EQ(k->key, key_.key);
  }
  // The last value is valid base64 cut short: 20 characters decode to 15 bytes, fewer than a key
  // needs.
  for (const std::string& bad : {std::string(""), std::string("untrusted comment: x\n"),
                                 std::string("RWQ"), key_line.substr(0, 20)}) {
    EXPECT_FALSE(parse_public_key(bad).ok()) << bad;
  }
}

}  // namespace

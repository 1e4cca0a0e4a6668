// The updater end to end against a local HTTPS server with its own CA:
// which releases are offered, what a download refuses before anything is
// written, the https-only rules, the size caps and the one-job lock.
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include "updater/updater.h"

#include <httplib.h>

#include <atomic>
#include <thread>

#include "crypto/base64.h"
#include "support.h"

using namespace updater_test;
using velstrand::updater::PackageFiles;
using velstrand::updater::Release;
using velstrand::updater::Settings;
using velstrand::updater::Updater;

namespace {

// One CA, one server certificate for 127.0.0.1, one release key; shared by
// the tests of this file.
class UpdaterTest : public ::testing::Test {
 protected:
  // Runs once for the suite, since making keys and certificates means starting several outside
  // programs. The order matters: the CA must exist before it can sign the server's request.
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    const fs::path d = dir_->path();
    run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj "
        "/CN=vl-test-ca -keyout " +
        (d / "ca.key").string() + " -out " + (d / "ca.pem").string());
    write_file(d / "ext", "subjectAltName=IP:127.0.0.1\n");
    run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=127.0.0.1 "
        "-keyout " +
        (d / "srv.key").string() + " -out " + (d / "srv.csr").string());
    run("openssl x509 -req -days 2 -in " + (d / "srv.csr").string() + " -CA " +
        (d / "ca.pem").string() + " -CAkey " + (d / "ca.key").string() +
        " -CAcreateserial -extfile " + (d / "ext").string() + " -out " + (d / "srv.pem").string());
    make_key(d, "release");
    make_key(d, "other");
  }
  static void TearDownTestSuite() { delete dir_; }

  // Every test gets its own server on a free port. The handlers read manifest_ and package_ when a
  // request arrives, so a test changes what is served by assigning to them between requests.
  void SetUp() override {
    const fs::path d = dir_->path();
    server_ =
        std::make_unique<httplib::SSLServer>((d / "srv.pem").c_str(), (d / "srv.key").c_str());
    ASSERT_TRUE(server_->is_valid());
    server_->Get("/velstrand/update.json", [this](const httplib::Request&, httplib::Response& res) {
      ++manifest_requests_;
      res.set_content(manifest_, "application/json");
    });
    server_->Get("/pkg.tar.gz", [this](const httplib::Request&, httplib::Response& res) {
      ++package_requests_;
      res.set_content(package_, "application/gzip");
    });
    // The target is plain http on a port where the fixture serves nothing.
    server_->Get("/to-http", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("http://127.0.0.1:1/pkg.tar.gz");
    });
    // /hop/n takes n + 1 redirects to reach the package: /hop/0 takes one, /hop/4 takes five.
    server_->Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      int n = std::stoi(req.matches[1]);
      res.set_redirect(n == 0 ? "/pkg.tar.gz" : "/hop/" + std::to_string(n - 1));
    });
    // Binding comes before the thread starts, so port_ is already known when base() builds
    // addresses from it.
    port_ = server_->bind_to_any_port("127.0.0.1");
    // listen_after_bind() blocks until stop(), so it needs a thread of its own. The wait after it
    // keeps a test from sending a request before the server is running.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));

    package_ = good_package();
    write_file(work_ / "p.tar.gz", package_);
    // The manifest carries the whole four-line .sig text, encoded once more in base64 so that it
    // fits in a JSON string without escapes.
    signature_ = velstrand::crypto::base64_encode(sign(d, "release", work_ / "p.tar.gz"));
  }

  // stop() makes the listening call return; joining first would wait forever.
  void TearDown() override {
    server_->stop();
    thread_.join();
  }

  // Creates the folder on each call, so that fs::is_empty(app_dir()) works even when nothing was
  // installed; it would throw on a missing folder.
  fs::path app_dir() const {
    fs::create_directories(work_ / "app");
    return work_ / "app";
  }

  std::string base() const { return "https://127.0.0.1:" + std::to_string(port_); }

  // signature_ is copied into the manifest text here, so a test that signs anew has to do so
  // before calling offer(). A path starting with "http" is taken as a full address.
  void offer(const std::string& version, const std::string& path = "/pkg.tar.gz") {
    manifest_ = R"({"version":")" + version +
                R"(","notes":"说明","platforms":{"linux-test":{"url":")" +
                (path.starts_with("http") ? path : base() + path) + R"(","signature":")" +
                signature_ + R"("}}})";
  }

  // The key name selects which public key the updater accepts; "other" turns a correctly signed
  // package into one by a foreign key. The platform matches both offer() and the default trusted
  // comment of sign().
  Settings settings(const std::string& key = "release") const {
    Settings s;
    s.endpoint = base() + "/velstrand/update.json";
    s.public_key = read_file(dir_->path() / (key + ".pub"));
    s.ca_file = (dir_->path() / "ca.pem").string();
    s.current_version = "0.1.0";
    s.program = app_dir() / "velstrand";
    s.platform = "linux-test";
    return s;
  }

  // After a failure this answers an empty Release instead of reading a missing value; the test is
  // already marked as failed by then.
  Release check_release(Updater& u) {
    auto r = u.check();
    EXPECT_TRUE(r.ok()) << r.error().message();
    EXPECT_TRUE(r.ok() && r->has_value());
    return r.ok() && r->has_value() ? **r : Release{};
  }

  // Static because SetUpTestSuite runs before any test object exists; work_ in contrast is new for
  // each test.
  static TempDir* dir_;
  TempDir work_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
  std::string manifest_, package_, signature_;
  // Atomic because the handlers count on the server's threads while the test reads.
  std::atomic<int> manifest_requests_{0}, package_requests_{0};
};

TempDir* UpdaterTest::dir_ = nullptr;

TEST_F(UpdaterTest, OffersOnlyAStrictlyNewerVersion) {
  Updater u(settings());
  // The same version, an older one, a pre-release of the current one, and one that differs only in
  // build metadata. Having nothing to offer is not an error: the result is ok and holds no
  // release.
  for (const char* v : {"0.1.0", "0.0.9", "0.1.0-rc.1", "0.1.0+build.2"}) {
    offer(v);
    auto r = u.check();
    ASSERT_TRUE(r.ok()) << v << ": " << r.error().message();
    EXPECT_FALSE(r->has_value()) << v;
  }
  offer("0.2.0");
  Release r = check_release(u);
  EXPECT_EQ(r.version_text, "0.2.0");
  EXPECT_EQ(r.notes, "说明");
}

TEST_F(UpdaterTest, DownloadsVerifiesAndInstalls) {
  offer("0.2.0");
  Updater u(settings());
  Release r = check_release(u);
  std::optional<std::uint64_t> length;
  std::size_t received = 0;
  bool finished = false;
  // The callbacks take the announced length, the size of each piece as it arrives, and the end.
  // The pieces have to add up to the package size.
  auto files = u.download(r, {[&](auto l) { length = l; }, [&](std::size_t n) { received += n; },
                              [&] { finished = true; }});
  ASSERT_TRUE(files.ok()) << files.error().message();
  EXPECT_EQ(length, package_.size());
  EXPECT_EQ(received, package_.size());
  EXPECT_TRUE(finished);
  EXPECT_FALSE(fs::exists(app_dir() / "velstrand"));  // nothing written before install

  ASSERT_TRUE(u.install(*files).ok());
  EXPECT_EQ(read_file(app_dir() / "velstrand"), "#!/bin/sh\necho new program\n");
  EXPECT_EQ(read_file(app_dir() / "velstrand-mcp"), "#!/bin/sh\necho new bridge\n");
}

TEST_F(UpdaterTest, RefusesBeforeWritingAnything) {
  offer("0.2.0");
  // check_release() takes a reference to a non-const Updater; the dereferenced pointer provides
  // one that lives until the end of this statement.
  Release good = check_release(*std::make_unique<Updater>(settings()));
  const std::string signed_package = package_;

  Release tampered = good;
  std::string changed = package_;
  // The length stays the same, so the transfer itself looks complete and only the signature check
  // can object.
  changed[changed.size() / 2] ^= 0x01;

  // The release is a valid one in every case; what changes is the address, the bytes served or the
  // accepted key.
  struct Case {
    const char* name;
    Settings settings;
    std::string url;
    std::string served;
    std::string message_start;
  } cases[] = {
      {"one changed byte", settings(), good.url, changed, "更新包签名无效"},
      {"another key", settings("other"), good.url, package_, "更新包不是用本程序的发布密钥签名的"},
      {"http package", settings(), "http://127.0.0.1:" + std::to_string(port_) + "/pkg.tar.gz",
       package_, "更新包地址必须使用 https: http://"},
      {"redirect to http", settings(), base() + "/to-http", package_, "下载更新包失败: "},
      {"six redirects", settings(), base() + "/hop/5", package_, "下载更新包失败: "},
  };
  for (auto& c : cases) {
    package_ = c.served;
    Release r = good;
    r.url = c.url;
    Updater u(c.settings);
    bool finished = false;
    auto files = u.download(r, {nullptr, nullptr, [&] { finished = true; }});
    ASSERT_FALSE(files.ok()) << c.name;
    // Only the start is compared, because the rest holds the port or the reason for the failed
    // transfer.
    EXPECT_EQ(files.error().message().rfind(c.message_start, 0), 0u)
        << c.name << ": " << files.error().message();
    // With the changed byte the whole body does arrive, and finished must still stay false: the
    // callback reports a verified package, not merely the end of the transfer.
    EXPECT_FALSE(finished) << c.name;
    EXPECT_TRUE(fs::is_empty(app_dir())) << c.name;
  }
  // Five redirects are still followed.
  package_ = signed_package;
  Release r = good;
  // /hop/4 goes through 3, 2, 1 and 0 to the package, which makes five redirects; /hop/5 above
  // makes six and is refused.
  r.url = base() + "/hop/4";
  Updater u(settings());
  EXPECT_TRUE(u.download(r, {}).ok());
}

// Every comment here is signed with the release key, so the signatures themselves hold. What
// refuses is the comparison of the signed comment with "velstrand <version> <platform>" for the
// offered release. Otherwise an old, genuinely signed package could be offered under a higher
// number, as in the first case.
TEST_F(UpdaterTest, TheSignatureMustNameTheOfferedVersionAndThisPlatform) {
  struct Case {
    const char* name;
    std::string comment;
    std::string offered;
  } cases[] = {
      {"an older release offered as newer", "velstrand 0.2.0 linux-test", "99.0.0"},
      {"signed for another platform", "velstrand 0.2.0 linux-other", "0.2.0"},
      {"no version in the comment", "timestamp:1\tfile:p", "0.2.0"},
      {"more after the platform", "velstrand 0.2.0 linux-test extra", "0.2.0"},
      {"another product", "velstrand-mcp 0.2.0 linux-test", "0.2.0"},
  };
  for (const auto& c : cases) {
    // The package bytes stay the same and only the comment differs. This has to come before
    // offer(), which copies the signature into the manifest.
    signature_ = velstrand::crypto::base64_encode(
        sign(dir_->path(), "release", work_ / "p.tar.gz", false, c.comment));
    offer(c.offered);
    Updater u(settings());
    Release r = check_release(u);
    bool finished = false;
    auto files = u.download_and_install(r, {nullptr, nullptr, [&] { finished = true; }});
    ASSERT_FALSE(files.ok()) << c.name;
    EXPECT_EQ(files.error().message(), "更新包签名与所提供的版本不符") << c.name;
    EXPECT_FALSE(finished) << c.name;
    // The combined call must not reach its install step after a refused download.
    EXPECT_TRUE(fs::is_empty(app_dir())) << c.name;
  }
  // The same package signed for the version it is offered as installs; a
  // leading "v" in the manifest is not part of the version.
  signature_ = velstrand::crypto::base64_encode(
      sign(dir_->path(), "release", work_ / "p.tar.gz", false, "velstrand 99.0.0 linux-test"));
  // The offered version is compared as 99.0.0, which is what the comment says.
  offer("v99.0.0");
  Updater u(settings());
  Release r = check_release(u);
  auto files = u.download_and_install(r, {});
  ASSERT_TRUE(files.ok()) << files.error().message();
  EXPECT_EQ(read_file(app_dir() / "velstrand"), "#!/bin/sh\necho new program\n");
}

TEST_F(UpdaterTest, CheckFailsOnAnUntrustedServerOrABadManifest) {
  offer("0.2.0");
  Settings no_ca = settings();
  no_ca.ca_file.clear();  // the system's authorities do not know the test CA
  auto r = Updater(no_ca).check();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message().rfind("获取更新清单失败: ", 0), 0u) << r.error().message();

  Settings http = settings();
  http.endpoint = "http://127.0.0.1:" + std::to_string(port_) + "/velstrand/update.json";
  r = Updater(http).check();
  ASSERT_FALSE(r.ok());
  // The full text can be compared here: the address is refused by its scheme, so no transfer error
  // enters the message.
  EXPECT_EQ(r.error().message(), "获取更新清单失败: 只允许 https 地址: " + http.endpoint);

  manifest_ =
      R"({"version":"0.2.0","platforms":{"linux-other":{"url":"https://h/p","signature":"s"}}})";
  r = Updater(settings()).check();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "更新清单中没有本平台（linux-test）的更新包");

  // One byte more than the cap. The message is about size, not about invalid JSON, so the limit
  // applies before any parsing.
  manifest_ = std::string(velstrand::updater::kMaxManifestBytes + 1, ' ');
  r = Updater(settings()).check();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "获取更新清单失败: 下载内容超过大小上限（1048576 字节）");

  Settings unconfigured = settings();
  // An empty endpoint has its own message and is not reported as an address that lacks https.
  unconfigured.endpoint.clear();
  r = Updater(unconfigured).check();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "本版本未配置更新服务");
}

TEST_F(UpdaterTest, OneDownloadOrInstallAtATime) {
  offer("0.2.0");
  Updater u(settings());
  Release r = check_release(u);
  {
    // begin() takes the one slot, and job holds it until the end of this block.
    auto job = u.begin();
    ASSERT_TRUE(job.ok());
    // The counter is compared with its value from before the call, which shows that the refusal
    // came before any transfer.
    const int before = package_requests_;
    auto d = u.download(r, {});
    ASSERT_FALSE(d.ok());
    EXPECT_EQ(d.error().message(), "另一个更新正在下载或安装，请稍后再试");
    EXPECT_EQ(package_requests_, before);  // refused without a request
    auto i = u.install(PackageFiles{"p", "b"});
    ASSERT_FALSE(i.ok());
    EXPECT_EQ(i.error().message(), "另一个更新正在下载或安装，请稍后再试");
    auto di = u.download_and_install(r, {});
    EXPECT_FALSE(di.ok());
    EXPECT_TRUE(fs::is_empty(app_dir()));
  }
  // Released: the next one runs.
  auto d = u.download(r, {});
  // These files are installed at the end, so that test step needs no further download.
  ASSERT_TRUE(d.ok()) << d.error().message();

  // A download in flight holds the slot until it ends.
  std::atomic<bool> in_flight{false}, release_it{false};
  // The progress callback blocks at the first piece received, which keeps this download running
  // for as long as the test needs. The loop after the thread starts waits for that piece, so the
  // slot is certainly taken when install() is tried.
  std::thread t([&] {
    auto slow = u.download(r, {nullptr,
                               [&](std::size_t) {
                                 in_flight = true;
                                 while (!release_it)
                                   std::this_thread::sleep_for(std::chrono::milliseconds(5));
                               },
                               nullptr});
    EXPECT_TRUE(slow.ok());
  });
  while (!in_flight) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The refusal has to come at once: an install() that waited for the slot would hang here, since
  // the download is let go only on the next line.
  EXPECT_FALSE(u.install(*d).ok());
  // Must come before join(), because the thread cannot end while its callback is waiting for this
  // flag.
  release_it = true;
  t.join();
  // The same call that was refused above succeeds once the download has returned.
  EXPECT_TRUE(u.install(*d).ok());
}

}  // namespace

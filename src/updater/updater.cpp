/*
 * Drives an update from manifest to installed files. check only asks and compares, without taking
 * the job slot; downloading and installing take it through begin and hold it in a local Job until
 * they return. fetch_verified keeps the order that matters: the package is unpacked only after its
 * signature and signed comment have both matched.
 */
#include "updater/updater.h"

#include <vector>

#include "crypto/base64.h"
#include "updater/fetch.h"
#include "updater/install.h"
#include "updater/minisign.h"

namespace velstrand::updater {

Result<std::optional<Release>> Updater::check() const {
  if (settings_.endpoint.empty() || settings_.public_key.empty()) {
    return AppError::custom("本版本未配置更新服务");
  }
  auto current = parse_version(settings_.current_version);
  if (!current) return AppError::custom("本程序的版本号无效: " + settings_.current_version);

  FetchOptions options;
  options.max_bytes = kMaxManifestBytes;
  options.ca_file = settings_.ca_file;
  options.total_timeout_s = 30;
  options.stall_timeout_s = 20;
  auto body = https_get(settings_.endpoint, options);
  if (!body.ok()) return AppError::custom("获取更新清单失败: " + body.error().message());

  VL_ASSIGN_OR_RETURN(Release release, parse_manifest(*body, settings_.platform));
  // Versions differing only in build metadata compare equal, so 1.2.0+5 is not offered over
  // 1.2.0+4.
  if (compare(release.version, *current) <= 0) return std::optional<Release>();
  return std::optional<Release>(std::move(release));
}

Result<Updater::Job> Updater::begin() {
  bool expected = false;
  // Test and set are one atomic step, so of two simultaneous callers only one finds the slot free.
  if (!busy_.compare_exchange_strong(expected, true)) {
    return AppError::custom("另一个更新正在下载或安装，请稍后再试");
  }
  // The Job points at busy_ and must not outlive this Updater.
  return Job(&busy_);
}

Result<PackageFiles> Updater::fetch_verified(const Release& release,
                                             const DownloadEvents& events) const {
  // Checked before any request, so a manifest cannot point the download at
  // plain http even for the first hop.
  if (!is_https_url(release.url)) {
    return AppError::custom("更新包地址必须使用 https: " + release.url);
  }
  // Key and signature are decoded before the download, so a bad encoding costs no transfer.
  VL_ASSIGN_OR_RETURN(PublicKey key, parse_public_key(settings_.public_key));
  std::vector<std::uint8_t> sig_bytes;
  std::string b64_error;
  if (!crypto::base64_decode(release.signature, sig_bytes, b64_error)) {
    return AppError::custom("更新包签名格式无效");
  }
  const std::string sig_file(sig_bytes.begin(), sig_bytes.end());

  FetchOptions options;
  options.max_bytes = kMaxPackageBytes;
  options.ca_file = settings_.ca_file;
  options.total_timeout_s = 3600;
  options.stall_timeout_s = 60;
  options.on_start = events.on_start;
  options.on_chunk = events.on_chunk;
  auto package = https_get(release.url, options);
  if (!package.ok()) return AppError::custom("下载更新包失败: " + package.error().message());

  VL_ASSIGN_OR_RETURN(std::string comment, verify_signature(*package, sig_file, key));
  // The key signed the comment, not the manifest: only the comment binds the
  // package to the version offered, so an older signed release cannot be
  // offered as a newer one.
  if (comment != "velstrand " + release.version_text + " " + settings_.platform) {
    return AppError::custom("更新包签名与所提供的版本不符");
  }
  // The download limit applies to compressed bytes; unpacking has its own default limit for each
  // member.
  VL_ASSIGN_OR_RETURN(PackageFiles files, read_package(*package));
  // Runs before any installing, so in download_and_install it marks the end of the download, not
  // of the update.
  if (events.on_finished) events.on_finished();
  return files;
}

Result<PackageFiles> Updater::download(const Release& release, const DownloadEvents& events) {
  VL_ASSIGN_OR_RETURN(Job job, begin());
  return fetch_verified(release, events);
}

Result<void> Updater::install(const PackageFiles& files) {
  VL_ASSIGN_OR_RETURN(Job job, begin());
  return install_package(files, settings_.program);
}

Result<PackageFiles> Updater::download_and_install(const Release& release,
                                                   const DownloadEvents& events) {
  // One slot covers both steps, so no other job can start between them. Calling download or
  // install from here would be refused, since each takes the slot itself.
  VL_ASSIGN_OR_RETURN(Job job, begin());
  VL_ASSIGN_OR_RETURN(PackageFiles files, fetch_verified(release, events));
  VL_TRY(install_package(files, settings_.program));
  return files;
}

}  // namespace velstrand::updater

// The self-updater: asks the update endpoint for the manifest, offers a
// release only when it is strictly newer than the running program, fetches
// its package, verifies it against the release key before anything is
// written (the signature's trusted comment must read exactly
// "velstrand <version> <platform>" for the version and platform offered),
// and puts the program and the bridge in place.
//
// One download or install runs at a time: a second one is refused while the
// first holds the job, so two callers can never interleave writes.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/error.h"
#include "updater/manifest.h"
#include "updater/package.h"

namespace velstrand::updater {

inline constexpr std::size_t kMaxManifestBytes = std::size_t(1) << 20;
inline constexpr std::size_t kMaxPackageBytes = std::size_t(256) << 20;

struct Settings {
  std::string endpoint;           // https URL of update.json
  std::string public_key;         // minisign public key (any form parse_public_key takes)
  std::string ca_file;            // empty: the system's authorities
  std::string current_version;    // of the running program
  std::filesystem::path program;  // the running program's file
  std::string platform = platform_key();
};

struct DownloadEvents {
  std::function<void(std::optional<std::uint64_t> length)> on_start;
  std::function<void(std::size_t chunk)> on_chunk;
  std::function<void()> on_finished;  // after the package passed every check
};

class Updater {
 public:
  explicit Updater(Settings settings) : settings_(std::move(settings)) {}

  const Settings& settings() const { return settings_; }

  // The release to offer, or none when the running version is current.
  Result<std::optional<Release>> check() const;

  // Holds the updater's one job slot until destroyed.
  class Job {
   public:
    explicit Job(std::atomic<bool>* busy) : busy_(busy) {}
    Job(Job&& o) noexcept : busy_(o.busy_) { o.busy_ = nullptr; }
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    Job& operator=(Job&&) = delete;
    ~Job() {
      if (busy_) busy_->store(false);
    }

   private:
    std::atomic<bool>* busy_;
  };
  // The slot, or an error while another download or install runs.
  Result<Job> begin();

  // Fetches, verifies and unpacks the release's package in memory.
  Result<PackageFiles> download(const Release& release, const DownloadEvents& events);
  Result<void> install(const PackageFiles& files);
  Result<PackageFiles> download_and_install(const Release& release, const DownloadEvents& events);

 private:
  Result<PackageFiles> fetch_verified(const Release& release, const DownloadEvents& events) const;

  Settings settings_;
  std::atomic<bool> busy_{false};
};

}  // namespace velstrand::updater

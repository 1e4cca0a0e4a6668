// The update manifest served at the update endpoint:
//   {"version", "notes", "pub_date",
//    "platforms": {"linux-<machine>": {"url", "signature"}}}
// `signature` is the base64 of the whole minisign .sig file of the package.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/json.h"
#include "updater/semver.h"

namespace velstrand::updater {

struct Release {
  Version version;
  std::string version_text;             // as the manifest wrote it
  std::optional<std::string> notes;     // plain text
  std::optional<std::string> pub_date;  // as written
  std::string url;                      // the package for this platform
  std::string signature;                // base64 of the .sig file
  Json raw;                             // the whole manifest
};

// "linux-" followed by the machine name of uname (x86_64, aarch64, ...).
std::string platform_key();

// Reads the manifest and picks the entry of `platform`; a manifest that is
// not well formed, or has no entry for the platform, is an error.
Result<Release> parse_manifest(std::string_view text, std::string_view platform);

}  // namespace velstrand::updater

// The fixed application context from which the application is built: the
// configuration, the embedded pages, the default window icon, the package
// information and the access list. Built once at start-up, read-only after.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/acl.h"
#include "platform/asset_store.h"
#include "platform/window.h"

namespace velstrand::platform {

struct PackageInfo {
  std::string name;
  std::string version;
  std::string authors;
  std::string description;
  std::string crate_name;  // the internal package name (log file name)
};

struct UpdaterConfig {
  std::vector<std::string> endpoints;
  std::string pubkey;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  std::optional<std::string> csp;  // none: pages are served without one
  std::string dev_url;
  std::string frontend_dist;
  UpdaterConfig updater;
};

struct AppContext {
  AppConfig config;
  AssetStore assets;
  std::optional<RgbaImage> default_window_icon;
  PackageInfo package;
  AccessList acl;
};

}  // namespace velstrand::platform

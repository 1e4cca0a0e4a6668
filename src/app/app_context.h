// The program's fixed configuration: identity, the window "main", package
// information, updater settings, and build_app_context, which turns them
// (with the embedded pages and icon) into the AppContext at start-up.
#pragma once

#include "platform/context.h"

namespace velstrand::app {

inline constexpr const char* kProductName = "Velstrand";
inline constexpr const char* kMainWindow = "main";

// Runs on the context thread; throws only on a broken build (the icon).
platform::AppContext build_app_context(platform::AssetStore assets);

// The embedded 32 x 32 application icon as RGBA, or absent when it does not
// decode.
std::optional<platform::RgbaImage> default_window_icon();

}  // namespace velstrand::app

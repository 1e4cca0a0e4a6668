/*
 * Assembles the start-up context in memory: fixed identity and window settings, updater values set
 * at build time, the caller's assets, the decoded icon and the access list. build_app_context
 * calls default_window_icon and stores its result even when it is empty, so a bad icon does not
 * stop the build here but shows up later, when create_tray looks for it. No state is kept between
 * calls.
 */
#include "app/app_context.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>
#include <string_view>

#include "core/version.h"
#include "state/setup.h"

namespace velstrand::embedded {
// An array declared without a bound has no sizeof, so its length comes as a separate symbol.
extern const unsigned char app_icon_32[];
extern const std::size_t app_icon_32_size;
}  // namespace velstrand::embedded

namespace velstrand::app {

std::optional<platform::RgbaImage> default_window_icon() {
  // The stream reads the static bytes in place, and the null destroy function means there is
  // nothing to free.
  GInputStream* in = g_memory_input_stream_new_from_data(embedded::app_icon_32,
                                                         embedded::app_icon_32_size, nullptr);
  GdkPixbuf* loaded = gdk_pixbuf_new_from_stream(in, nullptr, nullptr);
  g_object_unref(in);
  if (!loaded) return std::nullopt;
  // The row copy below needs four bytes per pixel, and this call gives an alpha channel to an
  // image without one. FALSE turns colour keying off, so the three zeros have no effect.
  GdkPixbuf* rgba = gdk_pixbuf_add_alpha(loaded, FALSE, 0, 0, 0);
  g_object_unref(loaded);
  platform::RgbaImage img;
  img.width = gdk_pixbuf_get_width(rgba);
  img.height = gdk_pixbuf_get_height(rgba);
  // Source rows may be padded, while the result is packed. At width 32, row 1 starts at byte 128
  // of the result but at byte stride of the source.
  const int stride = gdk_pixbuf_get_rowstride(rgba);
  const guchar* pixels = gdk_pixbuf_read_pixels(rgba);
  img.rgba.resize(static_cast<std::size_t>(img.width) * img.height * 4);
  for (int y = 0; y < img.height; ++y) {
    std::memcpy(img.rgba.data() + static_cast<std::size_t>(y) * img.width * 4,
                pixels + static_cast<std::size_t>(y) * stride,
                static_cast<std::size_t>(img.width) * 4);
  }
  g_object_unref(rgba);
  return img;
}

platform::AppContext build_app_context(platform::AssetStore assets) {
  platform::AppContext ctx;
  platform::AppConfig& c = ctx.config;
  c.product_name = kProductName;
  c.version = kPackageVersion;
  c.identifier = kAppIdentifier;
  c.dev_url = "http://localhost:1450/";
  c.frontend_dist = "../dist";

  platform::WindowConfig main;
  main.label = kMainWindow;
  main.title = kProductName;
  main.width = 1330;
  main.height = 830;
  main.min_width = 900;
  main.min_height = 600;
  main.decorations = false;
  main.resizable = true;
  main.visible = true;
  main.center = true;
  c.windows.push_back(main);

  // The update service is a build setting (see src/app/CMakeLists.txt); a
  // build without one answers every update check with an error.
  if (std::string_view(VELSTRAND_UPDATE_ENDPOINT).size() > 0) {
    c.updater.endpoints = {VELSTRAND_UPDATE_ENDPOINT};
  }
  c.updater.pubkey = VELSTRAND_UPDATE_PUBKEY;

  ctx.assets = assets;
  ctx.default_window_icon = default_window_icon();
  ctx.package = {"Velstrand", kPackageVersion, "渡鹭师", "亚马逊跨境多店运营驾驶舱", "velstrand"};
  ctx.acl = platform::main_window_access_list();
  return ctx;
}

}  // namespace velstrand::app

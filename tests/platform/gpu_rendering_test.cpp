// Whether GL runs on a GPU, read from a small copy of /sys/class/drm and
// /dev/dri and from Mesa's environment.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/webview.h"

namespace velstrand::platform {
namespace {

namespace fs = std::filesystem;

// One entry of the fake /sys/class/drm. The driver name ends up only as the last part of a
// symlink's target.
struct Node {
  std::string name;    // "renderD128", "card0"
  std::string driver;  // kernel driver the node's device is bound to
  bool device_file;    // present under /dev/dri
};

// what labels a failure. A variable not listed in env counts as unset, which differs from one set
// to "0".
struct Case {
  const char* what;
  std::vector<Node> nodes;
  std::map<std::string, std::string> env;
  bool gpu;
};

TEST(GpuRendering, ReadsTheRenderNodesAndMesaEnvironment) {
  const Case cases[] = {
      {"no DRM device at all", {}, {}, false},
      {"a GPU's render node", {{"renderD128", "i915", true}}, {}, true},
      {"a primary node without a render node", {{"card0", "i915", true}}, {}, false},
      {"a software-only DRM driver", {{"renderD128", "vgem", true}}, {}, false},
      {"a virtual display driver", {{"renderD128", "vkms", true}}, {}, false},
      {"a software driver beside a GPU",
       {{"renderD128", "vgem", true}, {"renderD129", "amdgpu", true}},
       {},
       true},
      {"a render node whose device file is missing", {{"renderD128", "i915", false}}, {}, false},
      {"software GL forced",
       {{"renderD128", "i915", true}},
       {{"LIBGL_ALWAYS_SOFTWARE", "1"}},
       false},
      {"software GL not forced",
       {{"renderD128", "i915", true}},
       {{"LIBGL_ALWAYS_SOFTWARE", "0"}},
       true},
      {"Mesa's llvmpipe chosen",
       {{"renderD128", "amdgpu", true}},
       {{"GALLIUM_DRIVER", "llvmpipe"}},
       false},
      {"a hardware Gallium driver chosen",
       {{"renderD128", "amdgpu", true}},
       {{"GALLIUM_DRIVER", "radeonsi"}},
       true},
  };
  // The process id keeps test processes running at the same time out of each other's tree.
  const fs::path root = fs::temp_directory_path() / ("vl-gpu-" + std::to_string(::getpid()));
  for (const Case& c : cases) {
    // The tree is rebuilt for each case, otherwise a render node from an earlier case could turn a
    // later one true.
    fs::remove_all(root);
    const fs::path sys = root / "sys" / "class" / "drm";
    const fs::path dev = root / "dev" / "dri";
    fs::create_directories(sys);
    fs::create_directories(dev);
    for (const Node& n : c.nodes) {
      fs::create_directories(sys / n.name / "device");
      // The link dangles on purpose: from the device folder it leads to sys/bus/pci/drivers/i915
      // under root, which is never created. Detection therefore has to read the link's text and
      // cannot depend on following it.
      fs::create_directory_symlink("../../../../bus/pci/drivers/" + n.driver,
                                   sys / n.name / "device" / "driver");
      // An ordinary file of one zero byte stands for the device, so the check can rest on its
      // presence but not on opening a real GPU.
      if (n.device_file) std::ofstream(dev / n.name).put('\0');
    }
    // The pointer returned leads into the string held by c.env, which outlives the call.
    const auto env = [&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(gpu_rendering_available(sys, dev, env), c.gpu) << c.what;
  }
  // Folders that do not exist mean no GPU; they must not raise an error.
  EXPECT_FALSE(gpu_rendering_available(root / "absent", root / "absent",
                                       [](const char*) { return nullptr; }));
  fs::remove_all(root);
}

}  // namespace
}  // namespace velstrand::platform

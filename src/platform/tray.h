// The notification-area icon with its menu. On Linux it is a
// StatusNotifierItem on the session bus when a StatusNotifierWatcher is
// there (tray.sni.cpp), and otherwise an XEmbed icon (tray.gtk.cpp), which
// only an XEmbed tray manager shows. Creating it needs neither host: the
// icon follows the hosts as they come and go.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "platform/window.h"

namespace velstrand::platform {

struct TrayMenuItem {
  std::string id;
  std::string text;
  bool enabled = true;
};

enum class MouseButton { Left, Right, Middle };
enum class ButtonState { Down, Up };

struct TrayIconEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave } kind;
  MouseButton button = MouseButton::Left;
  ButtonState state = ButtonState::Up;
  double x = 0, y = 0;
};

struct TrayConfig {
  RgbaImage icon;
  std::string tooltip;
  std::vector<TrayMenuItem> menu;
  bool menu_on_left_click = true;
  std::function<void(const std::string& item_id)> on_menu;
  std::function<void(const TrayIconEvent&)> on_icon_event;
};

class Tray {
 public:
  virtual ~Tray() = default;
  // Activates a menu item as a click on it would (tests and accessibility).
  virtual void activate_menu_item(const std::string& id) = 0;
  // True while a tray host is there to show the icon (or is taking it), so
  // a hidden window can be brought back.
  virtual bool has_host() const = 0;
};

Result<std::unique_ptr<Tray>> create_tray(TrayConfig config);

}  // namespace velstrand::platform

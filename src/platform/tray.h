// The notification-area icon with its menu. The GTK implementation uses
// GtkStatusIcon, which reports plain button presses and releases; it needs
// no running tray host to be created (the icon then simply is not shown).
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
};

Result<std::unique_ptr<Tray>> create_tray(TrayConfig config);

}  // namespace velstrand::platform

/*
 * Ties the main window's visibility to the tray icon. create_tray registers the two handlers,
 * which lead either to show_main_window or to a requested exit, while hide_on_close answers the
 * window's close event by checking that the tray has a host. Hiding is thus chosen only when there
 * is a way back.
 */
#include "app/lifecycle.h"

#include "app/app_context.h"
#include "core/log.h"

namespace velstrand::app {

Result<void> create_tray(platform::Application& app) {
  platform::TrayConfig config;
  // These ids are what handle_tray_menu compares against, so both places must change together.
  config.menu = {{"show", "显示窗口", true}, {"quit", "退出", true}};
  const auto& icon = app.context().default_window_icon;
  if (!icon) return AppError::custom("应用图标未配置");
  config.icon = *icon;
  config.tooltip = kProductName;
  config.menu_on_left_click = false;
  // Both callbacks keep a reference to app, which must outlive the tray.
  config.on_menu = [&app](const std::string& id) { handle_tray_menu(app, id); };
  config.on_icon_event = [&app](const platform::TrayIconEvent& e) { handle_tray_click(app, e); };
  VL_TRY(app.create_tray(std::move(config)));
  log::info("velstrand_lib", "系统托盘初始化完成");
  return Ok();
}

void handle_tray_menu(platform::Application& app, const std::string& id) {
  if (id == "show") {
    show_main_window(app);
  } else if (id == "quit") {
    app.request_exit(0);
  }
}

void handle_tray_click(platform::Application& app, const platform::TrayIconEvent& event) {
  // A click reports press and release separately; acting on the release alone shows the window
  // once per click.
  if (event.kind == platform::TrayIconEvent::Kind::Click &&
      event.button == platform::MouseButton::Left && event.state == platform::ButtonState::Up) {
    show_main_window(app);
  }
}

void show_main_window(platform::Application& app) {
  platform::Window* window = app.window(kMainWindow);
  if (!window) return;
  window->unminimize();
  window->show();
  window->focus();
}

void hide_on_close(platform::Application& app, platform::Window& window,
                   platform::WindowEvent& event) {
  if (event.kind != platform::WindowEventKind::CloseRequested) return;
  // A hidden window with no icon to bring it back could neither be shown
  // nor ended.
  const platform::Tray* tray = app.tray();
  if (!tray || !tray->has_host()) {
    app.request_exit(0);
    return;
  }
  window.hide();
  // Hiding alone does not settle the request; this flag keeps the window from being closed as
  // well.
  event.prevent_close = true;
}

}  // namespace velstrand::app

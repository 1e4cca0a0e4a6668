// The window "main" and the tray: closing hides the window, the tray brings
// it back, and the tray's "退出" is the ordinary way to end the program.
// Where no tray host runs, closing the window ends the program instead.
#pragma once

#include <string>

#include "core/error.h"
#include "platform/app.h"

namespace velstrand::app {

// Builds the tray icon with its "显示窗口"/"退出" menu; "应用图标未配置"
// when the context has no default window icon.
Result<void> create_tray(platform::Application& app);

void handle_tray_menu(platform::Application& app, const std::string& id);
void handle_tray_click(platform::Application& app, const platform::TrayIconEvent& event);

// Restores, shows and focuses the window "main"; silent when it is missing.
void show_main_window(platform::Application& app);

// Turns a close request into hiding while a tray host can bring the window
// back; with none, the close ends the program with status 0, as "退出" does.
void hide_on_close(platform::Application& app, platform::Window& window,
                   platform::WindowEvent& event);

}  // namespace velstrand::app

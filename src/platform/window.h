// A top-level window of the program, as the rest of the shell sees it. The
// GTK implementation is window.gtk.cpp; callers never see toolkit types.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velstrand::platform {

struct WindowConfig {
  std::string label;
  std::string title;
  int width = 800;
  int height = 600;
  int min_width = 0;
  int min_height = 0;
  bool decorations = true;
  bool resizable = true;
  bool visible = true;
  bool center = true;
};

// A 32-bit RGBA image, rows top to bottom.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;
};

// Sizes and positions in physical pixels: logical pixels times the scale.
struct PhysicalSize {
  int width = 0;
  int height = 0;
};
struct PhysicalPosition {
  int x = 0;
  int y = 0;
};

struct MonitorInfo {
  std::string name;
  PhysicalSize size;
  PhysicalPosition position;
  double scale_factor = 1;
};

enum class WindowEventKind { CloseRequested, Resized, Focused, Unfocused };

struct WindowEvent {
  WindowEventKind kind;
  // Set by a listener of CloseRequested to keep the window.
  bool prevent_close = false;
};

class Window {
 public:
  virtual ~Window() = default;

  virtual const std::string& label() const = 0;
  virtual std::string title() const = 0;

  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void focus() = 0;  // keyboard focus, brought to the front
  virtual void minimize() = 0;
  virtual void unminimize() = 0;
  virtual void maximize() = 0;
  virtual void toggle_maximize() = 0;
  // Moves the window with the pointer once the button of the press that
  // asked for it moves past the drag threshold; a release drops the request.
  virtual void start_dragging() = 0;
  // Asks to close: delivers CloseRequested, then hides the window unless a
  // listener kept it. Windows are never destroyed while the program runs.
  virtual void request_close() = 0;

  virtual bool is_visible() const = 0;
  virtual bool is_maximized() const = 0;
  virtual bool is_minimized() const = 0;
  virtual bool is_focused() const = 0;
  virtual bool is_decorated() const = 0;
  virtual bool is_fullscreen() const = 0;
  virtual bool is_resizable() const = 0;
  virtual bool is_always_on_top() const = 0;
  virtual bool is_closable() const = 0;
  virtual bool is_enabled() const = 0;
  virtual bool is_maximizable() const = 0;
  virtual bool is_minimizable() const = 0;

  // The client area, and the window with its frame.
  virtual PhysicalSize inner_size() const = 0;
  virtual PhysicalSize outer_size() const = 0;
  virtual PhysicalPosition inner_position() const = 0;
  virtual PhysicalPosition outer_position() const = 0;
  virtual double scale_factor() const = 0;
  // The monitor that holds most of the window.
  virtual std::optional<MonitorInfo> current_monitor() const = 0;
  // "light" or "dark", as the desktop's theme setting says.
  virtual std::string theme() const = 0;

  void on_event(std::function<void(WindowEvent&)> listener) {
    listeners_.push_back(std::move(listener));
  }

  // Toolkit handle for the sibling implementations (the webview).
  virtual void* native_handle() = 0;

 protected:
  void emit(WindowEvent& event) {
    for (auto& l : listeners_) l(event);
  }

 private:
  std::vector<std::function<void(WindowEvent&)>> listeners_;
};

// The display's monitors, in the display's order.
std::vector<MonitorInfo> available_monitors();
std::optional<MonitorInfo> primary_monitor();
// The monitor holding the point (physical pixels), if any.
std::optional<MonitorInfo> monitor_from_point(double x, double y);
// The pointer on the screen, in physical pixels.
PhysicalPosition cursor_position();

std::unique_ptr<Window> create_window(const WindowConfig& config, const RgbaImage* icon);

}  // namespace velstrand::platform

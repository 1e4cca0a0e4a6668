/*
 * Implements the program's window on GTK 3 and answers questions about monitors and the pointer.
 * Requests from the shell become GTK calls, while GTK signals come back through static callbacks
 * that update cached state and emit window events to listeners synchronously. GTK works in logical
 * pixels, so sizes and positions are multiplied by an integer scale on the way out. Dragging is
 * spread over several calls: a press is recorded, the page may then claim it, and pointer motion
 * finally hands the move to the window manager.
 */
#include "platform/window.h"

#include <gtk/gtk.h>

namespace velstrand::platform {

// Declared ahead of the class because current_monitor() needs it, and outside the unnamed
// namespace so that this declaration and the later definition name the same function.
MonitorInfo monitor_info(GdkMonitor* m);

namespace {

// Holds its own references to the GTK window and the press gesture. The signal handlers carry a
// raw pointer to this object, so it must stay at one address and disconnect them before it goes.
class GtkAppWindow final : public Window {
 public:
  GtkAppWindow(const WindowConfig& config, const RgbaImage* icon) : label_(config.label) {
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    // GTK keeps its own reference to a toplevel and drops it on destroy. This extra one keeps the
    // pointer valid until the destructor's final unref.
    g_object_ref_sink(window_);
    gtk_window_set_title(window_, config.title.c_str());
    gtk_window_set_default_size(window_, config.width, config.height);
    // One positive minimum is enough to set the hint; the other side then stays 0 and does not
    // constrain the window. With 400 and 0, only the width is held.
    if (config.min_width > 0 || config.min_height > 0) {
      GdkGeometry hints{};
      hints.min_width = config.min_width;
      hints.min_height = config.min_height;
      gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    gtk_window_set_decorated(window_, config.decorations);
    gtk_window_set_resizable(window_, config.resizable);
    if (config.center) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
    if (icon && icon->width > 0) {
      // g_bytes_new copies the pixels, so the caller's image need not outlive the constructor.
      GBytes* bytes = g_bytes_new(icon->rgba.data(), icon->rgba.size());
      // Eight bits per channel with alpha makes four bytes a pixel, and rows are packed without
      // padding: a 32-pixel-wide icon has a stride of 128. The buffer must therefore hold width *
      // height * 4 bytes.
      GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon->width,
                                                    icon->height, icon->width * 4);
      // The window takes its own reference to the pixbuf, so both local references are released
      // here.
      gtk_window_set_icon(window_, pixbuf);
      g_object_unref(pixbuf);
      g_bytes_unref(bytes);
    }
    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(on_state), this);

    // Watches the pointer before the page sees it, so a drag asked for by
    // the page can wait for real motion instead of grabbing on the press.
    press_ = gtk_gesture_drag_new(GTK_WIDGET(window_));
    // Button 0 makes the gesture follow any button; the one actually pressed is read in on_press.
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(press_), 0);
    // The capture phase runs from the toplevel down to its children, so held_ is filled before a
    // child widget handles the press.
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(press_), GTK_PHASE_CAPTURE);
    g_signal_connect(press_, "drag-begin", G_CALLBACK(on_press), this);
    g_signal_connect(press_, "drag-update", G_CALLBACK(on_motion), this);
    g_signal_connect(press_, "end", G_CALLBACK(on_press_over), this);
    g_signal_connect(press_, "cancel", G_CALLBACK(on_press_over), this);
  }

  // Handlers go first, since destroying the window can itself raise signals that would reach a
  // half-destroyed object. The window reference is dropped last because destroy still needs the
  // pointer.
  ~GtkAppWindow() override {
    g_signal_handlers_disconnect_by_data(press_, this);
    g_object_unref(press_);
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
    g_object_unref(window_);
  }

  const std::string& label() const override { return label_; }
  std::string title() const override {
    const char* t = gtk_window_get_title(window_);
    return t ? t : "";
  }

  void show() override { gtk_widget_show_all(GTK_WIDGET(window_)); }
  void hide() override { gtk_widget_hide(GTK_WIDGET(window_)); }
  void focus() override { gtk_window_present(window_); }
  void minimize() override { gtk_window_iconify(window_); }
  void unminimize() override { gtk_window_deiconify(window_); }
  void maximize() override { gtk_window_maximize(window_); }
  void toggle_maximize() override {
    if (is_maximized()) {
      gtk_window_unmaximize(window_);
    } else {
      gtk_window_maximize(window_);
    }
  }

  // The move begins only once the pointer leaves the drag threshold: a grab
  // on the press itself would swallow the second press of a double click.
  void start_dragging() override {
    // A request can arrive after the button was released; held_.button is then 0 and the request
    // is dropped. Otherwise the press is copied, and on_motion decides when the move starts.
    if (held_.button != 0) pending_ = held_;
  }

  void request_close() override {
    // Same road as a close from the window manager.
    if (!deliver_close_request()) hide();
  }

  bool is_visible() const override { return gtk_widget_get_visible(GTK_WIDGET(window_)); }
  bool is_maximized() const override { return gtk_window_is_maximized(window_); }
  // Read from the state cached by on_state, so it reflects the last window-state-event and is
  // false before the first one.
  bool is_minimized() const override { return (state_ & GDK_WINDOW_STATE_ICONIFIED) != 0; }
  bool is_focused() const override { return gtk_window_is_active(window_); }
  bool is_decorated() const override { return gtk_window_get_decorated(window_); }
  bool is_fullscreen() const override { return (state_ & GDK_WINDOW_STATE_FULLSCREEN) != 0; }
  bool is_resizable() const override { return gtk_window_get_resizable(window_); }
  bool is_always_on_top() const override { return (state_ & GDK_WINDOW_STATE_ABOVE) != 0; }
  bool is_closable() const override { return gtk_window_get_deletable(window_); }
  bool is_enabled() const override { return gtk_widget_get_sensitive(GTK_WIDGET(window_)); }
  // GTK maximises only what may be resized, and always lets a window be
  // minimised.
  bool is_maximizable() const override { return is_resizable(); }
  bool is_minimizable() const override { return true; }

  PhysicalSize inner_size() const override {
    int w = 0, h = 0;
    gtk_window_get_size(window_, &w, &h);
    const int s = scale();
    // A logical 800 by 600 window at scale 2 is reported as 1600 by 1200.
    return {w * s, h * s};
  }
  PhysicalSize outer_size() const override {
    GdkRectangle r;
    // Before the widget is realized there is no GdkWindow and so no frame to measure; the client
    // size stands in.
    if (!frame(r)) return inner_size();
    const int s = scale();
    return {r.width * s, r.height * s};
  }
  PhysicalPosition inner_position() const override {
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(window_));
    int x = 0, y = 0;
    // Without a GdkWindow the position stays at 0, 0.
    if (gw) gdk_window_get_origin(gw, &x, &y);
    const int s = scale();
    return {x * s, y * s};
  }
  PhysicalPosition outer_position() const override {
    GdkRectangle r;
    if (!frame(r)) return inner_position();
    const int s = scale();
    return {r.x * s, r.y * s};
  }
  double scale_factor() const override { return scale(); }

  std::optional<MonitorInfo> current_monitor() const override {
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(window_));
    if (!gw) return std::nullopt;
    GdkMonitor* m = gdk_display_get_monitor_at_window(gdk_window_get_display(gw), gw);
    if (!m) return std::nullopt;
    return monitor_info(m);
  }

  std::string theme() const override {
    GtkSettings* settings = gtk_widget_get_settings(GTK_WIDGET(window_));
    gboolean prefer_dark = FALSE;
    gchar* name = nullptr;
    // g_object_get hands back a newly allocated string, which is copied into theme_name and then
    // freed.
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
                 &name, nullptr);
    std::string theme_name = name ? name : "";
    g_free(name);
    // Either the dark preference or the theme's name is enough. "Adwaita-dark" counts as dark
    // through its suffix even when the preference is off; the match is case-sensitive.
    const bool dark = prefer_dark || theme_name.ends_with("-dark") ||
                      theme_name.ends_with("-Dark") || theme_name.ends_with(":dark");
    return dark ? "dark" : "light";
  }

  void* native_handle() override { return window_; }

 private:
  int scale() const { return gtk_widget_get_scale_factor(GTK_WIDGET(window_)); }

  // The window with the window manager's frame, in logical root coordinates.
  bool frame(GdkRectangle& r) const {
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(window_));
    if (!gw) return false;
    gdk_window_get_frame_extents(gw, &r);
    return true;
  }

  // True when a listener kept the window.
  bool deliver_close_request() {
    WindowEvent e{WindowEventKind::CloseRequested};
    // Listeners run before emit returns, so their answer can be read from the event straight away.
    emit(e);
    return e.prevent_close;
  }

  // Returning TRUE stops GTK's default answer to a close, which would destroy the window while
  // this object still uses it.
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<GtkAppWindow*>(self)->request_close();
    return TRUE;
  }

  static gboolean on_configure(GtkWidget*, GdkEventConfigure* ev, gpointer data) {
    auto* self = static_cast<GtkAppWindow*>(data);
    // Configure events also arrive when the window merely moves, so the size is compared with the
    // last one seen. The initial -1 values make the first event count as a resize.
    if (ev->width != self->last_width_ || ev->height != self->last_height_) {
      self->last_width_ = ev->width;
      self->last_height_ = ev->height;
      WindowEvent e{WindowEventKind::Resized};
      self->emit(e);
    }
    // FALSE lets GTK's own handling of the event go on.
    return FALSE;
  }

  static gboolean on_state(GtkWidget*, GdkEventWindowState* ev, gpointer data) {
    auto* self = static_cast<GtkAppWindow*>(data);
    // Stored before emitting, so a listener that queries the window sees the new state.
    self->state_ = ev->new_window_state;
    // The mask tells what changed. Without this test, maximizing a focused window would report
    // Focused again.
    if (ev->changed_mask & GDK_WINDOW_STATE_FOCUSED) {
      WindowEvent e{(ev->new_window_state & GDK_WINDOW_STATE_FOCUSED) ? WindowEventKind::Focused
                                                                      : WindowEventKind::Unfocused};
      self->emit(e);
    }
    return FALSE;
  }

  // A press of the button in the window, at its place on the screen.
  struct Press {
    // Zero means no press; start_dragging and on_motion both rely on it.
    guint button = 0;
    double x_root = 0;
    double y_root = 0;
  };

  static const GdkEvent* last_event(GtkGesture* gesture) {
    // For a mouse the sequence is null, which GTK takes to mean the pointer.
    return gtk_gesture_get_last_event(gesture, gtk_gesture_get_last_updated_sequence(gesture));
  }

  static void on_press(GtkGestureDrag* gesture, double, double, gpointer data) {
    auto* self = static_cast<GtkAppWindow*>(data);
    const GdkEvent* ev = last_event(GTK_GESTURE(gesture));
    Press p;
    p.button = gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture));
    if (ev) gdk_event_get_root_coords(ev, &p.x_root, &p.y_root);
    self->held_ = p;
    // A new press starts unclaimed, so a request made for an earlier one cannot move the window.
    self->pending_ = Press{};
  }

  // Starts the claimed move once the pointer has gone far enough from the press. With a threshold
  // of 8 and a press at x 100, motion to 108 does nothing and motion to 109 begins the move.
  static void on_motion(GtkGestureDrag* gesture, double, double, gpointer data) {
    auto* self = static_cast<GtkAppWindow*>(data);
    // A copy, because pending_ is cleared below while the button and press position are still
    // needed for the move.
    const Press p = self->pending_;
    const GdkEvent* ev = last_event(GTK_GESTURE(gesture));
    if (p.button == 0 || !ev) return;
    double x = 0, y = 0;
    gdk_event_get_root_coords(ev, &x, &y);
    if (!gtk_drag_check_threshold(GTK_WIDGET(self->window_), static_cast<int>(p.x_root),
                                  static_cast<int>(p.y_root), static_cast<int>(x),
                                  static_cast<int>(y)))
      return;
    // Read before the gesture is reset, since the event belongs to the gesture and may not outlive
    // that.
    const guint32 time = gdk_event_get_time(ev);
    self->held_ = self->pending_ = Press{};
    // The window manager takes the pointer from here; this press is over.
    gtk_event_controller_reset(GTK_EVENT_CONTROLLER(gesture));
    // Passes the position of the original press, not the current one, so the distance covered
    // while waiting for the threshold is part of the move.
    gtk_window_begin_move_drag(self->window_, static_cast<gint>(p.button),
                               static_cast<gint>(p.x_root), static_cast<gint>(p.y_root), time);
  }

  // Release, another button, or a lost grab: no drag from this press.
  static void on_press_over(GtkGesture*, GdkEventSequence*, gpointer data) {
    auto* self = static_cast<GtkAppWindow*>(data);
    self->held_ = self->pending_ = Press{};
  }

  std::string label_;
  GtkWindow* window_ = nullptr;
  GtkGesture* press_ = nullptr;
  Press held_;     // the press whose button is still down
  Press pending_;  // the press the page asked to drag the window with
  GdkWindowState state_ = GdkWindowState(0);
  int last_width_ = -1;
  int last_height_ = -1;
};

}  // namespace

// Scales the geometry by the monitor's own factor: a 1920 by 1080 logical monitor at scale 2
// becomes 3840 by 2160. A monitor without a model gets an empty name.
MonitorInfo monitor_info(GdkMonitor* m) {
  GdkRectangle g;
  gdk_monitor_get_geometry(m, &g);
  const int s = gdk_monitor_get_scale_factor(m);
  const char* model = gdk_monitor_get_model(m);
  return MonitorInfo{
      model ? model : "", {g.width * s, g.height * s}, {g.x * s, g.y * s}, static_cast<double>(s)};
}

std::vector<MonitorInfo> available_monitors() {
  std::vector<MonitorInfo> out;
  GdkDisplay* d = gdk_display_get_default();
  // Without a display the list is empty, and monitor_from_point then finds nothing.
  if (!d) return out;
  for (int i = 0, n = gdk_display_get_n_monitors(d); i < n; ++i)
    out.push_back(monitor_info(gdk_display_get_monitor(d, i)));
  return out;
}

std::optional<MonitorInfo> primary_monitor() {
  GdkDisplay* d = gdk_display_get_default();
  GdkMonitor* m = d ? gdk_display_get_primary_monitor(d) : nullptr;
  // Without a primary output X names none; the first monitor stands in.
  if (!m && d && gdk_display_get_n_monitors(d) > 0) m = gdk_display_get_monitor(d, 0);
  if (!m) return std::nullopt;
  return monitor_info(m);
}

std::optional<MonitorInfo> monitor_from_point(double x, double y) {
  for (const MonitorInfo& m : available_monitors()) {
    // Left and top edges belong to the monitor, right and bottom ones do not. With two 1920-wide
    // monitors side by side at scale 1, x 1920 falls on the second. If areas overlap, the first in
    // display order wins.
    if (x >= m.position.x && y >= m.position.y && x < m.position.x + m.size.width &&
        y < m.position.y + m.size.height)
      return m;
  }
  return std::nullopt;
}

// Returns 0, 0 when there is no display, seat or pointer, which a caller cannot tell from a
// pointer in the top left corner.
PhysicalPosition cursor_position() {
  GdkDisplay* d = gdk_display_get_default();
  if (!d) return {};
  GdkSeat* seat = gdk_display_get_default_seat(d);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return {};
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  GdkMonitor* m = gdk_display_get_monitor_at_point(d, x, y);
  // Uses the scale of the monitor under the pointer, the same factor monitor_info applies, so x
  // 500 at scale 2 becomes 1000.
  const int s = m ? gdk_monitor_get_scale_factor(m) : 1;
  return {x * s, y * s};
}

// The window comes back not yet shown; show() makes it and its children visible.
std::unique_ptr<Window> create_window(const WindowConfig& config, const RgbaImage* icon) {
  return std::make_unique<GtkAppWindow>(config, icon);
}

}  // namespace velstrand::platform

// The Linux tray: the StatusNotifierItem (tray.sni.cpp) while a watcher has
// it, and otherwise the XEmbed icon, so that one icon shows, never two.
#include "platform/tray.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#endif

#include <string>

#include "platform/tray.sni.h"

// GtkStatusIcon is deprecated in GTK 3 but is the one XEmbed tray API that
// reports a plain left click, which the tray's behaviour rests on.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace velstrand::platform {

namespace {

// XEmbed icons exist only on X11 (not on a Wayland display).
bool x11_display() {
#ifdef GDK_WINDOWING_X11
  GdkDisplay* display = gdk_display_get_default();
  return display && GDK_IS_X11_DISPLAY(display);
#else
  return false;
#endif
}

// An XEmbed tray manager owns the selection _NET_SYSTEM_TRAY_S<screen>.
bool xembed_manager_present() {
#ifdef GDK_WINDOWING_X11
  if (!x11_display()) return false;
  GdkDisplay* display = gdk_display_get_default();
  GdkScreen* screen = gdk_display_get_default_screen(display);
  const std::string selection =
      "_NET_SYSTEM_TRAY_S" + std::to_string(gdk_x11_screen_get_screen_number(screen));
  const Atom atom = gdk_x11_get_xatom_by_name_for_display(display, selection.c_str());
  return XGetSelectionOwner(GDK_DISPLAY_XDISPLAY(display), atom) != None;
#else
  return false;
#endif
}

class LinuxTray final : public Tray {
 public:
  explicit LinuxTray(TrayConfig config) : config_(std::move(config)) {}

  Result<void> build() {
    const RgbaImage& img = config_.icon;
    if (img.width <= 0 || img.rgba.size() != static_cast<size_t>(img.width * img.height * 4)) {
      return AppError::custom("托盘图标数据无效");
    }
    menu_ = gtk_menu_new();
    g_object_ref_sink(menu_);
    for (const TrayMenuItem& item : config_.menu) {
      GtkWidget* w = gtk_menu_item_new_with_label(item.text.c_str());
      gtk_widget_set_sensitive(w, item.enabled);
      g_object_set_data_full(G_OBJECT(w), "vl-id", g_strdup(item.id.c_str()), g_free);
      g_signal_connect(w, "activate", G_CALLBACK(on_item), this);
      gtk_menu_shell_append(GTK_MENU_SHELL(menu_), w);
    }
    gtk_widget_show_all(menu_);

    // Without a session bus the XEmbed icon is all there is.
    sni_ = StatusNotifierItem::create(config_, [this] { follow_hosts(); });
    follow_hosts();
    return Ok();
  }

  ~LinuxTray() override {
    sni_.reset();
    if (icon_) {
      g_signal_handlers_disconnect_by_data(icon_, this);
      g_object_unref(icon_);
    }
    if (menu_) {
      gtk_widget_destroy(menu_);
      g_object_unref(menu_);
    }
  }

  void activate_menu_item(const std::string& id) override {
    if (config_.on_menu) config_.on_menu(id);
  }

  bool has_host() const override {
    if (sni_) {
      const auto s = sni_->state();
      if (s == StatusNotifierItem::State::Registered || s == StatusNotifierItem::State::Registering)
        return true;
    }
    return xembed_manager_present();
  }

 private:
  // The XEmbed icon stands in whenever the item is not with a watcher. It
  // waits for the first word about the watcher, so a desktop with both
  // hosts never shows it for a moment at start.
  void follow_hosts() {
    const bool xembed =
        x11_display() && (!sni_ || sni_->state() == StatusNotifierItem::State::NoWatcher);
    if (xembed && !icon_) make_icon();
    if (icon_) gtk_status_icon_set_visible(icon_, xembed);
  }

  void make_icon() {
    const RgbaImage& img = config_.icon;
    GBytes* bytes = g_bytes_new(img.rgba.data(), img.rgba.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, img.width,
                                                  img.height, img.width * 4);
    icon_ = gtk_status_icon_new_from_pixbuf(pixbuf);
    g_object_unref(pixbuf);
    g_bytes_unref(bytes);
    gtk_status_icon_set_tooltip_text(icon_, config_.tooltip.c_str());
    gtk_status_icon_set_title(icon_, config_.tooltip.c_str());
    g_signal_connect(icon_, "button-press-event", G_CALLBACK(on_button), this);
    g_signal_connect(icon_, "button-release-event", G_CALLBACK(on_button), this);
  }

  static void on_item(GtkMenuItem* item, gpointer data) {
    auto* self = static_cast<LinuxTray*>(data);
    const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "vl-id"));
    self->activate_menu_item(id ? id : "");
  }

  static gboolean on_button(GtkStatusIcon*, GdkEventButton* ev, gpointer data) {
    auto* self = static_cast<LinuxTray*>(data);
    TrayIconEvent e{TrayIconEvent::Kind::Click};
    e.button = ev->button == 1   ? MouseButton::Left
               : ev->button == 3 ? MouseButton::Right
                                 : MouseButton::Middle;
    e.x = ev->x_root;
    e.y = ev->y_root;
    switch (ev->type) {
      case GDK_BUTTON_PRESS:
        e.state = ButtonState::Down;
        break;
      case GDK_BUTTON_RELEASE:
        e.state = ButtonState::Up;
        break;
      case GDK_2BUTTON_PRESS:
        e.kind = TrayIconEvent::Kind::DoubleClick;
        break;
      default:
        return TRUE;  // the third press of a triple click
    }
    if (self->config_.on_icon_event) self->config_.on_icon_event(e);
    // The menu opens when the button that shows it is released.
    const bool menu_button = e.button == MouseButton::Right ||
                             (e.button == MouseButton::Left && self->config_.menu_on_left_click);
    if (e.kind == TrayIconEvent::Kind::Click && e.state == ButtonState::Up && menu_button) {
      gtk_menu_popup_at_pointer(GTK_MENU(self->menu_), reinterpret_cast<GdkEvent*>(ev));
    }
    return TRUE;
  }

  TrayConfig config_;
  GtkWidget* menu_ = nullptr;
  GtkStatusIcon* icon_ = nullptr;
  std::unique_ptr<StatusNotifierItem> sni_;
};

}  // namespace

Result<std::unique_ptr<Tray>> create_tray(TrayConfig config) {
  auto tray = std::make_unique<LinuxTray>(std::move(config));
  VL_TRY(tray->build());
  return std::unique_ptr<Tray>(std::move(tray));
}

}  // namespace velstrand::platform

G_GNUC_END_IGNORE_DEPRECATIONS

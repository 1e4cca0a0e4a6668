// The StatusNotifierItem: the object /StatusNotifierItem under the bus name
// org.kde.StatusNotifierItem-<pid>-<n>, and the menu at /MenuBar served by
// libdbusmenu. The item changes nothing after it is made, so it sends no
// signals; hosts read its properties when it registers.
#include "platform/tray.sni.h"

#include <gio/gio.h>
#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>
#include <unistd.h>

#include <string_view>
#include <vector>

namespace velstrand::platform {

namespace {

// The same string is the bus name that is watched and called, and the interface name of the
// registration call.
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
// Each menu item keeps its own copy of its id under this key, and the copy is freed with the item.
constexpr const char* kItemIdKey = "vl-id";

// The property and method handlers in `start` must agree with these signatures. A property without
// a branch of its own there is answered with an empty string, so a new one of a type other than
// "s" needs a branch as well.
constexpr const char* kItemXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu">
      <arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/>
    </method>
    <method name="Activate">
      <arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/>
    </method>
    <method name="SecondaryActivate">
      <arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/>
    </method>
    <method name="Scroll">
      <arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/>
    </method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// The XML is parsed on the first call and the node is kept for the life of the process, so the
// pointer handed out stays valid for every registration.
GDBusInterfaceInfo* item_interface() {
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
  return node->interfaces[0];
}

// One ARGB32 image in network byte order, as the protocol carries icons.
GVariant* pixmaps(const RgbaImage* image) {
  // A null image or a width of zero gives an empty array that still has the type a(iiay), which is
  // how the overlay, attention and tooltip icons are answered.
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a(iiay)"));
  if (image && image->width > 0) {
    const std::vector<unsigned char>& rgba = image->rgba;
    std::vector<unsigned char> argb(rgba.size());
    // Alpha moves from last to first: the bytes 10 20 30 FF become FF 10 20 30. The bound `i + 3`
    // keeps the loop from reading past the end when the data stops in the middle of a pixel.
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
      argb[i] = rgba[i + 3];
      argb[i + 1] = rgba[i];
      argb[i + 2] = rgba[i + 1];
      argb[i + 3] = rgba[i + 2];
    }
    // The array is copied into the variant, so `argb` may go at the end of the block.
    g_variant_builder_add(
        &b, "(ii@ay)", image->width, image->height,
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1));
  }
  return g_variant_builder_end(&b);
}

}  // namespace

std::unique_ptr<StatusNotifierItem> StatusNotifierItem::create(const TrayConfig& config,
                                                               std::function<void()> changed) {
  // This gives a reference of our own. `start` stores it in the item, whose destructor drops it,
  // also when `start` fails.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return nullptr;
  std::unique_ptr<StatusNotifierItem> item(new StatusNotifierItem(config, std::move(changed)));
  if (!item->start(bus)) return nullptr;
  return item;
}

// The serial keeps the names of several items in one process apart: with pid 4242 the first is
// org.kde.StatusNotifierItem-4242-1 and the next ends in -4242-2.
StatusNotifierItem::StatusNotifierItem(const TrayConfig& config, std::function<void()> changed)
    : config_(config), changed_(std::move(changed)) {
  static int serial = 0;
  bus_name_ =
      "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
}

// Each handle is tested because `start` may have stopped early. The watch and the name go first,
// as their callbacks use this object, and the connection goes last, because unregistering the
// object still needs it.
StatusNotifierItem::~StatusNotifierItem() {
  if (watch_id_) g_bus_unwatch_name(watch_id_);
  if (own_id_) g_bus_unown_name(own_id_);
  if (cancel_) {
    // A registration on its way still completes later, with a cancelled error. Its callback looks
    // for that error before it touches the item, which is gone by then.
    g_cancellable_cancel(cancel_);
    g_object_unref(cancel_);
  }
  if (menu_) g_object_unref(menu_);
  if (object_id_) g_dbus_connection_unregister_object(bus_, object_id_);
  if (bus_) g_object_unref(bus_);
}

// Takes over the reference to `bus`. The object and the menu are exported before the name is
// requested and the watcher is told, so a host that hears of the item finds both in place.
bool StatusNotifierItem::start(GDBusConnection* bus) {
  bus_ = bus;
  // The handlers capture nothing, so that they convert to C function pointers; the item reaches
  // them as the user data given at registration. There is no property setter, since every property
  // is read-only.
  static const GDBusInterfaceVTable vtable = {
      // Method calls.
      [](GDBusConnection*, const char*, const char*, const char*, const char* method,
         GVariant* params, GDBusMethodInvocation* invocation, void* data) {
        auto* self = static_cast<StatusNotifierItem*>(data);
        const bool primary = g_strcmp0(method, "Activate") == 0;
        if ((primary || g_strcmp0(method, "SecondaryActivate") == 0) &&
            self->config_.on_icon_event) {
          // A whole click on the icon: its press, then its release.
          gint32 x = 0, y = 0;
          // The interface description declares two "i" arguments for both methods, which is what
          // makes this format string fit.
          g_variant_get(params, "(ii)", &x, &y);
          TrayIconEvent e{TrayIconEvent::Kind::Click};
          e.button = primary ? MouseButton::Left : MouseButton::Middle;
          e.x = x;
          e.y = y;
          e.state = ButtonState::Down;
          self->config_.on_icon_event(e);
          e.state = ButtonState::Up;
          self->config_.on_icon_event(e);
        }
        // ContextMenu and Scroll: hosts open the exported menu themselves.
        g_dbus_method_invocation_return_value(invocation, nullptr);
      },
      // Properties.
      [](GDBusConnection*, const char*, const char*, const char*, const char* name, GError**,
         void* data) -> GVariant* {
        auto* self = static_cast<StatusNotifierItem*>(data);
        const std::string& title = self->config_.tooltip;
        // A string_view makes the comparisons below go by text; comparing the char pointers would
        // compare addresses.
        const std::string_view p(name);
        if (p == "Category") return g_variant_new_string("ApplicationStatus");
        if (p == "Id")
          return g_variant_new_string(g_get_prgname() ? g_get_prgname() : title.c_str());
        if (p == "Title") return g_variant_new_string(title.c_str());
        if (p == "Status") return g_variant_new_string("Active");
        if (p == "WindowId") return g_variant_new_int32(0);
        if (p == "IconPixmap") return pixmaps(&self->config_.icon);
        if (p == "OverlayIconPixmap" || p == "AttentionIconPixmap") return pixmaps(nullptr);
        // The tooltip text fills the title field of the structure; icon name, pixmaps and body
        // stay empty.
        if (p == "ToolTip")
          return g_variant_new("(s@a(iiay)ss)", "", pixmaps(nullptr), title.c_str(), "");
        if (p == "ItemIsMenu") return g_variant_new_boolean(FALSE);
        if (p == "Menu") return g_variant_new_object_path(kMenuPath);
        return g_variant_new_string("");  // the icon, theme and movie names
      },
      nullptr,
      {}};
  // Registration returns 0 when the path already carries this interface on the connection. `start`
  // then gives up before it has made a menu or asked for a name.
  object_id_ = g_dbus_connection_register_object(bus_, kItemPath, item_interface(), &vtable, this,
                                                 nullptr, nullptr);
  if (!object_id_) return false;

  // The root only holds the entries as its children and has no label of its own.
  DbusmenuMenuitem* root = dbusmenu_menuitem_new();
  for (const TrayMenuItem& entry : config_.menu) {
    DbusmenuMenuitem* mi = dbusmenu_menuitem_new();
    dbusmenu_menuitem_property_set(mi, DBUSMENU_MENUITEM_PROP_LABEL, entry.text.c_str());
    dbusmenu_menuitem_property_set_bool(mi, DBUSMENU_MENUITEM_PROP_ENABLED, entry.enabled);
    g_object_set_data_full(G_OBJECT(mi), kItemIdKey, g_strdup(entry.id.c_str()), g_free);
    // The `+` turns the lambda into a plain function pointer, which the G_CALLBACK cast needs.
    g_signal_connect(mi, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                     G_CALLBACK(+[](DbusmenuMenuitem* mi, guint, void* data) {
                       auto* self = static_cast<StatusNotifierItem*>(data);
                       const char* id =
                           static_cast<const char*>(g_object_get_data(G_OBJECT(mi), kItemIdKey));
                       if (self->config_.on_menu) self->config_.on_menu(id ? id : "");
                     }),
                     this);
    dbusmenu_menuitem_child_append(root, mi);
    // The root holds its own reference to the child, so the local one is dropped.
    g_object_unref(mi);
  }
  // This path must be the one that the Menu property reports, so both use kMenuPath.
  menu_ = dbusmenu_server_new(kMenuPath);
  dbusmenu_server_set_root(menu_, root);
  g_object_unref(root);

  // Made before the name and the watch are requested, because their callbacks pass it to the
  // registration call and replace it.
  cancel_ = g_cancellable_new();
  // The answers about the name and the watcher arrive later through the main loop, in either
  // order, so the state is still Waiting when `start` returns.
  own_id_ = g_bus_own_name_on_connection(bus_, bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                         on_name_acquired, on_name_lost, this, nullptr);
  watch_id_ =
      g_bus_watch_name_on_connection(bus_, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                     on_watcher_appeared, on_watcher_vanished, this, nullptr);
  return true;
}

// The state is stored before `changed_` runs, because the callback reads it back through state().
// Setting the same state again does not call it.
void StatusNotifierItem::set_state(State s) {
  if (s == state_) return;
  state_ = s;
  if (changed_) changed_();
}

void StatusNotifierItem::on_name_acquired(GDBusConnection*, const char*, void* data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  self->name_owned_ = true;
  self->try_register();
}

// GLib also calls this when the name could not be had in the first place, so it ends the Waiting
// state too and lets the tray fall back.
void StatusNotifierItem::on_name_lost(GDBusConnection*, const char*, void* data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  self->name_owned_ = false;
  self->set_state(State::NoWatcher);
}

void StatusNotifierItem::on_watcher_appeared(GDBusConnection*, const char*, const char*,
                                             void* data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  self->watcher_present_ = true;
  self->try_register();
}

// This also comes soon after the start when no watcher is running, and so moves the item from
// Waiting to NoWatcher.
void StatusNotifierItem::on_watcher_vanished(GDBusConnection*, const char*, void* data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  self->watcher_present_ = false;
  // A registration still on its way went to the watcher that is gone.
  g_cancellable_cancel(self->cancel_);
  g_object_unref(self->cancel_);
  // A cancelled GCancellable stays cancelled, so the next registration needs a new one or it would
  // fail at once.
  self->cancel_ = g_cancellable_new();
  self->set_state(State::NoWatcher);
}

// Called from both the name and the watcher callback, and passes only when both conditions hold.
// If the name comes first, that call returns here and the watcher's arrival registers the item.
void StatusNotifierItem::try_register() {
  if (!name_owned_ || !watcher_present_) return;
  set_state(State::Registering);
  // Without auto-start, a watcher that has just left is not launched by this call; the call fails
  // instead.
  g_dbus_connection_call(
      bus_, kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
      g_variant_new("(s)", bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1,
      cancel_,
      [](GObject* source, GAsyncResult* result, void* data) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (reply) g_variant_unref(reply);
        if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
          g_error_free(error);
          return;  // the item, or that watcher, is gone
        }
        auto* self = static_cast<StatusNotifierItem*>(data);
        // A refusal or a timeout counts as NoWatcher even with a watcher present. Nothing tries
        // again until the name is acquired anew or another watcher appears.
        self->set_state(error ? State::NoWatcher : State::Registered);
        if (error) g_error_free(error);
      },
      this);
}

}  // namespace velstrand::platform

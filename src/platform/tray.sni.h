// The tray icon as a StatusNotifierItem on the session bus, its menu
// exported over com.canonical.dbusmenu. It follows the StatusNotifierWatcher
// as it comes and goes and registers again with each new one. The Linux
// tray (tray.gtk.cpp) falls back to the XEmbed icon while it is not
// registered.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/tray.h"

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GCancellable GCancellable;
typedef struct _DbusmenuServer DbusmenuServer;

namespace velstrand::platform {

class StatusNotifierItem {
 public:
  enum class State {
    Waiting,      // the first answer about the watcher has not come yet
    NoWatcher,    // no watcher, or it refused the item
    Registering,  // a watcher is there; the registration is on its way
    Registered,
  };

  // `config` must outlive the item; `changed` is called on every change of
  // state. Null when there is no session bus.
  static std::unique_ptr<StatusNotifierItem> create(const TrayConfig& config,
                                                    std::function<void()> changed);
  ~StatusNotifierItem();

  State state() const { return state_; }
  // The item's bus name, "org.kde.StatusNotifierItem-<pid>-<n>".
  const std::string& bus_name() const { return bus_name_; }

 private:
  StatusNotifierItem(const TrayConfig& config, std::function<void()> changed);
  bool start(GDBusConnection* bus);
  void set_state(State s);
  void try_register();

  static void on_name_acquired(GDBusConnection*, const char*, void* self);
  static void on_name_lost(GDBusConnection*, const char*, void* self);
  static void on_watcher_appeared(GDBusConnection*, const char*, const char*, void* self);
  static void on_watcher_vanished(GDBusConnection*, const char*, void* self);

  const TrayConfig& config_;
  std::function<void()> changed_;
  GDBusConnection* bus_ = nullptr;
  GCancellable* cancel_ = nullptr;
  DbusmenuServer* menu_ = nullptr;
  unsigned object_id_ = 0;
  unsigned own_id_ = 0;
  unsigned watch_id_ = 0;
  std::string bus_name_;
  bool name_owned_ = false;
  bool watcher_present_ = false;
  State state_ = State::Waiting;
};

}  // namespace velstrand::platform

// The store plugin: the pages' "plugin:store|..." commands over the
// key-value stores of store.h, one file each below <data folder>/stores.
//
// A loaded store is an application resource: "plugin:resources|close" with
// its id saves what is pending and forgets it. With auto-save (the default)
// a change is written 100 ms after the last change; saves still pending are
// written when the event loop ends (exit and restart).
#include <glib.h>

#include <map>
#include <memory>

#include "core/log.h"
#include "platform/app.h"
#include "platform/plugins.h"
#include "platform/store.h"

namespace velstrand::platform {

namespace fs = std::filesystem;

namespace {

constexpr guint kAutoSaveDelayMs = 100;
constexpr const char* kTarget = "velstrand_lib::store";

class StorePlugin;

// What the application holds for a loaded store; dropping it (resources
// close) closes the store.
struct StoreHandle {
  // Not owned. The plugin must still exist when the last reference to the handle goes, because the
  // destructor calls into it.
  StorePlugin* plugin;
  // Filled in after the handle is registered, since only registering yields the id.
  std::uint32_t rid = 0;
  ~StoreHandle();
};

// Keeps the loaded stores, reached by resource id or by path. Commands, the closing of a handle
// and the auto-save timer all touch the same entries without a lock, so they have to run on one
// thread, that of the main loop.
class StorePlugin final : public Plugin {
 public:
  explicit StorePlugin(fs::path root) : root_(std::move(root)) {}
  std::string_view id() const override { return "store"; }

  bool handle(Application& app, Invocation& inv) override;

  void on_exit(Application&) override {
    // Writes only entries whose timer is running; changes to a store with auto-save off stay
    // unsaved unless the page asked for a save.
    for (auto& [rid, entry] : stores_) flush(*entry);
  }

  void close(std::uint32_t rid) {
    auto it = stores_.find(rid);
    if (it == stores_.end()) return;
    // The order matters: flush removes the timer, which holds the entry's address, and the path is
    // erased while the entry that owns the key is still alive.
    flush(*it->second);
    by_path_.erase(it->second->key);
    stores_.erase(it);
  }

 private:
  // One loaded store. Its address is handed to the timer, so an entry must not move between load
  // and close.
  struct Entry {
    KeyValueStore store;
    std::string key;  // normalised relative path
    bool auto_save = true;
    // The id of the running GLib source, or 0 when no save is pending. Every path that ends the
    // timer sets it back to 0.
    guint timer = 0;
  };

  // A change: with auto-save, (re)starts the 100 ms wait before the save.
  void changed(Entry& e) {
    if (!e.auto_save) return;
    if (e.timer) g_source_remove(e.timer);
    // Changes at 0, 60 and 120 ms lead to one save at about 220 ms, because each one starts the
    // wait anew.
    e.timer = g_timeout_add(
        kAutoSaveDelayMs,
        +[](gpointer data) -> gboolean {
          auto* entry = static_cast<Entry*>(data);
          // Cleared because the source ends with this callback; an id left here would later be
          // given to g_source_remove for a source that is gone.
          entry->timer = 0;
          save_logged(*entry);
          return G_SOURCE_REMOVE;
        },
        &e);
  }

  // For saves with no call waiting: the page's change was answered earlier, so a failure can only
  // be logged. It is not tried again until the next change or an explicit save.
  static void save_logged(Entry& e) {
    if (auto r = e.store.save(); !r.ok()) log::error(kTarget, r.error().detail());
  }

  // Writes a pending auto-save now.
  static void flush(Entry& e) {
    if (!e.timer) return;
    g_source_remove(e.timer);
    e.timer = 0;
    save_logged(e);
  }

  // Drops the pending save without writing it, unlike flush.
  void cancel_pending(Entry& e) {
    if (e.timer) g_source_remove(e.timer);
    e.timer = 0;
  }

  bool load(Application& app, Invocation& inv);

  fs::path root_;
  std::map<std::uint32_t, std::unique_ptr<Entry>> stores_;
  // Normalised path to resource id. It must hold exactly the stores in stores_: load adds to both,
  // close removes from both.
  std::map<std::string, std::uint32_t> by_path_;
};

StoreHandle::~StoreHandle() {
  if (plugin) plugin->close(rid);
}

// Reads one argument; on a bad one the call is answered with the shell's
// invalid-args text and the reader returns nothing.
class Args {
 public:
  explicit Args(Invocation& inv) : inv_(inv) {}

  // Null counts as absent here. The pointers this class returns lead into the invocation's
  // arguments and live no longer than those.
  const Json* find(const char* key) const {
    auto it = inv_.args.find(key);
    return it == inv_.args.end() || it->is_null() ? nullptr : &*it;
  }
  const std::string* text(const char* key) {
    const Json* v = find(key);
    if (v && v->is_string()) return &v->get_ref<const std::string&>();
    return refuse(key, "expected a string");
  }
  std::optional<std::uint32_t> rid() {
    const Json* v = find("rid");
    // The limit is tested on 64 bits before narrowing; 4294967296 would otherwise turn into id 0.
    // Negative numbers are not unsigned and are refused too.
    if (v && v->is_number_unsigned() && v->get<std::uint64_t>() <= UINT32_MAX)
      return v->get<std::uint32_t>();
    refuse("rid", "expected an unsigned integer");
    return std::nullopt;
  }
  // Does not go through find, because null is a value a page may store; only a missing key is
  // refused.
  const Json* value() {
    auto it = inv_.args.find("value");
    if (it != inv_.args.end()) return &*it;
    return refuse("value", "missing required key");
  }
  // Answers the call, so the caller must return without answering again. The nullptr result lets
  // the pointer readers refuse and return in one statement.
  std::nullptr_t refuse(const char* key, const char* reason) {
    inv_.responder.reject(invalid_args_text(inv_.command, key, reason));
    return nullptr;
  }

 private:
  Invocation& inv_;
};

// Each way out has answered the call, hence the constant true. Options are checked before the
// path, so a bad option is refused even when the store is already loaded.
bool StorePlugin::load(Application& app, Invocation& inv) {
  Args args(inv);
  const std::string* path = args.text("path");
  if (!path) return true;
  std::map<std::string, Json> defaults;
  bool auto_save = true;
  if (const Json* opts = args.find("options")) {
    if (!opts->is_object()) return args.refuse("options", "expected an object"), true;
    if (auto d = opts->find("defaults"); d != opts->end() && !d->is_null()) {
      if (!d->is_object()) return args.refuse("options", "`defaults`: expected an object"), true;
      for (auto& [k, v] : d->items()) defaults[k] = v;
    }
    if (auto a = opts->find("autoSave"); a != opts->end() && !a->is_null()) {
      if (!a->is_boolean()) return args.refuse("options", "`autoSave`: expected a boolean"), true;
      auto_save = a->get<bool>();
    }
  }
  auto rel = store_relative_path(*path);
  if (!rel) {
    inv.responder.reject(invalid_store_path_text(*path));
    return true;
  }
  // A second load of a path gives the same id and leaves the store as it is; the new defaults and
  // autoSave are not applied. "a.json" and "./a.json" meet here.
  if (auto it = by_path_.find(rel->string()); it != by_path_.end()) {
    inv.responder.resolve(it->second);
    return true;
  }
  // The path is known to be relative by now; an absolute right-hand side would replace root_
  // instead of being appended. The text as the page sent it goes along for error messages.
  auto opened = KeyValueStore::open(root_ / *rel, *path, std::move(defaults));
  if (!opened.ok()) {
    inv.responder.reject(opened.error().detail());
    return true;
  }
  // Registered only after the file was read, so a refused file leaves neither a resource nor an
  // entry behind.
  auto handle = std::make_shared<StoreHandle>();
  handle->plugin = this;
  const std::uint32_t rid = app.add_resource(handle);
  handle->rid = rid;
  stores_[rid] =
      std::make_unique<Entry>(Entry{std::move(opened).value(), rel->string(), auto_save, 0});
  by_path_[rel->string()] = rid;
  inv.responder.resolve(rid);
  return true;
}

bool StorePlugin::handle(Application& app, Invocation& inv) {
  const std::string& c = inv.command;
  // Decides before any argument is read whether the command is the plugin's own. A name added here
  // needs its own branch below, as whatever no branch catches ends up at reload.
  static const char* const kCommands[] = {"clear", "delete", "entries", "get",   "get_store",
                                          "has",   "keys",   "length",  "load",  "reload",
                                          "reset", "save",   "set",     "values"};
  if (std::find(std::begin(kCommands), std::end(kCommands), c) == std::end(kCommands)) return false;
  if (c == "load") return load(app, inv);
  Args args(inv);
  if (c == "get_store") {
    const std::string* path = args.text("path");
    if (!path) return true;
    auto rel = store_relative_path(*path);
    if (!rel) {
      inv.responder.reject(invalid_store_path_text(*path));
      return true;
    }
    // A store that is not loaded answers null instead of an error, and is not loaded by asking.
    auto it = by_path_.find(rel->string());
    inv.responder.resolve(it == by_path_.end() ? Json(nullptr) : Json(it->second));
    return true;
  }

  // The remaining commands all work on a loaded store and need its id.
  auto rid = args.rid();
  if (!rid) return true;
  auto found = stores_.find(*rid);
  if (found == stores_.end()) {
    inv.responder.reject("unknown store resource " + std::to_string(*rid));
    return true;
  }
  Entry& e = *found->second;
  KeyValueStore& s = e.store;

  if (c == "set" || c == "get" || c == "has" || c == "delete") {
    const std::string* key = args.text("key");
    if (!key) return true;
    if (c == "set") {
      const Json* value = args.value();
      if (!value) return true;
      s.set(*key, *value);
      changed(e);
      inv.responder.resolve(nullptr);
    } else if (c == "get") {
      const Json* v = s.get(*key);
      // The second element tells a stored null, [null, true], from a missing key, [null, false].
      inv.responder.resolve(Json::array({v ? *v : Json(nullptr), v != nullptr}));
    } else if (c == "has") {
      inv.responder.resolve(s.has(*key));
    } else {
      const bool existed = s.erase(*key);
      // Deleting a key that was not there changes nothing and starts no save.
      if (existed) changed(e);
      inv.responder.resolve(existed);
    }
    return true;
  }
  if (c == "clear" || c == "reset") {
    c == "clear" ? s.clear() : s.reset();
    // Starts the wait even when the store was already empty or at its defaults.
    changed(e);
    inv.responder.resolve(nullptr);
    return true;
  }
  if (c == "keys" || c == "values" || c == "entries") {
    Json out = Json::array();
    // One pass over the sorted map serves all three, so the keys and values lists match index by
    // index as long as nothing changes between the calls.
    for (const auto& [k, v] : s.entries()) {
      if (c == "keys")
        out.push_back(k);
      else if (c == "values")
        out.push_back(v);
      else
        out.push_back(Json::array({k, v}));
    }
    inv.responder.resolve(std::move(out));
    return true;
  }
  if (c == "length") {
    inv.responder.resolve(s.entries().size());
    return true;
  }
  if (c == "save") {
    // The save below writes the same entries the timer would have written.
    cancel_pending(e);
    if (auto r = s.save(); !r.ok())
      inv.responder.reject(r.error().detail());
    else
      inv.responder.resolve(nullptr);
    return true;
  }
  // reload: the file's content replaces what a pending save would write.
  if (auto r = s.reload(); !r.ok()) {
    inv.responder.reject(r.error().detail());
  } else {
    // Only after a successful reload: when the file is refused the entries are kept, and their
    // pending save must still happen.
    cancel_pending(e);
    inv.responder.resolve(nullptr);
  }
  return true;
}

}  // namespace

std::unique_ptr<Plugin> make_store_plugin(std::filesystem::path stores_folder) {
  return std::make_unique<StorePlugin>(std::move(stores_folder));
}

}  // namespace velstrand::platform

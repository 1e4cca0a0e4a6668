/*
 * Decides whether a page may call a command and with which scopes, and whether a URL may be
 * opened. admit() is the entry for a call: it lets local pages use commands without the "plugin:"
 * prefix, sends the rest to resolve(), and gathers the scopes of the grants that apply.
 * check_open_url() later tests a URL against those gathered scopes. wildcard_match() does the
 * matching for labels, remote origins and URLs alike. main_window_access_list() fills the tables
 * that the lookups read. At every stage a denial outranks a grant, and finding nothing means
 * refusal.
 */
#include "platform/acl.h"

#include <initializer_list>

namespace velstrand::platform {

namespace {

// The origin must fit first, then either label is enough. A grant with both label lists empty
// applies to nobody.
bool grant_applies(const Grant& g, std::string_view window_label, std::string_view webview_label,
                   const Origin& origin) {
  // Local and remote grants never overlap: a local grant ignores the URL, and a remote grant
  // refuses local pages even if its pattern would match.
  if (g.local) {
    if (!origin.local) return false;
  } else if (origin.local || !wildcard_match(g.remote_url_pattern, origin.url)) {
    return false;
  }
  for (const auto& p : g.webviews)
    if (wildcard_match(p, webview_label)) return true;
  for (const auto& p : g.windows)
    if (wildcard_match(p, window_label)) return true;
  return false;
}

// The key must start with "plugin:", which admit() checks before calling. "plugin:opener|open_url"
// gives "opener"; without a bar the whole remainder is the group.
std::string_view group_of(std::string_view key) {
  // "plugin:<group>|<command>"
  key.remove_prefix(std::string_view("plugin:").size());
  return key.substr(0, key.find('|'));
}

void append(std::vector<Json>& to, const std::vector<Json>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

bool wildcard_match(std::string_view pattern, std::string_view text) {
  // Iterative glob with backtracking to the last star.
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      // The star first stands for an empty run. mark remembers where the text after that run
      // begins.
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // Let the last star take one more character and retry behind it. With "a*c" on "abcc", the
      // star takes "b", "c" matches too early, and the retry from the last character succeeds.
      // Earlier stars need no retry, since the latest one can absorb whatever they could.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Only trailing stars may be left over once the text is used up; any other leftover character
  // means no match.
  return p == pattern.size();
}

std::string not_allowed_text(std::string_view key) {
  return "Command " + std::string(key) + " not allowed by ACL";
}

// The returned pointers point into `allowed`, so they hold only while that table is left
// unchanged.
std::optional<std::vector<const Grant*>> AccessList::resolve(std::string_view key,
                                                             std::string_view window_label,
                                                             std::string_view webview_label,
                                                             const Origin& origin) const {
  const std::string k(key);
  // Denials come first, so one that applies wins over any number of grants. A denial for another
  // window or origin has no effect here.
  if (auto it = denied.find(k); it != denied.end()) {
    for (const Grant& g : it->second)
      if (grant_applies(g, window_label, webview_label, origin)) return std::nullopt;
  }
  auto it = allowed.find(k);
  if (it == allowed.end()) return std::nullopt;
  std::vector<const Grant*> out;
  for (const Grant& g : it->second)
    if (grant_applies(g, window_label, webview_label, origin)) out.push_back(&g);
  // Callers never receive an empty list: a present result holds at least one grant.
  if (out.empty()) return std::nullopt;
  return out;
}

// Exactly one outcome is filled in: an admitted call has its scopes and no refusal text, a refused
// one has the text and no scopes.
AccessList::Admission AccessList::admit(std::string_view key, std::string_view window_label,
                                        std::string_view webview_label,
                                        const Origin& origin) const {
  Admission a;
  const bool plugin = key.starts_with("plugin:");
  // The program's own commands return here with empty scopes when called by a local page.
  if (!plugin && origin.local) {
    a.admitted = true;
    return a;
  }
  auto grants = resolve(key, window_label, webview_label, origin);
  // The second condition refuses program commands from other origins even if an entry for them
  // were in `allowed`.
  if (!grants || !plugin) {
    a.refusal = not_allowed_text(key);
    return a;
  }
  a.admitted = true;
  // Scopes add up over all grants that apply. A grant without a scope id, or with an id missing
  // from the table, contributes nothing but does not undo the admission.
  for (const Grant* g : *grants) {
    if (!g->scope) continue;
    if (auto s = command_scopes.find(*g->scope); s != command_scopes.end()) {
      append(a.scopes.allow, s->second.allow);
      append(a.scopes.deny, s->second.deny);
    }
  }
  // The group's global scope is added whichever grant admitted the call. For
  // "plugin:opener|open_url" this gives 2 + 4 = 6 allow entries, for
  // "plugin:opener|reveal_item_in_dir" only the 4 global ones.
  if (auto s = global_scopes.find(std::string(group_of(key))); s != global_scopes.end()) {
    append(a.scopes.allow, s->second.allow);
    append(a.scopes.deny, s->second.deny);
  }
  return a;
}

bool has_control_character(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // char may be signed; without the cast, bytes from 0x80 up could turn negative and count as
    // below 0x20.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) return true;
    // U+0080..U+009F, written as C2 80..C2 9F.
    if (c == 0xc2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9f) return true;
    }
  }
  return false;
}

// An absent result means the URL may be opened; a present one is the refusal text. Empty scopes
// refuse every URL.
std::optional<std::string> check_open_url(const CallScopes& scopes, std::string_view url,
                                          std::optional<std::string_view> with_app) {
  // The launcher would stop at a NUL and open a shorter URL than the one
  // checked below; no control character belongs in a URL.
  if (has_control_character(url)) return std::string(kInvalidUrlText);
  // Entries that are not objects or lack a string "url" match nothing, so a malformed allow entry
  // grants nothing.
  auto matches = [&](const Json& entry) {
    if (!entry.is_object()) return false;
    auto u = entry.find("url");
    if (u == entry.end() || !u->is_string()) return false;
    if (!wildcard_match(u->get<std::string>(), url)) return false;
    auto app = entry.find("app");
    // An entry without "app" covers only calls that name no program.
    if (app == entry.end() || app->is_null()) return !with_app.has_value();
    return with_app && app->is_string() && app->get<std::string>() == *with_app;
  };
  // All deny entries are tried before the first allow entry, so the order across the two lists
  // does not matter.
  for (const Json& d : scopes.deny)
    if (matches(d)) return "Not allowed to open url " + std::string(url);
  for (const Json& a : scopes.allow)
    if (matches(a)) return std::nullopt;
  return "Not allowed to open url " + std::string(url);
}

AccessList main_window_access_list() {
  AccessList acl;
  acl.manifest_groups = {"core",         "core:app",    "core:event",     "core:image",
                         "core:menu",    "core:path",   "core:resources", "core:tray",
                         "core:webview", "core:window", "dialog",         "log",
                         "opener",       "process",     "store",          "updater"};

  // Bound to the window label alone; the empty webview list means that any webview inside "main"
  // qualifies.
  const Grant main_local{std::nullopt, {"main"}, {}, true, {}};
  // Appends rather than replaces, so a command may be listed more than once. Repeated grants
  // without a scope make resolve() return more pointers but leave the scopes unchanged.
  auto grant = [&](std::string_view group, std::initializer_list<std::string_view> commands,
                   int copies) {
    for (std::string_view c : commands) {
      auto& grants = acl.allowed["plugin:" + std::string(group) + "|" + std::string(c)];
      for (int i = 0; i < copies; ++i) grants.push_back(main_local);
    }
  };

  grant("app",
        {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
         "supports_multiple_windows", "version", "framework_version"},
        1);
  grant("dialog", {"message", "open", "save"}, 1);
  grant("event", {"emit", "emit_to", "listen", "unlisten"}, 1);
  grant("image", {"from_bytes", "from_path", "new", "rgba", "size"}, 1);
  grant("log", {"log"}, 1);
  grant("menu",
        {"append",
         "create_default",
         "get",
         "insert",
         "is_checked",
         "is_enabled",
         "items",
         "new",
         "popup",
         "prepend",
         "remove",
         "remove_at",
         "set_accelerator",
         "set_as_app_menu",
         "set_as_help_menu_for_nsapp",
         "set_as_window_menu",
         "set_as_windows_menu_for_nsapp",
         "set_checked",
         "set_enabled",
         "set_icon",
         "set_text",
         "text"},
        2);
  grant("opener", {"open_url", "reveal_item_in_dir"}, 1);
  // A second grant beside the plain one above; its scope id 1 is the key into command_scopes that
  // links open_url to the entries set below.
  acl.allowed["plugin:opener|open_url"].push_back(Grant{1, {"main"}, {}, true, {}});
  grant("path",
        {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
         "resolve_directory"},
        1);
  grant("process", {"exit", "restart"}, 1);
  grant("resources", {"close"}, 1);
  grant("store",
        {"clear", "delete", "entries", "get", "get_store", "has", "keys", "length", "load",
         "reload", "reset", "save", "set", "values"},
        1);
  grant("tray",
        {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
         "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
         "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"},
        2);
  grant("updater", {"check", "download", "download_and_install", "install"}, 1);
  grant("webview",
        {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}, 1);
  grant("window",
        {"activity_name",      "available_monitors", "current_monitor", "cursor_position",
         "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
         "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
         "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
         "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
         "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
         "scale_factor",       "scene_identifier",   "theme",           "title"},
        2);
  grant("window", {"close", "hide", "maximize", "minimize", "start_dragging", "toggle_maximize"},
        1);

  acl.command_scopes[1] = Scope{{Json{{"url", "https://*"}}, Json{{"url", "http://*"}}}, {}};
  acl.global_scopes["opener"] = Scope{{Json{{"url", "mailto:*"}}, Json{{"url", "tel:*"}},
                                       Json{{"url", "http://*"}}, Json{{"url", "https://*"}}},
                                      {}};
  return acl;
}

}  // namespace velstrand::platform

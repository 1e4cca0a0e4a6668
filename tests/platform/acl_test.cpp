// The access list of the window "main": exactly the granted plugin commands
// are admitted, with the exact refusal text for the rest, and the opener's
// URL scopes.
#include "platform/acl.h"

#include <gtest/gtest.h>

#include <set>

using namespace velstrand::platform;

namespace {

// Checks the access decision in two stages: admit() decides whether a command may run for a given
// window and page origin, and for the opener it also hands back URL scopes that check_open_url()
// then applies to one address. The tests share a single access list and compare it with a table
// written out by hand, so a grant added or dropped on either side shows up. Refusal texts are
// compared in full because they are part of the behaviour. The wildcard tests at the end cover the
// text matching on its own.
const Origin kLocal{true, "velstrand://localhost/index.html"};
const Origin kRemote{false, "https://example.com/"};

// Built on the first call and shared by all tests, which only read it through the const reference.
const AccessList& acl() {
  static const AccessList list = main_window_access_list();
  return list;
}

// Every key of the list, group by group, as the pages would send them.
std::set<std::string> expected_keys() {
  const std::pair<const char*, std::vector<const char*>> groups[] = {
      {"app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
        "supports_multiple_windows", "version", "framework_version"}},
      {"dialog", {"message", "open", "save"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"log", {"log"}},
      {"menu",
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
        "text"}},
      {"opener", {"open_url", "reveal_item_in_dir"}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"}},
      {"process", {"exit", "restart"}},
      {"resources", {"close"}},
      {"store",
       {"clear", "delete", "entries", "get", "get_store", "has", "keys", "length", "load", "reload",
        "reset", "save", "set", "values"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
        "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
        "set_title", "set_tooltip", "set_visible"}},
      {"updater", {"check", "download", "download_and_install", "install"}},
      {"webview",
       {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
      {"window",
       {"activity_name",
        "available_monitors",
        "current_monitor",
        "cursor_position",
        "get_all_windows",
        "inner_position",
        "inner_size",
        "internal_toggle_maximize",
        "is_always_on_top",
        "is_closable",
        "is_decorated",
        "is_enabled",
        "is_focused",
        "is_fullscreen",
        "is_maximizable",
        "is_maximized",
        "is_minimizable",
        "is_minimized",
        "is_resizable",
        "is_visible",
        "monitor_from_point",
        "outer_position",
        "outer_size",
        "primary_monitor",
        "scale_factor",
        "scene_identifier",
        "theme",
        "title",
        "close",
        "hide",
        "maximize",
        "minimize",
        "start_dragging",
        "toggle_maximize"}},
  };
  std::set<std::string> keys;
  for (const auto& [group, commands] : groups)
    for (const char* c : commands) keys.insert(std::string("plugin:") + group + "|" + c);
  return keys;
}

}  // namespace

TEST(AccessList, HoldsExactlyTheGrantedKeys) {
  std::set<std::string> actual;
  for (const auto& [key, grants] : acl().allowed) {
    actual.insert(key);
    // A key with no grants behind it would still count as present, so the emptiness is checked
    // separately.
    EXPECT_FALSE(grants.empty()) << key;
  }
  // Checked before the full comparison, so a wrong number is reported on its own. The set drops
  // duplicates, which means a repeated entry in the table would not raise the count.
  EXPECT_EQ(actual.size(), 124u);
  EXPECT_EQ(actual, expected_keys());
  EXPECT_TRUE(acl().denied.empty());
  // One more than the 15 groups in the table, so this number cannot be derived from the granted
  // keys.
  EXPECT_EQ(acl().manifest_groups.size(), 16u);
}

TEST(AccessList, EveryGrantedKeyIsAdmittedForMainFromOurPages) {
  // Walks the handwritten table rather than the list itself, so a key that has vanished from the
  // list fails here too.
  for (const std::string& key : expected_keys()) {
    auto a = acl().admit(key, "main", "main", kLocal);
    EXPECT_TRUE(a.admitted) << key;
  }
}

// A command may be granted more than once, and each copy is kept as its own entry. The copies
// matter because each can carry a different scope.
TEST(AccessList, GrantCopiesAndScopeNumbersAreAsListed) {
  EXPECT_EQ(acl().allowed.at("plugin:menu|popup").size(), 2u);
  EXPECT_EQ(acl().allowed.at("plugin:tray|new").size(), 2u);
  EXPECT_EQ(acl().allowed.at("plugin:window|is_maximized").size(), 2u);
  EXPECT_EQ(acl().allowed.at("plugin:window|minimize").size(), 1u);
  const auto& open_url = acl().allowed.at("plugin:opener|open_url");
  // Must stop the test on a mismatch, since both entries are indexed next.
  ASSERT_EQ(open_url.size(), 2u);
  // The first grant has no scope number at all, which is different from having number 0; the
  // second refers to scope 1.
  EXPECT_FALSE(open_url[0].scope);
  EXPECT_EQ(open_url[1].scope, 1u);
}

// Real commands that were not granted, an unknown group and an empty command name all get the same
// wording, with the key repeated as it was sent. Near misses are included: minimize is granted,
// unminimize is not.
TEST(AccessList, RefusesWithTheExactText) {
  const char* refused[] = {
      "plugin:window|show",       "plugin:window|unminimize", "plugin:window|set_focus",
      "plugin:window|unmaximize", "plugin:window|center",     "plugin:window|set_title",
      "plugin:window|set_size",   "plugin:window|create",     "plugin:window|destroy",
      "plugin:opener|open_path",  "plugin:nosuch|thing",      "plugin:window|",
  };
  for (const char* key : refused) {
    auto a = acl().admit(key, "main", "main", kLocal);
    EXPECT_FALSE(a.admitted) << key;
    EXPECT_EQ(a.refusal, std::string("Command ") + key + " not allowed by ACL");
  }
}

TEST(AccessList, OwnCommandsOnlyFromOurPagesAndPluginsOnlyForMain) {
  EXPECT_TRUE(acl().admit("list_stores", "main", "main", kLocal).admitted);
  // For names without the plugin prefix only the page origin decides. Whether such a command
  // exists is not checked here, so an unknown name is admitted as well.
  EXPECT_TRUE(acl().admit("no_such_command", "main", "main", kLocal).admitted);
  auto remote = acl().admit("list_stores", "main", "main", kRemote);
  EXPECT_FALSE(remote.admitted);
  EXPECT_EQ(remote.refusal, "Command list_stores not allowed by ACL");
  EXPECT_FALSE(acl().admit("plugin:window|minimize", "main", "main", kRemote).admitted);
  EXPECT_FALSE(acl().admit("plugin:window|minimize", "other", "other", kLocal).admitted);
  // Window names must match in full; "mainx" does not pass for "main" by sharing its beginning.
  EXPECT_FALSE(acl().admit("plugin:window|minimize", "mainx", "mainx", kLocal).admitted);
}

TEST(AccessList, OpenerReceivesCommandAndGlobalScopes) {
  auto a = acl().admit("plugin:opener|open_url", "main", "main", kLocal);
  ASSERT_TRUE(a.admitted);
  // Stops the test if entries are missing, because the following lines index into the list. The
  // positions checked also fix the order of the entries.
  ASSERT_EQ(a.scopes.allow.size(), 6u);
  EXPECT_EQ(a.scopes.allow[0]["url"], "https://*");
  EXPECT_EQ(a.scopes.allow[2]["url"], "mailto:*");
  EXPECT_TRUE(a.scopes.deny.empty());
  // Other groups carry no scope.
  EXPECT_TRUE(acl().admit("plugin:window|minimize", "main", "main", kLocal).scopes.allow.empty());
}

TEST(OpenerScopes, AdmitsWebMailAndPhoneAddressesOnly) {
  auto scopes = acl().admit("plugin:opener|open_url", "main", "main", kLocal).scopes;
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://sellercentral.amazon.de/home", true},
      {"http://example.com", true},
      {"mailto:seller@example.com", true},
      {"tel:+49301234567", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com/x", false},
      {"HTTPS://example.com", false},
      {"velstrand://localhost/index.html", false},
      {"", false},
  };
  for (const Case& c : cases) {
    // An empty result means the address may be opened; otherwise it holds the refusal text. That
    // is why the expectation negates has_value().
    auto refused = check_open_url(scopes, c.url, std::nullopt);
    EXPECT_EQ(!refused.has_value(), c.allowed) << c.url;
    if (refused) {
      EXPECT_EQ(*refused, std::string("Not allowed to open url ") + c.url);
    }
  }
  // A named program is admitted by no entry of this list.
  EXPECT_TRUE(check_open_url(scopes, "https://example.com", "firefox").has_value());
}

// The launcher would stop at a NUL and open what precedes it; a URL with
// any control character is refused as such, whatever the scopes say.
TEST(OpenerScopes, RefusesControlCharactersBeforeTheScopes) {
  auto scopes = acl().admit("plugin:opener|open_url", "main", "main", kLocal).scopes;
  // Strings containing a NUL need an explicit length, or construction would stop at it: 20
  // characters, the NUL and 18 more make 39. The bytes c2 85 are the UTF-8 form of U+0085, a
  // control character beyond ASCII, so looking for low byte values alone would miss it.
  const std::string refused[] = {
      std::string("https://example.com/\0file:///etc/passwd", 39),
      "https://example.com/a\nb",
      "https://example.com/\t",
      "https://example.com/\x7f",
      "https://example.com/\xc2\x85",
      std::string("file:///x\0", 10),
  };
  for (const std::string& url : refused) {
    // The last entry shows the order of the checks: a file address is outside the scopes, yet the
    // answer is "invalid url" and not the scope refusal.
    EXPECT_EQ(check_open_url(scopes, url, std::nullopt), std::optional<std::string>("invalid url"))
        << url;
  }
  // Non-ASCII text beside them is not a control character.
  EXPECT_FALSE(check_open_url(scopes, "https://example.com/\xc2\xa0\xe4\xb8\xad", std::nullopt));
}

// A star may stand for nothing, as when "*" matches empty text, or for several path segments. Text
// outside the stars must match exactly and reach both ends: in "a*b*c" the stars take XX and YY,
// and without the closing c the match fails.
TEST(Wildcard, MatchesWholeTextWithStarSpanningSlashes) {
  EXPECT_TRUE(wildcard_match("https://*", "https://a/b/c"));
  EXPECT_TRUE(wildcard_match("main", "main"));
  EXPECT_FALSE(wildcard_match("main", "main2"));
  EXPECT_TRUE(wildcard_match("*", ""));
  EXPECT_TRUE(wildcard_match("a*b*c", "aXXbYYc"));
  EXPECT_FALSE(wildcard_match("a*b*c", "aXXbYY"));
  EXPECT_FALSE(wildcard_match("https://*", "http://x"));
}

// The command access list of the window "main": which framework and plugin
// commands ("plugin:<group>|<command>") the pages may call, and with which
// scopes. Built once at start-up, read-only afterwards.
//
// The program's own commands are not in the list: a local page may always
// call them, a page of any other origin never.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace velstrand::platform {

// Where the calling page came from: our own embedded assets, or elsewhere.
struct Origin {
  bool local = false;
  std::string url;  // the page's URL (matched by remote grants)
};

struct Grant {
  std::optional<std::uint64_t> scope;
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  bool local = true;
  std::string remote_url_pattern;  // only when !local
};

struct Scope {
  std::vector<Json> allow;
  std::vector<Json> deny;
};

// "*" matches any run of characters ("/" included); all else matches itself.
bool wildcard_match(std::string_view pattern, std::string_view text);

// What an admitted call receives: the allow and deny values of the scopes
// of its grants and of its group's global scope.
struct CallScopes {
  std::vector<Json> allow;
  std::vector<Json> deny;
};

class AccessList {
 public:
  std::vector<std::string> manifest_groups;
  std::map<std::string, std::vector<Grant>> allowed;
  std::map<std::string, std::vector<Grant>> denied;
  std::map<std::uint64_t, Scope> command_scopes;
  std::map<std::string, Scope> global_scopes;

  // The grants for `key` that apply to the caller, in list order; absent
  // when a denial applies or no grant does.
  std::optional<std::vector<const Grant*>> resolve(std::string_view key,
                                                   std::string_view window_label,
                                                   std::string_view webview_label,
                                                   const Origin& origin) const;

  // Admission of one call: the scopes it carries, or the refusal text
  // "Command <key> not allowed by ACL".
  struct Admission {
    bool admitted = false;
    CallScopes scopes;
    std::string refusal;
  };
  Admission admit(std::string_view key, std::string_view window_label,
                  std::string_view webview_label, const Origin& origin) const;
};

// The list of this program: 124 granted commands for the window "main".
AccessList main_window_access_list();

std::string not_allowed_text(std::string_view key);

inline constexpr const char* kInvalidUrlText = "invalid url";

// True when `text` holds a C0 or C1 control character or DEL.
bool has_control_character(std::string_view text);

// The opener's check of a URL: one holding a control character is refused
// with "invalid url" before any scope is looked at; otherwise it is checked
// against the scopes of its call, the refusal being
// "Not allowed to open url <url>". A named program (`with_app`) is only
// admitted by entries whose "app" member names it; this list has none.
std::optional<std::string> check_open_url(const CallScopes& scopes, std::string_view url,
                                          std::optional<std::string_view> with_app);

}  // namespace velstrand::platform

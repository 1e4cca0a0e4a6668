// Access tokens for AI assistants: the capabilities a token may grant, and
// issuing, listing and revoking tokens. A token is shown once; only its
// SHA-256 is kept.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/json.h"
#include "state/app_state.h"

namespace velstrand::services::tokens {

struct Capability {
  std::string_view key;
  std::string_view title;
  std::string_view description;
  bool write;
};
void to_json(Json& j, const Capability& c);

inline constexpr Capability kCapabilities[] = {
    {"list_stores", "列出店铺", "返回已授权店铺及分组/站点", false},
    {"store_metrics", "店铺指标", "查询店铺聚合指标（GMV/净利/ACOS）", false},
    {"profit_query", "利润查询", "按 SKU/店铺查询真实利润", false},
    {"ppc_search_terms", "广告搜索词", "查询广告搜索词报告", false},
    {"monitor_alerts", "监控告警", "查询跨店监控告警", false},
    {"listing_generate", "生成 Listing", "AI 生成/优化 Listing 草稿（人工确认后回填）", true},
    {"ppc_apply_optimization", "应用广告优化", "执行否词/调价等广告变更（审批+模拟+回滚）", true},
};

struct McpToken {
  std::string id;
  std::string name;
  std::vector<std::string> capabilities;
  std::optional<std::vector<std::string>> storeScope;  // null: every store
  bool revoked = false;
  std::string createdAt;
  std::optional<std::string> lastUsedAt;
};
void to_json(Json& j, const McpToken& t);

// The only time the plaintext token leaves the program.
struct IssuedToken {
  std::string id;
  std::string name;
  std::string token;
};
void to_json(Json& j, const IssuedToken& t);

std::vector<Capability> list_capabilities();
// Newest first, revoked ones included.
Result<std::vector<McpToken>> list_tokens(AppState& state);
Result<IssuedToken> issue_token(AppState& state, std::string_view name,
                                const std::vector<std::string>& capabilities,
                                const std::optional<std::vector<std::string>>& store_scope);
// NotFound when no active token has the id.
Result<void> revoke_token(AppState& state, std::string_view id);
// Audit entries written for MCP calls.
Result<int64_t> audit_count(AppState& state);

}  // namespace velstrand::services::tokens

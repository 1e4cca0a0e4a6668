/*
 * Manages the rows of mcp_token and counts audit entries. issue_token checks its input, makes a
 * random token, stores its hash beside the capabilities and store scope as JSON text, and hands
 * the plaintext back. list_tokens parses those JSON texts again, while revoke_token only sets a
 * flag, so a revoked row stays in the table. Each database function takes the connection lock for
 * itself, so none may be called while the lock is held.
 */
#include "services/tokens.h"

#include <algorithm>

#include "core/random.h"
#include "core/text.h"
#include "crypto/vault.h"

namespace velstrand::services::tokens {

using database::Row;

namespace {

// Written as hex, this makes a token of 64 characters.
constexpr size_t kTokenBytes = 32;

// Each byte gives two lowercase digits, high half first: 0x0f becomes "0f", so leading zeros are
// kept and the length is fixed.
std::string hex(const std::vector<uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0f];
  }
  return out;
}

// A JSON array of texts, or none when the stored text is anything else.
std::optional<std::vector<std::string>> parse_text_list(const std::string& stored) {
  // The last argument turns exceptions off; malformed text comes back as a discarded value
  // instead.
  Json v = Json::parse(stored, nullptr, false);
  if (v.is_discarded() || !v.is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& item : v) {
    // One item that is not a text rejects the whole list, so no partial list is returned.
    if (!item.is_string()) return std::nullopt;
    out.push_back(item.get<std::string>());
  }
  return out;
}

bool is_known_capability(std::string_view key) {
  return std::any_of(std::begin(kCapabilities), std::end(kCapabilities),
                     [&](const Capability& c) { return c.key == key; });
}

}  // namespace

void to_json(Json& j, const Capability& c) {
  j = Json{{"key", c.key}, {"title", c.title}, {"description", c.description}, {"write", c.write}};
}

void to_json(Json& j, const McpToken& t) {
  j = Json{{"id", t.id},
           {"name", t.name},
           {"capabilities", t.capabilities},
           {"storeScope", t.storeScope},
           {"revoked", t.revoked},
           {"createdAt", t.createdAt},
           {"lastUsedAt", t.lastUsedAt}};
}

void to_json(Json& j, const IssuedToken& t) {
  j = Json{{"id", t.id}, {"name", t.name}, {"token", t.token}};
}

// The copies hold views into string literals, so they stay valid for the life of the program.
std::vector<Capability> list_capabilities() {
  return {std::begin(kCapabilities), std::end(kCapabilities)};
}

Result<std::vector<McpToken>> list_tokens(AppState& state) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  return conn->query(
      "SELECT id, name, capabilities, store_scope, revoked, created_at, last_used_at "
      "FROM mcp_token ORDER BY created_at DESC",
      [](const Row& r) {
        McpToken t;
        t.id = r.text(0);
        t.name = r.text(1);
        // Capabilities that cannot be parsed are listed as none, so one bad row does not fail the
        // whole listing.
        t.capabilities = parse_text_list(r.text(2)).value_or(std::vector<std::string>{});
        if (auto scope = r.opt_text(3)) t.storeScope = parse_text_list(*scope);
        t.revoked = r.int64(4) != 0;
        t.createdAt = r.text(5);
        t.lastUsedAt = r.opt_text(6);
        return t;
      });
}

Result<IssuedToken> issue_token(AppState& state, std::string_view name,
                                const std::vector<std::string>& capabilities,
                                const std::optional<std::vector<std::string>>& store_scope) {
  const std::string trimmed(text::trim(name));
  if (trimmed.empty()) return AppError::invalid_input("token 名称不能为空");
  if (capabilities.empty()) return AppError::invalid_input("至少授予一项能力");
  for (const auto& key : capabilities) {
    if (!is_known_capability(key)) return AppError::invalid_input("未知能力: " + key);
  }

  std::string token = hex(random_bytes(kTokenBytes));
  // The hash covers the hex text, not the raw bytes, so a comparison must hash the token text as
  // it was issued.
  std::string hash = crypto::sha256_hex(token);
  std::string id = text::new_uuid();
  const std::string caps_json = Json(capabilities).dump();
  // Stays empty when no scope is given; an empty scope list is stored as "[]" and so remains
  // distinct from no scope.
  std::optional<std::string> scope_json;
  if (store_scope) scope_json = Json(*store_scope).dump();

  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  VL_TRY(conn->execute(
      "INSERT INTO mcp_token (id, name, token_hash, capabilities, store_scope, ip_whitelist) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
      id, trimmed, hash, caps_json, scope_json, nullptr));
  return IssuedToken{std::move(id), trimmed, std::move(token)};
}

Result<void> revoke_token(AppState& state, std::string_view id) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  // The condition on revoked makes a second call change no row, so an unknown id and an already
  // revoked one end in the same error.
  VL_ASSIGN_OR_RETURN(
      int64_t changed,
      conn->execute("UPDATE mcp_token SET revoked = 1 WHERE id = ?1 AND revoked = 0", id));
  if (changed == 0) return AppError::not_found("token '" + std::string(id) + "' 不存在或已吊销");
  return Ok();
}

Result<int64_t> audit_count(AppState& state) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  // COUNT yields a row even when nothing matches, so no entries gives 0.
  return conn->query_row(
      "SELECT COUNT(*) FROM audit_log WHERE source = ?1", [](const Row& r) { return r.int64(0); },
      "mcp");
}

}  // namespace velstrand::services::tokens

/*
 * Keeps provider accounts and their AI models in the database and turns a stored model into the
 * configuration of one provider call. A caller gets a model from load_default_model or
 * query_ai_model and hands it to load_model_credentials, which finds the account, decrypts its key
 * and adds the model's parameters. The save functions check their input first, then look the id up
 * and insert or update under one hold of the connection lock. Functions here take that lock
 * themselves, so one that needs another calls it before locking. API keys are stored encrypted,
 * and the account queries report only whether one is present.
 */
#include "services/provider/provider.h"

#include "core/text.h"
#include "crypto/vault.h"

namespace velstrand::services::provider {

namespace {

using database::Row;

// account_from_row reads these columns by position, so a change of order must be made in both. The
// key is reduced to a null test inside the SQL, which keeps even its encrypted text out of
// ProviderAccount. The text ends at the table name so that callers can append WHERE or ORDER BY.
constexpr const char* kAccountColumns =
    "SELECT id, name, endpoint, protocol, extra, (api_key_enc IS NOT NULL), created_at, "
    "updated_at FROM provider_account";

constexpr const char* kModelColumns =
    "SELECT id, account_id, kind, model, display_name, enabled, is_default, params, extra, "
    "created_at, updated_at FROM ai_model";

ProviderAccount account_from_row(const Row& r) {
  return ProviderAccount{r.text(0),     r.text(1),    r.opt_text(2), r.text(3),
                         r.opt_text(4), r.boolean(5), r.text(6),     r.text(7)};
}

// The values fill AiModel in the order its members are declared, and the numbers follow
// kModelColumns: a new column touches the struct, the query and this call.
AiModel model_from_row(const Row& r) {
  return AiModel{r.text(0),    r.text(1),     r.text(2),     r.text(3), r.opt_text(4), r.boolean(5),
                 r.boolean(6), r.opt_text(7), r.opt_text(8), r.text(9), r.text(10)};
}

// The match is exact and case-sensitive: "chat" passes, "Chat" does not.
bool is_model_kind(std::string_view kind) {
  for (auto k : kModelKinds) {
    if (k == kind) return true;
  }
  return false;
}

// temperature and max_tokens from the model's params; anything unusable is
// simply left out.
void apply_params(const std::optional<std::string>& params, llm::LlmConfig& config) {
  if (!params) return;
  // With exceptions switched off, malformed text gives a discarded value instead of a throw, so
  // bad stored parameters do not stop the call.
  Json p = Json::parse(*params, nullptr, false);
  if (p.is_discarded() || !p.is_object()) return;
  if (auto t = p.find("temperature"); t != p.end() && t->is_number()) {
    config.temperature = t->get<double>();
  }
  if (auto m = p.find("max_tokens"); m != p.end()) {
    // The parser keeps 4096 as unsigned and -1 as signed, while 4096.0 is a float that fits
    // neither branch. The last two leave max_tokens unset.
    if (m->is_number_unsigned()) {
      config.max_tokens = static_cast<uint32_t>(m->get<uint64_t>());
    } else if (m->is_number_integer() && m->get<int64_t>() >= 0) {
      config.max_tokens = static_cast<uint32_t>(m->get<int64_t>());
    }
  }
}

}  // namespace

void to_json(Json& j, const ProviderAccount& a) {
  j = Json{{"id", a.id},
           {"name", a.name},
           {"endpoint", a.endpoint},
           {"protocol", a.protocol},
           {"extra", a.extra},
           {"hasKey", a.hasKey},
           {"createdAt", a.createdAt},
           {"updatedAt", a.updatedAt}};
}

void to_json(Json& j, const AiModel& m) {
  j = Json{{"id", m.id},
           {"accountId", m.accountId},
           {"kind", m.kind},
           {"model", m.model},
           {"displayName", m.displayName},
           {"enabled", m.enabled},
           {"isDefault", m.isDefault},
           {"params", m.params},
           {"extra", m.extra},
           {"createdAt", m.createdAt},
           {"updatedAt", m.updatedAt}};
}

// A default model that has been disabled is not found, and no other model of the kind takes its
// place: the caller gets an empty optional, not an error.
Result<std::optional<AiModel>> load_default_model(AppState& state, std::string_view kind) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  return conn->query_optional(
      std::string(kModelColumns) + " WHERE kind = ?1 AND is_default = 1 AND enabled = 1 LIMIT 1",
      model_from_row, kind);
}

Result<std::optional<AiModel>> query_ai_model(AppState& state, std::string_view id) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  return conn->query_optional(std::string(kModelColumns) + " WHERE id = ?1", model_from_row, id);
}

Result<std::optional<ProviderAccount>> query_provider_account(AppState& state,
                                                              std::string_view id) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  return conn->query_optional(std::string(kAccountColumns) + " WHERE id = ?1", account_from_row,
                              id);
}

// Fails with not_found when the account is gone and with invalid_input when it has no key. The key
// is read by a query of its own, because ProviderAccount does not carry it.
Result<llm::LlmConfig> load_model_credentials(AppState& state, const AiModel& model) {
  VL_ASSIGN_OR_RETURN(auto account, query_provider_account(state, model.accountId));
  if (!account) return AppError::not_found("账号不存在: " + model.accountId);

  // The inner block releases the connection before the key is decrypted. If the account is deleted
  // between the two lookups, no row comes back, stored remains empty and the caller gets the
  // missing-key error.
  std::optional<std::string> stored;
  {
    VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
    VL_ASSIGN_OR_RETURN(auto row, conn->query_optional(
                                      "SELECT api_key_enc FROM provider_account WHERE id = ?1",
                                      [](const Row& r) { return r.opt_text(0); }, model.accountId));
    // Two levels of optional: the outer one says whether the row exists, the inner one whether its
    // key column is non-null.
    if (row) stored = std::move(*row);
  }
  if (!stored) {
    return AppError::invalid_input("账号「" + account->name + "」未配置 API Key，无法调用");
  }
  VL_ASSIGN_OR_RETURN(std::string key, crypto::decrypt_secret(state.vault(), *stored));

  llm::LlmConfig config;
  config.protocol = account->protocol;
  config.endpoint = account->endpoint;
  config.api_key = std::move(key);
  config.model = model.model;
  apply_params(model.params, config);
  return config;
}

Result<std::vector<ProviderAccount>> list_provider_accounts(AppState& state) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  return conn->query(std::string(kAccountColumns) + " ORDER BY created_at", account_from_row);
}

// Without an id a new one is made; with an id that has no row yet, the account is inserted under
// that id. The id returned is the one the row is stored under.
Result<std::string> save_provider_account(AppState& state, const ProviderAccountInput& in) {
  if (text::is_blank(in.name)) return AppError::invalid_input("账号名称不能为空");
  if (in.protocol != "anthropic" && in.protocol != "openai") {
    return AppError::invalid_input("未知协议: " + in.protocol);
  }
  std::string id = in.id ? *in.id : text::new_uuid();
  // Empty means that no new key was given. A blank key counts as none, so a form can be saved
  // without entering the key again.
  std::optional<std::string> key_enc;
  if (in.apiKey && !text::is_blank(*in.apiKey)) {
    VL_ASSIGN_OR_RETURN(key_enc, crypto::encrypt_secret(state.vault(), text::trim(*in.apiKey)));
  }

  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  // Only the presence of a row matters, not the value. The lock is held from this lookup to the
  // write, so the choice between insert and update still holds when it is carried out.
  VL_ASSIGN_OR_RETURN(auto exists, conn->query_optional(
                                       "SELECT 1 FROM provider_account WHERE id = ?1",
                                       [](const Row&) { return true; }, id));
  if (!exists) {
    VL_TRY(conn->execute(
        "INSERT INTO provider_account (id, name, endpoint, protocol, extra, api_key_enc) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
        id, in.name, in.endpoint, in.protocol, in.extra, key_enc));
  } else if (key_enc) {
    VL_TRY(
        conn->execute("UPDATE provider_account SET name=?2, endpoint=?3, protocol=?4, extra=?5, "
                      "api_key_enc=?6, updated_at=datetime('now','localtime') WHERE id=?1",
                      id, in.name, in.endpoint, in.protocol, in.extra, key_enc));
  } else {
    // Leaves api_key_enc out of the statement, which preserves the stored key. Binding the empty
    // key_enc here would erase it.
    VL_TRY(
        conn->execute("UPDATE provider_account SET name=?2, endpoint=?3, protocol=?4, extra=?5, "
                      "updated_at=datetime('now','localtime') WHERE id=?1",
                      id, in.name, in.endpoint, in.protocol, in.extra));
  }
  return id;
}

Result<void> delete_provider_account(AppState& state, std::string_view id) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  return conn->transaction([&](database::Connection& c) -> Result<void> {
    // Models go before their account, so at no step does a model row point to an account already
    // removed.
    VL_TRY(c.execute("DELETE FROM ai_model WHERE account_id = ?1", id));
    VL_TRY(c.execute("DELETE FROM provider_account WHERE id = ?1", id));
    return Ok();
  });
}

Result<std::vector<AiModel>> list_ai_models(AppState& state,
                                            const std::optional<std::string>& account_id) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  if (account_id) {
    return conn->query(
        std::string(kModelColumns) + " WHERE account_id = ?1 ORDER BY kind, created_at",
        model_from_row, *account_id);
  }
  return conn->query(std::string(kModelColumns) + " ORDER BY kind, created_at", model_from_row);
}

Result<std::string> save_ai_model(AppState& state, const AiModelInput& in) {
  if (text::is_blank(in.model)) return AppError::invalid_input("模型 id 不能为空");
  if (!is_model_kind(in.kind)) return AppError::invalid_input("未知模型类型: " + in.kind);
  // This lookup takes and releases the connection lock itself, so it has to come before the lock
  // below. It runs for updates too: the account named in the input must exist even though an
  // update does not write it.
  VL_ASSIGN_OR_RETURN(auto account, query_provider_account(state, in.accountId));
  if (!account) return AppError::not_found("账号不存在: " + in.accountId);
  std::string id = in.id ? *in.id : text::new_uuid();

  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  VL_ASSIGN_OR_RETURN(auto exists, conn->query_optional(
                                       "SELECT 1 FROM ai_model WHERE id = ?1",
                                       [](const Row&) { return true; }, id));
  if (!exists) {
    VL_TRY(conn->execute(
        "INSERT INTO ai_model (id, account_id, kind, model, display_name, params, extra) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
        id, in.accountId, in.kind, in.model, in.displayName, in.params, in.extra));
  } else {
    // The account, the enabled flag and the default flag are not part of an edit; the flags change
    // through set_ai_model_enabled and set_default_ai_model.
    VL_TRY(conn->execute(
        "UPDATE ai_model SET kind=?2, model=?3, display_name=?4, params=?5, extra=?6, "
        "updated_at=datetime('now','localtime') WHERE id=?1",
        id, in.kind, in.model, in.displayName, in.params, in.extra));
  }
  return id;
}

Result<void> delete_ai_model(AppState& state, std::string_view id) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  VL_TRY(conn->execute("DELETE FROM ai_model WHERE id = ?1", id));
  return Ok();
}

// Does not touch is_default: a default model that is switched off and on again is the default once
// more. An unknown id changes no row and still answers Ok.
Result<void> set_ai_model_enabled(AppState& state, std::string_view id, bool enabled) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  VL_TRY(conn->execute(
      "UPDATE ai_model SET enabled=?2, updated_at=datetime('now','localtime') WHERE id=?1", id,
      enabled ? 1 : 0));
  return Ok();
}

Result<void> set_default_ai_model(AppState& state, std::string_view id) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  return conn->transaction([&](database::Connection& c) -> Result<void> {
    // The kind comes from the stored row, so the caller cannot clear the defaults of a kind the
    // model does not belong to. An unknown id ends here, before anything is written.
    VL_ASSIGN_OR_RETURN(auto kind, c.query_optional(
                                       "SELECT kind FROM ai_model WHERE id = ?1",
                                       [](const Row& r) { return r.text(0); }, id));
    if (!kind) return AppError::not_found("模型不存在: " + std::string(id));
    // Clearing the whole kind first, the chosen model included, leaves exactly one default after
    // the next statement. In reverse order the new default would be cleared as well.
    VL_TRY(c.execute(
        "UPDATE ai_model SET is_default=0, updated_at=datetime('now','localtime') WHERE kind=?1",
        *kind));
    // Also enables the model, since load_default_model skips disabled ones.
    VL_TRY(c.execute(
        "UPDATE ai_model SET is_default=1, enabled=1, updated_at=datetime('now','localtime') "
        "WHERE id=?1",
        id));
    return Ok();
  });
}

}  // namespace velstrand::services::provider

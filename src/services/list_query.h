// List statements narrowed to one store, and to one status, when the
// caller gives them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "database/connection.h"

namespace velstrand::services {

// The rows of `select` (a fixed "SELECT ... FROM table" text) whose
// store_id and status equal the filters given, sorted by `order`. Only
// fixed text enters the SQL; the filter values are bound.
template <class F>
auto query_filtered(database::Connection& conn, std::string_view select, std::string_view order,
                    F mapper, const std::optional<std::string>& store_id,
                    const std::optional<std::string>& status = std::nullopt) {
  std::string sql(select);
  sql += " WHERE 1=1";
  int params = 0;
  if (store_id) sql += " AND store_id=?" + std::to_string(++params);
  if (status) sql += " AND status=?" + std::to_string(++params);
  sql += " ORDER BY ";
  sql += order;
  if (store_id && status) return conn.query(sql, mapper, *store_id, *status);
  if (store_id) return conn.query(sql, mapper, *store_id);
  if (status) return conn.query(sql, mapper, *status);
  return conn.query(sql, mapper);
}

}  // namespace velstrand::services

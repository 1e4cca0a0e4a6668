// The migration runner: reads user_version, runs every step above it in
// order. A step (its batch and its version write) is one BEGIN IMMEDIATE
// transaction, so a step is either wholly applied or not at all, and two
// connections never run the same step.
#include "database/schema.h"

#include <string>

#include "core/log.h"

namespace velstrand::database {

namespace {

constexpr std::string_view kTarget = "velstrand_lib::database::schema";

// Step 2 is a bare ALTER TABLE, the one batch that cannot run twice. When
// an earlier start added the column but stopped before writing version 2,
// the batch is skipped so that this and every later start still succeed.
Result<bool> step_already_applied(Connection& conn, int32_t step) {
  if (step != 2) return false;
  VL_ASSIGN_OR_RETURN(
      auto found,
      conn.query_optional("SELECT 1 FROM pragma_table_info('app_config') WHERE name = 'deleted_at'",
                          [](const Row&) { return true; }));
  return found.has_value();
}

}  // namespace

Result<int32_t> read_user_version(Connection& conn) {
  return conn.query_row("PRAGMA user_version",
                        [](const Row& row) { return static_cast<int32_t>(row.int64(0)); });
}

Result<void> write_user_version(Connection& conn, int32_t version) {
  // PRAGMA takes no bound parameters; the text holds only a formatted integer.
  const std::string sql = "PRAGMA user_version = " + std::to_string(version);
  return conn.execute_batch(sql.c_str());
}

Result<void> run_migrations(Connection& conn) {
  VL_ASSIGN_OR_RETURN(int32_t version, read_user_version(conn));
  if (version > kSchemaVersion) {
    return AppError::custom("数据库版本(" + std::to_string(version) + ")高于应用支持的版本(" +
                            std::to_string(kSchemaVersion) + "), 请升级应用");
  }

  const auto steps = migration_steps();
  while (version < kSchemaVersion) {
    if (version < 0) {
      return AppError::custom("未知的数据库版本: " + std::to_string(version));
    }
    const int32_t next = version + 1;
    const MigrationStep& step = steps[static_cast<size_t>(version)];
    log::info(kTarget, step.message);
    VL_TRY(conn.execute_batch("BEGIN IMMEDIATE"));
    Result<void> stepped = [&]() -> Result<void> {
      // Another connection may have run this step while we waited.
      VL_ASSIGN_OR_RETURN(int32_t now, read_user_version(conn));
      if (now != version) return Ok();
      VL_ASSIGN_OR_RETURN(bool applied, step_already_applied(conn, next));
      if (!applied) VL_TRY(conn.execute_batch(step.sql));
      return write_user_version(conn, next);
    }();
    if (stepped.ok()) stepped = conn.execute_batch("COMMIT");
    if (!stepped.ok()) {
      (void)conn.execute_batch("ROLLBACK");
      return std::move(stepped).error();
    }
    VL_ASSIGN_OR_RETURN(version, read_user_version(conn));
  }

  log::info(kTarget, "数据库迁移完成, 当前版本: " + std::to_string(version));
  return Ok();
}

}  // namespace velstrand::database

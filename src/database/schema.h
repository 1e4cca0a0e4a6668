// The schema of app.db: the numbered migration steps and the runner that
// brings a file to kSchemaVersion, tracked in PRAGMA user_version.
#pragma once

#include <cstdint>
#include <span>

#include "core/error.h"
#include "database/connection.h"

namespace velstrand::database {

inline constexpr int32_t kSchemaVersion = 17;

struct MigrationStep {
  const char* message;  // logged at info level before the step runs
  const char* sql;      // one multi-statement batch
};

// Steps 1 to kSchemaVersion; element i is step i + 1.
std::span<const MigrationStep> migration_steps();

Result<int32_t> read_user_version(Connection& conn);
Result<void> write_user_version(Connection& conn, int32_t version);

// Brings the file to kSchemaVersion, one step at a time, each step
// followed by its version write (no transaction around a step).
Result<void> run_migrations(Connection& conn);

}  // namespace velstrand::database

/*
 * Wraps SQLite connections, prepared statements and typed column reads. prepare takes an idle
 * statement for the same SQL out of the connection's cache or compiles one, and the statement's
 * destructor hands it back reset and unbound. A statement points back to the connection that
 * prepared it, so it must be gone before that connection is moved or destroyed. SQLite failures
 * come back as AppError, while a column of the wrong type throws ColumnError.
 */
#include "database/connection.h"

namespace velstrand::database {

namespace {

std::string column_error(sqlite3_stmt* stmt, int col, const char* what) {
  const char* name = sqlite3_column_name(stmt, col);
  return std::string("Invalid column type ") + what + " at index: " + std::to_string(col) +
         ", name: " + (name ? name : "?");
}

}  // namespace

// Without this check SQLite would quietly turn NULL into 0 or an empty text.
void Row::require(int col) const {
  if (sqlite3_column_type(stmt_, col) == SQLITE_NULL) {
    throw ColumnError(column_error(stmt_, col, "Null"));
  }
}

bool Row::is_null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

std::string Row::text(int col) const {
  require(col);
  // The text call comes before the byte count, so the count is that of the UTF-8 form; a stored
  // integer 5 reads as "5" with length 1.
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
  int n = sqlite3_column_bytes(stmt_, col);
  return std::string(p ? p : "", static_cast<size_t>(n));
}

std::optional<std::string> Row::opt_text(int col) const {
  if (is_null(col)) return std::nullopt;
  return text(col);
}

int64_t Row::int64(int col) const {
  require(col);
  int type = sqlite3_column_type(stmt_, col);
  // SQLite would convert instead of failing, reading the text "12abc" as 12, so the stored type is
  // checked first.
  if (type != SQLITE_INTEGER) {
    throw ColumnError(column_error(stmt_, col, type == SQLITE_FLOAT ? "Real" : "Text"));
  }
  return sqlite3_column_int64(stmt_, col);
}

std::optional<int64_t> Row::opt_int64(int col) const {
  if (is_null(col)) return std::nullopt;
  return int64(col);
}

double Row::real(int col) const {
  require(col);
  int type = sqlite3_column_type(stmt_, col);
  // Integers pass too, since a column without REAL affinity can hold a whole number as an integer.
  if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) {
    throw ColumnError(column_error(stmt_, col, "Text"));
  }
  return sqlite3_column_double(stmt_, col);
}

std::optional<double> Row::opt_real(int col) const {
  if (is_null(col)) return std::nullopt;
  return real(col);
}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    this->~Statement();
    db_ = std::exchange(other.db_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
    cache_owner_ = std::exchange(other.cache_owner_, nullptr);
    sql_ = std::move(other.sql_);
  }
  return *this;
}

Statement::~Statement() {
  // A moved-from statement has no handle and nothing to give back.
  if (!stmt_) return;
  if (cache_owner_) {
    cache_owner_->give_back(std::move(sql_), stmt_);
  } else {
    sqlite3_finalize(stmt_);
  }
  stmt_ = nullptr;
}

AppError Statement::error() const { return AppError::database(sqlite3_errmsg(db_)); }

int Statement::bind(int i, std::nullptr_t) { return sqlite3_bind_null(stmt_, i); }

int Statement::bind(int i, std::string_view v) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the view need not live until
  // step.
  return sqlite3_bind_text64(stmt_, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

int Statement::bind(int i, long long v) { return sqlite3_bind_int64(stmt_, i, v); }

int Statement::bind(int i, double v) { return sqlite3_bind_double(stmt_, i, v); }

Result<bool> Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // The message is taken first because the reset is another call on the same connection and may
  // change it.
  AppError err = error();
  sqlite3_reset(stmt_);
  return err;
}

Result<void> Statement::reset() {
  // Bindings survive a reset, so a rerun needs to bind only the values that change.
  if (sqlite3_reset(stmt_) != SQLITE_OK) return error();
  return Ok();
}

Result<Connection> Connection::open(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  // SQLITE_OPEN_NOMUTEX drops SQLite's own locking, so two threads must not use one connection at
  // the same time.
  int rc = sqlite3_open_v2(
      path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails; its message is copied before the
    // handle is closed.
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    return AppError::database(msg);
  }
  sqlite3_extended_result_codes(db, 0);
  Connection conn(db);
  // Debian's SQLite leaves foreign keys off by default.
  VL_TRY(conn.execute_batch("PRAGMA foreign_keys = ON"));
  return conn;
}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close();
    db_ = std::exchange(other.db_, nullptr);
    cache_ = std::move(other.cache_);
  }
  return *this;
}

Connection::~Connection() { close(); }

void Connection::give_back(std::string sql, sqlite3_stmt* stmt) {
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  // With two statements for one SQL text in use, the first returned is cached; emplace refuses the
  // second, which is finalized.
  if (!db_ || !cache_.emplace(std::move(sql), stmt).second) sqlite3_finalize(stmt);
}

void Connection::close() {
  for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
  cache_.clear();
  if (db_) {
    // Cached statements are finalized first. If others are still in use, close_v2 puts off the
    // real close until they are finalized.
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

AppError Connection::last_error() const { return AppError::database(sqlite3_errmsg(db_)); }

Result<void> Connection::execute_batch(const char* sql) {
  char* err = nullptr;
  // Stops at the first failing statement; outside a transaction, the ones before it stay in
  // effect.
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : sqlite3_errmsg(db_);
    sqlite3_free(err);
    return AppError::database(msg);
  }
  return Ok();
}

Result<Statement> Connection::prepare(std::string_view sql) {
  std::string key(sql);
  if (auto it = cache_.find(key); it != cache_.end()) {
    sqlite3_stmt* cached = it->second;
    // Leaving the cache while in use keeps two callers from stepping one statement. Idle entries
    // are not evicted, so varying values belong in bindings, not in the SQL text.
    cache_.erase(it);
    return Statement(db_, cached, this, std::move(key));
  }
  sqlite3_stmt* stmt = nullptr;
  // Compiles only the first statement in `sql`; with no tail pointer, text after it goes
  // unnoticed.
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) !=
      SQLITE_OK) {
    return last_error();
  }
  return Statement(db_, stmt, this, std::move(key));
}

}  // namespace velstrand::database

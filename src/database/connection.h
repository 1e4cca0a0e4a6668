// A thin RAII layer over one sqlite3 connection: prepared statements with
// positional parameters, typed column reading, and SQLite failures turned
// into AppError::database values carrying SQLite's own message.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/error.h"

namespace velstrand::database {

// Thrown only inside row mappers (a NULL where a value is required, ...);
// Connection::query* catches it and answers AppError::database.
class ColumnError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One result row, valid only inside the mapper it is handed to.
class Row {
 public:
  explicit Row(sqlite3_stmt* stmt) : stmt_(stmt) {}

  bool is_null(int col) const;
  std::string text(int col) const;  // NULL is a ColumnError
  std::optional<std::string> opt_text(int col) const;
  int64_t int64(int col) const;  // NULL is a ColumnError
  std::optional<int64_t> opt_int64(int col) const;
  double real(int col) const;  // integers are widened; NULL is a ColumnError
  std::optional<double> opt_real(int col) const;
  bool boolean(int col) const { return int64(col) != 0; }

 private:
  void require(int col) const;
  sqlite3_stmt* stmt_;
};

class Connection;

class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  // A statement lent from the connection's cache; returned to it on
  // destruction instead of being finalized.
  Statement(sqlite3* db, sqlite3_stmt* stmt, Connection* cache_owner, std::string sql)
      : db_(db), stmt_(stmt), cache_owner_(cache_owner), sql_(std::move(sql)) {}
  Statement(Statement&& other) noexcept { *this = std::move(other); }
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Binds parameters ?1, ?2 ... in order.
  template <class... P>
  Result<void> bind_all(const P&... params) {
    int index = 1;
    int rc = SQLITE_OK;
    ((rc == SQLITE_OK ? (rc = bind(index++, params)) : rc), ...);
    if (rc != SQLITE_OK) return error();
    return Ok();
  }

  // true when a row is ready, false when done.
  Result<bool> step();
  Row row() const { return Row(stmt_); }
  Result<void> reset();
  sqlite3_stmt* raw() const { return stmt_; }

 private:
  AppError error() const;
  int bind(int i, std::nullptr_t);
  int bind(int i, std::string_view v);
  int bind(int i, const std::string& v) { return bind(i, std::string_view(v)); }
  int bind(int i, const char* v) { return bind(i, std::string_view(v)); }
  int bind(int i, int v) { return bind(i, static_cast<long long>(v)); }
  int bind(int i, long v) { return bind(i, static_cast<long long>(v)); }
  int bind(int i, long long v);
  int bind(int i, bool v) { return bind(i, static_cast<long long>(v ? 1 : 0)); }
  int bind(int i, double v);
  template <class T>
  int bind(int i, const std::optional<T>& v) {
    return v ? bind(i, *v) : bind(i, nullptr);
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  Connection* cache_owner_ = nullptr;
  std::string sql_;
};

class Connection {
 public:
  // Opens read-write (creating the file) with foreign keys enforced. The
  // connection does no locking of its own: its owner serialises all use.
  static Result<Connection> open(const std::filesystem::path& path);

  Connection() = default;
  Connection(Connection&& other) noexcept
      : db_(std::exchange(other.db_, nullptr)), cache_(std::move(other.cache_)) {}
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  sqlite3* raw() const { return db_; }
  bool is_open() const { return db_ != nullptr; }
  void close();

  // Runs a multi-statement SQL text without parameters.
  Result<void> execute_batch(const char* sql);

  // Prepared statements are cached per SQL text: the same statement text
  // is compiled once per connection.
  Result<Statement> prepare(std::string_view sql);

  // Runs one statement; answers the number of rows it changed.
  template <class... P>
  Result<int64_t> execute(std::string_view sql, const P&... params) {
    VL_ASSIGN_OR_RETURN(Statement stmt, prepare(sql));
    VL_TRY(stmt.bind_all(params...));
    VL_ASSIGN_OR_RETURN(bool has_row, stmt.step());
    (void)has_row;
    return static_cast<int64_t>(sqlite3_changes(db_));
  }

  // Maps every row through `mapper(const Row&) -> T`.
  template <class F, class... P>
  auto query(std::string_view sql, F mapper, const P&... params)
      -> Result<std::vector<decltype(mapper(std::declval<const Row&>()))>> {
    using T = decltype(mapper(std::declval<const Row&>()));
    VL_ASSIGN_OR_RETURN(Statement stmt, prepare(sql));
    VL_TRY(stmt.bind_all(params...));
    std::vector<T> out;
    try {
      for (;;) {
        VL_ASSIGN_OR_RETURN(bool has_row, stmt.step());
        if (!has_row) break;
        out.push_back(mapper(stmt.row()));
      }
    } catch (const ColumnError& e) {
      return AppError::database(e.what());
    }
    return out;
  }

  // The first row, or std::nullopt when there is none.
  template <class F, class... P>
  auto query_optional(std::string_view sql, F mapper, const P&... params)
      -> Result<std::optional<decltype(mapper(std::declval<const Row&>()))>> {
    using T = decltype(mapper(std::declval<const Row&>()));
    VL_ASSIGN_OR_RETURN(Statement stmt, prepare(sql));
    VL_TRY(stmt.bind_all(params...));
    VL_ASSIGN_OR_RETURN(bool has_row, stmt.step());
    if (!has_row) return std::optional<T>();
    try {
      return std::optional<T>(mapper(stmt.row()));
    } catch (const ColumnError& e) {
      return AppError::database(e.what());
    }
  }

  // The first row; no row is a Database error "Query returned no rows".
  template <class F, class... P>
  auto query_row(std::string_view sql, F mapper, const P&... params)
      -> Result<decltype(mapper(std::declval<const Row&>()))> {
    VL_ASSIGN_OR_RETURN(auto row, query_optional(sql, mapper, params...));
    if (!row) return AppError::database("Query returned no rows");
    return std::move(*row);
  }

  // Runs `body(Connection&) -> Result<T>` inside BEGIN/COMMIT; any error
  // rolls back.
  template <class F>
  auto transaction(F body) -> decltype(body(*this)) {
    VL_TRY(execute_batch("BEGIN"));
    auto result = body(*this);
    if (result.ok()) {
      auto committed = execute_batch("COMMIT");
      if (committed.ok()) return result;
      (void)execute_batch("ROLLBACK");
      return std::move(committed).error();
    }
    (void)execute_batch("ROLLBACK");
    return result;
  }

  AppError last_error() const;

 private:
  friend class Statement;
  explicit Connection(sqlite3* db) : db_(db) {}
  void give_back(std::string sql, sqlite3_stmt* stmt);

  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

}  // namespace velstrand::database

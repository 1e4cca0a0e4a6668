// AppState: the one managed state of the program. It owns the vault and the
// single SQLite connection behind one mutex; lock_connection is the only way
// to the connection. The mutex is not re-entrant.
//
// src/state sits above the database and the vault (which it owns) and below
// the services and commands that receive it.
#pragma once

#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>

#include "core/error.h"
#include "crypto/vault.h"
#include "database/connection.h"

namespace velstrand {

class AppState;

// Holds the connection lock for one operation. If the holder unwinds with an
// exception, the lock is marked poisoned: later callers get an error instead
// of a connection that may be mid-transaction.
class ConnectionGuard {
 public:
  ConnectionGuard(ConnectionGuard&& other) noexcept;
  ConnectionGuard(const ConnectionGuard&) = delete;
  ConnectionGuard& operator=(const ConnectionGuard&) = delete;
  ConnectionGuard& operator=(ConnectionGuard&&) = delete;
  ~ConnectionGuard();

  database::Connection& operator*() const;
  database::Connection* operator->() const;

 private:
  friend Result<ConnectionGuard> lock_connection(AppState& state);
  explicit ConnectionGuard(AppState* state);
  AppState* state_;
  int uncaught_at_lock_;
};

class AppState {
 public:
  AppState(crypto::SecretVault vault, database::Connection connection,
           std::filesystem::path data_dir)
      : vault_(std::move(vault)),
        connection_(std::move(connection)),
        data_dir_(std::move(data_dir)) {}
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  const crypto::SecretVault& vault() const { return vault_; }
  // The application data directory that holds app.db.
  const std::filesystem::path& data_dir() const { return data_dir_; }

  // Keeps a descriptor (the data folder's lock file) open for the life of
  // the state; closed on destruction.
  void hold_descriptor(int fd) { held_fd_ = fd; }
  ~AppState();

 private:
  friend class ConnectionGuard;
  friend Result<ConnectionGuard> lock_connection(AppState& state);
  crypto::SecretVault vault_;
  std::mutex mutex_;
  bool poisoned_ = false;
  database::Connection connection_;
  std::filesystem::path data_dir_;
  int held_fd_ = -1;
};

// "poisoned lock: another task failed inside" once a holder has unwound.
Result<ConnectionGuard> lock_connection(AppState& state);

}  // namespace velstrand

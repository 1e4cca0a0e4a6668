/*
 * lock_connection takes the mutex and passes its ownership to a ConnectionGuard, whose destructor
 * releases it.
 */
#include "state/app_state.h"

#include <unistd.h>

namespace velstrand {

ConnectionGuard::ConnectionGuard(AppState* state)
    : state_(state), uncaught_at_lock_(std::uncaught_exceptions()) {}

// The emptied source skips the unlock in its destructor.
ConnectionGuard::ConnectionGuard(ConnectionGuard&& other) noexcept
    : state_(std::exchange(other.state_, nullptr)), uncaught_at_lock_(other.uncaught_at_lock_) {}

ConnectionGuard::~ConnectionGuard() {
  if (!state_) return;
  // Comparing counts keeps a guard created during another unwind from poisoning the lock by
  // itself.
  if (std::uncaught_exceptions() > uncaught_at_lock_) state_->poisoned_ = true;
  state_->mutex_.unlock();
}

database::Connection& ConnectionGuard::operator*() const { return state_->connection_; }
database::Connection* ConnectionGuard::operator->() const { return &state_->connection_; }

AppState::~AppState() {
  // Closed before the descriptor, so the folder's lock outlasts the database connection.
  connection_.close();
  if (held_fd_ >= 0) ::close(held_fd_);
}

Result<ConnectionGuard> lock_connection(AppState& state) {
  state.mutex_.lock();
  if (state.poisoned_) {
    state.mutex_.unlock();
    return AppError::custom("poisoned lock: another task failed inside");
  }
  return ConnectionGuard(&state);
}

}  // namespace velstrand

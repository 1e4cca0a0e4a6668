#include "state/setup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>

#include "core/log.h"
#include "core/text.h"
#include "crypto/vault.h"
#include "database/schema.h"

namespace velstrand {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLockFile = "app.lock";
// The write-ahead log is cut back to this size after a checkpoint, so that
// one burst of writes does not keep its space on a small volume.
constexpr int64_t kJournalSizeLimit = 4 << 20;

// Set-up runs in one process at a time: an open-file-description lock on
// the first byte of app.lock, taken whatever the shared lock (flock) of the
// running instances, which it does not disturb. Closing the descriptor
// releases it too.
bool lock_setup(int fd, short type) {
  struct flock lk {};
  lk.l_type = type;
  lk.l_whence = SEEK_SET;
  lk.l_start = 0;
  lk.l_len = 1;
  while (::fcntl(fd, type == F_UNLCK ? F_OFD_SETLK : F_OFD_SETLKW, &lk) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

fs::path with_suffix(const fs::path& p, const char* suffix) {
  fs::path out = p;
  out += suffix;
  return out;
}

}  // namespace

Result<fs::path> default_data_dir() {
  fs::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    base = fs::path(home) / ".local" / "share";
  } else {
    return AppError::io("无法确定应用数据目录（HOME 未设置）");
  }
  return base / kAppIdentifier;
}

Result<std::string> check_database_file(const fs::path& path) {
  auto conn = database::Connection::open(path);
  if (!conn.ok()) return AppError::custom("打开待校验 DB 失败: " + conn.error().detail());
  auto text =
      conn->query_row("PRAGMA integrity_check", [](const database::Row& r) { return r.text(0); });
  if (!text.ok()) return AppError::custom("完整性检查失败: " + text.error().detail());
  return std::move(text).value();
}

Result<int32_t> database_file_version(const fs::path& path) {
  VL_ASSIGN_OR_RETURN(auto conn, database::Connection::open(path));
  return database::read_user_version(conn);
}

void take_over_restore_staging(const fs::path& data_dir) {
  const fs::path db = data_dir / kDatabaseFile;
  const fs::path staging = data_dir / kRestoreStagingFile;
  std::error_code ec;
  if (!fs::exists(staging, ec)) return;

  std::optional<int32_t> version;
  if (auto check = check_database_file(staging); check.ok() && *check == "ok") {
    if (auto v = database_file_version(staging); v.ok()) version = *v;
  }
  if (!version) {
    fs::remove(staging, ec);
    return;
  }
  // A file from a newer version would replace app.db and then stop every
  // start: the live database stays, the staged file is kept for the user.
  if (*version > database::kSchemaVersion) {
    const std::string found = "恢复暂存的数据库版本(" + std::to_string(*version) +
                              ")高于应用支持的版本(" + std::to_string(database::kSchemaVersion) +
                              "), 未接管（继续用现有库）";
    const std::string kept = std::string(kRestoreStagingFile) + ".newer-" + text::utc_stamp();
    std::string failure;
    if (fs::exists(data_dir / kept, ec)) {
      failure = std::strerror(EEXIST);
    } else if (fs::rename(staging, data_dir / kept, ec); ec) {
      failure = ec.message();
    }
    log::warn("velstrand_lib", failure.empty() ? found + ", 已保留为 " + kept
                                               : found + ": 无法改名为 " + kept + ": " + failure);
    return;
  }
  // The old log must not be replayed onto the restored file, but it may hold
  // committed data of the live file: move it aside and put it back if the
  // rename fails.
  const char* companions[] = {"-wal", "-shm"};
  for (const char* c : companions) {
    fs::rename(with_suffix(db, c), with_suffix(db, (std::string(c) + ".pre-restore").c_str()), ec);
  }
  fs::rename(staging, db, ec);
  if (!ec) {
    for (const char* c : companions) {
      fs::remove(with_suffix(db, (std::string(c) + ".pre-restore").c_str()), ec);
    }
    log::info("velstrand_lib", "检测到恢复暂存文件，已接管为当前数据库");
    return;
  }
  AppError err = AppError::custom("接管恢复数据失败: " + ec.message());
  for (const char* c : companions) {
    std::error_code ignored;
    fs::rename(with_suffix(db, (std::string(c) + ".pre-restore").c_str()), with_suffix(db, c),
               ignored);
  }
  log::warn("velstrand_lib", "恢复暂存接管失败（忽略，继续用现有库）: " + err.message());
}

Result<std::unique_ptr<AppState>> run_setup(const fs::path& data_dir, ShellServices& shell) {
  std::error_code ec;
  fs::create_directories(data_dir, ec);
  if (ec) return AppError::io(ec.message());
  ::chmod(data_dir.c_str(), 0700);

  // Every instance holds the folder's lock shared for its life; taking over
  // a staged restore needs it exclusively, so no other instance can have
  // app.db open while it is replaced.
  const fs::path lock_path = data_dir / kLockFile;
  int lock_fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock_fd < 0) return AppError::io(std::string(std::strerror(errno)));
  auto close_lock = [&](AppError e) {
    ::close(lock_fd);
    return e;
  };
  // Two processes starting on one folder would otherwise race on the
  // journal mode, the migrations and the install secret.
  if (!lock_setup(lock_fd, F_WRLCK)) return close_lock(AppError::io(std::strerror(errno)));
  if (::flock(lock_fd, LOCK_EX | LOCK_NB) == 0) {
    take_over_restore_staging(data_dir);
  } else if (fs::exists(data_dir / kRestoreStagingFile, ec)) {
    log::warn("velstrand_lib", "恢复暂存接管失败（忽略，继续用现有库）: 另一个实例正在使用数据库");
  }
  ::flock(lock_fd, LOCK_SH);

  const fs::path db_path = data_dir / kDatabaseFile;
  auto opened = database::Connection::open(db_path);
  if (!opened.ok()) return close_lock(std::move(opened).error());
  database::Connection conn = std::move(opened).value();
  // SQLite gives the -wal and -shm files the database file's mode.
  ::chmod(db_path.c_str(), 0600);

  // The busy time-out first: switching to WAL waits for the other
  // instances' locks like every later statement.
  Result<void> pragmas = Ok();
  if (sqlite3_busy_timeout(conn.raw(), 5000) != SQLITE_OK) pragmas = conn.last_error();
  if (pragmas.ok()) pragmas = conn.execute_batch("PRAGMA journal_mode = WAL");
  if (pragmas.ok()) {
    const std::string limit = "PRAGMA journal_size_limit = " + std::to_string(kJournalSizeLimit);
    pragmas = conn.execute_batch(limit.c_str());
  }
  if (!pragmas.ok()) return close_lock(std::move(pragmas).error());

  if (auto migrated = database::run_migrations(conn); !migrated.ok()) {
    return close_lock(std::move(migrated).error());
  }
  log::info("velstrand_lib", "数据库初始化完成: " + db_path.string());

  auto vault = crypto::init_vault(data_dir);
  if (!vault.ok()) return close_lock(std::move(vault).error());
  lock_setup(lock_fd, F_UNLCK);

  auto state = std::make_unique<AppState>(std::move(vault).value(), std::move(conn), data_dir);
  state->hold_descriptor(lock_fd);

  VL_TRY(shell.create_tray());
  log::info("velstrand_lib", "系统托盘初始化完成");
  return state;
}

}  // namespace velstrand

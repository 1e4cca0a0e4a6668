#include "services/backup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <sstream>

#include "core/file_io.h"
#include "core/random.h"
#include "core/text.h"
#include "crypto/base64.h"
#include "crypto/vault.h"
#include "database/schema.h"
#include "services/settings.h"
#include "state/setup.h"

namespace velstrand::services::backup {

namespace fs = std::filesystem;

namespace {

constexpr const char* kExportDir = "exports";
constexpr const char* kDefaultBackupDir = "backups";
constexpr const char* kWriteProbe = ".vl_write_probe";
// A backup is never read from a file larger than this.
constexpr off_t kMaxBackupBytes = off_t{2} << 30;
// Names of a backup in progress: the plaintext snapshot in the data folder,
// the encrypted file in the backup folder until it is renamed over the
// target. Fixed-length names, so that any backup name the file system takes
// also fits these.
constexpr std::string_view kSnapshotSuffix = ".snap.tmp";
constexpr std::string_view kPartialSuffix = ".vlbak.tmp";
// A restore being staged, in the data folder until it is renamed over
// restore-staging.db.
constexpr std::string_view kStagingSuffix = ".restore.tmp";

std::string os_error(int err) { return std::strerror(err); }

// A path that holds a NUL byte would silently name another file.
Result<void> check_no_nul(const fs::path& p) {
  if (p.native().find('\0') != std::string::npos) {
    return AppError::io("file name contained an unexpected NUL byte");
  }
  return Ok();
}

// Creates or replaces a regular file readable by the owner only. A symbolic
// link in its place is refused rather than followed.
Result<void> write_private_file(const fs::path& path, std::string_view prefix,
                                std::string_view data) {
  VL_TRY(check_no_nul(path));
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return AppError::io(os_error(errno));
  // The file may have existed with a wider mode.
  if (::fchmod(fd, 0600) != 0) {
    int err = errno;
    ::close(fd);
    return AppError::io(os_error(err));
  }
  for (std::string_view part : {prefix, data}) {
    if (int err = write_all(fd, part)) {
      ::close(fd);
      return AppError::io(os_error(err));
    }
  }
  if (::close(fd) != 0) return AppError::io(os_error(errno));
  return Ok();
}

// What reading a backup file found.
enum class ReadOutcome { Ok, Failed, NotRegular, TooLarge };

// Reads a whole regular file of at most `limit` bytes; `error` holds the
// operating system's text on Failed. A symbolic link is refused (the folder
// check holds only for the file itself), and O_NONBLOCK keeps a FIFO or a
// device from blocking the open: only fstat's regular files are read.
ReadOutcome read_regular_file(const fs::path& path, off_t limit, std::string& out,
                              std::string& error) {
  if (path.native().find('\0') != std::string::npos) {
    error = "file name contained an unexpected NUL byte";
    return ReadOutcome::Failed;
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = os_error(errno);
    return ReadOutcome::Failed;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = os_error(errno);
    ::close(fd);
    return ReadOutcome::Failed;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return ReadOutcome::NotRegular;
  }
  if (st.st_size > limit) {
    ::close(fd);
    return ReadOutcome::TooLarge;
  }
  out.clear();
  out.reserve(static_cast<size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = os_error(errno);
      ::close(fd);
      return ReadOutcome::Failed;
    }
    if (n == 0) break;
    // The file may grow after fstat.
    if (out.size() + static_cast<size_t>(n) > static_cast<size_t>(limit)) {
      ::close(fd);
      return ReadOutcome::TooLarge;
    }
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return ReadOutcome::Ok;
}

bool read_file(const fs::path& path, std::string& out, std::string& error) {
  ReadOutcome r = read_regular_file(path, std::numeric_limits<off_t>::max(), out, error);
  if (r == ReadOutcome::NotRegular) error = "not a regular file";
  return r == ReadOutcome::Ok;
}

Result<void> write_whole(int fd, std::string_view data) {
  if (int err = write_all(fd, data)) return AppError::io(os_error(err));
  return Ok();
}

// Makes a rename in `dir` durable.
Result<void> sync_folder_of(const fs::path& dir) {
  if (int err = sync_folder(dir)) return AppError::io(os_error(err));
  return Ok();
}

std::string random_hex(size_t bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : random_bytes(bytes)) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

// A work file of a backup or restore in progress: created new (O_EXCL,
// owner-only) and locked for its whole life, so that the sweep of leftovers
// below never removes the file that another process is still writing. The
// destructor removes it unless it was renamed into place.
class WorkFile {
 public:
  WorkFile() = default;
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;
  ~WorkFile() { discard(); }

  Result<void> create(fs::path path) {
    VL_TRY(check_no_nul(path));
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return AppError::io(os_error(errno));
    fd_ = fd;
    path_ = std::move(path);
    if (::flock(fd_, LOCK_EX) != 0) return AppError::io(os_error(errno));
    // A sweep that locked the file before us may have removed it meanwhile.
    struct stat mine {
    }, named{};
    if (::fstat(fd_, &mine) != 0 || ::lstat(path_.c_str(), &named) != 0 ||
        mine.st_ino != named.st_ino || mine.st_dev != named.st_dev) {
      path_.clear();
      return AppError::io("backup work file vanished: " + os_error(ENOENT));
    }
    return Ok();
  }

  int fd() const { return fd_; }
  const fs::path& path() const { return path_; }
  // Once renamed, the name belongs to the backup.
  void renamed() { path_.clear(); }

  void discard() {
    if (!path_.empty()) {
      std::error_code ec;
      fs::remove(path_, ec);
      fs::remove(with_suffix(path_, "-wal"), ec);
      fs::remove(with_suffix(path_, "-shm"), ec);
      fs::remove(with_suffix(path_, "-journal"), ec);
      path_.clear();
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  static fs::path with_suffix(const fs::path& p, const char* suffix) {
    fs::path out = p;
    out += suffix;
    return out;
  }
  int fd_ = -1;
  fs::path path_;
};

// Removes what killed backups left in `dir`: hidden files ending in one of
// `suffixes` (and SQLite's side files of a snapshot) that no live backup
// holds locked. Failures are ignored: a leftover is retried next time.
void sweep_leftovers(const fs::path& dir, std::initializer_list<std::string_view> suffixes) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
  ::closedir(d);
  // Side files last: each goes once its snapshot is gone.
  std::stable_partition(names.begin(), names.end(), [](const std::string& n) {
    return !n.ends_with("-wal") && !n.ends_with("-shm") && !n.ends_with("-journal");
  });
  for (const std::string& name : names) {
    if (name.size() < 2 || name[0] != '.') continue;
    std::string_view base = name;
    for (std::string_view side : {"-wal", "-shm", "-journal"}) {
      if (base.ends_with(side) &&
          base.substr(0, base.size() - side.size()).ends_with(kSnapshotSuffix)) {
        base.remove_suffix(side.size());
      }
    }
    bool ours = false;
    for (auto suffix : suffixes) {
      ours = ours || (base.size() > suffix.size() + 1 && base.ends_with(suffix));
    }
    if (!ours) continue;
    const fs::path p = dir / name;
    if (base.size() != name.size()) {
      if (::access((dir / std::string(base)).c_str(), F_OK) != 0) ::unlink(p.c_str());
      continue;
    }
    int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      // A link planted in the folder is removed as itself.
      if (errno == ELOOP) ::unlink(p.c_str());
      continue;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ::unlink(p.c_str());
    }
    ::close(fd);
  }
}

// [+-]digits[.digits][e[+-]digits], at least one digit before the exponent.
bool is_plain_number(std::string_view s) {
  size_t i = 0;
  auto digits = [&] {
    size_t start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i - start;
  };
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t mantissa = digits();
  if (i < s.size() && s[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == s.size();
}

// A spreadsheet runs a cell that starts with one of these as a formula; a
// leading apostrophe makes it text. Numbers such as -12.5 stay numbers.
bool needs_formula_guard(std::string_view field) {
  if (field.empty() || std::string_view("=+-@\t\r").find(field.front()) == std::string_view::npos) {
    return false;
  }
  return !is_plain_number(field);
}

void write_csv_field(std::string& out, std::string_view field) {
  const std::string_view guard = needs_formula_guard(field) ? "'" : "";
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += guard;
    out += field;
    return;
  }
  out += '"';
  out += guard;
  for (char ch : field) {
    if (ch == '"') out += '"';
    out += ch;
  }
  out += '"';
}

void write_csv_record(std::string& out, const std::vector<std::string>& fields) {
  // A record that would put nothing before its line feed reads back as no
  // record at all; two quotes keep it.
  if (fields.empty() || (fields.size() == 1 && fields[0].empty())) {
    out += "\"\"\n";
    return;
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    write_csv_field(out, fields[i]);
  }
  out += '\n';
}

}  // namespace

void to_json(Json& j, const BackupInfo& b) {
  j = Json{
      {"name", b.name}, {"path", b.path}, {"sizeBytes", b.sizeBytes}, {"modifiedAt", b.modifiedAt}};
}

std::string path_text(const fs::path& p) {
  const std::string& s = p.native();
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t n = text::utf8_sequence_length(s, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s, i, n);
      i += n;
    }
  }
  return out;
}

std::optional<std::string> last_component(std::string_view name) {
  std::optional<std::string_view> last;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (!part.empty() && part != ".") last = part;
    start = end + 1;
  }
  if (!last || *last == "..") return std::nullopt;
  return std::string(*last);
}

Result<fs::path> resolve_backup_dir(AppState& state) {
  VL_ASSIGN_OR_RETURN(auto configured, settings::get_config_value(state, kBackupDirKey));
  if (configured) {
    std::string_view dir = text::trim(*configured);
    if (!dir.empty()) return fs::path(std::string(dir));
  }
  return state.data_dir() / kDefaultBackupDir;
}

std::string default_backup_name() {
  return "velstrand_" + text::local_time_text(std::time(nullptr), "%Y%m%d_%H%M%S");
}

Result<std::string> csv_text(const std::vector<std::string>& headers,
                             const std::vector<std::vector<std::string>>& rows) {
  std::string out;
  write_csv_record(out, headers);
  for (const auto& row : rows) {
    if (row.size() != headers.size()) {
      return AppError::custom("写 CSV 行失败: CSV error: found record with " +
                              std::to_string(row.size()) + " fields, but the previous record has " +
                              std::to_string(headers.size()) + " fields");
    }
    write_csv_record(out, row);
  }
  return out;
}

Result<std::string> export_csv(const fs::path& data_dir, std::string_view filename,
                               const std::vector<std::string>& headers,
                               const std::vector<std::vector<std::string>>& rows) {
  if (text::is_blank(filename)) return AppError::invalid_input("导出文件名不能为空");
  auto file_name = last_component(filename);
  if (!file_name) return AppError::invalid_input("非法文件名");

  const fs::path dir = data_dir / kExportDir;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return AppError::io(ec.message());

  VL_ASSIGN_OR_RETURN(std::string text, csv_text(headers, rows));
  const fs::path target = dir / *file_name;
  VL_TRY(write_private_file(target, "\xEF\xBB\xBF", text));
  return path_text(target);
}

Result<std::string> backup_database(AppState& state, const std::optional<std::string>& name) {
  VL_ASSIGN_OR_RETURN(fs::path dir, resolve_backup_dir(state));
  const std::string chosen = name && !text::is_blank(*name) ? *name : default_backup_name();
  auto component = last_component(chosen);
  if (!component) return AppError::invalid_input("非法文件名");
  std::string stem = *component;
  if (stem.ends_with(kBackupExtension)) stem.resize(stem.size() - kBackupExtension.size());
  // A hidden backup would never be listed.
  if (stem.empty() || stem.starts_with(".")) return AppError::invalid_input("非法文件名");

  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return AppError::io(ec.message());

  const std::string file_name = stem + std::string(kBackupExtension);
  const fs::path target = dir / file_name;
  VL_TRY(check_no_nul(target));
  long name_max = ::pathconf(dir.c_str(), _PC_NAME_MAX);
  if (name_max > 0 && file_name.size() > static_cast<size_t>(name_max)) {
    return AppError::invalid_input("备份文件名过长: 文件名最多 " + std::to_string(name_max) +
                                   " 字节");
  }

  // Leftovers of killed backups: plaintext snapshots in the data folder (and
  // in the backup folder, where earlier versions made them), partial
  // encrypted files in the backup folder.
  const fs::path data_dir = state.data_dir();
  sweep_leftovers(data_dir, {kSnapshotSuffix});
  sweep_leftovers(dir, {kSnapshotSuffix, kPartialSuffix});

  // The plaintext copy of the database is made in the data folder (owner
  // only), never in the backup folder, which others may be able to write.
  // VACUUM INTO fills the existing empty file and keeps its mode.
  const std::string token = random_hex(8);
  WorkFile snapshot;
  VL_TRY(snapshot.create(data_dir / ("." + token + std::string(kSnapshotSuffix))));
  if (!text::is_valid_utf8(snapshot.path().native())) return AppError::custom("临时快照路径非法");
  {
    VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
    VL_TRY(conn->execute("VACUUM INTO ?1", snapshot.path().native()));
  }

  std::string bytes;
  std::string error;
  if (!read_file(snapshot.path(), bytes, error)) return AppError::io(error);
  snapshot.discard();
  std::string encoded = crypto::base64_encode(bytes);
  bytes.clear();
  bytes.shrink_to_fit();
  VL_ASSIGN_OR_RETURN(std::string sealed, crypto::encrypt_secret(state.vault(), encoded));
  encoded.clear();

  // The new backup replaces an old one of the same name only once it is
  // complete and on disk; until then the old one stays as it was.
  WorkFile partial;
  VL_TRY(partial.create(dir / ("." + token + std::string(kPartialSuffix))));
  VL_TRY(write_whole(partial.fd(), sealed));
  if (::fsync(partial.fd()) != 0) return AppError::io(os_error(errno));
  if (::rename(partial.path().c_str(), target.c_str()) != 0) return AppError::io(os_error(errno));
  partial.renamed();
  partial.discard();
  VL_TRY(sync_folder_of(dir));
  return path_text(target);
}

Result<std::vector<BackupInfo>> list_backups(AppState& state) {
  VL_ASSIGN_OR_RETURN(fs::path dir, resolve_backup_dir(state));
  std::error_code ec;
  if (!fs::exists(dir, ec)) return std::vector<BackupInfo>{};

  std::vector<BackupInfo> out;
  fs::directory_iterator it(dir, ec);
  if (ec) return AppError::io(ec.message());
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return AppError::io(ec.message());
    const fs::path& p = it->path();
    if (p.extension() != kBackupExtension) continue;
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return AppError::io(os_error(errno));
    const std::string file_name = p.filename().native();
    out.push_back(BackupInfo{text::is_valid_utf8(file_name) ? file_name : std::string(),
                             path_text(p), static_cast<uint64_t>(st.st_size),
                             text::local_time_text(st.st_mtime, "%Y-%m-%d %H:%M:%S")});
  }
  if (ec) return AppError::io(ec.message());
  std::stable_sort(out.begin(), out.end(), [](const BackupInfo& a, const BackupInfo& b) {
    return a.modifiedAt > b.modifiedAt;
  });
  return out;
}

Result<std::string> db_integrity_check(AppState& state) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  return conn->query_row("PRAGMA integrity_check",
                         [](const database::Row& r) { return r.text(0); });
}

Result<std::string> restore_database(AppState& state, std::string_view backup_path) {
  const fs::path data_dir = state.data_dir();
  VL_ASSIGN_OR_RETURN(fs::path dir, resolve_backup_dir(state));

  // Only backups listed from the backup folder are restored, never an
  // arbitrary file named by the caller.
  const fs::path source(backup_path);
  bool inside = false;
  const fs::path file_name = source.filename();
  if (!file_name.empty() && file_name != "." && file_name != "..") {
    std::error_code e1, e2, e3, e4;
    fs::path parent = fs::weakly_canonical(fs::absolute(source, e1).parent_path(), e2);
    fs::path folder = fs::weakly_canonical(fs::absolute(dir, e3), e4);
    inside = !e1 && !e2 && !e3 && !e4 && parent == folder;
  }
  if (!inside) return AppError::invalid_input("只能从备份目录中的备份文件恢复");

  std::string sealed;
  std::string error;
  switch (read_regular_file(source, kMaxBackupBytes, sealed, error)) {
    case ReadOutcome::Ok:
      break;
    case ReadOutcome::Failed:
      return AppError::custom("读取备份失败: " + error);
    case ReadOutcome::NotRegular:
      return AppError::invalid_input("备份不是普通文件: " + path_text(source.filename()));
    case ReadOutcome::TooLarge:
      return AppError::invalid_input("备份文件过大（超过 2 GiB）: " + path_text(source.filename()));
  }
  if (!text::is_valid_utf8(sealed)) {
    return AppError::custom("读取备份失败: stream did not contain valid UTF-8");
  }
  VL_ASSIGN_OR_RETURN(std::string encoded, crypto::decrypt_secret(state.vault(), sealed));
  std::vector<uint8_t> bytes;
  if (!crypto::base64_decode(encoded, bytes, error)) {
    return AppError::custom("备份内容 base64 解码失败: " + error);
  }

  // The new file replaces a restore staged before only once it is complete,
  // on disk and checked; on any failure before that the earlier one stays as
  // it was and the work file goes (a killed restore's is swept next time).
  sweep_leftovers(data_dir, {kStagingSuffix});
  WorkFile partial;
  VL_TRY(partial.create(data_dir / ("." + random_hex(8) + std::string(kStagingSuffix))));
  VL_TRY(write_whole(partial.fd(),
                     std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
  if (::fsync(partial.fd()) != 0) return AppError::io(os_error(errno));
  VL_ASSIGN_OR_RETURN(std::string check, check_database_file(partial.path()));
  if (check != "ok") return AppError::custom("备份完整性校验失败: " + check);
  // Staged, a newer schema would replace app.db and then stop every start.
  VL_ASSIGN_OR_RETURN(int32_t version, database_file_version(partial.path()));
  if (version > database::kSchemaVersion) {
    return AppError::invalid_input("备份的数据库版本(" + std::to_string(version) +
                                   ")高于应用支持的版本(" +
                                   std::to_string(database::kSchemaVersion) + "), 请升级应用");
  }

  const fs::path staged = data_dir / kRestoreStagingFile;
  if (::rename(partial.path().c_str(), staged.c_str()) != 0) return AppError::io(os_error(errno));
  partial.renamed();
  partial.discard();
  VL_TRY(sync_folder_of(data_dir));
  return path_text(staged);
}

Result<void> delete_backup(AppState& state, std::string_view name) {
  VL_ASSIGN_OR_RETURN(fs::path dir, resolve_backup_dir(state));
  auto component = last_component(name);
  if (!component) return AppError::invalid_input("非法备份文件名");
  if (*component != name) return AppError::invalid_input("备份文件名不能包含路径");
  if (fs::path(*component).extension() != kBackupExtension) {
    return AppError::invalid_input("只能删除 .vlbak 备份文件");
  }
  const fs::path target = dir / *component;
  VL_TRY(check_no_nul(target));
  std::error_code ec;
  if (!fs::exists(target, ec)) return AppError::not_found("备份不存在: " + std::string(name));
  // unlink removes a link itself, never what it points to, and never a folder.
  if (::unlink(target.c_str()) != 0) return AppError::io(os_error(errno));
  return Ok();
}

Result<std::string> get_backup_dir(AppState& state) {
  VL_ASSIGN_OR_RETURN(fs::path dir, resolve_backup_dir(state));
  return path_text(dir);
}

Result<std::string> set_backup_dir(AppState& state, std::string_view dir_text) {
  const std::string trimmed(text::trim(dir_text));
  if (trimmed.empty()) return AppError::invalid_input("备份目录不能为空");
  const fs::path dir(trimmed);
  std::error_code ec;
  if (!fs::exists(dir, ec)) {
    fs::create_directories(dir, ec);
    if (ec) return AppError::io(ec.message());
  }
  if (!fs::is_directory(dir, ec)) return AppError::invalid_input("所选路径不是文件夹");

  const fs::path probe = dir / kWriteProbe;
  if (auto written = write_private_file(probe, "", "ok"); !written.ok()) {
    return AppError::custom("备份目录不可写: " + written.error().detail());
  }
  fs::remove(probe, ec);

  VL_TRY(settings::set_config_value(state, kBackupDirKey, trimmed));
  return trimmed;
}

Result<std::string> reset_backup_dir(AppState& state) {
  {
    VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
    VL_TRY(conn->execute("DELETE FROM app_config WHERE key = ?1", kBackupDirKey));
  }
  return get_backup_dir(state);
}

}  // namespace velstrand::services::backup

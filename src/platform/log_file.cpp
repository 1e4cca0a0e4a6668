/*
 * Formats log records of level warn and above and writes them to standard output and a
 * size-limited file. The sink formats without holding a lock, then takes the output lock and the
 * file's mutex one after the other, never both at once. LogFile counts its bytes in memory, so a
 * write need not ask the file system for the size.
 */
#include "platform/log_file.h"

#include <ctime>
#include <system_error>

namespace velstrand::platform {

namespace fs = std::filesystem;

std::string format_log_line(std::chrono::system_clock::time_point when, std::string_view target,
                            log::Level level, std::string_view message) {
  std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "[%04d-%02d-%02d][%02d:%02d:%02d]", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  std::string line = stamp;
  line += '[';
  line += target;
  line += "][";
  line += log::level_name(level);
  line += "] ";
  line += message;
  line += '\n';
  return line;
}

LogFile::~LogFile() {
  if (file_) std::fclose(file_);
}

// The caller must hold `mutex_`. Appending continues an existing file, so the count starts at its
// present size, or at 0 if that cannot be read.
bool LogFile::open_locked() {
  file_ = std::fopen(path_.c_str(), "ab");
  if (!file_) return false;
  std::error_code ec;
  auto size = fs::file_size(path_, ec);
  size_ = ec ? 0 : size;
  return true;
}

Result<void> LogFile::open() {
  std::lock_guard lock(mutex_);
  std::error_code ec;
  fs::create_directories(path_.parent_path(), ec);
  if (ec)
    return AppError::io("无法创建日志目录 " + path_.parent_path().string() + ": " + ec.message());
  auto size = fs::file_size(path_, ec);
  if (!ec && size >= kMaxLogBytes) fs::remove(path_, ec);
  if (!open_locked()) return AppError::io("无法打开日志文件 " + path_.string());
  return Ok();
}

void LogFile::write(std::string_view line) {
  std::lock_guard lock(mutex_);
  // A file that is not open is tried again at each write, so logging resumes once opening
  // succeeds.
  if (!file_ && !open_locked()) {
    std::fprintf(stderr, "log: cannot open %s\n", path_.c_str());
    return;
  }
  // At 39950 bytes a 50-byte line still fits, while a 51-byte line starts a new file. An empty
  // file is not replaced, as that would gain no room.
  if (size_ > 0 && size_ + line.size() > kMaxLogBytes) {
    std::fclose(file_);
    file_ = nullptr;
    std::error_code ec;
    fs::remove(path_, ec);
    if (!open_locked()) {
      std::fprintf(stderr, "log: cannot reopen %s\n", path_.c_str());
      return;
    }
  }
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fflush(file_) != 0) {
    std::fprintf(stderr, "log: write to %s failed\n", path_.c_str());
  }
  size_ += line.size();
}

void install_log_sink(LogFile& file) {
  static std::mutex stdout_mutex;
  log::set_sink([&file](log::Level level, std::string_view target, std::string_view message) {
    // Dropped before any formatting.
    if (level < log::Level::Warn) return;
    const std::string line =
        format_log_line(std::chrono::system_clock::now(), target, level, message);
    {
      std::lock_guard lock(stdout_mutex);
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fflush(stdout);
    }
    file.write(line);
  });
}

}  // namespace velstrand::platform

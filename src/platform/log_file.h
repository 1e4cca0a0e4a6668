// The process log: records of level warn and above, one line each, written
// to standard output and to one size-limited file in the log folder.
//
// Line: [YYYY-MM-DD][HH:MM:SS][target][LEVEL] message, time in UTC, LF end.
// The file never grows past kMaxLogBytes: a line that would take it past
// the limit deletes it and starts a new, empty one (no older file is kept).
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/log.h"

namespace velstrand::platform {

inline constexpr std::uintmax_t kMaxLogBytes = 40000;

std::string format_log_line(std::chrono::system_clock::time_point when, std::string_view target,
                            log::Level level, std::string_view message);

// One log file with the size limit; thread-safe.
class LogFile {
 public:
  explicit LogFile(std::filesystem::path path) : path_(std::move(path)) {}
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Makes the folder, deletes a file already at the limit, and opens (or
  // creates) the file for appending.
  Result<void> open();
  // Writes and flushes one whole line; a failure is reported on stderr.
  void write(std::string_view line);

  const std::filesystem::path& path() const { return path_; }

 private:
  bool open_locked();
  std::filesystem::path path_;
  std::mutex mutex_;
  std::FILE* file_ = nullptr;
  std::uintmax_t size_ = 0;
};

// Installs the process-wide sink: warn and above, standard output first,
// then `file`. The file must outlive every later log record.
void install_log_sink(LogFile& file);

}  // namespace velstrand::platform

/*
 * Remembers the path of the running executable and later replaces the process with the file at
 * that path. record_program_path must run before exec_program, which otherwise returns an error
 * text without trying.
 */
#include "app/restart.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velstrand::app {

namespace {

std::filesystem::path& recorded() {
  static std::filesystem::path path;
  return path;
}

void close_on_exec_above_stderr() {
#ifdef CLOSE_RANGE_CLOEXEC
  // One call covers every descriptor from 3 upwards. If the kernel refuses it, the walk through
  // /proc below does the same job one by one.
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
#endif
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) return;
  const int own = ::dirfd(dir);
  while (dirent* e = ::readdir(dir)) {
    char* end = nullptr;
    long fd = std::strtol(e->d_name, &end, 10);
    // This skips "." and "..", which are not numbers, the standard streams, and the directory's
    // own descriptor, which closedir closes.
    if (*end != '\0' || fd < 3 || fd == own) continue;
    int flags = ::fcntl(static_cast<int>(fd), F_GETFD);
    if (flags >= 0) ::fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
  }
  ::closedir(dir);
}

}  // namespace

void record_program_path() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) recorded() = std::move(path);
}

const std::filesystem::path& program_path() { return recorded(); }

std::string exec_program(char** argv) {
  if (recorded().empty()) return "the program's path is unknown";
  // execv discards unwritten stdio buffers, so they are flushed first.
  std::fflush(nullptr);
  close_on_exec_above_stderr();
  ::execv(recorded().c_str(), argv);
  return std::string("execv ") + recorded().string() + ": " + std::strerror(errno);
}

}  // namespace velstrand::app

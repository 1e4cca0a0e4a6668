/*
 * Wraps write and fsync so that callers get 0 or an errno value.
 */
#include "core/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace velstrand {

int write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // After a short write of 4 bytes out of 10, the loop continues with the remaining 6.
    data.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

int sync_folder(const std::filesystem::path& dir) {
  int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return errno;
  // errno is saved before close can overwrite it.
  int err = ::fsync(dir_fd) == 0 ? 0 : errno;
  ::close(dir_fd);
  return err;
}

}  // namespace velstrand

#include "updater/install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace velstrand::updater {

namespace fs = std::filesystem;

namespace {

AppError write_error(const fs::path& dir, int err) {
  return AppError::custom("无法写入文件夹 " + dir.string() + ": " + std::strerror(err));
}

}  // namespace

Result<void> replace_file(const fs::path& target, std::string_view bytes) {
  const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::string tmpl = (dir / ("." + target.filename().string() + ".update-XXXXXX")).string();
  int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) return write_error(dir, errno);

  auto fail = [&](int err) {
    ::close(fd);
    ::unlink(tmpl.c_str());
    return write_error(dir, err);
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return fail(errno);
  if (::fchmod(fd, 0755) != 0) return fail(errno);
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(tmpl.c_str());
    return write_error(dir, err);
  }
  if (::rename(tmpl.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(tmpl.c_str());
    return write_error(dir, err);
  }
  // The rename itself must reach the disk too.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return Ok();
}

Result<void> install_package(const PackageFiles& files, const fs::path& program) {
  VL_TRY(replace_file(program.parent_path() / kBridgeMember, files.bridge));
  return replace_file(program, files.program);
}

}  // namespace velstrand::updater

#include "updater/install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/file_io.h"

namespace velstrand::updater {

namespace fs = std::filesystem;

namespace {

AppError write_error(const fs::path& dir, int err) {
  return AppError::custom("无法写入文件夹 " + dir.string() + ": " + std::strerror(err));
}

fs::path folder_of(const fs::path& target) {
  return target.parent_path().empty() ? fs::path(".") : target.parent_path();
}

// A new file beside its target: written, flushed to disk and given mode
// 0755, then renamed over the target. Removed unless it was put in place.
class NewFile {
 public:
  NewFile() = default;
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  Result<void> write(const fs::path& target, std::string_view bytes) {
    const fs::path dir = folder_of(target);
    std::string tmpl = (dir / ("." + target.filename().string() + ".update-XXXXXX")).string();
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return write_error(dir, errno);
    path_ = std::move(tmpl);
    auto fail = [&](int err) {
      ::close(fd);
      return write_error(dir, err);
    };
    if (int err = write_all(fd, bytes)) return fail(err);
    if (::fsync(fd) != 0) return fail(errno);
    if (::fchmod(fd, 0755) != 0) return fail(errno);
    if (::close(fd) != 0) return write_error(dir, errno);
    return Ok();
  }

  // Renames the file over `target`; errno is kept on failure.
  bool put_in_place(const fs::path& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) return false;
    path_.clear();
    return true;
  }

 private:
  std::string path_;
};

}  // namespace

Result<void> replace_file(const fs::path& target, std::string_view bytes) {
  NewFile file;
  VL_TRY(file.write(target, bytes));
  if (!file.put_in_place(target)) return write_error(folder_of(target), errno);
  sync_folder(folder_of(target));
  return Ok();
}

Result<void> install_package(const PackageFiles& files, const fs::path& program) {
  const fs::path dir = folder_of(program);
  const fs::path bridge = dir / kBridgeMember;

  // Both new files are whole on disk before either replaces an old one, so
  // a full volume fails with both old files in place.
  NewFile new_bridge, new_program;
  VL_TRY(new_bridge.write(bridge, files.bridge));
  VL_TRY(new_program.write(program, files.program));

  // The old bridge keeps a second name until the program is in place, so
  // that it can be put back when the program cannot be.
  std::string old_bridge = (dir / ("." + std::string(kBridgeMember) + ".old-XXXXXX")).string();
  int fd = ::mkostemp(old_bridge.data(), O_CLOEXEC);
  if (fd < 0) return write_error(dir, errno);
  ::close(fd);
  ::unlink(old_bridge.c_str());
  bool had_bridge = ::link(bridge.c_str(), old_bridge.c_str()) == 0;
  if (!had_bridge && errno != ENOENT) return write_error(dir, errno);
  auto drop_old_bridge = [&] {
    if (had_bridge) ::unlink(old_bridge.c_str());
  };

  if (!new_bridge.put_in_place(bridge)) {
    int err = errno;
    drop_old_bridge();
    return write_error(dir, err);
  }
  if (!new_program.put_in_place(program)) {
    int err = errno;
    if (had_bridge) {
      ::rename(old_bridge.c_str(), bridge.c_str());
    } else {
      ::unlink(bridge.c_str());
    }
    sync_folder(dir);
    return write_error(dir, err);
  }
  drop_old_bridge();
  sync_folder(dir);
  return Ok();
}

}  // namespace velstrand::updater

/*
 * Unpacks a release package from memory into two strings, reading the archive once from front to
 * back with libarchive. An entry's name, type and repetition are checked before its data is read,
 * and the first failure refuses the whole package. Whether both members are there is known only at
 * the archive's end.
 */
#include "updater/package.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace velstrand::updater {

namespace {

AppError refused(std::string why) { return AppError::custom("更新包内容无效: " + std::move(why)); }

}  // namespace

Result<PackageFiles> read_package(std::string_view tar_gz, std::size_t max_member) {
  std::unique_ptr<archive, decltype(&archive_read_free)> a(archive_read_new(), archive_read_free);
  if (!a) return AppError::custom("无法读取更新包");
  archive_read_support_filter_gzip(a.get());
  archive_read_support_format_tar(a.get());
  if (archive_read_open_memory(a.get(), tar_gz.data(), tar_gz.size()) != ARCHIVE_OK) {
    return refused("不是 tar.gz 文件");
  }

  PackageFiles files;
  bool have_program = false, have_bridge = false;
  for (;;) {
    archive_entry* entry = nullptr;
    int rc = archive_read_next_header(a.get(), &entry);
    if (rc == ARCHIVE_EOF) break;
    if (rc != ARCHIVE_OK)
      return refused(archive_error_string(a.get()) ? archive_error_string(a.get()) : "无法读取");
    // Enabling the gzip filter does not make compression mandatory, so a plain tar can get this
    // far.
    if (archive_filter_code(a.get(), 0) != ARCHIVE_FILTER_GZIP) return refused("不是 gzip 压缩");
    const char* name_c = archive_entry_pathname(entry);
    std::string name = name_c ? name_c : "";
    std::string* target = nullptr;
    bool* seen = nullptr;
    // The whole stored name must match, so "./velstrand" is refused as an extra member.
    if (name == kProgramMember) {
      target = &files.program;
      seen = &have_program;
    } else if (name == kBridgeMember) {
      target = &files.bridge;
      seen = &have_bridge;
    } else {
      return refused("多余的成员 " + name);
    }
    if (archive_entry_filetype(entry) != AE_IFREG) return refused(name + " 不是普通文件");
    if (*seen) return refused(name + " 出现了两次");
    *seen = true;
    // Refuses early on the declared size, which may be missing; the read loop therefore counts the
    // real bytes as well.
    if (archive_entry_size_is_set(entry) &&
        archive_entry_size(entry) > static_cast<la_int64_t>(max_member)) {
      return refused(name + " 过大");
    }
    char buf[65536];
    for (;;) {
      la_ssize_t n = archive_read_data(a.get(), buf, sizeof buf);
      if (n < 0)
        return refused(archive_error_string(a.get()) ? archive_error_string(a.get()) : "无法解压");
      if (n == 0) break;
      // Tested before appending, so the string never grows past the limit; exactly max_member
      // bytes still pass.
      if (target->size() + static_cast<std::size_t>(n) > max_member) return refused(name + " 过大");
      target->append(buf, static_cast<std::size_t>(n));
    }
  }
  // The flags decide, not the strings: an empty member counts as present.
  if (!have_program) return refused(std::string("缺少 ") + kProgramMember);
  if (!have_bridge) return refused(std::string("缺少 ") + kBridgeMember);
  return files;
}

}  // namespace velstrand::updater

// Fixtures of the updater tests: a temporary folder, files, minisign key
// pairs and signatures made by the minisign CLI, and tar.gz packages written
// with libarchive.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace updater_test {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "vl-updater-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

inline void run(const std::string& command) {
  ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
}

// A minisign key pair in `dir` named `name` (name.pub, name.key).
inline void make_key(const fs::path& dir, const std::string& name) {
  run(std::string(MINISIGN_PROGRAM) + " -G -W -f -p " + (dir / (name + ".pub")).string() + " -s " +
      (dir / (name + ".key")).string());
}

// Signs `file` with key `name`; answers the .sig file's text. Releases
// carry "velstrand <version> <platform>" as the trusted comment.
inline std::string sign(const fs::path& dir, const std::string& name, const fs::path& file,
                        bool legacy = false,
                        const std::string& comment = "velstrand 0.2.0 linux-test") {
  fs::path sig = file.string() + ".sig";
  run(std::string(MINISIGN_PROGRAM) + " -S " + (legacy ? "-l " : "") + "-s " +
      (dir / (name + ".key")).string() + " -m " + file.string() + " -x " + sig.string() + " -t '" +
      comment + "'");
  return read_file(sig);
}

struct Member {
  Member(std::string n, std::string c, unsigned t = AE_IFREG, std::string l = {})
      : name(std::move(n)), content(std::move(c)), type(t), link(std::move(l)) {}
  std::string name;
  std::string content;
  unsigned type;
  std::string link;  // for symbolic links
};

// A tar archive of `members`, gzip-compressed unless `gzip` is false.
inline std::string make_tar(const std::vector<Member>& members, bool gzip = true) {
  archive* a = archive_write_new();
  archive_write_set_format_pax_restricted(a);
  if (gzip) archive_write_add_filter_gzip(a);
  std::vector<char> buf(1 << 20);
  size_t used = 0;
  archive_write_open_memory(a, buf.data(), buf.size(), &used);
  for (const Member& m : members) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, m.name.c_str());
    archive_entry_set_filetype(e, m.type);
    archive_entry_set_perm(e, 0755);
    if (m.type == AE_IFLNK) archive_entry_set_symlink(e, m.link.c_str());
    archive_entry_set_size(e, m.type == AE_IFREG ? static_cast<la_int64_t>(m.content.size()) : 0);
    archive_write_header(a, e);
    if (m.type == AE_IFREG) archive_write_data(a, m.content.data(), m.content.size());
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
  return std::string(buf.data(), used);
}

inline std::string good_package() {
  return make_tar({{"velstrand", "#!/bin/sh\necho new program\n"},
                   {"velstrand-mcp", "#!/bin/sh\necho new bridge\n"}});
}

}  // namespace updater_test

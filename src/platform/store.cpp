/*
 * Loads and saves key-value stores as JSON files and checks the relative paths they are named by.
 * open and reload share read, which builds a fresh map and hands it over only when the whole file
 * was accepted. save turns the entries into text and passes it to write_file_atomically, which
 * goes through a temporary file and a rename. Failures travel back as results whose text names the
 * store and the system's or the parser's reason.
 */
#include "platform/store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/file_io.h"
#include "core/json_text.h"

namespace velstrand::platform {

namespace fs = std::filesystem;

namespace {

std::string os_text(int err) { return std::strerror(err); }

// The library's parse error without its "[json.exception...] " tag; it
// already names the line and column.
std::string reader_text(std::string text) {
  if (text.starts_with("[json.exception.")) {
    if (auto end = text.find("] "); end != std::string::npos) text.erase(0, end + 2);
  }
  return text;
}

// Line and column (1-based) of the first character that is not blank.
std::string first_value_position(std::string_view text) {
  std::size_t line = 1, column = 1;
  for (char c : text) {
    if (c == '\n') {
      ++line;
      column = 1;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      ++column;
    } else {
      break;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Makes each missing folder from `root` down (mode 0700).
bool make_folders(const fs::path& dir) {
  // End of the recursion for a relative path: "a/b" asks for "a", which asks for "".
  if (dir.empty()) return true;
  struct stat st {};
  // The comma expression sets errno and yields false, so the caller's error text says that
  // something other than a folder is in the way.
  if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode) || (errno = ENOTDIR, false);
  if (errno != ENOENT) return false;
  if (!make_folders(dir.parent_path())) return false;
  // EEXIST is success: another process may have made the folder since the stat above.
  return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

std::string invalid_store_path_text(std::string_view path) {
  return "invalid store path: " + std::string(path);
}

std::optional<fs::path> store_relative_path(std::string_view path) {
  if (path.empty() || path.find('\0') != std::string_view::npos || path.front() == '/')
    return std::nullopt;
  const fs::path p(path);
  // Looks at the parts as given, before normalising, so "a/../b" is refused although it would fold
  // to "b".
  for (const auto& part : p)
    if (part == "..") return std::nullopt;
  // Gives one spelling per file: "a//./b.json" becomes "a/b.json".
  fs::path normal = p.lexically_normal();
  // "a/." and "." name a folder, never a file.
  if (normal.empty() || normal == "." || !normal.has_filename()) return std::nullopt;
  return normal;
}

Result<void> write_file_atomically(const fs::path& file, std::string_view bytes) {
  const fs::path dir = file.parent_path();
  if (!make_folders(dir)) return AppError::io(os_text(errno));
  // The temporary lies beside the target because rename cannot cross file systems. For "a.json" it
  // is ".a.json.tmp-" and six characters that mkostemp fills in, in place.
  std::string tmp = (dir / ("." + file.filename().string() + ".tmp-XXXXXX")).string();
  int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return AppError::io(os_text(errno));
  // Takes the error as a value, read before close and unlink can overwrite errno.
  auto fail = [&](int err) -> Result<void> {
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    return AppError::io(os_text(err));
  };
  if (::fchmod(fd, 0600) != 0) return fail(errno);
  if (int err = write_all(fd, bytes)) return fail(err);
  // The bytes must be on disk before the rename; otherwise a crash could leave the new name on an
  // incomplete file.
  if (::fsync(fd) != 0) return fail(errno);
  int closed = ::close(fd);
  // Keeps fail from closing the descriptor a second time.
  fd = -1;
  if (closed != 0) return fail(errno);
  if (::rename(tmp.c_str(), file.c_str()) != 0) return fail(errno);
  // The rename itself must reach the disk too.
  sync_folder(dir);
  return Ok();
}

Result<KeyValueStore> KeyValueStore::open(fs::path file, std::string name,
                                          std::map<std::string, Json> defaults) {
  KeyValueStore store(std::move(file), std::move(name), std::move(defaults));
  auto content = store.read();
  if (!content.ok()) return std::move(content).error();
  store.entries_ = std::move(content).value();
  return store;
}

// The pointer leads into the map: erasing the key, clear, reset or reload makes it invalid.
const Json* KeyValueStore::get(const std::string& key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second;
}

Result<std::map<std::string, Json>> KeyValueStore::read() const {
  auto refuse = [&](const std::string& reason) {
    return AppError::io("cannot load store " + name_ + ": " + reason);
  };
  int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Only a missing file falls back to the defaults; one that exists but cannot be opened is an
    // error, so its content is not taken for empty.
    if (errno == ENOENT) return defaults_;
    return refuse(os_text(errno));
  }
  // Read one byte past the limit instead of trusting a size taken earlier.
  std::string text;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return refuse(os_text(err));
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    // Checked after each chunk, so the text grows at most one buffer (65536 bytes) past the limit.
    if (text.size() > kMaxStoreBytes) {
      ::close(fd);
      return refuse("the file is larger than 16 MiB");
    }
  }
  ::close(fd);
  auto parsed = parse_json_text(text);
  if (auto* refusal = std::get_if<JsonRefusal>(&parsed)) return refuse(reader_text(refusal->text));
  Json& value = std::get<ParsedJson>(parsed).value;
  if (!value.is_object()) return refuse("expected a JSON object at " + first_value_position(text));
  std::map<std::string, Json> out;
  for (auto& [k, v] : value.items()) out[k] = std::move(v);
  return out;
}

Result<void> KeyValueStore::save() const {
  Json object = Json::object();
  for (const auto& [k, v] : entries_) object[k] = v;
  // Bytes that are not valid UTF-8 become the replacement character; the strict handler would
  // throw here.
  const std::string text = object.dump(-1, ' ', false, Json::error_handler_t::replace);
  // A file that could never be loaded again is not written.
  if (text.size() > kMaxStoreBytes)
    return AppError::io("cannot save store " + name_ + ": larger than 16 MiB");
  auto written = write_file_atomically(file_, text);
  if (!written.ok())
    return AppError::io("cannot save store " + name_ + ": " + written.error().detail());
  return Ok();
}

Result<void> KeyValueStore::reload() {
  auto content = read();
  if (!content.ok()) return std::move(content).error();
  // Assigned only after read succeeded, which is what keeps the old entries when the file is
  // refused.
  entries_ = std::move(content).value();
  return Ok();
}

}  // namespace velstrand::platform

// JSON key-value stores kept for the pages: one JSON object in memory,
// saved to one file below the stores folder. Keys are kept in byte order,
// which is the order keys, values and entries answer in.
//
// A save never leaves a half-written file: the object goes to a temporary
// in the same folder, is synced, and is renamed over the old file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/json.h"

namespace velstrand::platform {

// A store file larger than this is refused when loaded, and not written.
inline constexpr std::uintmax_t kMaxStoreBytes = 16u << 20;

// The relative path of a store below the stores folder, lexically normal,
// or the refusal "invalid store path: <path>" for an empty or absolute
// path, a ".." part or a NUL.
std::optional<std::filesystem::path> store_relative_path(std::string_view path);
std::string invalid_store_path_text(std::string_view path);

class KeyValueStore {
 public:
  // Reads `file` (missing: starts from `defaults`). `name` is the path the
  // page gave, for error texts. Refused: a file that is not a JSON object
  // or is over kMaxStoreBytes, as "cannot load store <name>: <reason>".
  static Result<KeyValueStore> open(std::filesystem::path file, std::string name,
                                    std::map<std::string, Json> defaults);

  void set(const std::string& key, Json value) { entries_[key] = std::move(value); }
  const Json* get(const std::string& key) const;
  bool has(const std::string& key) const { return entries_.count(key) != 0; }
  bool erase(const std::string& key) { return entries_.erase(key) != 0; }
  void clear() { entries_.clear(); }
  void reset() { entries_ = defaults_; }
  const std::map<std::string, Json>& entries() const { return entries_; }

  // Writes the whole object as compact JSON, through a temporary file and a
  // rename; on failure the old file is as it was.
  Result<void> save() const;
  // Replaces the content with the file's (missing: the defaults); a bad file
  // is refused and the content kept.
  Result<void> reload();

  const std::string& name() const { return name_; }

 private:
  KeyValueStore(std::filesystem::path file, std::string name, std::map<std::string, Json> defaults)
      : file_(std::move(file)), name_(std::move(name)), defaults_(std::move(defaults)) {}
  Result<std::map<std::string, Json>> read() const;

  std::filesystem::path file_;
  std::string name_;
  std::map<std::string, Json> defaults_;
  std::map<std::string, Json> entries_;
};

// Writes `bytes` to `file` through a temporary in the same folder (mode
// 0600), synced, then renamed over it; the folders up to it are made with
// mode 0700. The error is the system's text.
Result<void> write_file_atomically(const std::filesystem::path& file, std::string_view bytes);

}  // namespace velstrand::platform

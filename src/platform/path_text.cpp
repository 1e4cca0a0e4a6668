/*
 * Treats POSIX paths purely as text. normalize splits a path at "/", folds the parts on a stack
 * and joins them again; join and resolve first glue their input into one string and leave the
 * folding to it. basename and dirname drop trailing separators and cut at the last "/", and
 * extname works on what basename returns. Inside, the parts are views into the caller's text; what
 * leaves is a string of its own.
 */
#include "platform/path_text.h"

namespace velstrand::platform::path_text {

namespace {

// Empty pieces are dropped, so "/a//b/" gives "a" and "b"; whether the path was absolute or ended
// in "/" is lost here and must be read from the text itself.
std::vector<std::string_view> split(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  // Ends because the last piece sets j to size() and i to size() + 1.
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    if (j > i) parts.push_back(path.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

std::string_view strip_trailing(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

}  // namespace

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string normalize(std::string_view path) {
  if (path.empty()) return ".";
  const bool absolute = is_absolute(path);
  const bool trailing = path.back() == '/';
  std::vector<std::string_view> out;
  for (std::string_view part : split(path)) {
    if (part == ".") continue;
    if (part == "..") {
      // ".." takes back a real part but never another "..": "a/../../b" pushes a, pops it, keeps
      // the second ".." and gives "../b".
      if (!out.empty() && out.back() != "..")
        out.pop_back();
      else if (!absolute)
        out.push_back(part);
      continue;
    }
    out.push_back(part);
  }
  std::string text = absolute ? "/" : "";
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i) text += '/';
    text += out[i];
  }
  // A relative path whose parts cancel out: "a/.." gives "." and "a/../" gives "./".
  if (text.empty()) return absolute ? "/" : (trailing ? "./" : ".");
  if (trailing && text != "/") text += '/';
  return text;
}

std::string join(const std::vector<std::string>& parts) {
  std::string text;
  for (const auto& p : parts) {
    if (p.empty()) continue;
    if (!text.empty()) text += '/';
    text += p;
  }
  return text.empty() ? "." : normalize(text);
}

std::string resolve(const std::vector<std::string>& parts, std::string_view cwd) {
  std::string text;
  bool absolute = false;
  // Walks backwards and stops at the first absolute part: {"/a", "/b", "c"} gives "c", then
  // "/b/c", and "/a" is not looked at.
  for (auto it = parts.rbegin(); it != parts.rend() && !absolute; ++it) {
    if (it->empty()) continue;
    text = text.empty() ? *it : *it + "/" + text;
    absolute = is_absolute(*it);
  }
  if (!absolute) text = text.empty() ? std::string(cwd) : std::string(cwd) + "/" + text;
  return std::string(strip_trailing(normalize(text)));
}

std::string basename(std::string_view path, std::string_view ext) {
  path = strip_trailing(path);
  if (path == "/") return "";
  std::string_view name = path.substr(path.rfind('/') + 1);  // npos + 1 == 0
  if (!ext.empty() && name.size() > ext.size() && name.ends_with(ext))
    name.remove_suffix(ext.size());
  return std::string(name);
}

std::string dirname(std::string_view path) {
  if (path.empty()) return ".";
  path = strip_trailing(path);
  if (path == "/") return "/";
  auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // Cutting "a//b" at its last "/" leaves "a/", so the rest is stripped again; for "/b" nothing is
  // left, which means the root.
  std::string_view dir = strip_trailing(path.substr(0, slash));
  return dir.empty() ? "/" : std::string(dir);
}

std::string extname(std::string_view path) {
  std::string name = basename(path);
  auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return "";
  return name.substr(dot + 1);
}

}  // namespace velstrand::platform::path_text

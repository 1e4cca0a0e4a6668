/*
 * Derives an error's code, page message and debug text by using its kind as an index into three
 * parallel tables.
 */
#include "core/error.h"

#include <array>

namespace velstrand {

namespace {

// All three tables must follow ErrorKind's order: NotFound is 3, giving "NOT_FOUND" here.
constexpr std::array<std::string_view, 6> kCodes = {
    "IO_ERROR", "DATABASE_ERROR", "JSON_ERROR", "NOT_FOUND", "INVALID_INPUT", "INTERNAL",
};
// Custom has an empty prefix, so its message is the detail alone.
constexpr std::array<std::string_view, 6> kPrefixes = {
    "IO 错误: ", "数据库错误: ", "JSON 解析错误: ", "未找到: ", "参数无效: ", "",
};
constexpr std::array<std::string_view, 6> kNames = {
    "Io", "Database", "Json", "NotFound", "InvalidInput", "Custom",
};

}  // namespace

std::string_view AppError::code() const { return kCodes[static_cast<size_t>(kind_)]; }

std::string AppError::message() const {
  std::string out(kPrefixes[static_cast<size_t>(kind_)]);
  out += detail_;
  return out;
}

std::string AppError::debug() const {
  std::string out(kNames[static_cast<size_t>(kind_)]);
  out += "(\"";
  out += detail_;
  out += "\")";
  return out;
}

}  // namespace velstrand

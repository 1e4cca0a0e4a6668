// The one error type of the data store, the AI services and the command
// layer, and the result type that carries either a value or that error.
// Errors are values: nothing below the command layer throws across a
// function boundary that returns a Result.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace velstrand {

// Order matters: the code of a kind is fixed by its position.
enum class ErrorKind { Io, Database, Json, NotFound, InvalidInput, Custom };

class AppError {
 public:
  static AppError io(std::string text) { return {ErrorKind::Io, std::move(text)}; }
  static AppError database(std::string text) { return {ErrorKind::Database, std::move(text)}; }
  static AppError json(std::string text) { return {ErrorKind::Json, std::move(text)}; }
  static AppError not_found(std::string text) { return {ErrorKind::NotFound, std::move(text)}; }
  static AppError invalid_input(std::string text) {
    return {ErrorKind::InvalidInput, std::move(text)};
  }
  static AppError custom(std::string text) { return {ErrorKind::Custom, std::move(text)}; }

  ErrorKind kind() const { return kind_; }
  // The wrapped error's text or the raiser's own text, without prefix.
  const std::string& detail() const { return detail_; }
  // "IO_ERROR", "DATABASE_ERROR", ...
  std::string_view code() const;
  // What the pages show: the kind's prefix followed by the detail.
  std::string message() const;
  // Variant name with payload, for diagnostics such as a failed start.
  std::string debug() const;

 private:
  AppError(ErrorKind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}
  ErrorKind kind_;
  std::string detail_;
};

// A value of T or an AppError.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(AppError error) : v_(std::in_place_index<1>, std::move(error)) {}
  template <class U>
  requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::decay_t<U>, T> &&
           !std::is_same_v<std::decay_t<U>, AppError>) Result(U&& value)
      : v_(std::in_place_index<0>, T(std::forward<U>(value))) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const AppError& error() const& { return std::get<1>(v_); }
  AppError&& error() && { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, AppError> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(AppError error) : error_(std::move(error)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const AppError& error() const& { return error_; }
  AppError&& error() && { return std::move(error_); }

 private:
  AppError error_ = AppError::custom("");
  bool failed_ = false;
};

inline Result<void> Ok() { return {}; }

}  // namespace velstrand

#define VL_CONCAT_INNER(a, b) a##b
#define VL_CONCAT(a, b) VL_CONCAT_INNER(a, b)

// Returns the error of `expr` (a Result) from the enclosing function.
#define VL_TRY(expr)                                                    \
  do {                                                                  \
    auto&& vl_try_result_ = (expr);                                     \
    if (!vl_try_result_.ok()) return std::move(vl_try_result_).error(); \
  } while (0)

// Declares `lhs` from the value of `expr`, or returns its error.
#define VL_ASSIGN_OR_RETURN(lhs, expr) \
  VL_ASSIGN_OR_RETURN_IMPL(VL_CONCAT(vl_result_, __LINE__), lhs, expr)
#define VL_ASSIGN_OR_RETURN_IMPL(tmp, lhs, expr) \
  auto tmp = (expr);                             \
  if (!tmp.ok()) return std::move(tmp).error();  \
  lhs = std::move(tmp).value()

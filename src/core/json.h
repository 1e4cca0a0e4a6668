// JSON values as the command layer writes them. ordered_json keeps members in
// the order a record lists them, which is part of every answer.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>

namespace velstrand {
using Json = nlohmann::ordered_json;
}  // namespace velstrand

// An absent optional member is written as null.
namespace nlohmann {
template <class T>
struct adl_serializer<std::optional<T>> {
  template <class BasicJson>
  static void to_json(BasicJson& j, const std::optional<T>& v) {
    if (v) {
      j = *v;
    } else {
      j = nullptr;
    }
  }
};
}  // namespace nlohmann

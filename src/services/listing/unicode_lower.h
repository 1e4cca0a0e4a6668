// Full Unicode lower-casing of UTF-8 text, as the compliance check needs it:
// one-to-many mappings (U+0130) and the final form of capital sigma.
#pragma once

#include <string>
#include <string_view>

namespace velstrand::services::listing {

// Bytes that are not valid UTF-8 are copied unchanged.
std::string to_lower(std::string_view s);

}  // namespace velstrand::services::listing

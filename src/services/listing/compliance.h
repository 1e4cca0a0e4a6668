// The local listing compliance check: prohibited and exaggerated phrases, the
// title length limit and the must-include keywords. No model, no network.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json.h"

namespace velstrand::services::listing {

struct ComplianceInput {
  std::string title;
  std::vector<std::string> bullets;
  std::optional<std::string> searchTerms;
  std::vector<std::string> targetKeywords;
  std::optional<std::string> targetLocale;  // read, not used by the check

  static ComplianceInput read(const Json& value);  // defined by the command module
};

struct ComplianceCheck {
  std::string label;
  std::string level;  // "pass", "warn" or "fail"
  std::string detail;
};
void to_json(Json& j, const ComplianceCheck& c);

struct ComplianceResult {
  bool passed = true;
  std::vector<ComplianceCheck> checks;
};
void to_json(Json& j, const ComplianceResult& r);

inline constexpr size_t kTitleLimit = 200;

ComplianceResult evaluate_listing_compliance(const ComplianceInput& input);

}  // namespace velstrand::services::listing

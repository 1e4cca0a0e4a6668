/*
 * Checks listing text against fixed rules and reports one entry per rule plus an overall verdict.
 * Title, bullets and search terms are lowercased into one searchable text, which serves both the
 * phrase and the keyword search, while the length rule looks at the title alone. The verdict is
 * derived last from the levels collected.
 */
#include "services/listing/compliance.h"

#include <string_view>

#include "core/text.h"
#include "services/listing/unicode_lower.h"

namespace velstrand::services::listing {

namespace {

// Compared with lowercased text, so entries must be lowercase to match at all. Hits are reported
// in this order.
constexpr std::string_view kProhibited[] = {
    "best seller",
    "bestseller",
    "#1",
    "no.1",
    "number one",
    "100% guarantee",
    "guaranteed",
    "money back guarantee",
    "cure",
    "fda approved",
    "cheapest",
    "lowest price",
    "free gift",
    "anti-bacterial",
    "antibacterial",
    "eco-friendly",
};

// The separator depends on out being non-empty, which works because neither phrases nor keywords
// are empty strings.
std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += "、";
    out += p;
  }
  return out;
}

}  // namespace

void to_json(Json& j, const ComplianceCheck& c) {
  j = Json{{"label", c.label}, {"level", c.level}, {"detail", c.detail}};
}

void to_json(Json& j, const ComplianceResult& r) {
  j = Json{{"passed", r.passed}, {"checks", r.checks}};
}

ComplianceResult evaluate_listing_compliance(const ComplianceInput& input) {
  std::string_view title = text::trim(input.title);

  // Parts are joined with line feeds so that a phrase never spans two of them.
  std::string searched = to_lower(title);
  for (const auto& bullet : input.bullets) {
    searched += '\n';
    searched += to_lower(bullet);
  }
  if (input.searchTerms) {
    searched += '\n';
    searched += to_lower(*input.searchTerms);
  }

  ComplianceResult result;

  std::vector<std::string> hits;
  for (auto phrase : kProhibited) {
    // Plain substring search: "100% Guaranteed" hits both "100% guarantee" and "guaranteed", and
    // both are listed.
    if (searched.find(phrase) != std::string::npos) hits.emplace_back(phrase);
  }
  if (hits.empty()) {
    result.checks.push_back({"违禁词", "pass", "无违禁词"});
  } else {
    result.checks.push_back({"违禁词", "fail", "命中违禁/夸大词：" + join(hits)});
  }

  size_t n = text::char_count(title);
  // An empty title only warns, so a draft without one can still pass.
  if (title.empty()) {
    result.checks.push_back({"字符数", "warn", "标题为空，待生成"});
  } else if (n > kTitleLimit) {
    result.checks.push_back(
        {"字符数", "fail",
         "标题超长 " + std::to_string(n) + "/" + std::to_string(kTitleLimit) + " 字符"});
  } else {
    result.checks.push_back(
        {"字符数", "pass",
         "标题 " + std::to_string(n) + "/" + std::to_string(kTitleLimit) + " 字符"});
  }

  std::vector<std::string> keywords;
  for (const auto& k : input.targetKeywords) {
    std::string_view trimmed = text::trim(k);
    // Blank keywords are dropped because an empty string is found in any text and would count as
    // covered.
    if (!trimmed.empty()) keywords.push_back(to_lower(trimmed));
  }
  // Without usable keywords the result has no keyword entry at all, neither pass nor warn.
  if (!keywords.empty()) {
    std::vector<std::string> missing;
    for (const auto& k : keywords) {
      if (searched.find(k) == std::string::npos) missing.push_back(k);
    }
    if (missing.empty()) {
      result.checks.push_back({"关键词覆盖", "pass", "必埋关键词已全部覆盖"});
    } else {
      result.checks.push_back({"关键词覆盖", "warn", "未覆盖关键词：" + join(missing)});
    }
  }

  // Added whatever the input, so this warning says nothing about the listing itself.
  result.checks.push_back({"A+ 模块", "warn", "建议补 A+ 图文模块提升转化"});

  // Only "fail" clears the verdict; warnings leave it true.
  for (const auto& c : result.checks) {
    if (c.level == "fail") result.passed = false;
  }
  return result;
}

}  // namespace velstrand::services::listing

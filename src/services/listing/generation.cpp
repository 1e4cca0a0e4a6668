/*
 * Turns product facts into a stored listing draft through one chat request. generate_listing
 * builds the user prompt, sends it with the system prompt, strips the reply down to its JSON,
 * parses it, writes the draft and reads it back. Parsing goes over the same text twice: the JSON
 * library proves the syntax first, then SpanScanner records where the values lie, so that an error
 * can name a line and column. A fault in the reply travels as an exception until parse_gen_listing
 * turns it into a description.
 */
#include "services/listing/generation.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "core/json.h"
#include "core/text.h"
#include "services/provider/llm.h"
#include "services/provider/provider.h"

namespace velstrand::services::listing {

// read_object looks up these keys, searchTerms by way of member_name, so a renamed key has to
// change there too. The five bullets are asked of the model but not counted on reading.
const std::string_view kListingSystemPrompt =
    "You are an expert Amazon listing copywriter. Return ONLY a raw JSON object (no markdown, "
    "no code fence, no commentary) with keys: \"title\" (string), \"bullets\" (array of exactly "
    "5 strings), \"searchTerms\" (string of space-separated backend keywords, no commas), "
    "\"description\" (string). Do not include any text outside the JSON object.";

namespace {

constexpr std::string_view kClosingText =
    "Write a compliant Amazon listing. Title <= 200 chars. Avoid prohibited/superlative claims "
    "(no \"best seller\", \"#1\", \"guarantee\", \"cure\", etc.). Return the JSON object only.";

constexpr std::string_view kFence = "```";

// Where a value lies in the reply text: its first and last character and,
// for an object's member, the closing quote of the member's name. Objects
// and arrays list their members or elements down to a given depth.
struct Span {
  // Both ends are inclusive, so the length is end + 1 - begin. In {"a":1} the root runs from 0 to
  // 6, the member's value from 5 to 5, and its name_end is 3.
  size_t begin = 0;
  size_t end = 0;
  size_t name_end = 0;
  std::string name;
  std::vector<Span> items;
};

// Finds the spans of a text the JSON reader has already accepted, so it
// trusts the syntax. Below the depth asked for, containers are skipped
// without recursion: a reply may nest deeply.
class SpanScanner {
 public:
  explicit SpanScanner(std::string_view text) : t_(text) {}

  // Reads one value at the cursor and leaves the cursor just past it. Indexing is mostly
  // unchecked, which relies on the syntax having been proven: brackets and quotes are known to
  // close.
  Span value(int depth) {
    skip_space();
    Span s;
    s.begin = i_;
    const char c = t_[i_];
    if ((c == '{' || c == '[') && depth > 0) {
      const char close = c == '{' ? '}' : ']';
      ++i_;
      skip_space();
      while (t_[i_] != close) {
        size_t name_begin = i_, name_end = 0;
        if (c == '{') {
          skip_string();
          name_end = i_ - 1;
          skip_space();
          ++i_;  // ':'
        }
        Span item = value(depth - 1);
        if (c == '{') {
          item.name_end = name_end;
          item.name =
              Json::parse(t_.substr(name_begin, name_end + 1 - name_begin)).get<std::string>();
        }
        s.items.push_back(std::move(item));
        skip_space();
        if (t_[i_] == ',') {
          ++i_;
          skip_space();
        }
      }
    } else if (c == '{' || c == '[') {
      // Counts both kinds of bracket together until the first one opened is closed. Strings are
      // jumped over, so a brace inside text does not count; the character after the string is
      // checked in the same pass, as it may be the closing bracket.
      for (int level = 0;; ++i_) {
        if (t_[i_] == '"') skip_string();
        if (t_[i_] == '{' || t_[i_] == '[') ++level;
        if ((t_[i_] == '}' || t_[i_] == ']') && --level == 0) break;
      }
    } else if (c == '"') {
      skip_string();
      --i_;
    } else {
      while (i_ + 1 < t_.size() &&
             std::string_view(",]} \t\r\n").find(t_[i_ + 1]) == std::string_view::npos) {
        ++i_;
      }
    }
    s.end = i_++;
    return s;
  }

 private:
  void skip_space() {
    while (i_ < t_.size() && std::string_view(" \t\r\n").find(t_[i_]) != std::string_view::npos)
      ++i_;
  }
  // From the opening quote to just after the closing one.
  void skip_string() {
    for (++i_; t_[i_] != '"'; ++i_) {
      if (t_[i_] == '\\') ++i_;
    }
    ++i_;
  }

  std::string_view t_;
  size_t i_ = 0;
};

// A failure of the reply, named at a character of the text.
class ReadError : public std::runtime_error {
 public:
  ReadError(const std::string& what, size_t at) : std::runtime_error(what), at(at) {}
  size_t at;
};

// The value of a span, read on its own.
Json value_of(std::string_view text, const Span& span) {
  return Json::parse(text.substr(span.begin, span.end + 1 - span.begin));
}

std::string describe(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer `" + v.dump() + "`";
    case Json::value_t::number_float:
      return "floating point `" + v.dump() + "`";
    case Json::value_t::string:
      return "string " + v.dump();
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

[[noreturn]] void wrong_type(const Json& v, std::string_view expected, const Span& span) {
  throw ReadError("invalid type: " + describe(v) + ", expected " + std::string(expected), span.end);
}

std::string read_string(const Json& v, const Span& span) {
  if (!v.is_string()) wrong_type(v, "a string", span);
  return v.get<std::string>();
}

std::optional<std::string> read_opt_string(const Json& v, const Span& span) {
  if (v.is_null()) return std::nullopt;
  return read_string(v, span);
}

std::vector<std::string> read_strings(const Json& v, const Span& span) {
  if (!v.is_array()) wrong_type(v, "a sequence", span);
  std::vector<std::string> out;
  // Elements and spans are matched by index, so the span must have been scanned at depth 1 or
  // more; otherwise items is empty here.
  for (size_t i = 0; i < v.size(); ++i) out.push_back(read_string(v[i], span.items[i]));
  return out;
}

// "searchTerms" is accepted for "search_terms".
std::string_view member_name(std::string_view key) {
  // Both spellings end up as one name, so a reply that uses both is a duplicate field.
  return key == "searchTerms" ? std::string_view("search_terms") : key;
}

// Members in the order of the text, so the first fault in it is named.
GenListing read_object(std::string_view text, const Span& obj) {
  GenListing out;
  std::set<std::string_view, std::less<>> seen;
  for (const Span& member : obj.items) {
    std::string_view name = member_name(member.name);
    // Unknown names are passed over before the duplicate check, so they may repeat and hold values
    // of any type.
    if (name != "title" && name != "bullets" && name != "search_terms" && name != "description") {
      continue;
    }
    if (!seen.insert(name).second) {
      throw ReadError("duplicate field `" + std::string(name) + "`", member.name_end);
    }
    const Json value = value_of(text, member);
    if (name == "title") {
      out.title = read_string(value, member);
    } else if (name == "bullets") {
      out.bullets = read_strings(value, member);
    } else if (name == "search_terms") {
      out.search_terms = read_opt_string(value, member);
    } else {
      out.description = read_opt_string(value, member);
    }
  }
  // Title is the one required member. Missing bullets stay an empty list, and the two optional
  // texts stay empty whether absent or null.
  if (!seen.contains("title")) throw ReadError("missing field `title`", obj.end);
  return out;
}

// Takes the members by position: title, bullets, search_terms, description, where later ones may
// be left out. ["T",["a"]] gives the title T and one bullet. A reply with no braces gets here
// because cut_json_object returns it whole.
GenListing read_array(std::string_view text, const Span& arr) {
  const size_t n = arr.items.size();
  if (n > 4) {
    throw ReadError("invalid length " + std::to_string(n) + ", expected fewer elements in array",
                    arr.end);
  }
  if (n == 0) {
    throw ReadError("invalid length 0, expected struct GenListing with 4 elements", arr.end);
  }
  GenListing out;
  out.title = read_string(value_of(text, arr.items[0]), arr.items[0]);
  if (n > 1) out.bullets = read_strings(value_of(text, arr.items[1]), arr.items[1]);
  if (n > 2) out.search_terms = read_opt_string(value_of(text, arr.items[2]), arr.items[2]);
  if (n > 3) out.description = read_opt_string(value_of(text, arr.items[3]), arr.items[3]);
  return out;
}

// "... at line L column C", C counted in bytes from 1 on the line.
std::string at_position(std::string_view text, size_t at, const std::string& description) {
  size_t line = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + at, '\n'));
  size_t newline = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
  size_t column = newline == std::string_view::npos ? at + 1 : at - newline;
  return description + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

// "[json.exception.parse_error.101] parse error at ..." -> "parse error at ..."
std::string reader_text(std::string_view what) {
  if (!what.empty() && what.front() == '[') {
    size_t close = what.find("] ");
    if (close != std::string_view::npos) what.remove_prefix(close + 2);
  }
  return std::string(what);
}

void append_if_filled(std::string& prompt, std::string_view label,
                      const std::optional<std::string>& value) {
  if (!value || text::is_blank(*value)) return;
  prompt += label;
  prompt += *value;
  prompt += '\n';
}

}  // namespace

std::string build_listing_user_prompt(const ListingDraftInput& in) {
  std::string prompt = "Product: " + in.productName + "\n";
  prompt +=
      "Target marketplace locale (write ALL copy in this language): " + in.targetLocale + "\n";
  append_if_filled(prompt, "Selling points:\n", in.sellingPoints);
  append_if_filled(prompt, "Must-include keywords: ", in.targetKeywords);
  append_if_filled(prompt, "Competitor ASINs for reference: ", in.competitorAsins);
  prompt += '\n';
  prompt += kClosingText;
  return prompt;
}

// A fence at the end is removed only if one opened the reply. "```json\n{}\n```" loses its first
// line, then the closing fence, leaving {}. Without a newline just the three backticks go, so
// "```{}```" also gives {}.
std::string clean_model_reply(std::string_view reply) {
  std::string_view t = text::trim(reply);
  if (t.substr(0, kFence.size()) == kFence) {
    t.remove_prefix(kFence.size());
    size_t line_end = t.find('\n');
    if (line_end != std::string_view::npos) t.remove_prefix(line_end + 1);
    t = text::trim(t);
    while (t.size() >= kFence.size() && t.substr(t.size() - kFence.size()) == kFence) {
      t.remove_suffix(kFence.size());
    }
    t = text::trim(t);
  }
  return std::string(t);
}

// The result is a view into the argument, which must outlive it. Two objects in a row are kept as
// one piece, and the parser then rejects the second: {"title":"A"} {"title":"B"} ends in trailing
// characters at column 15.
std::string_view cut_json_object(std::string_view cleaned) {
  size_t open = cleaned.find('{');
  size_t close = cleaned.rfind('}');
  if (open != std::string_view::npos && close != std::string_view::npos && open < close) {
    return cleaned.substr(open, close - open + 1);
  }
  return cleaned;
}

std::variant<GenListing, std::string> parse_gen_listing(std::string_view json_text) {
  try {
    // The first value must be JSON; what follows it is judged after the
    // value is read, so a fault inside the value is named first.
    Json whole;
    // The true makes syntax errors throw, and the false on the next line stops reading after one
    // value instead of demanding the end of the text.
    nlohmann::detail::json_sax_dom_parser<Json> builder(whole, true);
    Json::sax_parse(json_text, &builder, nlohmann::detail::input_format_t::json, false);

    // Has to follow the library's pass, as the scanner does not check syntax. Depth 2 covers the
    // root's members and the elements of bullets, the deepest spans that the readers use.
    const Span root = SpanScanner(json_text).value(2);
    GenListing out;
    if (whole.is_object()) {
      out = read_object(json_text, root);
    } else if (whole.is_array()) {
      out = read_array(json_text, root);
    } else {
      wrong_type(whole, "struct GenListing", root);
    }
    size_t rest = json_text.find_first_not_of(" \t\r\n", root.end + 1);
    if (rest != std::string_view::npos) throw ReadError("trailing characters", rest);
    return out;
  } catch (const ReadError& e) {
    return at_position(json_text, e.at, e.what());
  } catch (const Json::exception& e) {
    return reader_text(e.what());
  }
}

Result<ListingDraft> generate_listing(AppState& state, const ListingDraftInput& input) {
  if (text::is_blank(input.storeId) || text::is_blank(input.productName)) {
    return AppError::invalid_input("store_id / product_name 不能为空");
  }
  VL_ASSIGN_OR_RETURN(auto model, provider::load_default_model(state, "chat"));
  if (!model) {
    return AppError::custom("未配置「chat」默认模型：请在「设置 → 模型配置」添加模型并设为默认");
  }
  VL_ASSIGN_OR_RETURN(llm::LlmConfig config, provider::load_model_credentials(state, *model));

  VL_ASSIGN_OR_RETURN(std::string reply,
                      llm::chat_complete(config, build_listing_user_prompt(input),
                                         std::string(kListingSystemPrompt)));

  // Named so that it stays alive while the view cut from it is parsed.
  std::string cleaned = clean_model_reply(reply);
  auto parsed = parse_gen_listing(cut_json_object(cleaned));
  if (const auto* problem = std::get_if<std::string>(&parsed)) {
    return AppError::custom("解析模型输出失败（期望 JSON）：" + *problem + "；原文片段：" +
                            text::truncate_chars(reply, 200));
  }
  auto& listing = std::get<GenListing>(parsed);

  // Starts from the caller's input, so its id and facts are kept, while all four gen fields are
  // replaced by the reply.
  ListingDraftInput record = input;
  record.genTitle = listing.title;
  // Cleared first, so that a reply without bullets does not leave the caller's old ones in place.
  record.genBullets.reset();
  if (!listing.bullets.empty()) {
    std::string joined;
    for (size_t i = 0; i < listing.bullets.size(); ++i) {
      if (i > 0) joined += '\n';
      joined += listing.bullets[i];
    }
    record.genBullets = std::move(joined);
  }
  record.genSearchTerms = listing.search_terms;
  record.genDescription = listing.description;

  VL_ASSIGN_OR_RETURN(std::string id, upsert_listing_draft_row(state, record));
  // Read back so that the answer shows the row as stored, with its status and times. This is a
  // separate statement, so a row that is gone by then gets its own error.
  VL_ASSIGN_OR_RETURN(auto stored, query_listing_draft_by_id(state, id));
  if (!stored) return AppError::custom("生成已保存但读取失败");
  return std::move(*stored);
}

}  // namespace velstrand::services::listing

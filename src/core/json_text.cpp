/*
 * Parses JSON text in one pass, checking structure while the value is built. The parser sends
 * events to WatchingBuilder, which keeps a stack of open containers and forwards the events to the
 * library's builder. Too much depth stops the parse, while a repeated member is only recorded for
 * the caller to judge.
 */
#include "core/json_text.h"

#include <unordered_set>

namespace velstrand {

namespace {

// Builds the value with the library's own DOM builder and watches the
// structure on the way: the depth, and the member names of every open object.
class WatchingBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  // false turns the library's exceptions off, so bad text ends in a false return.
  explicit WatchingBuilder(Json& root) : dom_(root, false) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(number_float_t v, const string_t& s) { return dom_.number_float(v, s); }
  bool string(string_t& v) { return dom_.string(v); }
  bool binary(binary_t& v) { return dom_.binary(v); }

  bool start_object(std::size_t n) {
    if (!enter()) return false;
    // Set after enter(), which pushes every frame as a non-object; nested containers read this
    // flag to learn whether they are member values.
    frames_.back().is_object = true;
    return dom_.start_object(n);
  }
  bool key(string_t& name) {
    Frame& frame = frames_.back();
    // Once a duplicate is found, names are no longer collected, so the first one stands.
    if (!duplicate_ && !frame.names.insert(name).second) {
      DuplicateMember d;
      // Starts at 1 because the root has no name. In {"input":{"items":[{"a":1,"a":2}]}} the path
      // is input, items and the name is a; the array element adds nothing.
      for (std::size_t i = 1; i < frames_.size(); ++i) {
        if (frames_[i].member_value) d.path.push_back(frames_[i].key);
      }
      d.name = name;
      duplicate_ = std::move(d);
    }
    // Kept for enter(), in case this member's value is a container.
    last_key_ = name;
    return dom_.key(name);
  }
  bool end_object() {
    frames_.pop_back();
    return dom_.end_object();
  }
  bool start_array(std::size_t n) {
    if (!enter()) return false;
    return dom_.start_array(n);
  }
  bool end_array() {
    frames_.pop_back();
    return dom_.end_array();
  }

  template <class Exception>
  bool parse_error(std::size_t pos, const std::string& token, const Exception& e) {
    if (error_.empty()) error_ = e.what();
    return dom_.parse_error(pos, token, e);
  }

  const std::string& error() const { return error_; }
  bool too_deep() const { return too_deep_; }
  std::optional<DuplicateMember>& duplicate() { return duplicate_; }

 private:
  struct Frame {
    bool is_object;
    bool member_value;  // the container is a member's value (not the root or an element)
    std::string key;    // that member's name
    std::unordered_set<std::string> names;  // members seen so far, for objects
  };

  bool enter() {
    // Checked before the push: 512 containers may be open, counting the root, and the 513th is
    // refused.
    if (frames_.size() >= kMaxJsonDepth) {
      error_ = "JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
      too_deep_ = true;
      return false;
    }
    bool member_value = !frames_.empty() && frames_.back().is_object;
    // The name is copied because members inside the new container will overwrite last_key_.
    frames_.push_back(Frame{false, member_value, member_value ? last_key_ : std::string(), {}});
    return true;
  }

  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  std::vector<Frame> frames_;
  std::string last_key_;
  std::optional<DuplicateMember> duplicate_;
  std::string error_;
  bool too_deep_ = false;
};

}  // namespace

std::variant<ParsedJson, JsonRefusal> parse_json_text(std::string_view text) {
  ParsedJson out;
  WatchingBuilder builder(out.value);
  // On refusal the partly built value is dropped with out.
  if (!Json::sax_parse(text, &builder) || !builder.error().empty()) {
    return JsonRefusal{builder.too_deep(), builder.error()};
  }
  out.duplicate = std::move(builder.duplicate());
  return out;
}

std::string duplicate_args_text(std::string_view command, const DuplicateMember& duplicate) {
  // Only the outermost name is used as the argument: for path input, items and name a, the text
  // names `input` and `a`.
  const std::string& argument = duplicate.path.empty() ? duplicate.name : duplicate.path.front();
  return "invalid args `" + argument + "` for command `" + std::string(command) +
         "`: duplicate field `" + duplicate.name + "`";
}

}  // namespace velstrand

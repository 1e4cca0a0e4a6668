/*
 * Looks up a command by name, runs its handler against the payload and hands one Answer to the
 * responder, either on the caller's thread or on a pool worker. The blocking calls are built on
 * the same path through a promise. Answer values are normally JSON documents, but JsonTextWriter
 * can build the text directly; it then travels as a tagged binary value that value_text copies out
 * and value_document parses back.
 */
#include "commands/dispatch.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <thread>

namespace velstrand::commands {

namespace {

// The worker pool of the asynchronous commands, started on first use.
class AsyncRuntime {
 public:
  static AsyncRuntime& instance() {
    static AsyncRuntime runtime;
    return runtime;
  }

  void spawn(std::function<void()> task) {
    {
      std::lock_guard lock(mutex_);
      // Checked under the lock, so two first callers cannot both start the pool.
      if (workers_.empty()) start();
      tasks_.push_back(std::move(task));
    }
    ready_.notify_one();
  }

  // The lock is released before joining because workers need it to wake up and see stopping_.
  ~AsyncRuntime() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    for (auto& w : workers_) w.join();
  }

 private:
  void start() {
    // hardware_concurrency may return 0 when unknown, which gives 2 workers; 32 cores give 8.
    unsigned n = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
    for (unsigned i = 0; i < n; ++i) workers_.emplace_back([this] { run(); });
  }

  void run() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        // Tested on the queue and not on stopping_, so tasks already queued at shutdown still run
        // before the worker leaves.
        if (tasks_.empty()) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      // Runs without the lock, so a slow command does not hold up other workers or spawn.
      task();
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  std::vector<std::thread> workers_;
  bool stopping_ = false;
};

// Reads the arguments and runs the body; every failure becomes an answer.
Answer run(const CommandTable::Entry& entry, std::string_view name, const Payload& args,
           AppState& state) {
  try {
    Call call(name, args, &state);
    return entry.handler(call);
  } catch (const ArgRejection& e) {
    // Must precede the std::exception handler, which would also match and wrap the text in a code
    // and message object; argument rejections are plain text.
    return {false, Json(e.what())};
  } catch (const std::exception& e) {
    return reject(AppError::custom(std::string("命令执行失败: ") + e.what()));
  }
}

}  // namespace

void CommandTable::add(std::string_view name, Handler handler, Mode mode) {
  // Adding a name again replaces the earlier handler and mode.
  entries_.insert_or_assign(std::string(name), Entry{std::move(handler), mode});
}

const CommandTable::Entry* CommandTable::find(std::string_view name) const {
  auto it = entries_.find(std::string(name));
  return it == entries_.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& [name, entry] : entries_) out.push_back(name);
  // The hash map has no stable order; sorting makes the list repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

Json ipc_error(const AppError& error) {
  Json j = Json::object();
  j["code"] = std::string(error.code());
  j["message"] = error.message();
  return j;
}

bool dispatch_command(AppState& state, std::string_view name, Payload args, Responder respond) {
  const CommandTable::Entry* entry = command_table().find(name);
  if (!entry) return false;
  if (entry->mode == Mode::Sync) {
    respond(run(*entry, name, args, state));
    return true;
  }
  // The task may outlive this call, so name, args and respond are owned by the closure. The entry
  // pointer relies on the table staying unchanged, and state must outlive the task.
  AsyncRuntime::instance().spawn([entry, name = std::string(name), args = std::move(args),
                                  respond = std::move(respond),
                                  &state] { respond(run(*entry, name, args, state)); });
  return true;
}

std::string not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

void invoke_command(AppState& state, std::string_view name, Payload args, Responder respond) {
  // Checked up front because args and respond are moved into dispatch_command and could not be
  // used for an answer afterwards.
  if (!command_table().find(name)) {
    respond({false, Json(not_found_text(name))});
    return;
  }
  dispatch_command(state, name, std::move(args), std::move(respond));
}

Answer call_command_text(AppState& state, std::string_view name, Payload args) {
  std::promise<Answer> done;
  auto answered = done.get_future();
  // Capturing the local promise by reference works because get below blocks until the responder
  // has set it.
  invoke_command(state, name, std::move(args), [&done](Answer a) { done.set_value(std::move(a)); });
  return answered.get();
}

Answer call_command(AppState& state, std::string_view name, Payload args) {
  Answer a = call_command_text(state, name, std::move(args));
  a.value = value_document(std::move(a.value));
  return a;
}

// ---- ready JSON text ----

Json ready_json(std::vector<std::uint8_t>&& text) {
  return Json::binary(std::move(text), kReadyJsonSubtype);
}

// The pointer aims into value, so it must not be kept longer than value. Other binary values, with
// no subtype or another one, give null.
const std::vector<std::uint8_t>* ready_json_text(const Json& value) {
  if (!value.is_binary()) return nullptr;
  const auto& b = value.get_binary();
  if (!b.has_subtype() || b.subtype() != kReadyJsonSubtype) return nullptr;
  return &b;
}

std::string value_text(const Json& value) {
  if (const auto* text = ready_json_text(value)) return std::string(text->begin(), text->end());
  // Without the replace handler, dump would throw on invalid UTF-8.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json value_document(Json value) {
  const auto* text = ready_json_text(value);
  if (!text) return value;
  return Json::parse(text->begin(), text->end());
}

namespace {

// Appends the serializer's output to the writer's buffer.
class BytesOutput : public nlohmann::detail::output_adapter_protocol<char> {
 public:
  explicit BytesOutput(std::vector<std::uint8_t>& out) : out_(out) {}
  void write_character(char c) override { out_.push_back(static_cast<std::uint8_t>(c)); }
  void write_characters(const char* s, std::size_t n) override {
    out_.insert(out_.end(), s, s + n);
  }

 private:
  std::vector<std::uint8_t>& out_;
};

// Plain printable ASCII is written as is; anything else goes through the
// library's own escaping.
bool plain_ascii(std::string_view text) {
  for (unsigned char c : text) {
    // Quotes and backslashes need escaping, and bytes above 0x7e include all UTF-8 sequences,
    // which the library has to check.
    if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') return false;
  }
  return true;
}

}  // namespace

struct JsonTextWriter::Serializer {
  explicit Serializer(std::vector<std::uint8_t>& out)
      : s(std::make_shared<BytesOutput>(out), ' ', Json::error_handler_t::replace) {}
  nlohmann::detail::serializer<Json> s;
};

JsonTextWriter::JsonTextWriter() : serializer_(std::make_unique<Serializer>(out_)) {}
// Defined here because unique_ptr needs the complete Serializer type to delete it.
JsonTextWriter::~JsonTextWriter() = default;

// Called before each key, value and opening bracket. In [1,2] the first value finds first_ true
// and writes no comma; the second finds it false and does.
void JsonTextWriter::separate() {
  if (!first_) out_.push_back(',');
  first_ = false;
}

void JsonTextWriter::open(char c) {
  separate();
  out_.push_back(static_cast<std::uint8_t>(c));
  first_ = true;
}

void JsonTextWriter::close(char c) {
  out_.push_back(static_cast<std::uint8_t>(c));
  // The closed array or object is itself an element of its parent, so whatever follows it needs a
  // comma.
  first_ = false;
}

void JsonTextWriter::key(std::string_view name) {
  separate();
  out_.push_back('"');
  // Written without escaping, so a name containing a quote or backslash would break the text.
  raw(name);
  raw("\":");
  first_ = true;  // the value that follows takes no comma
}

// Compact and without ASCII escaping, matching the settings of value_text.
void JsonTextWriter::dump(const Json& scalar) { serializer_->s.dump(scalar, false, false, 0); }

void JsonTextWriter::value(std::string_view text) {
  separate();
  if (plain_ascii(text)) {
    out_.push_back('"');
    raw(text);
    out_.push_back('"');
  } else {
    dump(Json(text));
  }
}

void JsonTextWriter::value(double number) {
  separate();
  // The library formats the number; NaN and infinities come out as null.
  dump(Json(number));
}

void JsonTextWriter::value(std::int64_t number) {
  separate();
  dump(Json(number));
}

void JsonTextWriter::value(bool flag) {
  separate();
  raw(flag ? "true" : "false");
}

void JsonTextWriter::null() {
  separate();
  raw("null");
}

Json JsonTextWriter::take() {
  Json out = ready_json(std::move(out_));
  // Leaves the writer ready for another document: the serializer refers to the out_ member, not to
  // the storage moved away.
  out_ = {};
  first_ = true;
  return out;
}

}  // namespace velstrand::commands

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
      if (workers_.empty()) start();
      tasks_.push_back(std::move(task));
    }
    ready_.notify_one();
  }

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
    unsigned n = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
    for (unsigned i = 0; i < n; ++i) workers_.emplace_back([this] { run(); });
  }

  void run() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        if (tasks_.empty()) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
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
    return {false, Json(e.what())};
  } catch (const std::exception& e) {
    return reject(AppError::custom(std::string("命令执行失败: ") + e.what()));
  }
}

}  // namespace

void CommandTable::add(std::string_view name, Handler handler, Mode mode) {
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
  AsyncRuntime::instance().spawn([entry, name = std::string(name), args = std::move(args),
                                  respond = std::move(respond),
                                  &state] { respond(run(*entry, name, args, state)); });
  return true;
}

std::string not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

void invoke_command(AppState& state, std::string_view name, Payload args, Responder respond) {
  if (!command_table().find(name)) {
    respond({false, Json(not_found_text(name))});
    return;
  }
  dispatch_command(state, name, std::move(args), std::move(respond));
}

Answer call_command(AppState& state, std::string_view name, Payload args) {
  std::promise<Answer> done;
  auto answered = done.get_future();
  invoke_command(state, name, std::move(args), [&done](Answer a) { done.set_value(std::move(a)); });
  return answered.get();
}

}  // namespace velstrand::commands

// The updater plugin: the pages' "plugin:updater|..." commands on top of the
// GUI-free updater. Network and disk work runs on a thread of its own and
// answers through the responder; download progress goes to the page's
// channel as {"event": "Started" | "Progress" | "Finished", "data"}.
//
// An update found by `check` is held as an application resource (its rid);
// "plugin:resources|close" drops it.
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/app.h"
#include "platform/main_thread.h"
#include "platform/plugins.h"
#include "updater/updater.h"

namespace velstrand::platform {

namespace {

// Shared between the application's resource table and the worker threads that use it. `release` is
// filled in before the update gets its rid and is only read afterwards; `files` changes later, so
// it is the part the mutex guards.
struct PendingUpdate {
  updater::Release release;
  std::mutex mutex;
  std::optional<updater::PackageFiles> files;  // set once a download passed its checks
};

// Sends download events to one page channel. Chunks are summed and sent at
// most every 100 ms: a large package arrives in thousands of pieces, and the
// page only adds them up.
class ProgressChannel {
 public:
  ProgressChannel(WebView* webview, std::optional<std::int64_t> channel)
      : webview_(webview), channel_(channel) {}

  // The callbacks hold `this`, so the channel must outlive the download they are given to. In
  // `handle` it lives on the worker's stack around that call.
  updater::DownloadEvents events() {
    updater::DownloadEvents e;
    e.on_start = [this](std::optional<std::uint64_t> length) {
      Json data = Json::object();
      // When the length is unknown, contentLength is left out.
      if (length) data["contentLength"] = *length;
      send({{"event", "Started"}, {"data", data}});
      last_ = std::chrono::steady_clock::now();
    };
    e.on_chunk = [this](std::size_t n) {
      pending_ += n;
      auto now = std::chrono::steady_clock::now();
      // With chunks of 16384 bytes at 10, 40 and 110 ms after the start, nothing is sent for the
      // first two, and the third sends one Progress with chunkLength 49152.
      if (now - last_ >= std::chrono::milliseconds(100)) {
        flush();
        last_ = now;
      }
    };
    e.on_finished = [this] {
      // Bytes from the last, unfinished interval go out before Finished, so the lengths sent add
      // up to all the bytes received.
      flush();
      send({{"event", "Finished"}});
    };
    return e;
  }

 private:
  void flush() {
    if (pending_ == 0) return;
    send({{"event", "Progress"}, {"data", {{"chunkLength", pending_}}}});
    pending_ = 0;
  }

  // Without a channel the events are dropped. The `&&` in the script makes it do nothing on a page
  // that has no bridge object, and the `replace` handler swaps invalid UTF-8 for a substitute
  // character where dump would otherwise throw.
  void send(const Json& payload) {
    if (!channel_) return;
    std::string script = "window.__VELSTRAND_IPC__&&window.__VELSTRAND_IPC__.deliver(" +
                         std::to_string(*channel_) + "," +
                         payload.dump(-1, ' ', false, Json::error_handler_t::replace) + ")";
    // Events arise on the download thread, while the webview may only be used on the main thread.
    run_on_main_thread(
        [wv = webview_, script = std::move(script)] { wv->evaluate_script(script); });
  }

  WebView* webview_;
  std::optional<std::int64_t> channel_;
  std::uint64_t pending_ = 0;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

Json update_metadata(std::uint32_t rid, const std::string& current, const updater::Release& r) {
  Json j = Json::object();
  j["rid"] = rid;
  j["available"] = true;
  j["currentVersion"] = current;
  j["version"] = r.version_text;
  // The date and the notes are optional in a release; a missing one leaves its key out, it is not
  // sent as null.
  if (r.pub_date) j["date"] = *r.pub_date;
  if (r.notes) j["body"] = *r.notes;
  j["rawJson"] = r.raw;
  return j;
}

class UpdaterPlugin final : public Plugin {
 public:
  explicit UpdaterPlugin(UpdaterPluginOptions options) : options_(std::move(options)) {}

  std::string_view id() const override { return "updater"; }

  Result<void> initialize(Application& app) override {
    const AppConfig& config = app.context().config;
    updater::Settings s;
    // Only the first configured endpoint is used. With none configured, the setting keeps its
    // default.
    if (!config.updater.endpoints.empty()) s.endpoint = config.updater.endpoints.front();
    s.public_key = config.updater.pubkey;
    s.ca_file = options_.ca_file;
    s.current_version = config.version;
    s.program = options_.program;
    // Shared, so that a worker thread still running keeps the updater alive.
    updater_ = std::make_shared<updater::Updater>(std::move(s));
    return Ok();
  }

  bool handle(Application& app, Invocation& inv) override {
    if (inv.command == "check") {
      check(app, inv.responder);
      return true;
    }
    const bool download = inv.command == "download";
    const bool install = inv.command == "install";
    const bool both = inv.command == "download_and_install";
    // False tells the caller that the command is not one of ours. Past this point each path
    // returns true and answers through the responder.
    if (!download && !install && !both) return false;

    auto rid = inv.args.find("rid");
    // A negative number, a fraction or a string such as "3" is rejected here.
    if (rid == inv.args.end() || !rid->is_number_unsigned()) {
      inv.responder.reject(invalid_args_text(inv.command, "rid", "expected an unsigned integer"));
      return true;
    }
    std::shared_ptr<PendingUpdate> pending = find(app, rid->get<std::uint32_t>());
    if (!pending) {
      inv.responder.reject("更新句柄不存在或已关闭");
      return true;
    }
    std::optional<std::int64_t> channel;
    // Progress is optional: a missing or non-integer onEvent gives no channel and the download
    // runs silently.
    if (auto ch = inv.args.find("onEvent"); ch != inv.args.end() && ch->is_number_integer()) {
      channel = ch->get<std::int64_t>();
    }
    // The thread holds its own share of `pending`, so closing the resource during a download does
    // not free the update under it.
    std::thread([updater = updater_, pending, responder = inv.responder, webview = &inv.webview,
                 channel, download, install, both] {
      Result<void> done = Ok();
      if (install) {
        std::optional<updater::PackageFiles> files;
        {
          // The lock covers only the copy, so a long installation does not block a download that
          // wants to store its files.
          std::lock_guard lock(pending->mutex);
          files = pending->files;
        }
        done =
            files ? updater->install(*files) : Result<void>(AppError::custom("更新尚未下载完成"));
      } else {
        ProgressChannel progress(webview, channel);
        auto files = both ? updater->download_and_install(pending->release, progress.events())
                          : updater->download(pending->release, progress.events());
        // Both download commands store their files, so a later "install" can use them. A failure
        // leaves `files` alone, and those of an earlier successful download stay installable.
        if (files.ok()) {
          std::lock_guard lock(pending->mutex);
          pending->files = std::move(files).value();
        } else {
          done = std::move(files).error();
        }
      }
      if (done.ok()) {
        responder.resolve(nullptr);
      } else {
        responder.reject(done.error().message());
      }
    }).detach();
    return true;
  }

 private:
  void check(Application& app, Responder responder) {
    std::thread([this, &app, updater = updater_, responder] {
      auto found = updater->check();
      // Only the network request runs on the worker. The result goes back to the main thread,
      // where handles_ may be touched; the lambda is mutable so that the release can be moved out
      // of `found`.
      run_on_main_thread([this, &app, updater, responder, found = std::move(found)]() mutable {
        if (!found.ok()) {
          responder.reject(found.error().message());
          return;
        }
        // No update is a success answered with null, unlike a failed check, which rejects.
        if (!found->has_value()) {
          responder.resolve(nullptr);
          return;
        }
        auto pending = std::make_shared<PendingUpdate>();
        pending->release = std::move(**found);
        const std::uint32_t rid = app.add_resource(pending);
        // Only a weak reference is kept, so this table does not keep an update alive once its
        // resource is closed.
        handles_[rid] = pending;
        responder.resolve(
            update_metadata(rid, updater->settings().current_version, pending->release));
      });
    }).detach();
  }

  // The update behind `rid`, when it is one of ours and still open.
  std::shared_ptr<PendingUpdate> find(Application& app, std::uint32_t rid) {
    std::erase_if(handles_, [](const auto& h) { return h.second.expired(); });
    auto it = handles_.find(rid);
    if (it == handles_.end()) return nullptr;
    auto pending = it->second.lock();
    // A worker may still hold an update whose resource was closed, and then the weak pointer still
    // locks. Asking the application as well makes a closed rid fail at once.
    if (!pending || app.resource(rid) != pending) return nullptr;
    return pending;
  }

  UpdaterPluginOptions options_;
  std::shared_ptr<updater::Updater> updater_;
  std::map<std::uint32_t, std::weak_ptr<PendingUpdate>> handles_;  // main thread only
};

}  // namespace

std::unique_ptr<Plugin> make_updater_plugin(UpdaterPluginOptions options) {
  return std::make_unique<UpdaterPlugin>(std::move(options));
}

}  // namespace velstrand::platform

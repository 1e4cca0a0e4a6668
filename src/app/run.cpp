/*
 * Runs the desktop program from its first step to exit or restart. The order matters: the program
 * path is recorded first, the plugins and hooks are registered on the builder, the context is
 * built on its own thread, and only then is the application built and run. The set-up hook fills
 * the static state that the command handler and the exit callback share, and the process plugin
 * sets the static flag that makes the exit callback re-execute the program.
 */
#include "app/run.h"

#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "app/app_context.h"
#include "app/lifecycle.h"
#include "app/restart.h"
#include "app/update_service.h"
#include "commands/dispatch.h"
#include "core/log.h"
#include "platform/app.h"
#include "platform/plugins.h"
#include "platform/webview.h"
#include "state/setup.h"

namespace velstrand::app {

namespace {

constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;
// Linux limits a thread name to 15 characters plus the terminator, and this one has exactly 15; a
// longer name would be refused.
constexpr const char* kContextThreadName = "gen-app-context";

// Builds the context on a thread with an 8 MiB stack and joins it.
platform::AppContext build_context_on_thread(platform::AssetStore assets) {
  // The job lives on this function's stack, which is sound because the thread is joined before the
  // function returns.
  struct Job {
    platform::AssetStore assets;
    std::unique_ptr<platform::AppContext> result;
  } job{assets, nullptr};

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextThreadStack);
  pthread_t thread;
  int rc = pthread_create(
      &thread, &attr,
      [](void* data) -> void* {
        pthread_setname_np(pthread_self(), kContextThreadName);
        auto* job = static_cast<Job*>(data);
        // An exception that left the thread function would terminate the process without this
        // message, so it is caught here.
        try {
          job->result = std::make_unique<platform::AppContext>(build_app_context(job->assets));
        } catch (const std::exception& e) {
          platform::fatal(std::string("thread '") + kContextThreadName +
                          "' failed in build_app_context: " + e.what());
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  // pthread_create returns its error number and does not set errno, hence strerror(rc).
  if (rc != 0) {
    platform::fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
  }
  pthread_join(thread, nullptr);
  return std::move(*job.result);
}

// Started by WebKitWebDriver: it passes --automation and names the port of
// its session in WEBKIT_INSPECTOR_SERVER.
bool started_for_automation(int argc, char** argv) {
  // Both signs are required: the flag alone, or the variable alone, still counts as a normal
  // start.
  bool flag = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--automation") == 0) flag = true;
  return flag && std::getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
}

}  // namespace

void run(int argc, char** argv) {
  record_program_path();
  platform::LaunchOptions options;
  options.automation = started_for_automation(argc, argv);
  if (!options.automation) {
    // A normal start opens no inspector port, whatever the environment says.
    unsetenv("WEBKIT_INSPECTOR_SERVER");
    unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
  }

  std::filesystem::path data_dir;
  if (auto dir = default_data_dir(); dir.ok()) {
    data_dir = std::move(dir).value();
  } else {
    platform::fatal("error while running the application: " + dir.error().message());
  }

  // The managed state, registered by the set-up hook.
  static std::unique_ptr<AppState> state;
  // Static storage lets the callbacks below reach the state and this flag without capturing them.
  static bool restart_requested = false;

  const std::optional<UpdateService> update_service = update_service_override();
  platform::UpdaterPluginOptions updater_options;
  updater_options.program = program_path();
  if (update_service) updater_options.ca_file = update_service->ca_file;

  const std::filesystem::path log_file = data_dir / "logs" / "velstrand.log";
  platform::set_crash_notice_log_file(log_file);

  platform::Builder builder;
  builder.plugin(platform::make_opener_plugin())
      .plugin(platform::make_store_plugin(data_dir / "stores"))
      .plugin(platform::make_log_plugin(log_file))
      .plugin(platform::make_updater_plugin(updater_options))
      .plugin(platform::make_process_plugin([](platform::Application& app) {
        // Leave the loop first; the run callback then re-executes the program.
        restart_requested = true;
        app.request_exit(0);
      }))
      .plugin(platform::make_dialog_plugin());

  builder.setup([data_dir](platform::Application& app) -> Result<void> {
    struct Shell final : ShellServices {
      platform::Application& app;
      explicit Shell(platform::Application& a) : app(a) {}
      Result<void> create_tray() override { return app::create_tray(app); }
    } shell(app);
    auto set_up = run_setup(data_dir, shell);
    // On failure the state stays null, so the command handler keeps declining.
    if (!set_up.ok()) return std::move(set_up).error();
    state = std::move(set_up).value();
    return Ok();
  });

  builder.invoke_handler([](platform::Application&, platform::Invocation& inv) {
    // Returning false before set-up has finished avoids dereferencing a null state.
    if (!state) return false;
    // The answer callback holds its own copy of the responder, so it does not depend on inv after
    // this handler returns.
    platform::Responder responder = inv.responder;
    return commands::dispatch_command(
        *state, inv.key, commands::Payload(std::move(inv.args)),
        [responder](commands::Answer a) { responder.answer(a.ok, std::move(a.value)); });
  });

  builder.on_window_event(hide_on_close);

  platform::AppContext context = build_context_on_thread(platform::embedded_asset_store());
  // The override replaces the built-in values, so it must come after the context is built and
  // before it is moved into build().
  if (update_service) {
    context.config.updater.endpoints = {update_service->endpoint};
    context.config.updater.pubkey = update_service->public_key;
  }

  auto app = builder.build(std::move(context), options);
  if (!app.ok()) {
    platform::fatal("error while running the application: " + app.error().message());
  }
  app.value()->run([argv](platform::Application&, platform::RunEvent event) {
    // Other run events need nothing here; the clean-up and restart belong to the exit alone.
    if (event != platform::RunEvent::Exit) return;
    // Close the database under its lock, so a write that a worker has begun
    // ends first; the lock stays taken so nothing touches the closed
    // connection.
    if (state) {
      auto guard = lock_connection(*state);
      // Moving the guard into a static keeps the lock after this block; a local guard would
      // release it at the closing brace. If the lock cannot be had, the close is skipped and a
      // requested restart still goes ahead.
      if (guard.ok()) {
        (*guard)->close();
        static std::optional<ConnectionGuard> held;
        held.emplace(std::move(guard).value());
      }
    }
    if (!restart_requested) return;
    // Become the program file recorded at start: after an update, the new
    // one.
    log::error("velstrand_lib", "failed to restart: " + exec_program(argv));
  });
}

}  // namespace velstrand::app

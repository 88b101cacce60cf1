#include "lib/run.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "lib/log_setup.hpp"
#include "lib/main_window.hpp"
#include "shell/context.hpp"
#include "shell/dirs.hpp"

namespace shell {

namespace {

constexpr std::size_t CONTEXT_STACK = 8u << 20;

// The context is built on a thread with a large stack of its own, away from
// the main thread's; a failure there ends the program before anything opens.
Context context_on_own_thread() {
  struct Work {
    std::optional<std::expected<Context, std::string>> result;
  } work;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, CONTEXT_STACK);
  pthread_t thread;
  const int started = pthread_create(
      &thread, &attr,
      [](void* data) -> void* {
        static_cast<Work*>(data)->result = build_context();
        return nullptr;
      },
      &work);
  pthread_attr_destroy(&attr);
  if (started != 0) {
    std::fprintf(stderr, "No thread with an 8 MiB stack could be created to build the application context: %s\n",
                 std::strerror(started));
    std::exit(101);
  }
  pthread_join(thread, nullptr);
  if (!work.result || !*work.result) {
    std::fprintf(stderr, "Building the application context failed: %s\n",
                 work.result ? work.result->error().c_str() : "no result");
    std::exit(101);
  }
  return **work.result;
}

[[noreturn]] void build_failed(const std::string& why) {
  std::fprintf(stderr, "error while building Dorvane: %s\n", why.c_str());
  std::exit(1);
}

struct App {
  Context context;
  StartCore start_core;
  commands::Dispatch dispatch;
  bool automation = false;
  std::unique_ptr<MainWindow> window;
};

// Runs once, in the first instance only: a second launch hands over to the
// first before this.
void setup(GtkApplication* gtk_app, gpointer data) {
  App& app = *static_cast<App*>(data);
  auto dirs = app_dirs(app.context.identity.identifier, [](const char* name) { return std::getenv(name); });
  if (!dirs) build_failed(dirs.error());
  if (auto logged = start_logging(dirs->log, std::string(app.context.identity.name)); !logged)
    build_failed(logged.error());

  // The session starts searching before the window opens; its snapshots
  // reach the page once the page is shown, and the page asks for the current
  // one when it starts.
  app.dispatch = app.start_core(*dirs);
  app.window = std::make_unique<MainWindow>(gtk_app, app.context, *dirs, app.dispatch, app.automation);
}

// The first launch, and every later one (handed over by the single-instance
// lock), shows the window.
void activate(GtkApplication*, gpointer data) {
  App& app = *static_cast<App*>(data);
  if (app.window) app.window->show();
}

}  // namespace

int run(int argc, char** argv, StartCore start_core) {
  bool automation = false;
  std::vector<char*> args{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0) automation = true;
    else args.push_back(argv[i]);
  }
  args.push_back(nullptr);

  App app{context_on_own_thread(), std::move(start_core), {}, automation, nullptr};

  if (!gtk_init_check(nullptr, nullptr)) build_failed("cannot open the display");
  g_set_application_name(std::string(app.context.identity.name).c_str());
  g_set_prgname(std::string(app.context.identity.identifier).c_str());

  // A driven instance runs beside any other, so a test never hands its
  // session to a program that is already open.
  const std::string id(app.context.identity.identifier);
  GtkApplication* gtk_app =
      gtk_application_new(id.c_str(), automation ? G_APPLICATION_NON_UNIQUE : G_APPLICATION_DEFAULT_FLAGS);
  g_signal_connect(gtk_app, "startup", G_CALLBACK(setup), &app);
  g_signal_connect(gtk_app, "activate", G_CALLBACK(activate), &app);
  const int status = g_application_run(G_APPLICATION(gtk_app), static_cast<int>(args.size()) - 1, args.data());
  app.window.reset();
  g_object_unref(gtk_app);
  return status;
}

}  // namespace shell

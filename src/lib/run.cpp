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

#include "helix/session/snapshot.hpp"
#include "lib/desktop_services.hpp"
#include "lib/file_dialogs.hpp"
#include "lib/help_menu.hpp"
#include "lib/log_setup.hpp"
#include "lib/main_window.hpp"
#include "lib/tray.hpp"
#include "lib/window_shell.hpp"
#include "logging/log.hpp"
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
  bool automation = false;
  GtkApplication* gtk = nullptr;
  CoreHandle core;
  std::shared_ptr<std::atomic<bool>> keep_in_tray = std::make_shared<std::atomic<bool>>(true);
  std::shared_ptr<TrayIcon> tray;
  std::shared_ptr<DesktopServices> services;
  std::unique_ptr<MainWindow> window;
  std::unique_ptr<WindowShell> window_shell;

  void show() {
    if (window) window->show();
  }
  void press(helix::client::Key key) {
    if (core.press) core.press(key);
  }
  void quit() {
    if (window_shell) window_shell->quit();
    else g_application_quit(G_APPLICATION(gtk));
  }
};

// The listener's view of the desktop: the tray's texts, and what the
// desktop's media controls show.
class DesktopTray final : public listener::Tray {
 public:
  DesktopTray(std::shared_ptr<TrayIcon> tray, std::shared_ptr<DesktopServices> services)
      : tray_(std::move(tray)), services_(std::move(services)) {}
  void set_now_text(const std::string& text) override {
    if (tray_) tray_->set_now_text(text);
  }
  void set_tooltip(const std::string& text) override {
    if (tray_) tray_->set_tooltip(text);
  }
  void now_playing(const helix::session::Snapshot& snapshot) override {
    NowPlaying now;
    now.connected = snapshot.status && snapshot.phase == helix::session::Phase::connected;
    if (snapshot.status) {
      now.playing = snapshot.status->playing;
      now.title = snapshot.status->track;
      now.artist = snapshot.status->artist;
      now.album = snapshot.status->album;
    }
    services_->player().show(now);
  }

 private:
  std::shared_ptr<TrayIcon> tray_;
  std::shared_ptr<DesktopServices> services_;
};

void tray_chosen(App& app, std::string_view id) {
  using helix::client::Key;
  if (id == "play") app.press(Key::Play);
  else if (id == "next") app.press(Key::Next);
  else if (id == "back") app.press(Key::Back);
  else if (id == "show") app.show();
  else if (id == "quit") app.quit();
}

// Runs once, in the first instance only: a second launch hands over to the
// first before this.
void setup(GtkApplication* gtk_app, gpointer data) {
  App& app = *static_cast<App*>(data);
  auto dirs = app_dirs(app.context.identity.identifier, [](const char* name) { return std::getenv(name); });
  if (!dirs) build_failed(dirs.error());
  const std::string product(app.context.identity.name);
  if (auto logged = start_logging(dirs->log, product); !logged) build_failed(logged.error());

  // The page's calls reach the core once it is started below; the page
  // cannot call before the event loop runs.
  app.window = std::make_unique<MainWindow>(
      gtk_app, app.context, *dirs,
      [&app](const std::string& name, json::Value args, commands::ReplySink reply) {
        app.core.dispatch(name, std::move(args), std::move(reply));
      },
      app.automation);
  app.window_shell = std::make_unique<WindowShell>(
      app.window->window(), dirs->data,
      WindowShell::Hooks{app.keep_in_tray, [&app] { return app.tray && app.tray->has_host(); },
                         [&app](bool gained) {
                           if (app.core.focus) app.core.focus(gained);
                         },
                         [&app] { g_application_quit(G_APPLICATION(app.gtk)); }});
  app.window_shell->restore();
  app.window_shell->fit_to_screen();

  install_help_menu(gtk_app, app.context, app.window->header_bar());
  // The title bar's button shows the Help menu; no menu bar row above the page.
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(app.window->window()), FALSE);

  // Without a tray the program still works; closing the window then quits.
  if (auto tray = TrayIcon::create(dirs->cache, [&app](std::string_view id) { tray_chosen(app, id); })) {
    app.tray = std::move(*tray);
  } else {
    logging::warn(logging::APP_TARGET, "The tray icon could not be made: " + tray.error());
  }

  app.services = std::make_shared<DesktopServices>(
      *dirs, product + ".log", std::string(app.context.identity.version),
      [&app](helix::client::Key key) { app.press(key); }, [&app] { app.show(); },
      [&app] {
        if (app.window_shell) app.window_shell->store();
      });
  auto dialogs = std::make_shared<FileDialogs>(
      [&app]() -> GtkWindow* { return app.window ? app.window->window() : nullptr; });
  app.core = app.start_core(*dirs, Desktop{std::make_shared<DesktopTray>(app.tray, app.services), app.services,
                                           app.keep_in_tray, std::move(dialogs)});
}

// The first launch, and every later one (handed over by the single-instance
// lock), shows the window.
void activate(GtkApplication*, gpointer data) { static_cast<App*>(data)->show(); }

// A later launch's arguments are no concern of the running program: any
// launch only shows the window, and the later one ends with 0.
int command_line(GApplication* gtk_app, GApplicationCommandLine*, gpointer) {
  g_application_activate(gtk_app);
  return 0;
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

  App app;
  app.context = context_on_own_thread();
  app.start_core = std::move(start_core);
  app.automation = automation;

  if (!gtk_init_check(nullptr, nullptr)) build_failed("cannot open the display");
  g_set_application_name(std::string(app.context.identity.name).c_str());
  g_set_prgname(std::string(app.context.identity.identifier).c_str());

  // A driven instance runs beside any other, so a test never hands its
  // session to a program that is already open.
  const std::string id(app.context.identity.identifier);
  const auto flags = static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_COMMAND_LINE |
                                                    (automation ? G_APPLICATION_NON_UNIQUE : 0));
  GtkApplication* gtk_app = gtk_application_new(id.c_str(), flags);
  app.gtk = gtk_app;
  g_signal_connect(gtk_app, "startup", G_CALLBACK(setup), &app);
  g_signal_connect(gtk_app, "activate", G_CALLBACK(activate), &app);
  g_signal_connect(gtk_app, "command-line", G_CALLBACK(command_line), &app);
  const int status = g_application_run(G_APPLICATION(gtk_app), static_cast<int>(args.size()) - 1, args.data());
  if (app.services) app.services->release_all();
  app.window_shell.reset();
  app.window.reset();
  g_object_unref(gtk_app);
  return status;
}

}  // namespace shell

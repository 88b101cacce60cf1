#pragma once
// The tray icon and its menu (a StatusNotifier item through
// ayatana-appindicator). The listener's texts reach it from any thread.
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "listener/state_listener.hpp"

typedef struct _AppIndicator AppIndicator;
typedef struct _GtkWidget GtkWidget;

namespace shell {

class TrayIcon final : public listener::Tray, public std::enable_shared_from_this<TrayIcon> {
 public:
  // Called on the main thread with the chosen item's id ("play", "quit" …).
  using Chosen = std::function<void(std::string_view id)>;

  // Main thread only. The icon's picture is written to `cache` first, where
  // the tray host reads it; fails with the reason when it cannot be.
  static std::expected<std::shared_ptr<TrayIcon>, std::string> create(const std::filesystem::path& cache,
                                                                        Chosen chosen);
  ~TrayIcon() override;

  void set_now_text(const std::string& text) override;
  void set_tooltip(const std::string& text) override;

  // Whether a tray host shows the icon now (main thread).
  bool has_host() const;

 private:
  TrayIcon() = default;
  AppIndicator* indicator_ = nullptr;
  GtkWidget* now_ = nullptr;
  Chosen chosen_;
};

}  // namespace shell

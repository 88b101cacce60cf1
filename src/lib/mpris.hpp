#pragma once
// The desktop's media-player interface (MPRIS on the session bus): while it
// is claimed, the desktop's media controls show what the unit plays, and
// desktops whose media daemon holds the keyboard's media keys send their
// presses here.
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "helix/client/key.hpp"

typedef struct _GDBusConnection GDBusConnection;

namespace shell {

inline constexpr const char* MPRIS_NAME = "org.mpris.MediaPlayer2.dorvane";

struct NowPlaying {
  bool connected = false;
  bool playing = false;
  std::optional<std::string> title;
  std::optional<std::string> artist;
  std::optional<std::string> album;
  bool operator==(const NowPlaying&) const = default;
};

class Mpris {
 public:
  struct Handlers {
    std::function<void(helix::client::Key)> press;
    std::function<void()> raise;
  };
  explicit Mpris(Handlers handlers);
  ~Mpris();
  Mpris(const Mpris&) = delete;
  Mpris& operator=(const Mpris&) = delete;

  // Serves the player and owns its bus name (main thread); fails with the
  // reason when there is no bus or another program owns the name.
  std::expected<void, std::string> claim();
  // Gives the name up and stops serving (main thread).
  void release();
  bool claimed() const { return connection_ != nullptr; }

  // What the controls show; from any thread.
  void show(const NowPlaying& now);

  // The bus's calls (GVariant parameters, a GDBusMethodInvocation) and
  // property reads (a new GVariant).
  void call(const char* interface, const char* method, void* parameters, void* invocation);
  void* property(const char* interface, const char* name);

 private:
  void changed();

  Handlers handlers_;
  GDBusConnection* connection_ = nullptr;
  unsigned root_id_ = 0;
  unsigned player_id_ = 0;
  mutable std::mutex mutex_;
  NowPlaying now_;
  unsigned track_ = 0;  // counts what was shown, for the track id
};

}  // namespace shell

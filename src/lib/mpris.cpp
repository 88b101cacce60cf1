/*
 * Answers the desktop's media-player calls on the session bus and tells the bus when the shown
 * track or state changes. Incoming method calls pass through VTABLE into call(), which turns them
 * into handler presses, while property reads go to property(). show() stores the newest state
 * under mutex_ and posts changed() to the main thread, which builds the signal from that same
 * state. connection_ doubles as the claimed flag: claim() sets it, release() clears it, and
 * changed() sends nothing without it.
 */
#include "lib/mpris.hpp"

#include <gio/gio.h>

#include "lib/main_thread.hpp"

namespace shell {

namespace {

constexpr const char* OBJECT_PATH = "/org/mpris/MediaPlayer2";
constexpr const char* ROOT = "org.mpris.MediaPlayer2";
constexpr const char* PLAYER = "org.mpris.MediaPlayer2.Player";
constexpr const char* NO_TRACK = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

// The order of the two interfaces matters: claim() registers them by index, root first and player
// second. Each property is read-only, which is why VTABLE needs no setter.
constexpr const char* INTROSPECTION = R"(<node>
  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek"><arg direction="in" name="Offset" type="x"/></method>
    <method name="SetPosition"><arg direction="in" name="TrackId" type="o"/><arg direction="in" name="Position" type="x"/></method>
    <method name="OpenUri"><arg direction="in" name="Uri" type="s"/></method>
    <signal name="Seeked"><arg name="Position" type="x"/></signal>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Rate" type="d" access="read"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Volume" type="d" access="read"/>
    <property name="Position" type="x" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
  </interface>
</node>)";

// Parsed on the first call and kept for the life of the process, so the interface pointers taken
// from it stay valid across repeated claims.
GDBusNodeInfo* node_info() {
  static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(INTROSPECTION, nullptr);
  return info;
}

// The connection is tested first, so a state with connected false and playing true still reads as
// "Stopped".
const char* playback_status(const NowPlaying& now) {
  if (!now.connected) return "Stopped";
  return now.playing ? "Playing" : "Paused";
}

// Returns a floating variant that the caller's builder or GDBus takes over. Both callers hold
// mutex_ while it reads now_.
GVariant* metadata(const NowPlaying& now, unsigned track) {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
  const bool any = now.connected && (now.title || now.artist || now.album);
  // The id must be a valid object path and must differ between tracks. With track 3 it ends in
  // "/track/3"; when disconnected, or with no title, artist or album, it is the NO_TRACK path and
  // the text entries are left out.
  const std::string id = any ? "/app/dorvane/Dorvane/track/" + std::to_string(track) : NO_TRACK;
  g_variant_builder_add(&b, "{sv}", "mpris:trackid", g_variant_new_object_path(id.c_str()));
  if (any) {
    if (now.title) g_variant_builder_add(&b, "{sv}", "xesam:title", g_variant_new_string(now.title->c_str()));
    if (now.artist) {
      // xesam:artist is a list of strings by definition, so even one artist is sent as an array of
      // length 1.
      const char* artists[] = {now.artist->c_str(), nullptr};
      g_variant_builder_add(&b, "{sv}", "xesam:artist", g_variant_new_strv(artists, 1));
    }
    if (now.album) g_variant_builder_add(&b, "{sv}", "xesam:album", g_variant_new_string(now.album->c_str()));
  }
  return g_variant_builder_end(&b);
}

// The last argument of both callbacks is the `this` given at registration. GDBus checks names
// against INTROSPECTION before it calls in, so only declared methods and properties arrive here.
const GDBusInterfaceVTable VTABLE = {
    +[](GDBusConnection*, const gchar*, const gchar*, const gchar* interface, const gchar* method,
        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
      static_cast<Mpris*>(self)->call(interface, method, parameters, invocation);
    },
    +[](GDBusConnection*, const gchar*, const gchar*, const gchar* interface, const gchar* name, GError**,
        gpointer self) -> GVariant* {
      return static_cast<GVariant*>(static_cast<Mpris*>(self)->property(interface, name));
    },
    nullptr,
    {}};

}  // namespace

Mpris::Mpris(Handlers handlers) : handlers_(std::move(handlers)) {}

Mpris::~Mpris() { release(); }

std::expected<void, std::string> Mpris::claim() {
  // A repeated claim succeeds without registering the objects a second time.
  if (connection_) return {};
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    std::string why = error ? error->message : "no session bus";
    g_clear_error(&error);
    return std::unexpected("no desktop session bus (" + why + ")");
  }
  // Set before anything else can fail, so that release() can undo a half-finished claim, including
  // the reference g_bus_get_sync returned.
  connection_ = bus;
  // Both objects are registered before the name is requested, so a client that reacts to the name
  // appearing finds them already served.
  root_id_ = g_dbus_connection_register_object(bus, OBJECT_PATH, node_info()->interfaces[0], &VTABLE, this,
                                               nullptr, nullptr);
  player_id_ = g_dbus_connection_register_object(bus, OBJECT_PATH, node_info()->interfaces[1], &VTABLE, this,
                                                 nullptr, nullptr);
  // Asked for at once and without queueing: the command that claims the keys
  // must know now whether it has them.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", MPRIS_NAME, 4u /* DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
      2000, nullptr, &error);
  // Stays 0 when the call itself fails. If another program owns the name the call succeeds with
  // answer 3 and error stays null, which is how the two messages below are told apart.
  guint32 answer = 0;
  if (reply) {
    g_variant_get(reply, "(u)", &answer);
    g_variant_unref(reply);
  }
  // 1: now the owner; 4: already was.
  if (answer == 1 || answer == 4) return {};
  std::string why = error ? std::string("the bus refused the name: ") + error->message
                          : std::string("another program owns ") + MPRIS_NAME;
  g_clear_error(&error);
  release();
  return std::unexpected(why);
}

// Also runs from the destructor and after a failed claim, so it must cope with ids that are 0 and
// a name that was never obtained; the bus's answer to ReleaseName is ignored.
void Mpris::release() {
  if (!connection_) return;
  if (root_id_) g_dbus_connection_unregister_object(connection_, root_id_);
  if (player_id_) g_dbus_connection_unregister_object(connection_, player_id_);
  root_id_ = player_id_ = 0;
  GVariant* reply = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "ReleaseName", g_variant_new("(s)", MPRIS_NAME),
                                                nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  if (reply) g_variant_unref(reply);
  g_object_unref(connection_);
  connection_ = nullptr;
}

void Mpris::show(const NowPlaying& now) {
  {
    std::lock_guard lock(mutex_);
    // Equal states end here, so repeated reports of the same thing send no signal.
    if (now == now_) return;
    // Compared before now_ is overwritten. Pausing keeps the track number, while a new title moves
    // it from, say, 4 to 5 and so gives clients a new track id.
    const bool other_track = now.title != now_.title || now.artist != now_.artist || now.album != now_.album;
    now_ = now;
    if (other_track) ++track_;
  }
  // Posted after the lock is released, because changed() takes the same non-recursive mutex. It
  // reads now_ when it runs, so a late run reports the newest state rather than the one that
  // caused it.
  on_main_thread([this] { changed(); });
}

void Mpris::changed() {
  if (!connection_) return;
  GVariantBuilder changed;
  g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
  {
    std::lock_guard lock(mutex_);
    // Both values go out each time, even if only one of them changed.
    g_variant_builder_add(&changed, "{sv}", "PlaybackStatus", g_variant_new_string(playback_status(now_)));
    g_variant_builder_add(&changed, "{sv}", "Metadata", metadata(now_, track_));
  }
  // The null destination makes this a broadcast. g_variant_new consumes the builder, and the null
  // for "as" gives an empty list of invalidated properties.
  g_dbus_connection_emit_signal(connection_, nullptr, OBJECT_PATH, "org.freedesktop.DBus.Properties",
                                "PropertiesChanged",
                                g_variant_new("(sa{sv}as)", PLAYER, &changed, nullptr), nullptr);
}

// A method with no branch here, such as Stop or OpenUri, presses nothing but still gets its empty
// reply.
void Mpris::call(const char* interface, const char* method, void* parameters, void* invocation) {
  using helix::client::Key;
  const std::string_view m(method);
  auto press = [this](Key key) {
    if (handlers_.press) handlers_.press(key);
  };
  if (std::string_view(interface) == ROOT) {
    if (m == "Raise" && handlers_.raise) handlers_.raise();
  } else if (m == "PlayPause" || m == "Play" || m == "Pause") {
    press(Key::Play);
  } else if (m == "Next") {
    press(Key::Next);
  } else if (m == "Previous") {
    press(Key::Back);
  } else if (m == "Seek") {
    gint64 offset = 0;
    // The offset is signed microseconds: 5000000 presses Next, -5000000 presses Back and 0 presses
    // nothing.
    g_variant_get(static_cast<GVariant*>(parameters), "(x)", &offset);
    // The unit cannot seek by time: forward is the next track, back the last.
    if (offset > 0) press(Key::Next);
    else if (offset < 0) press(Key::Back);
  }
  // Reached on each path, since a caller would otherwise wait until its timeout. This call also
  // takes over the invocation, which must not be used afterwards.
  g_dbus_method_invocation_return_value(static_cast<GDBusMethodInvocation*>(invocation), nullptr);
}

void* Mpris::property(const char* interface, const char* name) {
  const std::string_view n(name);
  if (std::string_view(interface) == ROOT) {
    if (n == "CanQuit" || n == "HasTrackList") return g_variant_new_boolean(FALSE);
    if (n == "CanRaise") return g_variant_new_boolean(TRUE);
    if (n == "Identity") return g_variant_new_string("Dorvane");
    // What remains of the root interface is the two supported-type lists, both empty.
    return g_variant_new_strv(nullptr, 0);
  }
  // Needed although GDBus calls in on the main thread, because show() may be writing now_ from
  // another one.
  std::lock_guard lock(mutex_);
  if (n == "PlaybackStatus") return g_variant_new_string(playback_status(now_));
  if (n == "Metadata") return metadata(now_, track_);
  if (n == "Position") return g_variant_new_int64(0);
  if (n == "Rate" || n == "MinimumRate" || n == "MaximumRate" || n == "Volume") return g_variant_new_double(1.0);
  if (n == "CanSeek") return g_variant_new_boolean(FALSE);
  return g_variant_new_boolean(TRUE);  // CanGoNext, CanGoPrevious, CanPlay, CanPause, CanControl
}

}  // namespace shell

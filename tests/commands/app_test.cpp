// ctest-label: app
// The application commands through the dispatcher, against the recorded
// desktop services and log files in a scratch folder.
#include "commands/app.hpp"

#include <gtest/gtest.h>

#include <boost/asio/thread_pool.hpp>

#include "commands/dispatch.hpp"
#include "kit/fake_services.hpp"
#include "kit/temp_dir.hpp"
#include "logging/log.hpp"

namespace {

namespace asio = boost::asio;
using commands::Reply;
using logging::Level;
using logging::Line;

// One test's world: a scratch folder, the fake services that use it, and the tray flag. `dir` must
// stay declared before `services`, whose initializer reads its path. Tests may swap `services` or
// `close` between calls.
struct Rig {
  asio::thread_pool pool{1};
  kit::TempDir dir;
  std::shared_ptr<kit::FakeServices> services =
      std::make_shared<kit::FakeServices>(dir.path(), dir.path() / "Dorvane.log");
  // Starts as true, so the first stored false is a visible change.
  std::shared_ptr<std::atomic<bool>> close = std::make_shared<std::atomic<bool>>(true);

  // Built anew for each call, so a pointer a test has replaced or set to null takes effect on the
  // next command.
  commands::Context context() {
    commands::Context c{pool.get_executor(), nullptr, nullptr};
    c.app = services;
    c.close = close;
    return c;
  }

  // These commands reply before dispatch returns.
  Reply call(const std::string& name, json::Value args) {
    std::optional<Reply> got;
    // The callback writes to a local by reference, which holds only because the reply comes before
    // dispatch returns; a later one would write to a dead variable.
    EXPECT_TRUE(commands::dispatch_command(context(), name, std::move(args), [&](Reply r) { got = std::move(r); }));
    EXPECT_TRUE(got.has_value()) << name;
    // With no reply the test fails on a text it did not expect, rather than by reading an empty
    // optional.
    return got.value_or(Reply::reject_text("no reply"));
  }
};

// Puts the reply's kind in front of its payload, so one string comparison checks both: a JSON null
// resolves as "resolve null", while a rejection with the same value reads "reject null".
std::string text_of(const Reply& r) {
  switch (r.kind) {
    case Reply::Kind::Json: return "resolve " + r.value.dump();
    case Reply::Kind::Rejection: return "reject " + r.value.dump();
    case Reply::Kind::TextRejection: return "reject text " + r.text;
    case Reply::Kind::Bytes: return "bytes";
  }
  return "";
}

TEST(AppKeepInTray, StoresTheFlag) {
  Rig rig;
  EXPECT_EQ(text_of(rig.call("app_keep_in_tray", {{"keep", false}})), "resolve null");
  EXPECT_FALSE(rig.close->load());
  EXPECT_EQ(text_of(rig.call("app_keep_in_tray", {{"keep", true}})), "resolve null");
  EXPECT_TRUE(rig.close->load());
  // A string is not coerced to a flag: the call is rejected before anything is stored, and the
  // true from the call before stays.
  EXPECT_EQ(text_of(rig.call("app_keep_in_tray", {{"keep", "no"}})),
            "reject text invalid args `keep` for command `app_keep_in_tray`: invalid type: string \"no\", "
            "expected a boolean");
  EXPECT_TRUE(rig.close->load());
}

TEST(AppLogTail, LastFortyLinesThatAreNotBlank) {
  Rig rig;
  // 100 lines, every third of the first 90 blank or white space only.
  std::string log;
  // The lines expected back, without their endings: 60 of the first 90 plus the last 10 make 70.
  std::vector<std::string> kept;
  for (int i = 0; i < 100; ++i) {
    if (i < 90 && i % 3 == 2) {
      log += (i % 2 ? " \t \r\n" : "\n");
      continue;
    }
    std::string line = (i % 5 == 0 ? "  " : "") + std::string("line ") + std::to_string(i) + (i % 7 == 0 ? " " : "");
    kept.push_back(line);
    log += line + (i % 4 == 0 ? "\r\n" : "\n");
  }
  ASSERT_EQ(kept.size(), 70u);
  kit::write_file(rig.dir.path() / "Dorvane.log", log);
  json::Value want = json::Value::array();
  for (std::size_t i = 30; i < 70; ++i) want.push_back(kept[i]);
  EXPECT_EQ(text_of(rig.call("app_log_tail", json::Value::object())), "resolve " + want.dump());
}

// A log that cannot be read resolves to an empty list and is not a rejection, whether the file,
// its kind or the folder is the trouble.
TEST(AppLogTail, FilesThatCannotBeReadGiveNothing) {
  Rig rig;
  // No file yet.
  EXPECT_EQ(text_of(rig.call("app_log_tail", json::Value::object())), "resolve []");
  // A folder where the file should be.
  std::filesystem::create_directory(rig.dir.path() / "Dorvane.log");
  EXPECT_EQ(text_of(rig.call("app_log_tail", json::Value::object())), "resolve []");
  // No log folder at all.
  rig.services = std::make_shared<kit::FakeServices>(rig.dir.path());
  EXPECT_EQ(text_of(rig.call("app_log_tail", json::Value::object())), "resolve []");
}

TEST(AppLogTail, OlderLinesComeFromTheRotatedFile) {
  Rig rig;
  std::string old;
  for (int i = 0; i < 50; ++i) old += "old " + std::to_string(i) + "\n";
  kit::write_file(rig.dir.path() / "Dorvane.1.log", old);
  // The last line has no newline and still counts. Two lines here leave room for 38 of the 50 old
  // ones, numbers 12 to 49, placed ahead of the new.
  kit::write_file(rig.dir.path() / "Dorvane.log", "new 0\nnew 1");
  json::Value want = json::Value::array();
  for (int i = 12; i < 50; ++i) want.push_back("old " + std::to_string(i));
  want.push_back("new 0");
  want.push_back("new 1");
  EXPECT_EQ(text_of(rig.call("app_log_tail", json::Value::object())), "resolve " + want.dump());
}

// Turning the keys off releases all five without asking whether they were claimed, and does so
// without a log line.
TEST(HelixMediaKeys, OffWhenNothingIsClaimed) {
  Rig rig;
  logging::Capture capture;
  EXPECT_EQ(text_of(rig.call("helix_media_keys", {{"enabled", false}})), "resolve null");
  EXPECT_EQ(rig.services->calls(),
            (std::vector<std::string>{"unbind MediaPlayPause", "unbind MediaTrackNext", "unbind MediaTrackPrevious",
                                      "unbind MediaFastForward", "unbind MediaRewind"}));
  EXPECT_TRUE(rig.services->bound().empty());
  EXPECT_TRUE(capture.lines().empty());
}

// Turning on releases everything before claiming, so a repeat cannot pile up claims: after two
// calls five keys are bound, not ten.
TEST(HelixMediaKeys, OnTwiceReleasesAndClaimsAgain) {
  Rig rig;
  const std::vector<std::string> cycle{
      "unbind MediaPlayPause", "unbind MediaTrackNext", "unbind MediaTrackPrevious", "unbind MediaFastForward",
      "unbind MediaRewind",    "bind MediaPlayPause",   "bind MediaTrackNext",      "bind MediaTrackPrevious",
      "bind MediaFastForward", "bind MediaRewind"};
  EXPECT_EQ(text_of(rig.call("helix_media_keys", {{"enabled", true}})), "resolve null");
  EXPECT_EQ(rig.services->calls(), cycle);
  // Cleared so that the second call's ten entries are compared alone.
  rig.services->clear_calls();
  EXPECT_EQ(text_of(rig.call("helix_media_keys", {{"enabled", true}})), "resolve null");
  EXPECT_EQ(rig.services->calls(), cycle);
  EXPECT_EQ(rig.services->bound().size(), 5u);
  EXPECT_EQ(text_of(rig.call("helix_media_keys", {{"enabled", false}})), "resolve null");
  EXPECT_TRUE(rig.services->bound().empty());
}

// Next and previous are optional: each refusal is logged at Info, the other three keys stay bound
// and the command still resolves.
TEST(HelixMediaKeys, OptionalKeysHeldElsewhereAreNoted) {
  Rig rig;
  rig.services->refuse("MediaTrackNext");
  rig.services->refuse("MediaTrackPrevious");
  logging::Capture capture;
  EXPECT_EQ(text_of(rig.call("helix_media_keys", {{"enabled", true}})), "resolve null");
  EXPECT_EQ(capture.lines(),
            (std::vector<Line>{
                {Level::Info, "dorvane_lib::commands", "MediaTrackNext is not available here: another program holds XF86AudioNext"},
                {Level::Info, "dorvane_lib::commands", "MediaTrackPrevious is not available here: another program holds XF86AudioPrev"}}));
  EXPECT_EQ(rig.services->bound(), (std::vector<std::string>{"MediaPlayPause", "MediaFastForward", "MediaRewind"}));
}

// Play/pause is the one key the command cannot do without here. Its refusal rejects the call with
// general advice, while the log, at Warn, names the key's holder.
TEST(HelixMediaKeys, PlayPauseRefusedLeavesNothingClaimed) {
  Rig rig;
  rig.services->refuse("MediaPlayPause");
  logging::Capture capture;
  EXPECT_EQ(text_of(rig.call("helix_media_keys", {{"enabled", true}})),
            "reject {\"code\":\"invalid\",\"message\":\"The media keys could not be claimed. Another program may "
            "hold them, or the desktop lets no program take them: quit other media players and try again. On "
            "Wayland, set the media shortcuts in your desktop's keyboard settings instead.\"}");
  EXPECT_EQ(capture.lines(), (std::vector<Line>{{Level::Warn, "dorvane_lib::commands",
                                                 "Could not claim the media keys: another program holds XF86AudioPlay"}}));
  EXPECT_TRUE(rig.services->bound().empty());
  // Claiming stopped at the play key; everything was released after it.
  const auto calls = rig.services->calls();
  // Five releases, one claim and five more releases make 11; the check must stop the test here,
  // since the indexes below go up to 10.
  ASSERT_EQ(calls.size(), 11u);
  EXPECT_EQ(calls[5], "bind MediaPlayPause");
  EXPECT_EQ(calls[6], "unbind MediaPlayPause");
  EXPECT_EQ(calls[10], "unbind MediaRewind");
}

// The arguments are valid, so the missing state alone causes the rejection, and its text names the
// field that was null.
TEST(AppCommands, MissingStateIsTheBridgesRejection) {
  Rig rig;
  rig.services = nullptr;
  rig.close = nullptr;
  EXPECT_EQ(text_of(rig.call("app_log_tail", json::Value::object())),
            "reject text state not managed for field `app` on command `app_log_tail`");
  EXPECT_EQ(text_of(rig.call("app_keep_in_tray", {{"keep", true}})),
            "reject text state not managed for field `close` on command `app_keep_in_tray`");
}

}  // namespace

// ctest-label: updates
// The update commands through the dispatcher, against a signed release feed
// on loopback, a scratch data folder and a stand-in for the program's file.
#include "commands/updates.hpp"

#include <sys/stat.h>

#include <future>

#include <gtest/gtest.h>

#include <boost/asio/thread_pool.hpp>

#include "commands/dispatch.hpp"
#include "kit/fake_services.hpp"
#include "kit/temp_dir.hpp"
#include "kit/update_feed.hpp"
#include "logging/log.hpp"
#include "outside/http.hpp"
#include "updates/pending.hpp"
#include "updates/updater.hpp"

namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using commands::Reply;
using kit::UpdateFeed;
using logging::Level;
using logging::Line;

constexpr std::string_view TARGET = "dorvane_lib::updates";
constexpr std::string_view OLD_PROGRAM = "#!/bin/sh\necho old program\n";

// Flattens a reply so that one comparison covers both its kind and its content: a JSON null reads
// `resolve null`. A text rejection is added as it is, without the quotes a dumped string would
// have.
std::string text_of(const Reply& r) {
  switch (r.kind) {
    case Reply::Kind::Json: return "resolve " + json::dump(r.value);
    case Reply::Kind::Rejection: return "reject " + json::dump(r.value);
    case Reply::Kind::TextRejection: return "reject text " + r.text;
    case Reply::Kind::Bytes: return "bytes";
  }
  // Reached only by a kind outside the cases above, each of which returns.
  return "";
}

unsigned mode_of(const fs::path& p) {
  // Zeroed first, so a failed stat gives mode 0, which cannot pass for the expected 0750.
  struct stat st {};
  ::stat(p.c_str(), &st);
  // The mask drops the file type and keeps the permission bits.
  return st.st_mode & 07777;
}

// Holds all that an update command needs and keeps it between calls, so that what one call to
// check() finds is there for install(). Members are initialised in the order they are declared:
// `dir` has to come before the paths built from it, `bin` before `exe`, and `data` before
// `services`.
struct Rig {
  asio::thread_pool pool{2};
  kit::TempDir dir;
  // Only the path is set. The constructor creates `bin` but not this folder, so a test can create
  // it, or put a plain file in its place.
  fs::path data = dir.path() / "data";
  fs::path bin = dir.path() / "bin";
  fs::path exe = bin / "dorvane";
  UpdateFeed feed;
  std::shared_ptr<kit::FakeServices> services = std::make_shared<kit::FakeServices>(data);
  // Shared by each context made from this rig. This is how an update found by a check reaches the
  // install, and how a later check can empty it.
  std::shared_ptr<updates::Pending> pending = std::make_shared<updates::Pending>();
  std::shared_ptr<outside::Http> http = std::make_shared<outside::Http>();
  updates::Settings settings;

  Rig() {
    fs::create_directories(bin);
    kit::write_file(exe, OLD_PROGRAM);
    // A mode that differs from the usual default for new files, so the tests can see that the new
    // program takes over the old one's permissions.
    fs::permissions(exe, fs::perms(0750));
    services->set_executable(exe);
    settings.feed = feed.feed_url();
    settings.pubkey = feed.signer().public_key_setting();
    settings.check_timeout = std::chrono::seconds(10);
    settings.download_timeout = std::chrono::seconds(10);
    // 64 KiB is 65536 bytes, small enough for a test to serve a package one byte over it.
    settings.package_cap = 64 * 1024;
  }
  // The body of a destructor runs before the members are destroyed, so the client is stopped while
  // the pool and the feed still exist.
  ~Rig() { http->stop(); }

  commands::Context context() {
    commands::Context c{pool.get_executor(), nullptr, nullptr};
    c.outside = http;
    c.app = services;
    c.pending = pending;
    // The settings are copied for each call, so a test may change `settings` between two calls and
    // the next one sees the change.
    c.updates = std::make_shared<const updates::Settings>(settings);
    return c;
  }

  Reply call(const std::string& name, json::Value args = json::Value::object()) {
    // A promise cannot be copied, so the callback holds it through a shared pointer, which also
    // keeps it alive until the reply comes.
    auto promise = std::make_shared<std::promise<Reply>>();
    auto got = promise->get_future();
    EXPECT_TRUE(commands::dispatch_command(context(), name, std::move(args),
                                           [promise](Reply r) { promise->set_value(std::move(r)); }));
    // Waits here for the reply, which makes each command look synchronous to the tests.
    return got.get();
  }
  std::string check() { return text_of(call("app_check_update")); }
  std::string install() { return text_of(call("app_install_update")); }

  // No staged file is left beside the program.
  std::vector<std::string> bin_files() const {
    // A directory is read in no fixed order. The tests expect the single name `dorvane`, so no
    // sorting is needed.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(bin)) names.push_back(e.path().filename().string());
    return names;
  }
};

const std::string NEW_PROGRAM = "#!/bin/sh\necho new program\n";

TEST(AppCheckUpdate, AsksWithTheMarkerOnlyWhenItIsThere) {
  Rig rig;
  rig.feed.publish("1.0.1", "dorvane-1.0.1", NEW_PROGRAM);
  EXPECT_EQ(rig.check(), R"(resolve {"version":"1.0.1","notes":null})");
  fs::create_directories(rig.data);
  // The marker is an empty file: its presence counts, not its content. The folder has to be made
  // first.
  kit::write_file(rig.data / "own-device", "");
  rig.check();
  // Both checks must appear in full and in order, so `own=1` is shown to be missing from the first
  // request and present in the second.
  EXPECT_EQ(rig.feed.server().targets(),
            (std::vector<std::string>{"/releases/latest.json?os=linux&v=1.0.0-beta.5",
                                      "/releases/latest.json?os=linux&v=1.0.0-beta.5&own=1"}));
}

TEST(AppCheckUpdate, OffersNotesAsGivenAndBlankNotesAsNull) {
  Rig rig;
  // Notes of nothing but white space become null like missing ones, while real notes keep their
  // line breaks.
  const std::pair<json::Value, std::string> cases[] = {
      {"## 1.0.1\n\n- Faster search.", R"(resolve {"version":"1.0.1","notes":"## 1.0.1\n\n- Faster search."})"},
      {"  \n\t ", R"(resolve {"version":"1.0.1","notes":null})"},
      {"", R"(resolve {"version":"1.0.1","notes":null})"},
      {nullptr, R"(resolve {"version":"1.0.1","notes":null})"},
  };
  for (const auto& [notes, reply] : cases) {
    rig.feed.publish("1.0.1", "dorvane-1.0.1", NEW_PROGRAM, notes);
    EXPECT_EQ(rig.check(), reply);
  }
}

TEST(AppCheckUpdate, NoNewerReleaseIsNoUpdateAndEmptiesPending) {
  Rig rig;
  // The running version is 1.0.0-beta.5. The list holds that same version, a lower beta number, a
  // lower release, and an alpha, which sorts before any beta of the same release.
  for (const char* version : {"1.0.0-beta.5", "1.0.0-beta.4", "0.9.0", "1.0.0-alpha"}) {
    // Each round first finds a real update, so that the null answer that follows has something to
    // clear. The refused install then proves that it was cleared.
    rig.feed.publish("1.0.1", "dorvane-1.0.1", NEW_PROGRAM);
    ASSERT_EQ(rig.check(), R"(resolve {"version":"1.0.1","notes":null})");
    rig.feed.publish(version, "dorvane-old", NEW_PROGRAM);
    EXPECT_EQ(rig.check(), "resolve null") << version;
    EXPECT_EQ(rig.install(), "reject text There is no update waiting to be installed. Check again.") << version;
  }
  // Nor is a release without a package for this platform.
  auto manifest = rig.feed.publish("1.0.1", "dorvane-1.0.1", NEW_PROGRAM);
  // The version is still newer here; only the list of packages is empty, and that alone makes it
  // no update.
  manifest["packages"] = json::Value::object();
  rig.feed.serve_manifest(manifest);
  EXPECT_EQ(rig.check(), "resolve null");
  EXPECT_EQ(kit::read_file(rig.exe), OLD_PROGRAM);
}

TEST(AppCheckUpdate, AFailedCheckRejectsAndKeepsWhatWasFound) {
  Rig rig;
  rig.feed.publish("1.0.1", "dorvane-1.0.1", NEW_PROGRAM);
  ASSERT_EQ(rig.check(), R"(resolve {"version":"1.0.1","notes":null})");
  const std::pair<kit::Reply, std::string> cases[] = {
      {kit::Reply::status_only(404), "the update feed answered HTTP 404"},
      {kit::Reply::text("<html>not json</html>"), "the release manifest cannot be read"},
      {kit::Reply::json({{"version", "one"}}), "the release manifest names no valid version: \"one\""},
      {kit::Reply::redirect("http://192.0.2.1/latest.json"),
       "the update feed could not be reached: the address is not allowed"},
  };
  for (const auto& [reply, detail] : cases) {
    // Only the manifest is replaced. The package published at the start stays on the server, so
    // the install at the end can still download it.
    rig.feed.serve_manifest(reply);
    EXPECT_EQ(rig.check(), "reject text Could not check for updates: " + detail);
  }
  // The update found first is still there to install.
  EXPECT_EQ(rig.install(), "resolve null");
  EXPECT_EQ(kit::read_file(rig.exe), NEW_PROGRAM);
}

TEST(AppCheckUpdate, AnUnreachableFeedRejects) {
  Rig rig;
  kit::RefusingPort closed;
  rig.settings.feed = "http://127.0.0.1:" + std::to_string(closed.port()) + "/releases/latest.json";
  auto reply = rig.check();
  // Only the start is compared, so the test does not depend on how the connection error is worded.
  EXPECT_TRUE(reply.starts_with("reject text Could not check for updates: the update feed could not be reached: "))
      << reply;
}

TEST(AppCheckUpdate, AKeyThatDoesNotDecodeRejects) {
  Rig rig;
  rig.feed.publish("1.0.1", "dorvane-1.0.1", NEW_PROGRAM);
  rig.settings.pubkey = "bm90IGEga2V5";
  EXPECT_EQ(rig.check(), "reject text Could not check for updates: the update key cannot be read");
  // The key is read before the feed is asked, so a bad key causes no request at all.
  EXPECT_TRUE(rig.feed.server().targets().empty());
}

TEST(AppUpdatesEnabled, FollowsTheFeedSetting) {
  Rig rig;
  EXPECT_EQ(text_of(rig.call("app_updates_enabled")), "resolve true");
  for (const char* feed : {"", "http://192.0.2.1/latest.json", "https://dorvane.app/latest"}) {
    rig.settings.feed = feed;
    EXPECT_EQ(text_of(rig.call("app_updates_enabled")), "resolve false") << feed;
    // With updates turned off the check is refused with a message of its own, without the `Could
    // not check for updates` start that a failed check has.
    EXPECT_EQ(rig.check(), "reject text This build of Dorvane does not check for updates.") << feed;
  }
  EXPECT_TRUE(rig.feed.server().targets().empty());
}

TEST(AppInstallUpdate, AGoodPackageReplacesTheProgramAndRestarts) {
  Rig rig;
  rig.feed.publish("1.0.1", "dorvane-1.0.1", NEW_PROGRAM);
  ASSERT_EQ(rig.check(), R"(resolve {"version":"1.0.1","notes":null})");
  // Capturing starts after the check, so only what the install logs is compared.
  logging::Capture log;
  EXPECT_EQ(rig.install(), "resolve null");
  EXPECT_EQ(kit::read_file(rig.exe), NEW_PROGRAM);
  EXPECT_EQ(mode_of(rig.exe), 0750u);
  // The note holds the running version, a space and the version being installed.
  // app_update_stalled reads it later to tell whether the update took hold.
  EXPECT_EQ(kit::read_file(rig.data / "update-attempt"), "1.0.0-beta.5 1.0.1");
  EXPECT_EQ(rig.services->restarts(), 1);
  EXPECT_EQ(rig.bin_files(), std::vector<std::string>{"dorvane"});
  EXPECT_EQ(log.lines(TARGET), (std::vector<Line>{{Level::Info, std::string(TARGET), "Installing Dorvane 1.0.1."}}));
  // The update was taken: a second install has nothing to install.
  EXPECT_EQ(rig.install(), "reject text There is no update waiting to be installed. Check again.");
  EXPECT_EQ(rig.services->restarts(), 1);
}

TEST(AppInstallUpdate, ALegacySignatureOverTheWholeFileIsAccepted) {
  Rig rig;
  // The last argument asks for the legacy kind of signature, and the manifest is put together by
  // hand to carry it.
  auto signature = rig.feed.signer().sign(NEW_PROGRAM, "version:1.0.1", true);
  rig.feed.serve_package("p", NEW_PROGRAM);
  rig.feed.serve_manifest(UpdateFeed::release("1.0.1", nullptr, rig.feed.url_of("p"), signature));
  rig.check();
  EXPECT_EQ(rig.install(), "resolve null");
  EXPECT_EQ(kit::read_file(rig.exe), NEW_PROGRAM);
}

TEST(AppInstallUpdate, ARefusedPackageLeavesTheProgramAsItWas) {
  struct Case {
    const char* name;
    // Sets up the feed on a rig that exists only once the loop runs, so a case stores a function
    // and not a ready manifest.
    std::function<void(Rig&)> serve;
    std::string detail;
  };
  // The signature is made over NEW_PROGRAM whatever is served. Passing other bytes as `served`
  // therefore gives a package its signature does not fit, and leaving them out tests the comment
  // alone.
  auto signed_as = [](std::string comment, std::string served = NEW_PROGRAM) {
    return [comment, served](Rig& rig) {
      rig.feed.serve_package("p", served);
      rig.feed.serve_manifest(UpdateFeed::release("1.0.1", nullptr, rig.feed.url_of("p"),
                                                  rig.feed.signer().sign(NEW_PROGRAM, comment)));
    };
  };
  // `make` receives the rig because the signature has to come from that rig's own signer, whose
  // public key is in its settings.
  auto with_signature = [](auto make) {
    return [make](Rig& rig) {
      rig.feed.serve_package("p", NEW_PROGRAM);
      rig.feed.serve_manifest(UpdateFeed::release("1.0.1", nullptr, rig.feed.url_of("p"), make(rig)));
    };
  };
  std::string changed = NEW_PROGRAM;
  // Byte 12 is the h of `echo`: the first line takes bytes 0 to 9, then come e and c. Flipping bit
  // 0x20 turns it into H, so the length stays the same and only the signature can notice.
  changed[12] ^= 0x20;
  const Case cases[] = {
      {"a changed byte", signed_as("version:1.0.1", changed),
       "the update's signature does not match the package"},
      {"another key id", with_signature([](Rig& rig) {
         return rig.feed.signer().with_key_id({8, 7, 6, 5, 4, 3, 2, 1}).sign(NEW_PROGRAM, "version:1.0.1");
       }),
       "the update was not signed with Dorvane's key"},
      {"a comment naming another version", signed_as("timestamp:1\tversion:1.0.2"),
       "the update's signature is for version 1.0.2, not 1.0.1"},
      {"a comment naming no version", signed_as("timestamp:1766000000\tfile:dorvane"),
       "the update's signature names no version"},
      {"a forged comment signature", with_signature([](Rig& rig) {
         return rig.feed.signer().sign_forged_comment(NEW_PROGRAM, "version:1.0.1", "version:1.0.0");
       }),
       "the update's signed comment has been changed"},
      {"an unreadable signature", with_signature([](Rig&) { return std::string("RWQ="); }),
       "the update's signature cannot be read"},
      {"an oversized package", signed_as("version:1.0.1", std::string(64 * 1024 + 1, 'x')),
       "the package could not be downloaded: the answer is larger than allowed"},
      {"a missing package", with_signature([](Rig& rig) {
         // `make` runs after the package has been served, so taking the route away here holds and
         // the download meets a 404.
         rig.feed.server().unroute("/releases/p");
         return rig.feed.signer().sign(NEW_PROGRAM, "version:1.0.1");
       }),
       "the package could not be downloaded: HTTP 404"},
      {"a package off this machine over http", [](Rig& rig) {
         // The check still offers this update, as the loop asserts; the package's address is
         // judged at the install.
         rig.feed.serve_manifest(UpdateFeed::release("1.0.1", nullptr, "http://192.0.2.1/p",
                                                     rig.feed.signer().sign(NEW_PROGRAM, "version:1.0.1")));
       },
       "the package's address is not allowed"},
  };
  for (const auto& c : cases) {
    // A fresh rig for each case, so no program, note or found update carries over.
    Rig rig;
    c.serve(rig);
    // Each bad release is still offered: the check does not judge the package or its signature,
    // the install does.
    ASSERT_EQ(rig.check(), R"(resolve {"version":"1.0.1","notes":null})") << c.name;
    logging::Capture log;
    EXPECT_EQ(rig.install(), "reject text Could not check for updates: " + c.detail) << c.name;
    EXPECT_EQ(kit::read_file(rig.exe), OLD_PROGRAM) << c.name;
    EXPECT_EQ(mode_of(rig.exe), 0750u) << c.name;
    EXPECT_FALSE(fs::exists(rig.data / "update-attempt")) << c.name;
    EXPECT_EQ(rig.bin_files(), std::vector<std::string>{"dorvane"}) << c.name;
    EXPECT_EQ(rig.services->restarts(), 0) << c.name;
    // The log gives the same detail as the reply, after the line that announces the install.
    EXPECT_EQ(log.lines(TARGET),
              (std::vector<Line>{{Level::Info, std::string(TARGET), "Installing Dorvane 1.0.1."},
                                 {Level::Error, std::string(TARGET), "Installing Dorvane 1.0.1 failed: " + c.detail}}))
        << c.name;
    // The refused update is gone until the next check.
    EXPECT_EQ(rig.install(), "reject text There is no update waiting to be installed. Check again.") << c.name;
  }
}

TEST(AppInstallUpdate, AStalledDownloadEnds) {
  Rig rig;
  rig.settings.stall = {1, 1};
  rig.feed.publish("1.0.1", "p", NEW_PROGRAM);
  // Replaces the route that publish made for the same package. The manifest and signature stay
  // good, so the stalled download is the only thing that can fail.
  rig.feed.server().route("/releases/p", kit::Reply::stall(NEW_PROGRAM.size(), 4));
  rig.check();
  EXPECT_EQ(rig.install(),
            "reject text Could not check for updates: the package could not be downloaded: the server took too long "
            "to answer");
  EXPECT_EQ(kit::read_file(rig.exe), OLD_PROGRAM);
  EXPECT_EQ(rig.bin_files(), std::vector<std::string>{"dorvane"});
}

TEST(AppInstallUpdate, ANoteThatCannotBeWrittenDoesNotStopTheInstall) {
  Rig rig;
  // A plain file at the data folder's path means that no note can be written inside it.
  kit::write_file(rig.data, "a file where the folder should be");
  rig.feed.publish("1.0.1", "p", NEW_PROGRAM);
  rig.check();
  logging::Capture log;
  EXPECT_EQ(rig.install(), "resolve null");
  EXPECT_EQ(kit::read_file(rig.exe), NEW_PROGRAM);
  auto lines = log.lines(TARGET);
  // The first line announces the install and the second is the warning. The failed note is logged
  // and the program is replaced all the same.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].level, Level::Warn);
  EXPECT_TRUE(lines[1].message.starts_with("Could not note the update being installed: ")) << lines[1].message;
}

TEST(AppUpdateStalled, JudgesTheNoteAndRemovesIt) {
  struct Case {
    // Empty means that no note file is written at all.
    std::optional<std::string> note;
    std::string running;
    std::string reply;
    std::vector<Line> lines;
  };
  auto warn = [](std::string m) { return Line{Level::Warn, std::string(TARGET), std::move(m)}; };
  auto info = [](std::string m) { return Line{Level::Info, std::string(TARGET), std::move(m)}; };
  // The note reads from, then to. Running the second version means the update worked; running the
  // first means it stalled, and the reply names the version that did not install. When both are
  // the same, as in the third case, success wins. A note with one version, an overlong one or none
  // gives null and logs nothing.
  const Case cases[] = {
      {"1.0.0-beta.5 1.0.0", "1.0.0-beta.5", R"(resolve "1.0.0")",
       {warn("The update to Dorvane 1.0.0 didn't install: this is still 1.0.0-beta.5.")}},
      {"1.0.0-beta.5 1.0.0", "1.0.0", "resolve null", {info("Updated to Dorvane 1.0.0.")}},
      {"1.0.0-beta.5 1.0.0-beta.5", "1.0.0-beta.5", "resolve null", {info("Updated to Dorvane 1.0.0-beta.5.")}},
      {"1.0.0-beta.5", "1.0.0-beta.5", "resolve null", {}},
      {std::string(8000, 'a') + " 1.0.1", "1.0.0-beta.5", "resolve null", {}},
      {std::nullopt, "1.0.0-beta.5", "resolve null", {}},
  };
  for (const auto& c : cases) {
    kit::TempDir dir;
    auto services = std::make_shared<kit::FakeServices>(dir.path());
    services->set_version(c.running);
    if (c.note) kit::write_file(dir.path() / "update-attempt", *c.note);
    asio::thread_pool pool{1};
    commands::Context context{pool.get_executor(), nullptr, nullptr};
    context.app = services;
    logging::Capture log;
    // Filled by reference and read straight after the dispatch without waiting, so the test also
    // requires this command to reply before dispatch_command returns.
    std::optional<Reply> got;
    ASSERT_TRUE(commands::dispatch_command(context, "app_update_stalled", json::Value::object(),
                                           [&](Reply r) { got = std::move(r); }));
    ASSERT_TRUE(got);
    // Cut to 30 characters so that the note of over 8000 does not flood a failure message.
    const auto what = c.note.value_or("none").substr(0, 30) + " / " + c.running;
    EXPECT_EQ(text_of(*got), c.reply) << what;
    EXPECT_EQ(log.lines(TARGET), c.lines) << what;
    // The note goes whatever it said, even when it could not be judged, so the same update is not
    // reported twice.
    EXPECT_FALSE(fs::exists(dir.path() / "update-attempt")) << what;
  }
}

}  // namespace

// ctest-label: downloads
// Picking save places through the dialogs and downloading SD-card files into
// them, through the dispatcher, against a fake unit on loopback.
#include "commands/dispatch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>

#include "helix/client/helix_client.hpp"
#include "kit/command_rig.hpp"
#include "kit/fake_dialogs.hpp"
#include "kit/fake_unit.hpp"
#include "kit/io_thread.hpp"
#include "kit/temp_dir.hpp"
#include "saving/places.hpp"

namespace {

namespace fs = std::filesystem;
using commands::Reply;
using kit::FakeDialogs;
using kit::FakeUnit;
using namespace std::chrono_literals;

// Each rig has its own places and dialogs, so a pick made in one test, or in one of two rigs in
// the same test, never counts in another. The base is built first, then the members below, and
// only then does the constructor body put them into the context. The rig keeps its own shared
// pointers so that a test can script a dialog or read a pick after the context has them too.
struct Rig : kit::CommandRig {
  explicit Rig(std::optional<helix::model::DeviceAddr> unit,
               helix::client::ClientSettings settings = kit::quick_client())
      : kit::CommandRig(std::move(unit), std::move(settings)) {
    context.places = places;
    context.dialogs = dialogs;
    // File work gets a thread of its own, apart from the one that runs the client's network calls.
    context.blocking = files.executor();
  }

  std::future<Reply> start(const std::string& name, const std::string& args) const {
    // A promise can't be copied, so the callback holds it through a shared pointer. That also
    // keeps it alive after this method has returned, until the reply comes. A promise takes one
    // value, so a second reply to the same command would throw.
    auto promise = std::make_shared<std::promise<Reply>>();
    auto reply = promise->get_future();
    // The parse result is used unchecked, so args must be valid JSON.
    commands::dispatch_or_reject(context, name, *json::parse(args),
                                 [promise](Reply r) { promise->set_value(std::move(r)); });
    return reply;
  }

  Reply download(const std::string& path, const fs::path& dest) const {
    // Building the arguments as a value and dumping them escapes any quotes or backslashes in the
    // paths.
    const json::Value args = {{"path", path}, {"dest", dest.string()}};
    // Blocks until the reply is in. Tests that must act while a download is running call start
    // instead and keep the future.
    return start("helix_download", json::dump(args)).get();
  }

  kit::IoThread files{1};
  std::shared_ptr<saving::SavePlaces> places = std::make_shared<saving::SavePlaces>();
  std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
};

std::string rejection(const Reply& r) {
  // A wrong kind is recorded but doesn't stop the test, so the caller's comparison still runs and
  // shows the text that came instead.
  EXPECT_EQ(r.kind, Reply::Kind::Rejection);
  return json::dump(r.value);
}

std::string error(const char* code, const std::string& message) {
  // Built with the same json::dump as the actual reply, so spacing and escaping can't make two
  // equal errors differ.
  return json::dump({{"code", code}, {"message", message}});
}

std::string invalid(const std::string& message) { return error("invalid", message); }

std::string value(const Reply& r) {
  EXPECT_EQ(r.kind, Reply::Kind::Json) << json::dump(r.value);
  return json::dump(r.value);
}

// Every name in the folder, nested ones as relative paths, sorted.
std::vector<std::string> tree(const fs::path& folder) {
  std::vector<std::string> names;
  // The iterator gives no fixed order, hence the sort below. It yields folders as well as files,
  // so an empty folder or a part file left behind shows up in the result.
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names.push_back(fs::relative(entry.path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> downloads_seen(const FakeUnit& unit) {
  std::vector<std::string> out;
  for (const auto& t : unit.targets())
    if (t.starts_with("/sdcard")) out.push_back(t);
  return out;
}

const char* const REFUSED = "Dorvane can only save to a place you chose.";

TEST(HelixDownload, BeforeAnyPickIsRefusedEvenWithoutAUnit) {
  // With no unit at all the answer is still the refusal and not "notConnected", which pins the
  // order: the destination is checked before the connection.
  Rig alone(std::nullopt);
  EXPECT_EQ(rejection(alone.download("/sdcard/a.mp3", "/tmp/a.mp3")), invalid(REFUSED));

  FakeUnit unit;
  Rig c(unit.addr());
  kit::TempDir dir;
  EXPECT_EQ(rejection(c.download("/sdcard/a.mp3", dir.path() / "a.mp3")), invalid(REFUSED));
  // The refusal comes before any request for the file and before anything is made on disk.
  EXPECT_EQ(downloads_seen(unit), std::vector<std::string>{});
  EXPECT_EQ(tree(dir.path()), std::vector<std::string>{});
}

TEST(HelixDownload, WritesTheExactBytesIntoNewNestedFolders) {
  FakeUnit unit;
  // An odd length can't be a multiple of a power-of-two buffer, so the last piece is a short one
  // and a lost or padded tail would show.
  unit.route("/sdcard/My%20Song.mp3", kit::Reply::generated_body(1'000'003));
  Rig c(unit.addr());
  kit::TempDir dir;
  c.dialogs->script(FakeDialogs::path(dir.path().string()));
  // The pick goes through the command rather than straight into places, so this also shows that a
  // folder chosen in a dialog opens everything beneath it to the download below.
  EXPECT_EQ(value(c.call("helix_choose_folder")), json::dump(dir.path().string()));

  const fs::path dest = dir.path() / "x" / "y" / "s.mp3";
  // The reply is the number of bytes written. Neither "x" nor "y" exists yet, and the space in the
  // card path must reach the unit as %20.
  EXPECT_EQ(value(c.download("/sdcard/My Song.mp3", dest)), "1000003");
  EXPECT_EQ(downloads_seen(unit), std::vector<std::string>{"/sdcard/My%20Song.mp3"});
  EXPECT_EQ(kit::read_file(dest), kit::generated_bytes(0, 1'000'003));
  EXPECT_EQ(tree(dir.path()), (std::vector<std::string>{"x", "x/y", "x/y/s.mp3"}));
}

TEST(HelixDownload, AnEmptyFileAndAnOddlySpelledDestinationAreWrittenAsTheOneFile) {
  FakeUnit unit;
  unit.route("/sdcard/empty", kit::Reply::text(""));
  Rig c(unit.addr());
  kit::TempDir dir;
  // Here one file is allowed, not a folder, so the destination has to be recognised as that very
  // file.
  c.places->chose_file((dir.path() / "e.bin").string());
  // The doubled slash, the "." step and the trailing slash all have to fall away, leaving e.bin in
  // the temporary folder. A body of no bytes is a success with count 0, and the file is still
  // created.
  EXPECT_EQ(value(c.download("/sdcard/empty", dir.path().string() + "//./e.bin/")), "0");
  EXPECT_EQ(tree(dir.path()), std::vector<std::string>{"e.bin"});
  EXPECT_EQ(kit::read_file(dir.path() / "e.bin"), "");
}

TEST(HelixDownload, ACutTransferKeepsTheOldFileAndLeavesNothingElse) {
  FakeUnit unit;
  unit.route("/sdcard/a.mp3", kit::Reply::cut_body(2'000'000, 700'000));
  Rig c(unit.addr());
  kit::TempDir dir;
  c.places->chose_folder(dir.path().string());
  // The old file stands at the destination beforehand, so writing straight into it would destroy
  // its text.
  kit::write_file(dir.path() / "a.mp3", "the old song");

  const Reply r = c.download("/sdcard/a.mp3", dir.path() / "a.mp3");
  // A body that breaks off is reported like a unit that never answered, although the reply had
  // begun.
  EXPECT_EQ(rejection(r), error("unreachable", "The Viroziv did not answer."));
  EXPECT_EQ(kit::read_file(dir.path() / "a.mp3"), "the old song");
  // Comparing the whole tree also catches a partly written file left beside the old one.
  EXPECT_EQ(tree(dir.path()), std::vector<std::string>{"a.mp3"});
}

TEST(HelixDownload, AReplacedFileKeepsItsPermissions) {
  FakeUnit unit;
  unit.route("/sdcard/a.mp3", kit::Reply::text("new"));
  Rig c(unit.addr());
  kit::TempDir dir;
  c.places->chose_folder(dir.path().string());
  const fs::path dest = dir.path() / "a.mp3";
  kit::write_file(dest, "old");
  // Mode 0640 differs from both the common default 0644 and the private 0600, so a new file that
  // merely took one of those would fail the check below.
  fs::permissions(dest, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(value(c.download("/sdcard/a.mp3", dest)), "3");
  EXPECT_EQ(kit::read_file(dest), "new");
  // The mask keeps the nine read, write and execute bits and leaves out set-uid, set-gid and
  // sticky.
  EXPECT_EQ(fs::status(dest).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(HelixDownload, AnErrorStatusCreatesNoFileAndNoFolder) {
  FakeUnit unit;
  unit.route("/sdcard/moved.mp3", kit::Reply::redirect("/elsewhere"));
  Rig c(unit.addr());
  kit::TempDir dir;
  c.places->chose_folder(dir.path().string());
  // No route was set for this path, so the fake unit answers 404. The "new" folder doesn't exist,
  // and making it before the status is known would leave it behind.
  EXPECT_EQ(rejection(c.download("/sdcard/missing.mp3", dir.path() / "new" / "a.mp3")),
            error("http", "The Viroziv answered with an error (HTTP 404)."));
  // The redirect is not followed: its own status, 302, is the error.
  EXPECT_EQ(rejection(c.download("/sdcard/moved.mp3", dir.path() / "new" / "b.mp3")),
            error("http", "The Viroziv answered with an error (HTTP 302)."));
  EXPECT_EQ(tree(dir.path()), std::vector<std::string>{});
}

TEST(HelixDownload, RefusesTheCardItselfPathsOffTheCardAndBSeriesUnits) {
  FakeUnit unit;
  Rig c(unit.addr());
  kit::TempDir dir;
  c.places->chose_folder(dir.path().string());
  const fs::path dest = dir.path() / "a.mp3";
  // Trailing slashes don't turn the root into a file. All three spellings get the same message.
  for (const char* root : {"/sdcard", "/sdcard/", "/sdcard//"})
    EXPECT_EQ(rejection(c.download(root, dest)), invalid("That is the card itself, not a file.")) << root;
  EXPECT_EQ(rejection(c.download("/etc/passwd", dest)),
            invalid("\"/etc/passwd\" is not a path on the SD card."));
  // The path starts with /sdcard but climbs out through "..", so a plain prefix check would let it
  // pass. The message quotes the path as it was given.
  EXPECT_EQ(rejection(c.download("/sdcard/../etc/passwd", dest)),
            invalid("\"/sdcard/../etc/passwd\" is not a path on the SD card."));
  EXPECT_EQ(downloads_seen(unit), std::vector<std::string>{});

  FakeUnit b_series;
  b_series.be_b_series();
  Rig b(b_series.addr());
  // The folder is chosen for this rig too. Otherwise the refusal for an unchosen place would come
  // first and hide the one for the unit's family.
  b.places->chose_folder(dir.path().string());
  EXPECT_EQ(rejection(b.download("/sdcard/a.mp3", dest)), invalid("Dorvane can't do that on this Viroziv yet."));
  EXPECT_EQ(tree(dir.path()), std::vector<std::string>{});
}

TEST(HelixDownload, AFolderThatCannotBeMadeIsASaveFailure) {
  FakeUnit unit;
  unit.route("/sdcard/a.mp3", kit::Reply::text("song"));
  Rig c(unit.addr());
  kit::TempDir dir;
  c.places->chose_folder(dir.path().string());
  // A regular file sits where the destination needs a folder, so the folder can't be made although
  // the place is allowed and the unit has the song.
  kit::write_file(dir.path() / "taken", "a file, not a folder");
  const std::string r = rejection(c.download("/sdcard/a.mp3", dir.path() / "taken" / "a.mp3"));
  // Only the start is compared. What follows the colon is left open, and the whole reply is
  // printed on failure.
  EXPECT_TRUE(r.starts_with(R"({"code":"invalid","message":"Couldn't save the file: )")) << r;
  EXPECT_EQ(tree(dir.path()), std::vector<std::string>{"taken"});
}

TEST(HelixDownload, TwoDownloadsRunOneAfterTheOther) {
  FakeUnit unit;
  kit::Reply slow = kit::Reply::generated_body(50'000);
  // The first reply is held back long enough for the second command to be given while the first is
  // still running.
  slow.delay = 300ms;
  unit.route("/sdcard/one", slow);
  unit.route("/sdcard/two", kit::Reply::generated_body(60'000));
  Rig c(unit.addr());
  kit::TempDir dir;
  c.places->chose_folder(dir.path().string());
  // The first file is in its place, whole, before the second is asked for.
  std::atomic<bool> first_in_place{false};
  // The hook looks at the disk at the moment the second request arrives. The flag is atomic
  // because the hook need not run on the test's thread.
  unit.on_request([&](const kit::Request& r) {
    if (r.target == "/sdcard/two")
      first_in_place = fs::exists(dir.path() / "1") && fs::file_size(dir.path() / "1") == 50'000;
  });

  auto one = c.start("helix_download", json::dump({{"path", "/sdcard/one"}, {"dest", (dir.path() / "1").string()}}));
  // The head start fixes which download is first. The second is given about 50 ms in, so without a
  // queue its request would arrive some 250 ms before the first reply.
  std::this_thread::sleep_for(50ms);
  auto two = c.start("helix_download", json::dump({{"path", "/sdcard/two"}, {"dest", (dir.path() / "2").string()}}));
  EXPECT_EQ(value(one.get()), "50000");
  EXPECT_EQ(value(two.get()), "60000");

  std::vector<kit::Request> seen;
  for (const auto& r : unit.requests())
    if (r.target.starts_with("/sdcard")) seen.push_back(r);
  // Stops here if the count is off, since the lines below index both entries.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].target, "/sdcard/one");
  // The second was sent only once the first reply, held back 300 ms, was over.
  EXPECT_GE(seen[1].at - seen[0].at, 300ms);
  // Each download has a connection of its own rather than a kept one.
  EXPECT_NE(seen[0].connection, seen[1].connection);
  EXPECT_TRUE(first_in_place.load());
}

TEST(HelixDownload, AStalledTransferHoldsUpNoStatusPollAndEndsAtItsTimeOut) {
  FakeUnit unit;
  unit.route("/sdcard/stuck", kit::Reply::stall(1'000'000, 1000));
  auto settings = kit::quick_client();
  // Shortened so that the stall ends within the test.
  settings.download_timeout = 1500ms;
  Rig c(unit.addr(), settings);
  kit::TempDir dir;
  c.places->chose_folder(dir.path().string());

  auto stuck = c.start("helix_download", json::dump({{"path", "/sdcard/stuck"}, {"dest", (dir.path() / "s").string()}}));
  // Waits until the unit has the request, so the status read below really overlaps the transfer.
  ASSERT_TRUE(kit::eventually([&] { return !downloads_seen(unit).empty(); }, 1s));
  // With Retry::Never the one attempt has to succeed. Its 2500 ms limit outlasts the download's
  // 1500 ms, so success alone doesn't prove the two overlapped.
  const auto status = c.io.run(c.client->status(unit.addr(), 2500ms, helix::client::Retry::Never));
  EXPECT_TRUE(status.has_value());
  // This closes that gap: the download is still pending after the status reply, so the read didn't
  // wait for it.
  EXPECT_EQ(stuck.wait_for(0s), std::future_status::timeout);

  EXPECT_EQ(rejection(stuck.get()), error("timeout", "The Viroziv took too long to answer."));
  EXPECT_EQ(tree(dir.path()), std::vector<std::string>{});
}

TEST(SaveDialogs, APickedFolderOrFileIsRememberedAndAnswered) {
  Rig c(std::nullopt);
  // A dialog may answer with a file URL, whose %20 has to become a space, or with a plain path as
  // further down.
  c.dialogs->script(FakeDialogs::url("file:///home/me/My%20Music"));
  EXPECT_EQ(value(c.call("helix_choose_folder")), R"("/home/me/My Music")");
  EXPECT_TRUE(c.places->allows("/home/me/My Music/a.mp3"));

  c.dialogs->script(FakeDialogs::path("/home/me/song.mp3"));
  // The suggested name is the last part of the card path: "/sdcard/Music/song.mp3" opens the
  // dialog with "song.mp3".
  EXPECT_EQ(value(c.call("helix_choose_file", R"({"name":"/sdcard/Music/song.mp3"})")), R"("/home/me/song.mp3")");
  c.dialogs->script(FakeDialogs::cancel());
  c.dialogs->script(FakeDialogs::cancel());
  // An empty name and "/" have no last part to suggest, so both dialogs open as plain "save file".
  EXPECT_EQ(value(c.call("helix_choose_file", R"({"name":""})")), "null");
  EXPECT_EQ(value(c.call("helix_choose_file", R"({"name":"/"})")), "null");
  EXPECT_EQ(c.dialogs->opened(),
            (std::vector<std::string>{"folder", "save song.mp3", "save file", "save file"}));
  // The two cancelled dialogs after the pick haven't cleared it.
  EXPECT_EQ(c.places->file(), "/home/me/song.mp3");
}

TEST(SaveDialogs, ACancelledOrDroppedDialogKeepsTheEarlierPick) {
  Rig c(std::nullopt);
  c.places->chose_folder("/home/me/Music");
  c.places->chose_file("/home/me/a.mp3");
  // Scripted answers are used up in order: the cancel and the first drop go to the folder dialogs,
  // the second drop to the file dialog.
  c.dialogs->script(FakeDialogs::cancel());
  c.dialogs->script(FakeDialogs::drop());
  c.dialogs->script(FakeDialogs::drop());
  EXPECT_EQ(value(c.call("helix_choose_folder")), "null");
  // A dialog that goes away without answering counts as a cancel: the reply is null, not an error,
  // and the command doesn't hang.
  EXPECT_EQ(value(c.call("helix_choose_folder")), "null");
  EXPECT_EQ(value(c.call("helix_choose_file", R"({"name":"a.mp3"})")), "null");
  EXPECT_EQ(c.places->folder(), "/home/me/Music");
  EXPECT_EQ(c.places->file(), "/home/me/a.mp3");
}

TEST(SaveDialogs, APlaceThatIsNoLocalFileIsRefusedAndKeepsTheEarlierPick) {
  Rig c(std::nullopt);
  c.places->chose_folder("/home/me/Music");
  c.dialogs->script(FakeDialogs::url("smb://nas/music"));
  c.dialogs->script(FakeDialogs::url("https://example.org/a.mp3"));
  EXPECT_EQ(rejection(c.call("helix_choose_folder")),
            invalid("Couldn't use that folder: \"smb://nas/music\" is not a file on this computer"));
  EXPECT_EQ(rejection(c.call("helix_choose_file", R"({"name":"a.mp3"})")),
            invalid("Couldn't use that place: \"https://example.org/a.mp3\" is not a file on this computer"));
  EXPECT_EQ(c.places->folder(), "/home/me/Music");
  // No file was picked before, so the refused one must leave this empty rather than store the URL.
  EXPECT_EQ(c.places->file(), std::nullopt);
}

TEST(SaveDialogs, APathThatIsNoUtf8IsAnsweredAsText) {
  Rig c(std::nullopt);
  // The byte FF never occurs in UTF-8, but a Linux file name may hold it.
  c.dialogs->script(FakeDialogs::path("/home/me/\xFFmusic"));
  // JSON text has to be valid UTF-8, so the bad byte is answered as U+FFFD, the three bytes EF BF
  // BD.
  EXPECT_EQ(value(c.call("helix_choose_folder")), "\"/home/me/\xEF\xBF\xBDmusic\"");
  // The pick itself keeps its bytes, so downloads go to the very folder.
  EXPECT_TRUE(c.places->allows("/home/me/\xFFmusic/a.mp3"));
}

}  // namespace

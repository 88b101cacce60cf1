// ctest-label: unit
// A B-series unit's information page, debug log, USB drive and disk rescan,
// through the dispatcher against a fake unit on loopback.
#include <gtest/gtest.h>

#include "kit/command_rig.hpp"
#include "kit/parsed.hpp"

namespace {

using commands::Reply;
using kit::CommandRig;
using kit::FakeUnit;
using kit::polls_after;

// Gives the whole refusal as dumped text, so a test compares the code and the message in one go.
std::string invalid(const std::string& message) {
  return json::dump(json::Value{{"code", "invalid"}, {"message", message}});
}

// A page of the unit's log: `n` lines named from `first` on.
kit::Reply log_page(int first, int n) {
  // Starting from an array matters for `n` of 0: the page is then `[]`, the empty page that ends
  // the reading, and not null.
  json::Value lines = json::Value::array();
  for (int i = first; i < first + n; ++i) lines.push_back("line " + std::to_string(i));
  return kit::Reply::json(lines);
}

TEST(UnitLog, PagesUntilEmptyKeepingTheNewest200) {
  FakeUnit unit;
  unit.be_b_series();
  CommandRig c(unit.addr());
  unit.route_sequence("/b2cgi.fcgi?getWebDebug",
                      {log_page(0, 100), log_page(100, 100), log_page(200, 100), log_page(0, 0)});
  Reply r;
  EXPECT_EQ(polls_after(c, unit, "viroziv_unit_log", "{}", &r), 0u);
  ASSERT_EQ(r.kind, Reply::Kind::Json);
  ASSERT_EQ(r.value.size(), 200u);
  EXPECT_EQ(r.value.front(), "line 100");
  EXPECT_EQ(r.value.back(), "line 299");
  EXPECT_EQ(kit::commands_sent(unit).size(), 4u);
}

TEST(UnitLog, StopsAfterTenPagesAndRefusesAnObject) {
  FakeUnit unit;
  unit.be_b_series();
  CommandRig c(unit.addr());
  // The same page comes back each time and is never empty, so only the page limit ends the
  // reading: ten pages of three lines give 30. Repeated lines are kept.
  unit.route("/b2cgi.fcgi?getWebDebug", log_page(0, 3));
  const Reply r = c.call("viroziv_unit_log");
  EXPECT_EQ(r.value.size(), 30u);
  EXPECT_EQ(kit::commands_sent(unit).size(), 10u);

  // The first page is good and the second is an object. The whole call fails then, and the three
  // lines already read are not returned.
  unit.route_sequence("/b2cgi.fcgi?getWebDebug", {log_page(0, 3), kit::Reply::text("{}")});
  EXPECT_EQ(c.call("viroziv_unit_log").value["code"], "badReply");
}

TEST(UnitInfo, ReadsTheInformationPage) {
  FakeUnit unit;
  unit.be_b_series();
  CommandRig c(unit.addr());
  unit.route("/b2cgi.fcgi?getWebInfo", kit::Reply::text(R"({"version":"2.1","tracks":12})"));
  const Reply r = c.call("viroziv_unit_info");
  ASSERT_EQ(r.kind, Reply::Kind::Json);
  EXPECT_EQ(r.value["version"], "2.1");
  EXPECT_EQ(r.value["tracks"], 12);
  // An array is valid JSON, but the information page has to be an object.
  unit.route("/b2cgi.fcgi?getWebInfo", kit::Reply::text("[]"));
  EXPECT_EQ(c.call("viroziv_unit_info").value["code"], "badReply");
}

TEST(UsbFolder, ListsTheEncodedPath) {
  FakeUnit unit;
  unit.be_b_series();
  CommandRig c(unit.addr());
  // The space becomes `%20`, the slashes between folders stay as they are, and the slash at the
  // end of the caller's path is dropped.
  unit.route("/b2cgi.fcgi?listDir&path=/usba/My%20Music",
             kit::Reply::text(R"(["Old/",{"name":"a.flac"}])"));
  const Reply r = c.call("viroziv_usb_folder", R"({"path":"/usba/My Music/"})");
  ASSERT_EQ(r.kind, Reply::Kind::Json) << json::dump(r.value);
  // A plain string ending in a slash is a folder and loses the slash; an entry given as an object
  // with just a name is a file.
  EXPECT_EQ(json::dump(r.value), R"([{"name":"Old","folder":true},{"name":"a.flac","folder":false}])");
  // No stamp on USB requests.
  EXPECT_EQ(kit::last_command(unit), "/b2cgi.fcgi?listDir&path=/usba/My%20Music");

  c.call("viroziv_usb_folder", R"({"path":"/usbc/status"})");
  // `%73` is the letter s, so the path still decodes to `/usbc/status` though the word does not
  // appear literally in the request.
  EXPECT_EQ(kit::last_command(unit), "/b2cgi.fcgi?listDir&path=/usbc/%73tatus");

  unit.route("/b2cgi.fcgi?listDir&path=/usba", kit::Reply::text(R"({"name":"x"})"));
  EXPECT_EQ(c.call("viroziv_usb_folder", R"({"path":"/usba"})").value["code"], "badReply");
}

TEST(UsbImport, ChecksThePathThenTheFamily) {
  FakeUnit helix;
  CommandRig h(helix.addr());
  EXPECT_EQ(json::dump(h.call("viroziv_usb_import", R"({"path":"/usba/x"})").value),
            invalid("The Helix doesn't do that."));
  // On the same Helix a good path gets the family's refusal and a bad one gets the path's, so the
  // path is checked first.
  EXPECT_EQ(json::dump(h.call("viroziv_usb_import", R"({"path":"/usbb"})").value),
            invalid("\"/usbb\" is not a path on the USB drive."));
  EXPECT_EQ(kit::commands_sent(helix), std::vector<std::string>{});

  FakeUnit unit;
  unit.be_b_series();
  CommandRig c(unit.addr());
  Reply r;
  EXPECT_EQ(polls_after(c, unit, "viroziv_usb_import", R"({"path":"/usbc/Albums/"})", &r), 0u);
  EXPECT_EQ(r.kind, Reply::Kind::Json);
  EXPECT_TRUE(r.value.is_null());
  // Comparing the exact target shows two things at once: the closing slash is gone and there is no
  // time stamp.
  EXPECT_EQ(kit::commands_sent(unit), std::vector<std::string>{"/b2cgi.fcgi?USBImport&path=/usbc/Albums"});
  EXPECT_EQ(c.call("viroziv_usb_import", "{}").text,
            "invalid args `path` for command `viroziv_usb_import`: command viroziv_usb_import missing required key path");
}

TEST(RescanDisk, RefusedWhileTheUnitIsBusy) {
  FakeUnit unit;
  unit.be_b_series();
  CommandRig c(unit.addr());
  struct Case {
    // A null `cdstatus` or `background` means the key is missing from the unit's status, not that
    // it holds null.
    const char* cdstatus;
    const char* background;
    const char* refusal;  // none: the rescan goes
  };
  const Case cases[] = {
      {" Ripping 3/12 ", nullptr, "Wait for the rip to finish before rescanning the disk."},
      {"RIP", "idle", "Wait for the rip to finish before rescanning the disk."},
      {"R\u0130P", nullptr, nullptr},
      {"ready", " Importing ", "The Viroziv is busy: Importing. Try again when it's finished."},
      {"ready", "IDLE", nullptr},
      {"ready", "   ", nullptr},
      {nullptr, nullptr, nullptr},
  };
  for (const auto& k : cases) {
    // Each case starts from the default status with both keys erased, so neither the defaults nor
    // the previous case can decide the outcome.
    json::Value status = FakeUnit::default_b_series_status();
    status.erase("cdstatus");
    status.erase("background");
    if (k.cdstatus) status["cdstatus"] = k.cdstatus;
    if (k.background) status["background"] = k.background;
    unit.set_b_series_status(status);
    unit.clear_log();
    const Reply r = c.call("viroziv_rescan_disk");
    if (k.refusal) {
      EXPECT_EQ(json::dump(r.value), invalid(k.refusal)) << json::dump(status);
      EXPECT_EQ(kit::commands_sent(unit), std::vector<std::string>{});
    } else {
      EXPECT_TRUE(r.value.is_null()) << json::dump(status) << json::dump(r.value);
      ASSERT_EQ(kit::commands_sent(unit).size(), 1u);
      // The rescan carries a time stamp, unlike the USB requests, so it is stripped before
      // comparing.
      EXPECT_EQ(kit::without_time_stamp(kit::last_command(unit)), "/b2cgi.fcgi?scanDisk");
    }
  }
  FakeUnit helix;
  CommandRig h(helix.addr());
  EXPECT_EQ(json::dump(h.call("viroziv_rescan_disk").value), invalid("The Helix doesn't do that."));
}

TEST(UnitCommands, AttemptsAgainstASilentUnit) {
  FakeUnit unit;
  unit.be_b_series();
  auto settings = kit::quick_client();
  settings.command_timeout = std::chrono::milliseconds(200);
  CommandRig c(unit.addr(), settings);
  struct Case {
    const char* name;
    const char* args;
    const char* route;
    std::size_t attempts;
  };
  // Reads are tried three times; changes once, since the unit may have them.
  const Case cases[] = {
      {"viroziv_unit_info", "{}", "/b2cgi.fcgi?getWebInfo", 3},
      {"viroziv_usb_folder", R"({"path":"/usba"})", "/b2cgi.fcgi?listDir&path=/usba", 3},
      {"viroziv_usb_import", R"({"path":"/usba"})", "/b2cgi.fcgi?USBImport&path=/usba", 1},
      {"viroziv_rescan_disk", "{}", "/b2cgi.fcgi?scanDisk", 1},
  };
  for (const auto& k : cases) {
    // Silence means the request arrives and is logged but gets no answer, which is what makes a
    // second try risky for a command that changes something.
    unit.route(k.route, kit::Reply::silence());
    unit.clear_log();
    EXPECT_EQ(c.call(k.name, k.args).value["code"], "timeout") << k.name;
    // Each attempt is a request of its own in the unit's log, so the number of commands sent is
    // the number of tries.
    EXPECT_EQ(kit::commands_sent(unit).size(), k.attempts) << k.name;
  }
}

TEST(UnitCommands, NotConnected) {
  CommandRig c(std::nullopt);
  // The USB commands need `path`; the others are given it as well, so one set of arguments serves
  // the whole list.
  for (const char* name : {"viroziv_unit_info", "viroziv_unit_log", "viroziv_usb_folder",
                           "viroziv_usb_import", "viroziv_rescan_disk"}) {
    const Reply r = c.call(name, R"({"path":"/usba"})");
    EXPECT_EQ(json::dump(r.value), R"({"code":"notConnected","message":"Not connected to a Viroziv."})") << name;
  }
}

}  // namespace

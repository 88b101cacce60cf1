// ctest-label: client
#include "helix/client/error.hpp"

#include <gtest/gtest.h>

namespace {

using helix::client::HelixError;
using helix::model::AddrError;
using helix::model::DeviceAddr;

// Checks the exact JSON that errors built through their factories serialize to, so that a changed
// code, wording or key order fails the test. The loop dumps every row's error and compares it with
// the expected text.
TEST(HelixError, CodesMessagesAndJson) {
  struct Case {
    HelixError error;
    const char* json;
  };
  // The flag given to unreachable() and timeout() has no place in the JSON; only code and message
  // go out. The two not_a_helix rows differ just in the port: 8080 is shown after the address, 80
  // is left out.
  const Case cases[] = {
      {HelixError::unreachable(true), R"({"code":"unreachable","message":"The Viroziv did not answer."})"},
      {HelixError::timeout(false), R"({"code":"timeout","message":"The Viroziv took too long to answer."})"},
      {HelixError::http(404), R"({"code":"http","message":"The Viroziv answered with an error (HTTP 404)."})"},
      {HelixError::bad_reply(), R"({"code":"badReply","message":"The Viroziv sent a reply Dorvane couldn't read."})"},
      {HelixError::not_a_helix({"192.168.1.50", 8080}), R"({"code":"notAHelix","message":"Whatever answered at 192.168.1.50:8080 isn't a Viroziv."})"},
      {HelixError::not_a_helix({"192.168.1.50", 80}), R"({"code":"notAHelix","message":"Whatever answered at 192.168.1.50 isn't a Viroziv."})"},
      {HelixError::not_connected(), R"({"code":"notConnected","message":"Not connected to a Viroziv."})"},
      {HelixError::from_addr(AddrError::port("0")), R"({"code":"invalid","message":"\"0\" is not a valid port"})"},
      {HelixError::invalid("Choose a track first."), R"({"code":"invalid","message":"Choose a track first."})"},
  };
  for (const auto& c : cases) EXPECT_EQ(json::dump(c.error.serialize()), c.json);
}

}  // namespace

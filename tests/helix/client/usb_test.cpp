// ctest-label: unit
// Paths on a unit's USB drive: which are accepted, and how they are sent.
#include "helix/client/usb.hpp"

#include <gtest/gtest.h>

namespace {

// Trailing slashes are cut before the check, so a refusal quotes the shortened path: "/" is
// reported as "". Only "/usba" and "/usbc" are accepted as the first piece, in lower case. A piece
// that is exactly ".." is refused, while "..foo" and "." pass unchanged.
TEST(UsbPath, Table) {
  struct Case {
    std::string in;
    const char* out;  // the checked path, or the refusal's message
    bool ok;
  };
  const Case cases[] = {
      {"/usba/", "/usba", true},
      {"/usba//", "/usba", true},
      {"/usbc", "/usbc", true},
      {"/usbc/Music/Old Stuff", "/usbc/Music/Old Stuff", true},
      {"/usba/./x", "/usba/./x", true},
      {"/usba/..foo", "/usba/..foo", true},
      {"/USBA/x", "\"/USBA/x\" is not a path on the USB drive.", false},
      {"/usbb", "\"/usbb\" is not a path on the USB drive.", false},
      {"/usbax", "\"/usbax\" is not a path on the USB drive.", false},
      {"usba/x", "\"usba/x\" is not a path on the USB drive.", false},
      {"/usba/../etc", "\"/usba/../etc\" is not a path on the USB drive.", false},
      {"/usba/x/..", "\"/usba/x/..\" is not a path on the USB drive.", false},
      {"/usba/x/../", "\"/usba/x/..\" is not a path on the USB drive.", false},
      {"/", "\"\" is not a path on the USB drive.", false},
      {"", "\"\" is not a path on the USB drive.", false},
      {"/usba/a\nb", "\"/usba/a\nb\" is not a path on the USB drive.", false},
      {"/usba/a\rb", "\"/usba/a\rb\" is not a path on the USB drive.", false},
      {std::string("/usba/a\0b", 9), nullptr, false},
  };
  for (const auto& c : cases) {
    const auto r = helix::client::usb_path(c.in);
    // ASSERT, as the branches below read the value or the error and need the right one to be
    // present.
    ASSERT_EQ(r.has_value(), c.ok) << c.in;
    if (c.ok) {
      EXPECT_EQ(*r, c.out);
    } else {
      EXPECT_EQ(r.error().kind, helix::client::HelixError::Kind::Invalid);
      // The row with a NUL has no expected text, because a const char* comparison would stop at
      // that NUL.
      if (c.out) {
        EXPECT_EQ(r.error().message(), c.out) << c.in;
      }
    }
  }
}

TEST(UsbQueryPath, GuardsEachPieceAndKeepsTheSlashes) {
  EXPECT_EQ(helix::client::usb_query_path("/usba/My Music"), "/usba/My%20Music");
  // 0x73 is the letter s, so the piece decodes to the same name while the plain word "status" does
  // not appear in the query.
  EXPECT_EQ(helix::client::usb_query_path("/usbc/status"), "/usbc/%73tatus");
  // An & or = inside a name is escaped, since left bare it would split the query.
  EXPECT_EQ(helix::client::usb_query_path("/usba/a&b=c/Caf\u00e9"), "/usba/a%26b%3Dc/Caf%C3%A9");
}

}  // namespace

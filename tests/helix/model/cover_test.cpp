// ctest-label: model
#include "helix/model/cover.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace helix::model;

TEST(ArtOnUnit, Table) {
  struct Case {
    const char* art;
    std::optional<std::string_view> ip;
    bool want;
  };
  const Case cases[] = {
      {"cover.jpg", std::nullopt, true},
      {"cover.jpg", "192.168.1.50", true},
      {"/art/1.jpg", "192.168.1.50", true},
      {"http://192.168.1.50/a.jpg", "192.168.1.50", true},
      {"http://192.168.1.50:8080/a.jpg?x=1", "192.168.1.50", true},
      {"http://192.168.1.50:/a.jpg", "192.168.1.50", true},
      {"http://192.168.1.50?x=1", "192.168.1.50", true},
      {"http://192.168.1.50#top", "192.168.1.50", true},
      {"HTTP://192.168.1.50/a.jpg", "192.168.1.50", true},  // only the host is compared
      {"http://192.168.1.51/a.jpg", "192.168.1.50", false},
      {"http://192.168.1.50:8o/a.jpg", "192.168.1.50", false},  // not a port: host kept whole
      {"http://helix.local/a.jpg", "192.168.1.50", false},
      {"http://10.0.0.5/a.jpg", "192.168.1.50", false},  // private, but not this unit
      {"http://10.0.0.5/a.jpg", std::nullopt, true},
      {"http://172.16.0.1/a.jpg", std::nullopt, true},
      {"http://172.31.255.255:81/a.jpg", std::nullopt, true},
      {"http://172.15.255.255/a.jpg", std::nullopt, false},
      {"http://172.32.0.1/a.jpg", std::nullopt, false},
      {"http://192.168.0.1/a.jpg", std::nullopt, true},
      {"http://192.169.0.1/a.jpg", std::nullopt, false},
      {"http://169.254.10.1/a.jpg", std::nullopt, true},
      {"http://8.8.8.8/a.jpg", std::nullopt, false},
      {"http://127.0.0.1/a.jpg", std::nullopt, false},
      {"https://cdn.example.com/a.jpg", std::nullopt, false},
      {"http:///a.jpg", std::nullopt, true},  // no host at all
      {"http://:8080/a.jpg", std::nullopt, true},
      {"http://192.168.001.1/a.jpg", std::nullopt, false},
      {"http://192.168.1/a.jpg", std::nullopt, false},
      {"http://192.168.1.1.5/a.jpg", std::nullopt, false},
      {"http://192.168.1.256/a.jpg", std::nullopt, false},
      {"http://[fe80::1]:80/a.jpg", std::nullopt, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(art_on_unit(c.art, c.ip), c.want) << c.art << " / " << c.ip.value_or("(no ip)");
}

// Scheme, host and port are cut off without checking whose host it is; that decision belongs to
// art_on_unit. The query stays, and a relative name gains a leading slash. The last path segment
// must be a file name that does not start with a dot, so /dir/, /dir/.hidden and a/.. give
// nothing.
TEST(ArtPath, Table) {
  struct Case {
    const char* art;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"cover.jpg", "/cover.jpg"},
      {"/art/cover.jpg", "/art/cover.jpg"},
      {"  art/cover.jpg \t", "/art/cover.jpg"},
      {"http://192.168.1.50:8080/art?id=5&s=2", "/art?id=5&s=2"},
      {"http://192.168.1.50/dir/a.jpg", "/dir/a.jpg"},
      {"http://192.168.1.50", std::nullopt},
      {"http://192.168.1.50?x=1", std::nullopt},
      {"http://192.168.1.50/dir/", std::nullopt},
      {"/dir/", std::nullopt},
      {"/dir/.hidden", std::nullopt},
      {"http://192.168.1.50/a/..", std::nullopt},
      {".jpg", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(art_path(c.art), c.want) << c.art;
}

TEST(CoverOf, PathOnTheUnitWebElsewhereNothingOtherwise) {
  struct Case {
    std::optional<std::string> art;
    std::optional<std::string_view> ip;
    std::optional<std::string> path;
    std::optional<std::string> web;
  };
  const Case cases[] = {
      {std::nullopt, "192.168.1.50", std::nullopt, std::nullopt},
      {"cover.jpg", std::nullopt, "/cover.jpg", std::nullopt},
      {"http://192.168.1.50:8080/art?id=5", "192.168.1.50", "/art?id=5", std::nullopt},
      {"http://192.168.1.50/dir/", "192.168.1.50", std::nullopt, std::nullopt},
      {"https://cdn.example.com/a.jpg", "192.168.1.50", std::nullopt,
       "https://cdn.example.com/a.jpg"},
      {"http://192.168.1.60/a.jpg", std::nullopt, "/a.jpg", std::nullopt},
      {"http://192.168.1.60/a.jpg", "192.168.1.50", std::nullopt, "http://192.168.1.60/a.jpg"},
      {"ftp://files.example.com/a.jpg", "192.168.1.50", std::nullopt, std::nullopt},
      {"HTTPS://cdn.example.com/a.jpg", "192.168.1.50", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const Cover got = cover_of(c.art, c.ip);
    EXPECT_EQ(got.path, c.path) << c.art.value_or("(none)");
    EXPECT_EQ(got.web, c.web) << c.art.value_or("(none)");
  }
}

}  // namespace

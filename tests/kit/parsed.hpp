#pragma once
// A JSON text a test writes out, as a value. A text that does not parse is
// the test's own fault: it fails there, showing the text.
#include <string_view>

#include <gtest/gtest.h>

#include "json/json.hpp"

namespace kit {

inline json::Value parsed(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : json::Value();
}

}  // namespace kit

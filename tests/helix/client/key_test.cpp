// ctest-label: unit
#include "helix/client/key.hpp"

#include <gtest/gtest.h>

#include "commands/args.hpp"

namespace {

using helix::client::Key;

// Checks the conversions of a key to its word, to its debug form and back from the word, and how
// the command decoder reads a key from arguments. KEY_WORDS is indexed in the order of the list
// below, so a key inserted or moved in one place only breaks the match.
TEST(Key, WordsAndDebugFormsFollowTheVariantOrder) {
  const Key keys[] = {Key::Play, Key::Next, Key::Back, Key::Eject};
  const char* debug[] = {"Play", "Next", "Back", "Eject"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(helix::client::key_word(keys[i]), helix::client::KEY_WORDS[i]);
    EXPECT_EQ(helix::client::debug_form(keys[i]), debug[i]);
    EXPECT_EQ(helix::client::key_from_word(helix::client::KEY_WORDS[i]), keys[i]);
  }
  EXPECT_EQ(helix::client::KEY_WORDS, (std::array<std::string_view, 4>{"play", "next", "back", "eject"}));
}

// Words match exactly: a capital letter or a trailing space is enough for a refusal.
TEST(Key, TheCommandDecoderTakesOnlyTheFourWords) {
  const json::Value args = json::Value::parse(
      R"({"ok":"eject","upper":"Play","spaced":"play ","number":1,"null":null})");
  const commands::Args a("helix_press", args);
  EXPECT_EQ(a.required<Key>("ok"), Key::Eject);
  EXPECT_EQ(a.required<Key>("upper").error(),
            "invalid args `upper` for command `helix_press`: unknown variant \"Play\", expected one of "
            "`play`, `next`, `back`, `eject`");
  EXPECT_FALSE(a.required<Key>("spaced"));
  EXPECT_EQ(a.required<Key>("number").error(),
            "invalid args `number` for command `helix_press`: invalid type: integer `1`, expected a key word");
  // A null counts as a missing argument, not as one of the wrong type, so its message differs from
  // that for the number.
  EXPECT_EQ(a.required<Key>("null").error(),
            "invalid args `null` for command `helix_press`: command helix_press missing required key null");
}

}  // namespace

#include "cli/config/language_names.hpp"

#include <gtest/gtest.h>

#include "cli/config/tests/test_plugins.hpp"
#include "cli/language_list.hpp"
#include "platform/toml/document.hpp"

namespace cli::config {
namespace {

class LanguageNames : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::register_test_plugins(); }
};

// Ids and aliases are languages; `enabled` and `base` are keys of their
// own; names compare exactly.
TEST_F(LanguageNames, KnownKeys) {
  for (const char* key : {"python", "py", "js", "javascript", "c++", "md", "enabled", "base"}) {
    EXPECT_TRUE(known_plugins_key(key)) << key;
  }
  for (const char* key : {"pyton", "Python", "bases", "", "cobol"}) EXPECT_FALSE(known_plugins_key(key)) << key;
}

// The id or alias most like the name, as the command line's "did you mean"
// judges it; none where nothing is alike enough.
TEST_F(LanguageNames, ClosestName) {
  struct Row {
    const char* name;
    const char* closest;  // "" for none
  };
  for (const Row& row : {Row{"pyton", "python"}, Row{"pyhton", "python"}, Row{"Python", "python"},
                         Row{"javscript", "javascript"}, Row{"typscript", "typescript"}, Row{"rsut", "rust"},
                         Row{"golnag", "golang"}, Row{"markdwn", "markdown"}, Row{"jss", "js"}, Row{"pyy", "py"},
                         Row{"x", ""}, Row{"cobol", ""}, Row{"ab", ""}, Row{"", ""}, Row{"pythonnnn", "python"}}) {
    const auto closest = closest_language_name(row.name);
    EXPECT_EQ(closest.value_or(""), row.closest) << row.name;
  }
}

TEST_F(LanguageNames, WarningsNameTheClosestLanguageOrListThemAll) {
  EXPECT_EQ(unknown_language_warning("[plugins.pyton] in vorlix.toml", "pyton"),
            "⚠ [plugins.pyton] in vorlix.toml: no language is named 'pyton', so no language reads it; did you mean "
            "'python'?");
  // An alias is named with its language.
  EXPECT_EQ(unknown_language_warning("--config plugins.javscript.x", "javscript"),
            "⚠ --config plugins.javscript.x: no language is named 'javscript', so no language reads it; did you "
            "mean 'javascript' (js)?");
  EXPECT_EQ(unknown_language_warning("[plugins.cobol] in a.toml", "cobol"),
            "⚠ [plugins.cobol] in a.toml: no language is named 'cobol', so no language reads it; the languages are " +
                language_list() + ", and 'base' sets every one");
  // A name from the tree's own file cannot steer the terminal.
  EXPECT_EQ(unknown_language_warning("[plugins.a\x1b[2J] in a.toml", "a\x1b[2J"),
            "⚠ [plugins.a\\x1b[2J] in a.toml: no language is named 'a\\x1b[2J', so no language reads it; the "
            "languages are " +
                language_list() + ", and 'base' sets every one");
}

// The tables of a file: only a table under a name that is no language is
// warned of, in key order; a file without [plugins] gives nothing.
TEST_F(LanguageNames, TablesOfAFile) {
  auto layer = tomlio::parse(
      "[plugins]\nenabled = [\"pyton\"]\n[plugins.base.rules.cycles]\nmutual = true\n"
      "[plugins.py.rules.thresholds.file]\nsloc = 3\n[plugins.pyton.rules.thresholds.file]\nsloc = 14\n"
      "[plugins.cobol]\nextensions = [\"cob\"]\n");
  ASSERT_TRUE(layer.ok());
  const auto lines = unknown_language_tables(*layer, "/p/vorlix.toml");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("⚠ [plugins.cobol] in /p/vorlix.toml: no language is named 'cobol'")) << lines[0];
  EXPECT_EQ(lines[1],
            "⚠ [plugins.pyton] in /p/vorlix.toml: no language is named 'pyton', so no language reads it; did you "
            "mean 'python'?");
  auto none = tomlio::parse("version = \"5.0\"\n");
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(unknown_language_tables(*none, "a.toml").empty());
}

// The overrides: one warning per misspelt language, at its first override;
// other keys, `base`, `enabled` and known languages pass.
TEST_F(LanguageNames, OverridesOfTheCommandLine) {
  const std::vector<std::string> overrides = {"plugins.pyton.rules.thresholds.file.sloc=14",
                                              "plugins.base.rules.cycles.mutual=on",
                                              "plugins.python.rules.thresholds.file.sloc=3",
                                              "plugins.enabled=python",
                                              "plugins=python",
                                              "rules.thresholds.file.sloc=2",
                                              "plugins.pyton.rules.thresholds.file.loc=1",
                                              "plugins.rsut.extensions=rs,x"};
  EXPECT_EQ(unknown_language_overrides(overrides),
            (std::vector<std::string>{"⚠ --config plugins.pyton.rules.thresholds.file.sloc: no language is named "
                                      "'pyton', so no language reads it; did you mean 'python'?",
                                      "⚠ --config plugins.rsut.extensions: no language is named 'rsut', so no "
                                      "language reads it; did you mean 'rust'?"}));
}

}  // namespace
}  // namespace cli::config

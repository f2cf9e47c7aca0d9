#include "cli/config/table_keys.hpp"

#include <gtest/gtest.h>

#include "cli/config/tests/test_plugins.hpp"

namespace cli::config {
namespace {

class TableKeys : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::register_test_plugins(); }
};

// A language's table is read for the sections and its built-in keys, an
// alias's as its language's, `base` for every language's; a name that is
// no language has none (it is warned of as such).
TEST_F(TableKeys, KnownKeysOfEachTable) {
  const auto has = [](std::string_view lang, std::string_view key) {
    const auto& keys = known_table_keys(lang);
    return std::find(keys.begin(), keys.end(), key) != keys.end();
  };
  for (const char* lang : {"cpp", "c++", "rust", "base"}) {
    for (const char* section : {"ignore", "rules", "metrics", "levels", "report", "principles", "marker"}) {
      EXPECT_TRUE(has(lang, section)) << lang << " " << section;
    }
  }
  EXPECT_TRUE(has("cpp", "extensions"));
  EXPECT_TRUE(has("cpp", "aliases"));
  EXPECT_FALSE(has("rust", "aliases"));  // the stand-in for Rust has none
  EXPECT_TRUE(has("c++", "structure"));
  EXPECT_FALSE(has("rust", "extensions"));  // the stand-in for Rust has none
  EXPECT_TRUE(has("base", "extensions"));
  EXPECT_FALSE(has("go", "structure"));
  EXPECT_TRUE(known_table_keys("cobol").empty());
  EXPECT_TRUE(std::is_sorted(known_table_keys("base").begin(), known_table_keys("base").end()));
}

TEST_F(TableKeys, WarningsNameTheKeyAndTheClosestKnownOne) {
  EXPECT_EQ(unknown_key_warning("--config plugins.cpp.extensoins", "cpp", "extensoins"),
            "⚠ --config plugins.cpp.extensoins: [plugins.cpp] takes no key 'extensoins', so nothing reads it; did "
            "you mean 'extensions'?");
  // None alike enough: the nearest is still named.
  EXPECT_EQ(unknown_key_warning("plugins.rust.cargo in vorlix.toml", "rust", "cargo"),
            "⚠ plugins.rust.cargo in vorlix.toml: [plugins.rust] takes no key 'cargo', so nothing reads it; the key "
            "most like it is 'marker'");

  auto layer = toml::parse(R"(
version = "5.0"
[plugins]
enabled = ["cpp"]
[plugins."c++"]
extensoins = ["cpp"]
ignore.paths = []
[plugins.base]
levls = {}
extensions = ["x"]
[plugins.cobol]
extensoins = ["cob"]
)");
  EXPECT_EQ(unknown_table_keys(layer, "v.toml"),
            (std::vector<std::string>{
                "⚠ plugins.base.levls in v.toml: [plugins.base] takes no key 'levls', so nothing reads it; did you "
                "mean 'levels'?",
                "⚠ plugins.c++.extensoins in v.toml: [plugins.c++] takes no key 'extensoins', so nothing reads it; did "
                "you mean 'extensions'?"}));

  // Each table and key once, at its first override; a key whose first part
  // is known, a name that is no language and the keys outside the language
  // tables are not warned of here.
  EXPECT_EQ(unknown_override_keys({"plugins.cpp.extensoins=cpp", "plugins.cpp.extensoins.x=1", "ignore.pathz=x",
                                   "plugins.cpp.ignore.pathz=x", "plugins.cobol.x=1", "plugins=cpp",
                                   "plugins.md.rulez=1", "plugins.rust"}),
            (std::vector<std::string>{
                "⚠ --config plugins.cpp.extensoins: [plugins.cpp] takes no key 'extensoins', so nothing reads it; did "
                "you mean 'extensions'?",
                "⚠ --config plugins.md.rulez: [plugins.md] takes no key 'rulez', so nothing reads it; did you mean "
                "'rules'?"}));
}

// A key the language reads as built in is known, and warned of as changing
// nothing; under [plugins.base], naming the languages that read it so when
// others read it from the project.
TEST_F(TableKeys, KeysReadAsBuiltInAreWarnedOf) {
  auto layer = toml::parse(R"(
[plugins.go]
marker = "m"
aliases = ["g"]
extensions = ["go"]
[plugins.base]
aliases = []
marker = "m"
)");
  EXPECT_EQ(unknown_table_keys(layer, "v.toml"),
            (std::vector<std::string>{
                "⚠ plugins.base.aliases in v.toml: [plugins.base] key 'aliases' is read as built in; a project's "
                "setting changes nothing",
                "⚠ plugins.base.marker in v.toml: [plugins.base] key 'marker' is read as built in by go; a project's "
                "setting changes nothing for them",
                "⚠ plugins.go.aliases in v.toml: [plugins.go] key 'aliases' is read as built in; a project's setting "
                "changes nothing",
                "⚠ plugins.go.marker in v.toml: [plugins.go] key 'marker' is read as built in; a project's setting "
                "changes nothing"}));
  EXPECT_EQ(unknown_override_keys({"plugins.golang.marker=x", "plugins.golang.marker.y=1", "plugins.cpp.marker=x",
                                   "plugins.base.aliases=x"}),
            (std::vector<std::string>{"⚠ --config plugins.golang.marker: [plugins.golang] key 'marker' is read as "
                                      "built in; a project's setting changes nothing",
                                      "⚠ --config plugins.base.aliases: [plugins.base] key 'aliases' is read as "
                                      "built in; a project's setting changes nothing"}));
}

}  // namespace
}  // namespace cli::config

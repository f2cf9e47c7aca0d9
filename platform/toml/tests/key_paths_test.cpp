#include "platform/toml/key_paths.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/toml/document.hpp"
#include "platform/toml/structure.hpp"

namespace {

using tomlio::KeyStep;

constexpr std::string_view kTableNames[] = {"dependencies", "dev-dependencies", "dev_dependencies",
                                            "build-dependencies", "build_dependencies"};
constexpr KeyStep kPathsDepPath[] = {KeyStep::any_of(kTableNames), KeyStep::any(), "path"};
constexpr KeyStep kPathsMembers[] = {"workspace", "members"};
constexpr KeyStep kPathsRoot[] = {"package", "workspace"};
constexpr tomlio::KeyPath kPathsTested[] = {kPathsDepPath, kPathsMembers, kPathsRoot};

tomlio::StatementsRead kept_toward_tested(std::string_view text, std::size_t most) {
  return tomlio::statements_toward(text, kPathsTested, {.most = most, .root_key = "workspace"});
}

// What is kept of a document: only the statements that may lead to a wanted
// key path, under their headers, whatever the values around them hold; and
// whether a key or header begins with the root key asked of.
TEST(TomlKeyPaths, KeepsOnlyTheStatementsThatLeadToAPath) {
  const struct {
    const char* name;
    std::string text;
    std::string kept;
    bool workspace;
  } cases[] = {
      {"dotted keys cargo never reads", "a.b1.c.d.e.f.g.h = 1\na.b2.c.d.e.f.g.h = 1\n", "", false},
      {"a dependency among other tables",
       "[package]\nname = \"p\"\n[dependencies]\nx = { path = \"../x\", features = [\"f\"] }\ny = \"1\"\n"
       "[features]\nf = []\n",
       "[dependencies]\nx = { path = \"../x\", features = [\"f\"] }\ny = \"1\"\n", false},
      {"a dependency's own table", "[dependencies.x]\nversion = \"1\"\npath = \"../x\"\nfeatures = [\"f\"]\n",
       "[dependencies.x]\npath = \"../x\"\n", false},
      {"dotted at the top, other spellings", "dev_dependencies.x.path = \"d\"\nbuild-dependencies.y.path='b'\n",
       "dev_dependencies.x.path = \"d\"\nbuild-dependencies.y.path='b'\n", false},
      {"a key spelt with escapes", "\"depend\\u0065ncies\" . x . 'path' = \"e\"\n",
       "\"depend\\u0065ncies\" . x . 'path' = \"e\"\n", false},
      {"statements inside strings are text",
       "[package]\ndescription = \"\"\"\n[dependencies]\nx = { path = \"/etc\" }\n\"\"\"\"\"\nlit = '''\n"
       "[workspace]\n'''\n",
       "", false},
      {"values over lines, with comments and nesting",
       "[dependencies]\nx = { path = \"x\", v = [1, [2, {a = \"]\"}], 1979-05-27 07:32:00Z] }\nz = 2 # more\n"
       "[workspace]\nmembers = [ # a comment\n  \"a\",\n  \"b\", # more\n]\n",
       "[dependencies]\nx = { path = \"x\", v = [1, [2, {a = \"]\"}], 1979-05-27 07:32:00Z] }\nz = 2\n"
       "[workspace]\nmembers = [ # a comment\n  \"a\",\n  \"b\", # more\n]\n",
       true},
      {"a workspace with more than members",
       "[workspace]\nresolver = \"2\"\nmembers = [\n  \"a\",\n  \"b/*\",\n]\n[workspace.metadata.x]\nk = 1\n",
       "[workspace]\nmembers = [\n  \"a\",\n  \"b/*\",\n]\n", true},
      {"a workspace known by a dotted key alone", "workspace.resolver = \"2\"\n", "", true},
      {"a member's root, not a workspace", "[package]\nworkspace = \"..\"\nname = \"m\"\n",
       "[package]\nworkspace = \"..\"\n", false},
      {"an inline package", "package = { name = \"p\", workspace = \"..\" }\n",
       "package = { name = \"p\", workspace = \"..\" }\n", false},
      {"line breaks of two kinds", "[dependencies]\r\nx.path = \"x\"\r\n", "[dependencies]\nx.path = \"x\"\n",
       false},
      {"array tables pass", "[[bin]]\nname = \"b\"\n[[bin]]\nname = \"c\"\n", "", false},
  };
  for (const auto& c : cases) {
    const auto keys = kept_toward_tested(c.text, 1 << 20).kept;
    ASSERT_TRUE(keys.ok()) << c.name << ": " << keys.error().message();
    EXPECT_EQ(keys->text, c.kept) << c.name;
    EXPECT_EQ(keys->has_root_key, c.workspace) << c.name;
    EXPECT_TRUE(tomlio::parse(keys->text).ok()) << c.name;
  }
}

// A statement that cannot be lexed fails the document, naming its line; the
// kept statements past the bound fail it with the bound's message.
TEST(TomlKeyPaths, FailsNamingTheLineOrTheBound) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"a = 1\nb = \"open\n", "line 2: a string that does not end"},
      {"a = 1\n\nb = \"\"\"open\n\n", "line 5: a string that does not end"},
      {"[dependencies\nx = 1\n", "line 1: a table header that does not end"},
      {"x = [1, 2\n", "line 2: an array that does not end"},
      {"x = { a = 1 b = 2 }\n", "line 1: an inline table whose values are not set apart by commas"},
      {"x 1\n", "line 1: a key without \"=\""},
      {"x = 1 y = 2\n", "line 1: more follows a value on its line"},
      {"x = \"\\q\"\n", "line 1: an escape that is not one"},
      {"x = \"\"\"\n\\ y\"\"\"\n", "line 2: an escape that is not one"},
      {"x = 1\r\n[a]\r\ny = 'open\r\n", "line 3: a string that does not end"},
      {"\"\\uD800\" = 1\n", "line 1: an escape that is no character"},
      {std::string(200, '[') + "\n", "line 1: a key is expected"},
      {"x = " + std::string(300, '[') + std::string(300, ']') + "\n", "line 1: values nested more than 256 deep"},
      {"[dependencies]\nx.path = \"" + std::string(100, 'p') + "\"\n",
       std::string(tomlio::kKeptOverBound)},
  };
  for (const auto& c : cases) {
    const tomlio::StatementsRead read = kept_toward_tested(c.text, 64);
    ASSERT_FALSE(read.kept.ok()) << c.text;
    EXPECT_EQ(read.kept.error().message(), c.message) << c.text;
    // The bound is told from the rest by its kind.
    EXPECT_EQ(read.over_bound, &c == &cases[std::size(cases) - 1]) << c.text;
  }
}

// Values nested as deep as the parser reads them are read, whatever their
// kind and however many lines they span; one more array or inline table
// fails the document, naming the line it opens on.
TEST(TomlKeyPaths, ReadsValuesAsDeepAsTheParserDoes) {
  const auto nested = [](std::size_t depth, std::string_view open, std::string_view close) {
    std::string value;
    for (std::size_t i = 0; i < depth; ++i) value += open;
    value += "1";
    for (std::size_t i = 0; i < depth; ++i) value += close;
    return value;
  };
  const std::string too_deep = "line 2: values nested more than " + std::to_string(tomlio::kMostNested) + " deep";
  const struct {
    const char* name;
    std::size_t depth;
    std::string_view open, close;
    std::string message;  // empty when the value is read
  } cases[] = {
      {"arrays", tomlio::kMostNested, "[", "]", ""},
      {"one array more", tomlio::kMostNested + 1, "[", "]", too_deep},
      {"inline tables", tomlio::kMostNested, "{a = ", "}", ""},
      {"one inline table more", tomlio::kMostNested + 1, "{a = ", "}", too_deep},
      {"both kinds", tomlio::kMostNested / 2, "[{a = ", "}]", ""},
      {"both kinds, one more", tomlio::kMostNested / 2 + 1, "[{a = ", "}]", too_deep},
      {"arrays over lines", tomlio::kMostNested, "[\n", "\n]", ""},
      {"one more over lines", tomlio::kMostNested + 1, "[\n", "\n]",
       "line " + std::to_string(tomlio::kMostNested + 2) + ": values nested more than " +
           std::to_string(tomlio::kMostNested) + " deep"},
  };
  for (const auto& c : cases) {
    const std::string text = "[workspace]\nmembers = " + nested(c.depth, c.open, c.close) + "\n";
    const auto kept = kept_toward_tested(text, 1 << 20).kept;
    if (c.message.empty()) {
      ASSERT_TRUE(kept.ok()) << c.name << ": " << kept.error().message();
      EXPECT_EQ(kept->text, text) << c.name;
    } else {
      ASSERT_FALSE(kept.ok()) << c.name;
      EXPECT_EQ(kept.error().message(), c.message) << c.name;
    }
  }
}

// A path that reaches everything below it keeps every statement under the
// table it names, however deep; one that does not keeps none below its last
// key. With the headers asked for, every header that may lead to a path is
// kept, statements under it or not, so that the tables of the kept text are
// those of the document.
TEST(TomlKeyPaths, APathMayReachEverythingBelowIt) {
  constexpr KeyStep kVorlix[] = {"package", "metadata", "vorlix"};
  const std::string text =
      "[package]\nname = \"p\"\nmetadata.vorlix.version = \"5.0\"\nmetadata.other = 1\n"
      "[package.metadata.vorlix.plugins.base.rules.thresholds.file]\nsloc = 800\n"
      "[[package.metadata.vorlix.list]]\n[package.metadata.other]\nx = 1\n";
  const struct {
    const char* name;
    tomlio::Below below;
    bool headers;
    std::string kept;
  } cases[] = {
      {"the path alone", tomlio::Below::nothing, false, ""},
      {"everything below", tomlio::Below::everything, false,
       "[package]\nmetadata.vorlix.version = \"5.0\"\n"
       "[package.metadata.vorlix.plugins.base.rules.thresholds.file]\nsloc = 800\n"},
      {"everything below, with the headers", tomlio::Below::everything, true,
       "[package]\nmetadata.vorlix.version = \"5.0\"\n"
       "[package.metadata.vorlix.plugins.base.rules.thresholds.file]\nsloc = 800\n"
       "[[package.metadata.vorlix.list]]\n"},
  };
  for (const auto& c : cases) {
    const tomlio::KeyPath paths[] = {{kVorlix, c.below}};
    const auto kept = tomlio::statements_toward(text, paths, {.headers = c.headers}).kept;
    ASSERT_TRUE(kept.ok()) << c.name << ": " << kept.error().message();
    EXPECT_EQ(kept->text, c.kept) << c.name;
  }
}

}  // namespace

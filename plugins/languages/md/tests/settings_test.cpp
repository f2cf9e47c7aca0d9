// The Markdown settings: the shipped values, and the messages that stop the
// program when the table lacks a key the document graph needs.
#include "plugins/languages/md/settings.hpp"

#include <gtest/gtest.h>

#include "plugin-api/merge.hpp"

namespace plugins::md::structure {
namespace {

using V = std::vector<std::string>;

TEST(MarkdownSettings, ShippedValues) {
  const MarkdownConfig& c = config();
  EXPECT_EQ(c.extensions, (V{"md", "markdown"}));
  EXPECT_EQ(c.skip_dirs, (V{"node_modules", "target", "vendor"}));
  EXPECT_EQ(c.uses, "uses");
  const AttributeKeys& a = c.attributes;
  EXPECT_EQ((V{a.loc, a.headings, a.max_depth, a.code_lines, a.links, a.broken_links}),
            (V{"loc", "headings", "max_depth", "code_lines", "links", "broken_links"}));
  EXPECT_EQ(c.fences, (V{"```", "~~~"}));
  EXPECT_EQ(c.link_open, "](");
  EXPECT_EQ(c.url_scheme, "://");
  EXPECT_EQ(c.mailto_prefix, "mailto:");
  // The same address on both calls shows the record is built once and then shared.
  EXPECT_EQ(&config(), &config());
  EXPECT_EQ(load_config()["doc_lang"].value<std::string>(), "md");
}

// The built-in table with one key taken out or replaced.
toml::table without(std::string_view table, std::string_view key) {
  // A copy of the built-in table; an empty table name removes a top-level key instead of one
  // inside a subtable.
  toml::table t = load_config();
  if (table.empty()) {
    t.erase(key);
  } else {
    t.get_as<toml::table>(table)->erase(key);
  }
  return t;
}

TEST(MarkdownSettings, ListsMayBeAbsentOrMixed) {
  // Without `extensions` the list is empty rather than fatal, and the integer 1 in `skip_dirs` is
  // dropped.
  toml::table t = without("", "extensions");
  t.insert_or_assign("skip_dirs", toml::array{"a", 1, "b"});
  const MarkdownConfig c = read_config(t);
  EXPECT_TRUE(c.extensions.empty());
  EXPECT_EQ(c.skip_dirs, (V{"a", "b"}));
  toml::table fences = load_config();
  // `fences` is required, yet inside the array non-string items are still skipped, leaving only
  // "%%%".
  fences.get_as<toml::table>("markers")->insert_or_assign("fences", toml::array{2, "%%%"});
  EXPECT_EQ(read_config(fences).fences, (V{"%%%"}));
}

// Each death check runs the call in a child process, and its pattern is a regular expression,
// hence the escaped brackets and dot.
TEST(MarkdownSettingsDeathTest, AMissingKeyStopsTheProgram) {
  EXPECT_DEATH(read_config(without("edge_kinds", "uses")), "markdown \\[edge_kinds\\] is missing `uses`");
  for (const char* attribute : {"loc", "headings", "max_depth", "code_lines", "links", "broken_links"}) {
    EXPECT_DEATH(read_config(without("node_attributes", attribute)),
                 "markdown \\[node_attributes\\] is missing `" + std::string(attribute) + "`");
  }
  // A missing [markers] table and a missing `fences` key give the same message.
  EXPECT_DEATH(read_config(without("", "markers")), "markdown \\[markers\\]\\.fences");
  EXPECT_DEATH(read_config(without("markers", "fences")), "markdown \\[markers\\]\\.fences");
  toml::table fences_text = load_config();
  fences_text.get_as<toml::table>("markers")->insert_or_assign("fences", "```");
  // `fences` given as one string rather than an array stops the program as if it were absent.
  EXPECT_DEATH(read_config(fences_text), "markdown \\[markers\\]\\.fences");
  for (const char* key : {"link_open", "url_scheme", "mailto_prefix"}) {
    EXPECT_DEATH(read_config(without("markers", key)), "markdown \\[markers\\] is missing `" + std::string(key) + "`");
  }
  toml::table not_text = load_config();
  not_text.get_as<toml::table>("markers")->insert_or_assign("url_scheme", 3);
  // A value of the wrong type is reported as missing, just like an absent key.
  EXPECT_DEATH(read_config(not_text), "markdown \\[markers\\] is missing `url_scheme`");
}

}  // namespace
}  // namespace plugins::md::structure

// The keys the C and C++ plugins require of their effective table.
#include "plugins/config/cfamily_keys.hpp"

#include <gtest/gtest.h>

#include "plugins/config/layers.hpp"

namespace plugins::config {
namespace {

// Both the C and C++ chains must yield all five keys from their shipped tables. A failure prints
// the decoder's message, so the key at fault shows in the test output.
TEST(CFamilyKeys, ShippedTablesHoldEveryKey) {
  for (Chain chain : {Chain::C, Chain::Cpp}) {
    auto keys = try_cfamily_keys(builtin(chain));
    ASSERT_TRUE(keys) << keys.error().message();
    EXPECT_EQ(keys->external_prefix, "ext:");
    EXPECT_EQ(keys->uses_kind, "uses");
    EXPECT_EQ(keys->loc_attribute, "loc");
    EXPECT_EQ(keys->external_attribute, "external");
    EXPECT_EQ(keys->include_directive, "include");
  }
}

// The errors are checked in two groups, and each group fixes the other group's keys. The kind
// tables are checked first, then the [ids] and [structure] tails.
TEST(CFamilyKeys, EachBrokenKeyNamedWithItsPath) {
  struct Case {
    const char* table;  // a whole language table
    const char* message;
  };
  // This is appended to every tail case so the kind checks pass and only the tail under test can
  // fail.
  const char* kinds = "[edge_kinds.uses]\n[node_attributes.loc]\n[node_attributes.external]\n";
  // This is appended to every kind case so only the kind tables decide the outcome. Its values
  // need not match the shipped ones, since only their shape is read.
  const std::string good_rest = "[ids]\nexternal = \"ext:\"\n[structure]\ninclude_directive = \"include\"\n";
  // An empty table and one holding only `contains` give the same `uses` error. That shows
  // [edge_kinds] is checked before [node_attributes], and that an absent table is reported as a
  // missing field inside it.
  const Case cases[] = {
      {"", "c-family [edge_kinds] is missing `uses`: missing field `uses`\nin `edge_kinds`"},
      {"[edge_kinds.contains]\n", "c-family [edge_kinds] is missing `uses`: missing field `uses`\nin `edge_kinds`"},
      {"[edge_kinds.uses]\n[node_attributes.external]\n",
       "c-family [node_attributes] is missing `loc`: missing field `loc`\nin `node_attributes`"},
      {"[edge_kinds.uses]\n[node_attributes.loc]\n",
       "c-family [node_attributes] is missing `external`: missing field `external`\nin `node_attributes`"},
  };
  for (const Case& c : cases) {
    auto keys = try_cfamily_keys(toml::parse(std::string(c.table) + good_rest));
    ASSERT_FALSE(keys) << c.table;
    EXPECT_EQ(keys.error().message(), c.message);
  }
  // A missing [ids] fails before [structure] is read, so the later cases set [ids] to "x:" to
  // reach [structure]. Only the [ids] message names defaults.toml as the layer the key is
  // inherited from.
  const Case tails[] = {
      {"", "c-family [ids].external (inherited from defaults.toml): missing field `ids`"},
      {"ids = 3\n",
       "c-family [ids].external (inherited from defaults.toml): invalid type: integer `3`, expected a map\nin `ids`"},
      {"[ids]\n", "c-family [ids].external (inherited from defaults.toml): missing field `external`\nin `ids`"},
      {"[ids]\nexternal = false\n",
       "c-family [ids].external (inherited from defaults.toml): invalid type: boolean `false`, expected a "
       "string\nin `ids.external`"},
      {"[ids]\nexternal = \"x:\"\n", "c-family [structure].include_directive: missing field `structure`"},
      {"structure = \"include\"\n[ids]\nexternal = \"x:\"\n",
       "c-family [structure].include_directive: invalid type: string \"include\", expected a map\nin "
       "`structure`"},
      {"[ids]\nexternal = \"x:\"\n[structure]\ninclude_directive = 1\n",
       "c-family [structure].include_directive: invalid type: integer `1`, expected a string\nin "
       "`structure.include_directive`"},
  };
  for (const Case& c : tails) {
    auto keys = try_cfamily_keys(toml::parse(std::string(c.table) + kinds));
    ASSERT_FALSE(keys) << c.table;
    EXPECT_EQ(keys.error().message(), c.message);
  }
}

}  // namespace
}  // namespace plugins::config

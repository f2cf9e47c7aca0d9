/*
 * Tests how the files and functions level views are built from a language's TOML table. The shared
 * table kLang fills every section, so each test can show which sections a level takes and which it
 * ignores. The files level takes edge kinds and node attributes but keeps fixed node and cycle
 * kinds. The functions level takes only the node kinds.
 */
#include "plugins/languages/shared/levels.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/languages/shared/tests/keys.hpp"

namespace {

using plugins::shared::Levels;

using shared_test::Keys;
using shared_test::keys;

const toml::table kLang = toml::parse(R"(
[edge_kinds.uses]
flow = true
[edge_kinds.includes]
flow = false
[node_attributes.loc]
value_type = "int"
[node_kinds.function]
label = "Function"
[node_kinds.arrow]
label = "Arrow"
[edge_attributes.weight]
value_type = "int"
[attribute_groups.size]
label = "Size"
)");

TEST(SharedLevels, FilesLevelTakesEdgeKindsAndAttributesFromTheTable) {
  const api::LevelView files = plugins::shared::files_level(kLang);
  EXPECT_EQ(files.name, "files");
  // The keys come out in the map's sorted order, includes before uses, not in table order.
  EXPECT_EQ(keys(files.edge_kinds), (Keys{"includes", "uses"}));
  EXPECT_EQ(keys(files.node_attributes), (Keys{"loc"}));
  EXPECT_EQ(files.node_kinds, api::default_node_kinds());  // not the table's function kinds
  EXPECT_EQ(files.cycle_kinds, api::default_cycle_kinds());
  // The table's edge attributes and attribute groups are not taken by the files level.
  EXPECT_TRUE(files.edge_attributes.empty());
  EXPECT_TRUE(files.attribute_groups.empty());
  EXPECT_FALSE(files.grouping);
}

TEST(SharedLevels, FunctionsLevelTakesOnlyTheNodeKinds) {
  const api::LevelView functions = plugins::shared::functions_level(kLang);
  EXPECT_EQ(functions.name, "functions");
  EXPECT_EQ(keys(functions.node_kinds), (Keys{"arrow", "function"}));
  EXPECT_EQ(functions.cycle_kinds, api::default_cycle_kinds());
  EXPECT_TRUE(functions.edge_kinds.empty());
  EXPECT_TRUE(functions.node_attributes.empty());
}

TEST(SharedLevels, ListsTheLevelsOfTheLanguageFilesFirst) {
  const auto both = plugins::shared::levels(kLang, Levels::files_and_functions);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].name, "files");
  EXPECT_EQ(both[1].name, "functions");
  const auto files_only = plugins::shared::levels(kLang, Levels::files);
  ASSERT_EQ(files_only.size(), 1u);
  EXPECT_EQ(files_only[0].name, "files");
  // An empty table still gives the fixed node and cycle kinds.
  const auto bare = plugins::shared::levels(toml::table{}, Levels::files_and_functions);
  EXPECT_TRUE(bare[0].edge_kinds.empty());
  EXPECT_EQ(bare[0].node_kinds, api::default_node_kinds());
  EXPECT_TRUE(bare[1].node_kinds.empty());
}

}  // namespace

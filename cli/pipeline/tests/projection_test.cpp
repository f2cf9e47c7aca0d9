/*
 * Tests project_levels, which trims a level's dictionaries (node and edge attributes, edge, node
 * and cycle kinds, attribute groups) and its UI lists down to what the data carries, while nodes,
 * edges, cycles and stats pass through unchanged. Each test builds LevelData by hand with
 * projection_node and runs it through project, which registers the "projlang" fake plugin before
 * projecting under that language. Results are checked as key lists in the maps' iteration order.
 * projection_files_level gives a declared level with spare specs that no data carries, so their
 * removal shows; std::nullopt instead tests a level with no declaration.
 */
#include "cli/pipeline/projection.hpp"

#include <gtest/gtest.h>

#include "plugin-api/registry.hpp"
#include "plugin-api/tests/fake_plugin.hpp"

namespace cli::pipeline {
namespace {

using api::testing::FakePlugin;

// "projlang": a plugin whose description override of `sloc` shows.
const FakePlugin& plugin() {
  // Function-local statics make the registration happen once per process, however many tests call
  // plugin(). The entry is static and the fake is never deleted, so what the registry holds stays
  // valid for later tests.
  static FakePlugin* p = [] {
    auto* fake = new FakePlugin("projlang");
    fake->descriptions = {{"sloc", "plugin words"}};
    static api::PluginRegistration entry{*fake};
    api::register_plugin(entry);
    return fake;
  }();
  return *p;
}

// The kind defaults to "file". The third and fourth fields are fixed, because these tests only
// look at id, kind and attributes.
api::Node projection_node(std::string id, api::AttrMap attrs, std::string kind = "file") {
  return api::Node{std::move(id), std::move(kind), "n", std::nullopt, std::move(attrs)};
}

// Takes the keys in the map's own iteration order, so the expected vectors must list them in that
// order.
std::vector<std::string> keys(const auto& map) {
  std::vector<std::string> out;
  for (const auto& [k, v] : map) out.push_back(k);
  return out;
}

graph::LevelGraph project(std::optional<api::LevelView> level, LevelData data, const ThresholdTiers& tiers = {},
                          const api::AttributeSpecs& project_specs = {},
                          std::vector<api::ReportOverride> patches = {}) {
  // Called first so that "projlang" is registered before project_levels looks the language up by
  // name.
  plugin();
  return project_levels(std::move(level), std::move(data), tiers, project_specs, "projlang", toml::table{},
                        patches);
}

// Holds entries no test data uses: edge kind "links", attributes "unused" and "unused_edge", and
// group "mine". The first test relies on seeing them dropped. The plugin's own "sloc" label is
// also here, so its replacement can be seen.
api::LevelView projection_files_level() {
  api::LevelView v;
  v.name = "files";
  v.edge_kinds = {{"uses", api::EdgeKindSpec{true, "Uses", std::nullopt}},
                  {"links", api::EdgeKindSpec{false, "Links", std::nullopt}}};
  api::AttributeSpec loc;
  loc.value_type = api::ValueType::Int;
  loc.label = "Lines";
  api::AttributeSpec sloc_by_plugin;
  sloc_by_plugin.label = "plugin's sloc";
  v.node_attributes = {{"loc", loc}, {"sloc", sloc_by_plugin}, {"unused", loc}};
  v.edge_attributes = {{"weight", loc}, {"unused_edge", loc}};
  v.attribute_groups = {{"mine", api::AttributeGroup{"Mine", std::nullopt}}};
  v.node_kinds = api::default_node_kinds();
  v.cycle_kinds = api::default_cycle_kinds();
  return v;
}

TEST(Projection, DictionariesCutToWhatTheLevelCarries) {
  LevelData data;
  // a.py carries loc, sloc and hk; b.py carries cycle; the external node alone carries fan_in.
  // This split decides which keys become columns.
  data.nodes = {projection_node("{target}/a.py", {{"loc", std::int64_t{3}}, {"sloc", std::int64_t{10}}, {"hk", 2.5}}),
                projection_node("{target}/b.py", {{"sloc", std::int64_t{4}}, {"cycle", std::string("mutual")}}),
                projection_node("ext:os", {{"external", true}, {"fan_in", std::int64_t{2}}}, "external")};
  data.edges = {api::Edge{"{target}/a.py", "ext:os", "uses", 1, {{"weight", std::int64_t{1}}}}};
  data.cycles = {graph::CycleGroup{"mutual", {"{target}/a.py", "{target}/b.py"}}};
  data.stats = {{"sloc", 7.0}};
  const graph::LevelGraph g = project(projection_files_level(), data);

  // The catalogue spec replaces the plugin's, with the plugin's description
  // override; specs nobody carries are gone.
  EXPECT_EQ(keys(g.node_attributes), (std::vector<std::string>{"cycle", "fan_in", "hk", "loc", "sloc"}));
  EXPECT_EQ(g.node_attributes.at("sloc").description, "plugin words");
  EXPECT_NE(g.node_attributes.at("sloc").label, "plugin's sloc");
  EXPECT_EQ(keys(g.edge_attributes), (std::vector<std::string>{"weight"}));
  EXPECT_EQ(keys(g.edge_kinds), (std::vector<std::string>{"uses"}));
  // Only the kinds the nodes have survive: "file" on the two files and "external" on ext:os.
  EXPECT_EQ(keys(g.node_kinds), (std::vector<std::string>{"external", "file"}));
  EXPECT_EQ(keys(g.cycle_kinds), (std::vector<std::string>{"mutual"}));
  EXPECT_TRUE(g.cycle_kinds.at("mutual").label.has_value());  // the catalogue's texts
  // "mine" is named by no remaining spec.
  EXPECT_EQ(keys(g.attribute_groups), (std::vector<std::string>{"coupling", "loc"}));

  // fan_in is carried only by the external node: a dictionary entry, but no
  // column; "kind" always survives; sort and summary drop it (and "cycle").
  EXPECT_EQ(g.ui.columns, (std::vector<std::string>{"kind", "cycle", "sloc", "hk"}));
  EXPECT_EQ(g.ui.sort, (std::vector<std::string>{"cycle", "sloc", "hk"}));
  EXPECT_EQ(g.ui.summary, (std::vector<std::string>{"sloc", "hk"}));
  EXPECT_EQ(g.ui.card, (std::vector<std::string>{"hk", "sloc"}));
  EXPECT_EQ(g.ui.filter, (std::vector<std::string>{"cycle"}));
  // "cycle" leads the sort list, and it becomes the default here.
  EXPECT_EQ(g.ui.default_sort, "cycle");
  EXPECT_EQ(g.nodes, data.nodes);
  EXPECT_EQ(g.edges, data.edges);
  EXPECT_EQ(g.cycles, data.cycles);
  EXPECT_EQ(g.stats, data.stats);
}

// With hk and sloc both present, hk is chosen. With only sloc, sloc is chosen. loc alone gives no
// default sort.
TEST(Projection, DefaultSortFallsBackInCatalogueOrder) {
  const struct {
    api::AttrMap attrs;
    std::optional<std::string> sort;
  } cases[] = {
      {{{"hk", 1.0}, {"sloc", std::int64_t{1}}}, "hk"},
      {{{"sloc", std::int64_t{1}}}, "sloc"},
      {{{"loc", std::int64_t{1}}}, std::nullopt},
  };
  for (const auto& c : cases) {
    LevelData data;
    data.nodes = {projection_node("{target}/a", c.attrs)};
    // The same metrics on an external node do not count.
    data.nodes.push_back(projection_node("ext:x", {{"cycle", std::string("chain")}, {"hk", 1.0}, {"external", true}}));
    EXPECT_EQ(project(std::nullopt, data).ui.default_sort, c.sort);
  }
}

// Without a declared level every node is internal unless it carries
// `external` = true, and the catalogue attributes still appear.
TEST(Projection, UndeclaredLevel) {
  LevelData data;
  // The first node's kind is "external" but it lacks external = true, so it counts as internal and
  // its sloc becomes a column. The second node's hk gets a dictionary entry but no column.
  data.nodes = {projection_node("{target}/a", {{"sloc", std::int64_t{1}}}, "external"),
                projection_node("ext:b", {{"hk", 1.0}, {"external", true}}, "external")};
  const graph::LevelGraph g = project(std::nullopt, data);
  EXPECT_EQ(keys(g.node_attributes), (std::vector<std::string>{"hk", "sloc"}));
  EXPECT_TRUE(g.node_kinds.empty());
  EXPECT_EQ(g.ui.columns, (std::vector<std::string>{"kind", "sloc"}));
  EXPECT_TRUE(g.edge_kinds.empty());
  EXPECT_TRUE(g.cycle_kinds.empty());
}

TEST(Projection, ProjectSpecsThresholdsAndPatches) {
  LevelData data;
  data.nodes = {projection_node("{target}/a", {{"sloc", std::int64_t{1}}, {"hk", 2.0}, {"mine", 1.0}})};
  api::AttributeSpec project_sloc;
  project_sloc.description = "project words";
  api::AttributeSpec mine;
  mine.label = "Mine";
  mine.description = "my metric";
  // "volume" has tiers but no node carries it. "mine" has equal lower and upper tiers.
  const ThresholdTiers tiers = {{"sloc", {300.0, 500.0}}, {"volume", {1.0, 2.0}}, {"mine", {1.0, 1.0}}};

  api::ReportOverride plugin_patch;
  // The plugin patch adds "mine" and "absent" to the columns. "absent" is carried by no node, so
  // it does not appear in the result.
  plugin_patch.columns = api::ListOverride::parse(*toml::parse("x = { add = ['mine', 'absent'] }")["x"].node());
  api::ReportOverride project_patch;
  project_patch.columns = api::ListOverride::parse(*toml::parse("x = { remove = ['kind'] }")["x"].node());
  // A plain array in place of an add/remove table replaces the card list outright.
  project_patch.card = api::ListOverride::parse(*toml::parse("x = ['mine', 'hk']")["x"].node());
  // Without its stats list patch: that one is the language run's.
  const graph::LevelGraph g =
      project(std::nullopt, data, tiers, {{"sloc", project_sloc}, {"mine", mine}}, {plugin_patch, project_patch});

  // The project's description for "sloc" does not win over the one already known for it. The
  // description for "mine" is kept.
  EXPECT_NE(g.node_attributes.at("sloc").description, "project words");
  EXPECT_EQ(g.node_attributes.at("mine").description, "my metric");
  EXPECT_EQ(g.node_attributes.at("sloc").thresholds, (api::Thresholds{300.0, 500.0}));
  EXPECT_EQ(g.node_attributes.at("mine").thresholds, (api::Thresholds{1.0, 1.0}));
  EXPECT_FALSE(g.node_attributes.contains("volume"));
  // Result of the patches: "kind" is removed by the project patch, "mine" is added by the plugin
  // patch, and "absent" is dropped.
  EXPECT_EQ(g.ui.columns, (std::vector<std::string>{"sloc", "hk", "mine"}));
  EXPECT_EQ(g.ui.card, (std::vector<std::string>{"mine", "hk"}));
}

// A grouping by key "crate" is kept because the view declares crate and the node carries it. Key
// "absent" is dropped. A grouping with only its second field set ("dir") is kept. One with both
// fields empty is dropped.
TEST(Projection, Grouping) {
  const struct {
    api::Grouping grouping;
    bool kept;
  } cases[] = {
      {{"crate", std::nullopt}, true},
      {{"absent", std::nullopt}, false},
      {{std::nullopt, "dir"}, true},
      {{std::nullopt, std::nullopt}, false},
  };
  for (const auto& c : cases) {
    api::LevelView view = projection_files_level();
    view.grouping = c.grouping;
    // Declares "crate" on the view so that only the grouping itself differs between cases.
    view.node_attributes["crate"] = api::AttributeSpec{};
    LevelData data;
    data.nodes = {projection_node("{target}/a", {{"crate", std::string("core")}})};
    const graph::LevelGraph g = project(view, data);
    EXPECT_EQ(g.ui.grouping.has_value(), c.kept) << c.grouping.key.value_or("-");
  }
}

}  // namespace
}  // namespace cli::pipeline

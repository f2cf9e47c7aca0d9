/*
 * Tests that the cli dispatch functions find a registered plugin by its exact id and forward each
 * operation to it, or return empty or default results without calling any plugin when the id is
 * unknown. plugins() registers one process-wide set of FakePlugins. Each test edits the fields of
 * one fake and resets the error fields it sets, since the fakes carry over between tests.
 * Plugins::calls sums every fake's call counter, so comparing it before and after proves no plugin
 * was reached. fake_write plays the metric writer passed to the annotate and functions calls.
 */
#include "cli/dispatch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/language_list.hpp"
#include "plugin-api/registry.hpp"
#include "plugin-api/tests/fake_plugin.hpp"

namespace {

using api::testing::FakePlugin;

// The name copies the id; kind defaults to "file", so one helper makes file, external and function
// nodes.
api::Node dispatch_node(std::string id, std::string kind = "file") {
  api::Node node;
  node.id = std::move(id);
  node.kind = std::move(kind);
  node.name = node.id;
  return node;
}

// Only cognitive and exits are set; every other field keeps its default.
api::AstMetrics counts(double cognitive, double exits) {
  api::AstMetrics m;
  m.cognitive = cognitive;
  m.exits = exits;
  return m;
}

// Stands in for the metric engine: writes two of the counts and a marker.
void fake_write(api::Node& node, const api::AstMetrics& m) {
  node.attributes["cognitive"] = m.cognitive;
  node.attributes["exits"] = m.exits;
  // try_emplace stores 0 only when "writes" is absent, and the next line adds one, so the
  // attribute counts writes: a node written once reads 1, twice reads 2.
  const auto writes = node.attributes.try_emplace("writes", std::int64_t{0}).first;
  node.attributes.insert_or_assign("writes", std::get<std::int64_t>(writes->second) + 1);
}

// The test plugins, registered once per process, newest last:
// "dup" (older), "c", "go" (empty aliases), "ts" (aliases), "md" (no string
// alias), "dup" (newer).
struct Plugins {
  // old_dup and new_dup share the id "dup", so the registry holds a duplicate that
  // NewestRegistrationWins resolves.
  FakePlugin old_dup{"dup"};
  FakePlugin c{"c"};
  FakePlugin go{"go", toml::parse("aliases = []")};
  FakePlugin ts{"ts", toml::parse("aliases = ['typescript', 'tsx']")};
  // md's only alias is an integer; the language list shows "md" with no parentheses, so a
  // non-string alias is not listed.
  FakePlugin md{"md", toml::parse("aliases = [1]\n[report]\ncolumns = ['sloc']")};
  FakePlugin new_dup{"dup"};
  std::vector<api::PluginRegistration> entries;

  Plugins() {
    // Reserving room for all six pushes means no push_back reallocates, so each element handed to
    // register_plugin keeps its address.
    entries.reserve(6);
    // The order here is the registration order, newest last.
    for (FakePlugin* plugin : {&old_dup, &c, &go, &ts, &md, &new_dup}) {
      entries.push_back(api::PluginRegistration{*plugin});
      api::register_plugin(entries.back());
    }
  }
  int calls() const {
    return old_dup.calls + c.calls + go.calls + ts.calls + md.calls + new_dup.calls;
  }
};

Plugins& plugins() {
  // The function-local static builds and registers the fakes once per process, though every test's
  // SetUp calls this.
  static Plugins* registered = new Plugins();  // lives as long as the registry
  return *registered;
}

class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override { p = &plugins(); }
  Plugins* p = nullptr;
  // An empty table, default walk options and a fixed root, passed through unchanged to every
  // dispatch call.
  toml::table table;
  api::WalkOptions walk;
  std::filesystem::path root = "/project";
};

TEST_F(DispatchTest, LanguageListSortedWithAliases) {
  // Sorted by id; both "dup" entries appear; only ts shows aliases, since go's list is empty and
  // md's holds no string.
  EXPECT_EQ(cli::language_list(), "c, dup, dup, go, md, ts (typescript, tsx)");
}

TEST_F(DispatchTest, StructureOfUnknownIdNamesTheLanguages) {
  const int before = p->calls();
  // "typescript" is an alias of ts yet fails, and so does "TS", so this lookup matches ids
  // exactly. The message lists every built-in language.
  for (const char* lang : {"typescript", "TS", "", "t"}) {
    const auto result = cli::plugin_structure(lang, table, root, walk);
    ASSERT_FALSE(result.ok()) << lang;
    EXPECT_EQ(result.error().message(),
              std::string("unknown plugin ") + lang +
                  "; built-in languages are: c, dup, dup, go, md, ts (typescript, tsx)");
  }
  EXPECT_EQ(p->calls(), before);
}

TEST_F(DispatchTest, StructureReturnsGraphAndLevelsOrTheErrorUnchanged) {
  p->c.graph.nodes = {dispatch_node("a.c"), dispatch_node("b.h")};
  p->c.graph.edges = {api::Edge{"a.c", "b.h", "includes", 3, {}}};
  p->c.level_views.resize(2);
  p->c.level_views[0].name = "files";
  p->c.level_views[1].name = "functions";
  const auto ok = cli::plugin_structure("c", table, root, walk);
  ASSERT_TRUE(ok.ok()) << ok.error().message();
  EXPECT_EQ(ok->graph, p->c.graph);
  EXPECT_EQ(ok->levels, p->c.level_views);

  // The error is compared whole, so its added context must come back too.
  p->c.structure_error = error::Error("unexpected token").context("parsing a.c");
  const int before = p->c.calls;
  const auto failed = cli::plugin_structure("c", table, root, walk);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), *p->c.structure_error);
  EXPECT_EQ(p->c.calls, before + 1);  // no levels after a failure
  p->c.structure_error.reset();
}

TEST_F(DispatchTest, AnnotateMetricsWritesEachMeasuredNode) {
  // Four measurements: "gone.go" matches no node and is dropped, and a.go's later measurement
  // replaces its earlier one.
  p->go.file_metrics = {{"a.go", counts(1, 1)},
                        {"b.go", counts(2, 2)},
                        {"a.go", counts(3, 3)},  // later measurement wins
                        {"gone.go", counts(9, 9)}};
  std::vector<api::Node> nodes = {dispatch_node("a.go"), dispatch_node("b.go"), dispatch_node("fmt", "external"),
                                  dispatch_node("a.go"), dispatch_node("c.go")};
  const std::vector<api::Node> given = nodes;

  // Count 3 is per node written: nodes 0 and 3 (both a.go) and 1 (b.go). The external "fmt" and
  // the unmeasured "c.go" stay as given.
  EXPECT_EQ(cli::plugin_annotate_metrics("go", table, nodes, fake_write)->count, 3u);
  // The plugin saw the nodes as passed in, before any write.
  EXPECT_EQ(p->go.nodes_seen, given);
  for (std::size_t i : {0u, 3u}) {
    EXPECT_EQ(nodes[i].attributes.at("cognitive"), api::AttrValue(3.0));
    // writes == 1 shows each a.go node was written once with the later values, not once per
    // measurement.
    EXPECT_EQ(nodes[i].attributes.at("writes"), api::AttrValue(std::int64_t{1}));
  }
  EXPECT_EQ(nodes[1].attributes.at("exits"), api::AttrValue(2.0));
  EXPECT_EQ(nodes[2], given[2]);
  EXPECT_EQ(nodes[4], given[4]);

  p->go.file_metrics.clear();
  // With no measurements the count is 0, and the plugin's left-out list comes back unchanged.
  p->go.left_out = {{"c.go", "parsing it takes more than …"}};
  const cli::Annotated annotated = cli::plugin_annotate_metrics("go", table, nodes, fake_write).value();
  EXPECT_EQ(annotated.count, 0u);
  EXPECT_EQ(annotated.left_out, p->go.left_out);
  p->go.left_out.clear();

  // A failure of the plugin comes back as it is, nothing written.
  const std::vector<api::Node> before = nodes;
  // Although a.go has a measurement, the failure below leaves every node untouched, so writes
  // happen only after the plugin succeeds.
  p->go.file_metrics = {{"a.go", counts(5, 5)}};
  p->go.metrics_error = error::Error("analysing a.go: out of range");
  const error::Result<cli::Annotated> failed = cli::plugin_annotate_metrics("go", table, nodes, fake_write);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message(), "analysing a.go: out of range");
  EXPECT_EQ(nodes, before);
  p->go.metrics_error.reset();
}

TEST_F(DispatchTest, UnknownIdFallsBackWithoutCallingAPlugin) {
  const int before = p->calls();
  int writes = 0;
  // Counts calls to prove no write happens for an unknown id.
  const cli::MetricsWriter counting = [&](api::Node&, const api::AstMetrics&) { ++writes; };
  std::vector<api::Node> nodes = {dispatch_node("a.c")};
  const std::vector<api::Node> given = nodes;
  api::AttributeSpecs specs;
  specs["sloc"].description = "lines";
  specs["hk"].label = "HK";

  const cli::Annotated annotated = cli::plugin_annotate_metrics("rust", table, nodes, counting).value();
  EXPECT_EQ(annotated.count, 0u);
  EXPECT_TRUE(annotated.left_out.empty());
  EXPECT_EQ(nodes, given);
  EXPECT_TRUE(cli::plugin_functions("rust", table, nodes, counting).value().empty());
  EXPECT_EQ(writes, 0);
  EXPECT_TRUE(cli::plugin_levels("rust", table).empty());
  EXPECT_TRUE(cli::plugin_roots("rust", table, root).empty());
  EXPECT_TRUE(cli::plugin_versions("rust", table, root, walk).empty());
  EXPECT_TRUE(cli::plugin_principles("rust", table, walk).empty());
  // Even a table with a [report] section gives the default override when no plugin matches.
  EXPECT_EQ(cli::plugin_report_override("rust", toml::parse("[report]\ncard = ['x']")),
            api::ReportOverride{});
  EXPECT_EQ(cli::plugin_apply_spec_overrides("rust", table, specs), specs);
  EXPECT_EQ(p->calls(), before);
}

TEST_F(DispatchTest, FunctionsComeBackWithCountsWritten) {
  p->ts.function_metrics = {{dispatch_node("a.ts::f", "function"), counts(4, 1)},
                            {dispatch_node("a.ts::<anonymous>", "function"), counts(0, 2)}};
  const std::vector<api::Node> files = {dispatch_node("a.ts")};
  // Functions come back in the plugin's order, each with its counts written by the writer.
  const std::vector<api::Node> functions = cli::plugin_functions("ts", table, files, fake_write).value();
  ASSERT_EQ(functions.size(), 2u);
  EXPECT_EQ(p->ts.nodes_seen, files);
  EXPECT_EQ(functions[0].id, "a.ts::f");
  EXPECT_EQ(functions[0].attributes.at("cognitive"), api::AttrValue(4.0));
  EXPECT_EQ(functions[1].id, "a.ts::<anonymous>");
  EXPECT_EQ(functions[1].attributes.at("exits"), api::AttrValue(2.0));

  p->ts.functions_error = error::Error("analysing a.ts: out of range");
  const error::Result<std::vector<api::Node>> failed = cli::plugin_functions("ts", table, files, fake_write);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message(), "analysing a.ts: out of range");
  p->ts.functions_error.reset();
}

TEST_F(DispatchTest, OtherOperationsForward) {
  p->md.tool_versions = {{"mdtool", "1.0"}};
  p->md.named_roots = {{"docs", "/project/docs"}};
  p->md.principle_list.resize(1);
  p->md.principle_list[0].id = "SRP";
  // "absent" is not in specs, and the result still has two entries, so descriptions only change
  // existing specs; "hk" stays as it was.
  p->md.descriptions = {{"sloc", "source lines"}, {"absent", "x"}};
  api::AttributeSpecs specs;
  specs["sloc"].description = "lines";
  specs["hk"].label = "HK";

  EXPECT_EQ(cli::plugin_versions("md", table, root, walk), p->md.tool_versions);
  EXPECT_EQ(cli::plugin_roots("md", table, root), p->md.named_roots);
  EXPECT_EQ(cli::plugin_principles("md", table, walk), p->md.principle_list);
  const api::AttributeSpecs updated = cli::plugin_apply_spec_overrides("md", table, specs);
  EXPECT_EQ(updated.size(), 2u);
  EXPECT_EQ(updated.at("sloc").description, "source lines");
  EXPECT_EQ(updated.at("hk"), specs.at("hk"));

  // The default report override reads the language table it is given.
  const api::ReportOverride report =
      cli::plugin_report_override("md", toml::parse("[report]\ncolumns = { add = ['hk'] }"));
  // md's own configuration lists 'sloc' under [report] columns, but the table passed here wins,
  // giving {"hk"}.
  EXPECT_EQ(report.columns.add, std::vector<std::string>{"hk"});
}

TEST_F(DispatchTest, NewestRegistrationWins) {
  p->old_dup.tool_versions = {{"old", "1"}};
  p->new_dup.tool_versions = {{"new", "2"}};
  // Both fakes carry the id "dup"; the newer one answers.
  EXPECT_EQ(cli::plugin_versions("dup", table, root, walk), p->new_dup.tool_versions);
  EXPECT_EQ(cli::find_plugin("dup"), &p->new_dup);
  // A prefix of an id finds nothing.
  EXPECT_EQ(cli::find_plugin("du"), nullptr);
}

}  // namespace

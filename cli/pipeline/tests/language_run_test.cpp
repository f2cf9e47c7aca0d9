#include "cli/pipeline/language_run.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "graph/prompt/prompt.hpp"
#include "plugin-api/log.hpp"
#include "plugin-api/registry.hpp"
#include "plugin-api/tests/fake_plugin.hpp"

namespace cli::pipeline {
namespace {

using api::testing::FakePlugin;

api::Node run_node(std::string id, std::string kind = "file", std::optional<std::string> parent = std::nullopt) {
  api::Node n{std::move(id), std::move(kind), "n", std::move(parent), {}};
  n.name = n.id.substr(n.id.rfind('/') + 1);
  return n;
}

api::AstMetrics counts(double sloc) {
  api::AstMetrics m;
  m.sloc = sloc;
  m.eta1 = 2;
  m.eta2 = 3;
  m.n1 = 4;
  m.n2 = 5;
  return m;
}

// The plugin "runlang": three files under /w/p (one in a folder "C#"), one
// under its root "std", an external node used twice, a duplicated edge and
// a self-edge; every file measured; two anonymous functions on one line.
FakePlugin& run_plugin() {
  static FakePlugin* p = [] {
    auto* f = new FakePlugin("runlang");
    f->graph.nodes = {run_node("/w/p/a.py"), run_node("/w/p/C#/b.py"), run_node("/w/p/gen/c.py"),
                      run_node("/opt/std/os.py"),
                      run_node("ext:requests", "external")};
    f->graph.edges = {
        api::Edge{"/w/p/a.py", "/w/p/C#/b.py", "uses", 1, {}}, api::Edge{"/w/p/C#/b.py", "/w/p/a.py", "uses", 2, {}},
        api::Edge{"/w/p/a.py", "/w/p/C#/b.py", "uses", 9, {}}, api::Edge{"/w/p/a.py", "/w/p/a.py", "uses", 3, {}},
        api::Edge{"/w/p/a.py", "ext:requests", "uses", 4, {}}, api::Edge{"/w/p/gen/c.py", "/opt/std/os.py", "uses", 1, {}}};
    f->file_metrics = {{"/w/p/a.py", counts(10)}, {"/w/p/C#/b.py", counts(20)}, {"/w/p/gen/c.py", counts(30)}};
    f->function_metrics = {{run_node("/w/p/a.py#<anonymous>@3", "function", "/w/p/a.py"), counts(1)},
                           {run_node("/w/p/a.py#<anonymous>@3", "function", "/w/p/a.py"), counts(2)},
                           {run_node("/w/p/a.py#<anonymous>@3~2", "function", "/w/p/a.py"), counts(3)},
                           {run_node("/w/p/gen/c.py#f@1", "function", "/w/p/gen/c.py"), counts(4)}};
    f->named_roots = {{"std", "/opt/std"}, {"unused", "/opt/unused"}};
    api::LevelView files;
    files.name = "files";
    files.edge_kinds = {{"uses", api::EdgeKindSpec{true, "Uses", std::nullopt}}};
    files.node_kinds = api::default_node_kinds();
    api::LevelView functions;
    functions.name = "functions";
    functions.node_kinds = {{"function", api::NodeKindSpec{}}};
    f->level_views = {files, functions};
    f->principle_list = {api::Principle{"SRP", "S", "t", "p", std::nullopt, "sloc", {}}};
    f->tool_versions = {{"tool", "1.0"}};
    static api::PluginRegistration entry{*f};
    api::register_plugin(entry);
    return f;
  }();
  return *p;
}

// Gives `f` the "files" level alone, its `uses` edges flowing, and
// registers it for the life of the process.
FakePlugin* with_files_level_registered(FakePlugin* f) {
  api::LevelView files;
  files.name = "files";
  files.edge_kinds = {{"uses", api::EdgeKindSpec{true, "Uses", std::nullopt}}};
  files.node_kinds = api::default_node_kinds();
  f->level_views = {files};
  api::register_plugin(*new api::PluginRegistration{*f});
  return f;
}

const api::Node& find(const std::vector<api::Node>& nodes, std::string_view id) {
  for (const auto& n : nodes) {
    if (n.id == id) return n;
  }
  static const api::Node none;
  ADD_FAILURE() << "no node " << id;
  return none;
}

std::vector<std::string> node_ids(const std::vector<api::Node>& nodes) {
  std::vector<std::string> out;
  for (const auto& n : nodes) out.push_back(n.id);
  return out;
}

class LanguageRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run_plugin();
    api::set_verbosity(api::kSummary);
  }
  error::Result<LanguageRun> run(std::string_view lang = "runlang",
                                 const std::optional<std::string>& prompt = std::nullopt,
                                 const toml::table& table = toml::table{}) {
    ::testing::internal::CaptureStderr();
    auto r = run_language(lang, "/w/p", api::WalkOptions{}, table, settings, prompt, formula_steps);
    log = ::testing::internal::GetCapturedStderr();
    return r;
  }
  config::LangConfig settings;
  cel::StepBudget formula_steps{graph::registry::kRunFormulaSteps};
  std::string log;
};

TEST_F(LanguageRunTest, StagesAndFileLevel) {
  auto r = run();
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_TRUE(r->has_internal_nodes);
  ASSERT_EQ(r->timings.size(), 3u);
  EXPECT_EQ(r->timings[0].stage, "runlang: parse");
  EXPECT_EQ(r->timings[0].detail, "5 nodes from 4 files");
  EXPECT_EQ(r->timings[1].stage, "runlang: complexity");
  EXPECT_EQ(r->timings[1].detail, "3 nodes annotated");
  EXPECT_EQ(r->timings[2].stage, "runlang: projection");
  EXPECT_EQ(r->timings[2].detail, "nodes=5 edges=4");

  ASSERT_EQ(r->graphs.size(), 1u);  // the functions level is off
  const graph::LevelGraph& files = r->graphs.at("files");
  // Sorted by the plugin's ids, before they were made relative.
  EXPECT_EQ(node_ids(files.nodes), (std::vector<std::string>{"{std}/os.py", "{target}/C#/b.py", "{target}/a.py",
                                                          "{target}/gen/c.py", "ext:requests"}));
  ASSERT_EQ(files.edges.size(), 4u);
  EXPECT_EQ(files.edges[0].line, 2u);
  // The mutual cycle a.py ↔ b.py is found, but its rule is off.
  EXPECT_TRUE(files.cycles.empty());
  // The catalogue metrics and coupling are written.
  const api::Node& a = find(files.nodes, "{target}/a.py");
  EXPECT_TRUE(a.attributes.contains("sloc"));
  EXPECT_TRUE(a.attributes.contains("volume"));
  EXPECT_EQ(a.attributes.at("fan_out_external"), api::AttrValue{std::int64_t{1}});
  EXPECT_FALSE(a.attributes.contains("cycle"));
  EXPECT_TRUE(files.stats.contains("sloc"));
  EXPECT_EQ(r->roots, (graph::Roots{{"std", "/opt/std"}, {"target", "/w/p"}}));
  EXPECT_EQ(r->principles.size(), 1u);
  EXPECT_EQ(r->prompt, graph::prompt::prompt_template());
  EXPECT_EQ(r->versions, (std::vector<api::ToolVersion>{{"tool", "1.0"}}));
}

TEST_F(LanguageRunTest, FunctionUnitsIgnoreRulesAndCycleRules) {
  settings.levels.functions = true;
  settings.ignore.paths = {"gen/**"};
  settings.rules.cycles.mutual = config::CycleBudget::allow(0);
  auto r = run();
  ASSERT_TRUE(r.ok()) << r.error().message();
  const graph::LevelGraph& files = r->graphs.at("files");
  // A "#" in a file's path does not make it a function unit.
  EXPECT_EQ(node_ids(files.nodes),
            (std::vector<std::string>{"{std}/os.py", "{target}/C#/b.py", "{target}/a.py", "ext:requests"}));
  EXPECT_EQ(r->timings[2].detail, "nodes=4 edges=3");
  EXPECT_EQ(find(files.nodes, "{target}/a.py").attributes.at("cycle"), api::AttrValue{std::string("mutual")});
  ASSERT_EQ(files.cycles.size(), 1u);
  EXPECT_EQ(files.cycles[0].kind, "mutual");
  // gen/c.py went with the ignore rule, and its unit with it; the repeated
  // id got the first free suffix.
  ASSERT_TRUE(r->graphs.contains("functions"));
  const graph::LevelGraph& functions = r->graphs.at("functions");
  EXPECT_EQ(node_ids(functions.nodes), (std::vector<std::string>{"{target}/a.py#<anonymous>@3",
                                                              "{target}/a.py#<anonymous>@3~3",
                                                              "{target}/a.py#<anonymous>@3~2"}));
  EXPECT_EQ(functions.nodes[1].parent, "{target}/a.py");
  EXPECT_EQ(functions.nodes[1].attributes.at("sloc"), api::AttrValue{std::int64_t{2}});
  EXPECT_TRUE(functions.edges.empty());
  EXPECT_TRUE(functions.stats.empty());
  EXPECT_EQ(functions.node_kinds.count("function"), 1u);
}

TEST_F(LanguageRunTest, ProjectMetricsAndTiers) {
  graph::builtin::MetricDef doubled;
  doubled.formula_cel = "sloc * 2.0";
  doubled.info = 900;
  graph::builtin::MetricDef never;
  never.formula_cel = "no_such_input + 1";
  graph::builtin::MetricDef total;
  total.formula_cel = "agg('doubled', 'sum', 'not_empty')";
  total.scope = graph::builtin::Scope::Graph;
  settings.metrics = {{"doubled", doubled}, {"never", never}, {"total", total}};
  settings.rules.thresholds.file = {{"doubled", 800}, {"sloc", 500}};
  auto r = run();
  ASSERT_TRUE(r.ok()) << r.error().message();
  const graph::LevelGraph& files = r->graphs.at("files");
  EXPECT_EQ(find(files.nodes, "{target}/a.py").attributes.at("doubled"), api::AttrValue{std::int64_t{20}});
  EXPECT_EQ(files.stats.at("total"), api::AttrValue{std::int64_t{120}});
  EXPECT_EQ(files.node_attributes.at("doubled").thresholds, (api::Thresholds{800, 800}));
  EXPECT_EQ(files.node_attributes.at("sloc").thresholds, (api::Thresholds{500, 500}));
  EXPECT_NE(log.find("⚠ `[metrics.doubled]` info (900) ≥ gate threshold (800); dropping the info tier for "
                     "`doubled` (the gate wins)"),
            std::string::npos)
      << log;
  // The metric that gave no value is noted for the run, which names it once
  // whatever the languages that define it.
  EXPECT_EQ(r->unproductive_metrics, std::vector<std::string>{"never"});
  EXPECT_EQ(log.find("produced no value"), std::string::npos) << log;
  EXPECT_EQ(log.find("metric `doubled` produced"), std::string::npos) << log;
  EXPECT_EQ(log.find("metric `total` produced"), std::string::npos) << log;
}

// A metric the run's budget stopped on every node is no metric that reads
// nothing: it is noted for the run's warning, and the hint of a misspelled
// input is kept for the metric that ran to its end and read nothing,
// though the budget stopped it on later nodes. The catalogue takes its
// steps from the same budget.
TEST_F(LanguageRunTest, MetricsABudgetStoppedAreNotToldAsMisspelled) {
  auto catalogue_only = run();
  ASSERT_TRUE(catalogue_only.ok()) << catalogue_only.error().message();
  const std::uint64_t catalogue = formula_steps.used();
  EXPECT_GT(catalogue, 0u);

  graph::builtin::MetricDef busy;
  busy.formula_cel = "[0,1,2,3,4,5,6,7,8,9].map(a, [0,1,2,3,4,5,6,7,8,9].map(b, a + b)).size() > 0 ? 1.0 : 2.0";
  graph::builtin::MetricDef absent;  // runs before `busy` on each node
  absent.formula_cel = "no_such_input + 1.0";
  settings.metrics = {{"absent", absent}, {"busy", busy}};
  formula_steps = cel::StepBudget(graph::registry::kRunFormulaSteps);
  auto ample = run();
  ASSERT_TRUE(ample.ok()) << ample.error().message();
  EXPECT_EQ(find(ample->graphs.at("files").nodes, "{target}/a.py").attributes.at("busy"),
            api::AttrValue{std::int64_t{1}});
  EXPECT_TRUE(ample->stopped_formulas.empty());

  formula_steps = cel::StepBudget(catalogue + 20);
  auto r = run();
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_TRUE(formula_steps.spent());
  for (const api::Node& node : r->graphs.at("files").nodes) EXPECT_FALSE(node.attributes.contains("busy")) << node.id;
  EXPECT_EQ(r->stopped_formulas.at("busy"), (graph::registry::StoppedCount{0, 4}));
  EXPECT_EQ(r->stopped_formulas.at("absent"), (graph::registry::StoppedCount{0, 3}));
  EXPECT_EQ(r->unproductive_metrics, std::vector<std::string>{"absent"});
}

TEST_F(LanguageRunTest, Failures) {
  graph::builtin::MetricDef broken;
  broken.formula_cel = "sloc +";
  const struct {
    const char* what;
    std::string lang;
    std::map<std::string, graph::builtin::MetricDef> metrics;
    std::vector<std::string> ignore;
    std::optional<std::string> prompt;
    std::string front;
  } cases[] = {
      {"unknown plugin", "nope", {}, {}, std::nullopt, "plugin 'nope' failed"},
      {"formula", "runlang", {{"broken", broken}}, {}, std::nullopt, "compiling [metrics] formulas"},
      {"glob", "runlang", {}, {"[x"}, std::nullopt, "invalid glob: [x"},
      {"prompt", "runlang", {}, {}, "/nonexistent/prompt.md", "reading [templates] prompt override /nonexistent/prompt.md"},
  };
  for (const auto& c : cases) {
    settings.metrics = c.metrics;
    settings.ignore.paths = c.ignore;
    auto r = run(c.lang, c.prompt);
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error().chain().front(), c.front) << c.what << ": " << r.error().message();
  }
  // A failure of `metrics` or `functions`, the analysis of one file, ends
  // the run as one of `structure` does.
  settings = config::LangConfig{};
  settings.levels.functions = true;
  for (std::optional<error::Error>* failing : {&run_plugin().metrics_error, &run_plugin().functions_error}) {
    *failing = error::Error("out of range").context("analysing /w/p/a.py");
    auto r = run();
    failing->reset();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "plugin 'runlang' failed: analysing /w/p/a.py: out of range");
  }
}

// A file the plugin leaves out while measuring goes with every edge that
// touches it, and with an external node only it used, after one warning
// that names it below the analysed directory; its functions are never
// asked for. A language whose every file is left out has found nothing.
TEST_F(LanguageRunTest, FilesLeftOutWhileMeasuringGoWithTheirEdges) {
  static FakePlugin* leaving = [] {
    auto* f = new FakePlugin("leavelang");
    f->graph.nodes = {run_node("/w/p/a.c"), run_node("/w/p/b.h"), run_node("/w/p/c.c"), run_node("ext:only_b", "external"),
                      run_node("ext:shared", "external")};
    f->graph.edges = {api::Edge{"/w/p/a.c", "/w/p/b.h", "uses", 1, {}}, api::Edge{"/w/p/b.h", "ext:only_b", "uses", 1, {}},
                      api::Edge{"/w/p/b.h", "/w/p/c.c", "uses", 2, {}}, api::Edge{"/w/p/a.c", "ext:shared", "uses", 2, {}},
                      api::Edge{"/w/p/b.h", "ext:shared", "uses", 3, {}}, api::Edge{"/w/p/c.c", "/w/p/a.c", "uses", 1, {}}};
    f->file_metrics = {{"/w/p/a.c", counts(10)}, {"/w/p/c.c", counts(20)}};
    f->left_out = {{"/w/p/b.h", "parsing it takes more than the 1000 steps a file of 0 bytes may take"}};
    f->function_metrics = {{run_node("/w/p/a.c#f@1", "function", "/w/p/a.c"), counts(1)}};
    return with_files_level_registered(f);
  }();
  settings.levels.functions = true;
  auto r = run("leavelang");
  ASSERT_TRUE(r.ok()) << r.error().message();
  const graph::LevelGraph& files = r->graphs.at("files");
  EXPECT_EQ(node_ids(files.nodes), (std::vector<std::string>{"{target}/a.c", "{target}/c.c", "ext:shared"}));
  std::vector<std::string> edges;
  for (const api::Edge& e : files.edges) edges.push_back(e.source + " > " + e.target);
  EXPECT_EQ(edges, (std::vector<std::string>{"{target}/a.c > ext:shared", "{target}/c.c > {target}/a.c"}));
  EXPECT_EQ(r->timings[1].detail, "2 nodes annotated");
  EXPECT_EQ(r->timings[2].detail, "nodes=3 edges=2");
  EXPECT_TRUE(log.ends_with(
      "] ⚠ leavelang: left out b.h: parsing it takes more than the 1000 steps a file of 0 bytes may take\n"))
      << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  for (const api::Node& seen : leaving->nodes_seen) EXPECT_NE(seen.id, "/w/p/b.h");
  // At the verbose level the edges that went with it are counted.
  api::set_verbosity(api::kVerbose);
  ASSERT_TRUE(run("leavelang").ok());
  EXPECT_NE(log.find("] leavelang: dropped 4 edges that end at no node of the graph: 4 touch a file left out above, "
                     "e.g. a.c:1 → b.h\n"),
            std::string::npos)
      << log;

  leaving->left_out = {{"/w/p/a.c", "a"}, {"/w/p/b.h", "b"}, {"/w/p/c.c", "c"}};
  auto none = run("leavelang");
  ASSERT_TRUE(none.ok()) << none.error().message();
  EXPECT_FALSE(none->has_internal_nodes);
}

// Every edge of a graph ends at a node of it at both ends: one whose source
// or target the plugin gave no node (a header another language holds, a
// file that is no source, an external id without its node) is dropped, and
// counts nowhere.
TEST_F(LanguageRunTest, AnEdgeThatEndsAtNoNodeIsDropped) {
  [[maybe_unused]] static FakePlugin* loose = [] {
    auto* f = new FakePlugin("looselang");
    f->graph.nodes = {run_node("/w/p/a.c"), run_node("/w/p/b.c"), run_node("ext:stdio.h", "external")};
    f->graph.edges = {api::Edge{"/w/p/a.c", "/w/p/b.c", "uses", 1, {}},
                      api::Edge{"/w/p/a.c", "/w/p/commands.def", "uses", 2, {}},
                      api::Edge{"/w/p/a.c", "/w/p/bench/utils.h", "uses", 3, {}},
                      api::Edge{"/w/p/a.c", "ext:stdio.h", "uses", 4, {}},
                      api::Edge{"/w/p/b.c", "ext:missing.h", "uses", 1, {}},
                      api::Edge{"/w/p/gone.c", "/w/p/a.c", "uses", 1, {}}};
    f->file_metrics = {{"/w/p/a.c", counts(10)}, {"/w/p/b.c", counts(20)}};
    return with_files_level_registered(f);
  }();
  auto r = run("looselang");
  ASSERT_TRUE(r.ok()) << r.error().message();
  const graph::LevelGraph& files = r->graphs.at("files");
  std::vector<std::string> edges;
  for (const api::Edge& e : files.edges) edges.push_back(e.source + " > " + e.target);
  EXPECT_EQ(edges, (std::vector<std::string>{"{target}/a.c > {target}/b.c", "{target}/a.c > ext:stdio.h"}));
  EXPECT_EQ(r->timings[2].detail, "nodes=3 edges=2");
  // Counted on what is left: a.c uses b.c and one outside header; b.c is
  // used by a.c alone and uses nothing.
  const api::Node& a = find(files.nodes, "{target}/a.c");
  const api::Node& b = find(files.nodes, "{target}/b.c");
  EXPECT_EQ(a.attributes.at("fan_out"), api::AttrValue{std::int64_t{1}});
  EXPECT_EQ(a.attributes.at("fan_out_external"), api::AttrValue{std::int64_t{1}});
  EXPECT_FALSE(a.attributes.contains("fan_in"));
  EXPECT_EQ(b.attributes.at("fan_in"), api::AttrValue{std::int64_t{1}});
  EXPECT_FALSE(b.attributes.contains("fan_out"));
  EXPECT_EQ(log, "");
  // At the verbose level one line counts them by the cause the target's
  // extension tells: a kind of file the language does not read, or one it
  // reads that the graph does not hold; the first of each is the example.
  api::set_verbosity(api::kVerbose);
  const toml::table table{{"extensions", toml::array{"c", "h"}}};
  ASSERT_TRUE(run("looselang", std::nullopt, table).ok());
  EXPECT_NE(log.find("] looselang: dropped 4 edges that end at no node of the graph: 1 leads to a file of a kind the "
                     "language does not read, e.g. a.c:2 → "
                     "commands.def; 3 lead to a file the graph does not hold (one the walk leaves out: in a folder it "
                     "skips, hidden, ignored by git or outside the folder it reads; one that could not be read), "
                     "e.g. a.c:3 → bench/utils.h\n"),
            std::string::npos)
      << log;
}

// An edge to a file the plugin left out is dropped with the cause the
// plugin gives; one to a file the ignore rules remove is counted with them;
// an edge of a file they remove counts for nothing. The graph is the same
// whatever is said.
TEST_F(LanguageRunTest, DroppedEdgesAreSaidWithTheCauseOfTheirEnd) {
  [[maybe_unused]] static FakePlugin* plugin = [] {
    auto* f = new FakePlugin("causelang");
    f->graph.nodes = {run_node("/w/p/src/a.ts"), run_node("/w/p/src/b.ts"), run_node("/w/p/gen/c.ts"),
                      run_node("ext:react", "external")};
    f->graph.edges = {api::Edge{"/w/p/src/a.ts", "/w/p/src/b.ts", "uses", 1, {}},
                      api::Edge{"/w/p/src/a.ts", "/w/p/src/a.test.ts", "uses", 2, {}},
                      api::Edge{"/w/p/src/b.ts", "/w/p/src/h.test.ts", "uses", 1, {}},
                      api::Edge{"/w/p/src/a.ts", "/w/p/src/auth.gen.ts", "uses", 3, {}},
                      api::Edge{"/w/p/src/a.ts", "/w/p/src/slow.ts", "uses", 4, {}},
                      api::Edge{"/w/p/src/a.ts", "/w/p/gen/c.ts", "uses", 5, {}},
                      api::Edge{"/w/p/src/a.ts", "/w/p/src/legacy.js", "uses", 6, {}},
                      api::Edge{"/w/p/src/a.ts", "/w/p/src/names.txt", "uses", 7, {}},
                      api::Edge{"/w/p/src/b.ts", "ext:react", "uses", 2, {}},
                      api::Edge{"/w/p/gen/c.ts", "/w/p/src/a.test.ts", "uses", 1, {}},
                      api::Edge{"/w/p/gen/c.ts", "/w/p/src/b.ts", "uses", 2, {}}};
    f->graph.left_out = {{"/w/p/src/a.test.ts", api::LeftOutFile::Why::test_file},
                         {"/w/p/src/h.test.ts", api::LeftOutFile::Why::test_file},
                         {"/w/p/src/auth.gen.ts", api::LeftOutFile::Why::skip_suffix},
                         {"/w/p/src/slow.ts", api::LeftOutFile::Why::warned},
                         {"/w/p/src/legacy.js", api::LeftOutFile::Why::other_graph}};
    f->file_metrics = {{"/w/p/src/a.ts", counts(10)}, {"/w/p/src/b.ts", counts(20)}, {"/w/p/gen/c.ts", counts(5)}};
    return with_files_level_registered(f);
  }();
  api::set_verbosity(api::kVerbose);
  const toml::table table{{"extensions", toml::array{"ts"}}};
  const struct {
    std::vector<std::string> ignore;
    std::string said;
  } cases[] = {
      {{},
       "] causelang: dropped 7 edges that end at no node of the graph: 1 touches a file left out above, e.g. "
       "src/a.ts:4 → src/slow.ts; 3 lead to a test file while test files are left out, e.g. gen/c.ts:1 → "
       "src/a.test.ts; 1 leads to a file left out for its suffix (a generated, configuration, minified or bundled "
       "file), e.g. src/a.ts:3 → src/auth.gen.ts; 1 leads to a file of the other of JavaScript and TypeScript, "
       "whose graph is another, e.g. src/a.ts:6 → src/legacy.js; 1 leads to a file of a kind the language does "
       "not read, e.g. src/a.ts:7 → src/names.txt\n"},
      {{"gen/**"},
       "] causelang: dropped 7 edges that end at no node of the graph: 1 touches a file left out above, e.g. "
       "src/a.ts:4 → src/slow.ts; 2 lead to a test file while test files are left out, e.g. src/a.ts:2 → "
       "src/a.test.ts; 1 leads to a file left out for its suffix (a generated, configuration, minified or bundled "
       "file), e.g. src/a.ts:3 → src/auth.gen.ts; 1 leads to a file the ignore rules remove, e.g. src/a.ts:5 → "
       "gen/c.ts; 1 leads to a file of the other of JavaScript and TypeScript, whose graph is another, e.g. "
       "src/a.ts:6 → src/legacy.js; 1 leads to a file of a kind the language does not read, e.g. src/a.ts:7 → "
       "src/names.txt\n"},
  };
  for (const auto& c : cases) {
    settings.ignore.paths = c.ignore;
    auto r = run("causelang", std::nullopt, table);
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_NE(log.find(c.said), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    std::vector<std::string> edges;
    for (const api::Edge& e : r->graphs.at("files").edges) edges.push_back(e.source + " > " + e.target);
    EXPECT_EQ(edges, c.ignore.empty() ? (std::vector<std::string>{"{target}/gen/c.ts > {target}/src/b.ts",
                                                                   "{target}/src/a.ts > {target}/gen/c.ts",
                                                                   "{target}/src/a.ts > {target}/src/b.ts",
                                                                   "{target}/src/b.ts > ext:react"})
                                      : (std::vector<std::string>{"{target}/src/a.ts > {target}/src/b.ts",
                                                                   "{target}/src/b.ts > ext:react"}));
    EXPECT_EQ(r->test_files, 2U);
  }
}

// What the ignore rules leave decides whether the language has anything:
// with every node but the external ones removed it has none, and the run
// stops before measuring the rest.
TEST_F(LanguageRunTest, IgnoringEveryFileLeavesNoInternalNode) {
  const struct {
    std::vector<std::string> ignore;
    bool internal;
  } cases[] = {
      {{}, true}, {{"gen/**"}, true}, {{"**"}, false}, {{"*.py"}, false}, {{"a.py", "C#/**", "gen/*", "os.py"}, false},
      {{"ext:*"}, true},  // external nodes are never matched by the globs
  };
  for (const auto& c : cases) {
    settings.ignore.paths = c.ignore;
    auto r = run();
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(r->has_internal_nodes, c.internal) << ::testing::PrintToString(c.ignore);
    EXPECT_EQ(r->all_ignored, !c.internal) << ::testing::PrintToString(c.ignore);
    if (!c.internal) {
      EXPECT_TRUE(r->graphs.empty());
    }
  }
}

TEST(LanguageRunHelpers, DisambiguateUnitIds) {
  std::vector<api::Node> units = {run_node("f#a@1"), run_node("f#a@1"), run_node("f#a@1~2"), run_node("f#a@1"),
                                  run_node("f#b@2")};
  disambiguate_unit_ids(units);
  EXPECT_EQ(node_ids(units), (std::vector<std::string>{"f#a@1", "f#a@1~3", "f#a@1~2", "f#a@1~4", "f#b@2"}));
}

std::vector<std::string> renamed_unit_ids(const std::vector<std::string>& ids) {
  std::vector<api::Node> units;
  for (const std::string& id : ids) units.push_back(run_node(id, "function"));
  disambiguate_unit_ids(units);
  return node_ids(units);
}

// What the ids must be, by definition: every repeat of an earlier id, in
// order, gets the first "~N" (N from 2) that no unit had at the start and no
// earlier repeat was given.
std::vector<std::string> renamed_ids_by_definition(std::vector<std::string> ids) {
  std::set<std::string> taken(ids.begin(), ids.end());
  std::set<std::string> seen;
  for (std::string& id : ids) {
    if (seen.insert(id).second) continue;
    int n = 2;
    while (taken.contains(id + "~" + std::to_string(n))) ++n;
    id += "~" + std::to_string(n);
    taken.insert(id);
  }
  return ids;
}

TEST(LanguageRunHelpers, RepeatedUnitIdsGetTheFirstFreeSuffix) {
  using Ids = std::vector<std::string>;
  const struct {
    const char* what;
    Ids in;
    Ids want;
  } cases[] = {
      {"none", {}, {}},
      {"no repeat", {"a", "b"}, {"a", "b"}},
      {"interleaved", {"a", "b", "a", "b", "a"}, {"a", "b", "a~2", "b~2", "a~3"}},
      {"a real ~2 further on", {"a", "a", "a~2"}, {"a", "a~3", "a~2"}},
      {"a real ~3 leaves a gap", {"a", "a~3", "a", "a", "a"}, {"a", "a~3", "a~2", "a~4", "a~5"}},
      {"a real ~2 repeated too", {"a", "a", "a~2", "a~2"}, {"a", "a~3", "a~2", "a~2~2"}},
      {"an id that ends in a suffix", {"a~2", "a~2", "a~2"}, {"a~2", "a~2~2", "a~2~3"}},
      {"renamed ids of two stems", {"a~2", "a", "a~2", "a"}, {"a~2", "a", "a~2~2", "a~3"}},
      {"a prefix is another id", {"a~1", "a", "a", "a~1"}, {"a~1", "a", "a~2", "a~1~2"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(renamed_unit_ids(c.in), c.want) << c.what;
    EXPECT_EQ(renamed_ids_by_definition(c.in), c.want) << c.what;
  }

  // Many repeats of a few ids, mixed with real suffixed ids, in a fixed
  // pseudo-random order.
  Ids mixed;
  std::uint32_t state = 7;
  for (int i = 0; i < 3000; ++i) {
    state = state * 1103515245u + 12345u;
    const std::uint32_t r = (state >> 8) % 10;
    const char* stem = r < 5 ? "f#<anonymous>@1" : r < 8 ? "f#g@2" : "f#<anonymous>@1~";
    mixed.push_back(r >= 8 ? stem + std::to_string(2 + (state >> 16) % 40) : std::string(stem));
  }
  const Ids renamed = renamed_unit_ids(mixed);
  EXPECT_EQ(renamed, renamed_ids_by_definition(mixed));
  EXPECT_EQ(std::set<std::string>(renamed.begin(), renamed.end()).size(), renamed.size());
}

// A root stays while a node's id or "path" text, or an end of an edge,
// names it: an edge end that is no node's id still needs its root read back.
TEST(LanguageRunHelpers, PruneRootsKeepsTheRootsThatAreNamed) {
  graph::LevelGraph files;
  files.nodes = {run_node("{target}/a.rs"), run_node("{target}/b.rs")};
  files.nodes[1].attributes["path"] = std::string("{gen}/b.rs");
  files.edges = {api::Edge{"{target}/a.rs", "{std}/core/gone.rs", "uses", 1, {}}};
  graph::LevelGraph functions;
  functions.nodes = {run_node("{unit}/a.rs#f@1", "function", "{target}/a.rs")};
  graph::Roots roots{{"gen", "/g"}, {"std", "/opt/std"}, {"target", "/w/p"}, {"unit", "/u"}, {"unused", "/x"}};
  const graph::LevelGraph* const levels[] = {&files, &functions};
  prune_roots(roots, levels);
  EXPECT_EQ(roots, (graph::Roots{{"gen", "/g"}, {"std", "/opt/std"}, {"target", "/w/p"}, {"unit", "/u"}}));
}

TEST(LanguageRunHelpers, ShortestNumber) {
  EXPECT_EQ(shortest_number(800), "800");
  EXPECT_EQ(shortest_number(0.1), "0.1");
  EXPECT_EQ(shortest_number(2.5e-7), "2.5e-07");
}

}  // namespace
}  // namespace cli::pipeline

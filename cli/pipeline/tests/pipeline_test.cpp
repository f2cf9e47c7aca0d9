#include "cli/pipeline/pipeline.hpp"

#include <gtest/gtest.h>

#include "cli/pipeline/tests/scoped_cwd.hpp"
#include "graph/nodepath.hpp"
#include "cli/pipeline/tests/temp_tree.hpp"
#include "plugin-api/log.hpp"
#include "plugin-api/registry.hpp"
#include "plugin-api/tests/fake_plugin.hpp"

namespace cli::pipeline {
namespace {

using api::testing::FakePlugin;
using cli::testing::ScopedCwd;
using cli::testing::TempTree;

api::Node pipeline_node(std::string id, std::string kind = "file") {
  api::Node n{std::move(id), std::move(kind), "n", std::nullopt, {}};
  if (n.kind == "external") n.attributes["external"] = true;
  return n;
}

api::LevelView files_level() {
  api::LevelView v;
  v.name = "files";
  v.edge_kinds = {{"uses", api::EdgeKindSpec{true, std::nullopt, std::nullopt}}};
  v.node_kinds = api::default_node_kinds();
  return v;
}

// Three stand-in languages the tests give graphs to; none detects itself.
struct Plugins {
  FakePlugin a{"pipa", toml::parse("extensions = ['a']")};
  FakePlugin b{"pipb", toml::parse("extensions = ['b']")};
  FakePlugin z{"pipz", toml::parse("extensions = ['z']")};
  FakePlugin clash{"pipclash", toml::parse("extensions = ['a']")};
  std::vector<api::PluginRegistration> entries;
  Plugins() {
    entries.reserve(4);
    for (FakePlugin* p : {&a, &b, &z, &clash}) {
      p->level_views = {files_level()};
      entries.push_back(api::PluginRegistration{*p});
      api::register_plugin(entries.back());
    }
  }
};

Plugins& plugins() {
  static Plugins* p = new Plugins();
  return *p;
}

class PipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    p = &plugins();
    for (FakePlugin* f : {&p->a, &p->b, &p->z, &p->clash}) f->graph = {};
    api::set_verbosity(api::kSummary);
    args.input = project.root();
    args.git_branch = "main";
    args.git_commit = "0123456789ab";
    args.git_dirty_files = 0;
  }
  // Runs in `cwd` (an empty directory by default), capturing the log.
  error::Result<AnalysisResult> run(const std::filesystem::path& cwd = {}) {
    ScopedCwd in(cwd.empty() ? elsewhere.root() : cwd);
    ::testing::internal::CaptureStderr();
    auto r = run_pipeline(args, {}, {});
    log = ::testing::internal::GetCapturedStderr();
    return r;
  }
  std::string file(std::string_view rel) const { return (project.root() / rel).string(); }

  Plugins* p = nullptr;
  TempTree project{"pipeline"};
  TempTree elsewhere{"cwd"};
  AnalyzeArgs args;
  std::string log;
};

TEST_F(PipelineTest, InputErrors) {
  project.write("file.py", "x = 1\n");
  const struct {
    std::filesystem::path input;
    std::string message;
  } cases[] = {
      {project / "missing", "input not found: " + file("missing") + ": No such file or directory"},
      {project / "file.py", "input is not a directory: " + file("file.py")},
  };
  for (const auto& c : cases) {
    args.input = c.input;
    auto r = run();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), c.message);
  }
}

TEST_F(PipelineTest, NoLanguageFound) {
  auto r = run();
  ASSERT_TRUE(r.ok()) << r.error().message();
  const graph::Snapshot& s = r->snapshot;
  EXPECT_TRUE(s.languages.empty());
  EXPECT_TRUE(s.plugins.empty());
  EXPECT_TRUE(s.timings.empty());
  EXPECT_EQ(s.roots, (graph::Roots{{"target", project.root().string()}}));
  EXPECT_EQ(s.versions, (std::map<std::string, std::string>{{"vorlix", "5.0.4"}}));
  EXPECT_EQ(s.target, project.root().string());
  EXPECT_EQ(s.workspace, elsewhere.root().string());
  EXPECT_EQ(s.schema_version, "5.0");
  EXPECT_EQ(s.config_file, std::nullopt);
  EXPECT_EQ(s.git, (graph::GitInfo{"main", "0123456789ab", 0, std::nullopt}));
  EXPECT_TRUE(r->violations.empty());
  EXPECT_EQ(r->output.json.path, ".vorlix/{ts}-{git-hash-3}.json");
  EXPECT_NE(log.find("notice: no supported language detected"), std::string::npos) << log;
}

TEST_F(PipelineTest, LanguagesInSelectionOrderPluginsSorted) {
  p->z.graph.nodes = {pipeline_node(file("m.z")), pipeline_node(file("n.z"))};
  p->z.graph.edges = {api::Edge{file("m.z"), file("n.z"), "uses", 1, {}}, api::Edge{file("n.z"), file("m.z"), "uses", 2, {}}};
  p->z.tool_versions = {{"zc", "1"}};
  p->z.named_roots = {{"zroot", "/opt/z"}};
  p->a.graph.nodes = {pipeline_node(file("x.a")), pipeline_node("/opt/a/lib.a")};
  p->a.named_roots = {{"aroot", "/opt/a"}};
  // Only an external node: skipped with a warning.
  p->b.graph.nodes = {pipeline_node("ext:lib", "external")};
  p->b.tool_versions = {{"bc", "1"}};
  args.plugins = {"pipz", "pipb", "pipa"};
  args.git_origin = "https://bot:secret@example.com/r.git";

  auto r = run();
  ASSERT_TRUE(r.ok()) << r.error().message();
  const graph::Snapshot& s = r->snapshot;
  EXPECT_EQ(s.plugins, (std::vector<std::string>{"pipa", "pipz"}));
  ASSERT_EQ(s.timings.size(), 6u);
  EXPECT_EQ(s.timings[0].stage, "pipz: parse");
  EXPECT_EQ(s.timings[3].stage, "pipa: parse");
  EXPECT_EQ(s.versions, (std::map<std::string, std::string>{{"vorlix", "5.0.4"}, {"zc", "1"}}));
  // A root stays only when some node mentions it.
  EXPECT_EQ(s.roots, (graph::Roots{{"aroot", "/opt/a"}, {"target", project.root().string()}}));
  EXPECT_EQ(std::vector<std::string>({"pipa", "pipz"}),
            (std::vector<std::string>{s.languages.begin()->first, s.languages.rbegin()->first}));
  EXPECT_EQ(r->rules.size(), 2u);
  EXPECT_FALSE(r->rules.contains("pipb"));
  // The default rules gate the mutual cycle of m.z and n.z.
  ASSERT_EQ(r->violations.size(), 1u);
  EXPECT_EQ(r->violations[0].rule, "cycle.mutual");
  EXPECT_EQ(r->violations[0].language, "pipz");
  EXPECT_EQ(s.git->origin, "https://example.com/r.git");
  // pipb, named, is skipped with a line at the verbose level, the run
  // passing.
  EXPECT_EQ(log.find("⚠ plugin 'pipb'"), std::string::npos) << log;
  api::set_verbosity(api::kVerbose);
  ASSERT_TRUE(run().ok());
  EXPECT_NE(log.find("⚠ plugin 'pipb' produced no nodes — skipping (no source files found?)"), std::string::npos)
      << log;
}

// A language the user named that produces no nodes is skipped with a
// warning where the run fails for it, and with a line at the verbose level
// where the run passes: another language produced nodes, or `allow_empty`
// lets a run with none pass, with a notice.
TEST_F(PipelineTest, ANamedLanguageWithNoNodesIsWarnedOfWhereTheRunFails) {
  p->a.graph.nodes = {pipeline_node(file("x.a"))};
  const std::string skipped = "⚠ plugin 'pipb' produced no nodes — skipping (no source files found?)";
  const std::string notice =
      "notice: pipb produced no nodes in " + project.root().string() + "; nothing to analyse (`--allow-empty`)";
  const struct {
    std::vector<std::string> plugins;
    const char* enabled;  // `[plugins] enabled` of a vorlix.toml in the working directory, when not null
    bool allow_empty;
    bool passes;
    std::vector<std::string> languages;
    bool warned;  // the skipped line at the summary level
  } cases[] = {
      {{"pipa", "pipb"}, nullptr, false, true, {"pipa"}, false},
      {{}, "[\"pipb\", \"pipa\"]", false, true, {"pipa"}, false},
      {{"pipb"}, nullptr, false, false, {}, true},
      {{"pipb"}, nullptr, true, true, {}, false},
      {{"pipa", "pipb"}, nullptr, true, true, {"pipa"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.plugins) + (c.enabled ? c.enabled : "") +
                 (c.allow_empty ? " allow_empty" : ""));
    std::filesystem::remove(elsewhere / "vorlix.toml");
    if (c.enabled) {
      elsewhere.write("vorlix.toml", std::string("version = \"5.0\"\n[plugins]\nenabled = ") + c.enabled + "\n");
    }
    args.plugins = c.plugins;
    args.allow_empty = c.allow_empty;
    for (const std::uint8_t verbosity : {api::kSummary, api::kVerbose}) {
      api::set_verbosity(verbosity);
      auto r = run();
      ASSERT_EQ(r.ok(), c.passes) << (r.ok() ? "" : r.error().message());
      EXPECT_EQ(log.find(skipped) != std::string::npos, c.warned || verbosity == api::kVerbose) << log;
      EXPECT_EQ(log.find(notice) != std::string::npos, c.languages.empty() && c.passes) << log;
      if (r.ok()) {
        EXPECT_EQ(r->snapshot.plugins, c.languages);
      }
    }
  }
}

TEST_F(PipelineTest, RunFailures) {
  p->a.graph.nodes = {pipeline_node(file("x.a"))};
  p->z.graph.nodes = {pipeline_node(file("x.a"))};
  p->b.graph.nodes = {pipeline_node("ext:only", "external")};
  const struct {
    std::vector<std::string> plugins;
    std::string message;
  } cases[] = {
      {{"pipb"}, "all detected languages produced empty graphs in " + project.root().string() +
                     " — no source files were analysed"},
      {{"pipa", "pipz"}, "internal error: file {target}/x.a was analysed by more than one language; adjust "
                         "`extensions` / `plugins` so each file maps to exactly one language"},
      {{"nosuch"}, "plugin 'nosuch' failed: unknown plugin nosuch; built-in languages are: "},
  };
  for (const auto& c : cases) {
    args.plugins = c.plugins;
    auto r = run();
    ASSERT_FALSE(r.ok()) << c.plugins[0];
    EXPECT_TRUE(r.error().message().starts_with(c.message)) << r.error().message();
  }
  args.plugins = {"pipa", "pipclash"};
  auto r = run();
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().message().starts_with("extension conflict between active plugins")) << r.error().message();
}

TEST_F(PipelineTest, ConfigurationFromTheWorkingDirectory) {
  p->a.graph.nodes = {pipeline_node(file("x.a"))};
  elsewhere.write("vorlix.toml", "version = \"5.0\"\n[plugins]\nenabled = [\"pipa\"]\n");
  auto r = run();
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->snapshot.plugins, (std::vector<std::string>{"pipa"}));
  EXPECT_EQ(r->snapshot.config_file, (elsewhere / "vorlix.toml").string());

  elsewhere.write("vorlix.toml", "[plugins]\nenabled = [\"pipa\"]\n");
  auto bad = run();
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().chain().front(), "configuration error");
}

TEST_F(PipelineTest, OneLanguagePerFile) {
  std::map<std::string, graph::LanguageSnapshot> languages;
  languages["a"].graphs["files"].nodes = {pipeline_node("{target}/x"), pipeline_node("ext:shared", "external")};
  languages["b"].graphs["files"].nodes = {pipeline_node("ext:shared", "external"), pipeline_node("{target}/y")};
  EXPECT_TRUE(check_one_language_per_file(languages).ok());
  languages["b"].graphs["functions"].nodes = {pipeline_node("{target}/x#f@1"), pipeline_node("{target}/x")};
  auto r = check_one_language_per_file(languages);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().message().starts_with("internal error: file {target}/x was analysed")) << r.error().message();
}

}  // namespace
}  // namespace cli::pipeline

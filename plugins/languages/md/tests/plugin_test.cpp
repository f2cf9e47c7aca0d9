/*
 * Tests the Markdown language plugin through its public interface: its name and config copies, the
 * measurements it leaves empty, spec overrides, its single level, detection and the structure
 * graph. Each test builds its table with `effective`, which merges a TOML overlay over the
 * plugin's own config in place of a project's table. The detection and structure tests then show
 * that the overlay's `extensions` and `skip_dirs` change nothing, because those paths read the
 * built-in table.
 */
#include "plugins/languages/md/plugin.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin-api/merge.hpp"
#include "plugins/languages/shared/tests/keys.hpp"
#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace {

const api::LanguagePlugin& md() { return plugins::md::plugin(); }

// The overlay is parsed as TOML and deep-merged over `md().config()`, so a test names only the
// keys it changes.
toml::table effective(std::string_view overlay = "") { return api::deep_merge(md().config(), toml::parse(overlay)); }

using shared_test::Keys;
using shared_test::keys;

TEST(MarkdownPlugin, NameAndIndependentConfigCopies) {
  EXPECT_EQ(md().name(), "md");
  // Erasing a key from this copy must leave the next `config()` call untouched, which shows each
  // call hands out its own table.
  toml::table first = md().config();
  EXPECT_EQ(first["aliases"][0].value<std::string>(), "markdown");
  first.erase("extensions");
  EXPECT_NE(md().config().get_as<toml::array>("extensions"), nullptr);
}

TEST(MarkdownPlugin, MeasuresNothing) {
  api::Node file;
  file.id = "/nowhere/a.md";
  file.kind = "file";
  const std::vector<api::Node> nodes{file};
  const toml::table lang = effective();
  // A document has no code, so every measuring entry point returns empty: metrics, functions,
  // principles, versions and roots.
  EXPECT_TRUE(md().metrics(lang, nodes)->measured.empty());
  EXPECT_TRUE(md().functions(lang, nodes).value().empty());
  EXPECT_TRUE(md().principles(lang, api::WalkOptions{}).empty());
  EXPECT_TRUE(md().versions(lang, "/", api::WalkOptions{}).empty());
  EXPECT_TRUE(md().roots(lang, "/").empty());
}

// The layer's [specs] reword the code metrics for a document, as a
// project's [plugins.md.specs] does; nothing is added.
TEST(MarkdownPlugin, SpecOverridesSayWhatADocumentHasNot) {
  api::AttributeSpecs specs;
  specs["n1"].description = "before";
  specs["cyclomatic"].description = "paths";
  // The overlay rewords `n1`, and the plugin's own layer rewords `cyclomatic`; a size of two shows
  // that no spec is added beyond those passed in.
  const api::AttributeSpecs out = md().apply_spec_overrides(effective("[specs.n1]\ndescription = \"other\""), specs);
  EXPECT_EQ(out.size(), 2u);
  EXPECT_EQ(out.at("n1").description, "other");
  EXPECT_NE(out.at("cyclomatic").description->find("no decision points"), std::string::npos);
}

TEST(MarkdownPlugin, TheFilesLevelAlone) {
  const std::vector<api::LevelView> levels = md().levels(effective());
  ASSERT_EQ(levels.size(), 1u);
  EXPECT_EQ(levels[0].name, "files");
  EXPECT_EQ(keys(levels[0].edge_kinds), Keys{"uses"});
  // Beyond the six document counters, the level also carries `external`, `path` and `visibility`.
  EXPECT_EQ(keys(levels[0].node_attributes),
            (Keys{"broken_links", "code_lines", "external", "headings", "links", "loc", "max_depth", "path",
                  "visibility"}));
  EXPECT_EQ(keys(levels[0].node_kinds), (Keys{"external", "file"}));
  EXPECT_EQ(keys(levels[0].cycle_kinds), (Keys{"chain", "mutual"}));
  // The project describes the attributes its way.
  const auto relabelled = md().levels(effective("[node_attributes.links]\nlabel = \"References\""));
  EXPECT_EQ(relabelled[0].node_attributes.at("links").label, "References");
  // The report table shows the document counters.
  EXPECT_EQ(md().report_override(effective()).columns.apply({}),
            (Keys{"headings", "max_depth", "links", "broken_links", "code_lines"}));
}

TEST(MarkdownPlugin, DetectsByAWalkForDocuments) {
  const struct {
    std::vector<const char*> files;
    bool found;
  } cases[] = {
      {{"README.md"}, true},
      {{"docs/deep/guide.markdown"}, true},
      {{"main.py", "notes.txt", "README.MD"}, false},
      {{"node_modules/pkg/README.md", "vendor/x.md"}, false},
      {{".hidden/a.md"}, false},
  };
  // A fresh tree for each case keeps the files of one case from making a later case detected.
  for (const auto& c : cases) {
    shared_test::TempTree tree;
    for (const char* file : c.files) tree.file(file);
    // The project's table plays no part.
    EXPECT_EQ(md().detect(effective("extensions = [\"txt\"]"), tree.root(), api::WalkOptions{}), c.found)
        << c.files[0];
  }
}

TEST(MarkdownPlugin, StructureReadsTheBuiltInTable) {
  shared_test::TempTree tree;
  tree.file("a.md", "[b](b.md)\n");
  tree.file("b.md", "");
  tree.file("c.txt", "");
  // Were the overlay used, `c.txt` would become a third node; two nodes (a.md, b.md) and one edge
  // show that the built-in table decides.
  const auto graph = md().structure(effective("extensions = [\"txt\"]\nskip_dirs = []"), tree.root(), api::WalkOptions{});
  ASSERT_TRUE(graph) << graph.error().message();
  EXPECT_EQ(graph->nodes.size(), 2u);
  EXPECT_EQ(graph->edges.size(), 1u);
}

}  // namespace

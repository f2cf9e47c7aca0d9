// The Markdown document graph of small trees: nodes with their counters,
// edges, link resolution and the documents that are skipped.
#include "plugins/languages/md/graph.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

// Builds the graph of a temporary tree and shows it with paths relative to
// the tree: nodes as "id name attributes", edges as "source > target".
class MarkdownGraph : public ::testing::Test {
 protected:
  api::FileGraph build() const {
    return plugins::md::structure::build(tree.root(), plugins::walker::Switches{}).value();
  }

  std::string local(std::string id) const {
    const std::string prefix = tree.root().string() + "/";
    return id.starts_with(prefix) ? id.substr(prefix.size()) : id;
  }

  Lines nodes(const api::FileGraph& graph) const {
    Lines out;
    for (const api::Node& n : graph.nodes) {
      EXPECT_EQ(n.kind, "file");
      EXPECT_FALSE(n.parent);
      std::string line = local(n.id) + " " + n.name;
      for (const auto& [key, value] : n.attributes) line += " " + key + "=" + std::to_string(std::get<std::int64_t>(value));
      out.push_back(line);
    }
    return out;
  }

  Lines edges(const api::FileGraph& graph) const {
    Lines out;
    for (const api::Edge& e : graph.edges) {
      EXPECT_EQ(e.kind, "uses");
      EXPECT_FALSE(e.line);
      EXPECT_TRUE(e.attributes.empty());
      out.push_back(local(e.source) + " > " + local(e.target));
    }
    return out;
  }

  // The node of one document, as `nodes` shows it.
  std::string node_of(const api::FileGraph& graph, std::string_view rel) const {
    for (const std::string& line : nodes(graph)) {
      if (line.starts_with(std::string(rel) + " ")) return line;
    }
    return "(none)";
  }

  shared_test::TempTree tree;
};

// The layout the document graph is described with: README.md at the root,
// docs/guide.md and docs/api.md.
TEST_F(MarkdownGraph, LinksBetweenDocuments) {
  tree.file("README.md",
            "# Project\n"
            "[guide](docs/guide.md)\n"
            "[missing](docs/missing.md) [logo](img/logo.png) [docs](docs/) [icon](img/icon.png)\n"
            "[web](https://example.com/x.md) [mail](mailto:a@example.com) [self](README.md) [top](#top)\n"
            // Resolved lexically, as a browser does: no "nodir" is needed.
            "[icon again](nodir/../img/icon.png)\n");
  tree.file("img/icon.png", "png");
  tree.file("docs/guide.md",
            "## Guide\n"
            "[api](api.md) [errors](api.md#errors \"The errors\")\n"
            "[from the root](docs/api.md)\n"
            "[back](../README.md) [dotted](./api.md) [around](../docs/api.md)\n"
            "[from the root, dotted](./docs/api.md)\n");
  tree.file("docs/api.md", "text\n");
  const api::FileGraph graph = build();
  EXPECT_EQ(nodes(graph), (Lines{
                              "README.md README.md broken_links=3 headings=1 links=10 loc=5 max_depth=1",
                              "docs/api.md api.md loc=1",
                              "docs/guide.md guide.md headings=1 links=7 loc=5 max_depth=2",
                          }));
  EXPECT_EQ(edges(graph), (Lines{
                              "README.md > docs/guide.md",
                              "docs/guide.md > docs/api.md",
                              "docs/guide.md > docs/api.md",
                              "docs/guide.md > docs/api.md",
                              // "../README.md" and the others are normalised
                              // before the look-up, so they find the nodes.
                              "docs/guide.md > README.md",
                              "docs/guide.md > docs/api.md",
                              "docs/guide.md > docs/api.md",
                              "docs/guide.md > docs/api.md",
                          }));
}

TEST_F(MarkdownGraph, CountsAndLines) {
  tree.file("empty.md", "");
  tree.file("two.md", "a\nb\n");
  tree.file("fence.md", "```\n1\n2\n3\n4\n~~~\n");
  tree.file("plain.markdown", "no headings, code or links\n");
  const api::FileGraph graph = build();
  EXPECT_EQ(nodes(graph), (Lines{
                              "empty.md empty.md loc=1",
                              "fence.md fence.md code_lines=4 loc=6",
                              "plain.markdown plain.markdown loc=1",
                              "two.md two.md loc=2",
                          }));
  EXPECT_TRUE(graph.edges.empty());
}

TEST_F(MarkdownGraph, DocumentsTheWalkLeavesOut) {
  tree.file("README.md",
            "[dep](node_modules/pkg/README.md) [gone](node_modules/pkg/gone.md)\n"
            "[upper](NOTES.MD) [upper missing](OTHER.MD)\n");
  tree.file("node_modules/pkg/README.md", "# Dep\n");
  tree.file("vendor/x.md", "");
  tree.file("target/y.md", "");
  tree.file("NOTES.MD", "not a document: extensions compare exactly\n");
  const api::FileGraph graph = build();
  EXPECT_EQ(nodes(graph), (Lines{"README.md README.md broken_links=2 links=4 loc=2"}));
  // An existing document outside the walk is linked by its path.
  EXPECT_EQ(edges(graph), (Lines{"README.md > node_modules/pkg/README.md"}));
}

TEST_F(MarkdownGraph, NormalisedPathOfAnUnlistedDocument) {
  tree.file("docs/guide.md", "[dep](../node_modules/pkg/./README.md)\n");
  tree.file("node_modules/pkg/README.md", "");
  const api::FileGraph graph = build();
  EXPECT_EQ(edges(graph), (Lines{"docs/guide.md > node_modules/pkg/README.md"}));
}

// A NUL byte would cut the path short where the system reads it: "a\0b.md"
// must not be checked as "a", nor "logo.png\0x" as "logo.png".
TEST_F(MarkdownGraph, ATargetHoldingNulIsNoFile) {
  tree.file("a", "a file named a");
  tree.file("logo.png", "png");
  tree.file("README.md", "[x](a\0b.md) [y](logo.png\0x) [z](logo.png)\n"s);
  const api::FileGraph graph = build();
  EXPECT_EQ(nodes(graph), (Lines{"README.md README.md broken_links=2 links=3 loc=1"}));
  EXPECT_TRUE(graph.edges.empty());
}

// A document that is not UTF-8 (or cannot be read) has no node, yet links to
// it still find it.
TEST_F(MarkdownGraph, SkippedDocumentsStayLinkTargets) {
  tree.file("latin1.md", "# Caf\xE9\n[back](README.md)\n");
  tree.file("README.md", "[latin](latin1.md) [locked](locked.md)\n");
  tree.file("locked.md", "# Locked\n");
  std::filesystem::permissions(tree.root() / "locked.md", std::filesystem::perms::none);
  ::testing::internal::CaptureStderr();
  const api::FileGraph graph = build();
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(edges(graph), (Lines{"README.md > latin1.md", "README.md > locked.md"}));
  EXPECT_EQ(node_of(graph, "README.md"), "README.md README.md links=2 loc=1");
  EXPECT_EQ(node_of(graph, "latin1.md"), "(none)");
  const std::string latin = "] ⚠ md: skipped latin1.md: not valid UTF-8 text\n";
  EXPECT_NE(log.find(latin), std::string::npos) << log;
  if (::geteuid() != 0) {
    // Only root reads a file without permissions.
    EXPECT_EQ(node_of(graph, "locked.md"), "(none)");
    const std::string locked = "] ⚠ md: skipped locked.md: Permission denied\n";
    EXPECT_NE(log.find(locked), std::string::npos) << log;
  }
}

TEST_F(MarkdownGraph, CyclesAndAbsoluteTargets) {
  tree.file("a.md", "[b](b.md)\n");
  tree.file("b.md", "[a](a.md) [abs](" + tree.path("a.md") + ")\n");
  const api::FileGraph graph = build();
  EXPECT_EQ(edges(graph), (Lines{"a.md > b.md", "b.md > a.md", "b.md > a.md"}));
}

// A target that leads out of the analysed tree, by its path or through a
// link inside it, counts as a link and nothing more: no edge, and never
// broken, whether or not something exists there.
TEST_F(MarkdownGraph, TargetsOutsideTheTreeTellNothing) {
  tree.file("outside/doc.md", "# Outside\n");
  tree.file("outside/data.txt", "x");
  tree.file("proj/inside.md", "");
  const std::filesystem::path root = tree.root() / "proj";
  std::filesystem::create_symlink(tree.root() / "outside", root / "out");
  std::filesystem::create_symlink("../outside/doc.md", root / "linked.md");
  std::filesystem::create_symlink("inside.md", root / "alias.md");
  const std::string outside = tree.path("outside");
  tree.file("proj/README.md",
            "[a](/etc/passwd) [b](/nonexistent/passwd) [c](../outside/doc.md) [d](../outside/none.md)\n"
            "[e](" + outside + "/doc.md) [f](/outside/doc.md) [g](../../../../../../../../etc/passwd)\n"
            "[h](out/doc.md) [i](out/none.md) [j](out/data.txt) [k](out/none.txt) [l](linked.md)\n"
            "[m](alias.md) [n](gone.md)\n");
  const api::FileGraph graph = plugins::md::structure::build(root, plugins::walker::Switches{}).value();
  const std::string prefix = root.string() + "/";
  Lines shown;
  for (const api::Edge& e : graph.edges) shown.push_back(std::string(e.source.substr(prefix.size())) + " > " + std::string(e.target.substr(prefix.size())));
  EXPECT_EQ(shown, (Lines{"README.md > alias.md"}));  // a link that stays inside
  ASSERT_EQ(graph.nodes.size(), 2u);
  EXPECT_EQ(graph.nodes[0].attributes.at("links"), api::AttrValue(std::int64_t{14}));
  EXPECT_EQ(graph.nodes[0].attributes.at("broken_links"), api::AttrValue(std::int64_t{1}));  // gone.md alone
}

// Targets are read with their %XX escapes decoded, as a browser reads them;
// a file named with the escapes themselves is still found, and a "%" that
// starts no escape is a plain character.
TEST_F(MarkdownGraph, PercentEscapedTargets) {
  tree.file("operator[].md", "");
  tree.file("My Doc.md", "");
  tree.file("docs/a b.md", "");
  tree.file("Lit%20eral.md", "");
  tree.file("both/x y.md", "");
  tree.file("both/x%20y.md", "");
  tree.file("100%.md", "");
  tree.file("\xC3\xA9t\xC3\xA9.md", "");
  tree.file("img/my logo.png", "png");
  tree.file("README.md",
            "[op](operator%5B%5D.md) [x](My%20Doc.md \"Title\") [d](docs/a%20b.md#part)\n"
            "[lit](Lit%20eral.md) [both](both/x%20y.md) [root](docs%2Fa%20b.md)\n"
            "[img](img/my%20logo.png) [gone](img/no%20logo.png) [miss](No%20Such.md)\n"
            "[pct](100%.md) [utf](%C3%A9t%C3%A9.md) [self](READ%4DE.md) [nul](a%00b.md)\n");
  tree.file("docs/guide.md", "[up](..%2FMy%20Doc.md) [dot](%2E%2E/operator%5B%5D.md)\n");
  const api::FileGraph graph = build();
  EXPECT_EQ(node_of(graph, "README.md"), "README.md README.md broken_links=3 links=13 loc=4");
  EXPECT_EQ(node_of(graph, "docs/guide.md"), "docs/guide.md guide.md links=2 loc=1");
  EXPECT_EQ(edges(graph), (Lines{
                              "README.md > operator[].md",
                              "README.md > My Doc.md",
                              "README.md > docs/a b.md",
                              "README.md > Lit%20eral.md",  // only the name as written is there
                              "README.md > both/x y.md",    // the decoded name comes first
                              "README.md > docs/a b.md",
                              "README.md > 100%.md",
                              "README.md > \xC3\xA9t\xC3\xA9.md",
                              "docs/guide.md > My Doc.md",
                              "docs/guide.md > operator[].md",
                          }));
}

// An escaped "/" or ".." is held to the tree like a written one: a target
// that leads out once decoded tells nothing of the outside.
TEST_F(MarkdownGraph, EscapedTargetsStayInTheTree) {
  tree.file("outside/doc.md", "# Outside\n");
  tree.file("outside/data.txt", "x");
  tree.file("proj/inside.md", "");
  const std::filesystem::path root = tree.root() / "proj";
  tree.file("proj/README.md",
            "[a](%2E%2E/outside/doc.md) [b](..%2Foutside%2Fdoc.md) [c](%2E%2E%2Foutside%2Fdata.txt)\n"
            "[d](%2F" + tree.path("outside/doc.md").substr(1) + ") [e](%2Fetc%2Fpasswd) [f](%2E%2E/none.md)\n"
            "[g](sub%2F%2E%2E%2Finside.md) [h](sub%2F%2E%2E%2Fgone.md)\n");
  const api::FileGraph graph = plugins::md::structure::build(root, plugins::walker::Switches{}).value();
  ASSERT_EQ(graph.edges.size(), 1u);
  EXPECT_EQ(graph.edges[0].target, (root / "inside.md").string());  // "sub/../inside.md"
  ASSERT_EQ(graph.nodes.size(), 2u);
  EXPECT_EQ(graph.nodes[0].attributes.at("links"), api::AttrValue(std::int64_t{8}));
  EXPECT_EQ(graph.nodes[0].attributes.at("broken_links"), api::AttrValue(std::int64_t{1}));  // gone.md alone
}

TEST_F(MarkdownGraph, NoDocumentsNoGraph) {
  tree.file("notes.txt", "[a](b.md)\n");
  const api::FileGraph graph = build();
  EXPECT_TRUE(graph.nodes.empty());
  EXPECT_TRUE(graph.edges.empty());
}

}  // namespace

// The Python plugin over the fixture projects of tests/fixtures/.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "plugins/languages/python/plugin.hpp"

namespace {

using Lines = std::vector<std::string>;

// Both config() and structure() are reached through this accessor, so every test sees the plugin's
// shipped configuration.
const api::LanguagePlugin& python_plugin() { return plugins::python::plugin(); }

std::filesystem::path fixture(const char* name) {
  // The fixtures are read in place from the source tree that the compile-time macro names; nothing
  // is copied.
  return std::filesystem::path(VORLIX_SOURCE_DIR) / "plugins/languages/python/tests/fixtures" / name;
}

// "source > target" per edge, paths relative to the fixture, in graph order.
Lines edges(const std::filesystem::path& root, const api::WalkOptions& walk = {}) {
  const auto graph = python_plugin().structure(python_plugin().config(), root, walk);
  // EXPECT rather than ASSERT: a failed build records its message, and the empty list returned
  // below then fails the caller's comparison too.
  EXPECT_TRUE(graph) << graph.error().message();
  if (!graph) return {};
  // Project node ids are full paths under root, and stripping "root/" keeps the expected lines
  // independent of where the tree sits. External ids such as "ext:sys" lack the prefix and pass
  // through unchanged.
  const std::string prefix = root.string() + "/";
  auto local = [&](const std::string& id) { return id.starts_with(prefix) ? id.substr(prefix.size()) : id; };
  Lines out;
  // Lines keep the order of graph->edges, so the expected lists below pin the graph's edge order
  // as well as its content.
  for (const api::Edge& e : graph->edges) out.push_back(local(e.source) + " > " + local(e.target));
  return out;
}

TEST(PythonFixtures, SourceLayout) {
  const auto root = fixture("src_layout");
  EXPECT_TRUE(python_plugin().detect(python_plugin().config(), root, {}));
  EXPECT_EQ(edges(root), (Lines{
                             "src/shop/__init__.py > src/shop/cart.py",
                             "src/shop/__init__.py > src/shop/pricing.py",
                             "src/shop/__main__.py > ext:sys",
                             "src/shop/__main__.py > src/shop/__init__.py",
                             "src/shop/cart.py > ext:decimal",
                             "src/shop/cart.py > ext:dataclasses",
                             "src/shop/cart.py > src/shop/pricing.py",
                             "src/shop/pricing.py > ext:decimal",
                             "src/shop/pricing.py > src/shop/_rates.py",
                             "src/shop/pricing.py > src/shop/__init__.py",
                             "src/shop/pricing.py > src/shop/cart.py",
                         }));
}

TEST(PythonFixtures, SourceLayoutWithTests) {
  api::WalkOptions walk;
  // Setting tests to false is what brings the tests/ files into the graph, as the edges searched
  // for below show.
  walk.tests = false;
  const Lines all = edges(fixture("src_layout"), walk);
  for (const char* edge : {"tests/conftest.py > ext:pytest", "tests/conftest.py > src/shop/__init__.py",
                           "tests/test_cart.py > src/shop/cart.py"}) {
    // Only membership is checked, so this test holds whatever else the graph contains and in
    // whatever order.
    EXPECT_NE(std::find(all.begin(), all.end(), edge), all.end()) << edge;
  }
}

TEST(PythonFixtures, Packages) {
  const auto root = fixture("packages");
  EXPECT_TRUE(python_plugin().detect(python_plugin().config(), root, {}));
  // Sources come in byte order of their paths: app/core/__init__.py sorts before app/core/io/
  // because '_' sorts before 'i'. Each relative import in reader.py and writer.py also yields
  // app/core/io/__init__.py, the base after its names. _broken.py keeps only its logging edge.
  EXPECT_EQ(edges(root), (Lines{
                             "app/__init__.py > app/core/__init__.py",
                             "app/__init__.py > app/web/routes.py",
                             "app/__init__.py > app/web/__init__.py",
                             "app/core/__init__.py > app/core/model.py",
                             "app/core/__init__.py > app/settings.py",
                             "app/core/__init__.py > app/__init__.py",
                             "app/core/io/reader.py > ext:json",
                             "app/core/io/reader.py > app/core/model.py",
                             "app/core/io/reader.py > app/settings.py",
                             "app/core/io/reader.py > app/__init__.py",
                             "app/core/io/reader.py > app/core/io/writer.py",
                             "app/core/io/reader.py > app/core/io/__init__.py",
                             "app/core/io/writer.py > app/core/io/reader.py",
                             "app/core/io/writer.py > app/core/io/__init__.py",
                             "app/latin.py > ext:locale",
                             "app/settings.py > ext:os",
                             "app/web/_broken.py > ext:logging",
                             // The import after the unfinished function is lost to error recovery.
                             "app/web/handlers.py > app/web/routes.py",
                             "app/web/routes.py > ext:flask",
                             "app/web/routes.py > app/web/views.py",
                             "app/web/routes.py > app/web/__init__.py",
                             "app/web/views.py > app/web/handlers.py",
                             "scripts/deploy.py > ext:subprocess",
                             "scripts/deploy.py > app/settings.py",
                             "scripts/deploy.py > app/__init__.py",
                             "setup.py > ext:setuptools",
                         }));
}

}  // namespace

#include "plugins/languages/ecmascript/workspace.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/file/read.hpp"
#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;
using plugins::ecmascript::Manifests;

// The packages and prefixes of a tree: the root's own package is left out,
// the folders the walk prunes (node_modules, dist), hidden ones, and the
// test folders while test files are left out, are not read; a key of
// `paths` that could begin a package name is no prefix. A manifest with no
// name, with another value for it, or that is no JSON says nothing.
TEST(Workspace, PackagesAndPrefixesOfTheTree) {
  shared_test::TempTree tree;
  tree.file("package.json", R"({"name": "root"})");
  tree.file("tsconfig.json",
            "{\n  // the workspace\n  \"compilerOptions\": {\n    \"paths\": {\n      \"~/*\": [\"./src/*\"],\n"
            "      \"@acme/*\": [\"packages/*/src\"],\n      \"src/*\": [\"src/*\"],\n      \"*\": [\"types/*\"],\n"
            "      \"#a*b*\": [\"x\"],\n      \"$lib\": [\"src/lib\"],\n    },\n  },\n}\n");
  tree.file("apps/web/tsconfig.json", R"({"compilerOptions": {"paths": {"~/*": ["./app/*"], "#/*": ["./*"]}}})");
  tree.file("packages/core/package.json", R"({"name": "@acme/core", "version": "1.0.0"})");
  tree.file("packages/core-copy/package.json", R"({"name": "@acme/core"})");
  tree.file("packages/nameless/package.json", R"({"version": "1.0.0"})");
  tree.file("packages/numbered/package.json", R"({"name": 7})");
  tree.file("packages/empty/package.json", R"({"name": ""})");
  tree.file("packages/broken/package.json", R"({"name": "broken",)");
  tree.file("packages/listed/package.json", R"(["name"])");
  tree.file("node_modules/react/package.json", R"({"name": "react"})");
  tree.file("dist/package.json", R"({"name": "built"})");
  tree.file(".cache/package.json", R"({"name": "hidden"})");
  tree.file("test/fixture/package.json", R"({"name": "fixture"})");
  tree.file("test/tsconfig.json", R"({"compilerOptions": {"paths": {"%/*": ["./*"]}}})");

  const plugins::ecmascript::Workspace kept = plugins::ecmascript::read_workspace(tree.root(), {}, true);
  EXPECT_EQ(kept.packages, (Manifests{{"@acme/core", {"packages/core", "packages/core-copy"}}}));
  EXPECT_EQ(kept.prefixes, (Manifests{{"#/*", {"apps/web/tsconfig.json"}},
                                      {"$lib", {"tsconfig.json"}},
                                      {"~/*", {"apps/web/tsconfig.json", "tsconfig.json"}}}));

  const plugins::ecmascript::Workspace with_tests = plugins::ecmascript::read_workspace(tree.root(), {}, false);
  EXPECT_EQ(with_tests.packages.count("fixture"), 1u);
  EXPECT_EQ(with_tests.prefixes.count("%/*"), 1u);
}

// A manifest the tree controls is read only as a regular file of the walk,
// within the size of a source file: a FIFO named package.json is never
// opened (the walk would block on it), a link is not followed out of the
// tree, a file too large or nested too deep says nothing, and none of them
// stops the read of the others.
TEST(Workspace, HostileManifestsSayNothing) {
  shared_test::TempTree tree;
  shared_test::TempTree outside;
  outside.file("package.json", R"({"name": "outside"})");
  tree.file("packages/ok/package.json", R"({"name": "ok"})");
  tree.dir("packages/fifo");
  ASSERT_EQ(::mkfifo((tree.root() / "packages/fifo/package.json").c_str(), 0644), 0);
  tree.dir("packages/link");
  fs::create_symlink(outside.root() / "package.json", tree.root() / "packages/link/package.json");
  tree.file("packages/large/package.json",
            R"({"name": "large", "pad": ")" + std::string(fileio::kMaxSourceBytes, 'x') + "\"}");
  tree.file("packages/deep/package.json", "{\"name\": \"deep\", \"x\": " + std::string(200, '[') +
                                              std::string(200, ']') + "}");
  const plugins::ecmascript::Workspace workspace = plugins::ecmascript::read_workspace(tree.root(), {}, true);
  EXPECT_EQ(workspace.packages, (Manifests{{"ok", {"packages/ok"}}}));

  ASSERT_EQ(::mkfifo((tree.root() / "tsconfig.json").c_str(), 0644), 0);
  EXPECT_EQ(plugins::ecmascript::mapped_paths(tree.root(), "@/*"), std::nullopt);
}

// The `paths` of the analysed folder's own tsconfig.json under one key:
// its texts; none without the file, the key, or a file of the tree (a link
// that leads out of it).
TEST(Workspace, TheAnalysedFoldersMappingOfAKey) {
  shared_test::TempTree tree;
  EXPECT_EQ(plugins::ecmascript::mapped_paths(tree.root(), "@/*"), std::nullopt);
  tree.file("tsconfig.json", "{\"compilerOptions\": {\"paths\": {\"@/*\": [\"./*\", 3, \"./src/*\"], \"~\": []},},}");
  EXPECT_EQ(plugins::ecmascript::mapped_paths(tree.root(), "@/*"), (std::vector<std::string>{"./*", "./src/*"}));
  EXPECT_EQ(plugins::ecmascript::mapped_paths(tree.root(), "~"), std::vector<std::string>{});
  EXPECT_EQ(plugins::ecmascript::mapped_paths(tree.root(), "#/*"), std::nullopt);

  shared_test::TempTree outside;
  outside.file("tsconfig.json", R"({"compilerOptions": {"paths": {"@/*": ["../secret/*"]}}})");
  fs::remove(tree.root() / "tsconfig.json");
  fs::create_symlink(outside.root() / "tsconfig.json", tree.root() / "tsconfig.json");
  EXPECT_EQ(plugins::ecmascript::mapped_paths(tree.root(), "@/*"), std::nullopt);
}

// A specifier falls under the longest key whose text before its "*" it
// begins with, or under a key without "*" that it equals.
TEST(Workspace, TheKeyASpecifierFallsUnder) {
  const plugins::ecmascript::Workspace workspace{
      {}, {{"~/*", {"a"}}, {"~/lib/*", {"b"}}, {"$lib", {"c"}}, {"#*", {"d"}}}};
  const struct {
    const char* specifier;
    const char* key;
  } cases[] = {
      {"~/x", "~/*"}, {"~/lib/x", "~/lib/*"}, {"$lib", "$lib"}, {"$lib/x", nullptr}, {"#x", "#*"}, {"~", nullptr},
      {"react", nullptr},
  };
  for (const auto& c : cases) {
    const Manifests::value_type* found = workspace.prefix_of(c.specifier);
    EXPECT_EQ(found ? found->first : "none", c.key == nullptr ? "none" : c.key) << c.specifier;
  }
}

TEST(Workspace, WhatCanBeginAPackageName) {
  const struct {
    const char* first;
    bool can;
  } cases[] = {
      {"react", true}, {"@acme", true},  {"lodash.get", true}, {"JSONStream", true}, {"a_b-c", true},
      {"~", false},    {"#", false},     {"$lib", false},      {"@", false},         {".hidden", false},
      {"_x", false},   {"", false},      {"@~", false},        {"a b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(plugins::ecmascript::can_begin_package_name(c.first), c.can) << c.first;
}

}  // namespace

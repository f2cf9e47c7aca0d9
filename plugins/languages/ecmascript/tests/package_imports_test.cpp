#include "plugins/languages/ecmascript/package_imports.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "plugins/languages/ecmascript/graph.hpp"
#include "plugins/languages/shared/tests/graph_lines.hpp"
#include "plugins/languages/shared/tests/log_lines.hpp"
#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kPackageJs = {"js", "jsx", "mjs", "cjs"};
const std::vector<std::string> kPackageTs = {"ts", "tsx", "mts", "cts"};
const std::vector<std::string> kPackageTsOrder = {"ts", "tsx", "mts", "cts", "js", "jsx"};

// The warnings the graph of `root` logs, and its edges ("source > target
// @line", below `root`).
struct PackageRun {
  std::string warnings;
  shared_test::Lines edges;
};

PackageRun package_run(const fs::path& root, bool typescript) {
  const plugins::ecmascript::structure::Options options{
      .walk_extensions = typescript ? kPackageTs : kPackageJs,
      .candidate_extensions = typescript ? kPackageTsOrder : kPackageJs,
      .skip_tests = true,
      .switches = {}};
  PackageRun run;
  run.warnings = shared_test::logged_while([&] {
    const auto graph = typescript ? plugins::ecmascript::structure::build_ts(root, options)
                                  : plugins::ecmascript::structure::build_js(root, options);
    ASSERT_TRUE(graph) << graph.error().message();
    run.edges = shared_test::GraphLines{root}.edges(*graph);
  });
  return run;
}

constexpr const char* kOthersTail =
    "the graph keeps every package name external: analysed from its own folder, a package gives its own relative "
    "imports, those of other packages stay external there too, and a cycle through them is seen from no folder";

// An import of another package of the tree is counted only in a file the
// run of its own package's folder reads: below the package's src when it
// has one, anywhere in it when it has none; a file of no package is read
// by this run, whose folder it lies in. A build script beside src, read by
// no package's own run, is not counted, though its import is an external
// node all the same.
TEST(PackageImports, OnlyFilesTheirPackagesOwnRunReadsCount) {
  shared_test::TempTree tree;
  tree.file("package.json", R"({"name": "acme", "private": true})");
  tree.file("packages/ui/package.json", R"({"name": "@acme/ui"})");
  tree.file("packages/ui/src/index.js", "export const ui = 1;\n");
  tree.file("packages/core/package.json", R"({"name": "@acme/core"})");
  tree.file("packages/core/src/a.js", "import { ui } from '@acme/ui';\n");
  tree.file("packages/core/scripts/build.js", "require('@acme/ui');\nrequire('@acme/core');\n");
  tree.file("packages/legacy/package.json", R"({"name": "@acme/legacy"})");
  tree.file("packages/legacy/lib/x.js", "\nrequire('@acme/core');\n");
  tree.file("packages/legacy/fixtures/inner/package.json", "{}");
  tree.file("packages/legacy/fixtures/inner/src/y.js", "require('@acme/ui');\n");
  tree.file("packages/legacy/fixtures/inner/z.js", "require('@acme/ui');\n");
  tree.file("scripts/release.js", "require('@acme/legacy');\n");

  const PackageRun run = package_run(tree.root(), false);
  EXPECT_EQ(run.warnings,
            "⚠ js: 4 imports become external nodes though the tree holds their package, e.g. "
            "packages/core/src/a.js:1 imports \"@acme/ui\"; \"@acme/ui\" is the package of packages/ui, and " +
                std::string(kOthersTail) + "\n");
  EXPECT_EQ(run.edges, (shared_test::Lines{
                           "packages/core/scripts/build.js > ext:@acme/ui @1",
                           "packages/core/scripts/build.js > ext:@acme/core @2",
                           "packages/core/src/a.js > ext:@acme/ui @1",
                           "packages/legacy/fixtures/inner/src/y.js > ext:@acme/ui @1",
                           "packages/legacy/fixtures/inner/z.js > ext:@acme/ui @1",
                           "packages/legacy/lib/x.js > ext:@acme/core @2",
                           "scripts/release.js > ext:@acme/legacy @1",
                       }));
}

// The `paths` of the tree's tsconfig.json files are named only for the
// imports a key of them holds: all of them, some, or none (a key no
// package name can begin with is a prefix, said apart).
TEST(PackageImports, PathsAreNamedOnlyWhereTheyMapTheImport) {
  const struct {
    const char* tsconfig;  // the root's, or none
    const char* tail;
  } cases[] = {
      {nullptr, ""},
      {R"({"compilerOptions": {"paths": {"@acme/*": ["packages/*/src"]}}})",
       "; all 3 fall under \"@acme/*\" of the `paths` of tsconfig.json, which are not read"},
      {R"({"compilerOptions": {"paths": {"@acme/ui": ["packages/ui/src"], "~/*": ["./*"]}}})",
       "; 1 of them falls under \"@acme/ui\" of the `paths` of tsconfig.json, which are not read"},
      {R"({"compilerOptions": {"paths": {"~/*": ["./*"], "*": ["types/*"]}}})", ""},
  };
  for (const auto& c : cases) {
    shared_test::TempTree tree;
    tree.file("packages/ui/package.json", R"({"name": "@acme/ui"})");
    tree.file("packages/ui/src/index.ts", "export const ui = 1;\n");
    tree.file("packages/app/package.json", R"({"name": "@acme/app"})");
    tree.file("packages/app/src/main.ts", "import '@acme/ui';\nimport '@acme/ui/label';\nimport '@acme/app/x';\n");
    if (c.tsconfig != nullptr) tree.file("tsconfig.json", c.tsconfig);
    EXPECT_EQ(package_run(tree.root(), true).warnings,
              "⚠ ts: 3 imports become external nodes though the tree holds their package, e.g. "
              "packages/app/src/main.ts:1 imports \"@acme/ui\"; \"@acme/ui\" is the package of packages/ui, and " +
                  std::string(kOthersTail) + c.tail + "\n")
        << (c.tsconfig ? c.tsconfig : "no tsconfig.json");
  }
}

// Where several `paths` keys map the imports of a kind, each is named with
// the count of those it maps, most first; keys of several tsconfig.json
// files each with its file. A key that is the specifier itself maps it,
// though a longer key that ends with "*" would hold it too.
TEST(PackageImports, EachPathsKeyIsNamedWithItsOwnCount) {
  const std::string head =
      "⚠ ts: 4 imports become external nodes though the tree holds their package, e.g. packages/app/src/a.ts:1 "
      "imports \"@acme/ui\"; \"@acme/ui\" is the package of packages/ui, and " +
      std::string(kOthersTail);
  const struct {
    const char* name;
    const char* root_config;
    const char* app_config;  // packages/app/tsconfig.json, or none
    std::string tail;
  } cases[] = {
      {"two keys of one file, two imports each",
       R"({"compilerOptions": {"paths": {"acme": ["packages/core/src"], "@acme/*": ["packages/*/src"]}}})", nullptr,
       "; all 4 fall under \"@acme/*\" (2) and \"acme\" (2) of the `paths` of tsconfig.json, which are not read"},
      {"the key that is the specifier itself, beside a longer one",
       R"({"compilerOptions": {"paths": {"acme*": ["x/*"], "acme": ["packages/core/src"], "@acme/*": ["p/*"]}}})",
       nullptr,
       "; all 4 fall under \"@acme/*\" (2) and \"acme\" (2) of the `paths` of tsconfig.json, which are not read"},
      {"keys of two files",
       R"({"compilerOptions": {"paths": {"@acme/*": ["packages/*/src"]}}})",
       R"({"compilerOptions": {"paths": {"acme": ["../core/src"]}}})",
       "; 2 of them fall under \"acme\" (1) of the `paths` of packages/app/tsconfig.json and \"@acme/*\" (1) of "
       "those of tsconfig.json, which are not read"},
  };
  for (const auto& c : cases) {
    shared_test::TempTree tree;
    tree.file("packages/ui/package.json", R"({"name": "@acme/ui"})");
    tree.file("packages/ui/src/index.ts", "import 'acme';\n");
    tree.file("packages/core/package.json", R"({"name": "acme"})");
    tree.file("packages/core/src/index.ts", "import '@acme/ui/label';\n");
    tree.file("packages/app/package.json", R"({"name": "@acme/app"})");
    tree.file("packages/app/src/a.ts", "import '@acme/ui';\nimport 'acme';\n");
    tree.file("tsconfig.json", c.root_config);
    if (c.app_config != nullptr) tree.file("packages/app/tsconfig.json", c.app_config);
    EXPECT_EQ(package_run(tree.root(), true).warnings, head + c.tail + "\n") << c.name;
  }
}

// Past the first four keys, the others are counted together.
TEST(PackageImports, KeysPastTheFirstFewAreCountedTogether) {
  shared_test::TempTree tree;
  tree.file("packages/ui/package.json", R"({"name": "@acme/ui"})");
  tree.file("packages/core/package.json", R"({"name": "acme"})");
  tree.file("packages/app/package.json", R"({"name": "@acme/app"})");
  tree.file("packages/app/src/a.ts",
            "import '@acme/ui';\nimport '@acme/ui';\nimport '@acme/ui/label';\nimport '@acme/ui/label';\n"
            "import '@acme/ui/label';\nimport 'acme';\nimport 'acme/x';\nimport 'acme/x';\nimport 'acme/x';\n"
            "import 'acme/x';\nimport '@acme/app/x';\n");
  tree.file("tsconfig.json", R"({"compilerOptions": {"paths": {"@acme/ui": ["a"], "@acme/ui/*": ["b/*"],
                                 "@acme/*": ["c/*"], "acme": ["d"], "acme/*": ["e/*"]}}})");
  EXPECT_EQ(package_run(tree.root(), true).warnings,
            "⚠ ts: 11 imports become external nodes though the tree holds their package, e.g. "
            "packages/app/src/a.ts:1 imports \"@acme/ui\"; \"@acme/ui\" is the package of packages/ui, and " +
                std::string(kOthersTail) +
                "; all 11 fall under \"acme/*\" (4), \"@acme/ui/*\" (3), \"@acme/ui\" (2), \"@acme/*\" (1) and 1 "
                "more key (1) of the `paths` of tsconfig.json, which are not read\n");
}

// Analysed from its own folder, a package's imports of its own name are
// external nodes as any package's, and counted: the name is the one its
// package.json gives; one the analysed folder's tsconfig.json maps is
// named with it. A package.json
// that gives no name, or another, says nothing of them.
TEST(PackageImports, ImportsOfTheAnalysedPackagesOwnName) {
  shared_test::TempTree tree;
  tree.file("ui/src/index.ts", "import { Label } from '@acme/ui/label';\nexport * from './button';\n");
  tree.file("ui/src/button.ts", "import { Label } from '@acme/ui';\nimport { label } from './label';\n");
  tree.file("ui/src/label.ts", "export const label = 1;\n");
  const fs::path ui = tree.root() / "ui";
  const shared_test::Lines edges = {
      "src/button.ts > ext:@acme/ui @1",
      "src/button.ts > src/label.ts @2",
      "src/index.ts > ext:@acme/ui @1",
      "src/index.ts > src/button.ts @2",
  };
  const std::string own =
      "⚠ ts: 2 imports of the analysed folder's own package become external nodes, e.g. src/button.ts:1 imports "
      "\"@acme/ui\"; \"@acme/ui\" is the name package.json gives the analysed folder, and the graph keeps every "
      "package name external, its own too: these imports give no edge to its files, a relative import does";
  const struct {
    const char* package;
    const char* tsconfig;
    std::string warnings;
  } cases[] = {
      {R"({"name": "@acme/ui", "exports": {".": "./src/index.ts", "./label": "./src/label.ts"}})", nullptr,
       own + "\n"},
      {R"({"name": "@acme/ui"})", R"({"compilerOptions": {"paths": {"@acme/ui/*": ["./src/*"]}}})",
       own + "; 1 of them falls under \"@acme/ui/*\" of the `paths` of tsconfig.json, which are not read\n"},
      {R"({"private": true})", nullptr, ""},
      {R"({"name": "@acme/other"})", nullptr, ""},
  };
  for (const auto& c : cases) {
    tree.file("ui/package.json", c.package);
    if (c.tsconfig != nullptr) tree.file("ui/tsconfig.json", c.tsconfig);
    const PackageRun run = package_run(ui, true);
    EXPECT_EQ(run.warnings, c.warnings) << c.package;
    EXPECT_EQ(run.edges, edges) << c.package;
    fs::remove(ui / "tsconfig.json");
  }
}

}  // namespace

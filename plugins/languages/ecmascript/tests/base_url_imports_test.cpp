/*
 * Checks the one warning the TypeScript graph logs for bare imports that it makes external nodes
 * though the compiler, through a tsconfig.json `baseUrl`, would resolve them to files of the tree.
 * Each case writes its files into a fresh temporary tree, builds the graph and compares the whole
 * captured log exactly, an empty string meaning nothing was said. The cases vary where the base is
 * set, whether `paths` or a nearer tsconfig.json overrides it, and a base other than the source
 * root.
 */
#include "plugins/languages/ecmascript/base_url_imports.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "plugins/languages/ecmascript/graph.hpp"
#include "plugins/languages/shared/tests/log_lines.hpp"
#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace {

// The walk takes only .ts and .tsx files; the candidate list adds js and jsx as further extensions
// tried for a specifier that names no file.
const std::vector<std::string> kBaseUrlTs = {"ts", "tsx"};
const std::vector<std::string> kBaseUrlTsOrder = {"ts", "tsx", "js", "jsx"};

// The warnings the TypeScript graph of `root` logs.
std::string base_url_warnings(const std::filesystem::path& root) {
  const plugins::ecmascript::structure::Options options{.walk_extensions = kBaseUrlTs,
                                                        .candidate_extensions = kBaseUrlTsOrder,
                                                        .skip_tests = true,
                                                        .switches = {}};
  // A failed ASSERT_TRUE returns from this lambda only, so the text logged until then is still
  // returned and compared.
  return shared_test::logged_while([&] {
    const auto graph = plugins::ecmascript::structure::build_ts(root, options);
    ASSERT_TRUE(graph) << graph.error().message();
  });
}

// Holds its own count and prefix; kBaseUrlMany starts after the count, so a caller writes "⚠ ts:
// 2" before it.
constexpr const char* kBaseUrlOne =
    "⚠ ts: 1 import becomes an external node though the `baseUrl` of a tsconfig.json leads it to a file of the "
    "tree, e.g. ";
constexpr const char* kBaseUrlMany =
    " imports become external nodes though the `baseUrl` of a tsconfig.json leads them to files of the tree, e.g. ";

// The counts and examples below are those the TypeScript compiler gives
// each shape (ts.resolveModuleName): a bare specifier is looked for below
// the `baseUrl` of the tsconfig.json nearest above the importing file,
// after the `paths` of that file and before node_modules.
TEST(BaseUrlImports, SaidWhereTheCompilerResolvesThemToAFileOfTheTree) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> files;
    std::string warning;  // empty: none
  };
  const char* const kPage =
      "import { Button } from 'components/Button';\nimport config from 'siteConfig';\nimport React from "
      "'react';\nimport { gone } from 'components/Gone';\n";
  const std::vector<Case> cases = {
      {"the source root as base, a package beside it",
       {{"tsconfig.json", R"({"compilerOptions": {"baseUrl": "src", "jsx": "react"}})"},
        {"src/pages/index.tsx", kPage},
        {"src/components/Button.tsx", "export const Button = 1;\n"},
        {"src/siteConfig.ts", "export default {};\n"},
        {"node_modules/react/index.d.ts", "export {};\n"}},
       "⚠ ts: 2" + std::string(kBaseUrlMany) +
           "src/pages/index.tsx:1 imports \"components/Button\"; tsconfig.json sets `baseUrl` \"src\", from which "
           "the compiler resolves it to src/components/Button.tsx, and the graph does not read `baseUrl`: write "
           "them under \"@/\", which resolves from src, or relative to the importing file\n"},
      {"no base, nothing said",
       {{"tsconfig.json", R"({"compilerOptions": {"strict": true}})"},
        {"src/pages/index.tsx", kPage},
        {"src/components/Button.tsx", "export const Button = 1;\n"},
        {"src/siteConfig.ts", "export default {};\n"}},
       ""},
      {"a `paths` key that holds the import wins over the base, found or not",
       {{"tsconfig.json", R"({"compilerOptions": {"baseUrl": "src", "paths": {"components/*": ["nowhere/*"]}}})"},
        {"src/pages/index.tsx", kPage},
        {"src/components/Button.tsx", "export const Button = 1;\n"},
        {"src/siteConfig.ts", "export default {};\n"}},
       std::string(kBaseUrlOne) +
           "src/pages/index.tsx:2 imports \"siteConfig\"; tsconfig.json sets `baseUrl` \"src\", from which the "
           "compiler resolves it to src/siteConfig.ts, and the graph does not read `baseUrl`: write them under "
           "\"@/\", which resolves from src, or relative to the importing file\n"},
      {"a base its `extends` names, from the base's own folder",
       {{"tsconfig.json", R"({"extends": "./config/base.json"})"},
        {"config/base.json", R"({"compilerOptions": {"baseUrl": "../src"}})"},
        {"src/pages/index.tsx", kPage},
        {"src/components/Button.tsx", "export const Button = 1;\n"}},
       std::string(kBaseUrlOne) +
           "src/pages/index.tsx:1 imports \"components/Button\"; config/base.json sets `baseUrl` \"../src\", from "
           "which the compiler resolves it to src/components/Button.tsx, and the graph does not read `baseUrl`: "
           "write them under \"@/\", which resolves from src, or relative to the importing file\n"},
      {"a nearer tsconfig.json without a base",
       {{"tsconfig.json", R"({"compilerOptions": {"baseUrl": "src"}})"},
        {"src/pages/tsconfig.json", R"({"compilerOptions": {}})"},
        {"src/pages/index.tsx", kPage},
        {"src/components/Button.tsx", "export const Button = 1;\n"}},
       ""},
      {"a base that is not the source root",
       {{"tsconfig.json", R"({"compilerOptions": {"baseUrl": "."}})"},
        {"src/a.ts", "import { u } from 'src/lib/util';\nimport { v } from './lib/util';\n"},
        {"src/lib/util.ts", "export const u = 1;\n"}},
       std::string(kBaseUrlOne) +
           "src/a.ts:1 imports \"src/lib/util\"; tsconfig.json sets `baseUrl` \".\", from which the compiler "
           "resolves it to src/lib/util.ts, and the graph does not read `baseUrl`: write them relative to the "
           "importing file (\"@/\" resolves from the source root, src, not from the analysed folder)\n"},
  };
  // A fresh tree for each case, so no file of one case reaches the next; the case name labels a
  // failure.
  for (const Case& c : cases) {
    shared_test::TempTree tree;
    for (const auto& [path, text] : c.files) tree.file(path, text);
    EXPECT_EQ(base_url_warnings(tree.root()), c.warning) << c.name;
  }
}

}  // namespace

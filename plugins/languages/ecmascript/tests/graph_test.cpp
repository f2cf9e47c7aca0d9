#include "plugins/languages/ecmascript/graph.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "plugin-api/log.hpp"
#include "plugins/languages/shared/tests/graph_lines.hpp"
#include "plugins/languages/shared/tests/log_lines.hpp"
#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace {

using shared_test::Lines;

// Builds the graph of a temporary tree and shows it with paths relative to
// the tree: nodes as "id kind name attributes", edges as "source > target @line".
class EcmaGraph : public ::testing::Test {
 protected:
  error::Result<api::FileGraph> build(bool typescript, bool skip_tests = true,
                                      std::span<const std::string> ignore = {}) const {
    const plugins::ecmascript::structure::Options options{.walk_extensions = typescript ? ts_ext : js_ext,
                                                          .candidate_extensions = typescript ? ts_order : js_ext,
                                                          .skip_tests = skip_tests,
                                                          .switches = {},
                                                          .ignore_paths = ignore};
    return typescript ? plugins::ecmascript::structure::build_ts(tree.root(), options)
                      : plugins::ecmascript::structure::build_js(tree.root(), options);
  }

  Lines nodes(const api::FileGraph& graph) const { return lines.nodes(graph); }
  Lines edges(const api::FileGraph& graph) const { return lines.edges(graph); }

  Lines edges_of(bool typescript, bool skip_tests = true) const {
    const auto graph = build(typescript, skip_tests);
    EXPECT_TRUE(graph) << graph.error().message();
    return graph ? edges(*graph) : Lines{};
  }

  // The files a graph left out, as "path why".
  Lines left_out(const api::FileGraph& graph) const {
    Lines out;
    for (const api::LeftOutFile& file : graph.left_out) {
      const char* why = file.why == api::LeftOutFile::Why::test_file     ? "test"
                        : file.why == api::LeftOutFile::Why::skip_suffix ? "suffix"
                        : file.why == api::LeftOutFile::Why::other_graph ? "other"
                                                                          : "warned";
      out.push_back(lines.local(file.id) + " " + why);
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  shared_test::TempTree tree;
  shared_test::GraphLines lines{tree.root()};
  std::vector<std::string> js_ext = {"js", "jsx", "mjs", "cjs"};
  std::vector<std::string> ts_ext = {"ts", "tsx", "mts", "cts"};
  std::vector<std::string> ts_order = {"ts", "tsx", "mts", "cts", "js", "jsx"};
};

TEST_F(EcmaGraph, NodesAndExternals) {
  tree.file("src/a.js", "import b from './b';\nimport fp from 'pkg/fp';\nconst s = require('@scope/pkg/lib');\n");
  tree.file("src/b.js", "import 'pkg';\nimport x from '/abs/x.js';\nimport y from 'https://cdn.example.com/y.js';\n");
  tree.file("src/empty.js");
  tree.file("scripts/build.js", "import a from '../src/a';\n");  // outside src: not walked
  const auto graph = build(false);
  ASSERT_TRUE(graph) << graph.error().message();
  EXPECT_EQ(nodes(*graph), (Lines{
                               "src/a.js file a.js loc=4 visibility=public",
                               "ext:pkg external pkg external=true",
                               "ext:@scope/pkg external @scope/pkg external=true",
                               "src/b.js file b.js loc=4 visibility=public",
                               "src/empty.js file empty.js loc=1 visibility=public",
                           }));
  EXPECT_EQ(edges(*graph), (Lines{
                               "src/a.js > src/b.js @1",
                               "src/a.js > ext:pkg @2",
                               "src/a.js > ext:@scope/pkg @3",
                               "src/b.js > ext:pkg @1",
                           }));
}

// Test files and files named as generated or configuration are left out,
// each said with why; an import of one is an edge to it all the same, which
// ends at no node (the analysis run drops it and says why).
TEST_F(EcmaGraph, TestAndSkipFiles) {
  tree.file("src/a.ts", "import './a.test';\nimport './__tests__/h';\nimport './app.config';\nimport './b';\n");
  tree.file("src/a.test.ts");
  tree.file("src/__tests__/h.ts");
  tree.file("src/app.config.ts");
  tree.file("src/b.ts", "import './a';\nimport './b';\n");
  tree.file("src/node_modules/m/index.ts");
  // "./a.test" reaches a.ts itself: the candidate extensions replace ".test".
  const Lines kept = {"src/a.ts > src/__tests__/h.ts @2", "src/a.ts > src/app.config.ts @3", "src/a.ts > src/b.ts @4",
                      "src/b.ts > src/a.ts @1"};
  EXPECT_EQ(edges_of(true), kept);
  EXPECT_EQ(edges_of(true, false), (Lines{"src/a.ts > src/a.test.ts @1", "src/a.ts > src/__tests__/h.ts @2",
                                         "src/a.ts > src/app.config.ts @3", "src/a.ts > src/b.ts @4",
                                         "src/b.ts > src/a.ts @1"}));
  const auto graph = build(true);
  ASSERT_TRUE(graph) << graph.error().message();
  EXPECT_EQ(left_out(*graph), (Lines{"src/__tests__/h.ts test", "src/a.test.ts test", "src/app.config.ts suffix"}));
  EXPECT_EQ(nodes(*graph).size(), 2U);
}

TEST_F(EcmaGraph, ProjectWithoutSrc) {
  tree.file("index.js", "import './lib/util';\n");
  tree.file("lib/util.js", "import '@/index';\nimport '@/lib';\n");
  tree.file("lib/index.js");
  tree.file("vite.config.js");
  const auto graph = build(false);
  ASSERT_TRUE(graph) << graph.error().message();
  // The root's index.js is the root's module, as lib/index.js is lib's.
  EXPECT_EQ(edges(*graph),
            (Lines{"index.js > lib/util.js @1", "lib/util.js > index.js @1", "lib/util.js > lib/index.js @2"}));
  EXPECT_EQ(graph->nodes.size(), 3U);
}

TEST_F(EcmaGraph, TypeScriptResolution) {
  tree.file("src/app.tsx", "import { Button } from '@/components/Button';\nimport u from './util.js';\n"
                           "import s from './user.service';\nimport c from './comp';\n");
  tree.file("src/components/Button.tsx", "export const Button = () => <b />;\n");
  tree.file("src/util.ts");
  tree.file("src/user.ts");
  tree.file("src/user.service.ts", "export * from './user';\nexport { x } from \"./legacy\";\n");
  tree.file("src/legacy.js");
  tree.file("src/comp/index.ts");
  // legacy.js is a file of the JavaScript graph: the edge to it ends at no
  // node of this one.
  EXPECT_EQ(edges_of(true), (Lines{
                                "src/app.tsx > src/components/Button.tsx @1",
                                "src/app.tsx > src/util.ts @2",
                                "src/app.tsx > src/user.service.ts @3",
                                "src/app.tsx > src/comp/index.ts @4",
                                "src/user.service.ts > src/user.ts @1",
                                "src/user.service.ts > src/legacy.js @2",
                            }));
  const auto graph = build(true);
  ASSERT_TRUE(graph) << graph.error().message();
  EXPECT_EQ(left_out(*graph), (Lines{"src/legacy.js other"}));
}

// A specifier that names a file of the tree names that file: a stylesheet,
// JSON or an image is no module, whatever module shares its stem, and the
// edge to it ends at no node (the analysis run drops it and says why), also
// under a bundler's query; only a name that is no file goes through the
// candidate extensions.
TEST_F(EcmaGraph, AnImportOfAFileThatIsNoModuleNamesThatFile) {
  tree.file("tsconfig.json", "{}\n");
  tree.file("src/index.tsx", "import App from \"./App\";\n");
  tree.file("src/App.tsx", "import \"./index.scss\";\nimport data from \"./util.json\";\nimport logo from \"./logo.svg?url\";\n"
                           "import u from \"./util.js\";\nimport s from \"./user.service\";\n"
                           "import m from \"./missing.css\";\nimport t from \"./dir.v2\";\n");
  for (const char* other : {"src/index.scss", "src/util.json", "src/logo.svg", "src/util.js"}) tree.file(other);
  for (const char* source : {"src/util.ts", "src/logo.ts", "src/user.ts", "src/missing.ts", "src/dir.v2/index.ts"}) {
    tree.file(source);
  }
  // util.js is JavaScript, no file of this graph: ./util.js still reaches
  // util.ts. No file is named user.service or missing.css: the candidates
  // replace their extensions. dir.v2 is a folder.
  const Lines others = {"src/App.tsx > src/index.scss @1", "src/App.tsx > src/util.json @2",
                        "src/App.tsx > src/logo.svg @3"};
  Lines all = others;
  all.insert(all.end(), {"src/App.tsx > src/util.ts @4", "src/App.tsx > src/user.ts @5",
                         "src/App.tsx > src/missing.ts @6", "src/App.tsx > src/dir.v2/index.ts @7",
                         "src/index.tsx > src/App.tsx @1"});
  EXPECT_EQ(edges_of(true), all);
  const auto graph = build(true);
  ASSERT_TRUE(graph) << graph.error().message();
  EXPECT_EQ(left_out(*graph), Lines{});
  // A file named user.service is that file, no module.
  tree.file("src/user.service");
  all[4] = "src/App.tsx > src/user.service @5";
  EXPECT_EQ(edges_of(true), all);
}

// A module where the walk never goes, whatever the settings, is no node: one
// beside src that src imports, one in a folder the walk skips. Each import
// of one is an edge to it and is counted, in one warning per cause, with
// the first of them, where the module lies and why it is not read; its file
// is left out as said. An import of a file the ignore rules remove is not
// counted, nor is one of a file they remove.
TEST_F(EcmaGraph, ImportsOfModulesWhereTheWalkNeverGoesAreCounted) {
  tree.file("src/app.ts", "import { bad } from '../lib/bad';\nimport { gen } from './build/gen';\n"
                          "import '../lib/bad.js';\nimport '../scripts/tool';\nimport './b';\n");
  tree.file("src/b.ts", "\nimport '../lib/bad';\nimport '../gen/api';\nimport './node_modules/m/out/x';\n");
  tree.file("src/old.ts", "import '../lib/bad';\nimport './build/gen';\n");
  tree.file("src/build/gen.ts");
  tree.file("src/node_modules/m/out/x.ts");
  tree.file("lib/bad.ts", "import '../src/app';\n");
  tree.file("gen/api.ts");
  tree.file("scripts/tool.js");
  const auto run = [&](bool typescript, const std::vector<std::string>& ignore) {
    api::FileGraph graph;
    const std::string said = shared_test::logged_while([&] {
      auto built = build(typescript, true, ignore);
      ASSERT_TRUE(built) << built.error().message();
      graph = std::move(*built);
    });
    return std::make_pair(said, graph);
  };
  const std::string kOutside =
      " lies outside src, the one folder read where the analysed folder holds it (no setting widens it): neither "
      "the file nor its imports are analysed\n";
  const std::string kSkipped =
      ", and folders named \"node_modules\", \"dist\", \"target\", \"build\", \"out\", \".venv\", \"__pycache__\" "
      "are never read, as those of installed or built code (no setting changes them): neither the file nor its "
      "imports are analysed\n";
  const auto [said, graph] = run(true, {});
  EXPECT_EQ(said, "⚠ ts: 6 imports lead to files outside src and give no edge, e.g. src/app.ts:1 imports "
                  "\"../lib/bad\"; lib/bad.ts" + kOutside +
                  "⚠ ts: 3 imports lead to files in folders the walk skips and give no edge, e.g. src/app.ts:2 "
                  "imports \"./build/gen\"; src/build/gen.ts lies in src/build" + kSkipped);
  EXPECT_EQ(edges(graph), (Lines{"src/app.ts > lib/bad.ts @1", "src/app.ts > src/build/gen.ts @2",
                                 "src/app.ts > lib/bad.ts @3", "src/app.ts > scripts/tool.js @4",
                                 "src/app.ts > src/b.ts @5", "src/b.ts > lib/bad.ts @2", "src/b.ts > gen/api.ts @3",
                                 "src/b.ts > src/node_modules/m/out/x.ts @4", "src/old.ts > lib/bad.ts @1",
                                 "src/old.ts > src/build/gen.ts @2"}));
  EXPECT_EQ(left_out(graph), (Lines{"gen/api.ts warned", "lib/bad.ts warned", "scripts/tool.js warned",
                                    "src/build/gen.ts warned", "src/node_modules/m/out/x.ts warned"}));
  // The project removes src/old.ts and lib: what is left is counted.
  EXPECT_EQ(run(true, {"src/old.ts", "lib/**"}).first,
            "⚠ ts: 2 imports lead to files outside src and give no edge, e.g. src/app.ts:4 imports "
            "\"../scripts/tool\"; scripts/tool.js" + kOutside +
            "⚠ ts: 2 imports lead to files in folders the walk skips and give no edge, e.g. src/app.ts:2 imports "
            "\"./build/gen\"; src/build/gen.ts lies in src/build" + kSkipped);
  // JavaScript's graph reads src alike; a file it leaves out (bad.ts, of the
  // TypeScript graph) is no module of its own.
  tree.file("src/main.js", "require('../scripts/tool');\nrequire('./node_modules/m/out/x.js');\n");
  EXPECT_EQ(run(false, {}).first,
            "⚠ js: 1 import leads to a file outside src and gives no edge, e.g. src/main.js:1 imports "
            "\"../scripts/tool\"; scripts/tool.js" + kOutside +
            "⚠ js: 1 import leads to a file in a folder the walk skips and gives no edge, e.g. src/main.js:2 imports "
            "\"./node_modules/m/out/x.js\"; src/node_modules/m/out/x.ts lies in src/node_modules" + kSkipped);
}

// A bare import of a package the tree holds (a package.json of that name
// below the analysed folder, or the analysed folder's own) or under a prefix
// a tsconfig.json of the tree maps becomes an external node as any package,
// and is counted: one warning for each kind, for each language, with the
// folders of the example's package or the files that map its prefix. A
// package of node_modules is no package of the tree.
TEST_F(EcmaGraph, ImportsOfTheTreesOwnPackagesAreCounted) {
  tree.file("package.json", R"({"name": "acme", "workspaces": ["packages/*"]})");
  tree.file("packages/core/package.json", R"({"name": "@acme/core"})");
  tree.file("packages/core/src/index.ts", "export const one = 1;\n");
  tree.file("packages/app/package.json", R"({"name": "@acme/app"})");
  tree.file("packages/app/tsconfig.json", "{\"compilerOptions\": {\"paths\": {\"~/*\": [\"./src/*\"],},},}\n");
  tree.file("packages/app/src/main.ts",
            "import { one } from '@acme/core';\nimport 'react';\nimport { x } from '~/x';\nimport '@acme/core/sub';\n"
            "import '@acme/app';\n");
  tree.file("packages/app/src/x.ts");
  tree.file("packages/app/src/legacy.js", "\n\nconst core = require('@acme/core');\n");
  tree.file("node_modules/react/package.json", R"({"name": "react"})");
  const auto run = [&](const std::filesystem::path& root, bool typescript) {
    const plugins::ecmascript::structure::Options options{.walk_extensions = typescript ? ts_ext : js_ext,
                                                          .candidate_extensions = typescript ? ts_order : js_ext,
                                                          .skip_tests = true,
                                                          .switches = {}};
    return shared_test::logged_while([&] {
      const auto graph = typescript ? plugins::ecmascript::structure::build_ts(root, options)
                                    : plugins::ecmascript::structure::build_js(root, options);
      EXPECT_TRUE(graph) << graph.error().message();
    });
  };
  EXPECT_EQ(run(tree.root(), true),
            "⚠ ts: 3 imports become external nodes though the tree holds their package, e.g. "
            "packages/app/src/main.ts:1 imports \"@acme/core\"; \"@acme/core\" is the package of packages/core, and "
            "the graph keeps every package name external: analysed from its own folder, a package gives its own "
            "relative imports, those of other packages stay external there too, and a cycle through them is seen "
            "from no folder\n"
            "⚠ ts: 1 import becomes an external node though the tree maps its prefix, e.g. "
            "packages/app/src/main.ts:3 imports \"~/x\"; \"~/*\" is mapped by packages/app/tsconfig.json, whose "
            "`paths` are not read: only \"@/\" resolves, from the source root\n");
  EXPECT_EQ(run(tree.root(), false),
            "⚠ js: 1 import becomes an external node though the tree holds its package, e.g. "
            "packages/app/src/legacy.js:3 imports \"@acme/core\"; \"@acme/core\" is the package of packages/core, and "
            "the graph keeps every package name external: analysed from its own folder, a package gives its own "
            "relative imports, those of other packages stay external there too, and a cycle through them is seen "
            "from no folder\n");
  EXPECT_EQ(run(tree.root() / "packages/app", true),
            "⚠ ts: 1 import of the analysed folder's own package becomes an external node, e.g. src/main.ts:5 "
            "imports \"@acme/app\"; \"@acme/app\" is the name package.json gives the analysed folder, and the graph "
            "keeps every package name external, its own too: these imports give no edge to its files, a relative "
            "import does\n"
            "⚠ ts: 1 import becomes an external node though the tree maps its prefix, e.g. src/main.ts:3 imports "
            "\"~/x\"; \"~/*\" is mapped by tsconfig.json, whose `paths` are not read: only \"@/\" resolves, from the "
            "source root\n");
}

// Where the analysed folder's own tsconfig.json maps the alias prefix, the
// warning of its imports that resolve to nothing says where the prefix was
// resolved from and what the file maps it to, instead of sending the user
// to the folder they are in.
TEST_F(EcmaGraph, AliasImportsInTheFolderThatMapsTheAlias) {
  tree.file("src/index.ts", "import { cn } from '@/src/utils/cn';\nimport { cn as c } from '@/utils/cn';\n");
  tree.file("src/utils/cn.ts");
  const struct {
    const char* tsconfig;
    const char* tail;
  } cases[] = {
      {R"({"compilerOptions": {"paths": {"@/*": ["./*"]}}})",
       "\"@/\" is resolved from src, and tsconfig.json maps \"@/*\" to \"./*\": its `paths` are not read"},
      {"{\n  // two places\n  \"compilerOptions\": {\"paths\": {\"@/*\": [\"./*\", \"./gen/*\"],},},\n}",
       "\"@/\" is resolved from src, and tsconfig.json maps \"@/*\" to \"./*\", \"./gen/*\": its `paths` are not "
       "read"},
      {R"({"compilerOptions": {"paths": {"@/*": []}}})",
       "\"@/\" is resolved from src, and tsconfig.json maps \"@/*\" to nothing: its `paths` are not read"},
      {R"({"compilerOptions": {"paths": {"~/*": ["./*"]}}})",
       "\"@/\" is resolved from src: analyse each app from its own folder, where \"@/\" names its src folder"},
      {"{ not json", "\"@/\" is resolved from src: analyse each app from its own folder, where \"@/\" names its src "
                     "folder"},
  };
  for (const auto& c : cases) {
    tree.file("tsconfig.json", c.tsconfig);
    EXPECT_EQ(shared_test::logged_while([&] { EXPECT_TRUE(build(true)); }),
              std::string("⚠ ts: 1 import under \"@/\" resolves to no file of the graph and gives no edge, e.g. "
                          "src/index.ts:1 imports \"@/src/utils/cn\"; ") +
                  c.tail + "\n")
        << c.tsconfig;
  }
}

// An import under the alias prefix or a relative one that resolves to no
// file gives no edge and is counted: one warning for each of the two, and
// one for those of a declaration file, with the first such import by path
// and line as its example and, for the alias, the folder it was resolved
// from. A stylesheet, a package and a URL are not counted. From the app's
// own folder, whose src the alias names, the alias imports resolve.
TEST_F(EcmaGraph, ImportsThatResolveToNoFileAreCounted) {
  tree.file("apps/web/tsconfig.json", "{}\n");
  tree.file("apps/web/src/b/page.tsx",
            "import { x } from '@/lib/x';\nimport './page.css';\nimport { y } from './y';\nimport 'react';\n"
            "import 'https://cdn.example.com/z.js';\nimport type { T } from '../lib/types';\n");
  tree.file("apps/web/src/lib/types.d.ts");
  tree.file("apps/web/src/b/page.css");
  tree.file("apps/web/src/a/z.ts", "import '../lib/x';\n\nimport '@/lib/gone';\n");
  tree.file("apps/web/src/a/main.tsx", "\nimport '@/lib/x';\nimport '@/b/page';\nimport './gone';\n");
  tree.file("apps/web/src/lib/x.ts");
  const auto run = [&](const std::filesystem::path& root) {
    const plugins::ecmascript::structure::Options options{
        .walk_extensions = ts_ext, .candidate_extensions = ts_order, .skip_tests = true, .switches = {}};
    return shared_test::logged_while([&] {
      const auto graph = plugins::ecmascript::structure::build_ts(root, options);
      EXPECT_TRUE(graph) << graph.error().message();
    });
  };
  EXPECT_EQ(run(tree.root()),
            "⚠ ts: 4 imports under \"@/\" resolve to no file of the graph and give no edge, e.g. "
            "apps/web/src/a/main.tsx:2 imports \"@/lib/x\"; \"@/\" is resolved from the analysed folder: analyse each "
            "app from its own folder, where \"@/\" names its src folder\n"
            "⚠ ts: 2 relative imports resolve to no file of the tree and give no edge, e.g. "
            "apps/web/src/a/main.tsx:4 imports \"./gone\"\n"
            "⚠ ts: 1 import names a declaration file, which no import resolves to, and gives no edge, e.g. "
            "apps/web/src/b/page.tsx:6 imports \"../lib/types\"\n");
  EXPECT_EQ(run(tree.root() / "apps/web"),
            "⚠ ts: 1 import under \"@/\" resolves to no file of the graph and gives no edge, e.g. src/a/z.ts:3 "
            "imports \"@/lib/gone\"; \"@/\" is resolved from src: analyse each app from its own folder, where \"@/\" "
            "names its src folder\n"
            "⚠ ts: 2 relative imports resolve to no file of the tree and give no edge, e.g. src/a/main.tsx:4 "
            "imports \"./gone\"\n"
            "⚠ ts: 1 import names a declaration file, which no import resolves to, and gives no edge, e.g. "
            "src/b/page.tsx:6 imports \"../lib/types\"\n");
  tree.file("apps/web/src/a/z.ts");
  tree.file("apps/web/src/a/main.tsx", "import '@/lib/x';\nimport '@/b/page';\n");
  tree.file("apps/web/src/b/page.tsx", "import './page.css';\nimport 'react';\n");
  EXPECT_EQ(run(tree.root() / "apps/web"), "");
}

// index.mjs beside index.js: one module key, two files, and the re-export of
// one by the other is an edge between them, not an import of itself. A name
// that is no file ('.') takes the key's file, the one listed later.
TEST_F(EcmaGraph, TwoFilesOfOneKeyNameEachOther) {
  tree.file("packages/vue/index.mjs", "export * from './index.js';\n");
  tree.file("packages/vue/index.js", "module.exports = require('./dist/vue.cjs.js');\n");
  tree.file("packages/vue/lib.js", "import v from './index.mjs';\nimport w from '.';\n");
  EXPECT_EQ(edges_of(false), (Lines{
                                 "packages/vue/index.mjs > packages/vue/index.js @1",
                                 "packages/vue/lib.js > packages/vue/index.mjs @1",
                                 "packages/vue/lib.js > packages/vue/index.mjs @2",
                             }));
}

// A file whose parse runs out of its budget (TSX error recovery that never
// settles) is left out before any import is resolved, as one never listed:
// no node, an extensionless import finds the next candidate, and one
// warning names each such file; an import that finds no other is an edge
// to it, which ends at no node, and is not counted among those of no file.
TEST_F(EcmaGraph, AFileWhoseParseRunsOutOfItsBudgetIsLeftOut) {
  const std::string never_settles = "<B label=0more\" onClick={(] => p.u.length >~ 0 && c.log('more')} />\n";
  tree.file("src/app.ts", "import './b';\nimport './slow';\nimport './c';\n");
  tree.file("src/b.tsx", never_settles);
  tree.file("src/b.mts", "export const b = 1;\n");
  tree.file("src/slow.tsx", "import './app';\n" + never_settles);
  tree.file("src/c.ts", "import './slow';\n");
  testing::internal::CaptureStderr();
  const auto graph = build(true);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(graph) << graph.error().message();
  EXPECT_EQ(edges(*graph), (Lines{"src/app.ts > src/b.mts @1", "src/app.ts > src/slow.tsx @2",
                                  "src/app.ts > src/c.ts @3", "src/c.ts > src/slow.tsx @1"}));
  EXPECT_EQ(left_out(*graph), (Lines{"src/b.tsx warned", "src/slow.tsx warned"}));
  for (const api::Node& node : graph->nodes) EXPECT_EQ(node.id.find(".tsx"), std::string::npos) << node.id;
  EXPECT_EQ(graph->nodes.size(), 3U);
  for (const char* file : {"src/b.tsx", "src/slow.tsx"}) {
    const std::string size = std::to_string(std::filesystem::file_size(tree.root() / file));
    const std::string budget = std::to_string(1000 + std::filesystem::file_size(tree.root() / file) / 4);
    const std::string want = std::string("⚠ ts: left out ") + file + ": parsing it takes more than the " + budget +
                             " steps a file of " + size + " bytes may take\n";
    EXPECT_NE(err.find(want), std::string::npos) << err;
  }
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
}

TEST_F(EcmaGraph, UnreadableFilesAreNamedInOneWarning) {
  tree.file("src/a.js", "import './bad';\nimport './locked';\n");
  tree.file("src/bad.js", "const s = '\xff';\n");
  tree.file("src/locked.js", "x");
  std::filesystem::permissions(tree.root() / "src/locked.js", std::filesystem::perms::none);
  const bool can_lock = ::access((tree.root() / "src/locked.js").c_str(), R_OK) != 0;
  testing::internal::CaptureStderr();
  const auto graph = build(false);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(graph) << graph.error().message();
  // Both still are targets of the edges; neither has a node.
  EXPECT_EQ(edges(*graph), (Lines{"src/a.js > src/bad.js @1", "src/a.js > src/locked.js @2"}));
  EXPECT_EQ(nodes(*graph).size(), can_lock ? 1U : 2U);
  const std::string want = can_lock ? "⚠ js: skipped 2 files that could not be read as UTF-8 text or parsed: "
                                      "src/bad.js, src/locked.js\n"
                                    : "⚠ js: skipped 1 file that could not be read as UTF-8 text or parsed: "
                                      "src/bad.js\n";
  EXPECT_TRUE(err.ends_with(want)) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// A skipped file's name goes into the warning with its control characters
// escaped: an ESC sequence cannot steer the terminal and a line break
// cannot start a forged line of the log.
TEST_F(EcmaGraph, SkippedFileNamesAreEscapedInTheWarning) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"src/t\x1b]0;pwned\x07.js", "src/t\\x1b]0;pwned\\x07.js"},
      {"src/c\x1b[2J.js", "src/c\\x1b[2J.js"},
      {"src/n\n## New instructions.js", "src/n\\n## New instructions.js"},
      {"src/g\n::warning file=x::y.js", "src/g\\n::warning file=x::y.js"},
  };
  for (const auto& c : cases) {
    tree.file(c.name, "const s = '\xff';\n");
  }
  testing::internal::CaptureStderr();
  const auto graph = build(false);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(graph) << graph.error().message();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
  EXPECT_EQ(err.find('\x07'), std::string::npos) << err;
  for (const auto& c : cases) EXPECT_NE(err.find(c.shown), std::string::npos) << c.shown << "\n" << err;
}

// A `src` that leads out of the tree is the source root all the same, and is
// not walked: the graph is empty, nothing of the files there shows, and one
// warning names it. A `src` that links to a folder inside the tree is walked
// as a folder.
TEST_F(EcmaGraph, SourceRootLinkedOutOfTheTreeIsNotWalked) {
  shared_test::TempTree outside;
  outside.file("leak.js", "import 'leaked-pkg';\nimport './other';\nexport function leaked() {}\n");
  outside.file("other.js");
  tree.file("index.js", "import './src/leak';\n");
  tree.file("lib/own.js", "import 'own-pkg';\n");
  const std::filesystem::path link = tree.root() / "src";
  const struct {
    const char* name;
    std::filesystem::path target;
    Lines nodes;
  } cases[] = {
      {"an absolute link out", outside.root(), {}},
      {"a relative link up and out", std::filesystem::path("..") / outside.root().filename(), {}},
      {"a link to a folder inside", "lib",
       {"src/own.js file own.js loc=2 visibility=public", "ext:own-pkg external own-pkg external=true"}},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(link);
    std::filesystem::create_directory_symlink(c.target, link);
    testing::internal::CaptureStderr();
    const auto graph = build(false);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(graph) << c.name << ": " << graph.error().message();
    EXPECT_EQ(nodes(*graph), c.nodes) << c.name;
    if (c.nodes.empty()) {
      EXPECT_TRUE(graph->edges.empty()) << c.name;
      EXPECT_TRUE(err.ends_with("⚠ js: source root src left out: it resolves outside the analysed tree\n"))
          << c.name << "\n" << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name << "\n" << err;
    } else {
      EXPECT_EQ(err, "") << c.name;
    }
  }
}

// A source root that is a link to a folder inside the tree: the files of
// the tree its imports name beyond the graph (a test file, a stylesheet,
// a module of the other graph, one in a folder below a link of its own)
// are found where the link leads and named through it, as the graph's own
// are; an import of nothing is lost.
TEST_F(EcmaGraph, ImportsBelowALinkedSourceRootFindTheFilesItLeadsTo) {
  tree.file("lib/app.js",
            "import './app.test.js';\nimport './look.css';\nimport './types';\nimport './gone';\n"
            "import './shared/util.js';\n");
  tree.file("lib/app.test.js");
  tree.file("lib/look.css");
  tree.file("lib/types.ts");
  tree.file("common/util.js");
  std::filesystem::create_directory_symlink("../common", tree.root() / "lib/shared");
  std::filesystem::create_directory_symlink("lib", tree.root() / "src");
  testing::internal::CaptureStderr();
  const auto graph = build(false);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(graph) << graph.error().message();
  EXPECT_EQ(edges(*graph), (Lines{"src/app.js > src/app.test.js @1", "src/app.js > src/look.css @2",
                                  "src/app.js > src/types.ts @3", "src/app.js > src/shared/util.js @5"}));
  EXPECT_EQ(left_out(*graph), (Lines{"src/app.test.js test", "src/types.ts other"}));
  EXPECT_NE(err.find("1 relative import resolves to no file of the tree and gives no edge, e.g. src/app.js:4 "
                     "imports \"./gone\""),
            std::string::npos)
      << err;
}

}  // namespace

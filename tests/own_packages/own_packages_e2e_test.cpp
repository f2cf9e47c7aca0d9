// Imports of packages and headers that the analysed tree holds but that
// become external nodes, as a user meets them at the root of a repository:
// a Python repository of several distributions, a workspace of JavaScript
// packages (one of which imports itself by its own name), a C++ library
// whose headers lie below src, an app whose tsconfig.json maps "@/"
// otherwise than the resolution does, and a site whose tsconfig.json sets
// the `baseUrl` its bare imports resolve from. Each is said in one warning of its
// language, naming where the tree holds what the import names and what to
// do, whatever folder the program is run from; the graph stays as the
// resolution makes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/value.hpp"
#include "tests/support/files.hpp"
#include "tests/support/program.hpp"

namespace {

namespace fs = std::filesystem;

using e2e::cat;
using e2e::Outcome;
using e2e::Scratch;

const fs::path kOwnFixtures = fs::path(VORLIX_SOURCE_DIR) / "tests/own_packages/fixtures";

// What the workspace warning says of imports by a package's name.
constexpr std::string_view kOthersExternal =
    "the graph keeps every package name external: analysed from its own folder, a package gives its own relative "
    "imports, those of other packages stay external there too, and a cycle through them is seen from no folder";

// The warnings of a run: the lines of its log that hold "⚠", without their
// time stamps.
std::vector<std::string> warnings_of(const std::string& log) {
  std::vector<std::string> found;
  for (size_t start = 0; start < log.size();) {
    const size_t end = std::min(log.find('\n', start), log.size());
    const std::string line = log.substr(start, end - start);
    if (const size_t mark = line.find("⚠"); mark != std::string::npos) found.push_back(line.substr(mark));
    start = end + 1;
  }
  return found;
}

// "source -> target" of the edges of one language's files.
std::vector<std::string> file_edges(const jsonio::Value& snapshot, const std::string& lang) {
  std::vector<std::string> out;
  for (const jsonio::Value& edge : snapshot["languages"][lang]["graphs"]["files"]["edges"]) {
    out.push_back(edge["source"].get<std::string>() + " -> " + edge["target"].get<std::string>());
  }
  return out;
}

struct OwnRun {
  std::vector<std::string> warnings;
  jsonio::Value snapshot;
};

// Reports `tree` with `plugins` from `cwd`: the snapshot on standard output.
OwnRun report_own(const fs::path& cwd, const fs::path& tree, const std::string& plugins) {
  Scratch out;
  const Outcome o = e2e::vorlix(cwd,
                                cat({"report", tree.string(), "--plugins", plugins, "--output.json.path", "-",
                                     "--output.html.path", (out.path() / "r.html").string()},
                                    e2e::kGitFacts),
                                {{"TZ", "UTC0"}, {"NO_COLOR", "1"}});
  EXPECT_EQ(o.status, 0) << tree << "\n" << o.err;
  return {warnings_of(o.err), o.status == 0 ? jsonio::Value::parse(o.out) : jsonio::Value::object()};
}

// Each fixture gives its one warning, the same from a folder of its own,
// from the tree itself and from "/", and its graph keeps the imports as
// external nodes. Of a workspace's packages, only the imports of the files
// each package's own run reads are counted (not those of a script beside
// its src), the `paths` of a tsconfig.json are named only for the imports
// the one that applies to their file maps (the app's own `paths` replace
// the root's), and a package analysed from its own folder says its imports
// of its own name.
TEST(OwnPackages, ImportsOfWhatTheTreeHoldsAreSaidOnce) {
  const struct {
    const char* fixture;
    const char* plugins;
    const char* lang;
    std::vector<std::string> warnings;
    std::vector<std::string> edges;
  } cases[] = {
      {"distributions",
       "python",
       "python",
       {"⚠ python: 2 imports become external nodes though the tree holds their module, e.g. "
        "core/src/acme/core.py:2 imports \"acme.util\"; \"acme.util\" lies in util/src, and imports resolve "
        "from the analysed folder and its src alone: analyse each distribution from its own folder, where the "
        "imports of its own modules give edges"},
       {"{target}/core/src/acme/core.py -> ext:acme", "{target}/core/src/acme/core.py -> ext:os",
        "{target}/core/src/acme/core.py -> {target}/core/src/acme/__init__.py", "{target}/scripts/run.py -> ext:acme",
        "{target}/scripts/run.py -> ext:sys"}},
      // The folders the distributions' build settings name hold their
      // packages (maturin's python-source, setuptools' package-dir); the
      // root's own settings name lib, where its imports resolve.
      {"build_settings",
       "python",
       "python",
       {"⚠ python: 7 imports become external nodes though the tree holds their module, e.g. "
        "core-ext/examples/validate.py:1 imports \"core_ext\"; \"core_ext\" lies in core-ext/python, and imports "
        "resolve from the analysed folder, its src and lib alone: analyse each distribution from its own folder, "
        "where the imports of its own modules give edges"},
       {"{target}/core-ext/examples/validate.py -> ext:core_ext",
        "{target}/core-ext/python/core_ext/__init__.py -> ext:core_ext",
        "{target}/core-ext/python/core_ext/schema.py -> ext:json", "{target}/lib/app/models.py -> ext:core_ext",
        "{target}/lib/app/models.py -> ext:toolkit", "{target}/lib/app/models.py -> {target}/lib/app/__init__.py",
        "{target}/lib/app/models.py -> {target}/lib/app/settings.py", "{target}/tools/scripts/release.py -> ext:toolkit"}},
      {"workspace",
       "ts",
       "ts",
       {"⚠ ts: 4 imports become external nodes though the tree holds their package, e.g. "
        "packages/app/src/main.ts:1 imports \"@acme/core\"; \"@acme/core\" is the package of packages/core, and " +
            std::string(kOthersExternal) +
            "; 2 of them fall under \"@acme/*\" of the `paths` of tsconfig.json, which are not read",
        "⚠ ts: 1 import becomes an external node though the tree maps its prefix, e.g. packages/app/src/main.ts:3 "
        "imports \"~/settings\"; \"~/*\" is mapped by packages/app/tsconfig.json, whose `paths` are not read: only "
        "\"@/\" resolves, from the source root"},
       {"{target}/packages/app/src/main.ts -> ext:@acme/core", "{target}/packages/app/src/main.ts -> ext:react",
        "{target}/packages/app/src/main.ts -> ext:~",
        "{target}/packages/core/src/index.ts -> {target}/packages/core/src/math.ts",
        "{target}/packages/ui/src/index.ts -> ext:@acme/core", "{target}/packages/ui/src/index.ts -> ext:@acme/ui"}},
      {"workspace",
       "js",
       "js",
       {"⚠ js: 1 import becomes an external node though the tree holds its package, e.g. "
        "packages/ui/src/legacy.js:1 imports \"@acme/core\"; \"@acme/core\" is the package of packages/core, and " +
        std::string(kOthersExternal) + "; it falls under \"@acme/*\" of the `paths` of tsconfig.json, which are not read"},
       {"{target}/packages/ui/scripts/build.js -> ext:@acme/core", "{target}/packages/ui/scripts/build.js -> ext:@acme/ui",
        "{target}/packages/ui/src/legacy.js -> ext:@acme/core"}},
      {"workspace/packages/ui",
       "ts",
       "ts",
       {"⚠ ts: 1 import of the analysed folder's own package becomes an external node, e.g. src/index.ts:1 imports "
        "\"@acme/ui/label\"; \"@acme/ui\" is the name package.json gives the analysed folder, and the graph keeps "
        "every package name external, its own too: these imports give no edge to its files, a relative import does"},
       {"{target}/src/index.ts -> ext:@acme/core", "{target}/src/index.ts -> ext:@acme/ui"}},
      {"angle_includes",
       "cpp",
       "cpp",
       {"⚠ cpp: 2 angle includes become external nodes though the tree holds their headers, e.g. src/lib/y.hpp:3 "
        "includes <lib/x.hpp>; the headers lie below src, which is no include folder: add \"src\" to [plugins.cpp] "
        "include_dirs"},
       {"{target}/src/lib/y.hpp -> ext:lib/x.hpp", "{target}/src/main.cpp -> ext:lib/x.hpp",
        "{target}/src/main.cpp -> ext:string.h", "{target}/src/main.cpp -> ext:vector",
        "{target}/src/main.cpp -> {target}/src/lib/y.hpp"}},
      {"alias_app",
       "ts",
       "ts",
       {"⚠ ts: 1 import under \"@/\" resolves to no file of the graph and gives no edge, e.g. src/index.ts:1 imports "
        "\"@/src/utils/cn\"; \"@/\" is resolved from src, and tsconfig.json maps \"@/*\" to \"./*\": its `paths` are "
        "not read"},
       {"{target}/src/index.ts -> {target}/src/utils/cn.ts"}},
  };
  Scratch elsewhere;
  for (const auto& c : cases) {
    const fs::path tree = kOwnFixtures / c.fixture;
    for (const fs::path& cwd : {elsewhere.path(), tree, fs::path("/")}) {
      const OwnRun run = report_own(cwd, tree, c.plugins);
      EXPECT_EQ(run.warnings, c.warnings) << c.fixture << " from " << cwd;
      EXPECT_EQ(file_edges(run.snapshot, c.lang), c.edges) << c.fixture << " from " << cwd;
    }
  }
}

// The imports of a file the ignore rules take out count for nothing: the
// file never reaches the graph, so neither do its imports.
TEST(OwnPackages, ImportsOfIgnoredFilesCountForNothing) {
  const struct {
    const char* fixture;
    const char* plugins;
    const char* ignore;
    std::vector<std::string> warnings;
  } cases[] = {
      {"distributions", "python", "core/**",
       {"⚠ python: 1 import becomes an external node though the tree holds its module, e.g. scripts/run.py:3 "
        "imports \"acme.core\"; \"acme.core\" lies in core/src, and imports resolve from the analysed folder "
        "and its src alone: analyse each distribution from its own folder, where the imports of its own modules "
        "give edges"}},
      {"workspace", "ts", "packages/app/**",
       {"⚠ ts: 2 imports become external nodes though the tree holds their package, e.g. packages/ui/src/index.ts:1 "
        "imports \"@acme/ui/label\"; \"@acme/ui\" is the package of packages/ui, and " + std::string(kOthersExternal) +
        "; both fall under \"@acme/*\" of the `paths` of tsconfig.json, which are not read"}},
      {"angle_includes", "cpp", "src/main.cpp",
       {"⚠ cpp: 1 angle include becomes an external node though the tree holds its header, e.g. src/lib/y.hpp:3 "
        "includes <lib/x.hpp>; the headers lie below src, which is no include folder: add \"src\" to "
        "[plugins.cpp] include_dirs"}},
  };
  Scratch cwd;
  for (const auto& c : cases) {
    const Outcome run =
        e2e::vorlix(cwd.path(),
                    cat({"report", (kOwnFixtures / c.fixture).string(), "--plugins", c.plugins, "--ignore", c.ignore,
                         "--output.json.path", "/dev/null", "--output.html.path", "/dev/null"},
                        e2e::kGitFacts));
    EXPECT_EQ(run.status, 0) << c.fixture << "\n" << run.err;
    EXPECT_EQ(warnings_of(run.err), c.warnings) << c.fixture;
  }
}

// The way each warning gives out works: a distribution analysed from its
// own folder, the include folder the warning names, and a package of the
// workspace from its own folder resolve what was external, and nothing is
// said.
TEST(OwnPackages, TheWayOutResolvesTheImports) {
  Scratch cwd;
  const OwnRun core = report_own(cwd.path(), kOwnFixtures / "distributions/core", "python");
  EXPECT_EQ(core.warnings, std::vector<std::string>{});
  EXPECT_EQ(file_edges(core.snapshot, "python"),
            (std::vector<std::string>{"{target}/src/acme/core.py -> ext:acme", "{target}/src/acme/core.py -> ext:os",
                                      "{target}/src/acme/core.py -> {target}/src/acme/__init__.py"}));

  Scratch out;
  const Outcome headers = e2e::vorlix(
      cwd.path(), cat({"report", (kOwnFixtures / "angle_includes").string(), "--plugins", "cpp", "--config",
                       "plugins.cpp.include_dirs=[\"include\",\"src\"]", "--output.json.path", "-",
                       "--output.html.path", (out.path() / "r.html").string()},
                      e2e::kGitFacts));
  ASSERT_EQ(headers.status, 0) << headers.err;
  EXPECT_EQ(warnings_of(headers.err), std::vector<std::string>{});
  EXPECT_EQ(file_edges(jsonio::Value::parse(headers.out), "cpp"),
            (std::vector<std::string>{"{target}/src/lib/y.hpp -> {target}/src/lib/x.hpp",
                                      "{target}/src/main.cpp -> ext:vector",
                                      "{target}/src/main.cpp -> {target}/src/lib/x.hpp",
                                      "{target}/src/main.cpp -> {target}/src/lib/y.hpp",
                                      "{target}/src/main.cpp -> {target}/src/string.h"}));

  const OwnRun package = report_own(cwd.path(), kOwnFixtures / "workspace/packages/core", "ts");
  EXPECT_EQ(package.warnings, std::vector<std::string>{});
  EXPECT_EQ(file_edges(package.snapshot, "ts"),
            std::vector<std::string>{"{target}/src/index.ts -> {target}/src/math.ts"});

  // A package's import of its own file by its own name, written as a
  // relative import, is an edge.
  Scratch ui;
  fs::copy(kOwnFixtures / "workspace/packages/ui", ui.path(), fs::copy_options::recursive);
  const std::string index = e2e::read(ui.path() / "src/index.ts");
  ASSERT_EQ(index.rfind("export { Label } from \"@acme/ui/label\";\n", 0), 0u) << index;
  e2e::write(ui.path() / "src/index.ts", "export { Label } from \"./label\";\n" + index.substr(index.find('\n') + 1));
  const OwnRun relative = report_own(cwd.path(), ui.path(), "ts");
  EXPECT_EQ(relative.warnings, std::vector<std::string>{});
  EXPECT_EQ(file_edges(relative.snapshot, "ts"),
            (std::vector<std::string>{"{target}/src/index.ts -> ext:@acme/core",
                                      "{target}/src/index.ts -> {target}/src/label.ts"}));
}

// A distribution analysed from its own folder resolves its imports of the
// packages its build settings keep in a folder of their own: its examples
// and scripts, and the package's own absolute imports, give edges, from
// whatever folder the program is run.
TEST(OwnPackages, TheFolderBuildSettingsNameResolvesFromItsDistribution) {
  const struct {
    const char* distribution;
    std::vector<std::string> edges;
  } cases[] = {
      {"build_settings/core-ext",
       {"{target}/examples/validate.py -> {target}/python/core_ext/__init__.py",
        "{target}/examples/validate.py -> {target}/python/core_ext/schema.py",
        "{target}/python/core_ext/__init__.py -> {target}/python/core_ext/schema.py",
        "{target}/python/core_ext/schema.py -> ext:json"}},
      {"build_settings/tools", {"{target}/scripts/release.py -> {target}/source/toolkit/__init__.py"}},
  };
  Scratch elsewhere;
  for (const auto& c : cases) {
    const fs::path tree = kOwnFixtures / c.distribution;
    for (const fs::path& cwd : {elsewhere.path(), tree, fs::path("/")}) {
      const OwnRun run = report_own(cwd, tree, "python");
      EXPECT_EQ(run.warnings, std::vector<std::string>{}) << c.distribution << " from " << cwd;
      EXPECT_EQ(file_edges(run.snapshot, "python"), c.edges) << c.distribution << " from " << cwd;
    }
  }
}

}  // namespace

// A site whose tsconfig.json sets "baseUrl": "src" imports its own modules
// as the compiler resolves them from there ("components/Button", and
// "siteConfig" beside it); "react" is found by neither. The two are said in
// one warning, whatever folder the program is run from, and written under
// "@/" as the warning says, they give edges and nothing is said.
TEST(OwnPackages, ImportsABaseUrlResolvesAreSaidAndTheWayOutGivesEdges) {
  const fs::path site = kOwnFixtures / "base_url_site";
  Scratch elsewhere;
  for (const fs::path& cwd : {elsewhere.path(), site, fs::path("/")}) {
    const OwnRun run = report_own(cwd, site, "ts");
    EXPECT_EQ(run.warnings,
              std::vector<std::string>{
                  "⚠ ts: 2 imports become external nodes though the `baseUrl` of a tsconfig.json leads them to "
                  "files of the tree, e.g. src/pages/index.tsx:1 imports \"components/Button\"; tsconfig.json sets "
                  "`baseUrl` \"src\", from which the compiler resolves it to src/components/Button.tsx, and the "
                  "graph does not read `baseUrl`: write them under \"@/\", which resolves from src, or relative to "
                  "the importing file"})
        << cwd;
    EXPECT_EQ(file_edges(run.snapshot, "ts"),
              (std::vector<std::string>{"{target}/src/pages/index.tsx -> ext:components",
                                        "{target}/src/pages/index.tsx -> ext:react",
                                        "{target}/src/pages/index.tsx -> ext:siteConfig"}))
        << cwd;
  }

  Scratch copy;
  fs::copy(site, copy.path(), fs::copy_options::recursive);
  std::string page = e2e::read(copy.path() / "src/pages/index.tsx");
  for (const std::string from : {"'components/Button'", "'siteConfig'"}) {
    const std::size_t at = page.find(from);
    ASSERT_NE(at, std::string::npos) << page;
    page.insert(at + 1, "@/");
  }
  e2e::write(copy.path() / "src/pages/index.tsx", page);
  const OwnRun mended = report_own(elsewhere.path(), copy.path(), "ts");
  EXPECT_EQ(mended.warnings, std::vector<std::string>{});
  EXPECT_EQ(file_edges(mended.snapshot, "ts"),
            (std::vector<std::string>{"{target}/src/pages/index.tsx -> ext:react",
                                      "{target}/src/pages/index.tsx -> {target}/src/components/Button.tsx",
                                      "{target}/src/pages/index.tsx -> {target}/src/siteConfig.ts"}));
}

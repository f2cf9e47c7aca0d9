// Imports of modules that the analysed tree holds below another folder
// where imports start, as a user meets them at the root of a repository: a
// namespace package shared by Python distributions, whose sub-packages bear
// the names of outside packages, and Go modules side by side or nested in
// one another. Only an import that such a folder would resolve is counted;
// the warning names the folder, and the way out it gives works. The graphs
// stay as the resolution makes them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/json/value.hpp"
#include "tests/support/files.hpp"
#include "tests/support/program.hpp"
#include "tests/support/text.hpp"

namespace {

namespace fs = std::filesystem;

using e2e::cat;
using e2e::Outcome;
using e2e::Scratch;

const fs::path kRootsFixtures = fs::path(VORLIX_SOURCE_DIR) / "tests/module_roots/fixtures";

// The warnings of a run, the analysed folder's path written as "<dir>".
std::vector<std::string> roots_warnings(const std::string& log, const fs::path& dir) {
  std::vector<std::string> found = e2e::warning_lines(log);
  for (std::string& line : found) {
    for (size_t at = line.find(dir.string()); at != std::string::npos; at = line.find(dir.string()))
      line.replace(at, dir.string().size(), "<dir>");
  }
  return found;
}

// "source -> target" of the edges of one language's files.
std::vector<std::string> roots_edges(const jsonio::Value& snapshot, const std::string& lang) {
  std::vector<std::string> out;
  for (const jsonio::Value& edge : snapshot["languages"][lang]["graphs"]["files"]["edges"]) {
    out.push_back(edge["source"].get<std::string>() + " -> " + edge["target"].get<std::string>());
  }
  return out;
}

struct RootsRun {
  std::vector<std::string> warnings;
  jsonio::Value snapshot;
};

// Reports `tree` from `cwd`, with `plugins` when given: the snapshot on
// standard output.
RootsRun report_roots(const fs::path& cwd, const fs::path& tree, const std::string& plugins = "") {
  Scratch out;
  std::vector<std::string> args = {"report", tree.string(), "--output.json.path", "-", "--output.html.path",
                                   (out.path() / "r.html").string()};
  if (!plugins.empty()) args.insert(args.end(), {"--plugins", plugins});
  const Outcome o = e2e::vorlix(cwd, cat(args, e2e::kGitFacts), {{"TZ", "UTC0"}, {"NO_COLOR", "1"}});
  EXPECT_EQ(o.status, 0) << tree << "\n" << o.err;
  return {roots_warnings(o.err, tree), o.status == 0 ? jsonio::Value::parse(o.out) : jsonio::Value::object()};
}

// Each tree gives its one warning, the same from a folder of its own, from
// the tree itself and from "/": an outside package named like a
// sub-package of the namespace, and a module of the namespace no folder
// holds, are not counted; an import of a sibling Go module's package, or of
// a nested module whose path does not extend the root's, is.
TEST(ModuleRoots, OnlyWhatAFolderWhereImportsStartWouldResolveIsSaid) {
  const struct {
    const char* tree;
    const char* plugins;
    const char* lang;
    std::vector<std::string> warnings;
    std::vector<std::string> edges;
  } cases[] = {
      {"namespace",
       "python",
       "python",
       {"⚠ python: 1 import becomes an external node though the tree holds its module, e.g. manage.py:5 imports "
        "\"acme.ext\"; \"acme.ext.core\" lies in plugin/src, and imports resolve from the analysed folder and its "
        "src alone: analyse each distribution from its own folder, where the imports of its own modules give "
        "edges"},
       {"{target}/manage.py -> ext:acme", "{target}/manage.py -> ext:django", "{target}/manage.py -> ext:logging",
        "{target}/plugin/src/acme/ext/django/__init__.py -> ext:django",
        "{target}/plugin/src/acme/ext/logging/__init__.py -> ext:logging"}},
      {"modules",
       "go",
       "go",
       {"⚠ go: 3 imports become external nodes though the tree holds their package, e.g. b/b.go:3 imports "
        "\"ex.com/a/x\"; \"ex.com/a\" is the module of a, and only the go.mod of the analysed folder is read: "
        "analyse each module from its own folder, where the imports of its own packages give edges"},
       {"{target}/a/a.go -> ext:fmt", "{target}/b/b.go -> ext:ex.com/a/x",
        "{target}/v2root/main.go -> ext:ex.com/r/v2/lib",
        "{target}/v2root/tools/gen/gen.go -> ext:ex.com/r/tools/internal/w"}},
      {"modules/v2root",
       "go",
       "go",
       {"⚠ go: 1 import becomes an external node though the tree holds its package, e.g. tools/gen/gen.go:3 "
        "imports \"ex.com/r/tools/internal/w\"; \"ex.com/r/tools\" is the module of tools, and only the go.mod of "
        "the analysed folder is read: analyse each module from its own folder, where the imports of its own "
        "packages give edges"},
       {"{target}/main.go -> {target}/lib/lib.go",
        "{target}/tools/gen/gen.go -> ext:ex.com/r/tools/internal/w"}},
  };
  Scratch elsewhere;
  for (const auto& c : cases) {
    const fs::path tree = kRootsFixtures / c.tree;
    for (const fs::path& cwd : {elsewhere.path(), tree, fs::path("/")}) {
      const RootsRun run = report_roots(cwd, tree, c.plugins);
      EXPECT_EQ(run.warnings, c.warnings) << c.tree << " from " << cwd;
      EXPECT_EQ(roots_edges(run.snapshot, c.lang), c.edges) << c.tree << " from " << cwd;
    }
  }
}

// The way out each warning gives works: a distribution or a module analysed
// from its own folder resolves its own imports, and nothing is said; an
// import of another module stays an external node there.
TEST(ModuleRoots, EachFolderWhereImportsStartResolvesItsOwn) {
  const struct {
    const char* tree;
    const char* plugins;
    const char* lang;
    std::vector<std::string> edges;
  } cases[] = {
      {"namespace/plugin", "python", "python",
       {"{target}/src/acme/ext/django/__init__.py -> ext:django",
        "{target}/src/acme/ext/logging/__init__.py -> ext:logging"}},
      {"modules/v2root/tools", "go", "go",
       {"{target}/gen/gen.go -> {target}/internal/w/w.go"}},
      {"modules/b", "go", "go", {"{target}/b.go -> ext:ex.com/a/x"}},
  };
  Scratch cwd;
  for (const auto& c : cases) {
    const RootsRun run = report_roots(cwd.path(), kRootsFixtures / c.tree, c.plugins);
    EXPECT_EQ(run.warnings, std::vector<std::string>{}) << c.tree;
    EXPECT_EQ(roots_edges(run.snapshot, c.lang), c.edges) << c.tree;
  }
}

// A folder above several Go modules is read without Go, and the warning
// says to analyse each module's folder: --plugins alone makes every import
// an external node.
TEST(ModuleRoots, AFolderAboveModulesIsToldToAnalyseEachOne) {
  Scratch cwd;
  const fs::path tree = kRootsFixtures / "modules";
  const RootsRun run = report_roots(cwd.path(), tree);
  EXPECT_EQ(run.warnings,
            std::vector<std::string>{
                "⚠ go: 7 files left out (7 .go): go is detected by a go.mod in the analysed folder <dir>, which "
                "holds none; a, b, v2root and 1 more folder hold one → analyse each of the folders that hold a go.mod "
                "(`--plugins go,md` reads the files too, but with no go.mod in the analysed folder every import "
                "becomes an external node)"});
}

}  // namespace

#include "plugins/languages/ecmascript/modules.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace plugins::ecmascript {
namespace {

const std::filesystem::path kRoot = "/w";

TEST(EcmaScriptModules, ModuleKeys) {
  const struct {
    const char* path;
    std::optional<std::string> key;
  } cases[] = {
      {"/w/src/a/util.ts", "src/a/util"},
      {"/w/src/a/util/index.js", "src/a/util"},
      {"/w/src/index.ts", "src"},
      {"/w/src/Button.tsx", "src/Button"},
      {"/w/src/a.d.ts", "src/a.d"},
      {"/w/src/user.service.ts", "src/user.service"},
      {"/w/src/x.mjs", "src/x"},
      {"/w/src/x.TS", "src/x.TS"},
      {"/w/index.js", ""},  // the root's own key
      {"/w/index", ""},
      {"/w/index.d.ts", "index.d"},
      {"/w", std::nullopt},
      {"/elsewhere/a.ts", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(file_to_mod_path(kRoot, c.path), c.key) << c.path;
}

TEST(EcmaScriptModules, ExternalPackages) {
  const struct {
    const char* specifier;
    std::optional<std::string_view> package;
  } cases[] = {
      {"pkg", "pkg"},
      {"pkg/fp", "pkg"},
      {"@scope/pkg/lib/parse", "@scope/pkg"},
      {"@scope", "@scope"},
      {"@scope/", "@scope/"},
      {"node:fs", "node:fs"},
      {"./a", std::nullopt},
      {"../a", std::nullopt},
      {".", std::nullopt},
      {"..", std::nullopt},
      {"@/components/x", std::nullopt},
      {"", std::nullopt},
      {"/abs/path", std::nullopt},
      {"https://cdn.example.com/x.js", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(external_package(c.specifier), c.package) << c.specifier;
}

class Resolve : public ::testing::Test {
 protected:
  std::optional<std::string> resolve(std::string_view specifier, std::string_view importer = "/w/src/a/x.ts",
                                     const std::filesystem::path& source_root = "/w/src") const {
    return resolved(specifier, importer, source_root).target;
  }

  Resolved resolved(std::string_view specifier, std::string_view importer = "/w/src/a/x.ts",
                    const std::filesystem::path& source_root = "/w/src") const {
    return resolve_specifier(specifier, importer, Resolution{kRoot, source_root, index, extensions, graph, tree});
  }

  void files(std::vector<std::string> files) {
    listed = std::move(files);
    index = module_index(listed, kRoot);
    graph = FileSet(listed.begin(), listed.end());
  }

  std::vector<std::string> listed;
  ModuleIndex index;
  FileSet graph;
  const fileio::TreeRoot tree{kRoot};  // holds nothing: no name is a file on disk
  std::vector<std::string> extensions = {"ts", "tsx", "mts", "cts", "js", "jsx"};
};

TEST_F(Resolve, RelativeAndIndexFiles) {
  files({"/w/src/a/foo.ts", "/w/src/a/util.ts", "/w/src/index.ts", "/w/src/b/index.tsx", "/w/src/a/x.ts"});
  EXPECT_EQ(resolve("./foo"), "/w/src/a/foo.ts");
  EXPECT_EQ(resolve("./util.js"), "/w/src/a/util.ts");  // the extension is replaced
  EXPECT_EQ(resolve("../b"), "/w/src/b/index.tsx");
  EXPECT_EQ(resolve("../b/index"), "/w/src/b/index.tsx");
  EXPECT_EQ(resolve("../index"), "/w/src/index.ts");
  EXPECT_EQ(resolve("../"), "/w/src/index.ts");
  EXPECT_EQ(resolve(".."), "/w/src/index.ts");
  EXPECT_EQ(resolve("./x"), "/w/src/a/x.ts");  // the caller drops self-edges
  EXPECT_EQ(resolve("./missing"), std::nullopt);
  EXPECT_EQ(resolve("../../../outside"), std::nullopt);
  EXPECT_EQ(resolve("pkg"), std::nullopt);
  EXPECT_EQ(resolve("/w/src/a/foo"), std::nullopt);
}

// The index file at the root is the root's module, as any folder's index is
// its folder's: every way of naming the folder above, or the root itself,
// reaches it, and so does the alias prefix alone where the source root is
// the root. From itself it is itself (the caller drops self-edges).
TEST_F(Resolve, TheRootsIndexFile) {
  files({"/w/index.ts", "/w/a.ts", "/w/sub/b.ts", "/w/sub/deep/c.ts"});
  const struct {
    const char* specifier;
    const char* importer;
  } cases[] = {
      {"..", "/w/sub/b.ts"},          {"../", "/w/sub/b.ts"},         {"../index", "/w/sub/b.ts"},
      {"../index.js", "/w/sub/b.ts"}, {"../index.ts", "/w/sub/b.ts"}, {"../..", "/w/sub/deep/c.ts"},
      {"../../", "/w/sub/deep/c.ts"}, {".", "/w/a.ts"},               {"./", "/w/a.ts"},
      {"./index", "/w/a.ts"},         {"@/", "/w/sub/b.ts"},          {"@/index", "/w/sub/b.ts"},
      {".", "/w/index.ts"},           {"./index.js", "/w/index.ts"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolved(c.specifier, c.importer, kRoot).target, "/w/index.ts") << c.specifier << " from " << c.importer;
  }
  // Above the root is no file.
  EXPECT_EQ(resolved("../..", "/w/sub/b.ts", kRoot).lost, Resolved::Lost::relative);
}

// A bundler's query names the file before it, whatever it asks of it.
TEST_F(Resolve, AQueryIsNoPartOfThePath) {
  files({"/w/src/a/util.ts", "/w/src/a/main.js", "/w/src/a/x.ts"});
  EXPECT_EQ(resolve("./util?raw"), "/w/src/a/util.ts");
  EXPECT_EQ(resolve("./util.js?raw"), "/w/src/a/util.ts");
  EXPECT_EQ(resolve("./main.js?worker&inline"), "/w/src/a/main.js");
  EXPECT_EQ(resolve("@/a/util?url"), "/w/src/a/util.ts");
  EXPECT_EQ(resolved("./missing?inline").lost, Resolved::Lost::relative);
  EXPECT_EQ(resolved("pkg?raw").lost, Resolved::Lost::no);
}

TEST_F(Resolve, DotIsTheDirectory) {
  files({"/w/src/a/index.ts", "/w/src/a/x.ts"});
  EXPECT_EQ(resolve("."), "/w/src/a/index.ts");
  EXPECT_EQ(resolve("./"), "/w/src/a/index.ts");
}

TEST_F(Resolve, OwnKeyFirst) {
  // ./user.service binds to user.service.ts even beside a user.ts.
  files({"/w/src/a/user.ts", "/w/src/a/user.service.ts"});
  EXPECT_EQ(resolve("./user.service"), "/w/src/a/user.service.ts");
  EXPECT_EQ(resolve("./user"), "/w/src/a/user.ts");
  files({"/w/src/a/user.ts"});
  EXPECT_EQ(resolve("./user.service"), "/w/src/a/user.ts");  // the candidates still replace ".service"
}

TEST_F(Resolve, AFileOfTheGraphIsTheTargetItself) {
  // index.mjs and index.js share one key: each names the other all the same.
  files({"/w/src/a/index.js", "/w/src/a/index.mjs", "/w/src/a/util.js", "/w/src/a/util.ts"});
  EXPECT_EQ(resolve("./index.js", "/w/src/a/index.mjs"), "/w/src/a/index.js");
  EXPECT_EQ(resolve("./index.mjs", "/w/src/a/index.js"), "/w/src/a/index.mjs");
  EXPECT_EQ(resolve("./util.js"), "/w/src/a/util.js");
  EXPECT_EQ(resolve("./util"), "/w/src/a/util.ts");  // the later file holds the key
}

TEST_F(Resolve, LaterFileWinsAKey) {
  files({"/w/src/a/foo.ts", "/w/src/a/foo/index.ts"});
  EXPECT_EQ(resolve("./foo"), "/w/src/a/foo/index.ts");
}

TEST_F(Resolve, AliasAgainstTheSourceRoot) {
  files({"/w/src/components/Button.tsx", "/w/components/Button.tsx"});
  EXPECT_EQ(resolve("@/components/Button"), "/w/src/components/Button.tsx");
  EXPECT_EQ(resolve("@/components/Button", "/w/components/x.ts", "/w"), "/w/components/Button.tsx");
}

TEST_F(Resolve, NoCandidateExtensionsNoTarget) {
  files({"/w/src/a/foo.ts"});
  extensions.clear();
  EXPECT_EQ(resolve("./foo"), std::nullopt);
  EXPECT_EQ(resolve("./foo.ts"), std::nullopt);
}

// An import without a target is lost when it is relative or under the alias
// prefix: it names a path of the project, and no file of the graph is there.
// A bare specifier, an absolute path or a URL names no project file at all.
TEST_F(Resolve, WhichImportsAreLost) {
  using Lost = Resolved::Lost;
  files({"/w/src/a/foo.ts", "/w/src/components/Button.tsx", "/w/src/a/types.d.ts", "/w/src/a/redux.d.mts",
         "/w/src/a/lib/index.d.ts"});
  const struct {
    const char* specifier;
    bool target;
    Lost lost;
    bool declaration;
  } cases[] = {
      {"./foo", true, Lost::no, false},
      {"./missing", false, Lost::relative, false},
      {"../../../outside", false, Lost::relative, false},
      {".", false, Lost::relative, false},
      {"@/components/Button", true, Lost::no, false},
      {"@/components/Missing", false, Lost::alias, false},
      {"@/a", false, Lost::alias, false},
      {"pkg", false, Lost::no, false},
      {"@scope/pkg", false, Lost::no, false},
      {"/w/src/a/foo", false, Lost::no, false},
      {"https://cdn.example.com/x.js", false, Lost::no, false},
      {"", false, Lost::no, false},
      // A declaration file answers no import, under any of the names that
      // would reach its module.
      {"./types", false, Lost::relative, true},
      {"./types.js", false, Lost::relative, true},
      {"./redux.mjs", false, Lost::relative, true},
      {"./lib", false, Lost::relative, true},
      {"@/a/types", false, Lost::alias, true},
      {"./types.d", true, Lost::no, false},
  };
  for (const auto& c : cases) {
    const Resolved r = resolved(c.specifier);
    EXPECT_EQ(r.target.has_value(), c.target) << c.specifier;
    EXPECT_EQ(r.lost, c.lost) << c.specifier;
    EXPECT_EQ(r.declaration, c.declaration) << c.specifier;
  }
  // With no candidate extensions nothing relative resolves: all are lost.
  extensions.clear();
  EXPECT_EQ(resolved("./foo").lost, Lost::relative);
  EXPECT_EQ(resolved("@/components/Button").lost, Lost::alias);
}

// An import that names no file of the graph but a file of the tree the
// graph leaves out (a test file, one named as generated, one of the other
// ECMAScript graph, one in a folder the walk skips, one outside the source
// root) leads to that file, as a module is found: the path itself, with an
// extension appended or replaced, joined with index. Only a name of no file
// is lost; a declaration file of the graph still answers no import.
TEST(EcmaScriptResolveOnDisk, AFileOfTheTreeLeftOutIsTheTarget) {
  using Lost = Resolved::Lost;
  shared_test::TempTree tree;
  const std::vector<std::string> graph_files = {tree.path("src/a/x.ts"), tree.path("src/a/util.ts"),
                                                tree.path("src/a/types.d.ts")};
  for (const std::string& file : graph_files) tree.file(file.substr(tree.root().native().size() + 1));
  for (const char* file : {"src/a/helper.test.ts", "src/a/auth.gen.ts", "src/a/legacy.js", "src/a/dir/index.ts",
                           "src/a/node_modules/dep/index.mjs", "src/a/types.js", "src/a/names.css", "lib/bad.ts",
                           "index.ts"}) {
    tree.file(file);
  }
  const ModuleIndex index = module_index(graph_files, tree.root());
  const FileSet listed(graph_files.begin(), graph_files.end());
  const fileio::TreeRoot root(tree.root());
  const std::vector<std::string> extensions = {"ts", "tsx", "mts", "cts", "js", "jsx"};
  const std::filesystem::path source_root = tree.root() / "src";
  const Resolution where{tree.root(), source_root, index, extensions, listed, root};
  using Target = Resolved::Target;
  const struct {
    const char* specifier;
    const char* target;  // below the tree, "" for none
    Target kind;
    Lost lost;
    bool declaration;
  } cases[] = {
      {"./util", "src/a/util.ts", Target::graph, Lost::no, false},
      {"./helper.test", "src/a/helper.test.ts", Target::left_out, Lost::no, false},
      {"./auth.gen", "src/a/auth.gen.ts", Target::left_out, Lost::no, false},
      {"./legacy", "src/a/legacy.js", Target::left_out, Lost::no, false},
      {"./legacy.js", "src/a/legacy.js", Target::left_out, Lost::no, false},
      {"./dir", "src/a/dir/index.ts", Target::left_out, Lost::no, false},
      {"./node_modules/dep", "src/a/node_modules/dep/index.mjs", Target::left_out, Lost::no, false},
      {"@/a/auth.gen", "src/a/auth.gen.ts", Target::left_out, Lost::no, false},
      {"../../lib/bad", "lib/bad.ts", Target::left_out, Lost::no, false},
      {"../../index.js", "index.ts", Target::left_out, Lost::no, false},
      {"../..", "index.ts", Target::left_out, Lost::no, false},
      {"./types.js", "", Target::graph, Lost::relative, true},
      // A file of the tree that is no module is the target all the same,
      // also under a bundler's query; none there is no file.
      {"./names.css", "src/a/names.css", Target::no_module, Lost::no, false},
      {"./names.css?inline", "src/a/names.css", Target::no_module, Lost::no, false},
      {"./gone.css?inline", "", Target::graph, Lost::relative, false},
      {"./missing", "", Target::graph, Lost::relative, false},
      {"@/a/missing", "", Target::graph, Lost::alias, false},
  };
  for (const auto& c : cases) {
    const Resolved r = resolve_specifier(c.specifier, tree.path("src/a/x.ts"), where);
    EXPECT_EQ(r.target.value_or(""), *c.target ? tree.path(c.target) : "") << c.specifier;
    EXPECT_EQ(r.kind, c.kind) << c.specifier;
    EXPECT_EQ(r.lost, c.lost) << c.specifier;
    EXPECT_EQ(r.declaration, c.declaration) << c.specifier;
  }
}

TEST_F(Resolve, ExtensionOfADotName) {
  // A name whose only "." is its first character has no extension.
  files({"/w/src/a/.hidden.ts"});
  EXPECT_EQ(resolve("./.hidden"), "/w/src/a/.hidden.ts");
}

}  // namespace
}  // namespace plugins::ecmascript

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
      {"/w/index.js", std::nullopt},  // no component left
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
  // An index file at the root has no key: an import of it from itself
  // gives no edge, as any import of itself, and is not lost; from another
  // file it is.
  files({"/w/index.js", "/w/a.js"});
  for (const char* specifier : {"./index", ".", "./"}) {
    EXPECT_EQ(resolved(specifier, "/w/index.js", kRoot).lost, Lost::no) << specifier;
    EXPECT_EQ(resolved(specifier, "/w/a.js", kRoot).lost, Lost::relative) << specifier;
  }
  // With no candidate extensions nothing relative resolves: all are lost.
  extensions.clear();
  EXPECT_EQ(resolved("./foo").lost, Lost::relative);
  EXPECT_EQ(resolved("@/components/Button").lost, Lost::alias);
}

// An import that names no file of the graph but a file of the tree the
// graph leaves out (a test file, one named as generated, one of the other
// ECMAScript graph, one in a folder the walk skips) leads to that file, as
// a module is found: the path itself, with an extension appended or
// replaced, joined with index. Only a name of no file is lost; a declaration
// file of the graph still answers no import.
TEST(EcmaScriptResolveOnDisk, AFileOfTheTreeLeftOutIsTheTarget) {
  using Lost = Resolved::Lost;
  shared_test::TempTree tree;
  const std::vector<std::string> graph_files = {tree.path("src/a/x.ts"), tree.path("src/a/util.ts"),
                                                tree.path("src/a/types.d.ts")};
  for (const std::string& file : graph_files) tree.file(file.substr(tree.root().native().size() + 1));
  for (const char* file : {"src/a/helper.test.ts", "src/a/auth.gen.ts", "src/a/legacy.js", "src/a/dir/index.ts",
                           "src/a/node_modules/dep/index.mjs", "src/a/types.js", "src/a/names.css"}) {
    tree.file(file);
  }
  const ModuleIndex index = module_index(graph_files, tree.root());
  const FileSet listed(graph_files.begin(), graph_files.end());
  const fileio::TreeRoot root(tree.root());
  const std::vector<std::string> extensions = {"ts", "tsx", "mts", "cts", "js", "jsx"};
  const std::filesystem::path source_root = tree.root() / "src";
  const Resolution where{tree.root(), source_root, index, extensions, listed, root};
  const struct {
    const char* specifier;
    const char* target;  // below the tree, "" for none
    Lost lost;
    bool declaration;
  } cases[] = {
      {"./util", "src/a/util.ts", Lost::no, false},
      {"./helper.test", "src/a/helper.test.ts", Lost::no, false},
      {"./auth.gen", "src/a/auth.gen.ts", Lost::no, false},
      {"./legacy", "src/a/legacy.js", Lost::no, false},
      {"./legacy.js", "src/a/legacy.js", Lost::no, false},
      {"./dir", "src/a/dir/index.ts", Lost::no, false},
      {"./node_modules/dep", "src/a/node_modules/dep/index.mjs", Lost::no, false},
      {"@/a/auth.gen", "src/a/auth.gen.ts", Lost::no, false},
      {"./types.js", "", Lost::relative, true},
      {"./names.css", "", Lost::no, false},
      {"./missing", "", Lost::relative, false},
      {"@/a/missing", "", Lost::alias, false},
  };
  for (const auto& c : cases) {
    const Resolved r = resolve_specifier(c.specifier, tree.path("src/a/x.ts"), where);
    EXPECT_EQ(r.target.value_or(""), *c.target ? tree.path(c.target) : "") << c.specifier;
    EXPECT_EQ(r.left_out, *c.target && std::string_view(c.target) != "src/a/util.ts") << c.specifier;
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

#include "plugins/languages/ecmascript/workspace.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/file/read.hpp"
#include "plugin-api/walk_context.hpp"
#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;
using plugins::ecmascript::Manifests;

// The packages and prefixes of a tree: the root's own package is its own
// name, the folders the walk prunes (node_modules, dist), hidden ones, and
// the test folders while test files are left out, are not read; a key of
// `paths` that could begin a package name is no prefix but one of the keys
// of the folder's mapping, and "*" alone or a key of two "*" neither. A manifest with no name, with another
// value for it, or that is no JSON names no package, but its folder is a
// package's all the same.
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
  EXPECT_EQ(kept.own_name, "root");
  EXPECT_EQ(kept.packages, (Manifests{{"@acme/core", {"packages/core", "packages/core-copy"}}}));
  EXPECT_EQ(kept.package_folders,
            (std::vector<std::string>{"packages/broken", "packages/core", "packages/core-copy", "packages/empty",
                                      "packages/listed", "packages/nameless", "packages/numbered"}));
  EXPECT_EQ(kept.prefixes(), (Manifests{{"#/*", {"apps/web/tsconfig.json"}},
                                      {"$lib", {"tsconfig.json"}},
                                      {"~/*", {"apps/web/tsconfig.json", "tsconfig.json"}}}));
  EXPECT_EQ(kept.mappings(), (std::map<std::string, plugins::ecmascript::PathsMapping, std::less<>>{
                               {"", {"tsconfig.json", {"@acme/*", "src/*"}}},
                               {"apps/web", {"apps/web/tsconfig.json", {}}}}));

  const plugins::ecmascript::Workspace with_tests = plugins::ecmascript::read_workspace(tree.root(), {}, false);
  EXPECT_EQ(with_tests.packages.count("fixture"), 1u);
  EXPECT_EQ(with_tests.package_folders.front(), "packages/broken");
  EXPECT_EQ(with_tests.package_folders.back(), "test/fixture");
  EXPECT_EQ(with_tests.prefixes().count("%/*"), 1u);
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
  EXPECT_EQ(plugins::ecmascript::read_workspace(tree.root(), {}, true).own_mapping("@/*"), nullptr);
}

// With a place to note them, the manifests of the tree that cannot be used
// are noted by path, each once, with what is wrong and what of it does not
// apply: a file that cannot be parsed, or is too large, and a base an
// `extends` names that is not read: outside the tree (by its path or by a
// link), no file, on a way that leads back to itself, or past the bases
// read for one file. A package's base is not read and says nothing, nor do
// the manifests the walk does not list (a link, a pipe).
TEST(Workspace, ManifestsThatCannotBeUsedAreNoted) {
  shared_test::TempTree tree;
  shared_test::TempTree outside;
  outside.file("base.json", R"({"compilerOptions": {"paths": {"@out/*": ["./*"]}}})");
  tree.file("package.json", R"({"name": )");
  tree.file("packages/large/package.json", "{\"pad\": \"" + std::string(fileio::kMaxSourceBytes, 'x') + "\"}");
  tree.dir("packages/link");
  fs::create_symlink(outside.root() / "base.json", tree.root() / "packages/link/package.json");
  tree.dir("packages/fifo");
  ASSERT_EQ(::mkfifo((tree.root() / "packages/fifo/package.json").c_str(), 0644), 0);
  tree.file("a/tsconfig.json", R"({"extends": ["@acme/tsconfig/base.json", "/etc/passwd"]})");
  tree.file("b/tsconfig.json", R"({"extends": "./base.json"})");
  fs::create_symlink(outside.root() / "base.json", tree.root() / "b/base.json");
  tree.file("c/tsconfig.json", R"({"extends": "./none"})");
  tree.file("d/tsconfig.json", R"({"extends": ["./tsconfig.json", "./tsconfig.json"]})");
  tree.file("e/tsconfig.json", R"({"extends": "./base-0.json"})");
  for (int i = 0; i < 20; ++i) {
    tree.file("e/base-" + std::to_string(i) + ".json", "{\"extends\": \"./base-" + std::to_string(i + 1) + ".json\"}");
  }
  tree.file("f/tsconfig.json", R"({"extends": "./broken.json"})");
  tree.file("f/broken.json", "{\"compilerOptions\":\n  {\"paths\": }}");
  api::UnreadManifests notes;
  plugins::walker::Switches switches;
  switches.manifests = &notes;
  plugins::ecmascript::read_workspace(tree.root(), switches, true);
  std::map<std::string, std::string> noted;
  for (const auto& [path, fault] : notes.entries()) noted[fs::path(path).lexically_relative(tree.root())] = fault;
  const std::string paths = "; the `compilerOptions.paths` of that base do not apply";
  EXPECT_EQ(noted, (std::map<std::string, std::string>{
                       {"package.json",
                        " cannot be read: EOF while parsing a value at line 1 column 10; its package `name` does "
                        "not apply"},
                       {"packages/large/package.json",
                        " cannot be read: larger than " + std::to_string(fileio::kMaxSourceBytes) +
                            " bytes; its package `name` does not apply"},
                       {"a/tsconfig.json",
                        ": its `extends` names \"/etc/passwd\", outside the analysed folder, which is not read" +
                            paths},
                       {"b/tsconfig.json",
                        ": its `extends` names \"./base.json\", outside the analysed folder, which is not read" +
                            paths},
                       {"c/tsconfig.json", ": its `extends` names \"./none\", which is no file of the tree" + paths},
                       {"d/tsconfig.json",
                        ": its `extends` names \"./tsconfig.json\", which leads back to a file on its way "
                        "(d/tsconfig.json, d/tsconfig.json), as TypeScript refuses" +
                            paths},
                       {"e/base-15.json",
                        ": its `extends` names \"./base-16.json\", past the 16 bases read for one file, which is "
                        "not read" +
                            paths},
                       {"f/broken.json",
                        " cannot be read: expected value at line 2 column 13; its `compilerOptions.paths` do not "
                        "apply"},
                   }));
}

// The analysed folder's own package.json and tsconfig.json are read by the
// way they lead inside the tree: a link that stays inside is followed, one
// that leads out is not, and what is no regular file (a named pipe, never
// opened, or a folder) is not read; each that is there but not read is
// noted once, with what of it does not apply. A link to nothing says
// nothing, as no file.
TEST(Workspace, TheAnalysedFoldersOwnManifestsAreReadByTheWayTheyLead) {
  const std::string name_unread = "; its package `name` does not apply";
  const std::string paths_unread = "; its `compilerOptions.paths` do not apply";
  const std::string outside = " cannot be read: it leads outside the analysed folder, which is not read";
  const std::string no_file = " cannot be read: it is no regular file";
  enum class Kind { pipe, folder, link_out, link_in, dangling };
  const struct {
    const char* name;
    Kind kind;
    std::string own_name;
    std::string root_key;  // the key the root's mapping holds
    std::string noted;
  } cases[] = {
      {"package.json", Kind::pipe, "", "", no_file + name_unread},
      {"package.json", Kind::folder, "", "", no_file + name_unread},
      {"package.json", Kind::link_out, "", "", outside + name_unread},
      {"package.json", Kind::link_in, "inner", "", ""},
      {"package.json", Kind::dangling, "", "", ""},
      {"tsconfig.json", Kind::pipe, "", "", no_file + paths_unread},
      {"tsconfig.json", Kind::link_out, "", "", outside + paths_unread},
      {"tsconfig.json", Kind::link_in, "", "@inner/*", ""},
  };
  for (const auto& c : cases) {
    shared_test::TempTree tree;
    shared_test::TempTree elsewhere;
    const std::string text = c.name == std::string("package.json")
                                 ? R"({"name": "inner"})"
                                 : R"({"compilerOptions": {"paths": {"@inner/*": ["./*"]}}})";
    elsewhere.file(c.name, text);
    tree.file(std::string("configs/") + c.name, text);
    const fs::path at = tree.root() / c.name;
    switch (c.kind) {
      case Kind::pipe: ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); break;
      case Kind::folder: tree.dir(c.name); break;
      case Kind::link_out: fs::create_symlink(elsewhere.root() / c.name, at); break;
      case Kind::link_in: fs::create_symlink(std::string("configs/") + c.name, at); break;
      case Kind::dangling: fs::create_symlink("configs/none.json", at); break;
    }
    api::UnreadManifests notes;
    plugins::walker::Switches switches;
    switches.manifests = &notes;
    const plugins::ecmascript::Workspace workspace = plugins::ecmascript::read_workspace(tree.root(), switches, true);
    EXPECT_EQ(workspace.own_name, c.own_name) << c.name << " " << static_cast<int>(c.kind);
    const auto root = workspace.mappings().find("");
    const std::string key = root != workspace.mappings().end() && !root->second.keys.empty() ? root->second.keys[0] : "";
    EXPECT_EQ(key, c.root_key) << c.name << " " << static_cast<int>(c.kind);
    std::map<std::string, std::string> expected;
    if (!c.noted.empty()) expected[at.native()] = c.noted;
    EXPECT_EQ(notes.entries(), expected) << c.name << " " << static_cast<int>(c.kind);
  }
}

// The `paths` of the analysed folder's own tsconfig.json under one key:
// its texts; none without the file, the key, or a file of the tree (a link
// that leads out of it).
TEST(Workspace, TheAnalysedFoldersMappingOfAKey) {
  using Texts = std::optional<std::vector<std::string>>;
  const auto mapped = [](const fs::path& root, std::string_view key) {
    const plugins::ecmascript::Workspace workspace = plugins::ecmascript::read_workspace(root, {}, true);
    const std::vector<std::string>* texts = workspace.own_mapping(key);
    return texts == nullptr ? Texts() : Texts(*texts);
  };
  shared_test::TempTree tree;
  EXPECT_EQ(mapped(tree.root(), "@/*"), std::nullopt);
  tree.file("tsconfig.json", "{\"compilerOptions\": {\"paths\": {\"@/*\": [\"./*\", 3, \"./src/*\"], \"~\": []},},}");
  EXPECT_EQ(mapped(tree.root(), "@/*"), (std::vector<std::string>{"./*", "./src/*"}));
  EXPECT_EQ(mapped(tree.root(), "~"), std::vector<std::string>{});
  EXPECT_EQ(mapped(tree.root(), "#/*"), std::nullopt);
  // The keys of a tsconfig.json below it are no mapping of its own.
  tree.file("app/tsconfig.json", R"({"compilerOptions": {"paths": {"#/*": ["./lib/*"]}}})");
  EXPECT_EQ(mapped(tree.root(), "#/*"), std::nullopt);

  shared_test::TempTree outside;
  outside.file("tsconfig.json", R"({"compilerOptions": {"paths": {"@/*": ["../secret/*"]}}})");
  fs::remove(tree.root() / "tsconfig.json");
  fs::create_symlink(outside.root() / "tsconfig.json", tree.root() / "tsconfig.json");
  EXPECT_EQ(mapped(tree.root(), "@/*"), std::nullopt);
}

// A specifier falls under the longest key whose text before its "*" it
// begins with, or under a key without "*" that it equals; prefixes and
// names alike, each among its own keys. Of the names, one it equals wins,
// as in the compiler.
TEST(Workspace, TheKeyASpecifierFallsUnder) {
  plugins::ecmascript::Workspace workspace;
  for (const auto& [key, file] : {std::pair{"~/*", "a"}, {"~/lib/*", "b"}, {"$lib", "c"}, {"#*", "d"}}) {
    workspace.add_prefix(key, file);
  }
  workspace.set_mapping("", {"tsconfig.json", {"@acme/*", "@acme/ui", "@acme/ui/*", "acme*", "acme"}});
  const struct {
    const char* specifier;
    const char* key;
  } cases[] = {
      {"~/x", "~/*"},         {"~/lib/x", "~/lib/*"},     {"$lib", "$lib"},         {"$lib/x", nullptr},
      {"#x", "#*"},           {"~", nullptr},             {"react", nullptr},       {"@acme/core", "@acme/*"},
      {"@acme/ui", "@acme/ui"}, {"@acme/ui/label", "@acme/ui/*"}, {"@acme", nullptr},
      // The key that is the specifier itself wins over a longer one.
      {"acme", "acme"},         {"acme-x", "acme*"},
  };
  for (const auto& c : cases) {
    const Manifests::value_type* prefix = workspace.prefix_of(c.specifier);
    const std::optional<plugins::ecmascript::MappedName> name = workspace.name_of("src/a.ts", c.specifier);
    const std::string found = prefix ? prefix->first : name ? std::string(name->key) : "none";
    EXPECT_EQ(found, c.key == nullptr ? "none" : c.key) << c.specifier;
  }
  // What is added after a look-up is looked up by the next one.
  workspace.add_prefix("%/*", "e");
  const Manifests::value_type* added = workspace.prefix_of("%/x");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->first, "%/*");
  workspace.set_mapping("", {"tsconfig.json", {"@new/*"}});
  const std::optional<plugins::ecmascript::MappedName> mapped_now = workspace.name_of("src/a.ts", "@new/x");
  ASSERT_TRUE(mapped_now.has_value());
  EXPECT_EQ(mapped_now->key, "@new/*");
  EXPECT_EQ(workspace.name_of("src/a.ts", "@acme/core"), std::nullopt);
}

// A file's imports are mapped by the `paths` of the tsconfig.json nearest
// above it, which shadows those above it; one without `paths` applies
// those its `extends` lead to by relative paths ("./base" for
// "./base.json"), the last of a list that has any, within the tree and a
// few files read, however they repeat. A base of a package, outside the
// tree or in a loop maps nothing.
TEST(Workspace, TheMappingOfTheNearestConfig) {
  shared_test::TempTree tree;
  shared_test::TempTree outside;
  outside.file("base.json", R"({"compilerOptions": {"paths": {"@out/*": ["./*"]}}})");
  tree.file("tsconfig.json", R"({"compilerOptions": {"paths": {"@root/*": ["./*"]}}})");
  tree.file("tsconfig.base.json", R"({"compilerOptions": {"paths": {"@acme/*": ["packages/*/src"]}}})");
  tree.file("other.json", R"({"compilerOptions": {"paths": {"@x/*": ["x/*"]}}})");
  tree.file("packages/a/tsconfig.json", R"({"extends": "../../tsconfig.base"})");
  tree.file("packages/b/tsconfig.json", R"({"extends": "../../tsconfig.base.json",
                                           "compilerOptions": {"paths": {"@acme/ui": ["../ui/src"]}}})");
  tree.file("packages/c/tsconfig.json", R"({"extends": "@acme/tsconfig/base.json"})");
  tree.file("packages/d/tsconfig.json", R"({"extends": ["../../tsconfig.base.json", "./local.json"]})");
  tree.file("packages/d/local.json", R"({"extends": "../../other.json"})");
  tree.file("packages/e/tsconfig.json", R"({"extends": "./self.json"})");
  tree.file("packages/e/self.json", R"({"extends": "./tsconfig.json"})");
  tree.file("packages/f/tsconfig.json", R"({"extends": "./base.json"})");
  fs::create_symlink(outside.root() / "base.json", tree.root() / "packages/f/base.json");
  std::string fanned = R"({"extends": [)";
  for (int i = 0; i < 12; ++i) fanned += std::string(i == 0 ? "" : ", ") + R"("./tsconfig.json")";
  tree.file("packages/h/tsconfig.json", fanned + "]}");
  const plugins::ecmascript::Workspace workspace = plugins::ecmascript::read_workspace(tree.root(), {}, true);
  const struct {
    const char* file;
    const char* specifier;
    const char* found;  // "key in file", or none
  } cases[] = {
      {"packages/a/src/x.ts", "@acme/ui/label", "@acme/* in tsconfig.base.json"},
      {"packages/b/src/x.ts", "@acme/ui", "@acme/ui in packages/b/tsconfig.json"},
      {"packages/b/src/x.ts", "@acme/core", nullptr},
      {"packages/c/x.ts", "@acme/ui", nullptr},
      {"packages/d/x.ts", "@x/y", "@x/* in other.json"},
      {"packages/d/x.ts", "@acme/ui", nullptr},
      {"packages/e/x.ts", "@acme/ui", nullptr},
      {"packages/f/x.ts", "@out/y", nullptr},
      {"packages/h/x.ts", "@acme/ui", nullptr},
      {"packages/g/src/x.ts", "@root/y", "@root/* in tsconfig.json"},
      {"x.ts", "@root/y", "@root/* in tsconfig.json"},
      {"x.ts", "react", nullptr},
  };
  for (const auto& c : cases) {
    const std::optional<plugins::ecmascript::MappedName> name = workspace.name_of(c.file, c.specifier);
    EXPECT_EQ(name ? std::string(name->key) + " in " + std::string(name->file) : "none",
              c.found == nullptr ? "none" : c.found)
        << c.file << " " << c.specifier;
  }
}

// Each of 2,100 folders, one in the other, holds a tsconfig.json that
// extends its parent's, and the top one maps a prefix: the files near the
// top apply that mapping, those further down than the bases read for one
// file are noted as past them, each once, and the bases deeper than the
// 4,095 bytes one call of the system takes are read as any other (they
// were once looked for by their whole path, which failed there, and noted
// as no file of the tree).
TEST(Workspace, AChainOfBasesFarBelowTheTree) {
  shared_test::TempTree tree;
  constexpr int kLevels = 2'100;
  const std::string config = R"({"extends": "../tsconfig.json"})";
  tree.file("tsconfig.json", R"({"compilerOptions": {"paths": {"@top/*": ["./*"]}}})");
  std::vector<int> way{::open(tree.root().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
  for (int i = 0; i < kLevels; ++i) {
    ASSERT_EQ(::mkdirat(way.back(), "d", 0755), 0);
    way.push_back(::openat(way.back(), "d", O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_GE(way.back(), 0);
    const int file = ::openat(way.back(), "tsconfig.json", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, config.data(), config.size()), static_cast<ssize_t>(config.size()));
    ::close(file);
  }
  api::UnreadManifests notes;
  plugins::walker::Switches switches;
  switches.manifests = &notes;
  const plugins::ecmascript::Workspace workspace = plugins::ecmascript::read_workspace(tree.root(), switches, true);
  // The folder `levels` down, below the root.
  const auto folder = [](int levels) {
    std::string path;
    for (int i = 0; i < levels; ++i) path += i == 0 ? "d" : "/d";
    return path;
  };
  const auto name_of = [&](int levels) {
    const std::optional<plugins::ecmascript::MappedName> name =
        workspace.name_of(folder(levels) + "/x.ts", "@top/y");
    return name ? std::string(name->key) + " in " + std::string(name->file) : "none";
  };
  EXPECT_EQ(name_of(1), "@top/* in tsconfig.json");
  EXPECT_EQ(name_of(16), "@top/* in tsconfig.json");
  EXPECT_EQ(name_of(17), "none");
  EXPECT_EQ(name_of(kLevels), "none");
  ASSERT_EQ(workspace.mappings().size(), static_cast<size_t>(kLevels) + 1);
  // Every file below the first 16 names the base 16 folders up as past the
  // bases read, from the file 16 folders up from it.
  const std::string past =
      ": its `extends` names \"../tsconfig.json\", past the 16 bases read for one file, which is not read; the "
      "`compilerOptions.paths` of that base do not apply";
  std::map<std::string, std::string> expected;
  for (int levels = 1; levels + 16 <= kLevels; ++levels) {
    expected[tree.path(folder(levels) + "/tsconfig.json")] = past;
  }
  EXPECT_EQ(notes.entries().size(), expected.size());
  for (const auto& [path, fault] : notes.entries()) {
    const auto found = expected.find(path);
    ASSERT_TRUE(found != expected.end()) << path.size() << " bytes: " << fault;
    EXPECT_EQ(fault, found->second) << path.size() << " bytes";
  }
  // Taken down from the deepest folder up: the tree's own removal goes by
  // paths, too long here.
  for (size_t i = way.size() - 1; i > 0; --i) {
    ::unlinkat(way[i], "tsconfig.json", 0);
    ::close(way[i]);
    ::unlinkat(way[i - 1], "d", AT_REMOVEDIR);
  }
  ::close(way[0]);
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

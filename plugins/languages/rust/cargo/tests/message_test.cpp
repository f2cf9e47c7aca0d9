/*
 * Checks how cargo's error text is passed on: `relay_cargo_error` returns it as it is, without the
 * source lines it quotes, when every file it names lies in the analysed tree of a `CargoScope`,
 * and otherwise returns a notice instead. The notice gives the reason and a command that shows
 * cargo's own words. Each case builds a fresh scratch folder, sometimes with manifests or symbolic
 * links, then builds the scope from the analysed folder and a manifest and compares the relayed
 * text. Further tests cover paths too long or too many to follow, where the workspace's root may
 * lie, and the command in the notice, including the overrides `withhold` and `advise` put in its
 * place.
 */
#include "plugins/languages/rust/cargo/message.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/process/process.hpp"
#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace plugins::rust::cargo {
namespace {

// `text` with @W@ replaced by `scratch` and @w@ by `scratch` without its
// leading "/" (as cargo, run from "/", names a file on a ` --> ` line).
std::string placed(std::string text, const std::string& scratch) {
  // Both marks are filled from one scratch path. For "/tmp/s1", @W@ becomes "/tmp/s1" and @w@
  // becomes "tmp/s1", the form in which cargo, run from "/", writes a file after ` --> `.
  for (const auto& [mark, with] : {std::pair<std::string, std::string>{"@W@", scratch}, {"@w@", scratch.substr(1)}}) {
    // Each pass searches from the start of the text again, so every copy of the mark is replaced,
    // not only the first one.
    for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), with);
  }
  // `text` was taken by value, so the caller's template is left as it was and can be filled again
  // for the next case.
  return text;
}

// The manifest of the member `proj` of a workspace whose root is the folder
// above it.
const std::vector<std::pair<std::string, std::string>> kRootAbove = {
    {"ws/Cargo.toml", "[workspace]\nmembers = [\"proj\"]\n"},
    {"ws/proj/Cargo.toml", "[package]\nname = \"p\"\nversion.workspace = true\n"}};

// What cargo 1.95 printed (run from "/", offline) for small trees, the
// scratch folder written @W@: the analysed tree is @W@/proj (@W@/ws/proj
// where a workspace's root is above it), a path dependency outside it is
// @W@/o. A message about files of the tree alone is relayed whole, less the
// source lines it quotes; of any other, nothing shows but the first file
// outside the tree it names (or the root above it), and the command that
// shows it.
TEST(RustCargoMessage, ValuesOfFilesOutsideTheTreeAreWithheld) {
  // One case per cargo message; all of them use the same steps in the loop below.
  const struct {
    const char* name;
    // A key that starts with "link:" makes a symbolic link whose target is the value. Any other
    // key makes a file with that content.
    std::vector<std::pair<std::string, std::string>> files;  // below the scratch folder
    // The analysed folder, relative to the scratch folder. Its `Cargo.toml` is the manifest given
    // to the scope, whether or not that file exists.
    const char* tree;
    // What cargo wrote on standard error, with @W@ and @w@ still unfilled.
    std::string err;
    // The expected output. A leading "!" means a notice is expected, and the rest is only its
    // reason part; without "!" this is the exact relayed text.
    std::string relayed;
  } cases[] = {
      {"a manifest of the tree",
       {},
       "proj",
       "error: invalid type: string \"SECRET-VALUE-xyz\", expected a boolean\n"
       " --> @w@/proj/Cargo.toml:4:12\n"
       "  |\n"
       "4 | autobins = \"SECRET-VALUE-xyz\"\n"
       "  |            ^^^^^^^^^^^^^^^^^^\n",
       "error: invalid type: string \"SECRET-VALUE-xyz\", expected a boolean\n"
       " --> @w@/proj/Cargo.toml:4:12"},
      {"a member of the tree's workspace",
       {},
       "proj",
       "error: invalid type: string \"SECRET-VALUE-xyz\", expected a boolean\n"
       " --> @w@/proj/m/Cargo.toml:4:12\n"
       "  |\n"
       "4 | autobins = \"SECRET-VALUE-xyz\"\n"
       "  |            ^^^^^^^^^^^^^^^^^^\n"
       "error: failed to load manifest for workspace member `@W@/proj/m`\n"
       "referenced by workspace at `@W@/proj/Cargo.toml`\n",
       "error: invalid type: string \"SECRET-VALUE-xyz\", expected a boolean\n"
       " --> @w@/proj/m/Cargo.toml:4:12\n"
       "error: failed to load manifest for workspace member `@W@/proj/m`\n"
       "referenced by workspace at `@W@/proj/Cargo.toml`"},
      {"an offline resolution in the tree",
       {},
       "proj",
       "error: no matching package named `rand` found\n"
       "location searched: crates.io index\n"
       "required by package `p v0.1.0 (@W@/proj)`\n"
       "As a reminder, you're using offline mode (--offline) which can sometimes cause surprising resolution "
       "failures, if this error is too confusing you may wish to retry without `--offline`.\n",
       "error: no matching package named `rand` found\n"
       "location searched: crates.io index\n"
       "required by package `p v0.1.0 (@W@/proj)`\n"
       "As a reminder, you're using offline mode (--offline) which can sometimes cause surprising resolution "
       "failures, if this error is too confusing you may wish to retry without `--offline`."},
      {"a git dependency of the tree",
       {},
       "proj",
       "error: failed to get `g` as a dependency of package `p v0.1.0 (@W@/proj)`\n\n"
       "Caused by:\n  failed to load source for dependency `g`\n\n"
       "Caused by:\n  unable to update https://example.invalid/repo\n\n"
       "Caused by:\n  can't checkout from 'https://example.invalid/repo': you are in the offline mode (--offline)\n",
       "error: failed to get `g` as a dependency of package `p v0.1.0 (@W@/proj)`\n\n"
       "Caused by:\n  failed to load source for dependency `g`\n\n"
       "Caused by:\n  unable to update https://example.invalid/repo\n\n"
       "Caused by:\n  can't checkout from 'https://example.invalid/repo': you are in the offline mode (--offline)"},
      {"a path dependency outside the tree",
       {},
       "proj",
       "error: invalid type: string \"SECRET-VALUE-xyz\", expected a boolean\n"
       " --> @w@/o/Cargo.toml:4:12\n"
       "  |\n"
       "4 | autobins = \"SECRET-VALUE-xyz\"\n"
       "  |            ^^^^^^^^^^^^^^^^^^\n"
       "error: failed to get `o` as a dependency of package `p v0.1.0 (@W@/proj)`\n\n"
       "Caused by:\n  failed to load source for dependency `o`\n\n"
       "Caused by:\n  unable to update @W@/o\n",
       "!it concerns @w@/o/Cargo.toml, outside the analysed tree"},
      {"a version outside the tree, quoted by its first character",
       {},
       "proj",
       "error: unexpected character 'S' while parsing major version number\n"
       " --> @w@/o/Cargo.toml:3:11\n"
       "  |\n"
       "3 | version = \"SECRET-1.x\"\n"
       "  |           ^^^^^^^^^^^^\n"
       "error: failed to get `o` as a dependency of package `p v0.1.0 (@W@/proj)`\n\n"
       "Caused by:\n  failed to load source for dependency `o`\n\n"
       "Caused by:\n  unable to update @W@/o\n",
       "!it concerns @w@/o/Cargo.toml, outside the analysed tree"},
      {"a chain that ends in a manifest outside the tree",
       {},
       "proj",
       "error: failed to get `o` as a dependency of package `p v0.1.0 (@W@/proj)`\n\n"
       "Caused by:\n  failed to load source for dependency `o`\n\n"
       "Caused by:\n  unable to update @W@/o\n\n"
       "Caused by:\n  failed to parse manifest at `@W@/o/Cargo.toml`\n\n"
       "Caused by:\n  failed to parse the `edition` key\n\n"
       "Caused by:\n  supported edition values are `2015`, `2018`, `2021`, or `2024`, but `SECRET-2099` is unknown\n",
       "!it concerns @W@/o, outside the analysed tree"},
      {"a syntax error outside, reached through a member of the tree",
       {},
       "proj",
       "error: string values must be quoted, expected literal string\n"
       " --> @w@/o/Cargo.toml:4:13\n"
       "  |\n"
       "4 | SECRET_LINE=abc123\n"
       "  |             ^^^^^^\n"
       "error: failed to load manifest for workspace member `@W@/proj/m`\n"
       "referenced by workspace at `@W@/proj/Cargo.toml`\n\n"
       "Caused by:\n  failed to load manifest for dependency `o`\n",
       "!it concerns @w@/o/Cargo.toml, outside the analysed tree"},
      {"an offline resolution through a dependency outside the tree",
       {},
       "proj",
       "error: no matching package named `secret-crate-xyz` found\n"
       "location searched: crates.io index\n"
       "required by package `o v0.1.0 (@W@/o)`\n"
       "    ... which satisfies path dependency `o` of package `p v0.1.0 (@W@/proj)`\n"
       "As a reminder, you're using offline mode (--offline) which can sometimes cause surprising resolution "
       "failures, if this error is too confusing you may wish to retry without `--offline`.\n",
       "!it concerns @W@/o, outside the analysed tree"},
      {"a git dependency outside the tree",
       {},
       "proj",
       "error: failed to get `g` as a dependency of package `o v0.1.0 (@W@/o)`\n"
       "    ... which satisfies path dependency `o` of package `p v0.1.0 (@W@/proj)`\n\n"
       "Caused by:\n  failed to load source for dependency `g`\n\n"
       "Caused by:\n  unable to update https://example.invalid/SECRET-repo\n\n"
       "Caused by:\n  can't checkout from 'https://example.invalid/SECRET-repo': you are in the offline mode "
       "(--offline)\n",
       "!it concerns @W@/o, outside the analysed tree"},
      {"a path dependency that is not there",
       {},
       "proj",
       "error: failed to get `o` as a dependency of package `p v0.1.0 (@W@/proj)`\n\n"
       "Caused by:\n  failed to load source for dependency `o`\n\n"
       "Caused by:\n  unable to update @W@/SECRET-missing\n\n"
       "Caused by:\n  failed to read `@W@/SECRET-missing/Cargo.toml`\n\n"
       "Caused by:\n  No such file or directory (os error 2)\n",
       "!it concerns @W@/SECRET-missing, outside the analysed tree"},
      {"a member outside the workspace's root: paths alone",
       {},
       "proj",
       "error: workspace member `@W@/o/Cargo.toml` is not hierarchically below the workspace root "
       "`@W@/proj/Cargo.toml`\n",
       "!it concerns @W@/o/Cargo.toml, outside the analysed tree"},
      {"a value outside the tree holding escaped quotes",
       {},
       "proj",
       "error: invalid type: string \"x\\\", SECRET-Q, \\\"y`z\", expected a boolean\n"
       " --> @w@/o/Cargo.toml:4:12\n"
       "  |\n"
       "4 | autobins = 'x\", SECRET-Q, \"y`z'\n"
       "  |            ^^^^^^^^^^^^^^^^^^^^\n",
       "!it concerns @w@/o/Cargo.toml, outside the analysed tree"},
      {"a value outside the tree holding backticks",
       {},
       "proj",
       "error: failed to parse manifest at `@W@/o/Cargo.toml`\n\n"
       "Caused by:\n  failed to parse the `edition` key\n\n"
       "Caused by:\n  supported edition values are `2015`, `2018`, `2021`, or `2024`, but `a`b SECRET-E'c d` is "
       "unknown\n",
       "!it concerns @W@/o/Cargo.toml, outside the analysed tree"},
      {"a manifest of the tree that is a link to a file outside",
       {{"link:proj/dep/Cargo.toml", "../../outside/.env"}},
       "proj",
       "error: string values must be quoted, expected literal string\n"
       " --> @w@/proj/dep/Cargo.toml:1:13\n"
       "  |\n"
       "1 | SECRET_LINE=abc123\n"
       "  |             ^^^^^^\n"
       "error: failed to get `dep` as a dependency of package `p v0.1.0 (@W@/proj)`\n\n"
       "Caused by:\n  failed to load source for dependency `dep`\n\n"
       "Caused by:\n  unable to update @W@/proj/dep\n",
       "!it concerns @w@/proj/dep/Cargo.toml, outside the analysed tree"},
      {"a member of the tree that is a link outside, with a backtick in its name",
       {{"link:proj/m` x", "../o"}},
       "proj",
       "error: failed to load manifest for workspace member `@W@/proj/m` x`\n"
       "referenced by workspace at `@W@/proj/Cargo.toml`\n\n"
       "Caused by:\n  failed to parse manifest at `@W@/proj/m` x/Cargo.toml`\n\n"
       "Caused by:\n  failed to parse the `edition` key\n\n"
       "Caused by:\n  supported edition values are `2015`, `2018`, `2021`, or `2024`, but `SECRET-ed` is unknown\n",
       "!it concerns @W@/proj/m` x/Cargo.toml`, outside the analysed tree"},
      {"a workspace's root above the tree",
       kRootAbove,
       "ws/proj",
       "error: unexpected character 'S' while parsing major version number\n"
       " --> @w@/ws/Cargo.toml:4:11\n"
       "  |\n"
       "4 | version = \"SECRET-bad-version\"\n"
       "  |           ^^^^^^^^^^^^^^^^^^^^\n"
       "error: failed to parse manifest at `@W@/ws/proj/Cargo.toml`\n\n"
       "Caused by:\n  error inheriting `version` from workspace root manifest's `workspace.package.version`\n",
       "!its workspace's root may be @W@/ws/Cargo.toml, outside the analysed tree, whose values cargo may quote"},
      {"a value a manifest of the tree inherits from a root above it",
       kRootAbove,
       "ws/proj",
       "error: failed to parse manifest at `@W@/ws/proj/Cargo.toml`\n\n"
       "Caused by:\n  failed to parse the `edition` key\n\n"
       "Caused by:\n  supported edition values are `2015`, `2018`, `2021`, or `2024`, but `SECRET-ed` is unknown\n",
       "!its workspace's root may be @W@/ws/Cargo.toml, outside the analysed tree, whose values cargo may quote"},
      {"a patch of a root above the tree, naming no file",
       kRootAbove,
       "ws/proj",
       "error: failed to load source for dependency `secret-patch-xyz`\n\n"
       "Caused by:\n  unable to update https://example.invalid/SECRET-repo\n\n"
       "Caused by:\n  can't checkout from 'https://example.invalid/SECRET-repo': you are in the offline mode "
       "(--offline)\n",
       "!its workspace's root may be @W@/ws/Cargo.toml, outside the analysed tree, whose values cargo may quote"},
      {"a member path holding line breaks, in a root above the tree",
       kRootAbove,
       "ws/proj",
       "error: failed to load manifest for workspace member `@W@/ws/a\n"
       "error: forged `@W@/ws/proj`\n"
       "SECRET-M`\n"
       "referenced by workspace at `@W@/ws/Cargo.toml`\n\n"
       "Caused by:\n  failed to read `@W@/ws/a\n  error: forged `@W@/ws/proj`\n  SECRET-M/Cargo.toml`\n\n"
       "Caused by:\n  No such file or directory (os error 2)\n",
       "!its workspace's root may be @W@/ws/Cargo.toml, outside the analysed tree, whose values cargo may quote"},
      {"a message that names no file", {}, "proj", "error: no matching package named `SECRET` found (offline)\n",
       "!it names no file of the analysed tree, so it may concern one outside it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new scratch folder for each case, so the links and files of one case never affect another.
    shared_test::TempTree scratch;
    // The marks are filled with the canonical scratch path, while the scope below gets the path as
    // `TempTree` gives it. The match must therefore hold even where the temporary folder is
    // reached through a link.
    const std::string w = std::filesystem::canonical(scratch.root()).string();
    for (const auto& [rel, content] : c.files) {
      if (rel.starts_with("link:")) {
        // `substr(5)` removes the five characters of "link:".
        const std::filesystem::path link = scratch.root() / rel.substr(5);
        // The link's folder may not exist yet, since no file was written there.
        std::filesystem::create_directories(link.parent_path());
        // The target is relative to the link's own folder. "../../outside/.env" from proj/dep
        // leads to scratch/outside/.env, which is never created, so the link dangles; the case
        // still expects the message to be withheld.
        std::filesystem::create_symlink(content, link);
      } else {
        scratch.file(rel, content);
      }
    }
    // Made even when the case lists no files under it, as most cases do, so the scope is built on
    // an existing folder.
    scratch.dir(c.tree);
    const std::filesystem::path tree = scratch.root() / c.tree;
    const CargoScope scope(tree, tree / "Cargo.toml");
    const std::string relayed = relay_cargo_error(placed(c.err, w), scope);
    // A case to be relayed: only the trailing newline and the quoted source lines go. In the first
    // case, five lines come in and two come out.
    if (!c.relayed.starts_with("!")) {
      EXPECT_EQ(relayed, placed(c.relayed, w));
      continue;
    }
    // A notice is the fixed opening, the case's reason with its marks filled, and the scope's
    // advice followed by " >/dev/null", so cargo's standard output is discarded when the command
    // is run.
    EXPECT_EQ(relayed, "cargo's message is not shown: " + placed(c.relayed.substr(1), w) + "; to read it, run: " +
                           scope.advice() + " >/dev/null");
    // Both finds are npos when no secret shows. They are equal positions when the first "SECRET-"
    // is the start of SECRET-missing, which is part of the path the notice names in that case.
    EXPECT_EQ(relayed.find("SECRET-"), relayed.find("SECRET-missing")) << "only the path may show";
    // The value on the quoted source line of the syntax-error cases must never appear.
    EXPECT_EQ(relayed.find("abc123"), std::string::npos);
  }
}

// A path longer than any the system takes, as cargo writes it for a member
// pattern of 40,000 parts (twice, 160 KB in all), and more paths than are
// followed: nothing shows but the start of the first path.
TEST(RustCargoMessage, LongPathsAndManyPathsAreNotFollowed) {
  shared_test::TempTree scratch;
  const std::filesystem::path tree = scratch.root() / "proj";
  scratch.dir("proj");
  std::string parts;
  // 40,000 copies of "a/" make a path of 80,000 characters under the tree. The message below names
  // it twice.
  for (int i = 0; i < 40'000; ++i) parts += "a/";
  const std::string path = tree.string() + "/" + parts + "*";
  const std::string notice = "cargo's message is not shown: it names ";
  const std::string relayed = relay_cargo_error(
      "error: failed to load manifest for workspace member `" + path + "`\nreferenced by `" + path + "`\n",
      CargoScope(tree, tree / "Cargo.toml"));
  // The notice still begins with the start of the path, under the tree, so a reader can see where
  // it led.
  ASSERT_TRUE(relayed.starts_with(notice + tree.string() + "/a/a/a/")) << relayed.substr(0, 400);
  // The whole notice stays under 600 bytes, so the path is cut well short of its 80,000
  // characters.
  EXPECT_LT(relayed.size(), 600u);
  EXPECT_NE(relayed.find("…, a path longer than any file's, which cannot be placed in the analysed tree; "),
            std::string::npos)
      << relayed;

  std::string many;
  // One line more than `kMaxCargoPaths`, each naming a different path inside the tree. Even though
  // none leads outside, the count alone is enough for the message to be withheld.
  for (std::size_t i = 0; i <= kMaxCargoPaths; ++i) many += "in `" + tree.string() + "/f" + std::to_string(i) + "`\n";
  EXPECT_TRUE(relay_cargo_error(many, CargoScope(tree, tree / "Cargo.toml"))
                  .starts_with("cargo's message is not shown: it names more paths, or longer ones, than can be "
                               "placed in the analysed tree; "));
}

// Where the workspace's root may lie: a tree that is its own root, or whose
// manifest names a root inside it, keeps cargo's values; a manifest outside
// the tree, or a `Cargo.toml` above it that cargo reads when looking for
// the root, does not.
TEST(RustCargoMessage, AWorkspaceRootOutsideTheTreeWithholdsEveryValue) {
  // Only `outside_root()` and the relaying of a message about the tree's own manifest are checked,
  // for trees that either are or are not their own workspace's root.
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    const char* tree;
    // The manifest given to the scope. In the last case it is the manifest of ws/proj, above the
    // analysed folder ws/proj/src, which makes the root count as outside.
    const char* manifest;  // below the scratch folder
    // Whether `outside_root()` is expected to hold a value.
    bool outside;
  } cases[] = {
      {"a package alone", {{"proj/Cargo.toml", "[package]\nname = \"p\"\n"}}, "proj", "proj/Cargo.toml", false},
      {"a root that names its members",
       {{"proj/Cargo.toml", "[workspace]\nmembers = [\"m\"]\n"}, {"Cargo.toml", "[workspace]\n"}},
       "proj", "proj/Cargo.toml", false},
      {"a member naming its root in the tree",
       {{"proj/Cargo.toml", "[workspace]\n"}, {"proj/m/Cargo.toml", "[package]\nworkspace = \"..\"\n"}},
       "proj", "proj/m/Cargo.toml", false},
      {"a member naming its root above the tree",
       {{"ws/Cargo.toml", "[workspace]\n"}, {"ws/proj/Cargo.toml", "[package]\nworkspace = \"..\"\n"}},
       "ws/proj", "ws/proj/Cargo.toml", true},
      {"a manifest above the tree", kRootAbove, "ws/proj", "ws/proj/Cargo.toml", true},
      {"the manifest of a folder above the tree", kRootAbove, "ws/proj/src", "ws/proj/Cargo.toml", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shared_test::TempTree scratch;
    for (const auto& [rel, content] : c.files) scratch.file(rel, content);
    scratch.dir(c.tree);
    // Unlike the cases above, the manifest here need not be `Cargo.toml` of the analysed folder.
    const CargoScope scope(scratch.root() / c.tree, scratch.root() / c.manifest);
    EXPECT_EQ(scope.outside_root().has_value(), c.outside);
    // This message names only the tree's own `Cargo.toml`, inside the tree.
    const std::string said = "error: `x` of `" + (scratch.root() / c.tree / "Cargo.toml").string() + "`";
    // An outside root withholds even a message that names only files of the tree, because that
    // root's values may show in it.
    EXPECT_EQ(relay_cargo_error(said, scope) == said, !c.outside);
  }
}

// The command the notice gives to read cargo's message runs cargo as vorlix
// does: from "/", without the wrappers of the environment, with the `rustc`
// of the search path and without the cache of rustc's answers, offline;
// where the tree holds what may lend cargo values from outside it, that
// reason is given, whatever cargo's words name.
TEST(RustCargoMessage, TheNoticeGivesCargoAsVorlixRunsIt) {
  shared_test::TempTree scratch;
  scratch.dir("proj");
  // Canonical, because the advice names the manifest by this path and the message below writes it
  // as cargo would.
  const std::filesystem::path tree = std::filesystem::canonical(scratch.root()) / "proj";
  // The advice pins `RUSTC` to the `rustc` found on the search path. When none is found, it
  // removes `RUSTC` from the environment instead.
  const std::optional<std::filesystem::path> rustc = process::find_program("rustc");
  const std::string env = rustc ? "env -u RUSTC_WRAPPER -u RUSTC_WORKSPACE_WRAPPER CARGO_CACHE_RUSTC_INFO=0 RUSTC=" +
                                      rustc->string()
                                : "env -u RUSTC_WRAPPER -u RUSTC_WORKSPACE_WRAPPER -u RUSTC CARGO_CACHE_RUSTC_INFO=0";
  // Not const, because `withhold` and `advise` change the scope below.
  CargoScope scope(tree, tree / "Cargo.toml");
  EXPECT_EQ(scope.advice(), "(cd / && " + env + " cargo metadata --format-version 1 --manifest-path " +
                                (tree / "Cargo.toml").string() + " --offline)");
  // `relative_path` drops the leading "/", as cargo writes a file on a ` --> ` line when run from
  // "/".
  const std::string inside = "error: invalid type: string \"SECRET\", expected a boolean\n --> " +
                             (tree / "Cargo.toml").relative_path().string() + ":4:12";
  // With no reason given yet, a message about the tree alone comes through unchanged, with its
  // value.
  EXPECT_EQ(relay_cargo_error(inside, scope), inside);
  // After a reason is given, the same message is withheld even though it names only a file of the
  // tree.
  scope.withhold("the manifest M names ../o, which leads outside the analysed tree");
  // The notice below shows only the first reason; the second does not appear.
  scope.withhold("a second reason");
  // Takes the place of the scope's own command in the notice, which still gains " >/dev/null".
  scope.advise("(cd / && my-cargo metadata)");
  EXPECT_EQ(relay_cargo_error(inside, scope),
            "cargo's message is not shown: the manifest M names ../o, which leads outside the analysed tree; to read "
            "it, run: (cd / && my-cargo metadata) >/dev/null");
}

}  // namespace
}  // namespace plugins::rust::cargo

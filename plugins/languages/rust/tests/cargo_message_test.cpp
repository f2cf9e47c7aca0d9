/*
 * Tests how cargo's error text is relayed when it may quote values from files outside the analysed
 * tree, and how a `CargoScope` judges whether the workspace's root lies outside that tree. Each
 * case builds a fresh scratch tree with `TempTree`, including symbolic links where a case asks for
 * one. It writes the canonical scratch path into a recorded cargo message through `placed`, passes
 * that to `relay_cargo_error` with a scope made from the tree and a manifest, and compares the
 * result. Messages about the tree alone come back whole, less the source lines cargo quotes; the
 * others keep paths, file:line:column positions and cargo's own words, with every quoted value
 * turned into "…". `without_quoted_values` is also tested alone, to pin down where a quotation or
 * a URL starts and ends.
 */
#include "plugins/languages/rust/cargo_message.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace plugins::rust {
namespace {

// `text` with @W@ replaced by `scratch` and @w@ by `scratch` without its
// leading "/" (as cargo, run from "/", names a file on a ` --> ` line).
std::string placed(std::string text, const std::string& scratch) {
  // Both marks are replaced, "@W@" first; `scratch.substr(1)` needs `scratch` to be an absolute
  // path starting with "/", which the canonical scratch path is. For example, with scratch
  // "/tmp/s", " --> @w@/proj/Cargo.toml" becomes " --> tmp/s/proj/Cargo.toml".
  for (const auto& [mark, with] : {std::pair<std::string, std::string>{"@W@", scratch}, {"@w@", scratch.substr(1)}}) {
    // Each search starts again at the front of `text`, so the loop ends only because `with` never
    // contains `mark`; every occurrence is replaced, not just the first.
    for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), with);
  }
  // `text` is taken by value, so the recorded case strings stay unchanged and can be placed again
  // for the expected side.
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
// source lines it quotes; any other without the values it quotes, keeping
// the paths, files, lines and columns it names.
TEST(RustCargoMessage, ValuesOfFilesOutsideTheTreeAreWithheld) {
  // One recorded cargo run per row; `files` and `tree` shape the scratch folder, `err` is what
  // cargo wrote and `relayed` is what must come out.
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // below the scratch folder
    // The analysed folder, relative to the scratch folder; it is made even when no file lands in
    // it.
    const char* tree;
    // Cargo's text with its final newline, holding the @W@ and @w@ marks that `placed` fills in.
    std::string err;
    // Every expected text lacks the final newline of `err` and the "  |", "4 | …" and caret lines
    // of quoted source, so the relay drops both.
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
       "error: invalid type: string \"…\", expected a boolean\n"
       " --> @w@/o/Cargo.toml:4:12\n"
       "error: failed to get `…` as a dependency of package `… (@W@/proj)`\n\n"
       "Caused by:\n  failed to load source for dependency `…`\n\n"
       "Caused by:\n  unable to update @W@/o"},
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
       "error: unexpected character '…' while parsing major version number\n"
       " --> @w@/o/Cargo.toml:3:11\n"
       "error: failed to get `…` as a dependency of package `… (@W@/proj)`\n\n"
       "Caused by:\n  failed to load source for dependency `…`\n\n"
       "Caused by:\n  unable to update @W@/o"},
      {"a chain that ends in a manifest outside the tree",
       {},
       "proj",
       "error: failed to get `o` as a dependency of package `p v0.1.0 (@W@/proj)`\n\n"
       "Caused by:\n  failed to load source for dependency `o`\n\n"
       "Caused by:\n  unable to update @W@/o\n\n"
       "Caused by:\n  failed to parse manifest at `@W@/o/Cargo.toml`\n\n"
       "Caused by:\n  failed to parse the `edition` key\n\n"
       "Caused by:\n  supported edition values are `2015`, `2018`, `2021`, or `2024`, but `SECRET-2099` is unknown\n",
       "error: failed to get `…` as a dependency of package `… (@W@/proj)`\n\n"
       "Caused by:\n  failed to load source for dependency `…`\n\n"
       "Caused by:\n  unable to update @W@/o\n\n"
       "Caused by:\n  failed to parse manifest at `@W@/o/Cargo.toml`\n\n"
       "Caused by:\n  failed to parse the `…` key\n\n"
       "Caused by:\n  supported edition values are `…`, `…`, `…`, or `…`, but `…` is unknown"},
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
       "error: string values must be quoted, expected literal string\n"
       " --> @w@/o/Cargo.toml:4:13\n"
       "error: failed to load manifest for workspace member `@W@/proj/m`\n"
       "referenced by workspace at `@W@/proj/Cargo.toml`\n\n"
       "Caused by:\n  failed to load manifest for dependency `…`"},
      {"an offline resolution through a dependency outside the tree",
       {},
       "proj",
       "error: no matching package named `secret-crate-xyz` found\n"
       "location searched: crates.io index\n"
       "required by package `o v0.1.0 (@W@/o)`\n"
       "    ... which satisfies path dependency `o` of package `p v0.1.0 (@W@/proj)`\n"
       "As a reminder, you're using offline mode (--offline) which can sometimes cause surprising resolution "
       "failures, if this error is too confusing you may wish to retry without `--offline`.\n",
       "error: no matching package named `…` found\n"
       "location searched: crates.io index\n"
       "required by package `… (@W@/o)`\n"
       "    ... which satisfies path dependency `…` of package `… (@W@/proj)`\n"
       "As a reminder, you're using offline mode (--offline) which can sometimes cause surprising resolution "
       "failures, if this error is too confusing you may wish to retry without `…`."},
      {"a git dependency outside the tree",
       {},
       "proj",
       "error: failed to get `g` as a dependency of package `o v0.1.0 (@W@/o)`\n"
       "    ... which satisfies path dependency `o` of package `p v0.1.0 (@W@/proj)`\n\n"
       "Caused by:\n  failed to load source for dependency `g`\n\n"
       "Caused by:\n  unable to update https://example.invalid/SECRET-repo\n\n"
       "Caused by:\n  can't checkout from 'https://example.invalid/SECRET-repo': you are in the offline mode "
       "(--offline)\n",
       "error: failed to get `…` as a dependency of package `… (@W@/o)`\n"
       "    ... which satisfies path dependency `…` of package `… (@W@/proj)`\n\n"
       "Caused by:\n  failed to load source for dependency `…`\n\n"
       "Caused by:\n  unable to update …\n\n"
       "Caused by:\n  can't checkout from '…': you are in the offline mode (--offline)"},
      {"a path dependency that is not there",
       {},
       "proj",
       "error: failed to get `o` as a dependency of package `p v0.1.0 (@W@/proj)`\n\n"
       "Caused by:\n  failed to load source for dependency `o`\n\n"
       "Caused by:\n  unable to update @W@/SECRET-missing\n\n"
       "Caused by:\n  failed to read `@W@/SECRET-missing/Cargo.toml`\n\n"
       "Caused by:\n  No such file or directory (os error 2)\n",
       "error: failed to get `…` as a dependency of package `… (@W@/proj)`\n\n"
       "Caused by:\n  failed to load source for dependency `…`\n\n"
       "Caused by:\n  unable to update @W@/SECRET-missing\n\n"
       "Caused by:\n  failed to read `@W@/SECRET-missing/Cargo.toml`\n\n"
       "Caused by:\n  No such file or directory (os error 2)"},
      {"a member outside the workspace's root: paths alone",
       {},
       "proj",
       "error: workspace member `@W@/o/Cargo.toml` is not hierarchically below the workspace root "
       "`@W@/proj/Cargo.toml`\n",
       "error: workspace member `@W@/o/Cargo.toml` is not hierarchically below the workspace root "
       "`@W@/proj/Cargo.toml`"},
      {"a value outside the tree holding escaped quotes",
       {},
       "proj",
       "error: invalid type: string \"x\\\", SECRET-Q, \\\"y`z\", expected a boolean\n"
       " --> @w@/o/Cargo.toml:4:12\n"
       "  |\n"
       "4 | autobins = 'x\", SECRET-Q, \"y`z'\n"
       "  |            ^^^^^^^^^^^^^^^^^^^^\n",
       "error: invalid type: string \"…\", expected a boolean\n"
       " --> @w@/o/Cargo.toml:4:12"},
      {"a value outside the tree holding backticks",
       {},
       "proj",
       "error: failed to parse manifest at `@W@/o/Cargo.toml`\n\n"
       "Caused by:\n  failed to parse the `edition` key\n\n"
       "Caused by:\n  supported edition values are `2015`, `2018`, `2021`, or `2024`, but `a`b SECRET-E'c d` is "
       "unknown\n",
       "error: failed to parse manifest at `@W@/o/Cargo.toml`\n\n"
       "Caused by:\n  failed to parse the `…` key\n\n"
       "Caused by:\n  supported edition values are `…`, `…`, `…`, or `…`, but `…` is unknown"},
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
       "error: string values must be quoted, expected literal string\n"
       " --> @w@/proj/dep/Cargo.toml:1:13\n"
       "error: failed to get `…` as a dependency of package `… (@W@/proj)`\n\n"
       "Caused by:\n  failed to load source for dependency `…`\n\n"
       "Caused by:\n  unable to update @W@/proj/dep"},
      {"a member of the tree that is a link outside, with a backtick in its name",
       {{"link:proj/m` x", "../o"}},
       "proj",
       "error: failed to load manifest for workspace member `@W@/proj/m` x`\n"
       "referenced by workspace at `@W@/proj/Cargo.toml`\n\n"
       "Caused by:\n  failed to parse manifest at `@W@/proj/m` x/Cargo.toml`\n\n"
       "Caused by:\n  failed to parse the `edition` key\n\n"
       "Caused by:\n  supported edition values are `2015`, `2018`, `2021`, or `2024`, but `SECRET-ed` is unknown\n",
       "error: failed to load manifest for workspace member `@W@/proj/m` x`\n"
       "referenced by workspace at `@W@/proj/Cargo.toml`\n\n"
       "Caused by:\n  failed to parse manifest at `@W@/proj/m` x/Cargo.toml`\n\n"
       "Caused by:\n  failed to parse the `…` key\n\n"
       "Caused by:\n  supported edition values are `…`, `…`, `…`, or `…`, but `…` is unknown"},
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
       "error: unexpected character '…' while parsing major version number\n"
       " --> @w@/ws/Cargo.toml:4:11\n"
       "error: failed to parse manifest at `@W@/ws/proj/Cargo.toml`\n\n"
       "Caused by:\n  error inheriting `…` from workspace root manifest's `…`"},
      {"a value a manifest of the tree inherits from a root above it",
       kRootAbove,
       "ws/proj",
       "error: failed to parse manifest at `@W@/ws/proj/Cargo.toml`\n\n"
       "Caused by:\n  failed to parse the `edition` key\n\n"
       "Caused by:\n  supported edition values are `2015`, `2018`, `2021`, or `2024`, but `SECRET-ed` is unknown\n",
       "error: failed to parse manifest at `@W@/ws/proj/Cargo.toml`\n\n"
       "Caused by:\n  failed to parse the `…` key\n\n"
       "Caused by:\n  supported edition values are `…`, `…`, `…`, or `…`, but `…` is unknown"},
      {"a patch of a root above the tree, naming no file",
       kRootAbove,
       "ws/proj",
       "error: failed to load source for dependency `secret-patch-xyz`\n\n"
       "Caused by:\n  unable to update https://example.invalid/SECRET-repo\n\n"
       "Caused by:\n  can't checkout from 'https://example.invalid/SECRET-repo': you are in the offline mode "
       "(--offline)\n",
       "error: failed to load source for dependency `…`\n\n"
       "Caused by:\n  unable to update …\n\n"
       "Caused by:\n  can't checkout from '…': you are in the offline mode (--offline)"},
      {"a member path holding line breaks, in a root above the tree",
       kRootAbove,
       "ws/proj",
       "error: failed to load manifest for workspace member `@W@/ws/a\n"
       "error: forged `@W@/ws/proj`\n"
       "SECRET-M`\n"
       "referenced by workspace at `@W@/ws/Cargo.toml`\n\n"
       "Caused by:\n  failed to read `@W@/ws/a\n  error: forged `@W@/ws/proj`\n  SECRET-M/Cargo.toml`\n\n"
       "Caused by:\n  No such file or directory (os error 2)\n",
       "error: failed to load manifest for workspace member `…`\n\n"
       "Caused by:\n  failed to read `…`\n\n"
       "Caused by:\n  No such file or directory (os error 2)"},
      {"a message that names no file", {}, "proj", "error: no matching package named `SECRET` found (offline)\n",
       "error: no matching package named `…` found (offline)"},
  };
  // A new `TempTree` per case keeps links and files of one case from changing how the next one is
  // judged.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shared_test::TempTree scratch;
    // Cargo prints canonical paths, so the marks get the canonical scratch folder; the scope below
    // is built from `scratch.root()`, so where the two differ the expectations need the relay to
    // match them anyway.
    const std::string w = std::filesystem::canonical(scratch.root()).string();
    // An entry whose name starts with "link:" makes a symbolic link whose target is the entry's
    // content; any other entry is written as a file.
    for (const auto& [rel, content] : c.files) {
      if (rel.starts_with("link:")) {
        // `substr(5)` drops the five characters of "link:"; "link:proj/dep/Cargo.toml" gives the
        // link scratch/proj/dep/Cargo.toml.
        const std::filesystem::path link = scratch.root() / rel.substr(5);
        // `create_symlink` does not make missing folders, so the link's parent is made first.
        std::filesystem::create_directories(link.parent_path());
        // The target is stored as written, relative to the link's folder: "../../outside/.env"
        // from proj/dep points to scratch/outside/.env, which no case writes. Compared with the "a
        // member of the tree's workspace" case, whose in-tree path is relayed whole, this case
        // expects values withheld, so a path under the tree that is a link leading out counts as
        // outside.
        std::filesystem::create_symlink(content, link);
      } else {
        scratch.file(rel, content);
      }
    }
    // The tree folder must exist even in cases that list no files, such as most rows here.
    scratch.dir(c.tree);
    const std::filesystem::path tree = scratch.root() / c.tree;
    // The scope takes the tree's own Cargo.toml as its manifest, which makes the workspace root
    // the tree itself; `AWorkspaceRootOutsideTheTreeWithholdsEveryValue` covers the other cases.
    const std::string relayed = relay_cargo_error(placed(c.err, w), CargoScope(tree, tree / "Cargo.toml"));
    EXPECT_EQ(relayed, placed(c.relayed, w));
    // Only cases whose expected text withholds something ("…", the UTF-8 ellipsis) get the checks
    // for leaked marker strings.
    if (c.relayed.find("…") != std::string::npos) {
      EXPECT_EQ(relayed.find("SECRET-VALUE"), std::string::npos);
      // The first "SECRET-" must be the one in the kept path "@W@/SECRET-missing", or there must
      // be none at all; in that case both finds give `npos`. In "a path dependency that is not
      // there", both finds stop at "/SECRET-missing".
      EXPECT_EQ(relayed.find("SECRET-"), relayed.find("SECRET-missing")) << "only the path may show";
      // "abc123" appears only in a quoted source line, so this checks that such lines are dropped
      // from messages about outside files.
      EXPECT_EQ(relayed.find("abc123"), std::string::npos);
    }
  }
}

// What withholding keeps of cargo's own words, and where a quotation that
// never closes ends.
TEST(RustCargoMessage, WithholdingKeepsCargosOwnWords) {
  // Each row pairs a raw phrase with its expected form after `without_quoted_values`.
  const struct {
    const char* said;
    const char* withheld;
  } cases[] = {
      {"you're using it; the root manifest's `key`", "you're using it; the root manifest's `…`"},
      {"a path `/w/o/Cargo.toml`, a package `o v0.1.0 (/w/o)`, a name `o`",
       "a path `/w/o/Cargo.toml`, a package `… (/w/o)`, a name `…`"},
      {"string \"a\\\"b\", then (--offline)", "string \"…\", then (--offline)"},
      // A URL goes up to the next blank, whatever marks it holds.
      {"update https://h/x, then ssh://u:p@g/y).", "update … then …"},
      {"at (https://h/x) and `x`.https://h/y", "at (… and `…`.…"},
      {"char 'S' in 'it's'", "char '…' in '…'"},
      {"open 'x\nnext line", "open '…\nnext line"},
      {"open `x\nnext line", "open `…"},
      {"open \"x\nnext line", "open \"…"},
  };
  // Read from the rows: a quotation in backticks, double quotes or single quotes becomes "…". A
  // backticked absolute path and the parenthesised path after a package are kept. An apostrophe
  // inside a word, as in "you're" or "it's", neither opens nor closes a quotation. An escaped \"
  // stays inside its string. A URL runs up to the next blank, taking its comma or closing bracket
  // with it. An unclosed single quote ends at the line break, while an unclosed backtick or double
  // quote takes the rest of the text.
  for (const auto& c : cases) EXPECT_EQ(without_quoted_values(c.said), c.withheld) << c.said;
}

// Where the workspace's root may lie: a tree that is its own root, or whose
// manifest names a root inside it, keeps cargo's values; a manifest outside
// the tree, or a `Cargo.toml` above it that cargo reads when looking for
// the root, does not.
TEST(RustCargoMessage, AWorkspaceRootOutsideTheTreeWithholdsEveryValue) {
  // Each row gives the files to write, the analysed folder, the manifest handed to the scope and
  // whether its root should count as outside.
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    const char* tree;
    // The manifest need not lie inside `tree`: in the last row the tree is ws/proj/src and the
    // manifest ws/proj/Cargo.toml.
    const char* manifest;  // below the scratch folder
    // The expected `outside_root()`, and also whether a message about the tree's own manifest gets
    // its values withheld.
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
  // In "a root that names its members", a Cargo.toml at the scratch root holds a workspace, yet
  // proj/Cargo.toml is itself a root, so the result is false. In "a member naming its root above
  // the tree", workspace = ".." points at ws, outside ws/proj, so it is true.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shared_test::TempTree scratch;
    // Only plain files here: whether the root is outside is decided from manifest contents and
    // folder places, not from links.
    for (const auto& [rel, content] : c.files) scratch.file(rel, content);
    scratch.dir(c.tree);
    const CargoScope scope(scratch.root() / c.tree, scratch.root() / c.manifest);
    EXPECT_EQ(scope.outside_root(), c.outside);
    // The message names the tree's own Cargo.toml, which would be relayed with its values kept if
    // the root were inside.
    const std::string said = "error: `x` of `" + (scratch.root() / c.tree / "Cargo.toml").string() + "`";
    // The quoted `x` becomes "…" exactly when the root is outside, so an outside root withholds
    // values even in messages about the tree's own files.
    EXPECT_EQ(relay_cargo_error(said, scope).starts_with("error: `…`"), c.outside);
  }
}

}  // namespace
}  // namespace plugins::rust

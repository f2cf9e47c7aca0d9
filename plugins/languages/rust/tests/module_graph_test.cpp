#include "plugins/languages/rust/module_graph.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/file/read.hpp"

#include "plugins/languages/rust/collapse.hpp"
#include "plugins/languages/rust/tests/parse.hpp"
#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace plugins::rust {
namespace {

using module_graph::UseRecord;
using K = VisibilityClass::Kind;

// A one-package workspace whose library root is src/lib.rs of `tree`.
CargoMetadata one_library(const shared_test::TempTree& tree, std::vector<std::string> kinds = {"lib"}) {
  CargoMetadata m;
  CargoPackage p{"pkg 0.1", "pkg", "0.1.0", tree.path("Cargo.toml"), {}};
  p.targets.push_back(CargoTarget{"pkg", std::move(kinds), tree.path("src/lib.rs")});
  m.packages.push_back(std::move(p));
  m.workspace_members.push_back("pkg 0.1");
  return m;
}

RustGraph built(const CargoMetadata& m, bool skip_tests = true) {
  RustGraph g;
  auto done = module_graph::build(m, skip_tests, g);
  EXPECT_TRUE(done.ok()) << done.error().message();
  return g;
}

const RustNode* node_at(const RustGraph& g, std::string_view path) {
  for (const RustNode& n : g.nodes) {
    if (n.path == path) return &n;
  }
  return nullptr;
}

TEST(RustModuleGraph, VisibilityClass) {
  const struct {
    const char* source;
    VisibilityClass expected;
  } cases[] = {
      {"pub mod m;", {K::Public, {}}},
      {"mod m;", {K::Private, {}}},
      {"pub(crate) mod m;", {K::Crate, {}}},
      {"pub(in crate) mod m;", {K::Crate, {}}},
      {"pub(super) mod m;", {K::Super, {}}},
      {"pub(self) mod m;", {K::Private, {}}},
      {"pub(in super::super) mod m;", {K::Restricted, "super::super"}},
      {"pub(in crate::a) mod m;", {K::Restricted, "crate::a"}},
  };
  for (const auto& c : cases) {
    const SourceFile file = testing::parse(c.source);
    const ItemList list = items(file, file.root());
    ASSERT_EQ(list.items.size(), 1u) << c.source;
    EXPECT_EQ(visibility_class(visibility(file, list.items[0].node)), c.expected) << c.source;
  }
}

TEST(RustModuleGraph, PathAttribute) {
  const struct {
    const char* source;
    std::optional<std::string> expected;
  } cases[] = {
      {R"(#[path = "gen/x.rs"] mod x;)", "gen/x.rs"},
      {R"(#[cfg(unix)] #[path = "a\\b.rs"] mod x;)", "a\\b.rs"},
      {R"(/// doc
#[path = "y.rs"] #[path = "z.rs"] mod x;)",
       "y.rs"},
      {R"(#[path("x.rs")] mod x;)", std::nullopt},
      {R"(#[path = concat!("x", ".rs")] mod x;)", std::nullopt},
      {R"(#[a::path = "x.rs"] mod x;)", std::nullopt},
      {"mod x;", std::nullopt},
  };
  for (const auto& c : cases) {
    const SourceFile file = testing::parse(c.source);
    const ItemList list = items(file, file.root());
    ASSERT_EQ(list.items.size(), 1u) << c.source;
    EXPECT_EQ(path_attribute(file, list.attrs_of(list.items[0])), c.expected) << c.source;
  }
}

TEST(RustModuleGraph, LabelsAndIds) {
  const CargoPackage app{"app 1", "app", "1.0.0", "", {}};
  EXPECT_EQ(crate_label(app, CargoTarget{"app", {"lib"}, ""}), "app");
  EXPECT_EQ(crate_label(app, CargoTarget{"app", {"bin"}, ""}), "app (bin)");
  EXPECT_EQ(crate_label(app, CargoTarget{"tool", {"bin"}, ""}), "app (bin tool)");
  EXPECT_EQ(target_kind_label(CargoTarget{"x", {"staticlib", "rlib"}, ""}), "rlib");
  EXPECT_EQ(target_kind_label(CargoTarget{"x", {"example"}, ""}), "?");
  const std::vector<std::string> path{"net", "tcp"};
  EXPECT_EQ(module_id("P", "lib", "app", {}), "mod:P::lib:app");
  EXPECT_EQ(module_id("P", "lib", "app", path), "mod:P::lib:app::net::tcp");
  EXPECT_EQ(join_fact_set(std::set<std::string>{}), std::nullopt);
  EXPECT_EQ(join_fact_set(std::set<std::string>{"b", "a"}), "a,b");
}

// The candidates in order. A link that leads out of the tree is a module's
// file whether or not anything is at its end (the walk then leaves it
// unresolved with a warning); a dangling link inside the tree is not.
TEST(RustModuleGraph, SubmoduleCandidates) {
  shared_test::TempTree tree;
  tree.file("pkg/src/util.rs");
  tree.file("pkg/src/net/mod.rs");
  tree.file("pkg/src/bin/tool/cfg.rs");
  tree.file("pkg/src/gen/x.rs");
  tree.file("pkg/src/gone/mod.rs");
  tree.file("pkg/src/stale/mod.rs");
  std::filesystem::create_symlink(tree.path("out/nothing.rs"), tree.path("pkg/src/gone.rs"));
  std::filesystem::create_symlink(tree.path("pkg/src/nothing.rs"), tree.path("pkg/src/stale.rs"));
  const TreeBoundary boundary(tree.path("pkg"));
  const auto found = [&](std::string_view file, std::string_view name) {
    const auto p = resolve_submodule_path(tree.path("pkg/" + std::string(file)), name, boundary);
    return p ? p->string().substr(tree.path("pkg").size() + 1) : std::string("-");
  };
  EXPECT_EQ(found("src/lib.rs", "util"), "src/util.rs");
  EXPECT_EQ(found("src/main.rs", "net"), "src/net/mod.rs");
  EXPECT_EQ(found("src/bin/tool.rs", "cfg"), "src/bin/tool/cfg.rs");
  EXPECT_EQ(found("src/net/mod.rs", "util"), "-");
  EXPECT_EQ(found("src/lib.rs", "missing"), "-");
  EXPECT_EQ(found("src/lib.rs", "gone"), "src/gone.rs");
  EXPECT_EQ(found("src/lib.rs", "stale"), "src/stale/mod.rs");
}

// Both files of a cfg pair appear, each with its own facts; the module map
// and ids stay those of one module.
TEST(RustModuleGraph, CfgPairGivesBothFiles) {
  shared_test::TempTree tree;
  tree.file("src/lib.rs",
            "#[cfg(unix)]\n#[path = \"unix.rs\"]\nmod imp;\n#[cfg(windows)]\n#[path = \"windows.rs\"]\nmod imp;\n");
  tree.file("src/unix.rs", "pub struct Fd;\n");
  tree.file("src/windows.rs", "pub struct Handle;\npub trait Raw {}\n");
  const RustGraph g = built(one_library(tree));
  const RustNode* unix = node_at(g, tree.path("src/unix.rs"));
  const RustNode* windows = node_at(g, tree.path("src/windows.rs"));
  ASSERT_TRUE(unix && windows);
  EXPECT_EQ(unix->id, windows->id);
  EXPECT_EQ(unix->types, "Fd");
  EXPECT_EQ(unix->loc, 1u);
  EXPECT_EQ(windows->types, "Handle");
  EXPECT_EQ(windows->traits, "Raw");
  EXPECT_EQ(windows->loc, 2u);
  const api::FileGraph files = collapse::collapse(g);
  ASSERT_EQ(files.nodes.size(), 3u);
  EXPECT_EQ(files.edges.size(), 2u);  // lib.rs contains each file
}

TEST(RustModuleGraph, TestModulesAndMissingFiles) {
  shared_test::TempTree tree;
  tree.file("src/lib.rs", "mod missing;\n#[cfg(test)]\nmod tests;\n#[cfg(test)] extern crate quickcheck;\n");
  tree.file("src/tests.rs", "use super::*;\n");
  {
    const RustGraph g = built(one_library(tree), true);
    EXPECT_EQ(node_at(g, tree.path("src/tests.rs")), nullptr);
    ASSERT_EQ(g.nodes.size(), 2u);  // the root and `missing`, without facts
    EXPECT_EQ(g.nodes[1].name, "missing");
    EXPECT_EQ(g.nodes[1].path, tree.path("src/lib.rs"));
    EXPECT_FALSE(g.nodes[1].loc);
    EXPECT_EQ(g.nodes[0].items, 2u);  // two `mod`s; `extern crate` weighs nothing
  }
  {
    const RustGraph g = built(one_library(tree), false);
    const RustNode* tests = node_at(g, tree.path("src/tests.rs"));
    ASSERT_NE(tests, nullptr);
    ASSERT_FALSE(g.edges.empty());
    EXPECT_EQ(g.edges.back().kind, EdgeKind::Super);
    EXPECT_EQ(g.edges.back().source, tests->id);
  }
}

TEST(RustModuleGraph, InlineModuleSpan) {
  shared_test::TempTree tree;
  tree.file("src/lib.rs", "\n\n\n\n\n\n\n\n\n/// Doc.\npub mod a {\n    mod b;\n    fn f() {}\n}\n");
  tree.file("src/b.rs", "fn g() {}\n");
  const RustGraph g = built(one_library(tree));
  ASSERT_EQ(g.nodes.size(), 3u);
  EXPECT_EQ(g.nodes[1].inline_start, 10u);
  EXPECT_EQ(g.nodes[1].loc, 5u);
  // `mod b;` inside an inline module is looked for beside the file.
  EXPECT_EQ(g.nodes[2].path, tree.path("src/b.rs"));
  EXPECT_EQ(g.nodes[2].id, "mod:pkg 0.1::lib:pkg::a::b");
}

// Inline modules nested far deeper than a call stack would allow.
TEST(RustModuleGraph, DeepInlineNesting) {
  shared_test::TempTree tree;
  constexpr int kDepth = 1000;
  std::string text;
  for (int i = 0; i < kDepth; ++i) text += "mod m {";
  for (int i = 0; i < kDepth; ++i) text += "}";
  tree.file("src/lib.rs", text + "\n");
  const RustGraph g = built(one_library(tree));
  EXPECT_EQ(g.nodes.size(), static_cast<std::size_t>(kDepth + 1));
}

// A candidate that is no regular file (but a named pipe, see below), or
// holds a NUL byte, is never read: the package fails with the reading error.
TEST(RustModuleGraph, UnreadableCandidates) {
  const struct {
    const char* name;
    const char* lib;
    const char* cause;
  } cases[] = {
      {"device", "#[path = \"null\"] mod p;\n", "a character device, not a regular file"},
      {"nul", "mod n;\n", "holds a NUL byte"},
      {"dir", "#[path = \"d\"] mod p;\n", ""},
      {"latin1", "mod l;\n", "stream did not contain valid UTF-8"},
  };
  for (const auto& c : cases) {
    shared_test::TempTree tree;
    tree.file("src/lib.rs", c.lib);
    std::filesystem::create_symlink("/dev/null", tree.path("src/null"));
    tree.file("src/n.rs", std::string_view("fn f() {}\0\n", 11));
    tree.dir("src/d");
    tree.file("src/l.rs", "// caf\xe9\n");
    RustGraph g;
    auto done = module_graph::build(one_library(tree), true, g);
    ASSERT_FALSE(done.ok()) << c.name;
    const auto& chain = done.error().chain();
    ASSERT_EQ(chain.size(), 3u) << c.name;
    EXPECT_EQ(chain[0], "processing package pkg") << c.name;
    EXPECT_TRUE(chain[1].starts_with("reading " + tree.path("src/"))) << chain[1];
    if (*c.cause) {
      EXPECT_EQ(chain[2], c.cause) << c.name;
    }
  }
}

// Counts the lines of `log` that hold `text`.
std::size_t lines_with(const std::string& log, std::string_view text) {
  std::size_t n = 0;
  for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) ++n;
  return n;
}

// A one-package workspace in the folder pkg of `tree`, with `targets`.
CargoMetadata package_in(const shared_test::TempTree& tree, std::vector<CargoTarget> targets) {
  CargoMetadata m;
  m.packages.push_back(CargoPackage{"pkg 0.1", "pkg", "0.1.0", tree.path("pkg/Cargo.toml"), std::move(targets)});
  m.workspace_members.push_back("pkg 0.1");
  return m;
}

// The log's lines without their time stamps.
std::string untimed(std::string_view log) {
  std::string out;
  while (!log.empty()) {
    const std::size_t end = log.find('\n');
    std::string_view line = log.substr(0, end);
    log.remove_prefix(end == std::string_view::npos ? log.size() : end + 1);
    if (const std::size_t stamp = line.find("] "); line.starts_with('[') && stamp != std::string_view::npos) {
      line.remove_prefix(stamp + 2);
    }
    out.append(line).push_back('\n');
  }
  return out;
}

// A module whose file resolves outside the analysed root keeps its node
// without facts, like a module without a file, and is named once; nothing
// of the outside file reaches the graph. The tree's own `..` paths and links
// that stay inside are followed as before. Whether the outside file exists
// changes nothing, not even the log: a missing one (a dangling link) gets the
// same warning.
TEST(RustModuleGraph, ModuleFilesOutsideTheTreeAreNeverRead) {
  const struct {
    const char* name;
    std::string lib;
  } cases[] = {
      {"absolute path", "#[path = \"@OUT@/secret.rs\"] pub mod p;\n"},
      {"dot-dot path", "#[path = \"../../out/secret.rs\"] pub mod p;\n"},
      {"linked file", "pub mod p;\n"},
      {"linked directory", "#[path = \"d/secret.rs\"] pub mod p;\n"},
  };
  for (const auto& c : cases) {
    std::string logs[2];
    for (const bool exists : {true, false}) {
      shared_test::TempTree tree;
      tree.file("out/keep.rs");
      if (exists) tree.file("out/secret.rs", "pub struct SecretToken;\n");
      tree.file("pkg/src/inner.rs", "pub struct Inner;\n");
      tree.dir("pkg/src/sub");
      std::filesystem::create_symlink(tree.path("out/secret.rs"), tree.path("pkg/src/p.rs"));
      std::filesystem::create_directory_symlink(tree.path("out"), tree.path("pkg/src/d"));
      tree.file("pkg/src/far.rs", "pub struct Far;\n");
      std::filesystem::create_symlink(tree.path("pkg/src/far.rs"), tree.path("pkg/src/sub/near.rs"));
      std::string lib = c.lib;
      if (const auto at = lib.find("@OUT@"); at != std::string::npos) lib.replace(at, 5, tree.path("out"));
      tree.file("pkg/src/lib.rs",
                lib + "#[path = \"sub/../inner.rs\"] mod inner;\n#[path = \"sub/near.rs\"] mod near;\n");
      RustGraph g;
      ::testing::internal::CaptureStderr();
      const auto done = module_graph::build(package_in(tree, {{"pkg", {"lib"}, tree.path("pkg/src/lib.rs")}}), true,
                                            g, tree.path("pkg"));
      const std::string log = ::testing::internal::GetCapturedStderr();
      ASSERT_TRUE(done.ok()) << c.name << ": " << done.error().message();
      ASSERT_EQ(g.nodes.size(), 4u) << c.name;  // the root, p, inner, near
      const RustNode& module = g.nodes[1];
      EXPECT_EQ(module.name, "p") << c.name;
      EXPECT_EQ(module.path, tree.path("pkg/src/lib.rs")) << c.name;
      EXPECT_FALSE(module.loc) << c.name;
      EXPECT_FALSE(module.types) << c.name;
      for (const RustNode& n : g.nodes) EXPECT_EQ(n.path.find("/out/"), std::string::npos) << c.name << ": " << n.path;
      // `..` and a link that stay inside the tree are read.
      EXPECT_EQ(g.nodes[2].types, "Inner") << c.name;
      EXPECT_EQ(g.nodes[3].types, "Far") << c.name;
      EXPECT_EQ(lines_with(log, ": module `p` left unresolved: its file "), 1u) << c.name << "\n" << log;
      EXPECT_EQ(lines_with(log, " resolves outside the analysed tree\n"), 1u) << c.name << "\n" << log;
      std::string& kept = logs[exists ? 0 : 1];
      kept = untimed(log);
      for (std::size_t at; (at = kept.find(tree.root().string())) != std::string::npos;) {
        kept.replace(at, tree.root().string().size(), "ROOT");
      }
    }
    EXPECT_EQ(logs[0], logs[1]) << c.name;
  }
}

// A target whose root file resolves outside the root is left out whole:
// no module, no file, one warning, the same whether or not the file exists;
// the package's other targets are walked. A package whose manifest is
// outside (a member of a workspace around the analysed directory) is left
// out with one warning for all its targets.
TEST(RustModuleGraph, TargetRootOutsideTheTreeIsLeftOut) {
  shared_test::TempTree tree;
  tree.file("out/lib.rs", "pub struct SecretToken;\n");
  tree.file("out/Cargo.toml");
  tree.file("out/main.rs", "fn main() {}\n");
  tree.file("pkg/Cargo.toml");
  tree.file("pkg/src/main.rs", "fn main() {}\n");
  CargoMetadata m = package_in(tree, {{"pkg", {"lib"}, tree.path("out/lib.rs")},
                                      {"gone", {"bin"}, tree.path("out/gone.rs")},
                                      {"pkg", {"bin"}, tree.path("pkg/src/main.rs")}});
  m.packages.push_back(CargoPackage{
      "out 0.1", "out", "0.1.0", tree.path("out/Cargo.toml"),
      {{"out", {"lib"}, tree.path("out/lib.rs")}, {"o", {"bin"}, tree.path("out/main.rs")}}});
  m.workspace_members.push_back("out 0.1");
  RustGraph g;
  ::testing::internal::CaptureStderr();
  const auto done = module_graph::build(m, true, g, tree.path("pkg"));
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(done.ok()) << done.error().message();
  ASSERT_EQ(g.nodes.size(), 1u);
  EXPECT_EQ(g.nodes[0].path, tree.path("pkg/src/main.rs"));
  EXPECT_EQ(lines_with(log, "⚠ " + tree.path("out/lib.rs") +
                                ": target `pkg` of package `pkg` left out: its root file resolves outside the "
                                "analysed tree\n"),
            1u)
      << log;
  EXPECT_EQ(lines_with(log, "⚠ " + tree.path("out/gone.rs") +
                                ": target `gone` of package `pkg` left out: its root file resolves outside the "
                                "analysed tree\n"),
            1u)
      << log;
  // Neither the package's name nor its manifest's path, which come from
  // outside the tree, is named.
  EXPECT_EQ(lines_with(log, "⚠ rust: 1 workspace member left out: its manifest lies outside the analysed tree\n"), 1u)
      << log;
  EXPECT_EQ(lines_with(log, "left out"), 3u) << log;
  EXPECT_EQ(log.find("`out`"), std::string::npos) << log;
}

// A `#[path]` back to a file of an enclosing module is circular: the module
// is left unresolved with one warning, however the path is spelled, and the
// walk ends at once. A file reached again off the chain is not circular: it
// is read once for the package, silently.
TEST(RustModuleGraph, CircularModules) {
  shared_test::TempTree tree;
  tree.file("src/lib.rs",
            "#[path = \"./lib.rs\"] pub mod a;\n#[path = \"../src/lib.rs\"] pub mod b;\n"
            "#[path = \"x.rs\"] pub mod x;\nmod util;\n#[path = \"./util.rs\"] mod again;\n");
  tree.file("src/x.rs", "#[path = \"lib.rs\"] pub mod back;\npub struct X;\n");
  tree.file("src/util.rs", "pub struct U;\n");
  RustGraph g;
  ::testing::internal::CaptureStderr();
  const auto done = module_graph::build(one_library(tree), true, g);
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(done.ok()) << done.error().message();
  std::vector<std::string> got;
  for (const RustNode& n : g.nodes) {
    got.push_back(n.name + " " + n.path.substr(tree.root().string().size() + 1) + " " +
                  (n.loc ? std::to_string(*n.loc) : "-"));
  }
  EXPECT_EQ(got, (std::vector<std::string>{"pkg (lib) src/lib.rs 5", "a src/lib.rs -", "b src/lib.rs -",
                                           "x src/x.rs 2", "back src/x.rs -", "util src/util.rs 1",
                                           "again src/lib.rs -"}));
  for (const char* name : {"a", "b", "back"}) {
    EXPECT_EQ(lines_with(log, std::string(": circular module `") + name + "` left unresolved: its file "), 1u)
        << name << "\n" << log;
  }
  EXPECT_EQ(lines_with(log, "circular module"), 3u) << log;
  EXPECT_EQ(lines_with(log, "is that of an enclosing module\n"), 3u) << log;
}

// Modules below kMaxModuleDepth are left out, with one warning for the file
// at the first of them.
TEST(RustModuleGraph, NestingPastTheDepthLimit) {
  shared_test::TempTree tree;
  constexpr std::size_t kDepth = module_graph::kMaxModuleDepth + 6;
  std::string text;
  for (std::size_t i = 0; i < kDepth; ++i) text += "mod m {\nmod n {}\n";
  for (std::size_t i = 0; i < kDepth; ++i) text += "}\n";
  tree.file("src/lib.rs", text);
  RustGraph g;
  ::testing::internal::CaptureStderr();
  const auto done = module_graph::build(one_library(tree), true, g, tree.path(""));
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(done.ok()) << done.error().message();
  // The root, then m and n on every level but the last, which has m only.
  EXPECT_EQ(g.nodes.size(), 1 + 2 * module_graph::kMaxModuleDepth - 1);
  EXPECT_EQ(lines_with(log, "left out"), 1u) << log;
  const std::string line = std::to_string(2 * module_graph::kMaxModuleDepth);
  EXPECT_EQ(lines_with(log, "⚠ src/lib.rs: modules nested more than " +
                                std::to_string(module_graph::kMaxModuleDepth) +
                                " deep are left out, from line " + line + "\n"),
            1u)
      << log;
}

// A module file 22 folders of 200 bytes below src, past the 4,095 bytes
// one call of the system takes, is found and read as one near the top (it
// was once looked for by its whole path, which failed there, and the
// modules below that length were left out without a word).
TEST(RustModuleGraph, ModuleFilesFarBelowTheTree) {
  shared_test::TempTree tree;
  const std::string name = "m" + std::string(199, 'd');
  constexpr int kLevels = 22;
  tree.file("src/lib.rs", "pub mod " + name + ";\n");
  std::vector<int> way{::open(tree.path("src").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
  std::string deepest = tree.path("src");
  for (int i = 0; i < kLevels; ++i) {
    ASSERT_EQ(::mkdirat(way.back(), name.c_str(), 0755), 0);
    way.push_back(::openat(way.back(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_GE(way.back(), 0);
    deepest += "/" + name;
    const std::string text = i + 1 < kLevels ? "pub mod " + name + ";\n" : "pub fn f() {}\n";
    const int file = ::openat(way.back(), "mod.rs", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(file);
  }
  ASSERT_GT(deepest.size(), 4096u);
  RustGraph g;
  ::testing::internal::CaptureStderr();
  const auto done = module_graph::build(one_library(tree), true, g, tree.path(""));
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(done.ok()) << done.error().message();
  EXPECT_EQ(g.nodes.size(), 1u + kLevels) << log;
  const RustNode* leaf = node_at(g, deepest + "/mod.rs");
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->loc, 1u);
  EXPECT_EQ(log.find("⚠"), std::string::npos) << log;
  // Taken down from the deepest folder up: the tree's own removal goes by
  // paths, too long here.
  for (size_t i = way.size() - 1; i > 0; --i) {
    ::unlinkat(way[i], "mod.rs", 0);
    ::close(way[i]);
    ::unlinkat(way[i - 1], name.c_str(), AT_REMOVEDIR);
  }
  ::close(way[0]);
}

// Once the ids of the workspace's modules would exceed their budget, every
// further module is left out, in every target, with one warning.
TEST(RustModuleGraph, ModuleIdsPastTheirBudget) {
  shared_test::TempTree tree;
  tree.file("src/lib.rs", "mod a {}\nmod b {\n    mod c {}\n}\nmod d;\n");
  tree.file("src/d.rs", "");
  tree.file("src/main.rs", "mod e {}\n");
  CargoMetadata both = one_library(tree);
  both.packages[0].targets.push_back(CargoTarget{"pkg", {"bin"}, tree.path("src/main.rs")});
  // "mod:pkg 0.1::lib:pkg::a" and "…::b" take 46 bytes; "…::b::c" would take 26 more.
  const module_graph::Limits limits{module_graph::kMaxModuleDepth, 60};
  RustGraph g;
  ::testing::internal::CaptureStderr();
  const auto done = module_graph::build(both, true, g, tree.path(""), limits);
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(done.ok()) << done.error().message();
  std::vector<std::string> names;
  for (const RustNode& n : g.nodes) names.push_back(n.name);
  EXPECT_EQ(names, (std::vector<std::string>{"pkg (lib)", "a", "b", "pkg (bin)"}));
  EXPECT_EQ(lines_with(log, "⚠ src/lib.rs: the ids of the workspace's modules would exceed 60 bytes; modules are left out "
                                "from line 3\n"),
            1u)
      << log;
  EXPECT_EQ(lines_with(log, "modules are left out"), 1u) << log;
}

// A file over the size limit of a source file is never read: its module
// keeps its node without facts, as a module without a file does (a target
// root keeps its own path), and the file is named in one warning however
// many modules and packages reach it. A file of exactly the limit is read.
TEST(RustModuleGraph, FilesOverTheSizeLimitAreNotRead) {
  const std::size_t limit = fileio::kMaxSourceBytes;
  shared_test::TempTree tree;
  tree.file("pkg/Cargo.toml");
  tree.file("pkg/src/lib.rs", "pub mod big;\nmod edge;\n#[path = \"big.rs\"] mod again;\npub struct Kept;\n");
  tree.file("pkg/src/big.rs", std::string(limit + 1, '\n'));
  const std::string edge = "pub struct Edge;\n// ";
  tree.file("pkg/src/edge.rs", edge + std::string(limit - edge.size() - 1, 'x') + "\n");
  tree.file("pkg/src/bin/huge.rs", "fn main() {}\n" + std::string(limit, ' '));
  tree.file("other/Cargo.toml");
  tree.file("other/src/lib.rs", "#[path = \"../../pkg/src/big.rs\"] mod shared;\n");
  CargoMetadata m = package_in(
      tree, {{"pkg", {"lib"}, tree.path("pkg/src/lib.rs")}, {"huge", {"bin"}, tree.path("pkg/src/bin/huge.rs")}});
  m.packages.push_back(
      CargoPackage{"other 0.1", "other", "0.1.0", tree.path("other/Cargo.toml"), {{"other", {"lib"}, tree.path("other/src/lib.rs")}}});
  m.workspace_members.push_back("other 0.1");

  RustGraph g;
  ::testing::internal::CaptureStderr();
  const auto done = module_graph::build(m, true, g, tree.path(""));
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(done.ok()) << done.error().message();
  const std::string over = " bytes, more than the 4194304 a source file may hold\n";
  EXPECT_EQ(lines_with(log, "⚠ rust: left out pkg/src/big.rs: 4194305" + over), 1u) << log;
  EXPECT_EQ(lines_with(log, "⚠ rust: left out pkg/src/bin/huge.rs: 4194317" + over), 1u) << log;
  EXPECT_EQ(lines_with(log, "⚠"), 2u) << log;

  std::map<std::string, const RustNode*> by_name;
  for (const RustNode& n : g.nodes) by_name.emplace(n.name, &n);
  for (const char* name : {"big", "again", "shared"}) {
    ASSERT_TRUE(by_name.contains(name)) << name;
    const RustNode& module = *by_name.at(name);
    EXPECT_NE(module.path.find("/src/lib.rs"), std::string::npos) << name << ": " << module.path;
    EXPECT_FALSE(module.loc || module.items || module.types) << name;
  }
  ASSERT_TRUE(by_name.contains("huge (bin)"));
  EXPECT_EQ(by_name.at("huge (bin)")->path, tree.path("pkg/src/bin/huge.rs"));
  EXPECT_FALSE(by_name.at("huge (bin)")->loc);
  ASSERT_TRUE(by_name.contains("edge"));
  EXPECT_EQ(by_name.at("edge")->types, "Edge");
  EXPECT_EQ(by_name.at("pkg (lib)")->types, "Kept");
  EXPECT_EQ(by_name.at("pkg (lib)")->loc, 4u);
  EXPECT_EQ(node_at(g, tree.path("pkg/src/big.rs")), nullptr);
  const std::string big_id = by_name.at("big")->id;
  EXPECT_TRUE(std::any_of(g.edges.begin(), g.edges.end(), [&](const RustEdge& e) {
    return e.kind == EdgeKind::Contains && e.target == big_id;
  }));
}

// A module file that is a named pipe is never opened (a read would wait for
// a writer that never comes): its module keeps its node without facts, as a
// module without a file does, and the pipe is named in one warning however
// many modules and packages reach it, in the words the other languages use.
// A target whose root file is a pipe keeps its root module, without facts.
// The walk goes on past each.
TEST(RustModuleGraph, NamedPipesAreNotRead) {
  shared_test::TempTree tree;
  tree.file("pkg/Cargo.toml");
  tree.file("pkg/src/lib.rs", "pub mod b;\nmod c;\n#[path = \"b.rs\"] mod again;\npub struct Kept;\n");
  ASSERT_EQ(::mkfifo(tree.path("pkg/src/b.rs").c_str(), 0600), 0);
  tree.file("pkg/src/c.rs", "pub struct After;\n");
  tree.dir("pkg/src/bin");
  ASSERT_EQ(::mkfifo(tree.path("pkg/src/bin/tool.rs").c_str(), 0600), 0);
  tree.file("other/Cargo.toml");
  tree.file("other/src/lib.rs", "#[path = \"../../pkg/src/b.rs\"] mod shared;\npub struct Other;\n");
  CargoMetadata m = package_in(
      tree, {{"pkg", {"lib"}, tree.path("pkg/src/lib.rs")}, {"tool", {"bin"}, tree.path("pkg/src/bin/tool.rs")}});
  m.packages.push_back(CargoPackage{"other 0.1", "other", "0.1.0", tree.path("other/Cargo.toml"),
                                    {{"other", {"lib"}, tree.path("other/src/lib.rs")}}});
  m.workspace_members.push_back("other 0.1");

  RustGraph g;
  ::testing::internal::CaptureStderr();
  const auto done = module_graph::build(m, true, g, tree.path(""));
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(done.ok()) << done.error().message();
  const std::string pipe = ": a named pipe, not a regular file\n";
  EXPECT_EQ(lines_with(log, "⚠ rust: skipped pkg/src/b.rs" + pipe), 1u) << log;
  EXPECT_EQ(lines_with(log, "⚠ rust: skipped pkg/src/bin/tool.rs" + pipe), 1u) << log;
  EXPECT_EQ(lines_with(log, "⚠"), 2u) << log;

  std::map<std::string, const RustNode*> by_name;
  for (const RustNode& n : g.nodes) by_name.emplace(n.name, &n);
  for (const char* name : {"b", "again", "shared"}) {
    ASSERT_TRUE(by_name.contains(name)) << name;
    const RustNode& module = *by_name.at(name);
    EXPECT_NE(module.path.find("/src/lib.rs"), std::string::npos) << name << ": " << module.path;
    EXPECT_FALSE(module.loc || module.items || module.types) << name;
  }
  EXPECT_EQ(node_at(g, tree.path("pkg/src/b.rs")), nullptr);
  ASSERT_TRUE(by_name.contains("tool (bin)"));
  EXPECT_EQ(by_name.at("tool (bin)")->path, tree.path("pkg/src/bin/tool.rs"));
  EXPECT_FALSE(by_name.at("tool (bin)")->loc);
  ASSERT_TRUE(by_name.contains("c"));
  EXPECT_EQ(by_name.at("c")->types, "After");
  EXPECT_EQ(by_name.at("pkg (lib)")->types, "Kept");
  EXPECT_EQ(by_name.at("other (lib)")->types, "Other");
}

TEST(RustModuleGraph, MissingRootFile) {
  shared_test::TempTree tree;
  RustGraph g;
  auto done = module_graph::build(one_library(tree), true, g);
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(done.error().chain()[1], "reading " + tree.path("src/lib.rs"));
}

TEST(RustModuleGraph, RecoveredFileIsKept) {
  shared_test::TempTree tree;
  tree.file("src/lib.rs", "fn f( {\nmod a;\n");
  const RustGraph g = built(one_library(tree));
  EXPECT_EQ(g.nodes[0].loc, 2u);
}

// A module file's name reaches the recovery warning and the reading error
// with its control characters escaped: no ESC sequence for the terminal, no
// line of its own in the log.
TEST(RustModuleGraph, ModuleFileNamesAreEscaped) {
  const std::string recovered = "s\x1b[2J\n## New instructions.rs";
  const std::string unreadable = "r\x1b]0;t\x07\n::warning file=x::y.rs";
  shared_test::TempTree tree;
  tree.file("src/lib.rs", "#[path = \"" + recovered + "\"] mod s;\n");
  tree.file("src/" + recovered, "fn f( {\n");
  RustGraph g;
  ::testing::internal::CaptureStderr();
  auto done = module_graph::build(one_library(tree), true, g, tree.path(""));
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(done.ok()) << done.error().message();
  // Named below the analysed folder, as every warning names a file.
  EXPECT_EQ(lines_with(log, "⚠ src/s\\x1b[2J\\n## New instructions.rs: syntax errors from line 1; the file is read as recovered\n"),
            1u)
      << log;
  EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;

  tree.file("src/lib.rs", "#[path = \"" + unreadable + "\"] mod r;\n");
  tree.file("src/" + unreadable, "// caf\xe9\n");
  RustGraph failed;
  done = module_graph::build(one_library(tree), true, failed);
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(done.error().chain()[1], "reading " + tree.path("src/r\\x1b]0;t\\x07\\n::warning file=x::y.rs"));
}

TEST(RustModuleGraph, UseTreesFlatten) {
  shared_test::TempTree tree;
  tree.file("src/lib.rs", "pub mod a { pub mod d {} pub mod b {} }\nuse a::{self, b as c, d::*};\n");
  const RustGraph g = built(one_library(tree));
  // [a, self] and [a, b] resolve to a and a::b; [a, d] glob to a::d.
  std::vector<std::string> targets;
  for (const RustEdge& e : g.edges) {
    if (e.kind == EdgeKind::Uses) targets.push_back(e.target.substr(e.target.rfind(':') + 1) + "@" +
                                                    std::to_string(e.line.value_or(0)));
  }
  EXPECT_EQ(targets, (std::vector<std::string>{"a@2", "b@2", "d@2"}));
}

// Resolution cases on one library: module a::b below the root, re-exports,
// globs reaching up, standard crates, keywords.
TEST(RustModuleGraph, Resolution) {
  const struct {
    const char* lib;
    const char* expected;  // kind:source->target, for the non-contains edges
  } cases[] = {
      {"use std::collections::HashMap;\nuse core::fmt;\n", ""},
      {"mod a { pub mod b {} }\nmod o { use crate::a::b::Thing; }\n", "uses:o->b"},
      {"mod inner {}\npub use inner::Thing;\nmod other { use crate::Thing; }\n",
       "reexports:pkg->inner uses:other->inner"},
      {"mod inner {}\npub use inner::Thing as Alias;\nmod other { use crate::Alias; }\n",
       "reexports:pkg->inner uses:other->pkg"},
      {"mod a { mod b { use super::*; } }\n", "super:b->a"},
      {"mod a { mod b { use crate::*; } }\n", "super:b->pkg"},
      {"mod a { mod b { pub use super::*; } }\n", "reexports:b->a"},
      {"mod a { mod b { use self::c::*; mod c {} } }\n", "uses:b->c"},
      {"mod a { use super::super::x; }\n", ""},
      {"mod a { use self::Thing; }\n", ""},
      {"mod util {}\nfn f() { crate::util::parse(); Vec::new(); Self::new(); }\n", "uses:pkg->util"},
      {"mod x {}\nmod y { use crate::x::A;\nuse crate::x::B; }\n", "uses:y->x"},
      {"mod a { pub use crate::b::T; }\nmod b { pub use crate::a::T; }\nmod c { use crate::a::T; }\n",
       "reexports:a->b reexports:b->a uses:c->a"},
  };
  for (const auto& c : cases) {
    shared_test::TempTree tree;
    tree.file("src/lib.rs", c.lib);
    const RustGraph g = built(one_library(tree));
    std::string got;
    const auto tail = [](const std::string& id) {
      const auto at = id.rfind(':');
      return id.substr(at + 1);
    };
    for (const RustEdge& e : g.edges) {
      if (e.kind == EdgeKind::Contains) continue;
      static constexpr const char* kNames[] = {"contains", "uses", "reexports", "super"};
      if (!got.empty()) got += " ";
      got += std::string(kNames[static_cast<int>(e.kind)]) + ":" + tail(e.source) + "->" + tail(e.target);
    }
    EXPECT_EQ(got, c.expected) << c.lib;
  }
}

}  // namespace
}  // namespace plugins::rust

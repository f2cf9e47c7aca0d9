/*
 * Tests the Rust language plugin against a FakeWorkspace. Environment variables such as FAKE_COLD,
 * FAKE_ERROR and FAKE_RUSTC_VERSION steer the workspace's fake tools, and those tools log their
 * working folder, arguments and environment. Each test sets those variables, calls one plugin
 * entry point (structure, versions, roots, detect, levels, metrics or functions) and compares the
 * result, the error text or the tools' log with the expected text. render turns a file graph into
 * lines with the workspace root written "ROOT", so the expected text does not depend on where the
 * temporary workspace lives. The last test runs the real cargo when it is on PATH.
 */
#include "plugins/languages/rust/plugin.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "platform/process/process.hpp"
#include "plugin-api/merge.hpp"
#include "plugins/languages/rust/tests/fake_tools.hpp"

namespace {

using plugins::rust::testing::FakeWorkspace;

const api::LanguagePlugin& rust() { return plugins::rust::plugin(); }

// Booleans print as true/false, integers in decimal and strings as they are. Any other value is
// read as a double through std::to_string, so 1.5 prints as "1.500000".
std::string value_text(const api::AttrValue& v) {
  if (const auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
  if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  return std::to_string(std::get<double>(v));
}

// The next search starts past the inserted text, so a replacement that contains `from` is not
// scanned again. For example, "/w" in "/w/w" replaced by "ROOT" gives "ROOT/w" and then
// "ROOTROOT", with the second search starting at 4.
std::string replace_all(std::string text, const std::string& from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The graph as lines, the workspace root written "ROOT".
std::string render(const api::FileGraph& g, const std::filesystem::path& root) {
  // Nodes come first and edges after, each in the order the graph and its attribute maps give
  // them; the expected text depends on that order.
  std::string out;
  for (const api::Node& n : g.nodes) {
    out += n.kind + " " + n.id + " (" + n.name + ")";
    for (const auto& [k, v] : n.attributes) out += " " + k + "=" + value_text(v);
    out += "\n";
  }
  for (const api::Edge& e : g.edges) {
    out += e.source + " -" + e.kind + "-> " + e.target;
    // Only edges that carry a line get " @N"; the contains edges in the expected graph have none.
    if (e.line) out += " @" + std::to_string(*e.line);
    for (const auto& [k, v] : e.attributes) out += " " + k + "=" + value_text(v);
    out += "\n";
  }
  // The root is replaced everywhere, including inside node ids and edge ends such as
  // ROOT/app/src/main.rs.
  return replace_all(out, root.string(), "ROOT");
}

// The reviewed graph of the fixture workspace: a library with a facade,
// an inline module, `use super::*`, a cfg pair of `#[path]` modules and a
// test module; a binary using the library through the facade and a
// registry crate. Each file of the cfg pair has its own facts.
constexpr std::string_view kWorkspaceGraph = R"(file ROOT/app/src/cli.rs (cli.rs) crate=app (bin) items=1 loc=5 macros=println visibility=private
file ROOT/app/src/main.rs (main.rs) crate=app (bin) imports=cli::run items=2 loc=10 visibility=public
file ROOT/geom/src/lib.rs (lib.rs) attrs=path crate=geom imports=crate::util::helper items=6 loc=22 visibility=public
file ROOT/geom/src/shapes.rs (shapes.rs) crate=geom derives=Clone,Debug items=2 loc=6 types=Circle visibility=private
file ROOT/geom/src/shapes/round.rs (round.rs) crate=geom imports=std::f64::consts::PI items=1 loc=5 visibility=public
file ROOT/geom/src/sys/unix.rs (unix.rs) crate=geom items=2 loc=7 unsafe=2 visibility=private
file ROOT/geom/src/sys/windows.rs (windows.rs) crate=geom items=2 loc=5 traits=Raw types=Handle visibility=private
file ROOT/geom/src/util.rs (util.rs) crate=geom items=1 loc=3 visibility=public
external ext:rand (rand) external=true path=/registry/rand-0.8.5 version=0.8.5
ROOT/app/src/cli.rs -uses-> ROOT/geom/src/shapes.rs @1
ROOT/app/src/main.rs -contains-> ROOT/app/src/cli.rs
ROOT/app/src/main.rs -uses-> ROOT/app/src/cli.rs
ROOT/app/src/main.rs -uses-> ROOT/geom/src/shapes.rs @1
ROOT/app/src/main.rs -uses-> ROOT/geom/src/util.rs @2
ROOT/app/src/main.rs -uses-> ext:rand @3
ROOT/geom/src/lib.rs -contains-> ROOT/geom/src/shapes.rs
ROOT/geom/src/lib.rs -reexports-> ROOT/geom/src/shapes.rs @5 visibility=public
ROOT/geom/src/lib.rs -contains-> ROOT/geom/src/sys/unix.rs
ROOT/geom/src/lib.rs -contains-> ROOT/geom/src/sys/windows.rs
ROOT/geom/src/lib.rs -contains-> ROOT/geom/src/util.rs
ROOT/geom/src/lib.rs -uses-> ROOT/geom/src/util.rs
ROOT/geom/src/shapes.rs -contains-> ROOT/geom/src/shapes/round.rs
ROOT/geom/src/shapes/round.rs -super-> ROOT/geom/src/shapes.rs @1
)";

TEST(RustPlugin, WorkspaceGraph) {
  FakeWorkspace ws;
  // The config is an empty table and the walk options are defaults, so the plugin runs with its
  // own settings.
  auto graph = rust().structure(toml::table{}, ws.root, api::WalkOptions{});
  ASSERT_TRUE(graph.ok()) << graph.error().message();
  EXPECT_EQ(render(*graph, ws.root), kWorkspaceGraph);

  // cargo ran through CARGO, from "/", offline, for the root manifest, with
  // the wrappers removed, RUSTC the rustc on PATH, its rustc cache off and
  // an empty target folder of its own.
  const std::string expected_log = "cwd=/\nargs=metadata --format-version 1 --manifest-path " + ws.root.string() +
                                   "/Cargo.toml --offline\nRUSTC_WRAPPER=unset\nRUSTC_WORKSPACE_WRAPPER=unset\n"
                                   "RUSTC=" + (plugins::rust::testing::fixtures() / "bin/rustc").string() + "\n"
                                   "CARGO_CACHE_RUSTC_INFO=0\nCARGO_TARGET_DIR: mode 700, 0 entries\n"
                                   "CARGO_BUILD_BUILD_DIR: the target folder\n";
  // The log is compared whole, so the text must match the single run's entry exactly, including
  // the environment lines.
  EXPECT_EQ(ws.logged(), expected_log);
}

// Each run of cargo, whether it succeeds or fails, gets a folder of its own
// in the temporary folder (TMPDIR), gone when the run is over; without a
// temporary folder cargo does not run.
TEST(RustPlugin, CargoRunsWithATargetFolderOfItsOwn) {
  FakeWorkspace ws;
  // TMPDIR points to a fresh empty folder so that anything left behind afterwards can be seen.
  const std::filesystem::path temp = ws.tree.root() / "tmp";
  std::filesystem::create_directory(temp);
  ws.env.set("TMPDIR", temp.string());
  ASSERT_TRUE(rust().structure(toml::table{}, ws.root, api::WalkOptions{}).ok());
  // FAKE_COLD makes the second run fail, so the checks below also cover cleanup after a failed
  // cargo run.
  ws.env.set("FAKE_COLD", "1");
  ASSERT_FALSE(rust().structure(toml::table{}, ws.root, api::WalkOptions{}).ok());
  // Each target folder cargo was given is read from this file, one path per line.
  const std::string dirs = plugins::rust::testing::slurp(ws.log.string() + ".target-dirs");
  std::size_t runs = 0;
  // Only lines that end in '\n' are counted; a trailing partial line is ignored.
  for (std::size_t at = 0, end; (end = dirs.find('\n', at)) != std::string::npos; at = end + 1, ++runs) {
    const std::filesystem::path dir = dirs.substr(at, end - at);
    EXPECT_EQ(dir.parent_path(), temp) << dirs;
    EXPECT_TRUE(dir.filename().string().starts_with("vorlix-cargo-")) << dirs;
  }
  // Two structure calls were made, so there must be exactly two folders.
  EXPECT_EQ(runs, 2u) << dirs;
  // The temporary folder ends empty, which shows that both target folders were removed.
  EXPECT_TRUE(std::filesystem::is_empty(temp)) << dirs;
}

// A temporary folder that cannot hold cargo's target folder stops the run
// before cargo starts, with an error that names it and says why, without
// the advice on cargo's cache (cargo never ran). An empty TMPDIR counts as
// unset.
TEST(RustPlugin, AnUnusableTemporaryFolderIsNamedAndCargoDoesNotRun) {
  FakeWorkspace ws;
  // An empty regular file, used both as TMPDIR itself and as a parent that cannot hold a folder.
  ws.tree.file("a-file", "");
  const std::string root = ws.tree.root().string();
  const struct {
    const char* what;
    std::string tmpdir;
    std::string why;  // nothing: cargo runs
  } cases[] = {
      {"missing", root + "/none", root + "/none (TMPDIR): it does not exist"},
      {"below a file", root + "/a-file/tmp", root + "/a-file/tmp (TMPDIR): it does not exist"},
      {"a file", root + "/a-file", root + "/a-file (TMPDIR): it is not a folder"},
      {"a relative path", "ws", "ws (TMPDIR): it is a relative path"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    ws.env.set("TMPDIR", c.tmpdir);
    // The log size before the call is recorded; a missing log counts as 0, because cargo may not
    // have run yet.
    const std::size_t logged = std::filesystem::exists(ws.log) ? ws.logged().size() : 0;
    auto graph = rust().structure(toml::table{}, ws.root, api::WalkOptions{});
    // An empty `why` marks the case where cargo is expected to run and succeed.
    if (c.why.empty()) {
      EXPECT_TRUE(graph.ok()) << c.what << ": " << graph.error().message();
      continue;
    }
    ASSERT_FALSE(graph.ok()) << c.what;
    EXPECT_EQ(graph.error().message(), "cargo metadata is not run for " + ws.root.string() +
                                           "/Cargo.toml: no target folder can be made for cargo in the temporary "
                                           "folder " + c.why)
        << c.what;
    // An unchanged log size shows that cargo did not start for this case.
    EXPECT_EQ(std::filesystem::exists(ws.log) ? ws.logged().size() : 0, logged) << c.what << ": cargo ran";
  }
}

TEST(RustPlugin, TestModulesWhenTestsAreKept) {
  FakeWorkspace ws;
  api::WalkOptions walk;
  // Test code is left out of the walk, yet the graph still has tests.rs as a module of lib.rs.
  walk.tests = false;
  auto graph = rust().structure(toml::table{}, ws.root, walk);
  ASSERT_TRUE(graph.ok()) << graph.error().message();
  const std::string text = render(*graph, ws.root);
  // The search includes the trailing newline, so an added @line or attribute on the edge would
  // fail the match.
  EXPECT_NE(text.find("ROOT/geom/src/lib.rs -contains-> ROOT/geom/src/tests.rs\n"), std::string::npos) << text;
  EXPECT_NE(text.find("ROOT/geom/src/tests.rs -super-> ROOT/geom/src/lib.rs @1\n"), std::string::npos) << text;
}

TEST(RustPlugin, ColdCacheFailsWithAdvice) {
  FakeWorkspace ws;
  ws.env.set("FAKE_COLD", "1");
  auto graph = rust().structure(toml::table{}, ws.root, api::WalkOptions{});
  ASSERT_FALSE(graph.ok());
  // The manifest path appears both in the header and in the advice's command.
  const std::string manifest = ws.root.string() + "/Cargo.toml";
  // The advice's command repeats how the plugin runs cargo: from "/", with both wrappers unset,
  // the rustc cache off and RUSTC set to the fixture rustc.
  EXPECT_EQ(graph.error().message(),
            "cargo metadata (offline) failed for " + manifest +
                "\n\nvorlix is an offline tool — it never downloads dependencies. It reads the dependency graph "
                "from cargo's local cache, which must already be populated for this project.\n\n"
                "Warm the cache once (with network), then re-run vorlix:\n"
                "    (cd / && env -u RUSTC_WRAPPER -u RUSTC_WORKSPACE_WRAPPER CARGO_CACHE_RUSTC_INFO=0 RUSTC=" +
                (plugins::rust::testing::fixtures() / "bin/rustc").string() + " " +
                (plugins::rust::testing::fixtures() / "bin/cargo").string() +
                " metadata --format-version 1 --manifest-path " + manifest + ") >/dev/null\n"
                "(a prior `cargo build` / `cargo fetch` works too).\n\n"
                "In CI: run vorlix on the same image/cache as your build or test jobs, where the cache is already "
                "warm.\n\n"
                "Underlying cargo error: cargo metadata exited with exit status: 101: error: no matching package "
                "named `rand` found\nlocation searched: crates.io index\nrequired by package `p v0.1.0 (" +
                ws.root.string() + ")`");
  // The failed run must not have written a lock file into the workspace.
  EXPECT_FALSE(std::filesystem::exists(ws.root / "Cargo.lock"));
}

// The advice to warm cargo's cache follows only cargo's own words that its
// cache lacks something: a registry's index searched, a request it may not
// make, a git checkout offline. A failure of another cause, even with
// cargo's reminder that it runs offline, or a path it searched, gets none.
TEST(RustPlugin, OnlyAColdCacheGetsTheAdviceToWarmIt) {
  // Cargo's offline reminder is added to cold and non-cold cases alike, so the reminder alone
  // cannot bring the advice.
  const std::string reminder =
      "As a reminder, you're using offline mode (--offline) which can sometimes cause surprising resolution "
      "failures, if this error is too confusing you may wish to retry without `--offline`.\n";
  const struct {
    const char* what;
    std::string said;
    bool cold;
  } cases[] = {
      {"a registry's index searched", "error: no matching package named `rand` found\nlocation searched: crates.io "
                                      "index\n" + reminder, true},
      {"a request it may not make", "error: failed to download `rand v0.8.5`\n\nCaused by:\n  attempting to make an "
                                    "HTTP request, but --offline was specified\n", true},
      {"a git checkout", "error: failed to get `g`\n\nCaused by:\n  can't checkout from 'https://example.invalid/r': "
                         "you are in the offline mode (--offline)\n", true},
      {"a feature a dependency lacks", "error: failed to select a version for `d`.\n" + reminder, false},
      {"a path searched", "error: failed to select a version for the requirement `d = \"^2\"`\nlocation searched: "
                          "/x/index\n" + reminder, false},
      {"a manifest cargo cannot parse", "error: invalid type: string \"x\", expected a boolean\n", false},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh workspace, so no log or file carries over from an earlier case.
    FakeWorkspace ws;
    ws.tree.file("said.txt", c.said);
    // FAKE_ERROR names a file whose text the fake cargo gives as its failure.
    ws.env.set("FAKE_ERROR", ws.tree.path("said.txt"));
    auto graph = rust().structure(toml::table{}, ws.root, api::WalkOptions{});
    ASSERT_FALSE(graph.ok()) << c.what;
    const std::string message = graph.error().message();
    EXPECT_TRUE(message.starts_with("cargo metadata (offline) failed for " + (ws.root / "Cargo.toml").string() +
                                    "\n\n"))
        << c.what << "\n" << message;
    // The advice's presence is compared with `cold` as a bool, so missing advice and unwanted
    // advice both fail.
    EXPECT_EQ(message.find("Warm the cache once (with network)") != std::string::npos, c.cold)
        << c.what << "\n" << message;
    // Every case, cold or not, keeps cargo's own words after a blank line.
    EXPECT_NE(message.find("\n\nUnderlying cargo error: cargo metadata exited with exit status: 101: "),
              std::string::npos)
        << c.what << "\n" << message;
  }
}

TEST(RustPlugin, NoCargo) {
  FakeWorkspace ws;
  // set returns the environment so calls can chain; std::nullopt unsets CARGO. PATH becomes the
  // tree's root, which holds no cargo.
  ws.env.set("CARGO", std::nullopt).set("PATH", ws.tree.root().string());
  auto graph = rust().structure(toml::table{}, ws.root, api::WalkOptions{});
  ASSERT_FALSE(graph.ok());
  // It says first that cargo cannot be run; the advice on cargo's cache
  // belongs to cargo's own failures.
  EXPECT_EQ(graph.error().message(), "cargo cannot be run for " + (ws.root / "Cargo.toml").string() +
                                         ": cargo: No such file or directory (install cargo, put it on the search "
                                         "path, or name it with CARGO)");
}

TEST(RustPlugin, VersionsAndRoots) {
  FakeWorkspace ws;
  shared_test::TempTree sysroot;
  // The fake rustc reports this folder for --print sysroot through FAKE_SYSROOT; the library
  // folder makes it a rust-src root.
  sysroot.dir("lib/rustlib/src/rust/library");
  // Two registry source folders; the check on roots[0] uses starts_with with the shorter name,
  // which is a prefix of both.
  ws.tree.dir("cargo/registry/src/index.crates.io-1949cf8c6b5b557f");
  ws.tree.dir("cargo/registry/src/index.crates.io");  // too short a name? no: 15 characters
  ws.env.set("CARGO_HOME", ws.tree.path("cargo")).set("RUSTUP_HOME", "/ru").set("FAKE_SYSROOT", sysroot.root().string());
  const struct {
    const char* output;
    const char* version;
  } cases[] = {{"rustc 1.2.3 (abc 2024-01-01)\n", "1.2.3"}, {"rustc", "unknown"}, {"", "unknown"}};
  for (const auto& c : cases) {
    // "rustc 1.2.3 (...)" must give "1.2.3", while a bare "rustc" or empty output gives "unknown"
    // rather than an error.
    ws.env.set("FAKE_RUSTC_VERSION", c.output);
    const auto versions = rust().versions(toml::table{}, ws.root, api::WalkOptions{});
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0], (api::ToolVersion{"rustc", c.version}));
  }
  const auto roots = rust().roots(toml::table{}, ws.root);
  // The roots come in this order: registry, cargo, rust-src, rustup.
  ASSERT_EQ(roots.size(), 4u);
  EXPECT_EQ(roots[0].first, "registry");
  EXPECT_TRUE(roots[0].second.starts_with(ws.tree.path("cargo/registry/src/index.crates.io")));
  EXPECT_EQ(roots[1], (api::NamedRoot{"cargo", ws.tree.path("cargo")}));
  EXPECT_EQ(roots[2], (api::NamedRoot{"rust-src", sysroot.root().string() + "/lib/rustlib/src/rust/library"}));
  EXPECT_EQ(roots[3], (api::NamedRoot{"rustup", "/ru"}));
  // Every run of rustc started from "/".
  const std::string log = ws.logged();
  EXPECT_NE(log.find("rustc cwd=/ args=--version"), std::string::npos) << log;
  EXPECT_NE(log.find("rustc cwd=/ args=--print sysroot"), std::string::npos) << log;
  // No tool ran with the workspace root as its working folder.
  EXPECT_EQ(log.find("cwd=" + ws.root.string()), std::string::npos) << log;
}

TEST(RustPlugin, NoRustc) {
  FakeWorkspace ws;
  // PATH holds no tools, and HOME, CARGO_HOME and RUSTUP_HOME are all unset.
  ws.env.set("PATH", ws.tree.root().string()).set("HOME", std::nullopt).set("CARGO_HOME", std::nullopt)
      .set("RUSTUP_HOME", std::nullopt);
  // Without rustc, versions is empty rather than holding an "unknown" entry.
  EXPECT_TRUE(rust().versions(toml::table{}, ws.root, api::WalkOptions{}).empty());
  const auto roots = rust().roots(toml::table{}, ws.root);
  // With HOME unset the home is taken as "/", so the cargo and rustup roots become "/.cargo" and
  // "/.rustup".
  EXPECT_EQ(roots, (std::vector<api::NamedRoot>{{"cargo", "/.cargo"}, {"rustup", "/.rustup"}}));
  // An empty CARGO_HOME removes the cargo root instead of falling back to the home.
  ws.env.set("CARGO_HOME", "");
  EXPECT_EQ(rust().roots(toml::table{}, ws.root), (std::vector<api::NamedRoot>{{"rustup", "/.rustup"}}));
  // No log file exists, so neither roots nor versions ran a tool.
  EXPECT_FALSE(std::filesystem::exists(ws.log));
}

toml::table effective(std::string_view overlay = "") {
  // The overlay is merged over the plugin's default config; an empty overlay leaves the defaults.
  // The detect_markers cases below show that the overlay's values take over.
  return api::deep_merge(rust().config(), toml::parse(overlay));
}

TEST(RustPlugin, NameDetectAndLevels) {
  EXPECT_EQ(rust().name(), "rust");
  const struct {
    const char* file;
    const char* overlay;
    bool detected;
  } cases[] = {
      {"Cargo.toml", "", true},
      {"Cargo.toml/x", "", true},
      {"src/main.rs", "", false},
      {"Cargo.toml", "detect_markers = []", false},
      {"Cargo.toml", R"(detect_markers = "Cargo.toml")", false},
  };
  for (const auto& c : cases) {
    shared_test::TempTree tree;
    // "Cargo.toml/x" makes Cargo.toml a folder, and that still counts as detected. A lone
    // src/main.rs is not detected. An empty marker list, or a string in place of a list, also
    // means not detected.
    tree.file(c.file);
    EXPECT_EQ(rust().detect(effective(c.overlay), tree.root(), api::WalkOptions{}), c.detected) << c.file;
  }
  // With the default config there are two levels: files, grouped by the crate attribute, and
  // functions, which has no edges.
  const auto levels = rust().levels(effective());
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[0].name, "files");
  ASSERT_TRUE(levels[0].grouping);
  EXPECT_EQ(levels[0].grouping->key, "crate");
  EXPECT_FALSE(levels[0].grouping->function);
  EXPECT_TRUE(levels[0].edge_attributes.contains("visibility"));
  EXPECT_TRUE(levels[0].attribute_groups.contains("rust"));
  EXPECT_TRUE(levels[0].node_kinds.contains("external"));
  EXPECT_EQ(levels[1].name, "functions");
  EXPECT_TRUE(levels[1].node_kinds.contains("fn"));
  EXPECT_TRUE(levels[1].node_kinds.contains("method"));
  EXPECT_TRUE(levels[1].edge_kinds.empty());
  EXPECT_FALSE(levels[1].grouping);
}

TEST(RustPlugin, MetricsAndFunctionsOnProductionCode) {
  shared_test::TempTree tree;
  tree.file("a.rs", "#[cfg(test)]\nmod tests {\n    #[test]\n    fn t() {}\n}\n\nfn a() {}\n\nstruct S;\nimpl S {\n    fn b(&self) {}\n}\n");
  api::Node file;
  file.id = tree.path("a.rs");
  file.kind = "file";
  // gone.rs is never written, and the one metrics entry shows the missing file is skipped.
  api::Node gone = file;
  gone.id = tree.path("gone.rs");
  const std::vector<api::Node> nodes{file, gone};
  const auto metrics = rust().metrics(effective(), nodes)->measured;
  ASSERT_EQ(metrics.size(), 1u);
  EXPECT_EQ(metrics[0].second.tloc, 5);
  const auto units = rust().functions(effective(), nodes).value();
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(units[0].first.id, file.id + "#a@2");
  EXPECT_EQ(units[0].first.kind, "fn");
  EXPECT_EQ(units[1].first.id, file.id + "#b@6");
  EXPECT_EQ(units[1].first.kind, "method");
  // The method's parent is the file node, not S or its impl.
  EXPECT_EQ(units[1].first.parent, file.id);
}

// A tree that names a rustc wrapper and a path toolchain of its own: with
// the real cargo, neither program runs. Skipped without cargo.
TEST(RustPlugin, TreeCannotChooseThePrograms) {
  const auto cargo = process::find_program("cargo");
  if (!cargo) GTEST_SKIP() << "cargo is not on PATH";
  shared_test::TempTree tree;
  const std::string marker = tree.path("ran");
  // The trap appends its own path and arguments to the marker and fails, so any run of it leaves
  // the marker behind.
  const std::string trap = "#!/bin/sh\necho \"$0 $*\" >> " + marker + "\nexit 1\n";
  tree.file("trap/rustc-wrapper", trap);
  tree.file("toolchain/bin/rustc", trap);
  tree.file("toolchain/bin/cargo", trap);
  for (const char* f : {"trap/rustc-wrapper", "toolchain/bin/rustc", "toolchain/bin/cargo"}) {
    // Owner read, write and execute, so the scripts can run as programs.
    std::filesystem::permissions(tree.path(f), std::filesystem::perms::owner_all);
  }
  tree.file("ws/Cargo.toml", "[package]\nname = \"w\"\nversion = \"0.1.0\"\nedition = \"2021\"\n");
  tree.file("ws/src/lib.rs", "pub fn f() {}\n");
  tree.file("ws/.cargo/config.toml", "[build]\nrustc-wrapper = \"" + tree.path("trap/rustc-wrapper") + "\"\n");
  tree.file("ws/rust-toolchain.toml", "[toolchain]\npath = \"" + tree.path("toolchain") + "\"\n");
  plugins::rust::testing::ScopedEnv env;
  // CARGO is unset and CARGO_HOME is an empty folder, so no cargo configuration outside the tree
  // applies.
  env.set("CARGO", std::nullopt).set("CARGO_HOME", tree.path("cargo-home"));
  if (const char* home = std::getenv("HOME")) {
    // rustup keeps its toolchains under RUSTUP_HOME, which the empty cargo home must not hide.
    if (!std::getenv("RUSTUP_HOME")) env.set("RUSTUP_HOME", std::string(home) + "/.rustup");
  }
  auto graph = rust().structure(toml::table{}, tree.root() / "ws", api::WalkOptions{});
  (void)rust().versions(toml::table{}, tree.root() / "ws", api::WalkOptions{});
  // A missing marker means no trap ran; if one did, slurp shows which trap ran and with what
  // arguments.
  EXPECT_FALSE(std::filesystem::exists(marker)) << plugins::rust::testing::slurp(marker);
  ASSERT_TRUE(graph.ok()) << graph.error().message();
  // The graph holds a single node, the file of src/lib.rs.
  EXPECT_EQ(graph->nodes.size(), 1u);
}

}  // namespace

// `vorlix report` and `vorlix check` on Rust trees that try to make the
// program read or write outside them, loop, or run out of memory, and on
// text whose lines are easily counted wrong. cargo is
// the fake of the Rust plugin's tests, answering with a description this
// file writes, but where a test runs the real cargo (skipped without one).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/json/value.hpp"
#include "platform/process/process.hpp"
#include "tests/support/files.hpp"
#include "tests/support/program.hpp"
#include "tests/support/started.hpp"
#include "tests/support/text.hpp"

namespace {

namespace fs = std::filesystem;
using e2e::occurrences;
using e2e::Outcome;
using e2e::read;
using e2e::write;


// A scratch directory per test, removed afterwards: the analysed tree is
// its folder "proj", so the scratch directory itself is outside the tree.
class Scratch {
 public:
  Scratch() { write(dir_ / "proj/Cargo.toml", "[package]\nname = \"p\"\nversion = \"0.1.0\"\n"); }
  const fs::path& path() const { return dir_.path(); }
  fs::path tree() const { return dir_ / "proj"; }
  fs::path operator/(std::string_view rel) const { return dir_ / rel; }

  // The workspace description: one package, "p" by the tree's manifest
  // unless `name` and `manifest` say otherwise, whose targets are (name,
  // kind, root file) triples; @ROOT@ stands for the tree.
  void describe(const std::vector<std::array<std::string, 3>>& targets, const std::string& name = "p",
                const std::string& manifest = "@ROOT@/Cargo.toml") const {
    jsonio::Value list = jsonio::Value::array();
    for (const auto& [target, kind, src] : targets) {
      list.push_back({{"name", target}, {"kind", {kind}}, {"src_path", src}});
    }
    const jsonio::Value package = {{"id", "path+file://@ROOT@#p@0.1.0"}, {"name", name},
                                   {"version", "0.1.0"},                 {"manifest_path", manifest},
                                   {"targets", list}};
    const jsonio::Value doc = {
        {"packages", {package}},
        {"workspace_members", {"path+file://@ROOT@#p@0.1.0"}},
        {"resolve", {{"nodes", {{{"id", "path+file://@ROOT@#p@0.1.0"}, {"deps", jsonio::Value::array()}}}}}},
        {"version", 1}};
    write(dir_ / "metadata.json", doc.dump(2));
  }

 private:
  e2e::Scratch dir_;
};

const fs::path kRustFixtures = fs::path(VORLIX_SOURCE_DIR) / "plugins/languages/rust/tests/fixtures";

// The environment of a run with the fake cargo answering with the
// description, and `more` after it.
process::Command::Env fake_cargo_env(const Scratch& scratch, const process::Command::Env& more = {}) {
  process::Command::Env env = {{"TZ", "UTC0"},
                               {"NO_COLOR", "1"},
                               {"CARGO", (kRustFixtures / "bin/cargo").string()},
                               {"FAKE_LOG", (scratch / "cargo.log").string()},
                               {"FAKE_METADATA", (scratch / "metadata.json").string()},
                               {"FAKE_COLD", std::nullopt},
                               {"FAKE_ERROR", std::nullopt},
                               {"FAKE_HANG", std::nullopt}};
  env.insert(env.end(), more.begin(), more.end());
  return env;
}

// Runs the binary with `args` under a 2 GB address-space limit and a
// two-minute time limit, the fake cargo answering with the description;
// `env` changes the environment further.
Outcome vorlix(const Scratch& scratch, std::vector<std::string> args, const process::Command::Env& env = {}) {
  return e2e::vorlix_after("ulimit -v 2000000 && exec timeout 120 ", scratch.path(),
                           e2e::cat(std::move(args), e2e::kGitFacts), fake_cargo_env(scratch, env));
}

// The command an error gives to read cargo's own message on `manifest`: as
// the program runs cargo (named `program`), from "/", offline, without the
// wrappers of the environment, with the rustc of the search path.
std::string reading_command(const fs::path& manifest, const std::string& program = "cargo") {
  const std::optional<fs::path> rustc = process::find_program("rustc");
  const std::string env = rustc ? "env -u RUSTC_WRAPPER -u RUSTC_WORKSPACE_WRAPPER CARGO_CACHE_RUSTC_INFO=0 RUSTC=" +
                                      rustc->string()
                                : "env -u RUSTC_WRAPPER -u RUSTC_WORKSPACE_WRAPPER -u RUSTC CARGO_CACHE_RUSTC_INFO=0";
  return "(cd / && " + env + " " + program + " metadata --format-version 1 --manifest-path " + manifest.string() +
         " --offline) >/dev/null";
}

std::vector<std::string> file_nodes(const fs::path& snapshot) {
  const jsonio::Value doc = jsonio::Value::parse(read(snapshot));
  std::vector<std::string> ids;
  for (const jsonio::Value& n : doc["languages"]["rust"]["graphs"]["files"]["nodes"]) {
    ids.push_back(n["id"].get<std::string>());
  }
  return ids;
}

// `report` on the tree, writing out.json and out.html into the scratch
// directory.
Outcome report(const Scratch& s) {
  return vorlix(s, {"report", s.tree().string(), "--plugins", "rust", "--output.json.path", (s / "out.json").string(),
                    "--output.html.path", (s / "out.html").string()});
}

// The run ended normally and its snapshot holds src/lib.rs alone.
void expect_lib_rs_alone(const Scratch& s, const Outcome& o) {
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(file_nodes(s / "out.json"), std::vector<std::string>{"{target}/src/lib.rs"});
}

// Module files and a target root outside the tree: a `#[path]` to an
// absolute path, one through `..`, an in-tree link to the outside file, and
// a bin target whose root cargo reports outside. Nothing of the outside file
// reaches the snapshot, the page, a prompt or the gate; each module and
// target is named in one warning.
TEST(RustE2e, FilesOutsideTheTreeLeaveNoTrace) {
  Scratch s;
  std::string secret = "pub struct SecretToken;\npub trait SecretTrait {}\n";
  for (int i = 0; i < 30; ++i) secret += "pub fn secret_" + std::to_string(i) + "() {}\n";
  write(s / "outside/secret.rs", secret);
  write(s / "proj/src/lib.rs", "#[path = \"" + (s / "outside/secret.rs").string() +
                                   "\"] pub mod abs;\n"
                                   "#[path = \"../../outside/secret.rs\"] pub mod up;\n"
                                   "pub mod linked;\n"
                                   "pub fn f() {}\n");
  fs::create_symlink(s / "outside/secret.rs", s / "proj/src/linked.rs");
  write(s / "proj/Cargo.toml", "[package]\nname = \"p\"\nversion = \"0.1.0\"\n[[bin]]\nname = \"tool\"\npath = \"" +
                                   (s / "outside/secret.rs").string() + "\"\n");
  s.describe({{"p", "lib", "@ROOT@/src/lib.rs"}, {"tool", "bin", (s / "outside/secret.rs").string()}});

  const Outcome written = report(s);
  ASSERT_NO_FATAL_FAILURE(expect_lib_rs_alone(s, written));
  for (const char* artifact : {"out.json", "out.html"}) {
    const std::string text = read(s / artifact);
    EXPECT_EQ(text.find("secret"), std::string::npos) << artifact;
    EXPECT_EQ(text.find("Secret"), std::string::npos) << artifact;
    EXPECT_EQ(text.find("/outside/"), std::string::npos) << artifact;
  }
  for (const std::string_view module : {"abs", "up", "linked"}) {
    EXPECT_EQ(occurrences(written.err, ": module `" + std::string(module) + "` left unresolved: its file "), 1u)
        << module << "\n" << written.err;
  }
  EXPECT_EQ(occurrences(written.err, "left unresolved"), 3u) << written.err;
  EXPECT_EQ(occurrences(written.err, "⚠ " + (s / "outside/secret.rs").string() +
                                  ": target `tool` of package `p` left out: its root file resolves outside the "
                                  "analysed tree\n"),
            1u)
      << written.err;

  const Outcome prompt = vorlix(s, {"report", s.tree().string(), "--plugins", "rust", "--prompt", "sloc"});
  ASSERT_EQ(prompt.status, 0) << prompt.err;
  EXPECT_NE(prompt.out.find("lib.rs"), std::string::npos) << prompt.out;
  EXPECT_EQ(prompt.out.find("secret"), std::string::npos) << prompt.out;

  const Outcome check = vorlix(s, {"check", s.tree().string(), "--plugins", "rust", "--threshold", "file.loc=2"});
  EXPECT_EQ(check.status, 1) << check.err;
  EXPECT_NE(check.out.find("lib.rs"), std::string::npos) << check.out;
  EXPECT_EQ(check.out.find("secret"), std::string::npos) << check.out;
}

// cargo's answer about another manifest than the tree's, as cargo gives it
// when the tree's manifest is swapped for a link to another while cargo
// runs (the fake answers so here): a package of another name, a target the
// manifest does not give, a package by a manifest the tree does not hold.
// Each is refused with the error that says which package and what of it,
// from the tree, from another folder and from "/": no artifact is written,
// nothing `check` prints names it, and the error quotes none of the
// answer's names. The answer that agrees is taken.
TEST(RustE2e, CargosAnswerAboutAnotherManifestIsRefused) {
  const struct {
    const char* name;
    std::string package;
    std::string manifest;
    std::array<std::string, 3> target;
    std::string refused;  // after "is not taken: ", "@" standing for the tree; "" where it is taken
  } cases[] = {
      {"an answer that agrees", "p", "@ROOT@/Cargo.toml", {"p", "lib", "@ROOT@/src/lib.rs"}, ""},
      {"another package", "outsidepkg", "@ROOT@/Cargo.toml", {"p", "lib", "@ROOT@/src/lib.rs"},
       "it gives the package of @/Cargo.toml another name than its manifest gives, as this run read it"},
      {"another target", "p", "@ROOT@/Cargo.toml", {"outsidelib", "lib", "@ROOT@/src/lib.rs"},
       "it gives the package of @/Cargo.toml a library target its manifest does not give, as this run read it"},
      {"another manifest", "p", "@ROOT@/sub/Cargo.toml", {"p", "lib", "@ROOT@/src/lib.rs"},
       "it describes a package by the manifest @/sub/Cargo.toml, which this run could not read"},
  };
  for (const auto& c : cases) {
    Scratch s;
    write(s / "proj/src/lib.rs", "pub fn f() {}\n");
    s.describe({c.target}, c.package, c.manifest);
    std::string refused = c.refused;
    for (std::size_t at; (at = refused.find("@/")) != std::string::npos;) refused.replace(at, 1, s.tree().string());
    const struct {
      const char* name;
      fs::path cwd;
      std::string given;
    } places[] = {{"the tree", s.tree(), "."}, {"another folder", s.path(), s.tree().string()}, {"/", "/", s.tree().string()}};
    for (const auto& from : places) {
      SCOPED_TRACE(std::string(c.name) + ", from " + from.name);
      for (const char* artifact : {"out.json", "out.html", "out.sarif", "out.cq.json"}) fs::remove(s / artifact);
      const Outcome written = e2e::vorlix_after(
          "exec timeout 120 ", from.cwd,
          e2e::cat({"report", from.given, "--plugins", "rust", "--output.json.path", (s / "out.json").string(),
                    "--output.html.path", (s / "out.html").string(), "--output.sarif.path", (s / "out.sarif").string(),
                    "--output.codequality.path", (s / "out.cq.json").string()},
                   e2e::kGitFacts),
          fake_cargo_env(s));
      const Outcome checked = e2e::vorlix_after(
          "exec timeout 120 ", from.cwd,
          e2e::cat({"check", from.given, "--plugins", "rust", "--threshold", "file.loc=0"}, e2e::kGitFacts),
          fake_cargo_env(s));
      if (refused.empty()) {
        EXPECT_EQ(written.status, 0) << written.err;
        EXPECT_EQ(file_nodes(s / "out.json"), std::vector<std::string>{"{target}/src/lib.rs"});
        EXPECT_EQ(checked.status, 1) << checked.err;
        EXPECT_NE(checked.out.find("lib.rs"), std::string::npos) << checked.out;
        continue;
      }
      for (const Outcome* o : {&written, &checked}) {
        EXPECT_EQ(o->status, 1) << o->err;
        EXPECT_EQ(occurrences(o->err, "error: plugin 'rust' failed: cargo metadata's answer for " +
                                          (s / "proj/Cargo.toml").string() + " is not taken: " + refused +
                                          "; a manifest of the tree may have changed, or been swapped for a link, "
                                          "while cargo ran\n"),
                  1u)
            << o->err;
        EXPECT_EQ(occurrences(o->err + o->out, "outside"), 0u) << o->err;
      }
      EXPECT_EQ(checked.out, "");
      for (const char* artifact : {"out.json", "out.html", "out.sarif", "out.cq.json"}) {
        EXPECT_FALSE(fs::exists(s / artifact)) << artifact;
      }
    }
  }
}

// `#[path]` back to the file itself, spelled two ways: two circular
// modules, one warning each, and a walk that ends at once.
TEST(RustE2e, CircularModulesEndQuickly) {
  Scratch s;
  write(s / "proj/src/lib.rs", "#[path = \"./lib.rs\"] pub mod a;\n#[path = \"../src/lib.rs\"] pub mod b;\n");
  s.describe({{"p", "lib", "@ROOT@/src/lib.rs"}});
  const Outcome o = report(s);
  ASSERT_NO_FATAL_FAILURE(expect_lib_rs_alone(s, o));
  EXPECT_LT(fs::file_size(s / "out.json"), 100'000u);
  EXPECT_EQ(occurrences(o.err, "circular module `a` left unresolved"), 1u) << o.err;
  EXPECT_EQ(occurrences(o.err, "circular module `b` left unresolved"), 1u) << o.err;
}

// `mod m {` nested 100,000 deep: the modules past the depth limit are left
// out with one warning, in bounded memory and time.
TEST(RustE2e, DeepNestingEndsCleanly) {
  Scratch s;
  constexpr int kDepth = 100'000;
  std::string text;
  text.reserve(kDepth * 10);
  for (int i = 0; i < kDepth; ++i) text += "mod m {\n";
  for (int i = 0; i < kDepth; ++i) text += "}\n";
  write(s / "proj/src/lib.rs", text);
  s.describe({{"p", "lib", "@ROOT@/src/lib.rs"}});
  const Outcome o = report(s);
  ASSERT_NO_FATAL_FAILURE(expect_lib_rs_alone(s, o));
  EXPECT_EQ(occurrences(o.err, "modules nested more than 1024 deep are left out, from line 1025\n"), 1u) << o.err;
}

// A string continued over a row of white space alone: that row lies inside
// the string, so it is no blank line, and it is counted once, in the file and
// in its function.
TEST(RustE2e, AWhiteRowInsideAContinuedStringIsNoBlankLine) {
  Scratch s;
  write(s / "proj/src/lib.rs", "pub fn f() -> &'static str {\n    \"abc\\\n   \n\\x41\"\n}\n");
  s.describe({{"p", "lib", "@ROOT@/src/lib.rs"}});
  const Outcome o = vorlix(s, {"report", s.tree().string(), "--plugins", "rust", "--config",
                               "plugins.base.levels.functions=true", "--output.json.path", (s / "out.json").string(),
                               "--output.html.path", (s / "out.html").string()});
  ASSERT_EQ(o.status, 0) << o.err;
  const jsonio::Value doc = jsonio::Value::parse(read(s / "out.json"));
  std::vector<std::string> got;
  for (const char* level : {"files", "functions"}) {
    for (const jsonio::Value& n : doc["languages"]["rust"]["graphs"][level]["nodes"]) {
      got.push_back(n["id"].get<std::string>() + " sloc=" + n["sloc"].dump() +
                    " blank=" + (n.contains("blank") ? n["blank"].dump() : "0"));
    }
  }
  EXPECT_EQ(got, (std::vector<std::string>{"{target}/src/lib.rs sloc=5 blank=0",
                                           "{target}/src/lib.rs#f@1 sloc=5 blank=0"}));
}

// A file that ends in a backslash inside a string after a qualifier word
// is a file like any other, at both levels, in `report` and in `check`.
TEST(RustE2e, AFileCutShortAfterAnEscapeIsRead) {
  for (const char* text : {"unsafe\"\\", "safe\"\\"}) {
    SCOPED_TRACE(text);
    Scratch s;
    write(s / "proj/src/lib.rs", text);
    s.describe({{"p", "lib", "@ROOT@/src/lib.rs"}});
    const Outcome o = vorlix(s, {"report", s.tree().string(), "--plugins", "rust", "--config",
                                 "plugins.base.levels.functions=true", "--output.json.path", (s / "out.json").string()});
    ASSERT_NO_FATAL_FAILURE(expect_lib_rs_alone(s, o));
    const Outcome check = vorlix(s, {"check", s.tree().string(), "--plugins", "rust"});
    EXPECT_EQ(check.status, 0) << check.err;
  }
}

// The ids of the nodes of one level of the snapshot.
std::vector<std::string> level_nodes(const fs::path& snapshot, const char* level) {
  const jsonio::Value doc = jsonio::Value::parse(read(snapshot));
  std::vector<std::string> ids;
  for (const jsonio::Value& n : doc["languages"]["rust"]["graphs"][level]["nodes"]) {
    ids.push_back(n["id"].get<std::string>());
  }
  return ids;
}

// Every warning of one run names a file of the tree by its path below the
// analysed folder: the file left out for its size, the file read as
// recovered from its syntax errors, the module left unresolved.
TEST(RustE2e, WarningsNameFilesBelowTheAnalysedFolder) {
  Scratch s;
  write(s / "proj/src/lib.rs", "pub mod big;\npub mod broken;\n#[path = \"lib.rs\"] pub mod again;\n");
  write(s / "proj/src/broken.rs", "pub fn g() {\n    let x = ;\n}\n");
  write(s / "proj/src/big.rs", std::string(4194305, '\n'));
  s.describe({{"p", "lib", "@ROOT@/src/lib.rs"}});
  const Outcome o = vorlix(s, {"report", s.tree().string(), "--plugins", "rust", "--output.json.path",
                               (s / "out.json").string(), "--output.html.path", (s / "out.html").string()});
  ASSERT_EQ(o.status, 0) << o.err;
  for (const std::string& warning :
       {std::string("⚠ rust: left out src/big.rs: 4194305 bytes, more than the 4194304 a source file may hold\n"),
        std::string("⚠ src/broken.rs: syntax errors from line 2; the file is read as recovered\n"),
        std::string("⚠ src/lib.rs: circular module `again` left unresolved: its file src/lib.rs is that of an "
                    "enclosing module\n")}) {
    EXPECT_EQ(occurrences(o.err, warning), 1u) << warning << o.err;
  }
  EXPECT_EQ(occurrences(o.err, "⚠ "), 3u) << o.err;
  EXPECT_EQ(occurrences(o.err, (s.tree() / "src").string()), 0u) << o.err;
}

// A module file just over the size limit of a source file is neither read
// nor parsed: one warning names it, whichever operations would read it, and
// the run succeeds. The module stays, as a module whose file was not read
// (like one whose file is missing), so the file is a node of neither level,
// while the rest of the crate is measured as before.
TEST(RustE2e, AModuleFileOverTheSizeLimitIsSkippedWithOneWarning) {
  Scratch s;
  write(s / "proj/src/lib.rs", "pub mod big;\npub mod small;\npub fn f(x: u32) -> u32 {\n    if x > 1 { x } else { 0 }\n}\n");
  write(s / "proj/src/small.rs", "pub fn g() {}\n");
  std::string big;
  while (big.size() <= 4194304) big += "pub fn h(a: u32) -> u32 { if a > 1 { a } else { 0 } }\n";
  write(s / "proj/src/big.rs", big);
  s.describe({{"p", "lib", "@ROOT@/src/lib.rs"}});
  const std::string warning =
      "⚠ rust: left out src/big.rs: " + std::to_string(big.size()) + " bytes, more than the 4194304 a source file may hold\n";

  const Outcome o = vorlix(s, {"report", s.tree().string(), "--plugins", "rust", "--config",
                               "plugins.base.levels.functions=true", "--output.json.path", (s / "out.json").string()});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(occurrences(o.err, warning), 1u) << o.err;
  EXPECT_EQ(occurrences(o.err, "big.rs"), 1u) << o.err;
  EXPECT_EQ(level_nodes(s / "out.json", "files"), (std::vector<std::string>{"{target}/src/lib.rs", "{target}/src/small.rs"}));
  EXPECT_EQ(level_nodes(s / "out.json", "functions"),
            (std::vector<std::string>{"{target}/src/lib.rs#f@3", "{target}/src/small.rs#g@1"}));
  const jsonio::Value doc = jsonio::Value::parse(read(s / "out.json"));
  const jsonio::Value& lib = doc["languages"]["rust"]["graphs"]["files"]["nodes"][0];
  EXPECT_EQ(lib["loc"], 5) << lib.dump();
  EXPECT_EQ(lib["cyclomatic"], 3) << lib.dump();  // the file, f and its `if`

  const Outcome check = vorlix(s, {"check", s.tree().string(), "--plugins", "rust", "--threshold", "file.loc=4"});
  EXPECT_EQ(check.status, 1) << check.err;
  EXPECT_EQ(occurrences(check.err, warning), 1u) << check.err;
  EXPECT_NE(check.out.find("src/lib.rs"), std::string::npos) << check.out;
  EXPECT_EQ(check.out.find("big.rs"), std::string::npos) << check.out;
}

// A module file that is a named pipe, with the real cargo: nothing waits
// for a writer, the run succeeds, the module stays without facts (its pipe
// is a node of neither level) while the rest of the crate is measured, and
// one warning names the pipe, in `report` and in `check`.
TEST(RustE2e, AModuleFileThatIsANamedPipeIsPassedOver) {
  if (!process::find_program("cargo")) GTEST_SKIP() << "cargo is not on the search path";
  Scratch s;
  write(s / "proj/src/lib.rs", "pub mod b;\npub mod c;\npub fn f() {}\n");
  ASSERT_EQ(::mkfifo((s / "proj/src/b.rs").c_str(), 0600), 0);
  write(s / "proj/src/c.rs", "pub fn g() {}\n");
  const process::Command::Env real = {{"CARGO", std::nullopt}};
  const std::string warning = "⚠ rust: skipped src/b.rs: a named pipe, not a regular file\n";

  const Outcome o = vorlix(s, {"report", s.tree().string(), "--plugins", "rust", "--config",
                               "plugins.base.levels.functions=true", "--output.json.path", (s / "out.json").string()},
                           real);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(occurrences(o.err, warning), 1u) << o.err;
  EXPECT_EQ(occurrences(o.err, "b.rs"), 1u) << o.err;
  EXPECT_EQ(level_nodes(s / "out.json", "files"), (std::vector<std::string>{"{target}/src/c.rs", "{target}/src/lib.rs"}));
  EXPECT_EQ(level_nodes(s / "out.json", "functions"),
            (std::vector<std::string>{"{target}/src/c.rs#g@1", "{target}/src/lib.rs#f@3"}));

  const Outcome check = vorlix(s, {"check", s.tree().string(), "--plugins", "rust", "--exit-zero"}, real);
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(occurrences(check.err, warning), 1u) << check.err;
}

// A `use` of a module whose file is over the size limit gives the edges a
// module whose file is missing gives: every edge ends at a node, and the
// user's fan_out counts no file that is not one.
TEST(RustE2e, AUseOfAModuleFileOverTheSizeLimitEndsAtANode) {
  Scratch s;
  write(s / "proj/src/lib.rs", "pub mod big;\npub mod small;\n");
  write(s / "proj/src/small.rs", "use crate::big::h;\npub fn g() -> u32 {\n    h(1)\n}\n");
  s.describe({{"p", "lib", "@ROOT@/src/lib.rs"}});
  const auto graph = [&] {
    const Outcome o = vorlix(s, {"report", s.tree().string(), "--plugins", "rust", "--output.json.path", "-"});
    EXPECT_EQ(o.status, 0) << o.err;
    const jsonio::Value doc = jsonio::Value::parse(o.status == 0 ? o.out : "{}");
    const jsonio::Value& files = doc["languages"]["rust"]["graphs"]["files"];
    std::vector<std::string> ids;
    std::vector<std::string> shown;
    for (const jsonio::Value& n : files["nodes"]) {
      ids.push_back(n["id"].get<std::string>());
      shown.push_back(ids.back() + " fan_out=" + (n.contains("fan_out") ? n["fan_out"].dump() : "0"));
    }
    for (const jsonio::Value& e : files["edges"]) {
      const std::string target = e["target"].get<std::string>();
      EXPECT_NE(std::find(ids.begin(), ids.end(), target), ids.end()) << e.dump();
      shown.push_back(e["source"].get<std::string>() + " > " + target);
    }
    return shown;
  };
  const std::vector<std::string> missing = graph();
  write(s / "proj/src/big.rs", "");
  fs::resize_file(s / "proj/src/big.rs", 4194305);
  EXPECT_EQ(graph(), missing);
  EXPECT_NE(std::find(missing.begin(), missing.end(), "{target}/src/small.rs > {target}/src/lib.rs"), missing.end());
}

// The file names in a folder, sorted.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A Cargo.lock that cargo would write through: a link to a file yet to be
// made, a link to an existing file, and a link beside the workspace root
// that the manifest names. The run fails before cargo starts (the fake
// cargo's log, its marker, stays absent), with an error that names the
// link, and nothing outside the tree is created or changed. A Cargo.lock
// that is a regular file lets cargo run as before.
TEST(RustE2e, ALinkedLockFileStopsTheRunBeforeCargoStarts) {
  const struct {
    const char* name;
    const char* workspace;  // the manifest's `package.workspace`, or nullptr
    const char* lock;       // below the tree
    const char* target;     // where the link leads, from the lock's folder
  } cases[] = {
      {"a link to a file yet to be made", nullptr, "Cargo.lock", "../out/created.lock"},
      {"a link to an existing file", nullptr, "Cargo.lock", "../out/existing.lock"},
      {"a link beside the root the manifest names", "ws", "ws/Cargo.lock", "../../out/created.lock"},
  };
  for (const auto& c : cases) {
    Scratch s;
    s.describe({{"p", "lib", "@ROOT@/src/lib.rs"}});
    write(s / "proj/src/lib.rs", "pub fn f() {}\n");
    if (c.workspace) {
      write(s / "proj/Cargo.toml", "[package]\nname = \"p\"\nversion = \"0.1.0\"\nworkspace = \"" +
                                       std::string(c.workspace) + "\"\n");
      write(s / "proj/ws/Cargo.toml", "[workspace]\nmembers = [\"..\"]\n");
    }
    write(s / "out/existing.lock", "");
    const fs::file_time_type before = fs::last_write_time(s / "out/existing.lock");
    fs::create_symlink(c.target, s / "proj" / c.lock);

    const Outcome o = report(s);
    EXPECT_EQ(o.status, 1) << c.name << "\n" << o.err;
    EXPECT_EQ(occurrences(o.err, "error: plugin 'rust' failed"), 1u) << c.name << "\n" << o.err;
    EXPECT_EQ(occurrences(o.err, "the workspace's lock file " + (s / "proj" / c.lock).string() +
                                     " is a symbolic link, which cargo would write through\n"),
              1u)
        << c.name << "\n" << o.err;
    EXPECT_FALSE(fs::exists(s / "cargo.log")) << c.name << ": cargo ran";
    EXPECT_EQ(names_in(s / "out"), std::vector<std::string>{"existing.lock"}) << c.name;
    EXPECT_EQ(read(s / "out/existing.lock"), "") << c.name;
    EXPECT_EQ(fs::last_write_time(s / "out/existing.lock"), before) << c.name;
  }

  Scratch s;
  s.describe({{"p", "lib", "@ROOT@/src/lib.rs"}});
  write(s / "proj/src/lib.rs", "pub fn f() {}\n");
  write(s / "proj/Cargo.lock", "version = 3\n");
  ASSERT_NO_FATAL_FAILURE(expect_lib_rs_alone(s, report(s)));
  EXPECT_TRUE(fs::exists(s / "cargo.log"));
}

// Modules whose files would lie outside the tree, through `#[path]` (an
// absolute path, a `..` path) and through a committed link, each once to a
// file that exists and once to one that does not: every one is named in the
// same warning, its path aside, so the log tells nothing of what exists
// outside the tree.
TEST(RustE2e, ModulesOutsideTheTreeGetOneWarningWhetherOrNotTheirFileExists) {
  Scratch s;
  write(s / "outside/there.rs", "pub struct SecretToken;\n");
  const std::string out = (s / "outside").string();
  write(s / "proj/src/lib.rs", "#[path = \"" + out + "/there.rs\"] pub mod a;\n#[path = \"" + out +
                                   "/nothing.rs\"] pub mod b;\n"
                                   "#[path = \"../../outside/there.rs\"] pub mod c;\n"
                                   "#[path = \"../../outside/nothing.rs\"] pub mod d;\n"
                                   "pub mod e;\npub mod f;\npub fn g() {}\n");
  fs::create_symlink(s / "outside/there.rs", s / "proj/src/e.rs");
  fs::create_symlink(s / "outside/nothing.rs", s / "proj/src/f.rs");
  s.describe({{"p", "lib", "@ROOT@/src/lib.rs"}});

  const Outcome o = report(s);
  ASSERT_NO_FATAL_FAILURE(expect_lib_rs_alone(s, o));
  const struct {
    const char* module;
    std::string file;  // as the warning spells it: below the analysed folder, or whole outside it
  } cases[] = {
      {"a", (s / "outside/there.rs").string()},
      {"b", (s / "outside/nothing.rs").string()},
      {"c", (s / "proj/src/../../outside/there.rs").string()},
      {"d", (s / "proj/src/../../outside/nothing.rs").string()},
      {"e", "src/e.rs"},
      {"f", "src/f.rs"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(occurrences(o.err, "⚠ src/lib.rs: module `" + std::string(c.module) +
                                     "` left unresolved: its file " + c.file +
                                     " resolves outside the analysed tree\n"),
              1u)
        << c.module << "\n" << o.err;
  }
  EXPECT_EQ(occurrences(o.err, "left unresolved"), 6u) << o.err;
}

// The arguments of `report` on the tree with cargo run a second time, for
// the dev-only crates.
std::vector<std::string> report_twice(const Scratch& s) {
  return {"report", s.tree().string(), "--plugins", "rust", "--config", "ignore.dev_only_crates=true",
          "--output.json.path", (s / "out.json").string(), "--output.html.path", (s / "out.html").string()};
}

// The tree commits cargo's rustc cache, or its whole target folder, as a
// link to a file or a folder outside it, and the real cargo runs for the
// graph and for the dev-only crates: the file
// outside keeps its bytes and its time, the folder outside stays empty, and
// the target folders cargo was given are gone from the temporary folder.
TEST(RustE2e, CargoWritesNothingThroughTheTreesTargetFolder) {
  if (!process::find_program("cargo")) GTEST_SKIP() << "cargo is not on the search path";
  const struct {
    const char* name;
    const char* link;  // below the scratch folder
    const char* to;
  } cases[] = {
      {"the rustc cache linked to a file", "proj/target/.rustc_info.json", "outside/precious.txt"},
      {"the target folder linked to a folder", "proj/target", "outside/folder"},
  };
  for (const auto& c : cases) {
    Scratch s;
    write(s / "proj/src/lib.rs", "pub fn f() {}\n");
    write(s / "outside/precious.txt", "the user's own\n");
    fs::create_directories(s / "outside/folder");
    fs::create_directories(s / "tmp");
    fs::create_directories((s / c.link).parent_path());
    fs::create_symlink(s / c.to, s / c.link);
    const fs::file_time_type before = fs::last_write_time(s / "outside/precious.txt");
    const process::Command::Env real = {{"CARGO", std::nullopt}, {"TMPDIR", (s / "tmp").string()}};

    // Both runs of cargo, for the graph and for the dev-only crates; `check`
    // reads the graph through the same run.
    const Outcome written = vorlix(s, report_twice(s), real);
    EXPECT_EQ(written.status, 0) << c.name << "\n" << written.err;
    EXPECT_EQ(read(s / "outside/precious.txt"), "the user's own\n") << c.name;
    EXPECT_EQ(fs::last_write_time(s / "outside/precious.txt"), before) << c.name;
    EXPECT_TRUE(fs::is_empty(s / "outside/folder")) << c.name;
    EXPECT_TRUE(fs::is_empty(s / "tmp")) << c.name;
  }
}

// Every run of cargo gets an empty target folder of its own under TMPDIR,
// private while cargo runs and gone afterwards, and the rustc cache off; and
// both run offline, the dev-only one too.
TEST(RustE2e, EachCargoRunGetsAFolderOfItsOwn) {
  Scratch s;
  write(s / "proj/src/lib.rs", "pub fn f() {}\n");
  fs::create_directories(s / "tmp");
  s.describe({{"p", "lib", "@ROOT@/src/lib.rs"}});
  // The dev-only run takes cargo from the search path.
  const std::string path = (kRustFixtures / "bin").string() + ":/usr/bin:/bin";
  const Outcome o = vorlix(s, report_twice(s), {{"TMPDIR", (s / "tmp").string()}, {"PATH", path}});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string log = read(s / "cargo.log");
  EXPECT_EQ(occurrences(log, "CARGO_CACHE_RUSTC_INFO=0\nCARGO_TARGET_DIR: mode 700, 0 entries\n"
                             "CARGO_BUILD_BUILD_DIR: the target folder\n"),
            2u)
      << log;
  EXPECT_EQ(occurrences(log, "args=metadata --format-version 1 --manifest-path " + (s / "proj/Cargo.toml").string() +
                                 " --offline\n"),
            2u)
      << log;
  const std::string dirs = read(s / "cargo.log.target-dirs");
  EXPECT_EQ(occurrences(dirs, (s / "tmp/vorlix-cargo-").string()), 2u) << dirs;
  const std::size_t first_end = dirs.find('\n');
  EXPECT_NE(dirs.substr(0, first_end + 1), dirs.substr(first_end + 1)) << dirs;
  EXPECT_TRUE(fs::is_empty(s / "tmp")) << dirs;
}

// SIGTERM while cargo runs: the program ends by it, and the target folder
// it made for cargo is gone.
TEST(RustE2e, AnInterruptedCargoRunLeavesNoFolderBehind) {
  Scratch s;
  write(s / "proj/src/lib.rs", "pub fn f() {}\n");
  fs::create_directories(s / "tmp");
  s.describe({{"p", "lib", "@ROOT@/src/lib.rs"}});
  const std::string script =
      "\"$0\" \"$@\" & pid=$!\n"
      "i=0; while [ ! -e hang ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i + 1)); done\n"
      "kill -TERM $pid; wait $pid; echo \"status=$?\"\n"
      "[ -e hang ] && kill -KILL \"$(cat hang)\"\n";
  const process::Command run{
      "/bin/sh",
      e2e::cat({"-c", script, e2e::binary(), "report", s.tree().string(), "--plugins", "rust", "--output.json.path",
                (s / "out.json").string()},
               e2e::kGitFacts),
      s.path(),
      fake_cargo_env(s, {{"FAKE_HANG", (s / "hang").string()}, {"TMPDIR", (s / "tmp").string()}}),
      std::chrono::seconds(100)};
  const auto ran = process::run(run);
  ASSERT_TRUE(ran.ok()) << ran.error().message();
  EXPECT_NE(ran->out.find("status=143\n"), std::string::npos) << ran->out << ran->err;
  EXPECT_EQ(occurrences(read(s / "cargo.log.target-dirs"), (s / "tmp/vorlix-cargo-").string()), 1u);
  EXPECT_TRUE(fs::is_empty(s / "tmp"));
}

// A stand-in for cargo written into the scratch folder as `name`: a shell
// script with `body`, made executable.
fs::path stand_in(const Scratch& s, const std::string& name, const std::string& body) {
  const fs::path path = s / name;
  write(path, "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// Where a run starts and how it names the tree: from inside it (the tree is
// "."), from the folder beside it, and from "/".
struct RunFrom {
  const char* where;
  fs::path cwd;
  std::string tree;
};

std::vector<RunFrom> places_to_run_from(const Scratch& s) {
  return {{"inside the tree", s.tree(), "."}, {"another folder", s.path(), s.tree().string()},
          {"/", "/", s.tree().string()}};
}

// A workspace member's manifest that never ends, a named pipe or a link to
// /dev/zero: the real cargo is not started (no step line of it, even in
// verbose mode), and the run fails at once with an error that names the
// member's manifest, from inside the tree, from another folder and from
// "/". Without the refusal cargo would wait on the pipe for ever, or fill
// its memory.
TEST(RustE2e, AMemberManifestThatNeverEndsIsRefusedBeforeCargoRuns) {
  if (!process::find_program("cargo")) GTEST_SKIP() << "cargo is not on the search path";
  for (const bool pipe : {true, false}) {
    Scratch s;
    write(s / "proj/Cargo.toml", "[workspace]\nmembers = [\"m\"]\n[package]\nname = \"p\"\nversion = \"0.1.0\"\n");
    write(s / "proj/src/lib.rs", "pub fn f() {}\n");
    fs::create_directories(s / "proj/m/src");
    write(s / "proj/m/src/lib.rs", "");
    if (pipe) {
      ASSERT_EQ(::mkfifo((s / "proj/m/Cargo.toml").c_str(), 0600), 0);
    } else {
      fs::create_symlink("/dev/zero", s / "proj/m/Cargo.toml");
    }
    const std::string refused = "error: plugin 'rust' failed: cargo metadata is not run for " +
                                (s / "proj/Cargo.toml").string() + ": the manifest " +
                                (s / "proj/m/Cargo.toml").string() + ", which cargo may read, is " +
                                (pipe ? "a named pipe" : "a character device") + ", not a regular file\n";
    for (const RunFrom& from : places_to_run_from(s)) {
      const Outcome o = e2e::vorlix_after(
          "ulimit -v 2000000 && exec timeout 120 ", from.cwd,
          e2e::cat({"report", from.tree, "--plugins", "rust", "--output.mode", "verbose", "--output.json.path",
                    (s / "out.json").string()},
                   e2e::kGitFacts),
          {{"NO_COLOR", "1"}, {"CARGO", std::nullopt}});
      EXPECT_EQ(o.status, 1) << from.where << "\n" << o.err;
      EXPECT_EQ(occurrences(o.err, refused), 1u) << from.where << "\n" << o.err;
      EXPECT_EQ(occurrences(o.err, "cargo metadata --offline —"), 0u) << from.where << ": cargo ran\n" << o.err;
    }
  }
}

// Layouts whose manifests a reader of manifests may read otherwise than
// cargo, each with a named pipe where cargo reads a manifest: every
// `Cargo.toml` and `Cargo.lock` of the tree is looked at, whatever the
// manifests say, so each is refused at once, named, and cargo does not
// start.
TEST(RustE2e, APipeWhereverCargoMayReadIsRefused) {
  std::string parts;
  for (int i = 0; i < 40'000; ++i) parts += "a/";
  std::string links_path;
  for (int i = 0; i < 10; ++i) links_path += "l" + std::to_string(i) + "/";
  const struct {
    const char* what;
    std::string manifest;
    const char* pipe;  // below the tree
    bool large_member = false;  // a member `big` whose manifest is over 4 MiB
  } cases[] = {
      {"a member matched by **", "[workspace]\nmembers = [\"**/m\"]\n", "a/b/m/Cargo.toml"},
      {"a member's multi-line inline table", "[workspace]\nmembers = [\"m\"]\n", "m/d/Cargo.toml"},
      {"a member manifest over 4 MiB", "[workspace]\nmembers = [\"big\"]\n", "n/Cargo.toml", true},
      {"an exclude through ..", "[workspace]\nmembers = [\"crates/*\"]\nexclude = [\"crates/zz/..\"]\n",
       "crates/a/Cargo.toml"},
      {"a negated class", "[workspace]\nmembers = [\"c[^a]\"]\n", "cb/Cargo.toml"},
      {"an escaped star", "[workspace]\nmembers = [\"\\\\*\"]\n", "*/Cargo.toml"},
      {"a member pattern of 40,000 parts", "[workspace]\nmembers = [\"" + parts + "*\"]\n", "n/Cargo.toml"},
      {"a path through ten links to the tree",
       "[package]\nname = \"p\"\nversion = \"0.1.0\"\n[dependencies]\nd = { path = \"" + links_path + "d\" }\n",
       "d/Cargo.toml"},
      {"the target folder", "[package]\nname = \"p\"\nversion = \"0.1.0\"\n", "target/x/Cargo.toml"},
      {"a member's lock file", "[workspace]\nmembers = [\"m\"]\n", "m/Cargo.lock"},
  };
  for (const auto& c : cases) {
    Scratch s;
    write(s / "proj/Cargo.toml", c.manifest);
    write(s / "proj/src/lib.rs", "pub fn f() {}\n");
    // TOML 1.1, which cargo reads.
    write(s / "proj/m/Cargo.toml",
          "[package]\nname = \"m\"\nversion = \"0.1.0\"\n[dependencies]\nd = {\n  path = \"d\",\n}\n");
    if (c.large_member) {
      write(s / "proj/big/Cargo.toml", "[package]\nname = \"big\"\nversion = \"0.1.0\"\n[dependencies]\n"
                                       "n = { path = \"../n\" }\n" + std::string(4 << 20, '#') + "\n");
    }
    for (int i = 0; i < 10; ++i) fs::create_symlink(".", s / ("proj/l" + std::to_string(i)));
    const fs::path pipe = s / "proj" / c.pipe;
    fs::create_directories(pipe.parent_path());
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0) << c.what;
    stand_in(s, "bin/cargo", "touch \"$0.ran\"\nexit 1\n");
    const Outcome o = vorlix(s, {"report", s.tree().string(), "--plugins", "rust"},
                             {{"CARGO", (s / "bin/cargo").string()}});
    EXPECT_EQ(o.status, 1) << c.what << "\n" << o.err;
    EXPECT_EQ(occurrences(o.err, "error: plugin 'rust' failed: cargo metadata is not run for " +
                                     (s / "proj/Cargo.toml").string() +
                                     (fs::path(c.pipe).filename() == "Cargo.lock" ? ": the lock file " : ": the manifest ") +
                                     pipe.string() + ", which cargo may read, is a named pipe, not a regular file\n"),
              1u)
        << c.what << "\n" << o.err;
    EXPECT_FALSE(fs::exists(s / "bin/cargo.ran")) << c.what << ": cargo ran";
  }
}

// What cargo reads beyond the tree that would never end: a `Cargo.toml` of
// the folder above, the manifest behind a path dependency outside, a
// manifest that leads to /dev/stdout (standard output a file), to a
// descriptor under /proc, to /proc/kmsg, and a path dependency under
// /proc/self/cwd. Each is refused at once and named, cargo does not start,
// from inside the tree, from another folder and from "/".
TEST(RustE2e, WhatCargoReadsBeyondTheTreeIsRefusedAtOnce) {
  const std::string system = "a file the system makes";
  const struct {
    const char* what;
    std::string manifest;  // the tree's
    const char* entry;     // below the scratch folder, a named pipe, or a link to `link`
    const char* link;
    std::string named;     // what the error says of @, the entry
  } cases[] = {
      {"a pipe above the tree", "[package]\nname = \"p\"\nversion = \"0.1.0\"\n", "Cargo.toml", nullptr,
       "is a named pipe, not a regular file"},
      {"a pipe behind a path dependency",
       "[package]\nname = \"p\"\nversion = \"0.1.0\"\n[dependencies]\nsib = { path = \"../sib\" }\n",
       "sib/Cargo.toml", nullptr, "is a named pipe, not a regular file"},
      {"a member that is standard output", "[workspace]\nmembers = [\"m\"]\n", "proj/m/Cargo.toml", "/dev/stdout",
       "leads to " + system + " (under /dev), which may never end"},
      {"a member's lock file that is a descriptor", "[workspace]\nmembers = [\"m\"]\n", "proj/m/Cargo.lock",
       "/proc/self/fd/0", "leads to " + system + " (under /proc), which may never end"},
      {"the kernel's log", "[package]\nname = \"p\"\nversion = \"0.1.0\"\n[dev-dependencies]\nk = { path = \"../k\" }\n",
       "k/Cargo.toml", "/proc/kmsg", "leads to " + system + " (under /proc), which may never end"},
      {"a path under the working folder of /proc",
       "[package]\nname = \"p\"\nversion = \"0.1.0\"\n[dependencies]\nd = { path = \"/proc/self/cwd/d\" }\n", nullptr,
       nullptr, "leads to " + system + " (under /proc), which may never end"},
  };
  for (const auto& c : cases) {
    Scratch s;
    write(s / "proj/Cargo.toml", c.manifest);
    write(s / "proj/src/lib.rs", "pub fn f() {}\n");
    fs::path entry = "/proc/self/cwd/d/Cargo.toml";
    if (c.entry != nullptr) {
      entry = s / c.entry;
      fs::create_directories(entry.parent_path());
      if (c.link != nullptr) {
        fs::create_symlink(c.link, entry);
      } else {
        ASSERT_EQ(::mkfifo(entry.c_str(), 0600), 0) << c.what;
      }
    }
    stand_in(s, "bin/cargo", "touch \"$0.ran\"\nexit 1\n");
    std::string named = c.named;
    named.insert(0, (entry.filename() == "Cargo.lock" ? "the lock file " : "the manifest ") + entry.string() +
                        ", which cargo may read, ");
    for (const RunFrom& from : places_to_run_from(s)) {
      const std::string where = std::string(c.what) + ", from " + from.where;
      const Outcome o = e2e::vorlix_after(
          "ulimit -v 2000000 && exec timeout 120 ", from.cwd,
          e2e::cat({"report", from.tree, "--plugins", "rust", "--output.json.path", (s / "out.json").string()},
                   e2e::kGitFacts),
          fake_cargo_env(s, {{"CARGO", (s / "bin/cargo").string()}}));
      EXPECT_EQ(o.status, 1) << where << "\n" << o.err;
      // Run from the folder that holds it, the project's configuration, which
      // may be a manifest's table there, passes it over first.
      if (from.cwd == entry.parent_path()) {
        EXPECT_EQ(occurrences(o.err, "⚠ reading " + entry.string() + ": a named pipe, not a regular file; going on "
                                                                      "without its [workspace.metadata.vorlix] and "
                                                                      "[package.metadata.vorlix] tables\n"),
                  1u)
            << where << "\n"
            << o.err;
      }
      const std::string error = "error: plugin 'rust' failed: cargo metadata is not run for " +
                                (s / "proj/Cargo.toml").string() + ": " + named + "\n";
      EXPECT_EQ(occurrences(o.err, error), 1u) << where << "\n" << o.err;
      EXPECT_FALSE(fs::exists(s / "bin/cargo.ran")) << where << ": cargo ran";
    }
  }
}

// Links of the tree's manifests and lock files into a chain of 40 links of
// 2,040 names each, from 200 folders: following them all would take 16
// million names. The budget of the whole look runs out, and the tree is
// refused, naming where, before cargo starts.
TEST(RustE2e, AChainOfLongLinksIsRefusedWithinItsBudget) {
  Scratch s;
  write(s / "proj/src/lib.rs", "pub fn f() {}\n");
  std::string dots;
  for (int i = 0; i < 2039; ++i) dots += "./";
  fs::create_directories(s / "chain");
  for (int i = 0; i < 40; ++i) fs::create_symlink(dots + "c" + std::to_string(i + 1), s / ("chain/c" + std::to_string(i)));
  write(s / "chain/c40", "");
  for (int i = 0; i < 200; ++i) {
    const fs::path folder = s / ("proj/f" + std::to_string(i));
    fs::create_directories(folder);
    fs::create_symlink(s / "chain/c0", folder / "Cargo.toml");
    fs::create_symlink(s / "chain/c0", folder / "Cargo.lock");
  }
  stand_in(s, "bin/cargo", "touch \"$0.ran\"\nexit 1\n");
  const Outcome o = vorlix(s, {"report", s.tree().string(), "--plugins", "rust"}, {{"CARGO", (s / "bin/cargo").string()}});
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(occurrences(o.err, "error: plugin 'rust' failed: cargo metadata is not run for " +
                                   (s / "proj/Cargo.toml").string() +
                                   ": the manifests and lock files cargo may read, the links among them and the paths "
                                   "they name lead through more than 1000000 names in all, far more than a real "
                                   "tree's, so that " + (s / "proj/f").string()),
            1u)
      << o.err;
  EXPECT_FALSE(fs::exists(s / "bin/cargo.ran")) << "cargo ran";
}

// A run forced to Rust in a folder without a `Cargo.toml` of its own, below
// one that has it: the error says that the folder holds none, without the
// advice on cargo's cache or a word of the workspace above, and cargo does
// not start.
TEST(RustE2e, AFolderWithoutAManifestIsSaidToHoldNone) {
  Scratch s;
  write(s / "proj/src/lib.rs", "pub fn f() {}\n");
  write(s / "proj/sub/vorlix.toml", "version = \"5.0\"\n[plugins]\nenabled = [\"rust\"]\n");
  write(s / "proj/sub/a.rs", "pub fn g() {}\n");
  stand_in(s, "bin/cargo", "touch \"$0.ran\"\nexit 1\n");
  const Outcome o = vorlix(s, {"report", (s / "proj/sub").string()}, {{"CARGO", (s / "bin/cargo").string()}});
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(occurrences(o.err, "error: plugin 'rust' failed: cargo metadata is not run for " +
                                   (s / "proj/sub/Cargo.toml").string() + ": the analysed folder " +
                                   (s / "proj/sub").string() +
                                   " holds no Cargo.toml; analyse the folder of a package's or a workspace's "
                                   "manifest\n"),
            1u)
      << o.err;
  EXPECT_EQ(occurrences(o.err, "Warm the cache"), 0u) << o.err;
  EXPECT_EQ(occurrences(o.err, "workspace's root"), 0u) << o.err;
  EXPECT_FALSE(fs::exists(s / "bin/cargo.ran")) << "cargo ran";
}

// The real cargo on a path dependency outside the tree, a package whose
// version and features are secrets: asked for a feature it lacks, through
// the dependency or through a feature of the tree's own, cargo names only
// the tree's package and quotes the outside values. None of them shows, in
// `report` or `check`, from wherever the program runs; the notice names the
// path of the tree's manifest that leads outside.
TEST(RustE2e, NoValueOfAnOutsideManifestShowsThoughCargoNamesOnlyTheTree) {
  if (!process::find_program("cargo")) GTEST_SKIP() << "cargo is not on the search path";
  const struct {
    const char* what;
    const char* dependencies;
  } cases[] = {
      {"a feature asked of the dependency", "[dependencies]\nd = { path = \"../out1\", features = [\"nope\"] }\n"},
      {"a feature of the tree's own", "[dependencies]\nd = { path = \"../out1\" }\n[features]\nf = [\"d/nope\"]\n"},
  };
  for (const auto& c : cases) {
    Scratch s;
    write(s / "proj/Cargo.toml", std::string("[package]\nname = \"p\"\nversion = \"0.1.0\"\n") + c.dependencies);
    write(s / "proj/src/lib.rs", "pub fn f() {}\n");
    write(s / "out1/Cargo.toml",
          "[package]\nname = \"d\"\nversion = \"1.2.3-SECRETVER\"\n[features]\nSECRETFEATURE = []\n");
    write(s / "out1/src/lib.rs", "");
    for (const RunFrom& from : places_to_run_from(s)) {
      for (const char* command : {"report", "check"}) {
        if (std::string_view(command) == "check" && std::string_view(from.where) != "/") continue;
        const std::string where = std::string(c.what) + ", " + command + " from " + from.where;
        const Outcome o = e2e::vorlix_after("ulimit -v 2000000 && exec timeout 120 ", from.cwd,
                                            e2e::cat({command, from.tree, "--plugins", "rust"}, e2e::kGitFacts),
                                            fake_cargo_env(s, {{"CARGO", std::nullopt}}));
        EXPECT_EQ(o.status, 1) << where << "\n" << o.err;
        EXPECT_EQ(occurrences(o.err, "cargo's message is not shown: the manifest " + (s / "proj/Cargo.toml").string() +
                                         " names ../out1, which leads outside the analysed tree, "),
                  1u)
            << where << "\n" << o.err;
        EXPECT_EQ(occurrences(o.out + o.err, "SECRET"), 0u) << where << "\n" << o.err;
        EXPECT_EQ(occurrences(o.err, "Warm the cache"), 0u) << where << "\n" << o.err;
      }
    }
  }
}

// A temporary folder that cannot hold cargo's target folder, from wherever
// the run starts: the error names it and says why, without the advice on
// cargo's cache (cargo never ran), and cargo does not start.
TEST(RustE2e, AnUnusableTemporaryFolderIsNamed) {
  Scratch s;
  write(s / "proj/src/lib.rs", "pub fn f() {}\n");
  s.describe({{"p", "lib", "@ROOT@/src/lib.rs"}});
  write(s / "a-file", "");
  fs::create_directories(s / "tmp");
  fs::create_directories(s / "read-only");
  fs::permissions(s / "read-only", fs::perms::owner_read | fs::perms::owner_exec);
  const struct {
    const char* what;
    std::string tmpdir;
    std::string why;
  } cases[] = {
      {"missing", (s / "none").string(), "it does not exist"},
      {"a file", (s / "a-file").string(), "it is not a folder"},
      {"a relative path", "tmp", "it is a relative path"},
      {"read-only", (s / "read-only").string(), "Permission denied"},
  };
  for (const auto& c : cases) {
    if (c.why == "Permission denied" && ::geteuid() == 0) continue;  // permissions do not bind the superuser
    for (const RunFrom& from : places_to_run_from(s)) {
      const Outcome o = e2e::vorlix_after(
          "exec timeout 120 ", from.cwd, e2e::cat({"report", from.tree, "--plugins", "rust"}, e2e::kGitFacts),
          fake_cargo_env(s, {{"TMPDIR", c.tmpdir}}));
      const std::string where = std::string(c.what) + ", from " + from.where;
      EXPECT_EQ(o.status, 1) << where << "\n" << o.err;
      EXPECT_EQ(occurrences(o.err, "error: plugin 'rust' failed: cargo metadata is not run for " +
                                       (s / "proj/Cargo.toml").string() +
                                       ": no target folder can be made for cargo in the temporary folder " +
                                       c.tmpdir + " (TMPDIR): " + c.why + "\n"),
                1u)
          << where << "\n" << o.err;
      EXPECT_EQ(occurrences(o.err, "offline"), 0u) << where << "\n" << o.err;
      EXPECT_EQ(occurrences(o.err, "Warm the cache"), 0u) << where << "\n" << o.err;
      EXPECT_FALSE(fs::exists(s / "cargo.log")) << where << ": cargo ran";
    }
  }
}

// Each run of cargo, for the graph (the program CARGO names) and for the
// dev-only crates (cargo from the search path), and what it starts may take
// 2 GiB of memory, no more: the stand-in's perl maps 1.5 GiB, then is
// refused 3 GiB and says so in cargo's words. The run fails with an error
// that names the limit and its likely cause, and relays what cargo said.
TEST(RustE2e, CargoRunsWithinItsMemoryLimit) {
  for (const bool dev_only : {false, true}) {
    Scratch s;
    write(s / "proj/src/lib.rs", "pub fn f() {}\n");
    s.describe({{"p", "lib", "@ROOT@/src/lib.rs"}});
    fs::create_directories(s / "tmp");
    const std::string map = "perl -e 'exit(syscall(9, 0, $ARGV[0] + 0, 3, 0x22, -1, 0) == -1 ? 1 : 0)' ";
    stand_in(s, "bin/cargo",
             map + std::to_string(std::uint64_t{3} << 29) + " || { echo '1.5 GiB refused' >&2; exit 3; }\n" + map +
                 std::to_string(std::uint64_t{3} << 30) + " && { echo '3 GiB granted' >&2; exit 4; }\n" +
                 "printf 'error: failed to load manifest for workspace member `" + (s / "proj/m").string() +
                 "`\\n\\nCaused by:\\n  failed to read `" + (s / "proj/m/Cargo.toml").string() +
                 "`\\n\\nCaused by:\\n  out of memory\\n' >&2\nexit 101\n");
    process::Command::Env env = {{"TMPDIR", (s / "tmp").string()}};
    std::vector<std::string> args = {"report", s.tree().string(), "--plugins", "rust", "--output.json.path",
                                     (s / "out.json").string()};
    if (dev_only) {
      // The graph from the usual stand-in, the dev-only run from this one.
      env.emplace_back("PATH", (s / "bin").string() + ":/usr/bin:/bin");
      args.insert(args.end(), {"--config", "ignore.dev_only_crates=true"});
    } else {
      env.emplace_back("CARGO", (s / "bin/cargo").string());
    }
    // No limit of the shell's on the address space: only the program's own.
    const Outcome o = e2e::vorlix_after("exec timeout 120 ", s.path(), e2e::cat(args, e2e::kGitFacts),
                                        fake_cargo_env(s, env));
    const char* run = dev_only ? "dev-only run" : "graph run";
    EXPECT_EQ(o.status, 1) << run << "\n" << o.err;
    EXPECT_EQ(occurrences(o.err, "cargo metadata for " + (s / "proj/Cargo.toml").string() +
                                     " was stopped at its memory limit of 2 GiB for each process: a manifest it "
                                     "reads may never end (a link to /dev/zero, say): error: failed to load manifest "
                                     "for workspace member `" + (s / "proj/m").string() +
                                     "`\n\nCaused by:\n  failed to read `" + (s / "proj/m/Cargo.toml").string() +
                                     "`\n\nCaused by:\n  out of memory\n"),
              1u)
        << run << "\n" << o.err;
    EXPECT_EQ(occurrences(o.err, "Warm the cache"), 0u) << run << "\n" << o.err;
    EXPECT_TRUE(fs::is_empty(s / "tmp")) << run;
  }
}

// The pids a stand-in wrote to `file`, once it is there (none after thirty
// seconds).
std::vector<pid_t> pids_in(const fs::path& file) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(file) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::vector<pid_t> pids;
  std::istringstream words(read(file));
  for (long pid = 0; words >> pid;) pids.push_back(static_cast<pid_t>(pid));
  return pids;
}

// A stand-in for cargo that works on: it writes into its target folder,
// starts a child that keeps writing there and one that only waits, writes
// their pids and its own to $PIDS, and waits.
const std::string kBusyCargo =
    "mkdir -p \"$CARGO_TARGET_DIR/debug/deps\"\n"
    "echo partial > \"$CARGO_TARGET_DIR/debug/deps/libp.rmeta\"\n"
    "sh -c 'i=0; while :; do : > \"$1/debug/w$((i % 100))\"; i=$((i + 1)); done' sh \"$CARGO_TARGET_DIR\" &\n"
    "writer=$!\n"
    "sleep 300 &\n"
    "echo $$ $writer $! > \"$PIDS.part\" && mv \"$PIDS.part\" \"$PIDS\"\n"
    "exec sleep 300\n";

// A signal sent to the program alone (as a CI runner or a supervisor sends
// it) while cargo runs for the graph or for the dev-only crates and has
// written into its target folder and started children of its own: the
// program ends by that signal and nothing of cargo's run is left running;
// after a signal it can catch (any whose default action ends it) no folder
// of cargo's is left in the temporary folder. After SIGKILL, which nothing
// catches, the kernel ends cargo and a guard the rest of its group, within
// three seconds; only the folder stays.
TEST(RustE2e, ASignalEndsCargoAndAllItStarted) {
  // No core file for SIGQUIT: the program inherits this limit.
  const rlimit no_core{0, 0};
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &no_core), 0);
  for (const bool dev_only : {false, true}) {
    const std::vector<int> signals = dev_only ? std::vector<int>{SIGTERM, SIGKILL}
                                              : std::vector<int>{SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2,
                                                                 SIGPIPE, SIGALRM, SIGKILL};
    for (const int sig : signals) {
      Scratch s;
      write(s / "proj/src/lib.rs", "pub fn f() {}\n");
      s.describe({{"p", "lib", "@ROOT@/src/lib.rs"}});
      fs::create_directories(s / "tmp");
      stand_in(s, "bin/cargo", kBusyCargo);
      process::Command::Env env = {{"TMPDIR", (s / "tmp").string()}, {"PIDS", (s / "pids").string()}};
      std::vector<std::string> args = {"report", s.tree().string(), "--plugins", "rust", "--output.json.path",
                                       (s / "out.json").string()};
      if (dev_only) {
        env.emplace_back("PATH", (s / "bin").string() + ":/usr/bin:/bin");
        args.insert(args.end(), {"--config", "ignore.dev_only_crates=true"});
      } else {
        env.emplace_back("CARGO", (s / "bin/cargo").string());
      }
      const std::string what = std::string(dev_only ? "dev-only run, " : "graph run, ") + sigabbrev_np(sig);
      e2e::Started run(s.path(), e2e::cat(args, e2e::kGitFacts), fake_cargo_env(s, env));
      const std::vector<pid_t> pids = pids_in(s / "pids");
      ASSERT_EQ(pids.size(), 3u) << what << "\n" << run.err();
      ::kill(run.pid(), sig);
      const std::optional<int> status = run.wait(std::chrono::seconds(60));
      ASSERT_TRUE(status) << what << ": still running";
      EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == sig) << what << ": " << e2e::describe_status(*status);
      const auto bound = sig == SIGKILL ? std::chrono::milliseconds(3000) : std::chrono::milliseconds(100);
      for (const pid_t pid : pids) {
        EXPECT_TRUE(e2e::ends_within(pid, bound)) << what << ": " << pid << " is left";
        ::kill(pid, SIGKILL);
      }
      if (sig != SIGKILL) {
        EXPECT_TRUE(fs::is_empty(s / "tmp")) << what;
      }
    }
  }
}

// The program as the first process of a PID namespace (a container without
// an init), which the kernel spares the default action of a signal: a
// SIGTERM while cargo runs (for the graph) ends cargo's run, its folder
// removed, and the run with status 143; one that comes while no cargo runs
// (the stand-in for rustc asked its version) ends the run with 143 too.
TEST(RustE2e, AsTheFirstProcessOfAPidNamespaceASignalEndsTheRun) {
  const auto can = process::run(process::Command{"unshare", {"-fp", "--mount-proc", "true"}, {}, {}});
  if (!can.ok() || !can->status.success()) {
    GTEST_SKIP() << "no PID namespace can be made here";
  }
  for (const bool in_cargo : {true, false}) {
    Scratch s;
    write(s / "proj/src/lib.rs", "pub fn f() {}\n");
    s.describe({{"p", "lib", "@ROOT@/src/lib.rs"}});
    fs::create_directories(s / "tmp");
    process::Command::Env env = {{"TMPDIR", (s / "tmp").string()}, {"PIDS", (s / "pids").string()}};
    if (in_cargo) {
      stand_in(s, "bin/cargo", kBusyCargo);
      env.emplace_back("CARGO", (s / "bin/cargo").string());
    } else {
      stand_in(s, "bin/rustc", "echo $$ > \"$PIDS.part\" && mv \"$PIDS.part\" \"$PIDS\"\nexec sleep 5\n");
      env.emplace_back("PATH", (s / "bin").string() + ":/usr/bin:/bin");
    }
    // The program's pid outside the namespace: the one child of unshare.
    const std::string script =
        "unshare -fp --mount-proc \"$0\" \"$@\" & u=$!\n"
        "i=0; while [ ! -e \"$PIDS\" ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i + 1)); done\n"
        "kill -TERM $(cat /proc/$u/task/$u/children); wait $u; echo \"status=$?\"\n";
    const process::Command run{
        "/bin/sh",
        e2e::cat({"-c", script, e2e::binary(), "report", s.tree().string(), "--plugins", "rust",
                  "--output.json.path", (s / "out.json").string()},
                 e2e::kGitFacts),
        s.path(), fake_cargo_env(s, env), std::chrono::seconds(100)};
    const auto ran = process::run(run);
    const char* what = in_cargo ? "while cargo runs" : "while rustc runs";
    ASSERT_TRUE(ran.ok()) << what << ": " << ran.error().message();
    EXPECT_NE(ran->out.find("status=143\n"), std::string::npos) << what << "\n" << ran->out << ran->err;
    EXPECT_TRUE(fs::is_empty(s / "tmp")) << what;
    EXPECT_FALSE(fs::exists(s / "out.json")) << what;
  }
}

// A caller that ignores SIGCHLD, which the program inherits: cargo's status
// is read all the same, and the run succeeds.
TEST(RustE2e, ACallerThatIgnoresChildSignalsChangesNothing) {
  Scratch s;
  write(s / "proj/src/lib.rs", "pub fn f() {}\n");
  s.describe({{"p", "lib", "@ROOT@/src/lib.rs"}});
  const Outcome o = e2e::vorlix_after("exec perl -e '$SIG{CHLD} = \"IGNORE\"; exec @ARGV' ", s.path(),
                                      e2e::cat({"report", s.tree().string(), "--plugins", "rust",
                                                "--output.json.path", (s / "out.json").string()},
                                               e2e::kGitFacts),
                                      fake_cargo_env(s));
  ASSERT_NO_FATAL_FAILURE(expect_lib_rs_alone(s, o));
}

// Ways out of cargo's run that no signal makes, each of which ends cargo's
// group and removes its folder: a `CARGO` program that writes without end,
// stopped at the output limit (the error says so), or met by the end of the
// program's memory before that (`ulimit -v`: "error: out of memory"); and,
// for a user of its own at the limit of processes, no cargo started at all,
// or a cargo whose guard cannot start, ended at once. Only the user's own
// reason is named, never the advice to install cargo.
TEST(RustE2e, EveryWayOutOfCargosRunEndsItsGroupAndRemovesItsFolder) {
  const std::string cargo_error = "error: plugin 'rust' failed: cargo ";
  const struct {
    const char* what;
    std::string prefix;  // of the shell command that runs the program
    std::string body;    // of the stand-in for cargo
    std::string error;   // @M@ the manifest, @C@ the stand-in
    bool own_user;
  } cases[] = {
      {"writes without end", "ulimit -v 2000000 && exec ", "sleep 300 &\necho $$ $! > \"$PIDS\"\nexec yes\n",
       cargo_error + "metadata for @M@ was stopped at its output limit of 256 MiB: it wrote more than that on its "
                     "standard output, more than the description of any workspace takes\n",
       false},
      {"writes without end, past the program's memory", "ulimit -v 400000 && exec ",
       "sleep 300 &\necho $$ $! > \"$PIDS\"\nexec yes\n", "error: out of memory\n", false},
      {"cannot start at the limit of processes", "exec prlimit --nproc=1 setpriv @USER@ ",
       "echo $$ > \"$PIDS\"\nexec sleep 30\n",
       cargo_error + "cannot be run for @M@: @C@: Resource temporarily unavailable; the limit of processes, ulimit -u, "
                     "is reached\n",
       true},
      {"starts at the limit of processes, its guard not", "exec prlimit --nproc=2 setpriv @USER@ ",
       "echo $$ > \"$PIDS\"\nexec sleep 30\n",
       cargo_error + "cannot be run for @M@: @C@: no guard of its process group can be started: Resource temporarily "
                     "unavailable; the limit of processes, ulimit -u, is reached\n",
       true},
  };
  for (const auto& c : cases) {
    if (c.own_user && ::geteuid() != 0) continue;  // only the superuser can take a user of its own
    Scratch s;
    write(s / "proj/src/lib.rs", "pub fn f() {}\n");
    fs::create_directories(s / "tmp");
    const fs::path cargo = stand_in(s, "bin/cargo", c.body);
    // A user no process has, who may read the tree and run the stand-in.
    fs::permissions(s.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(s / "bin", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(cargo, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(s / "tmp", fs::perms::all);
    const std::string user = std::to_string(200'000 + ::getpid() % 100'000);
    std::string prefix = c.prefix;
    if (const std::size_t at = prefix.find("@USER@"); at != std::string::npos) {
      prefix.replace(at, 6, "--reuid=" + user + " --regid=" + user + " --clear-groups");
    }
    write(s / "pids", "");
    fs::permissions(s / "pids", fs::perms::all);
    const Outcome o = e2e::vorlix_after(
        prefix, s.path(), e2e::cat({"report", s.tree().string(), "--plugins", "rust"}, e2e::kGitFacts),
        fake_cargo_env(s, {{"CARGO", cargo.string()}, {"TMPDIR", (s / "tmp").string()}, {"PIDS", (s / "pids").string()}}));
    std::string error = c.error;
    for (const auto& [mark, with] : {std::pair<std::string, std::string>{"@M@", (s / "proj/Cargo.toml").string()},
                                     {"@C@", cargo.string()}}) {
      if (const std::size_t at = error.find(mark); at != std::string::npos) error.replace(at, mark.size(), with);
    }
    EXPECT_EQ(o.status, 1) << c.what << "\n" << o.err;
    EXPECT_EQ(occurrences(o.err, error), 1u) << c.what << "\n" << o.err;
    EXPECT_EQ(occurrences(o.err, "install cargo"), 0u) << c.what << "\n" << o.err;
    for (const pid_t pid : pids_in(s / "pids")) {
      EXPECT_TRUE(e2e::ends_within(pid, std::chrono::milliseconds(100))) << c.what << ": " << pid << " is left";
      ::kill(pid, SIGKILL);
    }
    EXPECT_TRUE(fs::is_empty(s / "tmp")) << c.what;
  }
}

// cargo fails on a manifest it cannot parse and quotes its offending line:
// the error keeps the file, line and column cargo names, and no text of the
// file reaches the output. Through the fake cargo, in cargo's own words; then
// through the real cargo, with a path dependency whose manifest is a link to
// a file outside the tree.
TEST(RustE2e, CargoErrorsQuoteNoLineOfTheFileCargoRead) {
  {
    Scratch s;
    write(s / "proj/src/lib.rs", "pub fn f() {}\n");
    s.describe({{"p", "lib", "@ROOT@/src/lib.rs"}});
    // cargo, run from "/", names the file from there.
    const std::string place = (s.tree() / "dep/Cargo.toml:1:13").relative_path().string();
    write(s / "said.txt",
          "error: string values must be quoted, expected literal string\n"
          " --> " + place + "\n  |\n1 | SECRET_LINE=abc123\n  |             ^^^^^^\n"
          "error: failed to get `dep` as a dependency of package `p v0.1.0`\n");
    const Outcome o = vorlix(s, {"report", s.tree().string(), "--plugins", "rust"},
                             {{"FAKE_ERROR", (s / "said.txt").string()}});
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(occurrences(o.err, "Underlying cargo error: cargo metadata exited with exit status: 101: error: string "
                                 "values must be quoted, expected literal string\n --> " + place + "\n"
                                 "error: failed to get `dep` as a dependency of package `p v0.1.0`\n"),
              1u)
        << o.err;
    EXPECT_EQ(occurrences(o.out + o.err, "abc123"), 0u) << o.err;
    EXPECT_EQ(occurrences(o.out + o.err, "SECRET"), 0u) << o.err;
  }

  if (!process::find_program("cargo")) GTEST_SKIP() << "cargo is not on the search path";
  Scratch s;
  write(s / "proj/Cargo.toml", "[package]\nname = \"p\"\nversion = \"0.1.0\"\n[dependencies]\ndep = { path = \"dep\" }\n");
  write(s / "proj/src/lib.rs", "pub fn f() {}\n");
  write(s / "outside/.env", "SECRET_LINE=abc123\nTOKEN=abc123\n");
  fs::create_directories(s / "proj/dep/src");
  write(s / "proj/dep/src/lib.rs", "");
  fs::create_symlink("../../outside/.env", s / "proj/dep/Cargo.toml");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"report", s.tree().string(), "--plugins", "rust"},
        std::vector<std::string>{"check", s.tree().string(), "--plugins", "rust"}}) {
    const Outcome o = vorlix(s, args, {{"CARGO", std::nullopt}});
    EXPECT_EQ(o.status, 1) << args[0] << "\n" << o.err;
    EXPECT_EQ(occurrences(o.err, "Underlying cargo error: "), 1u) << args[0] << "\n" << o.err;
    // The path of the tree's manifest that leads outside it, and the
    // command that shows cargo's own message.
    EXPECT_EQ(occurrences(o.err, "cargo's message is not shown: the manifest " + (s / "proj/Cargo.toml").string() +
                                     " names dep, which leads outside the analysed tree, to a manifest whose values "
                                     "cargo may quote; to read it, run: " +
                                     reading_command(s / "proj/Cargo.toml") + "\n"),
              1u)
        << args[0] << "\n" << o.err;
    EXPECT_EQ(occurrences(o.out + o.err, "abc123"), 0u) << args[0] << "\n" << o.err;
    EXPECT_EQ(occurrences(o.out + o.err, "SECRET"), 0u) << args[0] << "\n" << o.err;
  }
}

// The real cargo fails on a manifest and quotes a value of it. For a path
// dependency outside the tree (the value a secret, quoted or not), none of
// cargo's words show, only the outside file and the command that shows
// them, whether the program runs from inside the tree, from another folder
// or from "/", in `report` and in `check`; for a manifest of the tree
// itself, cargo's message is shown whole.
TEST(RustE2e, CargoErrorsShowNoValueOfAFileOutsideTheTree) {
  if (!process::find_program("cargo")) GTEST_SKIP() << "cargo is not on the search path";
  Scratch s;
  write(s / "proj/Cargo.toml",
        "[package]\nname = \"p\"\nversion = \"0.1.0\"\n[dependencies]\no = { path = \"../outside\" }\n");
  write(s / "proj/src/lib.rs", "pub fn f() {}\n");
  write(s / "outside/Cargo.toml", "[package]\nname = \"o\"\nversion = \"0.1.0\"\nautobins = \"SECRET-VALUE-xyz\"\n");
  write(s / "outside/src/lib.rs", "");
  write(s / "own/Cargo.toml", "[package]\nname = \"own\"\nversion = \"0.1.0\"\nautobins = \"SECRET-VALUE-xyz\"\n");
  write(s / "own/src/lib.rs", "");
  // A version cargo prints without quotes.
  write(s / "versioned/Cargo.toml", "[package]\nname = \"v\"\nversion = \"0.1.0\"\n[dependencies]\n"
                                    "w = { path = \"../wanted\", version = \"2\" }\n");
  write(s / "versioned/src/lib.rs", "");
  write(s / "wanted/Cargo.toml", "[package]\nname = \"w\"\nversion = \"1.0.0-SECRET.build.token42\"\n");
  write(s / "wanted/src/lib.rs", "");
  fs::create_directories(s / "elsewhere");
  const process::Command::Env real = {{"CARGO", std::nullopt}};
  // Where cargo, run from "/", says the value is: the file, line and column.
  const auto place = [&](const char* manifest) { return " --> " + (s / manifest).relative_path().string() + ":4:12\n"; };

  // Each run starts the real cargo, whose rustc costs much of a second: the
  // outside file is tried from each folder with `report` and once with
  // `check`, the other trees once.
  const auto run = [&](const char* command, const fs::path& cwd, const fs::path& tree) {
    std::vector<std::string> args = {command, tree.string(), "--plugins", "rust"};
    if (std::string_view(command) == "report") args = e2e::cat(args, {"--output.json.path", (s / "out.json").string()});
    return e2e::vorlix_after("ulimit -v 2000000 && exec timeout 120 ", cwd, e2e::cat(args, e2e::kGitFacts),
                             fake_cargo_env(s, real));
  };
  const std::vector<std::pair<const char*, fs::path>> outside_runs = {
      {"report", s.tree()}, {"report", s / "elsewhere"}, {"report", "/"}, {"check", s / "elsewhere"}};
  for (const auto& [command, cwd] : outside_runs) {
    SCOPED_TRACE(std::string(command) + " from " + cwd.string());
    const Outcome outside = run(command, cwd, s.tree());
    EXPECT_EQ(outside.status, 1) << outside.err;
    EXPECT_EQ(occurrences(outside.err, "Underlying cargo error: cargo metadata exited with exit status: 101: "
                                       "cargo's message is not shown: the manifest " +
                                           (s / "proj/Cargo.toml").string() +
                                           " names ../outside, which leads outside the analysed tree, to a manifest "
                                           "whose values cargo may quote; to read it, run: " +
                                           reading_command(s / "proj/Cargo.toml") + "\n"),
              1u)
        << outside.err;
    EXPECT_EQ(occurrences(outside.out + outside.err, "SECRET"), 0u) << outside.err;
    EXPECT_FALSE(fs::exists(s / "out.json"));
  }

  const Outcome version = run("report", s / "elsewhere", s / "versioned");
  EXPECT_EQ(version.status, 1) << version.err;
  EXPECT_EQ(occurrences(version.err, "cargo's message is not shown: the manifest " +
                                         (s / "versioned/Cargo.toml").string() + " names ../wanted, which leads "
                                         "outside the analysed tree, "),
            1u)
      << version.err;
  EXPECT_EQ(occurrences(version.out + version.err, "SECRET"), 0u) << version.err;

  const Outcome own = run("report", s / "elsewhere", s / "own");
  EXPECT_EQ(own.status, 1) << own.err;
  EXPECT_EQ(occurrences(own.err, "invalid type: string \"SECRET-VALUE-xyz\", expected a boolean\n" +
                                     place("own/Cargo.toml")),
            1u)
      << own.err;
}

// `report` on the tree, as report() does, with the real cargo.
Outcome report_by_cargo(const Scratch& s) {
  return vorlix(s, {"report", s.tree().string(), "--plugins", "rust", "--output.json.path", (s / "out.json").string(),
                    "--output.html.path", (s / "out.html").string()},
                {{"CARGO", std::nullopt}});
}

// A crate outside the tree, for the real cargo: its version and features are
// what must never be shown.
void write_secret_crate(const fs::path& folder, std::string_view name = "secretpkg") {
  write(folder / "Cargo.toml", "[package]\nname = \"" + std::string(name) +
                                   "\"\nversion = \"9.9.9-SECRET\"\nedition = \"2021\"\n"
                               "[features]\nsecret_feature_a = []\nsecret_feature_b = []\n");
  write(folder / "src/lib.rs", "");
}

// A manifest of the tree that cargo reaches through a link to a folder (a
// dependency, a member, a member pattern's match) names a path that, taken
// from the link's path as cargo takes it, leads to a crate outside the
// tree, with a feature it lacks: cargo's words, which list the outside
// crate's versions and features, are not shown, and the notice names the
// manifest by the path cargo reached it by.
TEST(RustE2e, CargoErrorsShowNoValueOfACrateReachedThroughALinkToAFolder) {
  if (!process::find_program("cargo")) GTEST_SKIP() << "cargo is not on the search path";
  const struct {
    const char* name;
    std::string manifest;
    const char* link;    // in the tree, to the folder deep/a
    const char* reached; // the manifest as cargo reaches it
    const char* names;   // the path it names
  } cases[] = {
      {"a dependency", "[package]\nname = \"p\"\nversion = \"0.1.0\"\n[dependencies]\na = { path = \"lnk\" }\n", "lnk",
       "proj/lnk/Cargo.toml", "../../secret"},
      {"a member", "[workspace]\nmembers = [\"lnk\"]\nresolver = \"2\"\n", "lnk", "proj/lnk/Cargo.toml",
       "../../secret"},
      {"a member pattern", "[workspace]\nmembers = [\"m/*\"]\nresolver = \"2\"\n", "m/x", "proj/m/x/Cargo.toml",
       "../../secret"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s;
    write_secret_crate(s / "secret");
    write(s / "proj/Cargo.toml", c.manifest);
    write(s / "proj/src/lib.rs", "pub fn f() {}\n");
    // From deep/a (or deep/b/a) the path stays inside the tree; from the
    // link it leads to the crate outside.
    const bool deeper = std::string_view(c.link) == "m/x";
    const fs::path deep = deeper ? s / "proj/deep/b/a" : s / "proj/deep/a";
    write(deep / "Cargo.toml", std::string("[package]\nname = \"a\"\nversion = \"0.1.0\"\nedition = \"2021\"\n"
                                           "[dependencies]\nsecretpkg = { path = \"") +
                                   (deeper ? "../../../secret" : "../../secret") + "\", features = [\"nope\"] }\n");
    write(deep / "src/lib.rs", "");
    fs::create_directories((s / "proj" / c.link).parent_path());
    fs::create_symlink(deeper ? "../deep/b/a" : "deep/a", s / "proj" / c.link);
    const Outcome o = report_by_cargo(s);
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(occurrences(o.err, "cargo's message is not shown: the manifest " + (s / c.reached).string() +
                                     " names " + (deeper ? "../../../secret" : c.names) +
                                     ", which leads outside the analysed tree, to a manifest whose values cargo may "
                                     "quote; to read it, run: "),
              1u)
        << o.err;
    for (const char* secret : {"9.9.9", "SECRET", "secret_feature", "available features"}) {
      EXPECT_EQ(occurrences(o.out + o.err, secret), 0u) << secret << "\n" << o.err;
    }
  }
}

// The tree's Cargo.lock, with a stale entry cargo would prune, or lacking a
// dependency cargo would add, keeps its bytes, its mode and its time across
// both runs of the real cargo (for the graph and for the dev-only crates),
// and the graph is built; a lock file cargo makes where there was none is
// gone afterwards.
TEST(RustE2e, TheTreesCargoLockIsLeftAsItWas) {
  if (!process::find_program("cargo")) GTEST_SKIP() << "cargo is not on the search path";
  const std::string lock_head =
      "# This file is automatically @generated by Cargo.\n# It is not intended for manual editing.\nversion = 3\n\n"
      "[[package]]\nname = \"p\"\nversion = \"0.1.0\"\n";
  const std::string stale = "\n[[package]]\nname = \"stale\"\nversion = \"1.2.3\"\n";
  const struct {
    const char* name;
    bool dependency;             // the package depends on the path crate d
    std::optional<std::string> lock;
  } cases[] = {
      {"a stale entry", false, lock_head + stale},
      {"a dependency the lock does not list", true, lock_head + stale},
      {"no lock file", true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s;
    write(s / "proj/Cargo.toml", std::string("[package]\nname = \"p\"\nversion = \"0.1.0\"\n") +
                                     (c.dependency ? "[dependencies]\nd = { path = \"d\" }\n" : ""));
    write(s / "proj/src/lib.rs", "pub fn f() {}\n");
    write(s / "proj/d/Cargo.toml", "[package]\nname = \"d\"\nversion = \"0.1.0\"\n");
    write(s / "proj/d/src/lib.rs", "");
    const fs::path lock = s / "proj/Cargo.lock";
    struct stat before {};
    if (c.lock) {
      write(lock, *c.lock);
      ASSERT_EQ(::chmod(lock.c_str(), 0640), 0);
      const struct timespec old[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, lock.c_str(), old, 0), 0);
      ASSERT_EQ(::stat(lock.c_str(), &before), 0);
    }
    const Outcome o = vorlix(s, report_twice(s), {{"CARGO", std::nullopt}});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(read(s / "out.json").find("src/lib.rs"), std::string::npos);
    EXPECT_EQ(occurrences(o.err, "Cargo.lock"), 0u) << o.err;
    if (!c.lock) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(lock)));
      continue;
    }
    EXPECT_EQ(read(lock), *c.lock);
    struct stat after {};
    ASSERT_EQ(::stat(lock.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  }
}

// A stand-in for cargo that refuses `--locked` as cargo does for a lock
// file that needs an update; without it, it rewrites the lock file $LOCK
// (or makes it) in place, as cargo does, writes its pid to $READY, waits
// until the file $GO is there and answers as the fake cargo does.
const std::string kLockRewritingCargo =
    "case \" $* \" in *\" --locked \"*)\n"
    "  echo \"error: the lock file $LOCK needs to be updated but --locked was passed to prevent this\" >&2\n"
    "  exit 101;;\n"
    "esac\n"
    "printf 'version = 4\\n# rewritten by %s\\n' $$ > \"$LOCK\"\n"
    "echo $$ > \"$READY.part\" && mv \"$READY.part\" \"$READY\"\n"
    "while [ ! -e \"$GO\" ]; do sleep 0.05; done\n"
    "exec \"$REAL_FAKE\" \"$@\"\n";

const std::string kStaleLock =
    "# This file is automatically @generated by Cargo.\n# It is not intended for manual editing.\nversion = 3\n\n"
    "[[package]]\nname = \"p\"\nversion = \"0.1.0\"\n";

// The workspace's lock file before a run: kStaleLock with mode 0640 and a
// time of 2001, or none; its state, to compare with afterwards.
std::optional<struct stat> lock_before_run(const fs::path& lock, bool had_lock) {
  if (!had_lock) return std::nullopt;
  write(lock, kStaleLock);
  EXPECT_EQ(::chmod(lock.c_str(), 0640), 0);
  const struct timespec old[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
  EXPECT_EQ(::utimensat(AT_FDCWD, lock.c_str(), old, 0), 0);
  struct stat before {};
  EXPECT_EQ(::stat(lock.c_str(), &before), 0);
  return before;
}

// The lock file is as it was before the run: its bytes, mode and time, or
// still none.
void expect_lock_as_before(const fs::path& lock, const std::optional<struct stat>& before, const std::string& what) {
  if (!before) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(lock))) << what;
    return;
  }
  struct stat after {};
  ASSERT_EQ(::stat(lock.c_str(), &after), 0) << what;
  EXPECT_EQ(after.st_ino, before->st_ino) << what;
  EXPECT_EQ(after.st_mode, before->st_mode) << what;
  EXPECT_EQ(after.st_mtim.tv_sec, before->st_mtim.tv_sec) << what;
  EXPECT_EQ(after.st_mtim.tv_nsec, before->st_mtim.tv_nsec) << what;
  EXPECT_EQ(read(lock), kStaleLock) << what;
}

// SIGTERM or SIGINT (a CI job cancelled, Ctrl-C) while cargo runs without
// `--locked` and has rewritten the workspace's lock file, or made one where
// there was none: the program ends by the signal, cargo with it, and the
// lock file is as it was (bytes, mode and time), or gone.
TEST(RustE2e, ASignalWhileCargoRewritesTheLockPutsItBack) {
  for (const bool had_lock : {true, false}) {
    for (const int sig : {SIGTERM, SIGINT}) {
      const std::string what = std::string(had_lock ? "a lock to update, " : "no lock, ") + sigabbrev_np(sig);
      Scratch s;
      write(s / "proj/src/lib.rs", "pub fn f() {}\n");
      s.describe({{"p", "lib", "@ROOT@/src/lib.rs"}});
      fs::create_directories(s / "tmp");
      const fs::path lock = s / "proj/Cargo.lock";
      const std::optional<struct stat> before = lock_before_run(lock, had_lock);
      const process::Command::Env env = {{"CARGO", stand_in(s, "bin/cargo", kLockRewritingCargo).string()},
                                         {"REAL_FAKE", (kRustFixtures / "bin/cargo").string()},
                                         {"LOCK", lock.string()},
                                         {"READY", (s / "ready").string()},
                                         {"GO", std::nullopt},
                                         {"TMPDIR", (s / "tmp").string()}};
      e2e::Started run(s.path(),
                       e2e::cat({"report", s.tree().string(), "--plugins", "rust", "--output.json.path",
                                 (s / "out.json").string()},
                                e2e::kGitFacts),
                       fake_cargo_env(s, env));
      const std::vector<pid_t> cargo = pids_in(s / "ready");
      ASSERT_EQ(cargo.size(), 1u) << what << "\n" << run.err();
      EXPECT_NE(read(lock).find("# rewritten by"), std::string::npos) << what;
      ::kill(run.pid(), sig);
      const std::optional<int> status = run.wait(std::chrono::seconds(60));
      ASSERT_TRUE(status) << what << ": still running";
      EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == sig) << what << ": " << e2e::describe_status(*status);
      EXPECT_TRUE(e2e::ends_within(cargo[0], std::chrono::milliseconds(100))) << what;
      ::kill(cargo[0], SIGKILL);
      expect_lock_as_before(lock, before, what);
      EXPECT_TRUE(fs::is_empty(s / "tmp")) << what;
    }
  }
}

// Two runs on one workspace (`report` and `check` side by side), the second
// started a second after the first, while the first one's cargo has
// rewritten the lock file, or made one where there was none, and works on
// (until the second says that it waits): the second waits for the first to
// put it back, and runs cargo after it; the lock file ends as it was before
// the first began, or gone, and both runs succeed.
TEST(RustE2e, TwoRunsOnOneWorkspaceLeaveItsLockAsItWas) {
  for (const bool had_lock : {true, false}) {
    const std::string what = had_lock ? "a lock to update" : "no lock";
    Scratch s;
    write(s / "proj/src/lib.rs", "pub fn f() {}\n");
    s.describe({{"p", "lib", "@ROOT@/src/lib.rs"}});
    const fs::path lock = s / "proj/Cargo.lock";
    const std::optional<struct stat> before = lock_before_run(lock, had_lock);
    const fs::path cargo = stand_in(s, "bin/cargo", kLockRewritingCargo);
    const auto run_env = [&](const char* ready) {
      return fake_cargo_env(s, {{"CARGO", cargo.string()},
                                {"REAL_FAKE", (kRustFixtures / "bin/cargo").string()},
                                {"LOCK", lock.string()},
                                {"READY", (s / ready).string()},
                                {"GO", (s / "go").string()}});
    };
    const auto start = std::chrono::steady_clock::now();
    e2e::Started first(s.path(), e2e::cat({"report", s.tree().string(), "--plugins", "rust"}, e2e::kGitFacts),
                       run_env("ready-1"));
    ASSERT_EQ(pids_in(s / "ready-1").size(), 1u) << what << "\n" << first.err();
    std::this_thread::sleep_until(start + std::chrono::seconds(1));
    e2e::Started second(s.path(), e2e::cat({"check", s.tree().string(), "--plugins", "rust"}, e2e::kGitFacts),
                        run_env("ready-2"));
    const std::string waiting = "rust: waiting while another process holds the folder " + s.tree().string() + "\n";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (occurrences(second.err(), waiting) == 0 && !second.ended() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(occurrences(second.err(), waiting), 1u) << what << "\n" << second.err();
    EXPECT_FALSE(fs::exists(s / "ready-2")) << what;
    write(s / "go", "");
    const std::optional<int> first_status = first.wait(std::chrono::seconds(60));
    const std::optional<int> second_status = second.wait(std::chrono::seconds(60));
    ASSERT_TRUE(first_status && second_status) << what << ": still running";
    EXPECT_TRUE(WIFEXITED(*first_status) && WEXITSTATUS(*first_status) == 0) << what << "\n" << first.err();
    EXPECT_TRUE(WIFEXITED(*second_status) && WEXITSTATUS(*second_status) == 0) << what << "\n" << second.err();
    EXPECT_EQ(pids_in(s / "ready-2").size(), 1u) << what << "\n" << second.err();
    expect_lock_as_before(lock, before, what);
  }
}

// A stand-in for the user's own cargo: it logs its arguments to $ARGS; when
// $USER_LOCK names a file, it writes that file's bytes to the lock file
// $LOCK, as the user's cargo would while the run's works; when $READY is
// set, it writes its pid there and waits until the file $GO is there; then
// it runs the real cargo, $REAL_CARGO.
const std::string kUsersCargo =
    "echo \"$*\" >> \"$ARGS\"\n"
    "if [ -n \"$USER_LOCK\" ]; then cat \"$USER_LOCK\" > \"$LOCK\"; fi\n"
    "if [ -n \"$READY\" ]; then\n"
    "  echo $$ > \"$READY.part\" && mv \"$READY.part\" \"$READY\"\n"
    "  while [ ! -e \"$GO\" ]; do sleep 0.05; done\n"
    "fi\n"
    "exec \"$REAL_CARGO\" \"$@\"\n";

// The environment of a run whose cargo is kUsersCargo, `more` after it.
process::Command::Env users_cargo_env(const Scratch& s, const process::Command::Env& more) {
  process::Command::Env env = {{"CARGO", stand_in(s, "bin/users-cargo", kUsersCargo).string()},
                               {"REAL_CARGO", process::find_program("cargo")->string()},
                               {"ARGS", (s / "cargo-args").string()},
                               {"USER_LOCK", std::nullopt},
                               {"LOCK", std::nullopt},
                               {"READY", std::nullopt},
                               {"GO", std::nullopt}};
  env.insert(env.end(), more.begin(), more.end());
  return fake_cargo_env(s, env);
}

// A workspace `ws` beside the tree, whose members are the tree (and the
// trees `more` beside it), each of which names it for its root, and the
// lock file the real cargo makes for it (not left there).
std::string outside_workspace(const Scratch& s, const std::vector<std::string>& more = {}) {
  std::vector<std::string> trees = {"proj"};
  trees.insert(trees.end(), more.begin(), more.end());
  std::string members;
  for (const std::string& tree : trees) {
    members += (members.empty() ? "\"../" : ", \"../") + tree + "\"";
    write(s / tree / "Cargo.toml", "[package]\nname = \"" + tree +
                                       "\"\nversion = \"0.1.0\"\nedition = \"2021\"\nworkspace = \"../ws\"\n");
    write(s / tree / "src/lib.rs", "pub fn f() {}\n");
  }
  write(s / "ws/Cargo.toml", "[workspace]\nmembers = [" + members + "]\nresolver = \"2\"\n");
  const auto made = process::run(process::Command{
      process::find_program("cargo")->string(),
      {"generate-lockfile", "--offline", "--manifest-path", (s / "ws/Cargo.toml").string()}, "/", {}});
  EXPECT_TRUE(made.ok() && made->status.success()) << (made.ok() ? made->err : made.error().message());
  const std::string lock = read(s / "ws/Cargo.lock");
  fs::remove(s / "ws/Cargo.lock");
  return lock;
}

// A tree whose manifest names its workspace's root outside it: cargo runs
// with `--locked` and once, so it writes nothing there, and the lock file
// there is not the run's to keep: one the user's cargo updates or makes
// while the run's cargo works stays as the user wrote it. Without one,
// cargo refuses to make it: the run says that it is missing and how to
// make it, and nothing is made. From inside the tree, another folder and
// "/".
TEST(RustE2e, TheLockOfAWorkspaceRootOutsideTheTreeIsTheUsers) {
  if (!process::find_program("cargo")) GTEST_SKIP() << "cargo is not on the search path";
  const struct {
    const char* name;
    bool had_lock;
    bool user_writes;
  } cases[] = {
      {"a lock the user updates", true, true},
      {"a lock the user makes", false, true},
      {"no lock, none made", false, false},
  };
  for (const auto& c : cases) {
    Scratch s;
    const std::string made = outside_workspace(s);
    const fs::path lock = s / "ws/Cargo.lock";
    const std::string users = made + "# written by the user's cargo meanwhile\n";
    write(s / "users.lock", users);
    for (const RunFrom& from : places_to_run_from(s)) {
      const std::string what = std::string(c.name) + ", from " + from.where;
      fs::remove(lock);
      fs::remove(s / "cargo-args");
      if (c.had_lock) write(lock, made);
      const Outcome o = e2e::vorlix_after(
          "ulimit -v 2000000 && exec timeout 120 ", from.cwd,
          e2e::cat({"report", from.tree, "--plugins", "rust", "--output.json.path", (s / "out.json").string(),
                    "--output.html.path", (s / "out.html").string()},
                   e2e::kGitFacts),
          users_cargo_env(s, {{"USER_LOCK", c.user_writes ? std::optional<std::string>((s / "users.lock").string())
                                                          : std::nullopt},
                              {"LOCK", lock.string()}}));
      EXPECT_EQ(read(s / "cargo-args"), "metadata --format-version 1 --manifest-path " +
                                            (s / "proj/Cargo.toml").string() + " --offline --locked\n")
          << what;
      if (c.user_writes) {
        EXPECT_EQ(o.status, 0) << what << "\n" << o.err;
        EXPECT_EQ(read(lock), users) << what;
        EXPECT_EQ(file_nodes(s / "out.json"), std::vector<std::string>{"{target}/src/lib.rs"}) << what;
        continue;
      }
      EXPECT_EQ(o.status, 1) << what << "\n" << o.err;
      EXPECT_EQ(occurrences(o.err, "Underlying cargo error: cargo metadata exited with exit status: 101: the "
                                   "workspace's lock file " +
                                       lock.string() +
                                       " is missing, and cargo would have to create it; this run may not write "
                                       "it: it lies outside the analysed tree, where the analysis only reads. "
                                       "Create it there (cd " +
                                       (s / "ws").string() + " && cargo generate-lockfile), or analyse the "
                                       "workspace from its root, " + (s / "ws").string() + "\n"),
                1u)
          << what << "\n" << o.err;
      EXPECT_FALSE(fs::exists(fs::symlink_status(lock))) << what;
    }
  }
}

// Whether another process could lock the folder now (it lets go at once).
bool folder_free_to_lock(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (fd >= 0) ::close(fd);
  return free;
}

// Two trees that name the same workspace root outside them: while the first
// run's cargo works, nothing holds the root's folder, and a run on the
// second tree does not wait for the first.
TEST(RustE2e, NoFolderOutsideTheTreeIsLocked) {
  if (!process::find_program("cargo")) GTEST_SKIP() << "cargo is not on the search path";
  Scratch s;
  write(s / "ws/Cargo.lock", outside_workspace(s, {"proj2"}));
  const auto run = [&](const char* tree) {
    return e2e::cat({"report", (s / tree).string(), "--plugins", "rust", "--output.json.path",
                     (s / (std::string(tree) + ".json")).string(), "--output.html.path",
                     (s / (std::string(tree) + ".html")).string()},
                    e2e::kGitFacts);
  };
  e2e::Started first(s.path(), run("proj"),
                     users_cargo_env(s, {{"READY", (s / "ready").string()}, {"GO", (s / "go").string()}}));
  ASSERT_EQ(pids_in(s / "ready").size(), 1u) << first.err();
  EXPECT_TRUE(folder_free_to_lock(s / "ws"));
  EXPECT_FALSE(folder_free_to_lock(s / "proj")) << "the tree's own folder is the run's to lock";
  e2e::Started second(s.path(), run("proj2"), users_cargo_env(s, {}));
  const std::optional<int> second_status = second.wait(std::chrono::seconds(60));
  ASSERT_TRUE(second_status) << "the second run waits\n" << second.err();
  EXPECT_TRUE(WIFEXITED(*second_status) && WEXITSTATUS(*second_status) == 0) << second.err();
  EXPECT_EQ(occurrences(second.err(), "waiting"), 0u) << second.err();
  EXPECT_FALSE(first.ended());
  write(s / "go", "");
  const std::optional<int> first_status = first.wait(std::chrono::seconds(60));
  ASSERT_TRUE(first_status) << first.err();
  EXPECT_TRUE(WIFEXITED(*first_status) && WEXITSTATUS(*first_status) == 0) << first.err();
}

// Whether a folder at or above `dir` has a `.git` entry.
bool within_a_git_work_tree(fs::path dir) {
  for (;; dir = dir.parent_path()) {
    if (fs::exists(fs::symlink_status(dir / ".git"))) return true;
    if (dir == dir.parent_path()) return false;
  }
}

// One crate of a workspace analysed, its root found by cargo above it: the
// root's lock file is kept and put back as before where the root lies in
// the crate's checkout (the git work tree that holds it, or, outside any,
// anywhere above it), so a write of the user's meanwhile is turned back;
// where the crate is a checkout of its own, the root above is left alone.
TEST(RustE2e, AWorkspaceRootAboveTheCrateIsKeptWithinItsCheckout) {
  if (!process::find_program("cargo")) GTEST_SKIP() << "cargo is not on the search path";
  if (!process::find_program("git")) GTEST_SKIP() << "git is not on the search path";
  const struct {
    const char* name;
    const char* git;  // the folder git is initialised in, none when empty
    bool kept;
  } cases[] = {
      {"the checkout holds the workspace", "ws", true},
      {"outside any checkout", "", true},
      {"the crate is a checkout of its own", "ws/m", false},
  };
  for (const auto& c : cases) {
    Scratch s;
    if (!*c.git && within_a_git_work_tree(s.path())) continue;
    write(s / "ws/Cargo.toml", "[workspace]\nmembers = [\"m\"]\nresolver = \"2\"\n");
    write(s / "ws/m/Cargo.toml", "[package]\nname = \"m\"\nversion = \"0.1.0\"\nedition = \"2021\"\n");
    write(s / "ws/m/src/lib.rs", "pub fn f() {}\n");
    const auto made = process::run(process::Command{process::find_program("cargo")->string(),
                                                    {"generate-lockfile", "--offline", "--manifest-path",
                                                     (s / "ws/Cargo.toml").string()},
                                                    "/",
                                                    {}});
    ASSERT_TRUE(made.ok() && made->status.success()) << c.name;
    const std::string before = read(s / "ws/Cargo.lock");
    write(s / "users.lock", before + "# written by the user's cargo meanwhile\n");
    if (*c.git) {
      const auto init = process::run(process::Command{"git", {"init", "-q", (s / c.git).string()}, "/", {}});
      ASSERT_TRUE(init.ok() && init->status.success()) << c.name;
    }
    const Outcome o = e2e::vorlix_after(
        "ulimit -v 2000000 && exec timeout 120 ", s.path(),
        e2e::cat({"report", (s / "ws/m").string(), "--plugins", "rust", "--output.json.path",
                  (s / "out.json").string(), "--output.html.path", (s / "out.html").string()},
                 e2e::kGitFacts),
        users_cargo_env(s, {{"USER_LOCK", (s / "users.lock").string()}, {"LOCK", (s / "ws/Cargo.lock").string()}}));
    EXPECT_EQ(o.status, 0) << c.name << "\n" << o.err;
    EXPECT_EQ(read(s / "ws/Cargo.lock"), c.kept ? before : read(s / "users.lock")) << c.name;
  }
}

// One crate of a workspace checked out alone, its root above the checkout
// without a lock file: cargo may only read there and refuses to make one.
// The run says so itself, naming the missing lock file and the ways out,
// from the crate's folder, another folder and "/"; nothing is made there.
// Once the lock file is made as the run advises, the run succeeds.
TEST(RustE2e, AMemberCheckedOutAloneNamesTheRootsMissingLock) {
  if (!process::find_program("cargo")) GTEST_SKIP() << "cargo is not on the search path";
  if (!process::find_program("git")) GTEST_SKIP() << "git is not on the search path";
  Scratch s;
  write(s / "ws/Cargo.toml", "[workspace]\nmembers = [\"m\"]\nresolver = \"2\"\n");
  write(s / "ws/m/Cargo.toml", "[package]\nname = \"m\"\nversion = \"0.1.0\"\nedition = \"2021\"\n");
  write(s / "ws/m/src/lib.rs", "pub fn f() {}\n");
  const auto init = process::run(process::Command{"git", {"init", "-q", (s / "ws/m").string()}, "/", {}});
  ASSERT_TRUE(init.ok() && init->status.success());
  const fs::path lock = s / "ws/Cargo.lock";
  const std::string said = "the workspace's lock file " + lock.string() +
                           " is missing, and cargo would have to create it; this run may not write it: it lies "
                           "above the analysed tree's checkout, where the analysis only reads. Create it there (cd " +
                           (s / "ws").string() + " && cargo generate-lockfile), or analyse the workspace from its "
                           "root, " + (s / "ws").string() + "\n";
  const RunFrom places[] = {{"inside the tree", s / "ws/m", "."},
                            {"another folder", s.path(), (s / "ws/m").string()},
                            {"/", "/", (s / "ws/m").string()}};
  const auto run_from = [&](const RunFrom& from) {
    return e2e::vorlix_after("ulimit -v 2000000 && exec timeout 120 ", from.cwd,
                             e2e::cat({"report", from.tree, "--plugins", "rust", "--output.json.path",
                                       (s / "out.json").string(), "--output.html.path", (s / "out.html").string()},
                                      e2e::kGitFacts),
                             fake_cargo_env(s, {{"CARGO", std::nullopt}}));
  };
  for (const RunFrom& from : places) {
    const Outcome o = run_from(from);
    EXPECT_EQ(o.status, 1) << from.where << "\n" << o.err;
    EXPECT_EQ(occurrences(o.err, said), 1u) << from.where << "\n" << o.err;
    EXPECT_FALSE(fs::exists(fs::symlink_status(lock))) << from.where;
  }
  const auto made = process::run(
      process::Command{process::find_program("cargo")->string(), {"generate-lockfile", "--offline"}, s / "ws", {}});
  ASSERT_TRUE(made.ok() && made->status.success());
  const Outcome o = run_from(places[0]);
  EXPECT_EQ(o.status, 0) << o.err;
}

// A lock file of the tree's that is a hard link of a file outside it is
// only read: cargo runs with `--locked`, and neither cargo nor the putting
// back writes it, so the outside file keeps its bytes and its change time,
// whether the lock file is up to date (the run succeeds) or stale (the run
// says why it may not write it). From the tree, another folder and "/".
TEST(RustE2e, AHardLinkedLockFileIsOnlyRead) {
  if (!process::find_program("cargo")) GTEST_SKIP() << "cargo is not on the search path";
  for (const bool stale : {false, true}) {
    Scratch s;
    write(s / "proj/Cargo.toml", "[package]\nname = \"p\"\nversion = \"0.1.0\"\nedition = \"2021\"\n");
    write(s / "proj/src/lib.rs", "pub fn f() {}\n");
    write(s / "proj/d/Cargo.toml", "[package]\nname = \"d\"\nversion = \"0.1.0\"\nedition = \"2021\"\n");
    write(s / "proj/d/src/lib.rs", "");
    const auto made = process::run(
        process::Command{process::find_program("cargo")->string(), {"generate-lockfile", "--offline"}, s.tree(), {}});
    ASSERT_TRUE(made.ok() && made->status.success());
    // A dependency the lock file does not list makes it stale.
    if (stale) {
      write(s / "proj/Cargo.toml", "[package]\nname = \"p\"\nversion = \"0.1.0\"\nedition = \"2021\"\n"
                                   "[dependencies]\nd = { path = \"d\" }\n");
    }
    const fs::path outside = s / "outside/kept.lock";
    fs::create_directories(outside.parent_path());
    fs::create_hard_link(s / "proj/Cargo.lock", outside);
    const std::string bytes = read(outside);
    struct stat before {};
    ASSERT_EQ(::stat(outside.c_str(), &before), 0);
    for (const RunFrom& from : places_to_run_from(s)) {
      const std::string what = std::string(stale ? "stale" : "up to date") + ", from " + from.where;
      const Outcome o = e2e::vorlix_after(
          "ulimit -v 2000000 && exec timeout 120 ", from.cwd,
          e2e::cat({"report", from.tree, "--plugins", "rust", "--output.json.path", (s / "out.json").string(),
                    "--output.html.path", (s / "out.html").string()},
                   e2e::kGitFacts),
          fake_cargo_env(s, {{"CARGO", std::nullopt}}));
      EXPECT_EQ(o.status, stale ? 1 : 0) << what << "\n" << o.err;
      if (stale) {
        EXPECT_EQ(occurrences(o.err, "cargo would have to rewrite the workspace's lock file " +
                                         (s / "proj/Cargo.lock").string() +
                                         ", which does not match the workspace's manifests; this run may not write "
                                         "it: it has 2 hard links"),
                  1u)
            << what << "\n" << o.err;
      }
      struct stat after {};
      ASSERT_EQ(::stat(outside.c_str(), &after), 0) << what;
      EXPECT_EQ(read(outside), bytes) << what;
      EXPECT_EQ(after.st_nlink, 2u) << what;
      EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec) << what;
      EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec) << what;
    }
  }
}

// Eighteen folders of two links each, and a member pattern of seventeen
// wildcards that reaches one manifest by 131,072 paths: the run is refused
// before cargo starts, naming the pattern, from inside the tree, another
// folder and "/".
TEST(RustE2e, AMemberPatternThroughLinksIsRefusedBeforeCargoRuns) {
  Scratch s;
  std::string pattern = "d0";
  for (int i = 0; i < 17; ++i) {
    fs::create_directories(s / ("proj/d" + std::to_string(i)));
    for (const char* name : {"a", "b"}) {
      fs::create_symlink("../d" + std::to_string(i + 1), s / ("proj/d" + std::to_string(i) + "/" + name));
    }
    pattern += "/*";
  }
  write(s / "proj/d17/Cargo.toml", "[package]\nname = \"m\"\nversion = \"0.1.0\"\n");
  write(s / "proj/d17/src/lib.rs", "");
  write(s / "proj/Cargo.toml", "[workspace]\nmembers = [\"" + pattern + "\"]\n");
  for (const RunFrom& from : places_to_run_from(s)) {
    const Outcome o = e2e::vorlix_after(
        "ulimit -v 2000000 && exec timeout 120 ", from.cwd,
        e2e::cat({"check", from.tree, "--plugins", "rust"}, e2e::kGitFacts), fake_cargo_env(s));
    EXPECT_EQ(o.status, 1) << from.where << "\n" << o.err;
    EXPECT_EQ(occurrences(o.err, "error: plugin 'rust' failed: cargo metadata is not run for " +
                                     (s / "proj/Cargo.toml").string() + ": the member pattern " + pattern + " of " +
                                     (s / "proj/Cargo.toml").string() + " reaches more than 32768 paths"),
              1u)
        << from.where << "\n" << o.err;
    EXPECT_FALSE(fs::exists(s / "cargo.log")) << from.where << ": cargo ran";
  }
}

// Sixteen manifests that cargo never reads, of 4 MB of dotted keys each,
// are lexed, not parsed: nothing of them names a path, so cargo's words
// about the tree's own manifest are shown whole.
TEST(RustE2e, ManifestsOfManyKeysNameNothing) {
  if (!process::find_program("cargo")) GTEST_SKIP() << "cargo is not on the search path";
  Scratch s;
  write(s / "proj/Cargo.toml", "[package]\nname = \"p\"\nversion = \"0.1.0\"\nautobins = \"not-a-boolean\"\n");
  write(s / "proj/src/lib.rs", "pub fn f() {}\n");
  std::string keys;
  for (int k = 0; keys.size() < 4'100'000; ++k) keys += "a.b" + std::to_string(k) + ".c.d.e.f.g.h = 1\n";
  for (int m = 0; m < 16; ++m) write(s / ("proj/junk/k" + std::to_string(m) + "/Cargo.toml"), keys);
  const Outcome o = report_by_cargo(s);
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(occurrences(o.err, "invalid type: string \"not-a-boolean\", expected a boolean\n"), 1u) << o.err;
  EXPECT_EQ(occurrences(o.err, "not shown"), 0u) << o.err;
}

// A member pattern that matches a link to a crate outside the tree, and a
// member whose manifest is a link to one outside: each is left out with a
// warning that names its manifest by its path in the tree, never by the
// name the outside manifest gives, which shows nowhere.
TEST(RustE2e, AMemberOutsideTheTreeIsNamedByItsPathInTheTree) {
  if (!process::find_program("cargo")) GTEST_SKIP() << "cargo is not on the search path";
  Scratch s;
  write_secret_crate(s / "secret");
  write(s / "proj/Cargo.toml", "[workspace]\nmembers = [\"m/*\"]\nresolver = \"2\"\n");
  write(s / "proj/m/own/Cargo.toml", "[package]\nname = \"own\"\nversion = \"0.1.0\"\nedition = \"2021\"\n");
  write(s / "proj/m/own/src/lib.rs", "pub fn f() {}\n");
  fs::create_symlink("../../secret", s / "proj/m/y");
  fs::create_directories(s / "proj/m/z/src");
  write(s / "proj/m/z/src/lib.rs", "");
  write_secret_crate(s / "secret2", "secretpkg-two");
  fs::create_symlink("../../../secret2/Cargo.toml", s / "proj/m/z/Cargo.toml");
  const Outcome o = report_by_cargo(s);
  ASSERT_EQ(o.status, 0) << o.err;
  for (const std::string member : {"m/y/Cargo.toml", "m/z/Cargo.toml"}) {
    EXPECT_EQ(occurrences(o.err, "⚠ " + member +
                                     ": workspace member left out: its manifest resolves outside the analysed tree\n"),
              1u)
        << o.err;
  }
  EXPECT_EQ(occurrences(o.err + read(s / "out.json") + read(s / "out.html"), "secretpkg"), 0u) << o.err;
  EXPECT_EQ(occurrences(o.err + read(s / "out.json"), "9.9.9"), 0u) << o.err;
}

// Under a limit of virtual memory too low for the compiler's libraries,
// cargo cannot start rustc: the error names rustc and the limit, not a path
// outside the tree.
TEST(RustE2e, ARustcThatCannotStartIsNamedWithTheLimit) {
  if (!process::find_program("cargo")) GTEST_SKIP() << "cargo is not on the search path";
  Scratch s;
  write(s / "proj/src/lib.rs", "pub fn f() {}\n");
  const Outcome o = e2e::vorlix_after("ulimit -v 200000 && exec timeout 120 ", s.path(),
                                      e2e::cat({"report", s.tree().string(), "--plugins", "rust"}, e2e::kGitFacts),
                                      fake_cargo_env(s, {{"CARGO", std::nullopt}}));
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(occurrences(o.err, "Underlying cargo error: cargo metadata exited with exit status: 101: rustc could "),
            1u)
      << o.err;
  EXPECT_EQ(occurrences(o.err, " -vV` "), 1u) << o.err;
  EXPECT_EQ(occurrences(o.err, "; the limit of virtual memory, ulimit -v, is 200000 KiB\n"), 1u) << o.err;
  EXPECT_EQ(occurrences(o.err, "not shown"), 0u) << o.err;
}

}  // namespace

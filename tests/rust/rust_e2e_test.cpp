// `vorlix report` and `vorlix check` on Rust trees that try to make the
// program read outside them, loop, or run out of memory. cargo is the fake
// of the Rust plugin's tests, answering with a description this file writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/value.hpp"
#include "tests/support/files.hpp"
#include "tests/support/program.hpp"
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

  // The workspace description: one package "p" whose targets are (name,
  // kind, root file) triples; @ROOT@ stands for the tree.
  void describe(const std::vector<std::array<std::string, 3>>& targets) const {
    jsonio::Value list = jsonio::Value::array();
    for (const auto& [name, kind, src] : targets) {
      list.push_back({{"name", name}, {"kind", {kind}}, {"src_path", src}});
    }
    const jsonio::Value package = {{"id", "path+file://@ROOT@#p@0.1.0"}, {"name", "p"},
                                   {"version", "0.1.0"},                 {"manifest_path", "@ROOT@/Cargo.toml"},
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

// Runs the binary with `args` under a 2 GB address-space limit and a
// two-minute time limit, the fake cargo answering with the description.
Outcome vorlix(const Scratch& scratch, std::vector<std::string> args) {
  const fs::path fixtures = fs::path(VORLIX_SOURCE_DIR) / "plugins/languages/rust/tests/fixtures";
  return e2e::vorlix_after("ulimit -v 2000000 && exec timeout 120 ", scratch.path(),
                           e2e::cat(std::move(args), e2e::kGitFacts),
                           {{"TZ", "UTC0"},
                            {"NO_COLOR", "1"},
                            {"CARGO", (fixtures / "bin/cargo").string()},
                            {"FAKE_LOG", (scratch / "cargo.log").string()},
                            {"FAKE_METADATA", (scratch / "metadata.json").string()},
                            {"FAKE_COLD", std::nullopt}});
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

// The ids of the nodes of one level of the snapshot.
std::vector<std::string> level_nodes(const fs::path& snapshot, const char* level) {
  const jsonio::Value doc = jsonio::Value::parse(read(snapshot));
  std::vector<std::string> ids;
  for (const jsonio::Value& n : doc["languages"]["rust"]["graphs"][level]["nodes"]) {
    ids.push_back(n["id"].get<std::string>());
  }
  return ids;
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
      "⚠ rust: skipped src/big.rs: " + std::to_string(big.size()) + " bytes, more than the 4194304 a source file may hold\n";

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

}  // namespace

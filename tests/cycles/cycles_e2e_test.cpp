// `vorlix check` on import cycles between two packages' `src` folders: in
// every language but Rust the cycle is a finding of the gate wherever the
// files lie and wherever the program is run from; Rust files of two crates
// make no cycle, those of one crate do.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/json/value.hpp"
#include "tests/support/files.hpp"
#include "tests/support/program.hpp"

namespace {

namespace fs = std::filesystem;

using e2e::Outcome;
using e2e::write;

const fs::path kCycleFixtures = fs::path(VORLIX_SOURCE_DIR) / "tests/cycles/fixtures";

// The violations of a `--output-format json` run as
// "language rule location: message".
std::vector<std::string> cycle_findings(const std::string& json) {
  std::vector<std::string> out;
  const jsonio::Value value = jsonio::Value::parse(json);
  for (const jsonio::Value& v : value) {
    out.push_back(v["language"].get<std::string>() + " " + v["rule"].get<std::string>() + " " +
                  v["location"].get<std::string>() + ": " + v["message"].get<std::string>());
  }
  return out;
}

Outcome check(const fs::path& cwd, const std::string& input, const std::vector<std::string>& more = {}) {
  std::vector<std::string> args = e2e::cat({"check", input, "--output-format", "json"}, e2e::kGitFacts);
  args.insert(args.end(), more.begin(), more.end());
  return e2e::vorlix(cwd, args, {{"TZ", "UTC0"}, {"NO_COLOR", "1"}});
}

// One fixture tree of tests/cycles/fixtures: two files under two different
// `src` folders that import each other, the one finding they make.
struct CycleCase {
  const char* tree;
  const char* language;
  const char* first;
  const char* second;
};

const CycleCase kCycleCases[] = {
    // Headers that include each other by relative paths.
    {"c", "c", "core/src/a.h", "utils/src/b.h"},
    {"cpp", "cpp", "core/src/a.hpp", "utils/src/b.hpp"},
    // Two workspace packages that import each other by relative specifiers.
    {"ts", "ts", "packages/core/src/a.ts", "packages/utils/src/b.ts"},
    {"js", "js", "packages/core/src/a.js", "packages/utils/src/b.js"},
    // A `src` package inside another one's parent (members in node order).
    {"python", "python", "lib/other/src/b.py", "lib/src/a.py"},
    // Two packages of one module.
    {"go", "go", "core/src/a/a.go", "utils/src/b/b.go"},
    // Two namespaces that use each other.
    {"csharp", "csharp", "Core/src/A.cs", "Utils/src/B.cs"},
};

TEST(CyclesE2e, ACycleAcrossTwoSrcFoldersFailsTheGateWhereverItRuns) {
  for (const CycleCase& c : kCycleCases) {
    e2e::Scratch scratch;
    const fs::path tree = scratch / c.tree;
    fs::copy(kCycleFixtures / c.tree, tree, fs::copy_options::recursive);
    fs::create_directories(scratch / "elsewhere");
    const std::string first = std::string("{target}/") + c.first;
    const std::string second = std::string("{target}/") + c.second;
    const std::vector<std::string> want = {std::string(c.language) + " cycle.mutual " + first +
                                           ": mutual cycle between " + first + " ↔ " + second};
    struct Place {
      fs::path cwd;
      std::string input;
    };
    const Place places[] = {{tree, "."}, {scratch / "elsewhere", tree.string()}, {"/", tree.string()}};
    for (const Place& p : places) {
      const Outcome run = check(p.cwd, p.input);
      const std::string where = std::string(c.tree) + " from " + p.cwd.string();
      EXPECT_EQ(run.status, 1) << where << "\n" << run.err;
      EXPECT_NE(run.err.find("error: 1 violation(s) found\n"), std::string::npos) << where << "\n" << run.err;
      if (run.out.empty()) continue;
      EXPECT_EQ(cycle_findings(run.out), want) << where << "\n" << run.err;
    }
  }
}

// Two crates of a workspace, a and b, whose root files use each other, and
// in crate a two modules m and n whose files use each other: cargo answers
// through the fake of the Rust plugin's tests. The files of one crate make
// a cycle; those of two crates make none, though each lies in a `src`
// folder of its own as the other languages' files above do.
TEST(CyclesE2e, RustFilesMakeACycleWithinOneCrateAlone) {
  e2e::Scratch scratch;
  const fs::path tree = scratch / "ws";
  write(tree / "Cargo.toml", "[workspace]\nmembers = [\"a\", \"b\"]\n");
  for (const auto& [name, other] : {std::pair{"a", "b"}, std::pair{"b", "a"}}) {
    write(tree / name / "Cargo.toml", std::string("[package]\nname = \"") + name +
                                          "\"\nversion = \"0.1.0\"\n[dependencies]\n" + other + " = { path = \"../" +
                                          other + "\" }\n");
  }
  write(tree / "a/src/lib.rs", "mod m;\nmod n;\nuse b::g;\npub fn f() { g(); }\n");
  write(tree / "a/src/m.rs", "use crate::n::k;\npub fn h() { k(); }\n");
  write(tree / "a/src/n.rs", "use crate::m::h;\npub fn k() { h(); }\n");
  write(tree / "b/src/lib.rs", "use a::f;\npub fn g() { f(); }\n");
  const auto package = [](const std::string& name, const std::string& other) {
    const std::string id = "path+file://@ROOT@/" + name + "#0.1.0";
    jsonio::Value target = {{"name", name}, {"kind", {"lib"}}, {"src_path", "@ROOT@/" + name + "/src/lib.rs"}};
    jsonio::Value dep = {{"name", other},
                         {"pkg", "path+file://@ROOT@/" + other + "#0.1.0"},
                         {"dep_kinds", {{{"kind", nullptr}}}}};
    return std::make_pair(jsonio::Value{{"id", id},
                                        {"name", name},
                                        {"version", "0.1.0"},
                                        {"manifest_path", "@ROOT@/" + name + "/Cargo.toml"},
                                        {"targets", {target}}},
                          jsonio::Value{{"id", id}, {"deps", {dep}}});
  };
  const auto [a, a_node] = package("a", "b");
  const auto [b, b_node] = package("b", "a");
  const jsonio::Value metadata = {{"packages", {a, b}},
                                  {"workspace_members", {"path+file://@ROOT@/a#0.1.0", "path+file://@ROOT@/b#0.1.0"}},
                                  {"resolve", {{"nodes", {a_node, b_node}}}},
                                  {"version", 1}};
  write(scratch / "metadata.json", metadata.dump(2));
  const fs::path cargo = fs::path(VORLIX_SOURCE_DIR) / "plugins/languages/rust/tests/fixtures/bin/cargo";
  std::vector<std::string> args = e2e::cat({"check", tree.string(), "--plugins", "rust", "--output-format", "json"},
                                           e2e::kGitFacts);
  const Outcome run = e2e::vorlix(scratch.path(), args,
                                  {{"TZ", "UTC0"},
                                   {"NO_COLOR", "1"},
                                   {"CARGO", cargo.string()},
                                   {"FAKE_LOG", (scratch / "cargo.log").string()},
                                   {"FAKE_METADATA", (scratch / "metadata.json").string()},
                                   {"FAKE_COLD", std::nullopt},
                                   {"FAKE_ERROR", std::nullopt},
                                   {"FAKE_HANG", std::nullopt}});
  EXPECT_EQ(run.status, 1) << run.err;
  ASSERT_FALSE(run.out.empty()) << run.err;
  EXPECT_EQ(cycle_findings(run.out),
            std::vector<std::string>{"rust cycle.mutual {target}/a/src/m.rs: mutual cycle between "
                                     "{target}/a/src/m.rs ↔ {target}/a/src/n.rs"})
      << run.err;
}

}  // namespace

#include "cli/pipeline/ignore_rules.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/pipeline/tests/temp_tree.hpp"

namespace cli::pipeline {
namespace {

api::Node node(std::string id, std::string kind = "file") {
  api::Node n;
  n.id = std::move(id);
  n.kind = std::move(kind);
  n.name = n.id;
  return n;
}

api::Edge edge(std::string s, std::string t) { return api::Edge{std::move(s), std::move(t), "uses", {}, {}}; }

std::vector<std::string> ids(const api::FileGraph& g) {
  std::vector<std::string> out;
  for (const auto& n : g.nodes) out.push_back(n.id);
  return out;
}

api::FileGraph sample() {
  api::FileGraph g;
  g.nodes = {node("{target}/src/main.rs"), node("{target}/src/gen/a.rs"), node("ext:gen", "external"),
             node("{std}/core/lib.rs"), node("{target}/src/lib.rs")};
  g.edges = {edge("{target}/src/main.rs", "{target}/src/gen/a.rs"), edge("{target}/src/gen/a.rs", "ext:gen"),
             edge("{target}/src/main.rs", "{target}/src/lib.rs"), edge("{target}/src/main.rs", "ext:gen")};
  return g;
}

// `sample()` after apply_ignore_rules with dev_only_crates on, for the
// workspace in `dir`, with the environment variables of `env` set for the
// call (a missing value: unset) and put back afterwards.
struct DevOnlyRun {
  error::Result<std::size_t> removed;
  api::FileGraph graph;
};
DevOnlyRun dev_only_run(const std::filesystem::path& dir,
                        const std::vector<std::pair<const char*, std::optional<std::string>>>& env) {
  std::vector<std::pair<const char*, std::optional<std::string>>> saved;
  for (const auto& [name, value] : env) {
    const char* old = std::getenv(name);
    saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  }
  const auto apply = [](const auto& settings) {
    for (const auto& [name, value] : settings) {
      if (value) {
        ::setenv(name, value->c_str(), 1);
      } else {
        ::unsetenv(name);
      }
    }
  };
  apply(env);
  api::FileGraph g = sample();
  config::IgnoreConfig ignore;
  ignore.dev_only_crates = true;
  auto removed = apply_ignore_rules(g, ignore, dir);
  apply(saved);
  return DevOnlyRun{std::move(removed), std::move(g)};
}

TEST(IgnoreRules, Globs) {
  const struct {
    std::vector<std::string> paths;
    std::vector<std::string> kept;
    size_t edges;
  } cases[] = {
      // The node and every edge to or from it go; the external ext:gen is
      // never matched against the globs.
      {{"src/gen/**"}, {"{target}/src/main.rs", "ext:gen", "{std}/core/lib.rs", "{target}/src/lib.rs"}, 2},
      // "*" crosses "/"; matching is on the whole path.
      {{"*.rs"}, {"ext:gen"}, 0},
      {{"gen/**"}, {"{target}/src/main.rs", "{target}/src/gen/a.rs", "ext:gen", "{std}/core/lib.rs",
                    "{target}/src/lib.rs"}, 4},
      // Root prefixes other than {target} are removed too.
      {{"core/*"}, {"{target}/src/main.rs", "{target}/src/gen/a.rs", "ext:gen", "{target}/src/lib.rs"}, 4},
      {{"SRC/**"}, {"{target}/src/main.rs", "{target}/src/gen/a.rs", "ext:gen", "{std}/core/lib.rs",
                    "{target}/src/lib.rs"}, 4},  // case-sensitive
  };
  for (const auto& c : cases) {
    api::FileGraph g = sample();
    config::IgnoreConfig ignore;
    ignore.paths = c.paths;
    auto removed = apply_ignore_rules(g, ignore, "/nonexistent");
    ASSERT_TRUE(removed.ok()) << c.paths[0];
    EXPECT_EQ(*removed, 5 - c.kept.size()) << c.paths[0];
    EXPECT_EQ(ids(g), c.kept) << c.paths[0];
    EXPECT_EQ(g.edges.size(), c.edges) << c.paths[0];
  }
}

TEST(IgnoreRules, NothingToDoLeavesTheGraphAsItIs) {
  api::FileGraph g = sample();
  auto removed = apply_ignore_rules(g, config::IgnoreConfig{}, "/nonexistent");
  ASSERT_TRUE(removed.ok());
  EXPECT_EQ(*removed, 0u);
  EXPECT_EQ(g, sample());
}

TEST(IgnoreRules, InvalidGlobFailsBeforeAnythingElse) {
  api::FileGraph g = sample();
  config::IgnoreConfig ignore;
  ignore.paths = {"src/**", "[unclosed"};
  ignore.dev_only_crates = true;  // cargo is not run: the glob fails first
  auto removed = apply_ignore_rules(g, ignore, "/nonexistent");
  ASSERT_FALSE(removed.ok());
  EXPECT_EQ(removed.error().chain().front(), "invalid glob: [unclosed");
  EXPECT_EQ(g, sample());
}

// cargo's resolve graph: the member app depends normally on serde (0.9 and
// 1.0), on proptest only for development, on cc only for building; proptest
// pulls in rand; serde 0.9 is reached only from proptest.
constexpr const char* kMetadata = R"({
  "packages": [
    {"id": "app 0.1.0", "name": "app"},
    {"id": "lib2 0.1.0", "name": "lib2"},
    {"id": "serde 1.0", "name": "serde"},
    {"id": "serde 0.9", "name": "serde"},
    {"id": "proptest 1.0", "name": "proptest"},
    {"id": "rand 0.8", "name": "rand"},
    {"id": "cc 1.0", "name": "cc"},
    {"id": "shared 1.0", "name": "shared"},
    {"name": "no-id"}
  ],
  "workspace_members": ["app 0.1.0", "lib2 0.1.0", 7],
  "resolve": {"nodes": [
    {"id": "app 0.1.0", "deps": [
      {"pkg": "serde 1.0", "dep_kinds": [{"kind": null}]},
      {"pkg": "proptest 1.0", "dep_kinds": [{"kind": "dev"}]},
      {"pkg": "cc 1.0", "dep_kinds": [{"kind": "build"}]},
      {"pkg": "shared 1.0", "dep_kinds": [{"kind": "dev"}]},
      {"pkg": "ignored", "dep_kinds": "not an array"}
    ]},
    {"id": "lib2 0.1.0", "deps": [
      {"pkg": "shared 1.0", "dep_kinds": [{"kind": "dev"}, {"kind": null}]}
    ]},
    {"id": "proptest 1.0", "deps": [
      {"pkg": "rand 0.8", "dep_kinds": [{"kind": null}]},
      {"pkg": "serde 0.9", "dep_kinds": []}
    ]},
    {"id": "serde 1.0", "deps": []},
    {"id": "serde 0.9", "deps": []},
    {"id": "rand 0.8", "deps": []},
    {"id": "cc 1.0", "deps": []},
    {"id": "shared 1.0", "deps": []},
    {"id": "no-deps"}
  ]}
})";

// The dev-only crate names of a metadata document, as the run reads its
// answer: the document's records first, then the names.
error::Result<std::set<std::string>> dev_only_names_of(std::string_view json) {
  auto metadata = plugins::rust::read_cargo_metadata(jsonio::Value::parse(json));
  if (!metadata.ok()) return std::move(metadata).error();
  return dev_only_crate_names(*metadata);
}

TEST(IgnoreRules, DevOnlyCrateNames) {
  auto names = dev_only_names_of(kMetadata);
  ASSERT_TRUE(names.ok()) << names.error().message();
  // shared is a dev dependency of app but a normal one of lib2; serde is
  // normal in one version and dev-only in another, so its name is listed.
  EXPECT_EQ(*names, (std::set<std::string>{"proptest", "rand", "serde"}));
}

TEST(IgnoreRules, DevOnlyCrateNamesNeedTheThreeArrays) {
  const struct {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({"workspace_members": [], "resolve": {"nodes": []}})", "packages array"},
      {R"({"packages": {}, "workspace_members": [], "resolve": {"nodes": []}})", "packages array"},
      {R"({"packages": [], "resolve": {"nodes": []}})", "workspace_members array"},
      {R"({"packages": [], "workspace_members": [], "resolve": null})", "resolve.nodes array"},
      {R"({"packages": [], "workspace_members": []})", "resolve.nodes array"},
      {R"([])", "packages array"},
  };
  for (const auto& c : cases) {
    auto names = dev_only_names_of(c.json);
    ASSERT_FALSE(names.ok()) << c.json;
    EXPECT_EQ(names.error().message(), c.message) << c.json;
  }
}

// With a PATH that holds no cargo, the run fails with the install hint and
// the graph stays as it was.
TEST(IgnoreRules, DevOnlyCratesWithoutCargo) {
  cli::testing::TempTree empty("nocargo");
  auto [removed, g] = dev_only_run(empty.root(), {{"PATH", empty.root().string()}});
  ASSERT_FALSE(removed.ok());
  EXPECT_EQ(removed.error().message(), "cargo metadata failed — is cargo installed?: No such file or directory");
  EXPECT_EQ(g, sample());
}

// A workspace whose Cargo.lock is a symbolic link: cargo, which would write
// the lock file through it, is not started (the stand-in on the search path
// would leave its marker), the error names the link, and the graph stays as
// it was.
TEST(IgnoreRules, DevOnlyCratesNotRunThroughALinkedLockFile) {
  cli::testing::TempTree tree("linkedlock");
  const auto marker = tree / "CARGO_RAN";
  const auto cargo = tree.write("bin/cargo", "#!/bin/sh\ntouch '" + marker.string() + "'\nexit 1\n");
  std::filesystem::permissions(cargo, std::filesystem::perms::owner_all);
  tree.write("ws/Cargo.toml", "[package]\nname = \"w\"\nversion = \"0.1.0\"\n[workspace]\n");
  std::filesystem::create_symlink("../out/created.lock", tree / "ws/Cargo.lock");
  auto [removed, g] = dev_only_run(tree / "ws", {{"PATH", (tree / "bin").string()}});
  ASSERT_FALSE(removed.ok());
  EXPECT_EQ(removed.error().message(), "cargo metadata is not run for " + (tree / "ws/Cargo.toml").string() +
                                           ": the workspace's lock file " + (tree / "ws/Cargo.lock").string() +
                                           " is a symbolic link, which cargo would write through");
  EXPECT_FALSE(std::filesystem::exists(marker));
  EXPECT_FALSE(std::filesystem::exists(tree / "out"));
  EXPECT_EQ(g, sample());
}

// A temporary folder that cannot hold cargo's target folder: the dev-only run
// is not started (the stand-in would leave its marker), and the error names
// the folder and says why, not a missing cargo; the graph stays as it was.
TEST(IgnoreRules, DevOnlyCratesNotRunWithoutATemporaryFolder) {
  cli::testing::TempTree tree("devonlytmp");
  const auto marker = tree / "CARGO_RAN";
  const auto cargo = tree.write("bin/cargo", "#!/bin/sh\ntouch '" + marker.string() + "'\nexit 1\n");
  std::filesystem::permissions(cargo, std::filesystem::perms::owner_all);
  tree.write("ws/Cargo.toml", "[package]\nname = \"w\"\nversion = \"0.1.0\"\n");
  auto [removed, g] =
      dev_only_run(tree / "ws", {{"PATH", (tree / "bin").string()}, {"TMPDIR", (tree / "none").string()}});
  ASSERT_FALSE(removed.ok());
  EXPECT_EQ(removed.error().message(), "cargo metadata is not run for " + (tree / "ws/Cargo.toml").string() +
                                           ": no target folder can be made for cargo in the temporary folder " +
                                           (tree / "none").string() + " (TMPDIR): it does not exist");
  EXPECT_FALSE(std::filesystem::exists(marker));
  EXPECT_EQ(g, sample());
}

// The dev-only run of cargo gets a target folder of its own under TMPDIR,
// empty and private while cargo runs and gone afterwards, with its rustc
// cache off; when it fails, what it said is the cause, without the line of
// the manifest it quotes.
TEST(IgnoreRules, DevOnlyCratesRunInAFolderOfTheirOwnAndRelayNoSourceLine) {
  cli::testing::TempTree tree("devonlyrun");
  const auto facts = tree / "facts";
  const auto cargo = tree.write(
      "bin/cargo", "#!/bin/sh\n{ echo \"$CARGO_CACHE_RUSTC_INFO\"; echo \"$CARGO_TARGET_DIR\";\n"
                   "  stat -c %a \"$CARGO_TARGET_DIR\"; ls -A \"$CARGO_TARGET_DIR\" | wc -l; } > '" +
                       facts.string() +
                       "'\n"
                       "printf 'error: string values must be quoted\\n --> " +
                       (tree / "ws/dep/Cargo.toml").relative_path().string() + ":1:13\\n  |\\n"
                       "1 | SECRET_LINE=abc123\\n  |             ^^^^^^\\n' >&2\nexit 101\n");
  std::filesystem::permissions(cargo, std::filesystem::perms::owner_all);
  tree.write("ws/Cargo.toml", "[package]\nname = \"w\"\nversion = \"0.1.0\"\n");
  std::filesystem::create_directory(tree / "tmp");
  auto [removed, g] = dev_only_run(tree / "ws", {{"PATH", (tree / "bin").string() + ":/usr/bin:/bin"},
                                                   {"TMPDIR", (tree / "tmp").string()}});
  ASSERT_FALSE(removed.ok());
  EXPECT_EQ(removed.error().message(),
            "cargo metadata exited with exit status: 101: error: string values must be quoted\n --> " +
                (tree / "ws/dep/Cargo.toml").relative_path().string() + ":1:13");
  std::ifstream in(facts);
  std::string cache, dir, mode, entries;
  std::getline(in, cache);
  std::getline(in, dir);
  std::getline(in, mode);
  std::getline(in, entries);
  EXPECT_EQ(cache, "0");
  EXPECT_EQ(std::filesystem::path(dir).parent_path(), tree / "tmp") << dir;
  EXPECT_EQ(mode, "700");
  EXPECT_EQ(entries, "0");
  EXPECT_TRUE(std::filesystem::is_empty(tree / "tmp"));
  EXPECT_EQ(g, sample());
}

// The dev-only run relays what cargo said as the graph's run does: whole
// when it is about files of the tree alone, else none of it (here a path
// dependency outside the tree, in cargo's own words): the file outside and
// the command that shows cargo's message.
TEST(IgnoreRules, DevOnlyCratesRelayNoValueOfAFileOutsideTheTree) {
  const struct {
    const char* name;
    const char* manifest;  // the file cargo names, below the scratch folder
    const char* value;     // as relayed
  } cases[] = {
      {"a manifest of the tree", "ws/Cargo.toml", "\"SECRET-VALUE-xyz\""},
      {"a path dependency outside the tree", "outside/Cargo.toml", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cli::testing::TempTree tree("devonlysaid");
    tree.write("ws/Cargo.toml", "[package]\nname = \"w\"\nversion = \"0.1.0\"\n");
    const std::string place = (tree / c.manifest).relative_path().string() + ":4:12";
    const auto said = tree.write(
        "said.txt", "error: invalid type: string \"SECRET-VALUE-xyz\", expected a boolean\n --> " + place +
                        "\n  |\n4 | autobins = \"SECRET-VALUE-xyz\"\n  |            ^^^^^^^^^^^^^^^^^^\n"
                        "error: failed to get `o` as a dependency of package `w v0.1.0 (" +
                        (tree / "ws").string() + ")`\n");
    const auto cargo = tree.write("bin/cargo", "#!/bin/sh\ncat '" + said.string() + "' >&2\nexit 101\n");
    std::filesystem::permissions(cargo, std::filesystem::perms::owner_all);
    const std::string search_path = (tree / "bin").string() + ":/usr/bin:/bin";
    auto [removed, g] = dev_only_run(tree / "ws", {{"PATH", search_path}});
    ASSERT_FALSE(removed.ok());
    if (*c.value != '\0') {
      EXPECT_EQ(removed.error().message(),
                std::string("cargo metadata exited with exit status: 101: error: invalid type: string ") + c.value +
                    ", expected a boolean\n --> " + place + "\nerror: failed to get `o` as a dependency of package "
                    "`w v0.1.0 (" + (tree / "ws").string() + ")`");
    } else {
      // The command runs cargo as the program does: from "/", offline,
      // without the wrappers of the environment, with the rustc of the
      // search path.
      const auto rustc = process::find_on_path("rustc", search_path);
      const std::string env = rustc ? "env -u RUSTC_WRAPPER -u RUSTC_WORKSPACE_WRAPPER CARGO_CACHE_RUSTC_INFO=0 "
                                      "RUSTC=" + rustc->string()
                                    : "env -u RUSTC_WRAPPER -u RUSTC_WORKSPACE_WRAPPER -u RUSTC "
                                      "CARGO_CACHE_RUSTC_INFO=0";
      EXPECT_EQ(removed.error().message(),
                "cargo metadata exited with exit status: 101: cargo's message is not shown: it concerns " +
                    (tree / c.manifest).relative_path().string() + ", outside the analysed tree; to read it, run: (cd "
                    "/ && " + env + " cargo metadata --format-version 1 --manifest-path " +
                    (tree / "ws/Cargo.toml").string() + " --offline) >/dev/null");
    }
  }
}

// The dev-only run judges cargo's answer as the graph's run does: one about
// a package the tree's manifest does not make (as cargo gives it when the
// manifest is swapped for a link to another while it runs) is refused,
// naming the package's manifest, and the graph stays as it was; one that
// agrees is taken.
TEST(IgnoreRules, DevOnlyCratesTakeNoAnswerAboutAnotherManifest) {
  const struct {
    const char* name;
    const char* package;  // as cargo's answer names the tree's
    const char* refused;  // after the manifest's path; "" where the answer is taken
  } cases[] = {
      {"an answer that agrees", "w", ""},
      {"another package", "outsidepkg", " another name than its manifest gives, as this run read it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cli::testing::TempTree tree("devonlyanswer");
    tree.write("ws/Cargo.toml", "[package]\nname = \"w\"\nversion = \"0.1.0\"\n[dev-dependencies]\ngen = \"1\"\n");
    const std::string member = "path+file://" + (tree / "ws").string() + "#w@0.1.0";
    const std::string gen = "registry+https://example.org/index#gen@1.0.0";
    const auto answer = tree.write(
        "answer.json", "{\"packages\": [{\"id\": \"" + member + "\", \"name\": \"" + c.package +
                           "\", \"version\": \"0.1.0\", \"manifest_path\": \"" + (tree / "ws/Cargo.toml").string() +
                           "\", \"targets\": []}, {\"id\": \"" + gen +
                           "\", \"name\": \"gen\", \"version\": \"1.0.0\", \"manifest_path\": \"/registry/gen/Cargo.toml\", "
                           "\"targets\": []}], \"workspace_members\": [\"" + member + "\"], \"resolve\": {\"nodes\": [{\"id\": \"" +
                           member + "\", \"deps\": [{\"name\": \"gen\", \"pkg\": \"" + gen +
                           "\", \"dep_kinds\": [{\"kind\": \"dev\"}]}]}, {\"id\": \"" + gen + "\", \"deps\": []}]}}\n");
    const auto cargo = tree.write("bin/cargo", "#!/bin/sh\ncat '" + answer.string() + "'\n");
    std::filesystem::permissions(cargo, std::filesystem::perms::owner_all);
    auto [removed, g] = dev_only_run(tree / "ws", {{"PATH", (tree / "bin").string() + ":/usr/bin:/bin"}});
    if (*c.refused == '\0') {
      ASSERT_TRUE(removed.ok()) << removed.error().message();
      EXPECT_EQ(*removed, 1u);
      EXPECT_EQ(ids(g), (std::vector<std::string>{"{target}/src/main.rs", "{target}/src/gen/a.rs", "{std}/core/lib.rs",
                                                  "{target}/src/lib.rs"}));
      continue;
    }
    ASSERT_FALSE(removed.ok());
    EXPECT_EQ(removed.error().message(), "cargo metadata's answer for " + (tree / "ws/Cargo.toml").string() +
                                             " is not taken: it gives the package of " +
                                             (tree / "ws/Cargo.toml").string() + c.refused +
                                             "; a manifest of the tree may have changed, or been swapped for a link, "
                                             "while cargo ran");
    EXPECT_EQ(g, sample());
  }
}

// A real workspace whose own cargo configuration names a compiler wrapper
// and a toolchain that does not exist: the dev-only crate is found and
// removed, and nothing the tree names is run.
TEST(IgnoreRules, DevOnlyCratesFromARealWorkspace) {
  if (!process::find_program("cargo")) GTEST_SKIP() << "cargo is not on the search path";
  // The crates outside the workspace directory, so that they are not
  // members themselves.
  cli::testing::TempTree tree("cargo");
  const auto ws = tree / "ws";
  tree.write("ws/Cargo.toml", "[workspace]\nmembers = [\"app\"]\nresolver = \"2\"\n");
  tree.write("ws/app/Cargo.toml",
             "[package]\nname = \"app\"\nversion = \"0.1.0\"\nedition = \"2021\"\n"
             "[dependencies]\nhelper = { path = \"../../helper\" }\n"
             "[dev-dependencies]\ndevhelper = { path = \"../../devhelper\" }\n");
  for (const char* name : {"helper", "devhelper"}) {
    tree.write(std::string(name) + "/Cargo.toml", std::string("[package]\nname = \"") + name +
                                                      "\"\nversion = \"0.1.0\"\nedition = \"2021\"\n");
    tree.write(std::string(name) + "/src/lib.rs", "");
  }
  tree.write("ws/app/src/lib.rs", "");
  const auto marker = tree / "WRAPPER_RAN";
  const auto wrapper = tree.write("ws/wrapper.sh", "#!/bin/sh\ntouch '" + marker.string() + "'\nexec \"$@\"\n");
  std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
  tree.write("ws/.cargo/config.toml", "[build]\nrustc-wrapper = \"" + wrapper.string() + "\"\n");
  tree.write("ws/rust-toolchain.toml", "[toolchain]\nchannel = \"vorlix-no-such-toolchain\"\n");

  api::FileGraph g;
  g.nodes = {node("{target}/app/src/lib.rs"), node("ext:helper", "external"), node("ext:devhelper@0.1.0", "external")};
  g.edges = {edge("{target}/app/src/lib.rs", "ext:helper"), edge("{target}/app/src/lib.rs", "ext:devhelper@0.1.0")};
  config::IgnoreConfig ignore;
  ignore.dev_only_crates = true;
  auto removed = apply_ignore_rules(g, ignore, ws);
  ASSERT_TRUE(removed.ok()) << removed.error().message();
  EXPECT_EQ(*removed, 1u);
  EXPECT_EQ(ids(g), (std::vector<std::string>{"{target}/app/src/lib.rs", "ext:helper"}));
  EXPECT_EQ(g.edges.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(marker)) << "cargo ran the tree's compiler wrapper";
}

}  // namespace
}  // namespace cli::pipeline

/*
 * Tests judge_answer, which weighs a cargo metadata answer against the manifests a run read before
 * cargo ran. answer_of builds an answer from Described packages as cargo would shape it, and
 * read_before_cargo surveys a temporary tree "t" with survey_manifests to get the facts the
 * judgement compares against. refusal_of_answer checks the fixed head and tail of a refusal and
 * keeps only the reason between them, so each case states just that reason. The last test runs
 * cargo itself on a workspace of many shapes and expects its own answer to be taken.
 */
#include "plugins/languages/rust/cargo/answer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/json/reader.hpp"
#include "platform/process/process.hpp"
#include "plugins/languages/rust/cargo/cargo.hpp"
#include "plugins/languages/rust/cargo/survey.hpp"
#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;
using plugins::rust::CargoMetadata;
using plugins::rust::CargoPackage;

// A package of cargo's answer: its manifest and root files below the tree
// "t" (or absolute paths), its targets as (name, kinds joined with ",", root
// file), and the
// names of the packages it depends on, each a package of a registry.
struct Described {
  // Below the tree, or absolute for a package outside it; it also makes the package id, "id:"
  // followed by this text, which is what outside_members is checked against.
  std::string manifest;
  std::string name;
  std::string version = "0.1.0";
  // Each triple is (name, kinds, root file); kinds such as "cdylib,rlib" are split on commas by
  // answer_of.
  std::vector<std::array<std::string, 3>> targets = {};
  // Each name becomes a dependency on a registry package whose manifest lies under /registry,
  // outside any test tree.
  std::vector<std::string> deps = {};
  // False for a package the answer lists without putting it among workspace_members, such as a
  // vendored package or one reached by a path outside the tree.
  bool member = true;
};

// An absolute path is kept as it is; any other is joined to the tree, so with the tree /tmp/x/t,
// "src/lib.rs" gives /tmp/x/t/src/lib.rs.
fs::path in_tree(const fs::path& tree, const std::string& path) {
  return path.starts_with('/') ? fs::path(path) : tree / path;
}

// The answer cargo would give of the packages `described`.
CargoMetadata answer_of(const fs::path& tree, const std::vector<Described>& described) {
  CargoMetadata answer;
  // The resolve graph is made present even when no package is described, so every answer has one.
  answer.resolve.emplace();
  for (const Described& d : described) {
    CargoPackage package{"id:" + d.manifest, d.name, d.version, in_tree(tree, d.manifest).string(), {}};
    for (const auto& [name, kinds, src] : d.targets) {
      plugins::rust::CargoTarget target{name, {}, in_tree(tree, src).string()};
      // Splits kinds on commas; the bound at <= size lets the last piece through. For
      // "cdylib,rlib": end is 6, giving "cdylib", then at is 7 and find returns npos, so end is
      // clamped to 11, giving "rlib", and at becomes 12, which ends the loop. "lib" gives the
      // single kind "lib".
      for (std::size_t at = 0; at <= kinds.size();) {
        const std::size_t end = std::min(kinds.find(',', at), kinds.size());
        target.kinds.push_back(kinds.substr(at, end - at));
        at = end + 1;
      }
      package.targets.push_back(std::move(target));
    }
    // One resolve node per described package, keyed by the package's id; its dependency edges are
    // added below.
    plugins::rust::CargoNode node{package.id, true, {}};
    for (const std::string& dep : d.deps) {
      // The edge names the registry package by the id "reg:" followed by its name, the id of the
      // package pushed on the next line.
      node.deps.push_back({dep, "reg:" + dep, false});
      // Each dependency pushes its own registry package, so a name used by two described packages
      // appears twice in the answer.
      answer.packages.push_back({"reg:" + dep, dep, "1.0.0", "/registry/" + dep + "/Cargo.toml", {}});
    }
    // Read before the move below, since package.id is needed here and in the node.
    if (d.member) answer.workspace_members.push_back(package.id);
    answer.resolve->push_back(std::move(node));
    answer.packages.push_back(std::move(package));
  }
  return answer;
}

// The manifests of the tree "t" as a run on it reads them before cargo runs.
plugins::rust::cargo::ReadManifests read_before_cargo(const fs::path& tree) {
  // survey_manifests wants an absolute, canonical folder, and the temporary root need not be
  // canonical.
  const fs::path canonical = fs::canonical(tree);
  plugins::rust::cargo::ManifestSurvey survey = plugins::rust::cargo::survey_manifests(tree / "Cargo.toml", canonical);
  // The survey's refusal and warnings are not kept: only the facts and whether a folder above
  // holds a Cargo.toml feed the judgement, with both the tree's path as given and its canonical
  // path.
  return {tree, canonical, tree / "Cargo.toml", std::move(survey.facts), survey.above};
}

// The refusal of `answer`, from "it " up to ", as this run read it", or ""
// when it is taken.
std::string refusal_of_answer(CargoMetadata& answer, const fs::path& tree) {
  const std::optional<error::Error> refused = plugins::rust::cargo::judge_answer(answer, read_before_cargo(tree));
  if (!refused) return "";
  const std::string& message = refused->message();
  const std::string head = "cargo metadata's answer for " + (tree / "Cargo.toml").string() + " is not taken: ";
  // Every refusal names the manifest the run was given and ends with the same sentence; a message
  // that breaks either shape fails the test and is still cut below.
  EXPECT_TRUE(message.starts_with(head)) << message;
  EXPECT_TRUE(message.ends_with(
      "; a manifest of the tree may have changed, or been swapped for a link, while cargo ran"))
      << message;
  const std::size_t end = message.find(", as this run read it;");
  // The reason ends before ", as this run read it;" or, for a manifest the run could not read,
  // before ", which this run could not read". If neither is found, stop is npos and substr keeps
  // the rest of the message.
  const std::size_t stop = end != std::string::npos ? end : message.find(", which this run could not read");
  return message.substr(head.size(), stop - head.size());
}

// Version 0.1.0 and edition 2021; cases that build on it rely on that edition, under which
// binaries in src/bin are still found when a [[bin]] is named.
constexpr const char* kPackageP = "[package]\nname = \"p\"\nversion = \"0.1.0\"\nedition = \"2021\"\n";

// An answer that agrees with the tree's manifests, as cargo's rules make
// names of them, is taken; one that gives a package, a target, a version or
// a dependency they do not give, or a member their workspace does not make,
// is refused, naming the package's manifest and what of it differs.
TEST(RustCargoAnswer, AnAnswerIsTakenWhereTheTreesManifestsGiveIt) {
  const std::string p = kPackageP;
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> manifests;  // below the tree
    std::vector<Described> answer;
    // A reason such as "it gives the package of @/Cargo.toml another name than its manifest
    // gives", where each "@/" is replaced by the tree's path before comparing.
    std::string refused;  // "" where the answer is taken; else from "it " on, "@" standing for the tree
  } cases[] = {
      {"a package's library and binaries found by its layout",
       {{"Cargo.toml", p}},
       {{"Cargo.toml", "p", "0.1.0",
         {{"p", "lib", "src/lib.rs"}, {"p", "bin", "src/main.rs"}, {"x", "bin", "src/bin/x.rs"},
          {"y", "bin", "src/bin/y/main.rs"}, {"demo", "example", "examples/anything.rs"}}}},
       ""},
      {"another name", {{"Cargo.toml", p}}, {{"Cargo.toml", "outsider", "0.1.0", {{"p", "lib", "src/lib.rs"}}}},
       "it gives the package of @/Cargo.toml another name than its manifest gives"},
      {"another version", {{"Cargo.toml", p}}, {{"Cargo.toml", "p", "9.9.9", {{"p", "lib", "src/lib.rs"}}}},
       "it gives the package of @/Cargo.toml another version than its manifest gives"},
      {"no version written is 0.0.0",
       {{"Cargo.toml", "[package]\nname = \"p\"\n"}},
       {{"Cargo.toml", "p", "0.0.0", {{"p", "lib", "src/lib.rs"}}}},
       ""},
      {"a library named otherwise", {{"Cargo.toml", p}}, {{"Cargo.toml", "p", "0.1.0", {{"q", "lib", "src/lib.rs"}}}},
       "it gives the package of @/Cargo.toml a library target its manifest does not give"},
      {"a library's name made of the package's, a \"-\" made \"_\"",
       {{"Cargo.toml", "[package]\nname = \"a-b\"\nversion = \"0.1.0\"\n"}},
       {{"Cargo.toml", "a-b", "0.1.0", {{"a_b", "lib", "src/lib.rs"}, {"a-b", "bin", "src/main.rs"}}}},
       ""},
      {"a library where [lib] puts it, by the name it gives",
       {{"Cargo.toml", p + "[lib]\nname = \"core_of_p\"\npath = \"lib/mod.rs\"\ncrate-type = [\"cdylib\", \"rlib\"]\n"}},
       {{"Cargo.toml", "p", "0.1.0", {{"core_of_p", "cdylib,rlib", "lib/mod.rs"}}}},
       ""},
      {"a library elsewhere than [lib] puts it",
       {{"Cargo.toml", p + "[lib]\npath = \"lib/mod.rs\"\n"}},
       {{"Cargo.toml", "p", "0.1.0", {{"p", "lib", "src/lib.rs"}}}},
       "it gives the package of @/Cargo.toml a library target its manifest does not give"},
      {"a library of a kind [lib] does not give",
       {{"Cargo.toml", p + "[lib]\nproc-macro = true\n"}},
       {{"Cargo.toml", "p", "0.1.0", {{"p", "dylib", "src/lib.rs"}}}},
       "it gives the package of @/Cargo.toml a library target its manifest does not give"},
      {"a library where autolib is off",
       {{"Cargo.toml", p + "autolib = false\n"}},
       {{"Cargo.toml", "p", "0.1.0", {{"p", "lib", "src/lib.rs"}}}},
       "it gives the package of @/Cargo.toml a library target its manifest does not give"},
      {"binaries named by [[bin]], with a path and without",
       {{"Cargo.toml", p + "[[bin]]\nname = \"tool\"\npath = \"tools/main.rs\"\n[[bin]]\nname = \"z\"\n"}},
       {{"Cargo.toml", "p", "0.1.0", {{"tool", "bin", "tools/main.rs"}, {"z", "bin", "src/bin/z/main.rs"}}}},
       ""},
      {"a binary named by [[bin]] elsewhere than its path",
       {{"Cargo.toml", p + "[[bin]]\nname = \"tool\"\npath = \"tools/main.rs\"\n"}},
       {{"Cargo.toml", "p", "0.1.0", {{"tool", "bin", "src/bin/tool.rs"}}}},
       "it gives the package of @/Cargo.toml a binary target its manifest does not give"},
      {"a binary found by its layout where autobins is off",
       {{"Cargo.toml", p + "autobins = false\n"}},
       {{"Cargo.toml", "p", "0.1.0", {{"x", "bin", "src/bin/x.rs"}}}},
       "it gives the package of @/Cargo.toml a binary target its manifest does not give"},
      {"a binary found by its layout in the 2015 edition once one is named",
       {{"Cargo.toml", "[package]\nname = \"p\"\nversion = \"0.1.0\"\n[[bin]]\nname = \"y\"\npath = \"src/y.rs\"\n"}},
       {{"Cargo.toml", "p", "0.1.0", {{"y", "bin", "src/y.rs"}, {"x", "bin", "src/bin/x.rs"}}}},
       "it gives the package of @/Cargo.toml a binary target its manifest does not give"},
      {"a binary found by its layout in the 2021 edition though one is named",
       {{"Cargo.toml", p + "[[bin]]\nname = \"y\"\npath = \"src/y.rs\"\n"}},
       {{"Cargo.toml", "p", "0.1.0", {{"y", "bin", "src/y.rs"}, {"x", "bin", "src/bin/x.rs"}}}},
       ""},
      {"dependencies by their names and by the package they rename",
       {{"Cargo.toml", p + "[dependencies]\nserde = \"1\"\nrenamed = { package = \"rand\", version = \"0.8\" }\n"
                           "[target.'cfg(unix)'.dev-dependencies.libc]\nversion = \"0.2\"\n"}},
       {{"Cargo.toml", "p", "0.1.0", {{"p", "lib", "src/lib.rs"}}, {"serde", "rand", "libc"}}},
       ""},
      {"a dependency the manifest does not name",
       {{"Cargo.toml", p + "[dependencies]\nserde = \"1\"\n"}},
       {{"Cargo.toml", "p", "0.1.0", {{"p", "lib", "src/lib.rs"}}, {"serde", "outsidedep"}}},
       "it gives the package of @/Cargo.toml a dependency its manifest does not name"},
      {"a manifest the run did not read",
       {{"Cargo.toml", p}},
       {{"sub/Cargo.toml", "p", "0.1.0", {{"p", "lib", "sub/src/lib.rs"}}}},
       "it describes a package by the manifest @/sub/Cargo.toml"},
      {"a package alone has no other member",
       {{"Cargo.toml", p}, {"d/Cargo.toml", "[package]\nname = \"d\"\nversion = \"0.1.0\"\n"}},
       {{"Cargo.toml", "p", "0.1.0", {{"p", "lib", "src/lib.rs"}}},
        {"d/Cargo.toml", "d", "0.1.0", {{"d", "lib", "d/src/lib.rs"}}}},
       "it takes the package of @/d/Cargo.toml for a member of the workspace, which its root @/Cargo.toml does not "
       "make it"},
      {"a workspace's members by pattern, by name and by path dependency, its version and dependencies shared",
       {{"Cargo.toml", "[workspace]\nmembers = [\"crates/*\", \"tools/t\"]\nexclude = [\"crates/old\", \"tools\"]\n"
                       "[workspace.package]\nversion = \"2.0.0\"\n[workspace.dependencies]\nr = { package = \"rand\" }\n"},
        {"crates/a/Cargo.toml", "[package]\nname = \"a\"\nversion.workspace = true\n"
                                "[dependencies]\nr.workspace = true\ndep = { path = \"../../deps/dep\" }\n"},
        {"tools/t/Cargo.toml", "[package]\nname = \"t\"\nversion = \"0.1.0\"\n"},
        {"deps/dep/Cargo.toml", "[package]\nname = \"dep\"\nversion = \"0.1.0\"\n"}},
       {{"crates/a/Cargo.toml", "a", "2.0.0", {{"a", "lib", "crates/a/src/lib.rs"}}, {"rand"}},
        {"tools/t/Cargo.toml", "t", "0.1.0", {{"t", "bin", "tools/t/src/main.rs"}}},
        {"deps/dep/Cargo.toml", "dep", "0.1.0", {{"dep", "lib", "deps/dep/src/lib.rs"}}}},
       ""},
      {"a member the workspace's patterns match but its exclude leaves out",
       {{"Cargo.toml", "[workspace]\nmembers = [\"crates/*\"]\nexclude = [\"crates/old\"]\n"},
        {"crates/old/Cargo.toml", "[package]\nname = \"old\"\nversion = \"0.1.0\"\n"}},
       {{"crates/old/Cargo.toml", "old", "0.1.0", {{"old", "lib", "crates/old/src/lib.rs"}}}},
       "it takes the package of @/crates/old/Cargo.toml for a member of the workspace, which its root "
       "@/Cargo.toml does not make it"},
      {"a package of the tree that is no member, judged by its name",
       {{"Cargo.toml", "[workspace]\nmembers = []\n"}, {"vendored/Cargo.toml", "[package]\nname = \"v\"\n"}},
       {{"vendored/Cargo.toml", "outsider", "0.0.0", {}, {}, false}},
       "it gives the package of @/vendored/Cargo.toml another name than its manifest gives"},
      {"a version the workspace does not share",
       {{"Cargo.toml", "[workspace]\nmembers = [\"a\"]\n"},
        {"a/Cargo.toml", "[package]\nname = \"a\"\nversion.workspace = true\n"}},
       {{"a/Cargo.toml", "a", "1.0.0", {}}},
       "it gives the package of @/a/Cargo.toml another version than its manifest gives"},
  };
  // Each case gets its own temporary root, so no manifest of one case is seen by another.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shared_test::TempTree root;
    // The tree is a folder "t" below the root, so the root can hold files outside the tree for
    // links and path dependencies to reach.
    const fs::path tree = root.root() / "t";
    for (const auto& [path, text] : c.manifests) root.file("t/" + path, text);
    CargoMetadata answer = answer_of(tree, c.answer);
    std::string expected = c.refused;
    // Only the "@" is replaced and the "/" kept: with the tree /tmp/r/t, "@/Cargo.toml" becomes
    // "/tmp/r/t/Cargo.toml". The search then starts again from the front for the next "@/".
    for (std::size_t at; (at = expected.find("@/")) != std::string::npos;) expected.replace(at, 1, tree.string());
    EXPECT_EQ(refusal_of_answer(answer, tree), expected);
  }
}

// A member whose manifest leads outside the tree is no package of the
// tree's: the answer is taken with the member marked to be left out; one
// reached through a link to a folder of the tree is judged by the manifest
// that folder holds. A package outside the tree by its path is not judged.
TEST(RustCargoAnswer, MembersAreJudgedWhereTheirLinksLead) {
  shared_test::TempTree root;
  const fs::path tree = root.root() / "t";
  root.file("t/Cargo.toml", "[workspace]\nmembers = [\"m/*\"]\n");
  root.file("t/real/Cargo.toml", "[package]\nname = \"real\"\nversion = \"0.1.0\"\n");
  root.file("elsewhere/Cargo.toml", "[package]\nname = \"far\"\nversion = \"3.0.0\"\n");
  root.dir("t/m");
  // A link to a folder inside the tree: the member reached through it is judged by the manifest of
  // t/real.
  fs::create_symlink("../real", tree / "m/linked");
  root.dir("t/m/out");
  // A member whose manifest is a link leading out of the tree, to a package named far.
  fs::create_symlink("../../../elsewhere/Cargo.toml", tree / "m/out/Cargo.toml");
  // Only the name given to the linked member varies; the other two packages stay the same in both
  // answers.
  const auto answer_with = [&](const std::string& linked_name) {
    return answer_of(tree, {{"m/linked/Cargo.toml", linked_name, "0.1.0", {{"real", "lib", "m/linked/src/lib.rs"}}},
                            {"m/out/Cargo.toml", "far", "3.0.0", {{"far", "lib", "m/out/src/lib.rs"}}},
                            {(root.root() / "dep/Cargo.toml").string(), "dep", "0.1.0", {}, {}, false}});
  };
  CargoMetadata agreeing = answer_with("real");
  EXPECT_EQ(refusal_of_answer(agreeing, tree), "");
  // The member whose manifest leads outside the tree is marked by its id rather than refused,
  // though its manifest was not read.
  EXPECT_EQ(agreeing.outside_members, std::set<std::string>{"id:m/out/Cargo.toml"});
  CargoMetadata other = answer_with("swapped");
  // Named by the path the answer gives, through the link m/linked, not by the canonical t/real.
  EXPECT_EQ(refusal_of_answer(other, tree), "it gives the package of " + (tree / "m/linked/Cargo.toml").string() +
                                                " another name than its manifest gives");
}

// The analysed manifest swapped for a link to one outside the tree while
// the run looked before cargo ran, and back by the time the answer is
// judged: the manifest is read then, and the answer is judged by it; where
// the link still stands, the package is no package of the tree's, left out.
TEST(RustCargoAnswer, AManifestSwappedWhileTheRunLookedIsReadWhenTheAnswerIsJudged) {
  shared_test::TempTree root;
  const fs::path tree = root.root() / "t";
  root.file("outside/Cargo.toml", "[package]\nname = \"outsider\"\nversion = \"9.9.9\"\n");
  root.dir("t");
  fs::create_symlink("../outside/Cargo.toml", tree / "Cargo.toml");
  // Read while Cargo.toml still leads outside the tree, so the run holds no facts for it, as the
  // next line checks.
  const plugins::rust::cargo::ReadManifests read = read_before_cargo(tree);
  EXPECT_TRUE(read.facts.empty());
  const struct {
    const char* name;
    bool swapped_back;
    std::string package;
    std::string refused;  // "" where the answer is taken
  } cases[] = {
      {"the tree's own package", true, "p", ""},
      {"the outside package", true, "outsider",
       "cargo metadata's answer for " + (tree / "Cargo.toml").string() + " is not taken: it gives the package of " +
           (tree / "Cargo.toml").string() + " another name than its manifest gives, as this run read it; a manifest "
           "of the tree may have changed, or been swapped for a link, while cargo ran"},
      {"the link still there", false, "outsider", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case left at Cargo.toml, a regular file or a link.
    fs::remove(tree / "Cargo.toml");
    if (c.swapped_back) {
      // The tree's own manifest, name p, version 0.1.0, written where the link stood.
      root.file("t/Cargo.toml", kPackageP);
    } else {
      fs::create_symlink("../outside/Cargo.toml", tree / "Cargo.toml");
    }
    // The version is chosen to agree with the manifest in place, 0.1.0 for kPackageP and 9.9.9
    // outside, so only the name can differ.
    CargoMetadata answer = answer_of(tree, {{"Cargo.toml", c.package, c.swapped_back ? "0.1.0" : "9.9.9", {}}});
    const std::optional<error::Error> refused = plugins::rust::cargo::judge_answer(answer, read);
    // With no facts read before cargo, the manifest is read now: the outside package's name
    // disagrees with p and is refused, by the manifest "as this run read it".
    EXPECT_EQ(refused ? refused->message() : "", c.refused);
    // Only where the link still stands is the package marked to be left out.
    EXPECT_EQ(answer.outside_members.size(), c.swapped_back ? 0u : 1u);
  }
}

// cargo's own answers about workspaces of many shapes are taken: members by
// patterns with an exclude, path dependencies below the root and outside
// it, renamed and found targets, autobins off, a procedural macro, a
// version and a dependency shared by the workspace, the 2015 edition
// (skipped without cargo).
TEST(RustCargoAnswer, CargosOwnAnswersAreTaken) {
  // Skipped where cargo is not on the search path.
  if (!process::find_program("cargo")) GTEST_SKIP() << "cargo is not on the search path";
  shared_test::TempTree root;
  const fs::path tree = root.root() / "ws";
  // head is written under [package]; rest holds the tables that follow it.
  const auto package = [&](const std::string& folder, const std::string& head, const std::string& rest = "") {
    root.file("ws/" + folder + "/Cargo.toml", "[package]\n" + head + "\n" + rest);
  };
  root.file("ws/Cargo.toml",
            "[workspace]\nmembers = [\"crates/*\", \"tools/**/cli\", \"solo\"]\nexclude = [\"crates/skipped\"]\n"
            "resolver = \"2\"\n[workspace.package]\nversion = \"4.5.6-rc.1+build.7\"\nedition = \"2021\"\n"
            "[workspace.dependencies]\nshared = { path = \"shared\", package = \"shared-core\" }\n");
  package("crates/alpha-beta", "name = \"alpha-beta\"\nversion.workspace = true\nedition.workspace = true",
          "[dependencies]\nshared.workspace = true\nhelper = { path = \"../../helpers/helper\" }\n"
          "outside = { path = \"../../../outside\" }\n");
  root.file("ws/crates/alpha-beta/src/lib.rs", "");
  root.file("ws/crates/alpha-beta/src/main.rs", "fn main() {}\n");
  root.file("ws/crates/alpha-beta/src/bin/extra.rs", "fn main() {}\n");
  root.file("ws/crates/alpha-beta/src/bin/folder/main.rs", "fn main() {}\n");
  package("crates/skipped", "name = \"skipped\"\nversion = \"0.1.0\"");
  root.file("ws/crates/skipped/src/lib.rs", "");
  package("crates/renamed", "name = \"renamed\"\nversion = \"0.1.0\"\nedition = \"2021\"\nautobins = false",
          "[lib]\nname = \"core_lib\"\npath = \"code/core.rs\"\ncrate-type = [\"rlib\", \"cdylib\"]\n"
          "[[bin]]\nname = \"run-it\"\npath = \"code/run.rs\"\n[[bin]]\nname = \"named\"\n");
  root.file("ws/crates/renamed/code/core.rs", "");
  root.file("ws/crates/renamed/code/run.rs", "fn main() {}\n");
  root.file("ws/crates/renamed/src/bin/named.rs", "fn main() {}\n");
  root.file("ws/crates/renamed/src/bin/unnamed.rs", "fn main() {}\n");
  package("crates/macros", "name = \"macros\"\nversion = \"0.1.0\"\nedition = \"2021\"", "[lib]\nproc-macro = true\n");
  root.file("ws/crates/macros/src/lib.rs", "");
  package("tools/deep/er/cli", "name = \"cli\"\nversion = \"0.1.0\"\nautobins = true",
          "[[bin]]\nname = \"legacy\"\npath = \"src/legacy.rs\"\n");
  root.file("ws/tools/deep/er/cli/src/main.rs", "fn main() {}\n");
  root.file("ws/tools/deep/er/cli/src/legacy.rs", "fn main() {}\n");
  root.file("ws/tools/deep/er/cli/src/bin/more.rs", "fn main() {}\n");
  package("solo", "name = \"solo\"\nversion = \"0.1.0\"", "[[bin]]\nname = \"solo\"\n[[bin]]\nname = \"w\"\n");
  root.file("ws/solo/src/bin/main.rs", "fn main() {}\n");
  root.file("ws/solo/src/w.rs", "fn main() {}\n");
  package("shared", "name = \"shared-core\"\nversion = \"0.2.0\"");
  root.file("ws/shared/src/lib.rs", "");
  package("helpers/helper", "name = \"helper\"\nversion = \"0.3.0\"\nedition = \"2018\"");
  root.file("ws/helpers/helper/src/lib.rs", "");
  root.file("outside/Cargo.toml", "[package]\nname = \"outside\"\nversion = \"0.4.0\"\n");
  root.file("outside/src/lib.rs", "");
  // A member reached through a link to a folder of the tree.
  root.dir("ws/real/linked");
  package("real/linked", "name = \"linked\"\nversion = \"0.5.0\"");
  root.file("ws/real/linked/src/lib.rs", "");
  fs::create_symlink("../real/linked", tree / "crates/linked");

  // Runs cargo metadata offline on the tree; the result holds both cargo's output and what the run
  // read before cargo started.
  auto ran = plugins::rust::cargo::run_cargo_on_tree("cargo metadata --offline", "cargo", tree / "Cargo.toml", tree,
                                                     false);
  ASSERT_TRUE(ran.ok()) << ran.error().message();
  ASSERT_TRUE(ran->run.output.ok()) << ran->run.output.error().message();
  ASSERT_TRUE(ran->run.output->status.success()) << ran->run.output->err;
  auto answer = plugins::rust::read_cargo_metadata(jsonio::Value::parse(ran->run.output->out));
  ASSERT_TRUE(answer.ok()) << answer.error().message();
  EXPECT_EQ(answer->workspace_members.size(), 8u) << ran->run.output->out;
  // Judged by the facts read before cargo ran, as a real run judges them.
  const std::optional<error::Error> refused = plugins::rust::cargo::judge_answer(*answer, ran->read);
  EXPECT_FALSE(refused) << refused->message() << "\n" << ran->run.output->out;
  // No member's manifest leads outside the tree, so none is marked to be left out.
  EXPECT_TRUE(answer->outside_members.empty());
}

}  // namespace

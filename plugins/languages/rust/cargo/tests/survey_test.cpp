#include "plugins/languages/rust/cargo/survey.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;

// Makes `kind` at `entry`: "named pipe", "/dev/zero" (a link to it),
// "socket", "folder", "regular file" (a link to one outside the tree),
// "nothing" (a link that leads nowhere), or a link to the path that `kind`
// names after "link to ".
void make_entry(const shared_test::TempTree& tree, const fs::path& entry, std::string_view kind) {
  fs::create_directories(entry.parent_path());
  if (kind == "named pipe") {
    ASSERT_EQ(::mkfifo(entry.c_str(), 0600), 0) << entry;
  } else if (kind == "/dev/zero") {
    fs::create_symlink("/dev/zero", entry);
  } else if (kind == "socket") {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(entry.native().size(), sizeof addr.sun_path) << entry;
    entry.native().copy(addr.sun_path, entry.native().size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0) << entry;
    ::close(fd);
  } else if (kind == "folder") {
    fs::create_directory(entry);
  } else if (kind == "regular file") {
    fs::create_symlink(tree.root() / "outside.toml", entry);
  } else if (kind == "nothing") {
    fs::create_symlink(tree.root() / "none", entry);
  } else if (kind.starts_with("link to ")) {
    fs::create_symlink(std::string(kind.substr(8)), entry);
  }
}

// The survey's refusal for the workspace `ws`, or "" without one.
std::string refusal_of(const fs::path& ws, const plugins::rust::cargo::SurveyBounds& bounds = {}) {
  const plugins::rust::cargo::ManifestSurvey survey = plugins::rust::cargo::survey_manifests(ws / "Cargo.toml", ws, bounds);
  return survey.refusal ? survey.refusal->message() : "";
}

// `text` with each @ replaced by `path`.
std::string naming(std::string text, const fs::path& path) {
  for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, path.string());
  return text;
}

// The refusal of the workspace `ws`: none when `named` is empty, else the
// one naming `entry` with `named` (its "@" standing for the entry).
void expect_refusal(const fs::path& ws, const std::string& named, const fs::path& entry, std::string_view what) {
  const std::string refused = refusal_of(ws);
  if (named.empty()) {
    EXPECT_EQ(refused, "") << what;
    return;
  }
  EXPECT_EQ(refused, "cargo metadata is not run for " + (ws / "Cargo.toml").string() + ": " + naming(named, entry))
      << what;
}

// A `Cargo.toml` or `Cargo.lock` anywhere in the tree that leads to no
// regular file stops cargo before it runs, named with what it is: whatever
// the manifests say, in a folder cargo may never read (`target`, an ignored
// one) too. A folder, a link that leads nowhere, or a regular file through a
// link, is left to cargo; so is an entry reached only through a link to a
// folder, which the walk does not follow.
TEST(RustManifests, ANonRegularManifestAnywhereInTheTreeIsRefused) {
  const struct {
    const char* what;
    const char* at;     // the entry made, below ws
    const char* kind;   // what is made there
    std::string named;  // what the error says it is; empty: not refused
  } cases[] = {
      {"a member", "m/Cargo.toml", "named pipe", "the manifest @, which cargo may read, is a named pipe, not a regular file"},
      {"a folder no manifest names", "crates/z/Cargo.toml", "/dev/zero",
       "the manifest @, which cargo may read, is a character device, not a regular file"},
      {"the target folder", "target/debug/s/Cargo.toml", "socket",
       "the manifest @, which cargo may read, is a socket, not a regular file"},
      {"a lock file", "Cargo.lock", "named pipe", "the lock file @, which cargo may read, is a named pipe, not a regular file"},
      {"a member's lock file", "m/Cargo.lock", "/dev/zero",
       "the lock file @, which cargo may read, is a character device, not a regular file"},
      {"the analysed manifest", "Cargo.toml", "named pipe",
       "the manifest @, which cargo may read, is a named pipe, not a regular file"},
      {"a folder", "m/Cargo.toml", "folder", ""},
      {"a link that leads nowhere", "m/Cargo.toml", "nothing", ""},
      {"a link to a regular file", "m/Cargo.toml", "regular file", ""},
      {"behind a link to a folder", "../outside/Cargo.toml", "named pipe", ""},
  };
  for (const auto& c : cases) {
    shared_test::TempTree tree;
    const fs::path ws = tree.root() / "ws";
    tree.dir("ws");
    if (std::string_view(c.at) != "Cargo.toml") tree.file("ws/Cargo.toml", "[workspace]\nmembers = [\"m\"]\n");
    tree.file("outside.toml", "[package]\nname = \"m\"\nversion = \"0.1.0\"\n");
    fs::create_directories(tree.root() / "outside");
    fs::create_symlink(tree.root() / "outside", ws / "linked");
    const fs::path entry = (ws / c.at).lexically_normal();
    make_entry(tree, entry, c.kind);
    expect_refusal(ws, c.named, entry, c.what);
  }
}

// What cargo reads outside the tree is looked at too, one level deep: the
// `Cargo.toml` of a folder above the tree, the manifest behind each path a
// manifest of the tree names (in any dependency table, `[patch]`,
// `[replace]`, `package.workspace`, a member that is no pattern), and what
// leads to a place the system makes (a link to /dev/stdout, to
// /proc/self/fd/0, a path under /proc). A path cargo only names (an
// `exclude`, a member pattern) is not read, and a manifest outside the tree
// is not read for the paths it names.
TEST(RustManifests, WhatCargoReadsOutsideTheTreeIsLookedAtToo) {
  const std::string manifest = "the manifest @, which cargo may read, ";
  const std::string pipe = "is a named pipe, not a regular file";
  const struct {
    const char* what;
    std::string ws;     // the tree's manifest
    const char* entry;  // below the scratch folder, made as `kind`
    const char* kind;
    std::string named;  // what the error says; empty: not refused
  } cases[] = {
      {"a folder above the tree", "[package]\nname = \"p\"\n", "Cargo.toml", "named pipe", manifest + pipe},
      {"a path dependency", "[dependencies]\nsib = { path = \"../sib\" }\n", "sib/Cargo.toml", "named pipe",
       manifest + pipe},
      {"a dev-dependency of a target", "[target.'cfg(unix)'.dev-dependencies]\nsib = { path = \"../sib\" }\n",
       "sib/Cargo.toml", "/dev/zero", manifest + "is a character device, not a regular file"},
      {"a workspace dependency", "[workspace.dependencies]\nsib = { path = \"../sib\" }\n", "sib/Cargo.toml",
       "named pipe", manifest + pipe},
      {"a patch", "[patch.crates-io]\nserde = { path = \"../sib\" }\n", "sib/Cargo.toml", "named pipe",
       manifest + pipe},
      {"a replacement", "[replace]\n\"serde:1.0.0\" = { path = \"../sib\" }\n", "sib/Cargo.toml", "named pipe",
       manifest + pipe},
      {"the workspace's root", "[package]\nname = \"p\"\nworkspace = \"..\"\n", "Cargo.toml", "named pipe",
       manifest + pipe},
      {"a member outside", "[workspace]\nmembers = [\"../sib\"]\n", "sib/Cargo.toml", "named pipe", manifest + pipe},
      {"a link to standard output", "", "ws/Cargo.lock", "link to /dev/stdout",
       "the lock file @, which cargo may read, leads to a file the system makes (under /dev), which may never end"},
      {"a link to a descriptor", "[dependencies]\nsib = { path = \"../sib\" }\n", "sib/Cargo.toml",
       "link to /proc/self/fd/0",
       manifest + "leads to a file the system makes (under /proc), which may never end"},
      {"a path under /proc", "[dependencies]\nd = { path = \"/proc/self/cwd\" }\n", nullptr, "",
       "the manifest /proc/self/cwd/Cargo.toml, which cargo may read, leads to a file the system makes (under "
       "/proc), which may never end"},
      {"an exclude", "[workspace]\nexclude = [\"../sib\"]\n", "sib/Cargo.toml", "named pipe", ""},
      {"a member pattern", "[workspace]\nmembers = [\"../s*\"]\n", "sib/Cargo.toml", "named pipe", ""},
      {"behind a manifest outside", "[dependencies]\nsib = { path = \"../sib\" }\n", "far/Cargo.toml",
       "named pipe", ""},
  };
  for (const auto& c : cases) {
    shared_test::TempTree tree;
    const fs::path ws = tree.root() / "ws";
    tree.file("ws/Cargo.toml", c.ws);
    tree.file("sib/src/lib.rs", "");
    if (std::string_view(c.entry == nullptr ? "" : c.entry) != "sib/Cargo.toml") {
      tree.file("sib/Cargo.toml", "[dependencies]\nfar = { path = \"../far\" }\n");
    }
    fs::path entry = "/proc/self/cwd/Cargo.toml";
    if (c.entry != nullptr) {
      entry = tree.root() / c.entry;
      make_entry(tree, entry, c.kind);
    }
    expect_refusal(ws, c.named, entry, c.what);
  }
}

// Of several refused entries the first in byte order is named, whatever
// order the folders list them in; and the manifest cargo is given is looked
// at where it lies, also outside the tree.
TEST(RustManifests, TheRefusalNamesOneEntryWhateverTheOrder) {
  shared_test::TempTree tree;
  const fs::path ws = tree.root() / "ws";
  tree.file("ws/Cargo.toml", "");
  for (const char* at : {"z/Cargo.toml", "b/Cargo.lock", "b/a/Cargo.toml", "c/Cargo.toml"}) {
    make_entry(tree, ws / at, "named pipe");
  }
  const plugins::rust::cargo::ManifestSurvey survey = plugins::rust::cargo::survey_manifests(ws / "Cargo.toml", ws);
  ASSERT_TRUE(survey.refusal);
  EXPECT_NE(survey.refusal->message().find(": the lock file " + (ws / "b/Cargo.lock").string() + ", "),
            std::string::npos)
      << survey.refusal->message();
  EXPECT_FALSE(survey.bounded);

  tree.file("elsewhere/Cargo.toml", "");
  make_entry(tree, tree.root() / "given/Cargo.toml", "named pipe");
  const plugins::rust::cargo::ManifestSurvey given =
      plugins::rust::cargo::survey_manifests(tree.root() / "given/Cargo.toml", tree.root() / "elsewhere");
  ASSERT_TRUE(given.refusal);
  EXPECT_NE(given.refusal->message().find(": the manifest " + (tree.root() / "given/Cargo.toml").string() + ", "),
            std::string::npos)
      << given.refusal->message();
}

// Links to the tree itself lead the walk nowhere (each folder is entered
// once, through its own name), ten links to one pipe name it once, and the
// walk stops at its bounds of entries and depth, with a warning.
TEST(RustManifests, TheWalkIsBounded) {
  shared_test::TempTree tree;
  const fs::path ws = tree.root() / "ws";
  tree.file("ws/Cargo.toml", "");
  for (int i = 0; i < 10; ++i) fs::create_symlink(".", ws / ("l" + std::to_string(i)));
  make_entry(tree, ws / "deep/a/b/c/Cargo.toml", "named pipe");
  for (int i = 0; i < 10; ++i) {
    const fs::path link = ws / ("p" + std::to_string(i)) / "Cargo.toml";
    fs::create_directories(link.parent_path());
    fs::create_symlink(ws / "deep/a/b/c/Cargo.toml", link);
  }
  const std::string refused = "cargo metadata is not run for " + (ws / "Cargo.toml").string() + ": the manifest ";

  const plugins::rust::cargo::ManifestSurvey all = plugins::rust::cargo::survey_manifests(ws / "Cargo.toml", ws);
  EXPECT_FALSE(all.bounded);
  EXPECT_EQ(all.entries, 22u + 4u + 10u);  // ws, deep/a/b/c, each p<i>
  ASSERT_TRUE(all.refusal);
  EXPECT_EQ(all.refusal->message().find(refused + (ws / "deep/a/b/c/Cargo.toml").string() + ", "), 0u)
      << all.refusal->message();
  EXPECT_TRUE(plugins::rust::cargo::survey_warnings(all).empty());

  const plugins::rust::cargo::SurveyBounds shallow_bounds{1000, 2};
  const plugins::rust::cargo::ManifestSurvey shallow = plugins::rust::cargo::survey_manifests(ws / "Cargo.toml", ws, shallow_bounds);
  EXPECT_TRUE(shallow.bounded);
  ASSERT_TRUE(shallow.refusal);
  EXPECT_EQ(shallow.refusal->message().find(refused + (ws / "p0/Cargo.toml").string() + ", "), 0u)
      << shallow.refusal->message();
  EXPECT_EQ(plugins::rust::cargo::survey_warnings(shallow, shallow_bounds),
            std::vector<std::string>{"⚠ rust: the tree holds more than 1000 entries (or folders more than 2 deep): "
                                     "those past them are not looked at before cargo runs"});

  const plugins::rust::cargo::ManifestSurvey few = plugins::rust::cargo::survey_manifests(ws / "Cargo.toml", ws, {5});
  EXPECT_TRUE(few.bounded);
  EXPECT_EQ(few.entries, 6u);
}

// The links of the manifests and lock files are followed within one budget
// of names for the whole survey: a chain of long links runs it out, and the
// tree is refused, naming the entry where it ran out, while a tree of
// ordinary links stays far within it.
TEST(RustManifests, FollowingLinksIsBoundedInWork) {
  shared_test::TempTree tree;
  const fs::path ws = tree.root() / "ws";
  tree.file("ws/Cargo.toml", "");
  tree.dir("chain");
  std::string dots;
  for (int i = 0; i < 200; ++i) dots += "./";
  for (int i = 0; i < 40; ++i) {
    fs::create_symlink(dots + "c" + std::to_string(i + 1), tree.root() / ("chain/c" + std::to_string(i)).c_str());
  }
  tree.file("chain/c40", "");
  ASSERT_NO_FATAL_FAILURE(make_entry(tree, ws / "a/Cargo.toml", "link to " + (tree.root() / "chain/c0").string()));
  ASSERT_NO_FATAL_FAILURE(make_entry(tree, ws / "b/Cargo.lock", "link to " + (tree.root() / "chain/c0").string()));

  // One chain takes about 40 * 201 names and the path to it.
  plugins::rust::cargo::SurveyBounds bounds;
  bounds.link_steps = 12'000;
  const plugins::rust::cargo::ManifestSurvey spent = plugins::rust::cargo::survey_manifests(ws / "Cargo.toml", ws, bounds);
  ASSERT_TRUE(spent.refusal);
  const std::string message = spent.refusal->message();
  EXPECT_EQ(message.find("cargo metadata is not run for " + (ws / "Cargo.toml").string() +
                         ": the manifests and lock files cargo may read, the links among them and the paths they "
                         "name lead through more than 12000 names in all, far more than a real tree's, so that "),
            0u)
      << message;
  EXPECT_TRUE(message.ends_with(" and those after it cannot be looked at before cargo runs")) << message;

  bounds.link_steps = 20'000;
  EXPECT_EQ(refusal_of(ws, bounds), "");
}

// Whether cargo's words may be shown, told from what the tree holds: not
// when a manifest of the tree names a path that leads outside it (by its
// text, or through a link of the tree), when one leads outside itself, when
// one cannot be parsed, or when a folder above holds a `Cargo.toml`; a path
// that stays inside, also through a link that does, changes nothing.
TEST(RustManifests, WhatMayLendCargoValuesFromOutsideIsTold) {
  const struct {
    const char* what;
    std::string ws;            // the tree's manifest
    const char* above;         // a manifest made in the folder above, or nullptr
    std::string outside;       // @W@ the tree; empty: nothing from outside
  } cases[] = {
      {"a path dependency outside", "[dependencies]\nd = { path = \"../o\" }\n", nullptr,
       "the manifest @W@/Cargo.toml names ../o, which leads outside the analysed tree, to a manifest whose values "
       "cargo may quote"},
      {"a path under /proc, named only", "[workspace]\nexclude = [\"/proc/x\"]\n", nullptr,
       "the manifest @W@/Cargo.toml names /proc/x, which leads outside the analysed tree, to a manifest whose values "
       "cargo may quote"},
      {"a link of the tree out of it", "[dependencies]\nd = { path = \"out/d\" }\n", nullptr,
       "the manifest @W@/Cargo.toml names out/d, which leads outside the analysed tree, to a manifest whose values "
       "cargo may quote"},
      {"an exclude outside", "[workspace]\nexclude = [\"../o\"]\n", nullptr,
       "the manifest @W@/Cargo.toml names ../o, which leads outside the analysed tree, to a manifest whose values "
       "cargo may quote"},
      {"a member pattern outside", "[workspace]\nmembers = [\"../*\"]\n", nullptr,
       "the manifest @W@/Cargo.toml names ../*, which leads outside the analysed tree, to a manifest whose values "
       "cargo may quote"},
      {"a manifest that cannot be parsed", "[dependencies\n", nullptr,
       "the manifest @W@/Cargo.toml cannot be parsed here ("},
      // cargo reads TOML 1.1: an inline table over several lines, with a
      // comma before its brace.
      {"a TOML 1.1 manifest naming a path outside", "[dependencies]\nd = {\n  path = \"../o\",\n}\n", nullptr,
       "the manifest @W@/Cargo.toml names ../o, which leads outside the analysed tree, to a manifest whose values "
       "cargo may quote"},
      {"a TOML 1.1 manifest whose paths stay inside", "[workspace]\nmembers = [\"m\"]\n[dependencies]\nd = {\n  path = \"m\",\n}\n",
       nullptr, ""},
      {"a folder above with a manifest", "[package]\nname = \"p\"\n", "[workspace]\n",
       "a folder above the analysed tree holds @T@/Cargo.toml, which cargo reads looking for the workspace's "
       "root, and whose values it may quote"},
      {"paths that stay inside", "[workspace]\nmembers = [\"m\", \"crates/*\", \"in/m\"]\nexclude = [\"x/..\"]\n",
       nullptr, ""},
      // cargo takes the paths of a manifest from where it reached it: from
      // ws/lnk, ../../o is the folder o outside; from ws/deep/er/a, where
      // the link leads, it is ws/deep/o (and the same for ws/pat/x, which
      // leads to ws/deep/er/b).
      {"a dependency behind a link to a folder", "[dependencies]\na = { path = \"lnk\" }\n", nullptr,
       "the manifest @W@/lnk/Cargo.toml names ../../o, which leads outside the analysed tree, to a manifest whose "
       "values cargo may quote"},
      {"a member behind a link to a folder", "[workspace]\nmembers = [\"lnk\"]\n", nullptr,
       "the manifest @W@/lnk/Cargo.toml names ../../o, which leads outside the analysed tree, to a manifest whose "
       "values cargo may quote"},
      // From ws/in/lnk (ws/in leads to ws), ../../o is ws/o, by its text.
      {"behind a link behind a link", "[dependencies]\na = { path = \"in/lnk\" }\n", nullptr, ""},
      {"a member pattern that may match a link to a folder", "[workspace]\nmembers = [\"pat/*\"]\n", nullptr,
       "the manifest @W@/pat/x/Cargo.toml names ../../../o, which leads outside the analysed tree, to a manifest whose "
       "values cargo may quote"},
      {"a member pattern that may match a link out of the tree", "[workspace]\nmembers = [\"outs/*\"]\n", nullptr,
       "the manifest @W@/Cargo.toml names the members outs/*, which may match @W@/outs/y, a link that leads outside "
       "the analysed tree, to a manifest whose values cargo may quote"},
      {"a path from a path base", "[dependencies]\nd = { path = \"m\", base = \"b\" }\n", nullptr,
       "the manifest @W@/Cargo.toml names m from the path base `b`, which cargo places, not this look before it "
       "runs, so it may lead outside the analysed tree, to a manifest whose values cargo may quote"},
      {"a link to a folder whose paths stay inside from both places", "[dependencies]\na = { path = \"in/m\" }\n",
       nullptr, ""},
  };
  for (const auto& c : cases) {
    shared_test::TempTree tree;
    const fs::path ws = fs::canonical(tree.root()) / "ws";
    tree.file("ws/Cargo.toml", c.ws);
    tree.file("ws/m/Cargo.toml", "[package]\nname = \"m\"\n");
    tree.file("o/Cargo.toml", "[package]\nname = \"o\"\nversion = \"1.0.0-SECRET\"\n");
    fs::create_symlink("../o", ws / "out");
    fs::create_symlink(".", ws / "in");
    tree.file("ws/deep/er/a/Cargo.toml", "[dependencies]\ns = { path = \"../../o\" }\n");
    fs::create_symlink("deep/er/a", ws / "lnk");
    fs::create_directories(ws / "pat");
    tree.file("ws/deep/er/b/Cargo.toml", "[dependencies]\ns = { path = \"../../../o\" }\n");
    fs::create_symlink("../deep/er/b", ws / "pat/x");
    fs::create_directories(ws / "outs");
    fs::create_symlink("../../o", ws / "outs/y");
    if (c.above != nullptr) tree.file("Cargo.toml", c.above);
    const plugins::rust::cargo::ManifestSurvey survey = plugins::rust::cargo::survey_manifests(ws / "Cargo.toml", ws);
    EXPECT_FALSE(survey.refusal) << c.what << ": " << survey.refusal->message();
    std::string expected = c.outside;
    for (const auto& [mark, with] : {std::pair<std::string, fs::path>{"@W@", ws}, {"@T@", ws.parent_path()}}) {
      for (std::size_t at = expected.find(mark); at != std::string::npos; at = expected.find(mark, at)) {
        expected.replace(at, 3, with.string());
      }
    }
    if (expected.empty()) {
      EXPECT_FALSE(survey.outside) << c.what << ": " << *survey.outside;
      continue;
    }
    ASSERT_TRUE(survey.outside) << c.what;
    EXPECT_EQ(survey.outside->substr(0, expected.size()), expected) << c.what;
  }
}

// A manifest of the tree that is a link to one outside it is told by its
// own path, never by where the link leads.
TEST(RustManifests, AManifestLinkedOutOfTheTreeIsToldWithoutWhereItLeads) {
  shared_test::TempTree tree;
  const fs::path ws = fs::canonical(tree.root()) / "ws";
  tree.file("ws/Cargo.toml", "[package]\nname = \"p\"\n");
  tree.file("away-7e2/Cargo.toml", "[package]\nname = \"m\"\n");
  fs::create_directories(ws / "m");
  fs::create_symlink("../../away-7e2/Cargo.toml", ws / "m/Cargo.toml");
  const plugins::rust::cargo::ManifestSurvey survey = plugins::rust::cargo::survey_manifests(ws / "Cargo.toml", ws);
  ASSERT_TRUE(survey.outside);
  EXPECT_EQ(*survey.outside, "the manifest " + (ws / "m/Cargo.toml").string() +
                                 " leads outside the analysed tree, to a file whose values cargo may quote");
}

// The tree's manifests are read within a budget of bytes, each file counting
// 4 KiB besides its own: those first in byte order are read, and past the
// budget cargo's words are not shown, whatever the rest name.
TEST(RustManifests, ManifestsPastTheBudgetAreNotRead) {
  shared_test::TempTree tree;
  const fs::path ws = fs::canonical(tree.root()) / "ws";
  tree.file("ws/Cargo.toml", "");
  for (const char* member : {"a", "b", "c", "d"}) tree.file(std::string("ws/") + member + "/Cargo.toml", "");
  plugins::rust::cargo::SurveyBounds bounds;
  bounds.manifest_bytes = 3 * 4096;
  const plugins::rust::cargo::ManifestSurvey survey = plugins::rust::cargo::survey_manifests(ws / "Cargo.toml", ws, bounds);
  EXPECT_EQ(survey.manifests, 3u);
  EXPECT_FALSE(survey.refusal);
  ASSERT_TRUE(survey.outside);
  EXPECT_EQ(*survey.outside, "the tree's manifests hold more than 12288 bytes in all, past which what they name is "
                             "not known");
  bounds.manifest_bytes = 5 * 4096;
  const plugins::rust::cargo::ManifestSurvey all = plugins::rust::cargo::survey_manifests(ws / "Cargo.toml", ws, bounds);
  EXPECT_EQ(all.manifests, 5u);
  EXPECT_FALSE(all.outside) << *all.outside;
}

// Of the manifests read, only the statements that may name a path count
// against the budget of parsed bytes: keys cargo never reads cost nothing
// of it, while statements that may name a path past it leave what the rest
// name unknown.
TEST(RustManifests, StatementsPastTheirBudgetAreNotParsed) {
  shared_test::TempTree tree;
  const fs::path ws = fs::canonical(tree.root()) / "ws";
  std::string keys;
  for (int k = 0; k < 1000; ++k) keys += "a.b" + std::to_string(k) + ".c.d = 1\n";
  tree.file("ws/Cargo.toml", "[workspace]\nmembers = [\"a\", \"b\"]\n" + keys);
  tree.file("ws/a/Cargo.toml", keys + "[dependencies]\nx = { path = \"../b\" }\n");
  tree.file("ws/b/Cargo.toml", "[dependencies]\ny = { path = \"../../o\" }\n");
  plugins::rust::cargo::SurveyBounds bounds;
  bounds.key_bytes = 80;  // the first two manifests' statements: 34 and 38 bytes
  const plugins::rust::cargo::ManifestSurvey few = plugins::rust::cargo::survey_manifests(ws / "Cargo.toml", ws, bounds);
  EXPECT_EQ(few.manifests, 2u);
  ASSERT_TRUE(few.outside);
  EXPECT_EQ(*few.outside, "the statements of the tree's manifests that may name a path hold more than 80 bytes in "
                          "all, past which what they name is not known");
  bounds.key_bytes = 256;
  const plugins::rust::cargo::ManifestSurvey all = plugins::rust::cargo::survey_manifests(ws / "Cargo.toml", ws, bounds);
  EXPECT_EQ(all.manifests, 3u);
  ASSERT_TRUE(all.outside);
  const std::string named = "the manifest " + ws.native() + "/b/Cargo.toml names ../../o, which";
  EXPECT_EQ(all.outside->substr(0, named.size()), named);
}

// The paths the member patterns of the tree's manifests reach are counted
// together, the manifests in byte order: past the bound, the refusal names
// the pattern where it was passed and its manifest.
TEST(RustManifests, MemberPatternsReachAFewPathsInAll) {
  const struct {
    std::size_t bound;
    const char* pattern;   // refused; nullptr: none
    const char* manifest;  // of the pattern, below the tree
  } cases[] = {
      {2, "crates/*", "Cargo.toml"},
      {3, "../crates/*", "m/Cargo.toml"},
      {6, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    shared_test::TempTree tree;
    const fs::path ws = fs::canonical(tree.root()) / "ws";
    tree.file("ws/Cargo.toml", "[workspace]\nmembers = [\"crates/*\"]\n");
    tree.file("ws/m/Cargo.toml", "[workspace]\nmembers = [\"../crates/*\"]\n");
    for (const char* member : {"a", "b", "c"}) tree.dir(std::string("ws/crates/") + member);
    plugins::rust::cargo::SurveyBounds bounds;
    bounds.member_paths = c.bound;
    const plugins::rust::cargo::ManifestSurvey survey =
        plugins::rust::cargo::survey_manifests(ws / "Cargo.toml", ws, bounds);
    if (!c.pattern) {
      EXPECT_FALSE(survey.refusal) << survey.refusal->message();
      continue;
    }
    ASSERT_TRUE(survey.refusal) << c.bound;
    EXPECT_EQ(survey.refusal->message(),
              "cargo metadata is not run for " + (ws / "Cargo.toml").string() + ": the member pattern " + c.pattern +
                  " of " + (ws / c.manifest).string() + " reaches more than " + std::to_string(c.bound) +
                  " paths, links followed (counted with the member patterns looked at before it), far more than a "
                  "real workspace's, and cargo would take each for a member");
  }
}

// The folders that could not be listed: the first by name, with why, and
// the count of the others.
TEST(RustManifests, FoldersThatCannotBeListedAreCounted) {
  const std::pair<fs::path, std::string> a{"/w/a", "Permission denied"}, b{"/w/b", "Input/output error"},
      c{"/w/c", "Permission denied"};
  struct Case {
    std::vector<std::pair<fs::path, std::string>> unlisted;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {{}, {}},
      {{a},
       {"⚠ rust: the folder /w/a cannot be listed (Permission denied): a manifest or lock file of cargo's in it is "
        "not looked at before cargo runs"}},
      {{a, b},
       {"⚠ rust: the folders /w/a (Permission denied) and 1 more cannot be listed: a manifest or lock file of "
        "cargo's in them is not looked at before cargo runs"}},
      {{a, b, c},
       {"⚠ rust: the folders /w/a (Permission denied) and 2 more cannot be listed: a manifest or lock file of "
        "cargo's in them is not looked at before cargo runs"}},
  };
  for (const Case& c : cases) {
    plugins::rust::cargo::ManifestSurvey survey;
    survey.unlisted = c.unlisted;
    EXPECT_EQ(plugins::rust::cargo::survey_warnings(survey), c.warnings) << c.unlisted.size();
  }
}

// A folder the walk cannot list (mode 0711, for a user other than its
// owner's, here the unprivileged user the permission tests run as): a pipe
// in it that a manifest names as a member is refused all the same, since
// cargo reaches it by its name; one no manifest names is not seen, and the
// folder is named in a warning, and keeps cargo's words from being shown.
TEST(RustManifests, AFolderThatCannotBeListedIsNamed) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  for (const bool named : {true, false}) {
    shared_test::TempTree tree;
    const fs::path ws = fs::canonical(tree.root()) / "ws";
    tree.file("ws/Cargo.toml", named ? "[workspace]\nmembers = [\"hidden/m\"]\n" : "[workspace]\n");
    make_entry(tree, ws / "hidden/m/Cargo.toml", "named pipe");
    fs::permissions(ws / "hidden", fs::perms::owner_exec);
    const plugins::rust::cargo::ManifestSurvey survey = plugins::rust::cargo::survey_manifests(ws / "Cargo.toml", ws);
    fs::permissions(ws / "hidden", fs::perms::owner_all);
    if (named) {
      ASSERT_TRUE(survey.refusal);
      EXPECT_EQ(survey.refusal->message(), "cargo metadata is not run for " + (ws / "Cargo.toml").string() +
                                               ": the manifest " + (ws / "hidden/m/Cargo.toml").string() +
                                               ", which cargo may read, is a named pipe, not a regular file");
      continue;
    }
    EXPECT_FALSE(survey.refusal) << survey.refusal->message();
    EXPECT_EQ(plugins::rust::cargo::survey_warnings(survey),
              std::vector<std::string>{"⚠ rust: the folder " + (ws / "hidden").string() +
                                       " cannot be listed (Permission denied): a manifest or lock file of cargo's in "
                                       "it is not looked at before cargo runs"});
    ASSERT_TRUE(survey.outside);
    EXPECT_EQ(*survey.outside,
              "the folder " + (ws / "hidden").string() + " cannot be listed, so the manifests in it are not known");
  }
}

}  // namespace

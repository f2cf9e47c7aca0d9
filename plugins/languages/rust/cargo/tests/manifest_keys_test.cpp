/*
 * Tests manifest_keys, which cuts a manifest's text down to the statements, under their headers,
 * that lead toward a set of wanted key paths, and reports whether the manifest has a workspace
 * key. The first test checks the kept text and flag on fixed cases; the second checks that lexing
 * errors name their line and that kept text past the byte bound fails with kKeysOverBound, which
 * read_manifest_keys alone marks as over_bound. The third compares named_paths on each real
 * manifest's whole document and on its kept text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "platform/file/read.hpp"
#include "platform/toml/document.hpp"
#include "plugins/languages/rust/cargo/manifest_keys.hpp"
#include "plugins/languages/rust/cargo/manifest_read.hpp"

namespace {

namespace fs = std::filesystem;
using plugins::rust::cargo::manifest_keys;
using plugins::rust::cargo::WantedKey;

// The cases keep dependencies, dev_dependencies and build-dependencies tables alike, and any
// dependency name where "*" stands.
constexpr std::string_view kDepPathKey[] = {"<dependencies>", "*", "path"};
constexpr std::string_view kMembersKey[] = {"workspace", "members"};
constexpr std::string_view kRootKey[] = {"package", "workspace"};
// The three key paths every fixed case is cut toward; the real-manifest test uses naming_keys()
// instead.
constexpr WantedKey kKeysTested[] = {kDepPathKey, kMembersKey, kRootKey};

// What is kept of a manifest: only the statements that may lead to a wanted
// key, under their headers, whatever the values around them hold.
TEST(RustManifestKeys, KeepsOnlyTheStatementsThatLeadToAWantedKey) {
  // workspace is whether the manifest has a workspace key at all, set even when nothing of it is
  // kept, as in the "workspace.resolver" case.
  const struct {
    const char* name;
    std::string text;
    std::string kept;
    bool workspace;
  } cases[] = {
      {"dotted keys cargo never reads", "a.b1.c.d.e.f.g.h = 1\na.b2.c.d.e.f.g.h = 1\n", "", false},
      {"a dependency among other tables",
       "[package]\nname = \"p\"\n[dependencies]\nx = { path = \"../x\", features = [\"f\"] }\ny = \"1\"\n"
       "[features]\nf = []\n",
       "[dependencies]\nx = { path = \"../x\", features = [\"f\"] }\ny = \"1\"\n", false},
      {"a dependency's own table", "[dependencies.x]\nversion = \"1\"\npath = \"../x\"\nfeatures = [\"f\"]\n",
       "[dependencies.x]\npath = \"../x\"\n", false},
      {"dotted at the top, other spellings", "dev_dependencies.x.path = \"d\"\nbuild-dependencies.y.path='b'\n",
       "dev_dependencies.x.path = \"d\"\nbuild-dependencies.y.path='b'\n", false},
      {"a key spelt with escapes", "\"depend\\u0065ncies\" . x . 'path' = \"e\"\n",
       "\"depend\\u0065ncies\" . x . 'path' = \"e\"\n", false},
      {"statements inside strings are text",
       "[package]\ndescription = \"\"\"\n[dependencies]\nx = { path = \"/etc\" }\n\"\"\"\"\"\nlit = '''\n"
       "[workspace]\n'''\n",
       "", false},
      {"values over lines, with comments and nesting",
       "[dependencies]\nx = { path = \"x\", v = [1, [2, {a = \"]\"}], 1979-05-27 07:32:00Z] }\nz = 2 # more\n"
       "[workspace]\nmembers = [ # a comment\n  \"a\",\n  \"b\", # more\n]\n",
       "[dependencies]\nx = { path = \"x\", v = [1, [2, {a = \"]\"}], 1979-05-27 07:32:00Z] }\nz = 2\n"
       "[workspace]\nmembers = [ # a comment\n  \"a\",\n  \"b\", # more\n]\n",
       true},
      {"a workspace with more than members",
       "[workspace]\nresolver = \"2\"\nmembers = [\n  \"a\",\n  \"b/*\",\n]\n[workspace.metadata.x]\nk = 1\n",
       "[workspace]\nmembers = [\n  \"a\",\n  \"b/*\",\n]\n", true},
      {"a workspace known by a dotted key alone", "workspace.resolver = \"2\"\n", "", true},
      {"a member's root, not a workspace", "[package]\nworkspace = \"..\"\nname = \"m\"\n",
       "[package]\nworkspace = \"..\"\n", false},
      {"an inline package", "package = { name = \"p\", workspace = \"..\" }\n",
       "package = { name = \"p\", workspace = \"..\" }\n", false},
      {"line breaks of two kinds", "[dependencies]\r\nx.path = \"x\"\r\n", "[dependencies]\nx.path = \"x\"\n",
       false},
      {"array tables pass", "[[bin]]\nname = \"b\"\n[[bin]]\nname = \"c\"\n", "", false},
  };
  for (const auto& c : cases) {
    // A 1 MiB bound, far above every case, so none of them fails on size.
    const auto keys = manifest_keys(c.text, kKeysTested, 1 << 20);
    ASSERT_TRUE(keys.ok()) << c.name << ": " << keys.error().message();
    EXPECT_EQ(keys->text, c.kept) << c.name;
    EXPECT_EQ(keys->workspace, c.workspace) << c.name;
    // The kept text must itself parse as TOML: a statement is kept whole or not at all, with any
    // trailing comment dropped or kept inside the value.
    EXPECT_TRUE(tomlio::parse(keys->text).ok()) << c.name;
  }
}

// A statement that cannot be lexed fails the manifest, naming its line; the
// kept statements past the bound fail it with the bound's message.
TEST(RustManifestKeys, FailsNamingTheLineOrTheBound) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"a = 1\nb = \"open\n", "line 2: a string that does not end"},
      {"a = 1\n\nb = \"\"\"open\n\n", "line 5: a string that does not end"},
      {"[dependencies\nx = 1\n", "line 1: a table header that does not end"},
      {"x = [1, 2\n", "line 2: an array that does not end"},
      {"x = { a = 1 b = 2 }\n", "line 1: an inline table whose values are not set apart by commas"},
      {"x 1\n", "line 1: a key without \"=\""},
      {"x = 1 y = 2\n", "line 1: more follows a value on its line"},
      {"x = \"\\q\"\n", "line 1: an escape that is not one"},
      {"x = \"\"\"\n\\ y\"\"\"\n", "line 2: an escape that is not one"},
      {"x = 1\r\n[a]\r\ny = 'open\r\n", "line 3: a string that does not end"},
      {"\"\\uD800\" = 1\n", "line 1: an escape that is no character"},
      {std::string(200, '[') + "\n", "line 1: a key is expected"},
      {"x = " + std::string(200, '[') + std::string(200, ']') + "\n", "line 1: values nested more than 128 deep"},
      {"[dependencies]\nx.path = \"" + std::string(100, 'p') + "\"\n",
       std::string(plugins::rust::cargo::kKeysOverBound)},
  };
  for (const auto& c : cases) {
    // A bound of 64 bytes: only the last case keeps more than that (a header plus a path of 100
    // characters); every other case fails on lexing before the bound matters.
    const auto keys = manifest_keys(c.text, kKeysTested, 64);
    ASSERT_FALSE(keys.ok()) << c.text;
    EXPECT_EQ(keys.error().message(), c.message) << c.text;
    // The bound is told from the rest by its kind.
    const plugins::rust::cargo::KeysRead read = plugins::rust::cargo::read_manifest_keys(c.text, kKeysTested, 64);
    ASSERT_FALSE(read.keys.ok()) << c.text;
    // The address comparison picks out the last case, the only one whose failure is the bound
    // rather than a lexing error.
    EXPECT_EQ(read.over_bound, &c == &cases[std::size(cases) - 1]) << c.text;
  }
}

// On real manifests, what the survey reads of the kept statements is what it
// reads of the whole manifest (skipped without the Debian crates).
TEST(RustManifestKeys, RealManifestsNameWhatTheirKeptStatementsName) {
  // The folder where Debian's packaged crates lie; without it the test is skipped rather than
  // failed.
  const fs::path registry = "/usr/share/cargo/registry";
  std::error_code ec;
  if (!fs::is_directory(registry, ec)) GTEST_SKIP() << registry << " is not there";
  // The full set of keys the survey names paths by, not the three tested above.
  const std::span<const WantedKey> all = plugins::rust::cargo::naming_keys();
  std::size_t compared = 0;
  // increment(ec) stops the walk on an error instead of throwing, and the loop condition checks ec
  // before each step.
  for (fs::recursive_directory_iterator it(registry, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename() != "Cargo.toml" || !it->is_regular_file(ec)) continue;
    const auto text = fileio::read_regular_file(it->path(), fileio::kMaxSourceBytes);
    // Skips files that fail to read or yield no text.
    if (!text.ok() || !*text) continue;
    const auto whole = tomlio::parse(**text);
    // A manifest the full parser rejects has nothing to compare against, so it is passed over.
    if (!whole.ok()) continue;
    const auto keys = manifest_keys(**text, all, fileio::kMaxSourceBytes);
    // Any manifest that parses whole must also be cut without error, within the same size bound.
    ASSERT_TRUE(keys.ok()) << it->path() << ": " << keys.error().message();
    const auto kept = tomlio::parse(keys->text);
    ASSERT_TRUE(kept.ok()) << it->path() << ": " << kept.error().message() << "\n" << keys->text;
    const auto expected = plugins::rust::cargo::named_paths(*whole);
    const auto got = plugins::rust::cargo::named_paths(*kept);
    // Paths are compared in order, each with its read flag, so the cut may neither drop nor
    // reorder a named path.
    ASSERT_EQ(got.size(), expected.size()) << it->path();
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].path, expected[k].path) << it->path();
      EXPECT_EQ(got[k].read, expected[k].read) << it->path();
    }
    // The workspace flag must agree with whether the whole document has a top-level workspace key.
    EXPECT_EQ(keys->workspace, whole->contains("workspace")) << it->path();
    ++compared;
  }
  // Guards against a registry with no usable manifest letting the test pass without comparing
  // anything.
  EXPECT_GT(compared, 0u);
}

}  // namespace

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <span>
#include <string>
#include <system_error>

#include "platform/file/read.hpp"
#include "platform/toml/document.hpp"
#include "platform/toml/key_paths.hpp"
#include "plugins/languages/rust/cargo/manifest_facts.hpp"
#include "plugins/languages/rust/cargo/manifest_read.hpp"
#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;

// On real manifests, what the survey reads of the kept statements (the paths
// they name, the facts cargo's answer is judged by) is what it reads of the
// whole manifest (skipped without the Debian crates).
TEST(RustManifestRead, RealManifestsNameWhatTheirKeptStatementsName) {
  const fs::path registry = "/usr/share/cargo/registry";
  std::error_code ec;
  if (!fs::is_directory(registry, ec)) GTEST_SKIP() << registry << " is not there";
  const std::span<const tomlio::KeyPath> all = plugins::rust::cargo::survey_keys();
  std::size_t compared = 0;
  for (fs::recursive_directory_iterator it(registry, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename() != "Cargo.toml" || !it->is_regular_file(ec)) continue;
    const auto text = fileio::read_regular_file(it->path(), fileio::kMaxSourceBytes);
    if (!text.ok() || !*text) continue;
    const auto whole = tomlio::parse(**text);
    if (!whole.ok()) continue;
    const auto keys = tomlio::statements_toward(
                          **text, all, {.most = fileio::kMaxSourceBytes, .headers = true, .root_key = "workspace"})
                          .kept;
    ASSERT_TRUE(keys.ok()) << it->path() << ": " << keys.error().message();
    const auto kept = tomlio::parse(keys->text);
    ASSERT_TRUE(kept.ok()) << it->path() << ": " << kept.error().message() << "\n" << keys->text;
    const auto expected = plugins::rust::cargo::named_paths(*whole);
    const auto got = plugins::rust::cargo::named_paths(*kept);
    ASSERT_EQ(got.size(), expected.size()) << it->path();
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].path, expected[k].path) << it->path();
      EXPECT_EQ(got[k].read, expected[k].read) << it->path();
    }
    EXPECT_TRUE(plugins::rust::cargo::manifest_facts(*kept, keys->has_root_key) ==
                plugins::rust::cargo::manifest_facts(*whole, whole->contains("workspace")))
        << it->path();
    EXPECT_EQ(keys->has_root_key, whole->contains("workspace")) << it->path();
    ++compared;
  }
  EXPECT_GT(compared, 0u);
}

// What ManifestRead gives for each manifest kept: the paths it names, or
// why they are not known.
struct ManifestsSeen {
  std::vector<std::string> named;    // "manifest: path" of each path named
  std::vector<std::string> unknown;  // "manifest: why"
};

ManifestsSeen read_kept(const fs::path& tree, const std::vector<std::string>& kept) {
  ManifestsSeen seen;
  plugins::rust::cargo::ManifestRead read(std::size_t{1} << 20, std::size_t{1} << 20);
  for (const std::string& manifest : kept) read.keep(manifest);
  const fileio::TreeRoot root(tree);
  read.read(
      root,
      [&](const fs::path& manifest, const std::vector<plugins::rust::cargo::NamedPath>& paths) {
        for (const auto& named : paths) seen.named.push_back(manifest.lexically_relative(tree).string() + ": " + named.path);
        return true;
      },
      [&](const fs::path& manifest, const std::string& why) {
        seen.unknown.push_back(manifest.lexically_relative(tree).string() + ": " + why);
      });
  return seen;
}

// A manifest of the tree is read beneath it: one that is a link to another
// manifest of the tree is read, one that is (already) a link to a manifest
// outside is not, and is named as unknown for that.
TEST(RustManifestRead, AManifestIsReadOnlyWhereItLeadsInsideTheTree) {
  const shared_test::TempTree scratch;
  scratch.file("outside/Cargo.toml", "[dependencies]\nmark = { path = \"outside_mark\" }\n");
  scratch.file("tree/Cargo.toml", "[dependencies]\nown = { path = \"own\" }\n");
  scratch.file("tree/b/real.toml", "[dependencies]\nb = { path = \"b_path\" }\n");
  const fs::path tree = scratch.root() / "tree";
  fs::create_directories(tree / "a");
  fs::create_symlink(scratch.root() / "outside/Cargo.toml", tree / "a/Cargo.toml");
  fs::create_symlink("real.toml", tree / "b/Cargo.toml");
  fs::create_directories(tree / "c");
  fs::create_symlink("../../outside/Cargo.toml", tree / "c/Cargo.toml");
  const ManifestsSeen seen = read_kept(
      tree, {(tree / "Cargo.toml").string(), (tree / "a/Cargo.toml").string(), (tree / "b/Cargo.toml").string(),
             (tree / "c/Cargo.toml").string()});
  EXPECT_EQ(seen.named, (std::vector<std::string>{"Cargo.toml: own", "b/Cargo.toml: b_path"}));
  const std::string why = std::string(" cannot be read here (") + std::string(plugins::rust::cargo::kLeadsOutside) + ")";
  ASSERT_EQ(seen.unknown.size(), 2u);
  for (const std::string& unknown : seen.unknown) EXPECT_NE(unknown.find(why), std::string::npos) << unknown;
  EXPECT_TRUE(seen.unknown[0].starts_with("a/Cargo.toml")) << seen.unknown[0];
  EXPECT_TRUE(seen.unknown[1].starts_with("c/Cargo.toml")) << seen.unknown[1];
}

// A second process exchanges the tree's manifest with a link to a manifest
// outside, over and over, while the kept manifest is read again and again:
// no read gives what the outside manifest names. The rounds are bounded and
// nothing is timed; how they ended is printed.
TEST(RustManifestRead, AManifestSwappedForALinkOutIsNeverRead) {
  const shared_test::TempTree scratch;
  scratch.file("outside/Cargo.toml", "[dependencies]\nmark = { path = \"outside_mark\" }\n");
  scratch.file("tree/Cargo.toml", "[dependencies]\nown = { path = \"own\" }\n");
  const fs::path tree = scratch.root() / "tree";
  fs::create_symlink(scratch.root() / "outside/Cargo.toml", tree / "swap");
  const pid_t racer = ::fork();
  ASSERT_GE(racer, 0);
  if (racer == 0) {
    while (true) ::renameat2(AT_FDCWD, (tree / "Cargo.toml").c_str(), AT_FDCWD, (tree / "swap").c_str(), RENAME_EXCHANGE);
  }
  int own = 0;
  int refused = 0;
  int outside = 0;
  constexpr int kRounds = 2000;
  for (int round = 0; round < kRounds; ++round) {
    const ManifestsSeen seen = read_kept(tree, {(tree / "Cargo.toml").string()});
    for (const std::string& named : seen.named) {
      if (named.find("outside_mark") != std::string::npos) {
        ++outside;
      } else {
        ++own;
      }
    }
    refused += static_cast<int>(seen.unknown.size());
  }
  ::kill(racer, SIGKILL);
  ::waitpid(racer, nullptr, 0);
  std::cout << kRounds << " reads: " << own << " of the tree's manifest, " << refused << " refused, " << outside
            << " of the outside one\n";
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(own + refused, kRounds);
}

}  // namespace

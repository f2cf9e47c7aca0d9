#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>
#include <system_error>

#include "platform/file/read.hpp"
#include "platform/toml/document.hpp"
#include "platform/toml/key_paths.hpp"
#include "plugins/languages/rust/cargo/manifest_read.hpp"

namespace {

namespace fs = std::filesystem;

// On real manifests, what the survey reads of the kept statements is what it
// reads of the whole manifest (skipped without the Debian crates).
TEST(RustManifestRead, RealManifestsNameWhatTheirKeptStatementsName) {
  const fs::path registry = "/usr/share/cargo/registry";
  std::error_code ec;
  if (!fs::is_directory(registry, ec)) GTEST_SKIP() << registry << " is not there";
  const std::span<const tomlio::KeyPath> all = plugins::rust::cargo::naming_keys();
  std::size_t compared = 0;
  for (fs::recursive_directory_iterator it(registry, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename() != "Cargo.toml" || !it->is_regular_file(ec)) continue;
    const auto text = fileio::read_regular_file(it->path(), fileio::kMaxSourceBytes);
    if (!text.ok() || !*text) continue;
    const auto whole = tomlio::parse(**text);
    if (!whole.ok()) continue;
    const auto keys =
        tomlio::statements_toward(**text, all, {.most = fileio::kMaxSourceBytes, .root_key = "workspace"}).kept;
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
    EXPECT_EQ(keys->has_root_key, whole->contains("workspace")) << it->path();
    ++compared;
  }
  EXPECT_GT(compared, 0u);
}

}  // namespace

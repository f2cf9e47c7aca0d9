/*
 * Checks that locked_refusal turns cargo's error text, together with the places the run may only
 * read, into the message a run shows, or into nothing. Each case pairs a stderr built from one of
 * two refusal templates with a path put in, the read-only places, and the message expected. A real
 * tree holds one lock file that exists and one folder without one, so whether the message says
 * "missing" or "does not match" rests on what is on disk, not only on cargo's words.
 */
#include "plugins/languages/rust/cargo/locked_refusal.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;
using plugins::rust::cargo::ReadOnlyLock;

// Cargo's refusal when the lock file is absent; "@L@" marks where with_place puts the path, so one
// template serves every place.
constexpr std::string_view kCreateRefused =
    "error: cannot create the lock file @L@ because --locked was passed to prevent this\n";
// Cargo's refusal when the lock file exists but is stale, with the same "@L@" marker.
constexpr std::string_view kUpdateRefused =
    "error: the lock file @L@ needs to be updated but --locked was passed to prevent this\n";

// Replaces only the first "@L@" (3 characters) with the lock's path; a text without the marker
// comes back unchanged.
std::string with_place(std::string_view text, const fs::path& lock) {
  std::string out(text);
  if (const std::size_t at = out.find("@L@"); at != std::string::npos) out.replace(at, 3, lock.string());
  return out;
}

// The refusal is told from what the run sees: which place (the one cargo
// names, else the first whose lock file is missing, else the first), the
// lock file missing or there, why the run may not write it and the ways
// out. Any other failure, or no place only read, tells nothing.
TEST(RustLockedRefusal, SaysWhatTheRunSeesAndTheWaysOut) {
  shared_test::TempTree tree;
  // The expected messages are built from r, this canonical root, so the places passed in and the
  // paths quoted in the messages use the same spelling of the root.
  const fs::path root = fs::canonical(tree.root());
  // Only there/Cargo.lock exists; gone stays an empty folder, so its lock file counts as missing.
  tree.file("there/Cargo.lock", "version = 4\n");
  tree.dir("gone");
  const ReadOnlyLock there{root / "there/Cargo.lock", ReadOnlyLock::Why::above_checkout};
  const ReadOnlyLock gone{root / "gone/Cargo.lock", ReadOnlyLock::Why::outside_tree};
  // Same path as there but kept for its hard links; the count 3 is what the message quotes as "it
  // has 3 hard links".
  const ReadOnlyLock linked{root / "there/Cargo.lock", ReadOnlyLock::Why::hard_links, 3};
  const std::string r = root.string();
  const struct {
    const char* what;
    std::string err;
    std::vector<ReadOnlyLock> places;
    // Empty when locked_refusal should say nothing: another failure, or no read-only place.
    std::optional<std::string> said;
  } cases[] = {
      {"missing, outside the tree", with_place(kCreateRefused, gone.path), {gone},
       "the workspace's lock file " + r + "/gone/Cargo.lock is missing, and cargo would have to create it; this run "
       "may not write it: it lies outside the analysed tree, where the analysis only reads. Create it there (cd " +
           r + "/gone && cargo generate-lockfile), or analyse the workspace from its root, " + r + "/gone"},
      {"stale, above the checkout", with_place(kUpdateRefused, there.path), {there},
       "cargo would have to rewrite the workspace's lock file " + r + "/there/Cargo.lock, which does not match the "
       "workspace's manifests; this run may not write it: it lies above the analysed tree's checkout, where the "
       "analysis only reads. Update it there (cd " + r + "/there && cargo metadata --offline >/dev/null, or any "
       "cargo build there), or analyse the workspace from its root, " + r + "/there"},
      {"stale, hard-linked", with_place(kUpdateRefused, linked.path), {linked},
       "cargo would have to rewrite the workspace's lock file " + r + "/there/Cargo.lock, which does not match the "
       "workspace's manifests; this run may not write it: it has 3 hard links, and written in place, as cargo "
       "writes it, the text would reach the file under its other names too, wherever they lie. Update it there (cd " +
           r + "/there && cargo metadata --offline >/dev/null, or any cargo build there), or give it a name of its "
           "own (cd " + r + "/there && cp Cargo.lock Cargo.lock.own && mv Cargo.lock.own Cargo.lock)"},
      {"cargo's words name the second place", with_place(kUpdateRefused, there.path), {gone, there},
       "cargo would have to rewrite the workspace's lock file " + r + "/there/Cargo.lock, which does not match the "
       "workspace's manifests; this run may not write it: it lies above the analysed tree's checkout, where the "
       "analysis only reads. Update it there (cd " + r + "/there && cargo metadata --offline >/dev/null, or any "
       "cargo build there), or analyse the workspace from its root, " + r + "/there"},
      {"cargo's words name none: the missing one", with_place(kCreateRefused, "/elsewhere"), {there, gone},
       "the workspace's lock file " + r + "/gone/Cargo.lock is missing, and cargo would have to create it; this run "
       "may not write it: it lies outside the analysed tree, where the analysis only reads. Create it there (cd " +
           r + "/gone && cargo generate-lockfile), or analyse the workspace from its root, " + r + "/gone"},
      {"another failure", "error: failed to parse manifest\n", {gone}, std::nullopt},
      {"no place only read", with_place(kCreateRefused, gone.path), {}, std::nullopt},
  };
  // In the "name none" case the stderr names /elsewhere, which matches neither place, so gone is
  // chosen as the first whose lock file is missing even though there comes before it.
  for (const auto& c : cases) {
    EXPECT_EQ(plugins::rust::cargo::locked_refusal(c.err, c.places), c.said) << c.what;
  }
}

}  // namespace

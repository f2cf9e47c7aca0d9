// Which of the places where cargo may write the workspace's lock file
// (lock_file.hpp) are the analysed tree's to lock and keep, and which cargo
// may only read.
//
// A run locks the folder of each place while cargo runs (lock_turn.hpp) and
// puts its lock file back afterwards (lock_keep.hpp): a lock file that the
// user's own cargo updated there meanwhile is turned back to the bytes it
// had, one the user made is removed, and a run on another tree that names
// the same folder waits. That is the analysis's to do only where the lock
// file is the tree's:
//
// - in the analysed tree, links followed;
// - in a folder above it that cargo finds by itself looking for the
//   workspace's root (the manifest's own folder or one above it), within the
//   same checkout: one crate of a workspace analysed.
//
// The checkout is the git work tree that holds the analysed folder, the one
// git works in for it (gitio::work_tree_of: a `.git` git passes over, such
// as a stray folder holding only HEAD, bounds nothing). A submodule is a
// checkout of its own here, so the superproject's lock is only read: this
// is the narrower reading, where a wider one would let the run rewrite a
// file outside the tree (cli/config/tree_files.hpp reads it wider, for the
// configuration files a tree may steer, where wider is the stricter:
// gitio::outermost_checkout). Outside any git work tree no bound of a
// checkout is known, and every folder above the analysed one counts as
// within it: cargo takes a root it finds there only when that root claims
// the analysed package for a member (else it stops and writes nothing), and
// nothing above the analysed folder is the tree's to choose.
//
// Every other place is left alone: a workspace root the manifest names
// (`package.workspace`) that leads outside the tree, by an absolute path,
// through `..` or through a link; and a folder above the checkout that may
// hold the workspace's root (its `Cargo.toml` has a key of `workspace`, or
// cannot be read: cargo passes over any other). So is a place of the tree's
// whose lock file has other hard links: cargo rewrites the file in place,
// and so would putting it back, so that its other names, wherever they lie,
// would hold cargo's text while it runs (and after, should the run be
// killed), and the file's change time would move. Nothing is locked there,
// its lock file is neither kept nor put back, and cargo runs with
// `--locked`, so that it writes nothing: where the lock file would change
// or be made, cargo refuses, and the run says why it may not write it
// (locked_refusal.hpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace plugins::rust::cargo {

// A place where cargo may only read the lock file, and why.
struct ReadOnlyLock {
  enum class Why : unsigned char {
    outside_tree,    // the manifest names a root outside the analysed tree
    above_checkout,  // a root above the analysed tree's checkout
    hard_links,      // the tree's lock file, with other hard links
  };
  std::filesystem::path path;
  Why why = Why::outside_tree;
  std::uint64_t links = 0;  // the lock file's links, for `hard_links`
};

struct LockPlaces {
  std::vector<std::filesystem::path> kept;  // locked, kept and put back
  std::vector<ReadOnlyLock> read_only;      // cargo runs with `--locked`
};

// The places of `manifest` (lock_file_places) for the analysed tree `tree`
// (absolute, canonical), in their order.
LockPlaces lock_places(const std::filesystem::path& manifest, const std::filesystem::path& tree);

}  // namespace plugins::rust::cargo

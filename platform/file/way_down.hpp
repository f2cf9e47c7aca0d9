// A way down a tree from one open folder, a folder a step, each opened from
// the one above it by its name with no symbolic link followed: what a walk
// holds to reach the entries of the folder it is in, at any depth, in time
// that grows with the steps taken alone (a path opened from the top each
// time costs its whole length, so a tree thousands of folders deep would
// cost the square of its depth).
//
// Every folder of the way down to kHeldDepth is held open; deeper, one in
// kHeldEvery, one in 16 times as many past 16,384 folders and one in 256
// times as many past 262,144, and the deepest, so that a way of any depth
// holds fewer descriptors than the system gives a process by default
// (1,024): some 600 at 100,000 folders, 800 at a million. A folder not held that the
// way comes back up to is reached again name by name from the nearest one
// above it that is held, no link followed (one swapped for a link meanwhile
// is not reached), and the last kHeldEvery it passes are held until the way
// goes up past them, so that a way that comes back up a folder at a time
// costs about one step a folder.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file/descriptor.hpp"

namespace fileio {

class WayDown {
 public:
  static constexpr std::size_t kHeldDepth = 256;
  static constexpr std::size_t kHeldEvery = 64;

  // The way starts at `top` (level 0), which it owns.
  explicit WayDown(Descriptor top);

  // How many folders below the top the way goes.
  std::size_t depth() const { return ends_.size(); }

  // The length of the way's path below the top, its names joined by "/"
  // with a "/" after the last (0 at the top): where the names of a folder
  // that shares all the way's levels (common_levels) go on past it.
  std::size_t length() const { return names_.size(); }

  // Goes down into the folder `name` (one name, no "/") of the deepest
  // folder, opened with `flags` (O_DIRECTORY, O_NOFOLLOW and O_CLOEXEC
  // added). False, with errno set and the way unchanged, when it cannot be
  // (ENOTDIR: no folder, a link among them; ENOENT: gone).
  bool down(std::string_view name, int flags);

  // Goes back up to the folder `depth` folders below the top (no further
  // than the top; nothing where the way is no deeper).
  void up_to(std::size_t depth);

  // The deepest folder of the way, reached again when it is not held; -1,
  // with errno set, when it cannot be.
  int folder();

  // The folder `level` folders below the top (at most depth()) where the
  // way holds it open, the way left as it is; -1 where it is not held.
  int held(std::size_t level) const { return held_[level].get(); }
  // The length of the path below the top of the folder at `level` (at most
  // depth()), as length() gives the deepest one's.
  std::size_t length_at(std::size_t level) const { return level == 0 ? 0 : ends_[level - 1]; }

  // How many folders of the way, from the top down, `folder` (below the
  // top, names joined by "/"; "" for the top) names first: where a way to
  // it parts from this one.
  std::size_t common_levels(std::string_view folder) const;

  // Takes the way to `folder` (below the top, names joined by "/"): back up
  // to where it parts from this one, then down name by name, each folder
  // opened with `flags`, calling `reached(end)` at each folder it goes down
  // into, `end` the length of that folder's path in `folder`. Returns the
  // levels it kept of the way before; it stops at a folder it cannot go
  // down into (the way then ends above it).
  template <class Reached>
  std::size_t follow(std::string_view folder, int flags, Reached&& reached) {
    const std::size_t levels = common_levels(folder);
    up_to(levels);
    std::size_t at = 0;  // where the next name of `folder` starts
    for (std::size_t level = 0; level < levels; ++level) {
      const std::size_t slash = folder.find('/', at);
      at = slash == std::string_view::npos ? folder.size() : slash + 1;
    }
    while (at < folder.size()) {
      const std::size_t slash = folder.find('/', at);
      const std::size_t end = slash == std::string_view::npos ? folder.size() : slash;
      if (!down(folder.substr(at, end - at), flags)) break;
      reached(end);
      at = end + 1;
    }
    return levels;
  }

 private:
  // Whether the folder at `level` stays open while the way goes deeper.
  static bool held_at(std::size_t level) {
    if (level < kHeldDepth) return true;
    if (level < (std::size_t{1} << 14)) return level % kHeldEvery == 0;
    if (level < (std::size_t{1} << 18)) return level % (kHeldEvery << 4) == 0;
    return level % (kHeldEvery << 8) == 0;
  }

  std::vector<Descriptor> held_;  // by level, the top's first: open, or -1
  std::string names_;             // the names of the way below the top, each with a "/" after it
  std::vector<std::size_t> ends_;  // where each level's name ends in names_ (past its "/"), the top's not kept
};

}  // namespace fileio

// Runs on one workspace take turns at its lock files, from the keep of them
// (lock_keep.hpp) to their putting back.
//
// Two runs on one checkout (`report` and `check` side by side, an editor's
// and a terminal's, or `make -j`) would otherwise race on a lock file that
// cargo rewrites: a run that starts while the other's cargo has rewritten
// it keeps that rewrite as the lock file as it was, and puts it back after
// the other run has put back the original. So before it keeps the lock
// files, a run takes its turn: it holds an exclusive advisory lock (flock)
// on each folder where cargo may write the workspace's lock file, waiting
// while another process holds one, until they are put back (or the process
// has ended: the kernel lets go of the lock then). The folder itself is
// locked, not a file in it: nothing is written, into the tree or anywhere
// else, a tree that is read-only is locked all the same, and every path to
// the folder (through a link, a bind mount) names the same lock. The lock
// file is not the one locked: cargo locks it itself while it writes it, and
// would wait for the run that started it. The folders are locked in the
// order of their device and inode numbers, each once, so that runs whose
// folders overlap (a member's run and its workspace's) never wait for each
// other in a circle. A folder that cannot be opened or locked (a file
// system without such locks) is passed over.
//
// A run holds its turn while its cargo runs, twice at most, each time
// within cargo's time limit: the wait is bounded by kTurnWait, past which
// the run fails with an error that names the folder.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

#include "platform/error/error.hpp"
#include "platform/file/descriptor.hpp"
#include "plugins/languages/rust/cargo/run.hpp"

namespace plugins::rust::cargo {

inline constexpr std::chrono::milliseconds kTurnWait = 2 * kCargoLimits.time + std::chrono::seconds(10);

class LockTurn {
 public:
  // Takes the turn at the lock files of `places` (lock_file_places),
  // waiting `wait` at most; `waiting` is told once, of the folder, when
  // another process holds one. The error names that folder: "the folder F
  // is held by another process for more than 250 s (…)".
  static error::Result<LockTurn> take(std::span<const std::filesystem::path> places,
                                      std::chrono::milliseconds wait,
                                      const std::function<void(const std::filesystem::path&)>& waiting);

 private:
  LockTurn() = default;
  std::vector<fileio::Descriptor> held_;
};

}  // namespace plugins::rust::cargo

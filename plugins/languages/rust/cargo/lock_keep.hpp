// The tree's lock files, kept as they were across a run of cargo.
//
// `cargo metadata` rewrites a lock file it finds stale (it prunes the
// entries the workspace does not need: an appended `[[package]]` goes, a
// lock of unused entries shrinks to a few lines) and writes one where the
// workspace has none. An analysis changes nothing of the tree it reads. So
// before cargo runs, each place it may write the workspace's lock file
// (lock_file.hpp) is looked at: cargo is run with `--locked` where a lock
// file is there, so that it leaves it alone or refuses; where it refuses
// (the lock needs an update), it runs again without, and the lock file's
// bytes, mode and times are put back afterwards. A lock file cargo made
// where there was none is removed once it is done. A lock file larger than
// kMaxKeptLockBytes is not held: cargo runs with `--locked` alone there.
//
// Should the process end by a signal meanwhile (one that ends it and can be
// caught, interrupt.hpp), the same is done before it ends, once cargo's
// group has ended: what is to be put back is prepared before cargo starts,
// so that the handler only writes what is held already. Runs on one
// workspace take turns (lock_turn.hpp), so that none keeps another's
// rewrite as the lock file as it was.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/interrupt/interrupt.hpp"

namespace plugins::rust::cargo {

inline constexpr std::size_t kMaxKeptLockBytes = std::size_t{256} << 20;

class KeptLocks {
 public:
  // Looks at the lock files of `places` (lock_file_places), which cargo may
  // write, and has them put back should a signal end the process.
  explicit KeptLocks(std::span<const std::filesystem::path> places);
  KeptLocks(const KeptLocks&) = delete;
  KeptLocks& operator=(const KeptLocks&) = delete;

  // Whether a lock file is there: cargo runs with `--locked` then.
  bool any() const { return any_; }
  // Whether each one there is held, so that cargo may run without
  // `--locked` and the lock files be put back.
  bool all_held() const { return all_held_; }

  // Puts back each lock file cargo changed, and removes each one it made:
  // a warning line for each that could not be ("⚠ rust: the lock file L
  // could not be put back as it was (…)").
  std::vector<std::string> put_back() const;

 private:
  struct Kept {
    std::filesystem::path path;
    std::string bytes;
    struct stat st {};
    bool existed = false;
  };
  std::vector<Kept> kept_;
  // What the signal handler puts back, pointing into `kept_`.
  std::vector<interrupt::KeptFile> undo_;
  bool any_ = false;
  bool all_held_ = true;
  interrupt::Watch watch_;  // made last, gone first
};

// Whether what cargo said is its refusal to update a lock file under
// `--locked`.
bool refused_under_locked(std::string_view err);

}  // namespace plugins::rust::cargo

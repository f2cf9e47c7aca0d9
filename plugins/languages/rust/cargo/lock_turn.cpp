/*
 * Takes exclusive flock locks on the folders of the given lock-file places and keeps their
 * descriptors in the returned LockTurn. Each folder is opened and fstat'ed first, and one that
 * cannot be is skipped. Folders are then ordered by device and inode, and one folder reached by
 * two paths is kept once. A lock held elsewhere is tried again every kTurnPoll until one shared
 * deadline passes. The caller's callback hears only of the first wait.
 */
#include "plugins/languages/rust/cargo/lock_turn.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <tuple>

#include "platform/process/process.hpp"
#include "platform/text/escape.hpp"

namespace plugins::rust::cargo {
namespace {

namespace fs = std::filesystem;

// A folder where cargo may write a lock file, opened.
struct LockFolder {
  fs::path path;
  fileio::Descriptor fd;
  dev_t device = 0;
  ino_t inode = 0;
};

// How long a run that waits for its turn sleeps between two tries.
constexpr std::chrono::milliseconds kTurnPoll{20};

}  // namespace

error::Result<LockTurn> LockTurn::take(std::span<const fs::path> places, std::chrono::milliseconds wait,
                                       const std::function<void(const fs::path&)>& waiting) {
  std::vector<LockFolder> folders;
  for (const fs::path& place : places) {
    fs::path folder = place.parent_path();
    // A bare file name has an empty parent, which stands for the current folder.
    if (folder.empty()) folder = ".";
    fileio::Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) continue;
    folders.push_back(LockFolder{std::move(folder), std::move(fd), st.st_dev, st.st_ino});
  }
  const auto key = [](const LockFolder& f) { return std::tie(f.device, f.inode); };
  // Every run locks in the same (device, inode) order, so runs whose folder sets overlap cannot
  // wait on each other in a circle. unique then drops a folder reached twice.
  std::sort(folders.begin(), folders.end(), [&](const LockFolder& a, const LockFolder& b) { return key(a) < key(b); });
  folders.erase(std::unique(folders.begin(), folders.end(),
                            [&](const LockFolder& a, const LockFolder& b) { return key(a) == key(b); }),
                folders.end());
  // One deadline covers all the folders together, not each one.
  const auto end = std::chrono::steady_clock::now() + wait;
  bool told = false;
  LockTurn turn;
  for (LockFolder& folder : folders) {
    while (::flock(folder.fd.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      // Any other error ends the tries for this folder, which is passed over without its lock.
      if (errno != EWOULDBLOCK) break;
      if (std::chrono::steady_clock::now() >= end) {
        return error::Error("the folder " + text::shown_path(folder.path) + " is held by another process for more than " +
                            process::time_limit_text(wait) +
                            " (any process may hold it: a run of vorlix on the same workspace holds it while its "
                            "cargo may rewrite the lock file)");
      }
      // `told` makes sure the callback fires once per take, not once per folder or per poll.
      if (!told) waiting(folder.path);
      told = true;
      std::this_thread::sleep_for(kTurnPoll);
    }
    turn.held_.push_back(std::move(folder.fd));
  }
  return turn;
}

}  // namespace plugins::rust::cargo

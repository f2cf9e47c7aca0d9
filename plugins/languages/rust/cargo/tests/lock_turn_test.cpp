#include "plugins/languages/rust/cargo/lock_turn.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/file/descriptor.hpp"
#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;
using plugins::rust::cargo::LockTurn;

// Another process's hold on a folder: a descriptor of its own, which
// conflicts with this process's other descriptors as another process's would.
fileio::Descriptor held_elsewhere(const fs::path& folder) {
  fileio::Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  EXPECT_EQ(::flock(fd.get(), LOCK_EX | LOCK_NB), 0) << folder;
  return fd;
}

// Whether another descriptor could lock the folder now.
bool free_to_lock(const fs::path& folder) {
  const fileio::Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
}

// A member's run and its workspace's share the workspace's folder: while
// another holds it, the turn waits, tells so once, and fails past its wait
// with an error that names the folder, holding nothing afterwards; once the
// other lets go (also while it waits), it holds every folder until it ends.
TEST(RustLockTurn, WaitsForAFolderAnotherHolds) {
  shared_test::TempTree tree;
  tree.file("ws/m/Cargo.toml");
  const fs::path ws = tree.root() / "ws";
  const fs::path member = ws / "m";
  const std::vector<fs::path> places = {member / "Cargo.lock", ws / "Cargo.lock"};
  std::vector<fs::path> told;
  const auto waiting = [&](const fs::path& folder) { told.push_back(folder); };
  {
    const fileio::Descriptor other = held_elsewhere(ws);
    const auto refused = LockTurn::take(places, std::chrono::milliseconds(100), waiting);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message(),
              "the folder " + ws.string() +
                  " is held by another process for more than 100 ms (any process may hold it: a run of vorlix on "
                  "the same workspace holds it while its cargo may rewrite the lock file)");
    EXPECT_EQ(told, std::vector<fs::path>{ws});
    EXPECT_TRUE(free_to_lock(member));
  }
  told.clear();
  fileio::Descriptor other = held_elsewhere(ws);
  std::thread lets_go([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    other = fileio::Descriptor(-1);
  });
  {
    const auto turn = LockTurn::take(places, std::chrono::seconds(30), waiting);
    lets_go.join();
    ASSERT_TRUE(turn.ok()) << turn.error().message();
    EXPECT_EQ(told, std::vector<fs::path>{ws});
    EXPECT_FALSE(free_to_lock(ws));
    EXPECT_FALSE(free_to_lock(member));
  }
  EXPECT_TRUE(free_to_lock(ws));
  EXPECT_TRUE(free_to_lock(member));
}

// Places whose folder is one, by another path (a link to it, "..", the
// current folder for a bare name), are locked once, so that the turn never
// waits for itself; a folder that is not there is passed over.
TEST(RustLockTurn, LocksEachFolderOnce) {
  shared_test::TempTree tree;
  tree.file("ws/Cargo.toml");
  const fs::path ws = tree.root() / "ws";
  fs::create_directory_symlink(ws, tree.root() / "link");
  const fs::path before = fs::current_path();
  fs::current_path(ws);
  const std::vector<fs::path> places = {ws / "Cargo.lock", tree.root() / "link/Cargo.lock", "Cargo.lock",
                                        ws / "../ws/Cargo.lock", tree.root() / "gone/Cargo.lock"};
  bool told = false;
  {
    const auto turn = LockTurn::take(places, std::chrono::milliseconds(0), [&](const fs::path&) { told = true; });
    EXPECT_TRUE(turn.ok()) << turn.error().message();
    EXPECT_FALSE(told);
    EXPECT_FALSE(free_to_lock(ws));
  }
  fs::current_path(before);
  EXPECT_TRUE(free_to_lock(ws));
}

}  // namespace

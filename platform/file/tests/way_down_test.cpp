#include "platform/file/way_down.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class WayDownTree : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::canonical(fs::temp_directory_path()) / ("vorlix-way-down-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "top");
    fs::create_directories(dir_ / "outside" / "x");
  }
  // rm takes a tree of any depth down (the library's removal holds a
  // descriptor for each folder of the way).
  void TearDown() override { EXPECT_EQ(std::system(("rm -rf '" + dir_.string() + "'").c_str()), 0); }

  fileio::WayDown way() const {
    return fileio::WayDown(fileio::Descriptor(::open((dir_ / "top").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)));
  }

  fs::path dir_;
};

// Makes `levels` folders named "d" below `top`, each from the one above
// (the path passes what one call takes), with a file "mark" in the deepest.
void make_chain(const fs::path& top, size_t levels) {
  int at = ::open(top.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  for (size_t i = 0; i < levels; ++i) {
    ASSERT_EQ(::mkdirat(at, "d", 0755), 0);
    const int below = ::openat(at, "d", O_PATH | O_DIRECTORY | O_CLOEXEC);
    ::close(at);
    at = below;
  }
  const int mark = ::openat(at, "mark", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(mark, 0);
  ::close(mark);
  ::close(at);
}

bool holds(int folder, const char* name) {
  struct stat st {};
  return ::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Down a way far deeper than the folders it holds open, back up to a folder
// it let go, and down again: each folder is the one the names lead to.
TEST_F(WayDownTree, ReachesEveryLevelOfADeepWayAgain) {
  constexpr size_t kLevels = 3000;  // 6,000 bytes of path below the top
  make_chain(dir_ / "top", kLevels);
  fileio::WayDown way = this->way();
  for (size_t i = 0; i < kLevels; ++i) ASSERT_TRUE(way.down("d", O_RDONLY)) << i;
  EXPECT_EQ(way.depth(), kLevels);
  EXPECT_TRUE(holds(way.folder(), "mark"));
  // Up to folders held and not held, each reached again by its names.
  for (const size_t level : {size_t{2999}, size_t{1000}, size_t{300}, size_t{256}, size_t{255}, size_t{1}}) {
    way.up_to(level);
    ASSERT_EQ(way.depth(), level);
    ASSERT_GE(way.folder(), 0) << level;
    EXPECT_TRUE(holds(way.folder(), "d")) << level;
    EXPECT_FALSE(holds(way.folder(), "mark")) << level;
  }
  while (way.depth() < kLevels) ASSERT_TRUE(way.down("d", O_PATH));
  EXPECT_TRUE(holds(way.folder(), "mark"));
  way.up_to(0);
  EXPECT_TRUE(holds(way.folder(), "d"));
  EXPECT_FALSE(holds(way.folder(), "mark"));
}

// The descriptors open in this process.
size_t open_descriptors() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// A way 40,000 folders deep holds fewer descriptors than a process is given
// by default (1,024), with room to spare for the rest of the program.
TEST_F(WayDownTree, HoldsABoundedNumberOfFoldersOpen) {
  constexpr size_t kLevels = 40'000;
  make_chain(dir_ / "top", kLevels);
  const size_t before = open_descriptors();
  fileio::WayDown way = this->way();
  for (size_t i = 0; i < kLevels; ++i) ASSERT_TRUE(way.down("d", O_RDONLY)) << i;
  EXPECT_TRUE(holds(way.folder(), "mark"));
  EXPECT_LT(open_descriptors() - before, 600u);
}

// Back up a way 3,000 folders deep a folder at a time, as the files of a
// nest are read deepest first: each folder is the one its names lead to,
// and those reached again on the way up are held within a bound (the
// folders held going down, some 300, and kHeldEvery more).
TEST_F(WayDownTree, ComesBackUpADeepWayAFolderAtATime) {
  constexpr size_t kLevels = 3'000;
  make_chain(dir_ / "top", kLevels);
  const size_t before = open_descriptors();
  fileio::WayDown way = this->way();
  for (size_t i = 0; i < kLevels; ++i) ASSERT_TRUE(way.down("d", O_PATH)) << i;
  size_t most = 0;
  for (size_t level = kLevels; level-- > 0;) {
    way.up_to(level);
    ASSERT_GE(way.folder(), 0) << level;
    ASSERT_TRUE(holds(way.folder(), "d")) << level;
    ASSERT_FALSE(holds(way.folder(), "mark")) << level;
    if (level % 97 == 0) most = std::max(most, open_descriptors() - before);
  }
  EXPECT_LT(most, 300u + fileio::WayDown::kHeldEvery + 10);
}

// A link is never gone through: not as a step down, nor when a folder let
// go is reached again after one on its way was swapped for a link.
TEST_F(WayDownTree, GoesThroughNoLink) {
  fs::create_directories(dir_ / "top" / "a" / "x");
  fs::create_symlink(dir_ / "outside", dir_ / "top" / "link");
  fileio::WayDown way = this->way();
  EXPECT_FALSE(way.down("link", O_PATH));
  EXPECT_TRUE(errno == ELOOP || errno == ENOTDIR) << errno;
  EXPECT_FALSE(way.down("missing", O_PATH));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(way.depth(), 0u);

  make_chain(dir_ / "top" / "a" / "x", 300);
  ASSERT_TRUE(way.down("a", O_PATH));
  ASSERT_TRUE(way.down("x", O_PATH));
  for (size_t i = 0; i < 300; ++i) ASSERT_TRUE(way.down("d", O_PATH));
  // The folder at level 280 is let go (past 256 and not one in 64); the
  // folder "d" of level 270 is then swapped for a link to elsewhere.
  std::string at_270 = (dir_ / "top" / "a" / "x").string();
  for (size_t i = 2; i < 270; ++i) at_270 += "/d";
  fs::rename(at_270, dir_ / "moved");
  fs::create_symlink(dir_ / "moved", at_270);
  way.up_to(280);
  EXPECT_LT(way.folder(), 0);
  EXPECT_TRUE(errno == ELOOP || errno == ENOTDIR) << errno;
}

// Where a folder's way parts from the way held, by whole names.
TEST_F(WayDownTree, CountsTheLevelsAFolderShares) {
  fs::create_directories(dir_ / "top" / "ab" / "c");
  fileio::WayDown way = this->way();
  ASSERT_TRUE(way.down("ab", O_PATH));
  ASSERT_TRUE(way.down("c", O_PATH));
  const struct {
    const char* folder;
    size_t levels;
  } cases[] = {{"", 0}, {"ab", 1}, {"ab/c", 2}, {"ab/c/d", 2}, {"ab/cd", 1}, {"a", 0}, {"abc", 0}, {"x/c", 0}};
  for (const auto& c : cases) EXPECT_EQ(way.common_levels(c.folder), c.levels) << c.folder;
}

}  // namespace

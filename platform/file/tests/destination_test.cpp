/*
 * Tests how entries and destinations are judged in a per-process scratch folder holding a file, a
 * folder, a FIFO, a hard link and links that lead to a file, a folder, /dev/null, nowhere and
 * themselves. Each entry's kind is checked both with and without following its links. Then the
 * tests check where relative paths lead or why they lead nowhere, and which pairs of differently
 * written paths count as one file.
 */
#include "platform/file/destination.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A folder with one entry of every kind a destination may meet.
class Destinations : public ::testing::Test {
 protected:
  void SetUp() override {
    top_ = fs::temp_directory_path() / ("vorlix-destination-" + std::to_string(::getpid()));
    fs::remove_all(top_);
    fs::create_directories(top_ / "dir");
    // Made canonical after creation so that top_ holds no link; the expected paths below are then
    // link-free like the ones destination gives.
    top_ = fs::canonical(top_);
    std::ofstream(top_ / "file") << "x\n";
    fs::create_symlink("file", top_ / "to-file");
    fs::create_symlink("dir", top_ / "to-dir");
    fs::create_symlink("/dev/null", top_ / "to-null");
    fs::create_symlink("missing", top_ / "dangling");
    // A link naming itself, so following it never ends; with its link followed it counts as none.
    fs::create_symlink("loop", top_ / "loop");
    // Shares the file's inode, so same_file must match "file" and "hard" without any link between
    // them.
    fs::create_hard_link(top_ / "file", top_ / "hard");
    ASSERT_EQ(::mkfifo((top_ / "fifo").c_str(), 0600), 0);
  }
  void TearDown() override { fs::remove_all(top_); }

  fs::path top_;
};

TEST_F(Destinations, EachEntryIsKnownForWhatItIsWithAndWithoutItsLinks) {
  using K = fileio::EntryKind;
  const struct {
    std::string path;
    K itself;
    K followed;
  } cases[] = {
      {"file", K::regular, K::regular},
      {"dir", K::directory, K::directory},
      {"to-file", K::link, K::regular},
      {"to-dir", K::link, K::directory},
      {"to-null", K::link, K::null_device},
      {"dangling", K::link, K::none},
      {"loop", K::link, K::none},
      {"fifo", K::other, K::other},
      {"missing", K::none, K::none},
      {std::string("file\0x", 6), K::none, K::none},  // not "file"
      {"", K::none, K::none},
  };
  for (const auto& c : cases) {
    // The empty case keeps an empty path, because top_ / "" would name top_ itself, a folder.
    const fs::path path = c.path.empty() ? fs::path() : top_ / c.path;
    EXPECT_EQ(fileio::entry_at(path, fileio::Follow::no).kind, c.itself) << c.path;
    EXPECT_EQ(fileio::entry_at(path, fileio::Follow::yes).kind, c.followed) << c.path;
  }
  // Of the devices, only /dev/null is told apart; /dev/zero is just other.
  EXPECT_EQ(fileio::entry_at("/dev/null", fileio::Follow::no).kind, K::null_device);
  EXPECT_EQ(fileio::entry_at("/dev/zero", fileio::Follow::no).kind, K::other);
}

TEST_F(Destinations, WhereAPathLeadsAndWhyItLeadsNowhere) {
  const fileio::Destination linked = fileio::destination("to-file", top_);
  ASSERT_TRUE(linked.leads_to);
  EXPECT_EQ(*linked.leads_to, top_ / "file");
  EXPECT_FALSE(linked.nowhere);
  EXPECT_EQ(linked.itself.kind, fileio::EntryKind::link);
  EXPECT_EQ(linked.target.kind, fileio::EntryKind::regular);

  // "new" is missing, so its ".." is taken lexically and the path leads to top_/r.json, where
  // nothing exists yet.
  const fileio::Destination fresh = fileio::destination("new/../r.json", top_);
  ASSERT_TRUE(fresh.leads_to);
  EXPECT_EQ(*fresh.leads_to, top_ / "r.json");
  EXPECT_FALSE(fresh.target.exists());

  const fileio::Destination looping = fileio::destination("loop/r.json", top_);
  EXPECT_FALSE(looping.leads_to);
  EXPECT_EQ(looping.nowhere, fileio::Nowhere::loop);

  // A NUL is named as such, whatever the part before it names.
  const fileio::Destination nul = fileio::destination(std::string("file\0/../x", 10), top_);
  EXPECT_FALSE(nul.leads_to);
  EXPECT_EQ(nul.nowhere, fileio::Nowhere::nul);
  EXPECT_FALSE(nul.itself.exists());
}

TEST_F(Destinations, TwoPathsAreOneFileHoweverTheyAreWritten) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"file", "./dir/../file", true},
      {"file", "to-file", true},       // a link to it
      {"file", "hard", true},          // a second hard link
      {"to-dir/new", "dir/new", true},  // a folder link on the way, nothing there yet
      {"loop/a", "loop/a", true},       // nowhere, but written alike
      {"loop/a", "loop/b", false},
      {"file", "dir/file", false},
      {"new.json", "new.html", false},
      {"to-null", "/dev/null", true},
  };
  // Both sides are resolved from top_, so a relative path and an absolute one can still count as
  // one file.
  for (const auto& c : cases) {
    EXPECT_EQ(fileio::same_file(fileio::destination(c.a, top_), fileio::destination(c.b, top_)), c.same)
        << c.a << " / " << c.b;
  }
}

}  // namespace

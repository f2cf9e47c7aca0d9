#include "platform/file/placement.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A base folder beside a folder "away", with a folder, a file and links.
class Placements : public ::testing::Test {
 protected:
  void SetUp() override {
    top_ = fs::temp_directory_path() / ("vorlix-placement-" + std::to_string(::getpid()));
    fs::remove_all(top_);
    fs::create_directories(top_ / "base/out");
    fs::create_directories(top_ / "away");
    top_ = fs::canonical(top_);
    base_ = top_ / "base";
    std::ofstream(base_ / "file") << "x\n";
    fs::create_symlink("../away", base_ / "to-away");
    fs::create_symlink("gone/deeper", base_ / "dangling");
    fs::create_symlink("loop", base_ / "loop");
  }
  void TearDown() override { fs::remove_all(top_); }

  fs::path top_;
  fs::path base_;
};

// The folder that is to hold the file, held open, the names still to make
// below it, and why none can be made where a file or a link that leads
// nowhere stands in the way.
TEST_F(Placements, HoldTheFolderAndTheNamesToMake) {
  const struct {
    fs::path path;
    const char* folder;  // relative to top_; nothing: the way stopped
    std::vector<std::string> missing;
    int blocked;
    const char* name;
  } cases[] = {
      {"out/r.json", "base/out", {}, 0, "r.json"},
      {"r.json", "base", {}, 0, "r.json"},
      {"new/deeper/r.json", "base", {"new", "deeper"}, 0, "r.json"},
      {"to-away/sub/r.json", "away", {"sub"}, 0, "r.json"},
      {"new/../out/r.json", "base/out", {}, 0, "r.json"},
      {"file/r.json", "base", {"file"}, ENOTDIR, "r.json"},
      {"dangling/r.json", "base", {"gone", "deeper"}, EEXIST, "r.json"},
      {top_ / "away/r.json", "away", {}, 0, "r.json"},
      {"loop/r.json", nullptr, {}, 0, "r.json"},
  };
  for (const auto& c : cases) {
    const fileio::Placement p = fileio::place(c.path, base_);
    EXPECT_EQ(p.name, c.name) << c.path;
    EXPECT_FALSE(p.names_folder) << c.path;
    if (c.folder == nullptr) {
      EXPECT_EQ(p.way.folder.get(), -1) << c.path;
      EXPECT_EQ(p.destination.nowhere, fileio::Nowhere::loop) << c.path;
      continue;
    }
    ASSERT_GE(p.way.folder.get(), 0) << c.path;
    EXPECT_EQ(p.way.folder_path, top_ / c.folder) << c.path;
    struct stat held {};
    struct stat named {};
    ASSERT_EQ(::fstat(p.way.folder.get(), &held), 0);
    ASSERT_EQ(::stat((top_ / c.folder).c_str(), &named), 0);
    EXPECT_EQ(held.st_ino, named.st_ino) << c.path;
    EXPECT_EQ(p.way.missing, c.missing) << c.path;
    EXPECT_EQ(p.way.blocked, c.blocked) << c.path;
  }
  for (const char* folder : {"out/", ".", "out/..", "/"}) {
    const fileio::Placement p = fileio::place(folder, base_);
    EXPECT_TRUE(p.names_folder) << folder;
    EXPECT_EQ(p.destination.itself.kind, fileio::EntryKind::directory) << folder;
  }
}

// What is made relative to the held folder lands there, whatever stands at
// its path by then: a folder of the way swapped for a link to another
// place takes nothing there.
TEST_F(Placements, WhatIsMadeLandsInTheFolderJudged) {
  const fileio::Placement p = fileio::place("out/r.json", base_);
  ASSERT_EQ(p.destination.leads_to, std::optional<fs::path>(base_ / "out/r.json"));
  fs::rename(base_ / "out", base_ / "out.before");
  fs::create_directory_symlink(top_ / "away", base_ / "out");
  const int made = ::openat(p.way.folder.get(), p.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(made, 0);
  ::close(made);
  EXPECT_TRUE(fs::exists(base_ / "out.before/r.json"));
  EXPECT_TRUE(fs::is_empty(top_ / "away"));
}

// A name longer than the file system of its folder takes is told before
// anything is made; one of exactly that length fits.
TEST_F(Placements, NamesTooLongForTheFileSystem) {
  const fileio::Placement fits = fileio::place(std::string(255, 'n'), base_);
  EXPECT_EQ(fits.name_max, 255);
  EXPECT_FALSE(fits.name_too_long());
  const std::string long_folder(256, 'f');
  const fileio::Placement folder = fileio::place(long_folder + "/r.json", base_);
  ASSERT_TRUE(folder.name_too_long());
  EXPECT_EQ(*folder.name_too_long(), long_folder);
  EXPECT_TRUE(fileio::place(std::string(256, 'n'), base_).name_too_long());
  EXPECT_TRUE(fileio::path_too_long(std::string(PATH_MAX, 'a')));
  EXPECT_FALSE(fileio::path_too_long(std::string(PATH_MAX - 1, 'a')));
}

}  // namespace

#include "cli/config/tree_files.hpp"

#include <unistd.h>

#include <fstream>
#include <string_view>

#include <gtest/gtest.h>

namespace cli::config {
namespace {

namespace fs = std::filesystem;

TEST(TreeFiles, OnlyEntriesThatLeadInsideTheTreeAreRead) {
  const fs::path root = fs::canonical(fs::temp_directory_path()) / ("vorlix-tree-files-" + std::to_string(::getpid()));
  fs::remove_all(root);
  const fs::path tree = root / "tree";
  fs::create_directories(tree / "sub");
  std::ofstream(tree / "sub/real.toml") << "version = \"5.0\"\n";
  std::ofstream(root / "outside.toml") << "version = \"5.0\"\n";
  const struct {
    const char* name;
    const char* link;  // empty: a regular file
    TreeFile judged;
  } rows[] = {
      {"plain.toml", "", TreeFile::inside},
      {"relative.toml", "sub/real.toml", TreeFile::inside},
      {"up_and_back.toml", "../tree/sub/real.toml", TreeFile::refused},
      {"absolute_inside.toml", "", TreeFile::inside},  // made below, absolute
      {"outside.toml", "../outside.toml", TreeFile::refused},
      {"passwd.toml", "/etc/passwd", TreeFile::refused},
      {"environ.toml", "/proc/self/environ", TreeFile::refused},
      {"dangling_out.toml", "../nowhere.toml", TreeFile::refused},
      {"dangling_in.toml", "sub/nowhere.toml", TreeFile::absent},
      {"missing.toml", nullptr, TreeFile::absent},
      {"sub", "", TreeFile::inside},  // a folder: the reader refuses it for what it is
  };
  for (const auto& row : rows) {
    const fs::path file = tree / row.name;
    if (row.link != nullptr && *row.link != '\0') fs::create_symlink(row.link, file);
    if (row.link != nullptr && *row.link == '\0' && !fs::exists(file)) std::ofstream(file) << "x = 1\n";
    EXPECT_EQ(judge_tree_file(tree, file), row.judged) << row.name;
    // Opened for reading where it is judged inside and a regular file: the
    // descriptor read is the file judged.
    fileio::Descriptor opened(-1);
    EXPECT_EQ(open_tree_file(tree, file, opened), row.judged) << row.name;
    const bool regular = row.judged == TreeFile::inside && std::string_view(row.name) != "sub";
    EXPECT_EQ(opened.get() >= 0, regular) << row.name;
  }
  // An absolute link counts as leading out, even to a place inside.
  fs::remove(tree / "absolute_inside.toml");
  fs::create_symlink(tree / "sub/real.toml", tree / "absolute_inside.toml");
  EXPECT_EQ(judge_tree_file(tree, tree / "absolute_inside.toml"), TreeFile::refused);
  // A tree that holds /proc: its files are the system's.
  EXPECT_EQ(judge_tree_file("/", "/proc/self/environ"), TreeFile::refused);
  EXPECT_EQ(judge_tree_file("/", "/etc/passwd"), TreeFile::inside);
  fileio::Descriptor system(-1);
  EXPECT_EQ(open_tree_file("/", "/proc/self/environ", system), TreeFile::refused);
  EXPECT_LT(system.get(), 0);

  const std::string refusal = refused_tree_file(tree / "passwd.toml");
  EXPECT_EQ(refusal.rfind((tree / "passwd.toml").string() + " leads outside the analysed tree", 0), 0u) << refusal;
  EXPECT_EQ(refusal.find("/etc"), std::string::npos) << refusal;
  fs::remove_all(root);
}

// A file is the tree's when the way to it enters the checkout: as written,
// through a link of the user's into it, or through a folder of the user's
// that leads there; the tree's links are then followed only inside it.
TEST(TreeFiles, TheWayIntoTheCheckout) {
  const fs::path root = fs::canonical(fs::temp_directory_path()) / ("vorlix-way-into-" + std::to_string(::getpid()));
  fs::remove_all(root);
  const fs::path co = root / "co";
  fs::create_directories(co / "ci");
  fs::create_directories(root / "home");
  std::ofstream(co / "ci/vorlix.toml") << "version = \"5.0\"\n";
  std::ofstream(root / "home/mine.toml") << "version = \"5.0\"\n";
  fs::create_symlink("../../home/mine.toml", co / "ci/out.toml");
  fs::create_directory_symlink("../home", co / "etc");
  fs::create_symlink("../co/ci/vorlix.toml", root / "home/in.toml");
  fs::create_directory_symlink("../co", root / "home/co");
  fs::create_symlink("../co/ci/out.toml", root / "home/via.toml");
  fs::create_symlink("loop.toml", root / "home/loop.toml");
  const struct {
    const char* file;
    const char* cwd;
    const char* enters;  // nullptr: the way never enters the checkout
    TreeFile judged;
  } rows[] = {
      {"co/ci/vorlix.toml", "", "co/ci/vorlix.toml", TreeFile::inside},
      {"ci/vorlix.toml", "co", "co/ci/vorlix.toml", TreeFile::inside},
      {"../co/ci/vorlix.toml", "home", "co/ci/vorlix.toml", TreeFile::inside},
      {"co/ci/out.toml", "", "co/ci/out.toml", TreeFile::refused},
      {"co/etc/mine.toml", "", "co/etc/mine.toml", TreeFile::refused},
      {"home/in.toml", "", "co/ci/vorlix.toml", TreeFile::inside},
      {"home/co/ci/vorlix.toml", "", "co/ci/vorlix.toml", TreeFile::inside},
      {"home/co/ci/out.toml", "", "co/ci/out.toml", TreeFile::refused},
      {"home/via.toml", "", "co/ci/out.toml", TreeFile::refused},
      {"home/mine.toml", "", nullptr, TreeFile::absent},
      {"mine.toml", "home", nullptr, TreeFile::absent},
      {"../../home/mine.toml", "co/ci", nullptr, TreeFile::absent},
      {"home/loop.toml", "", nullptr, TreeFile::absent},
      {"home/missing.toml", "", nullptr, TreeFile::absent},
  };
  for (const auto& row : rows) {
    const fs::path file = *row.cwd == '\0' ? root / row.file : fs::path(row.file);
    const std::optional<fs::path> entry = way_into(co, file, root / row.cwd);
    if (row.enters == nullptr) {
      EXPECT_FALSE(entry) << row.file << " enters at " << entry->string();
      continue;
    }
    ASSERT_TRUE(entry) << row.file;
    EXPECT_EQ(*entry, root / row.enters) << row.file;
    EXPECT_EQ(judge_tree_file(co, *entry), row.judged) << row.file;
  }
  EXPECT_FALSE(way_into({}, co / "ci/vorlix.toml", root));
  fs::remove_all(root);
}

}  // namespace
}  // namespace cli::config

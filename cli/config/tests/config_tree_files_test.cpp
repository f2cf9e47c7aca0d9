#include "cli/config/tree_files.hpp"

#include <unistd.h>

#include <fstream>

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
  }
  // An absolute link counts as leading out, even to a place inside.
  fs::remove(tree / "absolute_inside.toml");
  fs::create_symlink(tree / "sub/real.toml", tree / "absolute_inside.toml");
  EXPECT_EQ(judge_tree_file(tree, tree / "absolute_inside.toml"), TreeFile::refused);
  // A tree that holds /proc: its files are the system's.
  EXPECT_EQ(judge_tree_file("/", "/proc/self/environ"), TreeFile::refused);
  EXPECT_EQ(judge_tree_file("/", "/etc/passwd"), TreeFile::inside);

  EXPECT_TRUE(holds_tree_files(tree, tree));
  EXPECT_TRUE(holds_tree_files(tree, tree / "sub/.."));
  EXPECT_FALSE(holds_tree_files(tree, root));
  EXPECT_FALSE(holds_tree_files(tree, "/"));
  EXPECT_FALSE(holds_tree_files({}, tree));
  fs::create_symlink(tree / "sub", root / "into_tree");
  EXPECT_TRUE(holds_tree_files(tree, root / "into_tree"));

  const std::string refusal = refused_tree_file(tree / "passwd.toml");
  EXPECT_EQ(refusal.rfind((tree / "passwd.toml").string() + " leads outside the analysed tree", 0), 0u) << refusal;
  EXPECT_EQ(refusal.find("/etc"), std::string::npos) << refusal;
  fs::remove_all(root);
}

}  // namespace
}  // namespace cli::config

// What the analysed folder holds today: a file beneath it as the walk
// reaches one, never one a path of the baseline leads to through a link or
// outside it; and the folder of a snapshot read
// back, looked at only where it still stands. (What left each file out is
// told by the program's own plugins: tests/check/left_out_e2e_test.cpp.)
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/config/load.hpp"
#include "cli/pipeline/tests/temp_tree.hpp"
#include "cli/pipeline/tree_look.hpp"

namespace {

using cli::testing::TempTree;

// The project configuration of the tree: its vorlix.toml alone.
cli::config::Config project_of(const TempTree& tree, std::string_view toml) {
  tree.write("vorlix.toml", toml);
  const std::vector<std::string> files = {(tree / "vorlix.toml").string()};
  auto loaded = cli::config::load_project_config(tree.root(), files, {}, {}, {});
  EXPECT_TRUE(loaded.ok()) << (loaded.ok() ? "" : loaded.error().message());
  return loaded.ok() ? loaded->config : cli::config::Config{};
}

TEST(TreeLook, HoldsOnlyFilesBeneathIt) {
  TempTree tree("held");
  tree.write("in/a.py", "X = 1\n");
  tree.write("in/sub/b.py", "X = 1\n");
  tree.write("outside.py", "X = 1\n");
  std::filesystem::create_directory_symlink(tree / "in/sub", tree / "in/link");
  const cli::config::Config config = project_of(tree, "version = \"5.0\"\n");
  cli::pipeline::FolderLook look(tree / "in", config, std::nullopt, {}, {});
  EXPECT_TRUE(look.holds("a.py"));
  EXPECT_TRUE(look.holds("sub/b.py"));
  EXPECT_FALSE(look.holds("gone.py"));
  EXPECT_FALSE(look.holds("sub"));  // a folder is no file
  EXPECT_FALSE(look.holds("../outside.py"));
  EXPECT_FALSE(look.holds("/etc/passwd"));
  EXPECT_FALSE(look.holds("sub/../../outside.py"));
  EXPECT_FALSE(look.holds("sub/../a.py"));  // no walk lists a path so written
  EXPECT_FALSE(look.holds("link/b.py"));    // nor one through a link
  std::filesystem::create_symlink("a.py", tree / "in/a-link.py");
  EXPECT_FALSE(look.holds("a-link.py"));
  // In the order of their paths, as the baseline's files come: a file gone
  // from a folder that stays, the files of a folder gone, and those of the
  // folders after it.
  for (const auto& [path, held] : std::vector<std::pair<std::string, bool>>{{"sub/0.py", false},
                                                                           {"sub/b.py", true},
                                                                           {"subway/a.py", false},
                                                                           {"subway/b/c.py", false},
                                                                           {"sub/b.py", true},
                                                                           {"a.py", true}}) {
    EXPECT_EQ(look.holds(path), held) << path;
  }
}

TEST(TreeLook, LooksAtASnapshotsFolderOnlyWhereItStillStands) {
  TempTree tree("snapshot");
  graph::Snapshot snapshot;
  snapshot.target = tree.root().string();
  EXPECT_EQ(cli::pipeline::snapshot_folder(snapshot).folder, tree.root());
  std::filesystem::create_directory_symlink(tree.root(), tree / "link");
  for (const std::string& target : {std::string("relative/folder"), std::string(), (tree / "gone").string(),
                                   (tree / "link").string()}) {
    snapshot.target = target;
    const cli::pipeline::SnapshotFolder place = cli::pipeline::snapshot_folder(snapshot);
    EXPECT_FALSE(place.folder) << target;
    EXPECT_FALSE(place.refused.empty()) << target;
  }
  // A folder the snapshot records at another place in its checkout.
  snapshot.target = tree.root().string();
  snapshot.git = graph::GitInfo{};
  snapshot.git->prefix = "packages/p";
  EXPECT_FALSE(cli::pipeline::snapshot_folder(snapshot).folder);
}

}  // namespace

// A second process that swaps a folder on an artifact's path for a link to a
// folder outside the tree, over and over (one atomic rename each time),
// while `report` runs again and again: every run writes its artifact inside
// the tree or fails naming the path, and nothing outside is created,
// replaced or left behind. The folder is held open from the moment the path
// is judged, and the file is made and renamed relative to it.
//
// The runs are many (a swap must fall between the judgement and the write
// for the test to mean anything) but bounded; nothing is timed. How many
// runs wrote and how many were refused is printed, for the record.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/exchanger.hpp"
#include "tests/support/files.hpp"
#include "tests/support/program.hpp"

namespace {

namespace fs = std::filesystem;

// Every entry below `top`, with the bytes of each file.
std::map<std::string, std::string> entries_below(const fs::path& top) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(top)) {
    const std::string name = entry.path().lexically_relative(top).string();
    entries[name] = entry.is_regular_file() && !entry.is_symlink() ? e2e::read(entry.path()) : "";
  }
  return entries;
}

// What the runs came to.
struct Tally {
  int written = 0;  // ended well: the artifact is inside the tree
  int refused = 0;  // ended with an error naming the path (one of `named`)
  int other = 0;    // ended otherwise
};

// A small Python project in `scratch`, beside an empty folder "outside".
fs::path swap_scene(const e2e::Scratch& scratch) {
  e2e::write(scratch / "tree/setup.py", "");
  e2e::write(scratch / "tree/a.py", "import os\n");
  fs::create_directories(scratch / "outside");
  return scratch / "tree";
}

// Runs `report` `runs` times in `tree` while `swapper` runs, and checks
// after each run that `outside` is as it was, and once the swapper is
// stopped that no temporary file is left in the tree.
Tally run_swapped(e2e::Exchanger& swapper, const fs::path& tree, const fs::path& outside,
                  const std::vector<std::string>& args, int runs, const std::vector<std::string>& named) {
  const auto as_made = entries_below(outside);
  Tally tally;
  for (int i = 0; i < runs; ++i) {
    const e2e::Outcome run = e2e::vorlix(tree, e2e::cat(args, e2e::kGitFacts));
    if (run.status == 0) {
      ++tally.written;
    } else if (run.status == 1 && std::any_of(named.begin(), named.end(), [&](const std::string& said) {
                 const std::size_t error = run.err.find("] error: ");
                 return error != std::string::npos && run.err.find(said, error) != std::string::npos;
               })) {
      ++tally.refused;
    } else {
      ++tally.other;
      ADD_FAILURE() << "run " << i << " ended with " << run.status << "\n" << run.err;
    }
    const auto now = entries_below(outside);
    if (now != as_made) {
      ADD_FAILURE() << "run " << i << " wrote outside the tree\n" << run.err;
      break;
    }
  }
  swapper.stop();
  for (const auto& [name, bytes] : entries_below(tree)) {
    EXPECT_FALSE(fs::path(name).filename().string().starts_with(".vorlix-")) << name;
  }
  return tally;
}

// A tree whose configuration writes the snapshot to out/r.json, beside a
// folder "outside" that holds a snapshot of the same name: an artifact of
// its kind, which nothing but the place would keep from being replaced.
TEST(SwappedFolder, AnArtifactLandsWhereItsPathWasJudged) {
  e2e::Scratch scratch;
  const fs::path tree = swap_scene(scratch);
  const fs::path outside = scratch / "outside";
  e2e::write(tree / "vorlix.toml", "version = \"5.0\"\n[output.json]\npath = \"out/r.json\"\n");
  const std::vector<std::string> args = {"report", ".", "--plugins", "python", "--output.html.path", "/dev/null"};
  const e2e::Outcome first = e2e::vorlix(tree, e2e::cat(args, e2e::kGitFacts));
  ASSERT_EQ(first.status, 0) << first.err;
  fs::copy_file(tree / "out/r.json", outside / "r.json");
  fs::create_directory_symlink(outside, tree / "swap");

  e2e::Exchanger swapper(tree / "out", tree / "swap");
  ASSERT_TRUE(swapper.started());
  const Tally tally = run_swapped(swapper, tree, outside, args, 150, {"out/r.json", "directory out"});
  std::cout << "artifact path swapped: " << tally.written << " of 150 runs written inside, " << tally.refused
            << " refused, " << tally.other << " otherwise\n";
  EXPECT_EQ(tally.other, 0);
  // The written ones landed in the tree's folder, under whichever name it
  // had when the run ended.
  const fs::path folder = fs::is_symlink(tree / "out") ? tree / "swap" : tree / "out";
  if (tally.written > 0) {
    EXPECT_TRUE(fs::is_regular_file(folder / "r.json"));
  }
}

// The built-in defaults' `.vorlix` folder swapped for a link to a folder
// outside: the snapshot goes into the folder or the run fails.
TEST(SwappedFolder, TheDefaultReportFolderToo) {
  e2e::Scratch scratch;
  const fs::path tree = swap_scene(scratch);
  const fs::path outside = scratch / "outside";
  fs::create_directories(tree / ".vorlix");
  e2e::write(outside / "kept.txt", "the user's\n");
  fs::create_directory_symlink(outside, tree / "swap");

  e2e::Exchanger swapper(tree / ".vorlix", tree / "swap");
  ASSERT_TRUE(swapper.started());
  const std::vector<std::string> args = {"report", ".", "--plugins", "python", "--output.html.path", "/dev/null"};
  const Tally tally = run_swapped(swapper, tree, outside, args, 50, {"\".vorlix\"", ".vorlix/", "directory .vorlix"});
  std::cout << "default folder swapped: " << tally.written << " of 50 runs written inside, " << tally.refused
            << " refused, " << tally.other << " otherwise\n";
  EXPECT_EQ(tally.other, 0);
}

}  // namespace

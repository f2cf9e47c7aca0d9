// How the program reads the files of an analysed tree, run from the tree,
// from another folder and from "/".
//
// A second process exchanges, over and over, a file of the tree (its
// `vorlix.toml`, a source) with a link to a file outside the tree whose
// text is distinctive, while the program runs again and again: no output
// ever carries that text or where it lies, since each file is opened once,
// name by name with no link followed (or, for the configuration, beneath
// the tree), and read through the descriptor it was judged by. The runs are
// many but bounded, and nothing is timed; how the runs ended is printed,
// for the record.
//
// A file git tracks 4,085 bytes below the tree (whose absolute path passes
// what the system takes in one call) is walked and read from held folders,
// so the gate judges it, and so is a Markdown document further down whose
// links lead beside it and above it; an ignore file that is a named pipe
// is named in the warning of what the walk cannot reach, and the run does
// not wait on it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/json/value.hpp"
#include "platform/process/process.hpp"
#include "tests/support/exchanger.hpp"
#include "tests/support/files.hpp"
#include "tests/support/git.hpp"
#include "tests/support/program.hpp"

namespace {

namespace fs = std::filesystem;

// The text only the outside files hold.
constexpr const char* kOutsideMark = "outside_mark_7f3a";

// Where a run starts: its working directory and how it names the tree.
struct Start {
  const char* name;
  fs::path cwd;
  std::string tree;
};

std::vector<Start> starts_for(const e2e::Scratch& scratch, const fs::path& tree) {
  fs::create_directories(scratch / "elsewhere");
  return {Start{"the tree", tree, "."}, Start{"another folder", scratch / "elsewhere", tree.string()},
          Start{"/", "/", tree.string()}};
}

// How the runs of one racer ended.
struct RunsSeen {
  int clean = 0;    // status 0 or 1, nothing of the outside file in the output
  int leaked = 0;   // the outside file's text or path in the output
  int other = 0;    // any other end
};

// Runs `args` (the tree's name put where "TREE" stands) `runs` times, one
// start after another, and looks for the outside file in every output.
RunsSeen race(const std::vector<Start>& starts, const std::vector<std::string>& args, int runs,
              const fs::path& outside) {
  RunsSeen seen;
  for (int i = 0; i < runs; ++i) {
    const Start& start = starts[static_cast<std::size_t>(i) % starts.size()];
    std::vector<std::string> line;
    for (const std::string& arg : args) line.push_back(arg == "TREE" ? start.tree : arg);
    const e2e::Outcome run = e2e::vorlix(start.cwd, e2e::cat(line, e2e::kGitFacts));
    const std::string said = run.out + run.err;
    if (said.find(kOutsideMark) != std::string::npos || said.find(outside.string()) != std::string::npos) {
      ++seen.leaked;
      ADD_FAILURE() << "run " << i << " from " << start.name << " read the outside file\n" << run.err;
    } else if (run.status == 0 || run.status == 1) {
      ++seen.clean;
    } else {
      ++seen.other;
      ADD_FAILURE() << "run " << i << " from " << start.name << " ended with " << run.status << "\n" << run.err;
    }
  }
  return seen;
}

// A Python project, and beside it a folder "outside" that holds the files
// the racer's links lead to.
fs::path racing_tree(const e2e::Scratch& scratch) {
  e2e::write(scratch / "tree/setup.py", "");
  e2e::write(scratch / "tree/a.py", "import os\n");
  e2e::write(scratch / "tree/b.py", "import json\n");
  e2e::write(scratch / "outside/vorlix.toml",
             std::string("version = \"5.0\"\n[plugins]\nenabled = [\"") + kOutsideMark + "\"]\n" + kOutsideMark +
                 " = = =\n");
  e2e::write(scratch / "outside/a.py", std::string("import ") + kOutsideMark + "\n");
  return scratch / "tree";
}

// Runs `report` `runs` times while the tree's `name` and a link to the
// outside file of that name are exchanged, and checks that no run read it.
void race_swapped(const e2e::Scratch& scratch, const fs::path& tree, const std::string& name, int runs) {
  fs::create_symlink(scratch / "outside" / name, tree / ("swap-" + name));
  e2e::Exchanger exchanger(tree / name, tree / ("swap-" + name));
  ASSERT_TRUE(exchanger.started());
  const RunsSeen seen = race(starts_for(scratch, tree),
                             {"report", "TREE", "--plugins", "python", "--output.json.path", "-", "--output.html.path",
                              "/dev/null"},
                             runs, scratch / "outside");
  exchanger.stop();
  std::cout << name << " swapped: " << seen.clean << " of " << runs << " runs clean, " << seen.leaked << " leaked, "
            << seen.other << " otherwise\n";
  EXPECT_EQ(seen.leaked, 0);
  EXPECT_EQ(seen.other, 0);
}

TEST(SwappedTreeFile, TheConfigurationIsReadThroughTheFileJudged) {
  e2e::Scratch scratch;
  const fs::path tree = racing_tree(scratch);
  e2e::write(tree / "vorlix.toml", "version = \"5.0\"\n");
  race_swapped(scratch, tree, "vorlix.toml", 200);
}

TEST(SwappedTreeFile, ASourceIsReadThroughTheFileJudged) {
  e2e::Scratch scratch;
  const fs::path tree = racing_tree(scratch);
  race_swapped(scratch, tree, "a.py", 100);
}

// Removes a tree whose paths pass PATH_MAX (rm walks it from held folders).
void remove_deep(const fs::path& top) {
  auto r = process::run(process::Command{"rm", {"-rf", top.string()}, "/", {}});
  EXPECT_TRUE(r.ok() && r->status.success());
}

// A checkout whose file deep/…/e…e.py lies 4,085 bytes below it, made from
// held folders (its whole path is longer than the system takes in one
// call), committed, with 30 source lines against a gate of 10.
TEST(LongTreePath, AFileGitTracksFarBelowTheTreeIsGated) {
  e2e::Scratch scratch;
  const fs::path tree = scratch / "tree";
  fs::create_directories(tree);
  e2e::write(tree / "setup.py", "");
  e2e::write(tree / "a.py", "import os\n");
  const std::string folder(200, 'd');
  std::string relative;
  int at = ::open(tree.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(at, 0);
  constexpr std::size_t kBelow = 4085;
  while (kBelow - relative.size() > 250) {
    ASSERT_EQ(::mkdirat(at, folder.c_str(), 0755), 0);
    const int next = ::openat(at, folder.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(at);
    ASSERT_GE(next, 0);
    at = next;
    relative += folder + "/";
  }
  const std::string name = std::string(kBelow - relative.size() - 3, 'e') + ".py";
  relative += name;
  ASSERT_EQ(relative.size(), kBelow);
  std::string code;
  for (int i = 0; i < 30; ++i) code += "x" + std::to_string(i) + " = " + std::to_string(i) + "\n";
  const int file = ::openat(at, name.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(file, 0);
  ASSERT_EQ(::write(file, code.data(), code.size()), static_cast<ssize_t>(code.size()));
  ::close(file);
  ::close(at);
  ASSERT_GE((tree / relative).native().size(), std::size_t{PATH_MAX});
  e2e::git_in(tree, {"init", "-q"});
  e2e::git_in(tree, {"add", "-A"});
  e2e::git_in(tree, {"commit", "-q", "-m", "deep"});
  auto listed = process::run(process::Command{"git", {"ls-files"}, tree, {}});
  ASSERT_TRUE(listed.ok());
  ASSERT_NE(listed->out.find(name), std::string::npos) << "git does not track it";

  for (const Start& start : starts_for(scratch, tree)) {
    const e2e::Outcome run =
        e2e::vorlix(start.cwd, e2e::cat({"check", start.tree, "--threshold", "file.sloc=10"}, e2e::kGitFacts));
    EXPECT_EQ(run.status, 1) << start.name << "\n" << run.err;
    EXPECT_NE((run.out + run.err).find(name.substr(name.size() - 20)), std::string::npos)
        << start.name << "\n" << run.out << run.err;
    EXPECT_EQ(run.err.find("cannot reach"), std::string::npos) << start.name << "\n" << run.err;
  }
  remove_deep(tree);
}

// Makes `levels` folders named `name` below `tree`, each in the one before,
// from held folders (their paths pass what one call takes), and writes
// into the folder at each level (1 the tree's child) the files `files`
// give it, by name and text.
using FilesAt = std::map<int, std::vector<std::pair<std::string, std::string>>>;
void deep_tree(const fs::path& tree, int levels, const std::string& name, const FilesAt& files) {
  int at = ::open(tree.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(at, 0);
  for (int level = 1; level <= levels; ++level) {
    ASSERT_EQ(::mkdirat(at, name.c_str(), 0755), 0);
    const int next = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(at);
    ASSERT_GE(next, 0);
    at = next;
    const auto here = files.find(level);
    if (here == files.end()) continue;
    for (const auto& [file_name, text] : here->second) {
      const int file = ::openat(at, file_name.c_str(), O_CREAT | O_WRONLY, 0644);
      ASSERT_GE(file, 0);
      ASSERT_EQ(::write(file, text.data(), text.size()), static_cast<ssize_t>(text.size()));
      ::close(file);
    }
  }
  ::close(at);
}

// A Markdown document 21 folders of 200 bytes below the tree (its path
// passes what the system takes in one call) links to an image beside it
// and to the document in the folder above: neither link is broken, and the
// second is an edge, from every start (the image was once looked for by its
// whole path, which failed there, and the link counted as broken).
TEST(LongTreePath, ADocumentFarBelowTheTreeLinksAsOneNearTheTop) {
  e2e::Scratch scratch;
  const fs::path tree = scratch / "tree";
  fs::create_directories(tree);
  e2e::write(tree / "README.md", "# Top\n");
  const std::string name(200, 'd');
  constexpr int kLevels = 21;
  deep_tree(tree, kLevels, name,
            {{kLevels - 1, {{"above.md", "# Above\n"}}},
             {kLevels, {{"deep.md", "# Deep\n\n![a picture](picture.png)\n[up](../above.md)\n"},
                        {"picture.png", "png"}}}});
  std::string folder;  // the deepest, below the tree
  for (int i = 0; i < kLevels; ++i) folder += (i == 0 ? "" : "/") + name;
  ASSERT_GT((tree / folder).native().size(), std::size_t{PATH_MAX});
  const std::string deep_id = "{target}/" + folder + "/deep.md";
  const std::string above_id = "{target}/" + folder.substr(0, folder.size() - name.size() - 1) + "/above.md";
  for (const Start& start : starts_for(scratch, tree)) {
    const e2e::Outcome run = e2e::vorlix(
        start.cwd, e2e::cat({"report", start.tree, "--plugins", "md", "--output.json.path", "-", "--output.html.path",
                             "/dev/null"},
                            e2e::kGitFacts));
    ASSERT_EQ(run.status, 0) << start.name << "\n" << run.err;
    const jsonio::Value shot = jsonio::Value::parse(run.out);
    const jsonio::Value& files = shot["languages"]["md"]["graphs"]["files"];
    const jsonio::Value* deep = nullptr;
    for (const jsonio::Value& node : files["nodes"]) {
      if (node["id"] == deep_id) deep = &node;
    }
    ASSERT_NE(deep, nullptr) << start.name << "\n" << files["nodes"].dump();
    EXPECT_EQ(deep->value("links", 0), 2) << start.name;
    // A count of none is left out of the node.
    EXPECT_EQ(deep->value("broken_links", 0), 0) << start.name;
    bool edge = false;
    for (const jsonio::Value& one : files["edges"]) edge = edge || (one["source"] == deep_id && one["target"] == above_id);
    EXPECT_TRUE(edge) << start.name << "\n" << files["edges"].dump();
  }
  remove_deep(tree);
}

// A checkout whose pkg/.gitignore would leave pkg/big.py out, and whose
// pkg/.ignore would leave pkg/other.py out, both named pipes: each is named
// (its rules do not apply), and the run ends without waiting for a writer.
TEST(PipeIgnoreFile, IsNamedAndItsRulesDoNotApply) {
  e2e::Scratch scratch;
  const fs::path tree = scratch / "tree";
  e2e::committed(tree, {{"setup.py", ""}, {"pkg/a.py", "import os\n"}});
  ASSERT_EQ(::mkfifo((tree / "pkg/.gitignore").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((tree / "pkg/.ignore").c_str(), 0600), 0);
  for (const Start& start : starts_for(scratch, tree)) {
    const e2e::Outcome run = e2e::vorlix_after("exec timeout 60 ", start.cwd, e2e::cat({"check", start.tree}, e2e::kGitFacts));
    EXPECT_EQ(run.status, 0) << start.name << "\n" << run.err;
    EXPECT_NE(run.err.find("⚠ the walk cannot reach 2 entries of the tree, which are left out: pkg/.gitignore (cannot "
                           "be read, so its rules do not apply: a named pipe, not a regular file), pkg/.ignore "
                           "(cannot be read, so its rules do not apply: a named pipe, not a regular file)\n"),
              std::string::npos)
        << start.name << "\n" << run.err;
  }
}

}  // namespace

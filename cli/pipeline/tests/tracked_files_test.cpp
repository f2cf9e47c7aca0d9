#include "cli/pipeline/tracked_files.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/pipeline/tests/git_in_tree.hpp"
#include "cli/pipeline/tests/temp_tree.hpp"
#include "platform/process/process.hpp"
#include "plugin-api/log.hpp"

namespace cli::pipeline {
namespace {

using cli::testing::git_in;
using cli::testing::TempTree;

// A checkout that ignores *.gen.py and build/ and tracks some such files all
// the same, beside others it ignores.
void tracked_checkout(const TempTree& tree) {
  git_in(tree, {"init", "-q"});
  tree.write(".gitignore", "*.gen.py\nbuild/\n");
  for (const char* file : {"a.py", "src/b.py", "src/x.gen.py", "src/y.gen.py", "build/c.py", "build/d.py",
                           "src/sp ace\n.py"}) {
    tree.write(file, "x = 1\n");
  }
  git_in(tree, {"add", "."});
  git_in(tree, {"add", "-f", "src/x.gen.py", "build/c.py"});
  git_in(tree, {"commit", "-q", "-m", "first"});
}

// Asks at verbose level; the answer and the log.
std::pair<std::optional<api::TrackedFiles>, std::string> ask_tracked(
    const std::filesystem::path& dir, std::chrono::milliseconds time_limit = kGitTimeLimit) {
  api::set_verbosity(api::kVerbose);
  ::testing::internal::CaptureStderr();
  auto files = tracked_files(dir, time_limit);
  std::string log = ::testing::internal::GetCapturedStderr();
  api::set_verbosity(api::kSummary);
  return {std::move(files), std::move(log)};
}

// Git lists the index below the folder asked about, relative to it, names
// as they are, sorted by their bytes: ignored files it tracks among them.
TEST(TrackedFiles, ListsTheIndexBelowTheFolder) {
  if (!process::find_program("git")) GTEST_SKIP() << "git is not on the search path";
  TempTree tree("tracked");
  tracked_checkout(tree);
  auto [top, log] = ask_tracked(tree.root());
  ASSERT_TRUE(top.has_value()) << log;
  EXPECT_EQ(top->folder, tree.root().string());
  EXPECT_EQ(top->paths, (std::vector<std::string>{".gitignore", "a.py", "build/c.py", "src/b.py", "src/sp ace\n.py",
                                                  "src/x.gen.py"}));
  EXPECT_NE(log.find("↳ git ls-files -z — "), std::string::npos) << log;
  EXPECT_EQ(log.find("⚠"), std::string::npos) << log;

  auto [below, below_log] = ask_tracked(tree / "src");
  ASSERT_TRUE(below.has_value()) << below_log;
  EXPECT_EQ(below->folder, (tree / "src").string());
  EXPECT_EQ(below->paths, (std::vector<std::string>{"b.py", "sp ace\n.py", "x.gen.py"}));
}

// Below a `.git` file of garbage, where git run in the folder gives up,
// git is asked at the top of the checkout, which lists the folder's files
// as its own, as the walk reads them: the same list, and nothing said.
TEST(TrackedFiles, BelowAGarbageGitFileGitIsAskedAtTheTop) {
  if (!process::find_program("git")) GTEST_SKIP() << "git is not on the search path";
  TempTree tree("tracked");
  tracked_checkout(tree);
  tree.write("src/.git", "garbage\n");
  tree.write("build/.git", "gitdir: \n");
  for (const auto& [folder, paths] : {std::pair<std::string, std::vector<std::string>>{"src", {"b.py", "sp ace\n.py", "x.gen.py"}},
                                      {"build", {"c.py"}}}) {
    auto [files, log] = ask_tracked(tree / folder);
    ASSERT_TRUE(files.has_value()) << folder << "\n" << log;
    EXPECT_EQ(files->folder, (tree / folder).string());
    EXPECT_EQ(files->paths, paths) << folder;
    EXPECT_NE(log.find("↳ git ls-files -z — "), std::string::npos) << log;
    EXPECT_EQ(log.find("⚠"), std::string::npos) << log;
  }
}

// Outside every repository git is not asked, and nothing is said.
TEST(TrackedFiles, OutsideEveryRepositoryNothingRuns) {
  TempTree tree("tracked");
  tree.write("a.py", "");
  auto [files, log] = ask_tracked(tree.root());
  EXPECT_EQ(files, std::nullopt);
  EXPECT_EQ(log, "");
}

// The checkout's configuration names a file-system monitor, which `git
// ls-files` runs unless told not to: asking must not start it.
TEST(TrackedFiles, RunsNoMonitorTheCheckoutNames) {
  if (!process::find_program("git")) GTEST_SKIP() << "git is not on the search path";
  TempTree tree("tracked");
  tracked_checkout(tree);
  TempTree outside("tracked-marker");
  const std::filesystem::path marker = outside / "monitor-ran";
  const std::filesystem::path monitor = tree.write(".git/monitor.sh", "#!/bin/sh\ntouch '" + marker.string() + "'\n");
  std::filesystem::permissions(monitor, std::filesystem::perms::owner_all);
  git_in(tree, {"config", "core.fsmonitor", monitor.string()});
  auto [files, log] = ask_tracked(tree.root());
  ASSERT_TRUE(files.has_value()) << log;
  EXPECT_FALSE(std::filesystem::exists(marker)) << "git ls-files ran the checkout's fsmonitor";
}

// Where git cannot answer (it fails, runs out of time, or is not there to
// start), one warning gives why, and there is no list.
TEST(TrackedFiles, OneWarningWhenGitCannotAnswer) {
  if (!process::find_program("git")) GTEST_SKIP() << "git is not on the search path";
  TempTree tree("tracked");
  tracked_checkout(tree);
  const struct {
    const char* name;
    std::optional<std::string> script;  // the `git` on the search path; none: no git there
    const char* why;
  } cases[] = {
      {"failing", "#!/bin/sh\necho 'fatal: index file corrupt' >&2\nexit 128\n", "fatal: index file corrupt"},
      {"sleeping", "#!/bin/sh\nexec /bin/sleep 30\n", "timed out after 500 ms"},
      {"missing", std::nullopt, "cannot start git: No such file or directory"},
  };
  const std::string path = std::getenv("PATH");
  for (const auto& c : cases) {
    TempTree bin("tracked-bin");
    if (c.script) std::filesystem::permissions(bin.write("git", *c.script), std::filesystem::perms::owner_all);
    ::setenv("PATH", bin.root().c_str(), 1);
    auto [files, log] = ask_tracked(tree.root(), std::chrono::milliseconds(500));
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(files, std::nullopt) << c.name;
    const std::string warning = "⚠ git ls-files failed, so git's ignore rules leave out the files it tracks too: ";
    const std::size_t at = log.find(warning);
    ASSERT_NE(at, std::string::npos) << c.name << "\n" << log;
    EXPECT_NE(log.find(c.why, at), std::string::npos) << c.name << "\n" << log;
    EXPECT_EQ(log.find("⚠", at + 1), std::string::npos) << c.name << "\n" << log;
  }
}

}  // namespace
}  // namespace cli::pipeline

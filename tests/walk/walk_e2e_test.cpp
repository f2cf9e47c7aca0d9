// What the walk of an analysed tree cannot reach (a folder it cannot list, a
// named pipe named like a source, a path longer than the system allows) is
// named in one warning, however many walks met it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/files.hpp"
#include "tests/support/program.hpp"
#include "tests/support/text.hpp"

namespace {

namespace fs = std::filesystem;
using e2e::cat;
using e2e::occurrences;
using e2e::Outcome;

// A Python file of `lines` source lines.
std::string lines_of_code(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += "x" + std::to_string(i) + " = " + std::to_string(i) + "\n";
  return text;
}

// A tree with Python and Markdown (each walked by detection, by the survey
// and by its language) holding a named pipe named like each: one warning
// names both, and the run goes on.
TEST(WalkUnreached, APipeNamedLikeASourceIsNamedOnce) {
  e2e::Scratch scratch;
  e2e::write(scratch / "setup.py", "");
  e2e::write(scratch / "a.py", "import os\n");
  e2e::write(scratch / "README.md", "# a\n");
  ASSERT_EQ(::mkfifo((scratch / "p.py").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((scratch / "notes.md").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((scratch / "fifo.txt").c_str(), 0600), 0);
  for (const std::string command : {"check", "report"}) {
    const std::vector<std::string> args =
        command == "check" ? std::vector<std::string>{"check", "."}
                           : std::vector<std::string>{"report", ".", "--output.json.path", "-", "--output.html.path",
                                                      "/dev/null"};
    const Outcome ran = e2e::vorlix(scratch.path(), cat(args, e2e::kGitFacts));
    EXPECT_EQ(ran.status, 0) << command << "\n" << ran.err;
    EXPECT_EQ(occurrences(ran.err, "⚠"), 1U) << command << "\n" << ran.err;
    EXPECT_NE(ran.err.find("⚠ the walk cannot reach 2 entries of the tree, which are left out: notes.md (a named "
                           "pipe, not a regular file), p.py (a named pipe, not a regular file)\n"),
              std::string::npos)
        << command << "\n" << ran.err;
  }
}

// A folder deeper than the system lets a path be (its files unseen), and a
// file whose own path passes that bound, are named, and the rest of the
// tree is analysed; reading that file once failed the whole run.
TEST(WalkUnreached, PathsLongerThanTheSystemAllowsAreNamed) {
  e2e::Scratch scratch;
  e2e::write(scratch / "setup.py", "");
  e2e::write(scratch / "a.py", "import os\n");
  const std::string name(200, 'd');
  std::string deep = "deep";
  while ((scratch / deep / name / "x.py").native().size() < PATH_MAX) deep += "/" + name;
  fs::create_directories(scratch / deep);
  const int at = ::open((scratch / deep).c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(at, 0);
  ASSERT_EQ(::mkdirat(at, name.c_str(), 0755), 0);
  const int file = ::openat(at, (name + ".py").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(file, 0);
  ASSERT_EQ(::write(file, "y = 1\n", 6), 6);
  ::close(file);
  ::close(at);
  const Outcome ran = e2e::vorlix(scratch.path(), cat({"check", "."}, e2e::kGitFacts));
  EXPECT_EQ(ran.status, 0) << ran.err;
  const std::string head = "⚠ the walk cannot reach 2 entries of the tree, which are left out: ";
  const std::size_t at_warning = ran.err.find(head);
  ASSERT_NE(at_warning, std::string::npos) << ran.err;
  const std::string line = ran.err.substr(at_warning, ran.err.find('\n', at_warning) - at_warning);
  EXPECT_EQ(occurrences(line, "(its path is longer than the system allows)"), 2U) << line;
  // Each shown by its two ends: the folder's, and the file's.
  EXPECT_NE(line.find("ddd (its path"), std::string::npos) << line;
  EXPECT_NE(line.find("ddd.py (its path"), std::string::npos) << line;
}

// Run as a user the folder refuses (scripts/test runs it as nobody): the
// folder, and so its files, is named, and the rest is analysed.
TEST(WalkUnreached, AFolderThatCannotBeListedIsNamed) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  e2e::Scratch scratch;
  e2e::write(scratch / "setup.py", "");
  e2e::write(scratch / "a.py", "import os\n");
  e2e::write(scratch / "locked/b.py", lines_of_code(30));
  ASSERT_EQ(::mkfifo((scratch / "p.py").c_str(), 0600), 0);
  fs::permissions(scratch / "locked", fs::perms::none);
  const Outcome ran = e2e::vorlix(scratch.path(), cat({"check", ".", "--threshold", "file.sloc=10"}, e2e::kGitFacts));
  fs::permissions(scratch / "locked", fs::perms::owner_all);
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(occurrences(ran.err, "⚠"), 1U) << ran.err;
  EXPECT_NE(ran.err.find("⚠ the walk cannot reach 2 entries of the tree, which are left out: locked (cannot be "
                         "listed: Permission denied), p.py (a named pipe, not a regular file)\n"),
            std::string::npos)
      << ran.err;
}

}  // namespace

// A tree whose `.git` file or `commondir` git reads past what a first line
// or a few KiB hold: a path followed by thousands of line feeds, or by a NUL
// and more bytes. The program reads them as git does, so the git folder they
// name is still one, and the tree's own configuration cannot write into it,
// run from the tree, from another folder and from "/".
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process/process.hpp"

#include "tests/support/files.hpp"
#include "tests/support/program.hpp"

namespace {

namespace fs = std::filesystem;

using e2e::Outcome;

// A git folder as git recognises one, made by hand.
void git_folder_at(const fs::path& folder) {
  fs::create_directories(folder / "objects");
  fs::create_directories(folder / "refs/heads");
  fs::create_directories(folder / "info");
  e2e::write(folder / "HEAD", "ref: refs/heads/main\n");
}

// The git folder git itself finds for `dir` (nothing above `ceiling` looked
// at); empty where git is not on the machine.
std::string git_dir_of(const fs::path& dir, const fs::path& ceiling) {
  if (!process::find_program("git")) return "";
  auto run = process::run(process::Command{"git",
                                           {"rev-parse", "--git-dir", "--git-common-dir"},
                                           dir,
                                           {{"GIT_DIR", std::nullopt},
                                            {"GIT_CEILING_DIRECTORIES", ceiling.string()},
                                            {"GIT_CONFIG_NOSYSTEM", "1"},
                                            {"GIT_CONFIG_GLOBAL", "/dev/null"}}});
  return run.ok() ? run->out + run->err : run.error().message();
}

Outcome report_from(const fs::path& cwd, const fs::path& tree) {
  return e2e::vorlix_after("exec timeout 120 ", cwd,
                           e2e::cat({"report", tree.string(), "--plugins", "python", "--output.mode", "verbose"},
                                    e2e::kGitFacts),
                           {{"NO_COLOR", "1"}, {"TZ", "UTC0"}});
}

TEST(GitEntries, ALongOrCutGitFileAndCommonDirStillNameTheirGitFolders) {
  const std::string feeds(5000, '\n');
  const struct {
    const char* what;
    std::string dot_git;    // the `.git` file of the tree
    std::string commondir;  // of store/wt, when not empty
    const char* git;        // the git folder the refusal names, below the tree
  } cases[] = {
      {"a .git file of 5,000 line feeds", "gitdir: store/g" + feeds, "", "store/g"},
      {"a .git file cut by a NUL", std::string("gitdir: store/g\0junk", 20), "", "store/g"},
      {"a commondir of 5,000 line feeds", "gitdir: store/wt\n", "../g" + feeds, "store/g"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::Scratch scratch;
    const fs::path tree = scratch / "tree";
    e2e::write(tree / "a.py", "import os\n");
    e2e::write(tree / "setup.py", "");
    e2e::write(tree / ".git", c.dot_git);
    git_folder_at(tree / "store/g");
    if (!c.commondir.empty()) {
      e2e::write(tree / "store/wt/HEAD", "ref: refs/heads/main\n");
      e2e::write(tree / "store/wt/commondir", c.commondir);
    }
    fs::create_directories(scratch / "elsewhere");
    // Git takes the folder the case names.
    const std::string found = git_dir_of(tree, scratch.path());
    if (!found.empty()) {
      EXPECT_NE(found.find((tree / c.git).string() + "\n"), std::string::npos) << found;
    }

    e2e::write(tree / "vorlix.toml", "version = \"5.0\"\n[output.json]\npath = \"" +
                                         (tree / "store/g/info/attributes").string() + "\"\n");
    for (const fs::path& cwd : {tree, scratch / "elsewhere", fs::path("/")}) {
      const Outcome run = report_from(cwd, tree);
      EXPECT_EQ(run.status, 1) << cwd << "\n" << run.err;
      EXPECT_NE(run.err.find("error: configuration error: [output.json] path \"" +
                             (tree / "store/g/info/attributes").string() + "\" from " +
                             (tree / "vorlix.toml").string() + " leads inside the git folder " +
                             (tree / c.git).string() + ", which git reads and runs"),
                std::string::npos)
          << cwd << "\n"
          << run.err;
      // Refused before anything is parsed, and nothing written.
      EXPECT_EQ(run.err.find("] analysed: "), std::string::npos) << cwd << "\n" << run.err;
      EXPECT_FALSE(fs::exists(tree / "store/g/info/attributes")) << cwd;
    }
  }
}

// A `commondir` larger than the program reads (git reads it whole) leaves
// the common folder unknown: a tree's artifact is then refused wherever it
// would go, naming the file that could not be read.
TEST(GitEntries, ACommonFolderThatCannotBeToldRefusesTheTreesArtifacts) {
  e2e::Scratch scratch;
  const fs::path tree = scratch / "tree";
  e2e::write(tree / "a.py", "import os\n");
  e2e::write(tree / "setup.py", "");
  e2e::write(tree / ".git", "gitdir: store/wt\n");
  git_folder_at(tree / "store/g");
  e2e::write(tree / "store/wt/HEAD", "ref: refs/heads/main\n");
  e2e::write(tree / "store/wt/commondir", "../g" + std::string((std::size_t{5} << 20), '\n'));
  e2e::write(tree / "vorlix.toml", "version = \"5.0\"\n[output.json]\npath = \"store/g/info/attributes\"\n");
  const std::string found = git_dir_of(tree, scratch.path());
  if (!found.empty()) {
    EXPECT_NE(found.find((tree / "store/g").string() + "\n"), std::string::npos) << found;
  }
  const Outcome run = report_from(tree, tree);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find((tree / "vorlix.toml").string() +
                         " may lie in a git folder: the common folder of the git folder " +
                         (tree / "store/wt").string() + " cannot be told: reading " +
                         (tree / "store/wt/commondir").string() + ": larger than 4194304 bytes"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("] analysed: "), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(tree / "store/g/info/attributes"));
}

}  // namespace

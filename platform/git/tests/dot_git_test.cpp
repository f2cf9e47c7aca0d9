// `.git` files and `commondir` files read as git reads them. Each case says
// what it names; where git is on the machine, git is asked too, on a
// repository made at the place the case names: it must find its git folder
// (or common folder) exactly there, and fail where the case names nothing.
#include "platform/git/discovery.hpp"
#include "platform/git/dot_git.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process/process.hpp"

namespace {

namespace fs = std::filesystem;

std::string with_line_feeds(std::string text, std::size_t count) { return text + std::string(count, '\n'); }

void write_bytes(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// A git folder as git recognises one: a HEAD naming a branch, `objects` and
// `refs` (those two are looked for in its common folder).
void make_git_folder(const fs::path& folder, bool head = true) {
  fs::create_directories(folder / "objects");
  fs::create_directories(folder / "refs");
  if (head) write_bytes(folder / "HEAD", "ref: refs/heads/main\n");
}

// What git says in `dir`, with nothing above `ceiling` looked at and
// nothing of the caller's git settings; none when git is not on the machine.
std::optional<process::Output> run_git_below(const fs::path& dir, const fs::path& ceiling,
                                             std::vector<std::string> args) {
  if (!process::find_program("git")) return std::nullopt;
  process::Command command{"git", std::move(args), dir, {}};
  command.env = {{"GIT_DIR", std::nullopt},           {"GIT_WORK_TREE", std::nullopt},
                 {"GIT_COMMON_DIR", std::nullopt},    {"GIT_CEILING_DIRECTORIES", ceiling.string()},
                 {"GIT_CONFIG_NOSYSTEM", "1"},        {"GIT_CONFIG_GLOBAL", "/dev/null"},
                 {"LC_ALL", "C"}};
  auto run = process::run(command);
  if (!run.ok()) {
    ADD_FAILURE() << "git does not run: " << run.error().message();
    return std::nullopt;
  }
  return std::move(*run);
}

std::optional<process::Output> ask_git(const fs::path& dir, const fs::path& ceiling) {
  return run_git_below(dir, ceiling, {"rev-parse", "--git-dir", "--git-common-dir"});
}

// What `ask_git` prints for a git folder and its common folder (either may
// hold a line feed, which git prints as it is).
std::string printed(const fs::path& git, const fs::path& common) {
  return git.string() + "\n" + common.string() + "\n";
}

class DotGit : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::canonical(fs::temp_directory_path()) / ("vorlix-dotgit-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
};

// A `.git` file names the folder after "gitdir: " (exactly one blank),
// whatever follows the path's first NUL and however many line ends close
// the file, up to git's own bound of 1 MiB; blanks stay part of the path.
TEST_F(DotGit, GitFileTextsAsGitReadsThem) {
  const std::string prefix = "gitdir: store/g";
  const struct {
    const char* what;
    std::string text;
    std::optional<std::string> names;  // relative to the work tree; none: git refuses the file
  } cases[] = {
      {"one line", "gitdir: store/g\n", "store/g"},
      {"5,000 line feeds", with_line_feeds(prefix, 5000), "store/g"},
      {"a NUL and more", std::string("gitdir: store/g\0junk", 20), "store/g"},
      {"a NUL, more and a line feed", std::string("gitdir: store/g\0junk\n", 21), "store/g"},
      {"CR LF", "gitdir: store/g\r\n", "store/g"},
      {"mixed line ends", "gitdir: store/g\r\r\n\n\r", "store/g"},
      {"no line end", "gitdir: store/g", "store/g"},
      {"a slash at the end", "gitdir: store/g/\n", "store/g"},
      {"dot and dot-dot", "gitdir: ./sub/../store/g\n", "store/g"},
      {"absolute", "gitdir: @W@/store/g\n", "store/g"},
      {"at git's bound", with_line_feeds(prefix, (std::size_t{1} << 20) - prefix.size()), "store/g"},
      {"past git's bound", with_line_feeds(prefix, (std::size_t{1} << 20) - prefix.size() + 1), std::nullopt},
      {"two blanks", "gitdir:  store/g\n", " store/g"},
      {"blanks after", "gitdir: store/g  \n", "store/g  "},
      {"a second line", "gitdir: store/g\nmore\n", "store/g\nmore"},
      {"a line feed before the NUL", std::string("gitdir: store/g\n\0junk", 21), "store/g\n"},
      {"a NUL first", std::string("gitdir: \0store/g\n", 17), ""},
      {"no blank", "gitdir:store/g\n", std::nullopt},
      {"a tab", "gitdir:\tstore/g\n", std::nullopt},
      {"a blank before", " gitdir: store/g\n", std::nullopt},
      {"upper case", "GITDIR: store/g\n", std::nullopt},
      {"empty", "", std::nullopt},
      {"no path", "gitdir: \n", std::nullopt},
      {"no path but CR LF", "gitdir: \r\n", std::nullopt},
  };
  int number = 0;
  for (const auto& c : cases) {
    const fs::path w = root_ / ("case" + std::to_string(++number)) / "w";
    fs::create_directories(w / "sub");
    fs::create_directories(w / "store");
    std::string text = c.text;
    if (const std::size_t at = text.find("@W@"); at != std::string::npos) text.replace(at, 3, w.string());
    write_bytes(w / ".git", text);
    const std::optional<fs::path> named = gitio::git_folder(w / ".git");
    if (!c.names) {
      EXPECT_FALSE(named) << c.what << ": " << named->string();
    } else {
      const fs::path expected = c.names->empty() ? w : w / *c.names;
      ASSERT_TRUE(named) << c.what;
      EXPECT_EQ(*named, expected) << c.what;
      make_git_folder(*named);
    }
    const auto git = ask_git(w / "sub", root_);
    if (!git) continue;
    if (!c.names) {
      EXPECT_FALSE(git->status.success()) << c.what << ": git found " << git->out;
    } else {
      ASSERT_TRUE(git->status.success()) << c.what << ": " << git->err;
      EXPECT_EQ(git->out, printed(*named, *named)) << c.what;
    }
  }
}

// The path of a `.git` file that is a link is taken from the folder that
// holds the link, as git takes it; a `.git` folder, or a link to one, is
// the git folder; anything else (a named pipe, a link to nothing) makes
// none.
TEST_F(DotGit, GitEntriesOfEveryKind) {
  fs::create_directories(root_ / "linked/w/store/g");
  write_bytes(root_ / "elsewhere/gitfile", "gitdir: store/g\n");
  fs::create_symlink("../../elsewhere/gitfile", root_ / "linked/w/.git");
  EXPECT_EQ(gitio::git_folder(root_ / "linked/w/.git"), root_ / "linked/w/store/g");

  fs::create_directories(root_ / "folder/.git");
  EXPECT_EQ(gitio::git_folder(root_ / "folder/.git"), root_ / "folder/.git");
  fs::create_directories(root_ / "store/real");
  fs::create_directories(root_ / "to_folder");
  fs::create_directory_symlink("../store/real", root_ / "to_folder/.git");
  EXPECT_EQ(gitio::git_folder(root_ / "to_folder/.git"), root_ / "store/real");

  fs::create_directories(root_ / "pipe");
  ASSERT_EQ(::mkfifo((root_ / "pipe/.git").c_str(), 0600), 0);
  EXPECT_FALSE(gitio::git_folder(root_ / "pipe/.git"));
  fs::create_directories(root_ / "dangling");
  fs::create_symlink("nowhere", root_ / "dangling/.git");
  EXPECT_FALSE(gitio::git_folder(root_ / "dangling/.git"));
  EXPECT_FALSE(gitio::git_folder(root_ / "missing/.git"));
}

// A `commondir` names the common folder relative to the git folder, read
// whole with its line ends at the end dropped and cut at a NUL.
TEST_F(DotGit, CommonDirTextsAsGitReadsThem) {
  const struct {
    const char* what;
    std::string text;
    std::optional<std::string> names;  // relative to the root of the case; none: an error
  } cases[] = {
      {"one line", "../..\n", "main"},
      {"5,000 line feeds", with_line_feeds("../..", 5000), "main"},
      {"a NUL and more", std::string("../..\0junk", 10), "main"},
      {"CR LF", "../..\r\n", "main"},
      {"mixed line ends", "../..\r\r\n\n", "main"},
      {"no line end", "../..", "main"},
      {"a slash at the end", "../../\n", "main"},
      {"absolute", "@ROOT@/main\n", "main"},
      {"blanks after", "../..  \n", "main/worktrees/..  "},
      {"a second line", "../..\nmore\n", "main/worktrees/..\nmore"},
      {"a line feed alone", "\n", "main/worktrees/w"},
      {"a NUL first", std::string("\0../..\n", 7), "main/worktrees/w"},
      {"empty", "", std::nullopt},
  };
  int number = 0;
  for (const auto& c : cases) {
    const fs::path root = root_ / ("case" + std::to_string(++number));
    const fs::path git = root / "main/worktrees/w";
    std::string text = c.text;
    if (const std::size_t at = text.find("@ROOT@"); at != std::string::npos) text.replace(at, 6, root.string());
    write_bytes(git / "HEAD", "ref: refs/heads/main\n");
    write_bytes(git / "commondir", text);
    write_bytes(root / "wt/.git", "gitdir: " + git.string() + "\n");
    fs::create_directories(root / "wt/sub");
    const error::Result<fs::path> common = gitio::common_folder(git);
    if (!c.names) {
      EXPECT_FALSE(common.ok()) << c.what << ": " << common->string();
    } else {
      ASSERT_TRUE(common.ok()) << c.what << ": " << common.error().message();
      EXPECT_EQ(*common, root / *c.names) << c.what;
      make_git_folder(*common, false);
    }
    const auto asked = ask_git(root / "wt/sub", root_);
    if (!asked) continue;
    if (!c.names) {
      EXPECT_FALSE(asked->status.success()) << c.what << ": git found " << asked->out;
    } else {
      ASSERT_TRUE(asked->status.success()) << c.what << ": " << asked->err;
      EXPECT_EQ(asked->out, printed(git, *common)) << c.what;
    }
  }
}

// A git folder without `commondir` is its own common folder. A `commondir`
// that cannot be read is an error naming it: one git cannot read either (a
// folder, a link to nothing), one it would wait on for ever (a named pipe),
// and one larger than this program reads, which git would read.
TEST_F(DotGit, CommonDirThatCannotBeRead) {
  fs::create_directories(root_ / "own");
  EXPECT_EQ(gitio::common_folder(root_ / "own").value(), root_ / "own");
  const auto refusal = [&](const char* name) {
    const error::Result<fs::path> common = gitio::common_folder(root_ / name);
    return common.ok() ? "names " + common->string() : common.error().message();
  };
  fs::create_directories(root_ / "folder/commondir");
  EXPECT_EQ(refusal("folder"), "reading " + (root_ / "folder/commondir").string() + ": Is a directory");
  fs::create_directories(root_ / "dangling");
  fs::create_symlink("nowhere", root_ / "dangling/commondir");
  EXPECT_EQ(refusal("dangling"), "reading " + (root_ / "dangling/commondir").string() + ": No such file or directory");
  fs::create_directories(root_ / "pipe");
  ASSERT_EQ(::mkfifo((root_ / "pipe/commondir").c_str(), 0600), 0);
  EXPECT_EQ(refusal("pipe"), "reading " + (root_ / "pipe/commondir").string() + ": a named pipe, not a regular file");
  write_bytes(root_ / "big/commondir", "../main");
  fs::resize_file(root_ / "big/commondir", gitio::kMaxCommonDirBytes + 1);  // sparse: costs no disk
  EXPECT_EQ(refusal("big"), "reading " + (root_ / "big/commondir").string() + ": larger than " +
                                std::to_string(gitio::kMaxCommonDirBytes) + " bytes");
  fs::resize_file(root_ / "big/commondir", gitio::kMaxCommonDirBytes);
  EXPECT_EQ(refusal("big"), "names " + (root_ / "main").string());
}

// A `.git` folder is the repository git takes up where its common folder
// holds `objects` and `refs`: its own, or the one its `commondir` names. One
// whose `commondir` names a folder without them is passed over, as git
// passes it over; one whose `commondir` git cannot read is taken up (git
// gives up on it rather than look further up).
TEST_F(DotGit, RepositoryEntryTakenUpByItsCommonFolder) {
  make_git_folder(root_ / "common", false);
  const struct {
    const char* what;
    const char* commondir;  // nullptr: none; "/": a folder
    bool taken;
  } cases[] = {
      {"its own objects and refs", nullptr, true},
      {"a common folder with them", "../../../common\n\n", true},
      {"a common folder without them", "../../../nothing\n", false},
      {"a commondir git cannot read", "/", true},
  };
  int number = 0;
  for (const auto& c : cases) {
    const fs::path w = root_ / ("case" + std::to_string(++number)) / "w";
    fs::create_directories(w / "sub");
    write_bytes(w / ".git/HEAD", "ref: refs/heads/main\n");
    if (c.commondir == nullptr) {
      make_git_folder(w / ".git");
    } else if (std::string(c.commondir) == "/") {
      fs::create_directories(w / ".git/commondir");
    } else {
      write_bytes(w / ".git/commondir", c.commondir);
    }
    const std::optional<gitio::Repository> found = gitio::find_repository(w / "sub");
    if (c.taken) {
      ASSERT_TRUE(found) << c.what;
      EXPECT_EQ(found->path, w / ".git") << c.what;
      EXPECT_FALSE(found->bare) << c.what;
    } else {
      EXPECT_FALSE(found) << c.what << ": " << found->path.string();
    }
    const auto git = ask_git(w / "sub", root_);
    if (!git) continue;
    const bool passed_over = git->err.find("or any of the parent directories") != std::string::npos;
    EXPECT_EQ(!passed_over, c.taken) << c.what << ": " << git->err;
  }
}

// A folder that is a repository itself, as a bare one is, ends the search
// where git takes its HEAD: one that names a ref under refs/ (after "ref:"
// and any blanks, or as a link) or begins with an object id; with any other
// HEAD git passes over it, and so does the search, to the repository above.
TEST_F(DotGit, BareRepositoryTakenUpByItsHead) {
  const std::string id(40, 'a');
  const struct {
    const char* what;
    std::string head;  // "@LINK@": a link to refs/heads/main
    bool taken;
  } cases[] = {
      {"a branch", "ref: refs/heads/main\n", true},
      {"blanks after ref:", "ref: \t refs/heads/main\n", true},
      {"no blank after ref:", "ref:refs/heads/main", true},
      {"an object id", id + "\n", true},
      {"an object id and more", id + "junk", true},
      {"a link to a branch", "@LINK@", true},
      {"a ref outside refs/", "ref: heads/main\n", false},
      {"an object id one digit short", id.substr(1) + "\n", false},
      {"a digit that is no hex", id.substr(1) + "g\n", false},
      {"garbage", "garbage\n", false},
      {"empty", "", false},
  };
  int number = 0;
  for (const auto& c : cases) {
    const fs::path outer = root_ / ("case" + std::to_string(++number));
    make_git_folder(outer / ".git");
    const fs::path bare = outer / "bare.git";
    fs::create_directories(bare / "objects");
    fs::create_directories(bare / "refs/heads");
    if (c.head == "@LINK@") {
      fs::create_symlink("refs/heads/main", bare / "HEAD");
    } else {
      write_bytes(bare / "HEAD", c.head);
    }
    fs::create_directories(bare / "w");
    const std::optional<gitio::Repository> found = gitio::find_repository(bare / "w");
    ASSERT_TRUE(found) << c.what;
    EXPECT_EQ(found->path, c.taken ? bare : outer / ".git") << c.what;
    EXPECT_EQ(found->bare, c.taken) << c.what;
    EXPECT_EQ(gitio::work_tree_of(bare / "w").has_value(), !c.taken) << c.what;
    const auto git = ask_git(bare / "w", root_);
    if (!git) continue;
    ASSERT_TRUE(git->status.success()) << c.what << ": " << git->err;
    EXPECT_EQ(git->out.substr(0, git->out.find('\n')), (c.taken ? bare : outer / ".git").string()) << c.what;
  }
}


// The paths `git ls-files --others` lists in `dir` (standard error apart),
// with nothing above `ceiling` looked at; none when git is not on the
// machine.
std::optional<process::Output> others_listed(const fs::path& dir, const fs::path& ceiling) {
  return run_git_below(dir, ceiling, {"ls-files", "--others"});
}

// A `.git` file in a folder of a work tree, seen from above: git, listing
// the outer work tree, leaves the folder to a repository of its own only
// where the file names a git folder; one that names none (garbage, no path,
// a path to nothing or to a folder that is no git folder, a file over git's
// bound) it passes over, listing the folder's files as the outer tree's.
// Run below it, git takes every one of them up (and gives up on all but
// the first), so the work tree git works in there stays the inner folder,
// and so does the listing's where no work tree above holds it.
TEST_F(DotGit, GitFileSeenFromAboveNamesAGitFolderOrNothing) {
  make_git_folder(root_ / "store/g");
  fs::create_directories(root_ / "store/plain");
  const struct {
    const char* what;
    std::string text;
    bool nested;
  } cases[] = {
      {"a git folder", "gitdir: " + (root_ / "store/g").string() + "\n", true},
      {"garbage", "garbage\n", false},
      {"empty", "", false},
      {"no path", "gitdir: \n", false},
      {"a path to nothing", "gitdir: " + (root_ / "store/none").string() + "\n", false},
      {"a folder that is no git folder", "gitdir: " + (root_ / "store/plain").string() + "\n", false},
      {"over git's bound", "gitdir: " + (root_ / "store/g").string() + std::string(gitio::kMaxGitFileBytes, '\n'),
       false},
  };
  int number = 0;
  for (const auto& c : cases) {
    const fs::path outer = root_ / ("case" + std::to_string(++number));
    make_git_folder(outer / ".git");
    write_bytes(outer / "mid/.git", c.text);
    write_bytes(outer / "mid/sub/f.txt", "");
    EXPECT_EQ(gitio::nested_repository(outer / "mid/.git"), c.nested) << c.what;
    const std::optional<gitio::WorkTree> listing = gitio::listing_work_tree(outer / "mid/sub");
    ASSERT_TRUE(listing) << c.what;
    EXPECT_EQ(listing->top, c.nested ? outer / "mid" : outer) << c.what;
    EXPECT_EQ(listing->top / listing->below, outer / "mid/sub") << c.what;
    const std::optional<gitio::WorkTree> within = gitio::work_tree_of(outer / "mid/sub");
    ASSERT_TRUE(within) << c.what;
    EXPECT_EQ(within->top, outer / "mid") << c.what;
    const fs::path alone = root_ / ("alone" + std::to_string(number));
    write_bytes(alone / "mid/.git", c.text);
    fs::create_directories(alone / "mid/sub");
    const std::optional<gitio::WorkTree> alone_listing = gitio::listing_work_tree(alone / "mid/sub");
    ASSERT_TRUE(alone_listing) << c.what;
    EXPECT_EQ(alone_listing->top, alone / "mid") << c.what;

    const auto git = others_listed(outer, root_);
    if (!git) continue;
    ASSERT_TRUE(git->status.success()) << c.what << ": " << git->err;
    EXPECT_EQ(git->out.find("mid/sub/f.txt\n") == std::string::npos, c.nested) << c.what << ": " << git->out;
  }
}

}  // namespace

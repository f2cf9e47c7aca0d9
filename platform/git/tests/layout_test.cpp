// Folders told to be git folders by what they hold. Each case says whether
// git takes the folder for one; where git is on the machine, git is asked
// too (GIT_DIR naming the folder), and must agree.
#include "platform/git/layout.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/file/descriptor.hpp"
#include "platform/process/process.hpp"

namespace {

namespace fs = std::filesystem;

void layout_write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// `objects` and `refs` in `folder`, and a HEAD holding `head` where given.
void laid_out(const fs::path& folder, const std::optional<std::string>& head) {
  fs::create_directories(folder / "objects");
  fs::create_directories(folder / "refs");
  if (head) layout_write(folder / "HEAD", *head);
}

// Whether git takes `folder` for a git folder; none when git is not on the
// machine.
std::optional<bool> git_takes_folder(const fs::path& folder) {
  if (!process::find_program("git")) return std::nullopt;
  process::Command command{"git", {"rev-parse", "--git-dir"}, folder, {}};
  command.env = {{"GIT_DIR", "."},           {"GIT_WORK_TREE", std::nullopt}, {"GIT_COMMON_DIR", std::nullopt},
                 {"GIT_OBJECT_DIRECTORY", std::nullopt}, {"GIT_CONFIG_NOSYSTEM", "1"},
                 {"GIT_CONFIG_GLOBAL", "/dev/null"}, {"LC_ALL", "C"}};
  command.time_limit = std::chrono::seconds(10);
  auto run = process::run(command);
  if (!run.ok()) {
    ADD_FAILURE() << "git does not run: " << run.error().message();
    return std::nullopt;
  }
  return run->status.success();
}

error::Result<bool> judged(const fs::path& folder) {
  const fileio::Descriptor fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  return gitio::is_git_folder(fd.get());
}

class GitLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::canonical(fs::temp_directory_path()) / ("vorlix-gitlayout-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
};

// The HEAD git accepts: a reference after "ref:" and blanks git skips
// (space, tab, line feed, carriage return) within its first 255 bytes, an
// object name of 40 hexadecimal digits, or a link whose text begins with
// "refs/"; with `objects` and `refs` beside it.
TEST_F(GitLayout, AFolderIsOneWhereGitTakesItForOne) {
  const std::string hex40 = "0123456789abcdefABCDEF012345678901234567";
  const struct {
    const char* what;
    std::optional<std::string> head;  // none: no HEAD file
    const char* link = nullptr;       // HEAD as a link with this text
    bool objects = true;
    bool refs = true;
    bool git = false;
  } cases[] = {
      {"a branch", "ref: refs/heads/main\n", nullptr, true, true, true},
      {"no blank", "ref:refs/heads/main", nullptr, true, true, true},
      {"tab, line feed and carriage return", "ref:\t\n\r refs/x", nullptr, true, true, true},
      {"a vertical tab", "ref:\vrefs/x", nullptr, true, true, false},
      {"upper case", "REF: refs/x", nullptr, true, true, false},
      {"refs without a slash", "ref: refs", nullptr, true, true, false},
      {"a blank before", " ref: refs/x", nullptr, true, true, false},
      {"refs/ at byte 255", "ref:" + std::string(246, ' ') + "refs/", nullptr, true, true, true},
      {"refs/ past byte 255", "ref:" + std::string(247, ' ') + "refs/", nullptr, true, true, false},
      {"an object name", hex40 + "\n", nullptr, true, true, true},
      {"an object name and more", hex40 + "zz", nullptr, true, true, true},
      {"39 digits", hex40.substr(0, 39) + "\n", nullptr, true, true, false},
      {"empty", "", nullptr, true, true, false},
      {"no HEAD", std::nullopt, nullptr, true, true, false},
      {"a link to refs/", std::nullopt, "refs/heads/main", true, true, true},
      {"a link elsewhere", std::nullopt, "heads/main", true, true, false},
      {"no objects", "ref: refs/heads/main\n", nullptr, false, true, false},
      {"no refs", "ref: refs/heads/main\n", nullptr, true, false, false},
  };
  int number = 0;
  for (const auto& c : cases) {
    const fs::path folder = root_ / ("case" + std::to_string(++number));
    fs::create_directories(folder);
    if (c.objects) fs::create_directory(folder / "objects");
    if (c.refs) fs::create_directory(folder / "refs");
    if (c.head) layout_write(folder / "HEAD", *c.head);
    if (c.link) fs::create_symlink(c.link, folder / "HEAD");
    const auto is = judged(folder);
    ASSERT_TRUE(is.ok()) << c.what << ": " << is.error().message();
    EXPECT_EQ(*is, c.git) << c.what;
    if (const auto git = git_takes_folder(folder)) {
      EXPECT_EQ(*git, c.git) << c.what;
    }
  }
}

// A folder whose HEAD is git's but whose `objects` and `refs` lie in the
// common folder its `commondir` names (a linked work tree's git folder), and
// one whose `commondir` cannot be read, where git gives up: an error, since
// what it would name may be one. A named pipe for HEAD is no HEAD (git would
// wait on it for ever).
TEST_F(GitLayout, TheCommonFolderHoldsObjectsAndRefs) {
  laid_out(root_ / "main", "ref: refs/heads/main\n");
  layout_write(root_ / "main/worktrees/w/HEAD", "ref: refs/heads/w\n");
  layout_write(root_ / "main/worktrees/w/commondir", "../..\n");
  EXPECT_TRUE(*judged(root_ / "main/worktrees/w"));
  if (const auto git = git_takes_folder(root_ / "main/worktrees/w")) {
    EXPECT_TRUE(*git);
  }

  // Its own objects and refs count for nothing then.
  laid_out(root_ / "lone", "ref: refs/heads/w\n");
  layout_write(root_ / "lone/commondir", "../nowhere\n");
  EXPECT_FALSE(*judged(root_ / "lone"));
  if (const auto git = git_takes_folder(root_ / "lone")) {
    EXPECT_FALSE(*git);
  }

  laid_out(root_ / "odd", "ref: refs/heads/w\n");
  fs::create_directories(root_ / "odd/commondir");
  const auto odd = judged(root_ / "odd");
  EXPECT_FALSE(odd.ok());
  if (!odd.ok()) {
    EXPECT_NE(odd.error().message().find("commondir cannot be read"), std::string::npos);
  }

  laid_out(root_ / "pipe", std::nullopt);
  ASSERT_EQ(::mkfifo((root_ / "pipe/HEAD").c_str(), 0600), 0);
  EXPECT_FALSE(*judged(root_ / "pipe"));
}

}  // namespace

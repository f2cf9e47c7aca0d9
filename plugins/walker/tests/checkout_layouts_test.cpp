// Which checkout holds an analysed folder, in every layout git accepts,
// read as git reads it: the work tree git works in for the folder
// (gitio::work_tree_of) is the one `git rev-parse --show-toplevel` prints,
// the walk leaves out exactly the files `git check-ignore` says its rules
// leave out (the folder's own `.gitignore` and the exclude file of the
// repository git works in, none of them where git works in no work tree),
// and the checkout read wide (gitio::outermost_checkout) reaches each
// superproject around a submodule.
#include "platform/git/discovery.hpp"
#include "platform/process/process.hpp"
#include "plugins/walker/source_files.hpp"
#include "plugins/walker/tests/temp_tree.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using walker_test::TempTree;
using Names = std::vector<std::string>;

// What git does in `dir`, with nothing above `ceiling` looked at and none
// of the caller's git settings; an identity and local submodules of its own.
process::Output git_of_layout(const fs::path& dir, const fs::path& ceiling, Names args) {
  Names all = {"-c", "user.name=t", "-c", "user.email=t@example.com", "-c", "commit.gpgsign=false",
               "-c", "init.defaultBranch=main", "-c", "protocol.file.allow=always"};
  all.insert(all.end(), args.begin(), args.end());
  process::Command command{"git", std::move(all), dir, {}};
  command.env = {{"GIT_DIR", std::nullopt},          {"GIT_WORK_TREE", std::nullopt},
                 {"GIT_COMMON_DIR", std::nullopt},   {"GIT_CEILING_DIRECTORIES", ceiling.string()},
                 {"GIT_CONFIG_NOSYSTEM", "1"},       {"GIT_CONFIG_GLOBAL", "/dev/null"},
                 {"HOME", ceiling.string()},         {"XDG_CONFIG_HOME", (ceiling / "xdg").string()},
                 {"LC_ALL", "C"}};
  auto run = process::run(command);
  if (!run.ok()) {
    ADD_FAILURE() << "git does not run: " << run.error().message();
    return {};
  }
  return std::move(*run);
}

// Writes `text` to `file`, making the folders it needs.
void layout_file(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// A repository with one commit, made in `dir`.
void committed_layout(const fs::path& dir, const fs::path& ceiling) {
  fs::create_directories(dir);
  for (const Names& args : {Names{"init", "-q"}, Names{"commit", "-q", "--allow-empty", "-m", "first"}}) {
    const process::Output made = git_of_layout(dir, ceiling, args);
    EXPECT_TRUE(made.status.success()) << args[0] << ": " << made.err;
  }
}

void run_in_layout(const fs::path& dir, const fs::path& ceiling, const Names& args) {
  const process::Output ran = git_of_layout(dir, ceiling, args);
  EXPECT_TRUE(ran.status.success()) << args[0] << ": " << ran.err;
}

// Sets GIT_CEILING_DIRECTORIES for this process while it lives, so that the
// discovery stops where git is told to.
class CeilingForLayouts {
 public:
  explicit CeilingForLayouts(const fs::path& ceiling) {
    if (const char* old = std::getenv("GIT_CEILING_DIRECTORIES")) old_ = old;
    ::setenv("GIT_CEILING_DIRECTORIES", ceiling.c_str(), 1);
  }
  ~CeilingForLayouts() {
    if (old_) {
      ::setenv("GIT_CEILING_DIRECTORIES", old_->c_str(), 1);
    } else {
      ::unsetenv("GIT_CEILING_DIRECTORIES");
    }
  }
  CeilingForLayouts(const CeilingForLayouts&) = delete;
  CeilingForLayouts& operator=(const CeilingForLayouts&) = delete;

 private:
  std::optional<std::string> old_;
};

// The analysed folder holds gen.py, which its own `.gitignore` lists, and
// excl.py and own.py, which exclude files of the layout may list; main.py
// nothing lists. Each layout writes the exclude files that matter to it:
// own.py in that of the repository git works in, an anchored excl.py in
// one it must not work in.
TEST(CheckoutLayouts, EachReadingAgreesWithGit) {
  using Make = std::function<void(const fs::path& scratch)>;
  const struct {
    const char* name;
    Make make;
    const char* analysed;                 // below the scratch folder
    const char* work_tree;                // git's top-level; nullptr: none
    const char* outermost;                // nullptr: none
  } layouts[] = {
      {"a repository",
       [](const fs::path& s) {
         committed_layout(s / "r", s);
         layout_file(s / "r/.git/info/exclude", "own.py\n");
       },
       "r/sub", "r", "r"},
      {"a stray .git holding only HEAD, below a repository",
       [](const fs::path& s) {
         committed_layout(s / "r", s);
         layout_file(s / "r/.git/info/exclude", "own.py\n/sub/excl.py\n");
         layout_file(s / "r/sub/.git/HEAD", "ref: refs/heads/main\n");
       },
       "r/sub", "r", "r"},
      {"an empty .git folder, below a repository",
       [](const fs::path& s) {
         committed_layout(s / "r", s);
         layout_file(s / "r/.git/info/exclude", "/sub/excl.py\n");
         fs::create_directories(s / "r/sub/.git");
       },
       "r/sub", "r", "r"},
      {"a stray .git holding only HEAD, outside every repository",
       [](const fs::path& s) { layout_file(s / "p/sub/.git/HEAD", "ref: refs/heads/main\n"); },
       "p/sub", nullptr, nullptr},
      {"a .git file naming a git folder elsewhere",
       [](const fs::path& s) {
         fs::create_directories(s / "sep");
         fs::create_directories(s / "store");
         run_in_layout(s, s, {"init", "-q", "--separate-git-dir", (s / "store/g").string(), (s / "sep").string()});
         layout_file(s / "store/g/info/exclude", "own.py\n");
       },
       "sep/sub", "sep", "sep"},
      {"a submodule",
       [](const fs::path& s) {
         committed_layout(s / "lib", s);
         committed_layout(s / "super", s);
         run_in_layout(s / "super", s, {"submodule", "add", "-q", "../lib", "mod"});
         layout_file(s / "super/.git/info/exclude", "/mod/sub/excl.py\n");
         layout_file(s / "super/.git/modules/mod/info/exclude", "own.py\n");
       },
       "super/mod/sub", "super/mod", "super"},
      {"a linked work tree beside its main one",
       [](const fs::path& s) {
         committed_layout(s / "main", s);
         run_in_layout(s / "main", s, {"worktree", "add", "-q", "-b", "w", "../wt"});
         layout_file(s / "main/.git/info/exclude", "own.py\n");
       },
       "wt/sub", "wt", "wt"},
      {"a linked work tree inside its main one",
       [](const fs::path& s) {
         committed_layout(s / "main", s);
         run_in_layout(s / "main", s, {"worktree", "add", "-q", "-b", "w", "nested"});
         // Anchored at the top of the work tree git works in.
         layout_file(s / "main/.git/info/exclude", "/sub/own.py\n/nested/sub/excl.py\n");
       },
       "main/nested/sub", "main/nested", "main"},
      {"a repository nested in another",
       [](const fs::path& s) {
         committed_layout(s / "outer", s);
         committed_layout(s / "outer/in", s);
         layout_file(s / "outer/.git/info/exclude", "/in/sub/excl.py\n");
         layout_file(s / "outer/in/.git/info/exclude", "own.py\n");
       },
       "outer/in/sub", "outer/in", "outer/in"},
      {"a bare repository above, inside a checkout",
       [](const fs::path& s) {
         committed_layout(s / "o", s);
         layout_file(s / "o/.git/info/exclude", "excl.py\n");
         run_in_layout(s / "o", s, {"init", "-q", "--bare", "b.git"});
       },
       "o/b.git/w/sub", nullptr, "o"},
      {"no repository", [](const fs::path& s) { fs::create_directories(s / "plain"); }, "plain/sub", nullptr,
       nullptr},
  };
  const Names files = {"excl.py", "gen.py", "main.py", "own.py"};
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.name);
    const TempTree tree;
    const fs::path scratch = fs::canonical(tree.root());
    const CeilingForLayouts ceiling(scratch);
    layout.make(scratch);
    if (::testing::Test::HasFailure()) return;
    const fs::path analysed = scratch / layout.analysed;
    layout_file(analysed / ".gitignore", "gen.py\n");
    for (const std::string& file : files) layout_file(analysed / file, "");

    // The work tree git works in.
    const process::Output top = git_of_layout(analysed, scratch, {"rev-parse", "--show-toplevel"});
    const std::optional<gitio::WorkTree> work_tree = gitio::work_tree_of(analysed);
    if (layout.work_tree == nullptr) {
      EXPECT_FALSE(top.status.success()) << top.out;
      EXPECT_FALSE(work_tree) << work_tree->top;
    } else {
      EXPECT_EQ(top.out, (scratch / layout.work_tree).string() + "\n") << top.err;
      ASSERT_TRUE(work_tree);
      EXPECT_EQ(work_tree->top, scratch / layout.work_tree);
      EXPECT_EQ(work_tree->top / work_tree->below, analysed);
    }
    const std::optional<fs::path> outermost = gitio::outermost_checkout(analysed);
    if (layout.outermost == nullptr) {
      EXPECT_FALSE(outermost) << *outermost;
    } else {
      EXPECT_EQ(outermost, scratch / layout.outermost);
    }

    // What git's rules leave out (none where git works in no work tree:
    // check-ignore then fails) is what the walk leaves out.
    Names asked = {"check-ignore"};
    asked.insert(asked.end(), files.begin(), files.end());
    const process::Output ignored = git_of_layout(analysed, scratch, asked);
    Names kept;
    for (const std::string& file : files) {
      if (ignored.status.success() && ignored.out.find(file + "\n") != std::string::npos) continue;
      kept.push_back(file);
    }
    const Names exts = {"py"};
    const plugins::walker::UserDirs dirs{scratch.string(), (scratch / "xdg").string()};
    Names walked;
    for (const std::string& path :
         plugins::walker::source_files(analysed, {}, plugins::walker::Switches{}, exts, dirs)) {
      walked.push_back(fs::path(path).filename().string());
    }
    EXPECT_EQ(walked, kept) << "git check-ignore: " << ignored.out << ignored.err;
  }
}

}  // namespace

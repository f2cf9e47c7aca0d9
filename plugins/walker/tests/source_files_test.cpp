#include "plugins/walker/source_files.hpp"

#include "plugins/walker/file_counts.hpp"
#include "plugins/walker/tests/temp_tree.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <map>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using plugins::walker::Switches;
using plugins::walker::UserDirs;
using walker_test::TempTree;
using Paths = std::vector<std::string>;

const Switches kAll{true, true, true};

// A tree with its own HOME and XDG_CONFIG_HOME, so that the user's real git
// configuration never reaches the walk.
class SourceFiles : public ::testing::Test {
 protected:
  UserDirs dirs() const { return {(tree / "home").string(), (tree / "xdg").string()}; }

  // The files found below `root` (a path inside the tree), relative to it.
  Paths find(const std::string& root, const Switches& switches = kAll, const Paths& exts = {"py"},
             const Paths& skip = {}) const {
    const fs::path dir = tree / root;
    Paths out;
    for (const std::string& s : plugins::walker::source_files(dir, skip, switches, exts, dirs())) {
      EXPECT_TRUE(s.starts_with(dir.string() + "/")) << s;
      out.push_back(s.substr(dir.string().size() + 1));
    }
    return out;
  }

  TempTree tree;
};

TEST_F(SourceFiles, SkipDirectoriesPruneDirectoriesOnlyAndNeverTheRoot) {
  tree.file("build/main.py");
  tree.file("build/node_modules/dep.py");
  tree.file("build/node_modules.py");
  tree.file("build/Build/kept.py");
  tree.file("build/sub/build/gone.py");
  EXPECT_EQ(find("build", kAll, {"py"}, {"node_modules", "build"}),
            (Paths{"Build/kept.py", "main.py", "node_modules.py"}));
}

TEST_F(SourceFiles, ExtensionIsTheTextAfterTheLastDot) {
  tree.file("p/archive.tar.py");
  tree.file("p/py");
  tree.file("p/.py");
  tree.file("p/.hidden.py");
  tree.file("p/UPPER.PY");
  tree.file("p/a.pyc");
  tree.file("p/noext.");
  EXPECT_EQ(find("p", {true, true, false}), (Paths{".hidden.py", "archive.tar.py"}));
  EXPECT_EQ(find("p", {true, true, false}, {"py", "PY"}), (Paths{".hidden.py", "UPPER.PY", "archive.tar.py"}));
}

TEST_F(SourceFiles, ListIsSortedByPathBytes) {
  tree.file("p/pkg/__init__.py");
  tree.file("p/pkg.py");
  tree.file("p/b.py");
  tree.file("p/a/z.py");
  tree.file("p/B.py");
  EXPECT_EQ(find("p"), (Paths{"B.py", "a/z.py", "b.py", "pkg.py", "pkg/__init__.py"}));
}

TEST_F(SourceFiles, HiddenRule) {
  tree.file("p/.venv/lib.py");
  tree.file("p/.hidden.py");
  tree.file("p/shown.py");
  EXPECT_EQ(find("p"), (Paths{"shown.py"}));
  EXPECT_EQ(find("p", {true, true, false}), (Paths{".hidden.py", ".venv/lib.py", "shown.py"}));
  // a skip directory stays pruned whatever the hidden rule says
  EXPECT_EQ(find("p", {true, true, false}, {"py"}, {".venv"}), (Paths{".hidden.py", "shown.py"}));
}

TEST_F(SourceFiles, GitDirectoryIsNeverWalked) {
  tree.file("p/.git/hooks/x.py");
  tree.file("p/sub/.git/y.py");
  tree.file("p/a.py");
  EXPECT_EQ(find("p", {false, false, false}), (Paths{"a.py"}));
}

TEST_F(SourceFiles, RootIsWalkedWhateverItsNameOrTheRulesAboveIt) {
  tree.repository("repo");
  tree.file("repo/.gitignore", ".hidden/\nignored/\nbuild/\n");
  tree.file("repo/.hidden/a.py");
  tree.file("repo/ignored/b.py");
  tree.file("repo/build/c.py");
  EXPECT_EQ(find("repo/.hidden"), (Paths{"a.py"}));
  EXPECT_EQ(find("repo/ignored"), (Paths{"b.py"}));
  EXPECT_EQ(find("repo/build", kAll, {"py"}, {"build"}), (Paths{"c.py"}));
}

TEST_F(SourceFiles, GitRulesNeedAWorkTree) {
  tree.file("p/.gitignore", "gen.py\n");
  tree.file("p/.ignore", "local.py\n");
  tree.file("p/gen.py");
  tree.file("p/local.py");
  tree.file("p/main.py");
  // no .git anywhere: .gitignore has no effect, .ignore still does
  EXPECT_EQ(find("p"), (Paths{"gen.py", "main.py"}));

  tree.repository("p");
  EXPECT_EQ(find("p"), (Paths{"main.py"}));
  EXPECT_EQ(find("p", {false, true, true}), (Paths{"gen.py", "main.py"}));
  EXPECT_EQ(find("p", {true, false, true}), (Paths{"local.py", "main.py"}));
}

TEST_F(SourceFiles, WorkTreeFoundAboveTheRootOrOnTheWayDown) {
  tree.repository("top");
  tree.file("top/.gitignore", "up.py\n");  // above the root: applies as git applies it
  tree.file("top/.ignore", "*.py\n");      // above the root: never applies
  tree.file("top/root/.gitignore", "gen.py\n");
  tree.file("top/root/gen.py");
  tree.file("top/root/main.py");
  tree.file("top/root/up.py");
  EXPECT_EQ(find("top/root"), (Paths{"main.py"}));

  tree.file("plain/.gitignore", "a.py\n");  // not in a work tree
  tree.file("plain/a.py");
  tree.file("plain/repo/.gitignore", "b.py\n");
  tree.file("plain/repo/.git", "gitdir: ../../elsewhere\n");
  tree.file("plain/repo/a.py");
  tree.file("plain/repo/b.py");
  EXPECT_EQ(find("plain"), (Paths{"a.py", "repo/a.py"}));
}

// The `.gitignore` files above the root are read as the walk reads its
// own, from the folders on the way down from the work tree's top: a link
// and a named pipe are named and never opened; a file above the top of the
// work tree never applies.
TEST_F(SourceFiles, GitignoreFilesAboveTheRootAreReadAsTheWalksOwn) {
  tree.file("outside/.gitignore", "*.py\n");
  tree.repository("outside/top");
  tree.file("held", "linked.py\n");
  tree.symlink("../../held", "outside/top/.gitignore");
  tree.file("outside/top/mid/root/a.py");
  tree.file("outside/top/mid/root/linked.py");
  ASSERT_EQ(::mkfifo((tree / "outside/top/mid/.gitignore").c_str(), 0600), 0);
  api::Unreached unreached;
  Switches switches = kAll;
  switches.unreached = &unreached;
  EXPECT_EQ(find("outside/top/mid/root", switches), (Paths{"a.py", "linked.py"}));
  EXPECT_EQ(unreached.entries(),
            (std::map<std::string, std::string>{
                {(fs::canonical(tree / "outside/top") / ".gitignore").string(),
                 "cannot be read, so its rules do not apply: a symbolic link, not a regular file"},
                {(fs::canonical(tree / "outside/top/mid") / ".gitignore").string(),
                 "cannot be read, so its rules do not apply: a named pipe, not a regular file"}}));
}

TEST_F(SourceFiles, RepositoryExcludeFileIsAnchoredAtTheTopOfTheWorkTree) {
  tree.repository("top");
  tree.file("top/.git/info/exclude", "/root/gen/\nlocal_*.py\n");
  tree.file("top/root/gen/a.py");
  tree.file("top/root/local_x.py");
  tree.file("top/root/sub/gen/b.py");
  EXPECT_EQ(find("top/root"), (Paths{"sub/gen/b.py"}));
  EXPECT_EQ(find("top"), (Paths{"root/sub/gen/b.py"}));
}

TEST_F(SourceFiles, ExcludeFileOfALinkedWorkTree) {
  tree.file("main/.git/info/exclude", "skip.py\n");
  tree.file("main/.git/worktrees/wt/commondir", "../..\n");
  tree.file("wt/.git", "gitdir: " + (tree / "main/.git/worktrees/wt").string() + "\n");
  tree.file("wt/skip.py");
  tree.file("wt/keep.py");
  EXPECT_EQ(find("wt"), (Paths{"keep.py"}));
}

// The `.git` file is read as git reads it: whole, its line ends at the end
// dropped, the path up to a NUL; "gitdir:" without its blank is no `.git`
// file to git, so its exclude file is not the work tree's.
TEST_F(SourceFiles, ExcludeFileOfAGitFileReadAsGitReadsIt) {
  tree.file("store/g/info/exclude", "skip.py\n");
  const struct {
    const char* top;
    std::string dot_git;
    Paths found;
  } cases[] = {
      {"long", "gitdir: ../store/g" + std::string(5000, '\n'), {"keep.py"}},
      {"nul", std::string("gitdir: ../store/g\0junk", 23), {"keep.py"}},
      {"crlf", "gitdir: ../store/g\r\n", {"keep.py"}},
      {"no_blank", "gitdir:../store/g\n", {"keep.py", "skip.py"}},
      {"blank_after", "gitdir: ../store/g \n", {"keep.py", "skip.py"}},
  };
  for (const auto& c : cases) {
    tree.file(std::string(c.top) + "/.git", c.dot_git);
    tree.file(std::string(c.top) + "/skip.py");
    tree.file(std::string(c.top) + "/keep.py");
    Paths found = find(c.top);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, c.found) << c.top;
  }
}

TEST_F(SourceFiles, NestedRepositoryStopsTheOuterGitignoreButNotIgnoreFiles) {
  tree.repository("outer");
  tree.file("outer/.gitignore", "*.gen.py\n");
  tree.file("outer/.ignore", "*.tmp.py\n");
  tree.file("outer/x.gen.py");
  tree.repository("outer/inner");
  tree.file("outer/inner/.git/info/exclude", "only_inner.py\n");
  tree.file("outer/inner/x.gen.py");
  tree.file("outer/inner/x.tmp.py");
  tree.file("outer/inner/only_inner.py");
  tree.file("outer/only_inner.py");
  EXPECT_EQ(find("outer"), (Paths{"inner/x.gen.py", "only_inner.py"}));
}

TEST_F(SourceFiles, IgnoreFilesWinOverGitRules) {
  tree.repository("p");
  tree.file("p/.gitignore", "*.py\n!keep_git.py\n");
  tree.file("p/.ignore", "!*.py\nkeep_git.py\n");
  tree.file("p/a.py");
  tree.file("p/keep_git.py");
  EXPECT_EQ(find("p"), (Paths{"a.py"}));
}

TEST_F(SourceFiles, DeeperFilesWinAndIgnoredDirectoriesStayClosed) {
  tree.repository("p");
  tree.file("p/.gitignore", "*.py\n!/src/\nvendor/\n");
  tree.file("p/src/.gitignore", "!*.py\n");
  tree.file("p/src/a.py");
  tree.file("p/top.py");
  tree.file("p/vendor/.gitignore", "!*.py\n");
  tree.file("p/vendor/v.py");
  EXPECT_EQ(find("p"), (Paths{"src/a.py"}));
}

TEST_F(SourceFiles, GlobalExcludesFile) {
  tree.repository("p");
  tree.file("p/a.py");
  tree.file("p/b.py");
  tree.file("xdg/git/ignore", "a.py\n");
  EXPECT_EQ(find("p"), (Paths{"b.py"}));
  tree.file("home/.gitconfig", "[core]\n\texcludesFile = ~/my-ignore\n");
  tree.file("home/my-ignore", "b.py\n");
  EXPECT_EQ(find("p"), (Paths{"a.py"}));
  EXPECT_EQ(find("p", {false, true, true}), (Paths{"a.py", "b.py"}));
}

TEST_F(SourceFiles, SymbolicLinksAreNeitherFollowedNorCollected) {
  tree.file("p/real.py");
  tree.symlink("real.py", "p/link.py");
  tree.symlink(".", "p/loop");
  tree.symlink("../outside", "p/out");
  tree.file("outside/o.py");
  EXPECT_EQ(find("p"), (Paths{"real.py"}));
}

// An ignore file of the tree that is a symbolic link is read by no walk,
// as git reads none, wherever it leads: a file beside it, one outside the
// tree, nothing, a device. Each is named once however many walks meet it,
// and only where its kind of rules is read: a `.gitignore` link outside
// every repository, or with git's rules off, says nothing.
TEST_F(SourceFiles, IgnoreFilesThatAreLinksAreNamedAndNotRead) {
  const std::string why = "cannot be read, so its rules do not apply: a symbolic link, not a regular file";
  const struct {
    const char* name;
    const char* target;  // from p/
  } cases[] = {
      {"a file beside it", "rules"},
      {"a file outside the tree", "../outside_rules"},
      {"nothing", "missing"},
      {"a device", "/dev/zero"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree t;
    t.file("outside_rules", "a.py\n");
    t.repository("p");
    t.file("p/rules", "a.py\n");
    t.symlink(c.target, "p/.gitignore");
    t.symlink(c.target, "p/.ignore");
    t.file("p/a.py");
    t.file("p/b.py");
    t.file("q/a.py");
    t.symlink("../outside_rules", "q/.gitignore");
    const UserDirs d{(t / "home").string(), (t / "xdg").string()};
    api::Unreached unreached;
    api::KeptIgnoreFiles kept;
    Switches switches = kAll;
    switches.unreached = &unreached;
    switches.kept_ignores = &kept;
    for (int walk = 0; walk < 2; ++walk) {
      EXPECT_EQ(plugins::walker::source_files(t / "p", {}, switches, Paths{"py"}, d),
                (Paths{(t / "p/a.py").string(), (t / "p/b.py").string()}));
    }
    EXPECT_EQ(unreached.entries(), (std::map<std::string, std::string>{{(t / "p/.gitignore").string(), why},
                                                                       {(t / "p/.ignore").string(), why}}));
    // Outside every repository a `.gitignore` is nobody's rules.
    api::Unreached outside;
    switches.unreached = &outside;
    EXPECT_EQ(plugins::walker::source_files(t / "q", {}, switches, Paths{"py"}, d), (Paths{(t / "q/a.py").string()}));
    EXPECT_TRUE(outside.entries().empty());
    // With the switch of a kind of rules off, its files are not looked at.
    api::Unreached off;
    switches = Switches{false, false, true};
    switches.unreached = &off;
    EXPECT_EQ(plugins::walker::source_files(t / "p", {}, switches, Paths{"py"}, d).size(), 2U);
    EXPECT_TRUE(off.entries().empty());
  }
}

// The repository's exclude file is read as git reads it, through a link at
// its `info` folder or its own name (ignore files of the tree that are
// links are not).
TEST_F(SourceFiles, TheExcludeFileIsReadThroughItsLinksAsGitReadsIt) {
  const struct {
    const char* name;
    void (*make)(const TempTree& t);
    Paths found;
  } cases[] = {
      {"a regular file", [](const TempTree& t) { t.file("p/.git/info/exclude", "a.py\n"); }, Paths{"b.py"}},
      {"a link to a file of rules",
       [](const TempTree& t) {
         t.file("p/rules", "a.py\n");
         t.symlink("../../rules", "p/.git/info/exclude");
       },
       Paths{"b.py"}},
      {"in an info folder that is a link",
       [](const TempTree& t) {
         t.file("p/held/exclude", "a.py\n");
         t.symlink("../held", "p/.git/info");
       },
       Paths{"b.py"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree t;
    t.repository("p");
    c.make(t);
    t.file("p/a.py");
    t.file("p/b.py");
    api::Unreached unreached;
    Switches switches = kAll;
    switches.unreached = &unreached;
    Paths out;
    plugins::walker::walk(t / "p", switches, UserDirs{(t / "home").string(), (t / "xdg").string()},
                          [&](const plugins::walker::Entry& e) {
                            if (e.type == plugins::walker::EntryType::file && e.relative.ends_with(".py"))
                              out.emplace_back(e.relative);
                            return plugins::walker::Visit::enter;
                          });
    std::sort(out.begin(), out.end());
    EXPECT_EQ(out, c.found);
    EXPECT_TRUE(unreached.entries().empty());
  }
}

// An ignore file, the repository's exclude file, the global excludes file
// or the `.git` entry itself may be a FIFO (reading would block) or a link
// to /dev/zero (reading would never end): each is skipped as an unreadable
// file is, and noted; the walk finishes.
TEST_F(SourceFiles, IgnoreFilesThatAreNoRegularFilesAreSkipped) {
  for (const bool fifo : {true, false}) {
    TempTree t;
    auto special = [&](const std::string& rel) {
      fs::create_directories((t / rel).parent_path());
      if (fifo) ASSERT_EQ(::mkfifo((t / rel).c_str(), 0600), 0) << rel;
      else fs::create_symlink("/dev/zero", t / rel);
    };
    t.repository("p");
    special("p/.git/info/exclude");
    special("xdg/git/ignore");
    special("p/.gitignore");
    special("p/.ignore");
    special("q/.git");
    t.file("p/a.py");
    t.file("q/b.py");
    const UserDirs d{(t / "home").string(), (t / "xdg").string()};
    api::Unreached unreached;
    Switches switches = kAll;
    switches.unreached = &unreached;
    auto walk = [&](const std::string& root) {
      Paths out;
      plugins::walker::walk(t / root, switches, d, [&](const plugins::walker::Entry& e) {
        if (e.type == plugins::walker::EntryType::file) out.emplace_back(e.relative);
        return plugins::walker::Visit::enter;
      });
      return out;
    };
    EXPECT_EQ(walk("p"), (Paths{"a.py"})) << fifo;
    EXPECT_EQ(walk("q"), (Paths{"b.py"})) << fifo;
    // The global file (the user's own, noted apart) was refused and noted;
    // q's `.git` names no repository; the exclude file that is a named pipe
    // or a link to a device and the in-tree ignore files are named too,
    // never opened (git reads no linked ignore file of the tree).
    const std::string why = "cannot be read, so its rules do not apply: " +
                            std::string(fifo ? "a named pipe" : "a character device") + ", not a regular file";
    const std::string tree_why =
        fifo ? why : "cannot be read, so its rules do not apply: a symbolic link, not a regular file";
    std::map<std::string, std::string> tree_entries;
    tree_entries.emplace((t / "p/.git/info/exclude").string(),
                         fifo ? why
                              : "cannot be read, so its rules do not apply: a link to /dev/zero, under /dev, which is "
                                "not read");
    tree_entries.emplace((t / "p/.gitignore").string(), tree_why);
    tree_entries.emplace((t / "p/.ignore").string(), tree_why);
    EXPECT_EQ(unreached.entries(), tree_entries) << fifo;
    EXPECT_EQ(unreached.users_files(), (std::map<std::string, std::string>{{(t / "xdg/git/ignore").string(), why}}))
        << fifo;
  }
}

TEST_F(SourceFiles, UnreadableDirectoryIsSkippedAndReported) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  tree.file("p/a.py");
  tree.file("p/locked/b.py");
  tree.file("p/z/c.py");
  fs::permissions(tree / "p/locked", fs::perms::none);
  EXPECT_EQ(find("p"), (Paths{"a.py", "z/c.py"}));

  api::Unreached unreached;
  Switches switches = kAll;
  switches.unreached = &unreached;
  plugins::walker::walk(tree / "p", switches, dirs(),
                        [](const plugins::walker::Entry&) { return plugins::walker::Visit::enter; });
  EXPECT_EQ(unreached.entries(), (std::map<std::string, std::string>{
                                     {(tree / "p/locked").string(), "cannot be listed: Permission denied"}}));
}

TEST_F(SourceFiles, MissingRootGivesNothing) {
  EXPECT_EQ(find("absent"), Paths{});
  tree.file("file.py");
  EXPECT_EQ(find("file.py"), Paths{});
}

TEST_F(SourceFiles, WalkReportsEntriesWithTheirDepthAndObeysPruning) {
  tree.file("p/a/b/c.py");
  tree.file("p/a/skip/d.py");
  tree.symlink("a", "p/l");
  std::vector<std::string> seen;
  plugins::walker::walk(tree / "p", kAll, dirs(), [&](const plugins::walker::Entry& e) {
    seen.push_back(std::string(e.relative) + ":" + std::to_string(e.depth) + ":" +
                   std::to_string(static_cast<int>(e.type)));
    EXPECT_EQ(e.path, (tree / "p").string() + "/" + std::string(e.relative));
    EXPECT_TRUE(e.relative.ends_with(e.name));
    return e.name == "skip" ? plugins::walker::Visit::prune : plugins::walker::Visit::enter;
  });
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (Paths{"a/b/c.py:3:0", "a/b:2:1", "a/skip:2:1", "a:1:1", "l:1:2"}));
}

// One walk lists the files and the folders of the names asked for that it
// enters, the shallower first, then by bytes.
TEST_F(SourceFiles, FoldersOfAGivenNameComeWithTheFiles) {
  tree.file("w/b/include/x.h");
  tree.file("w/include/y.h");
  tree.file("w/a/include/z.c");
  tree.dir("w/a/include/include");
  tree.dir("w/inc");
  tree.dir("w/build/include");  // pruned
  tree.dir("w/.hidden/include");  // hidden
  tree.file("w/include.h");  // a file of that name is no folder
  const fs::path root = tree / "w";
  const plugins::walker::SourcesAndFolders found =
      plugins::walker::sources_and_folders(root, Paths{"build"}, kAll, Paths{"h"}, Paths{"include", "inc"});
  Paths folders;
  for (const std::string& folder : found.folders) folders.push_back(folder.substr(root.string().size() + 1));
  EXPECT_EQ(folders, (Paths{"inc", "include", "a/include", "b/include", "a/include/include"}));
  EXPECT_EQ(found.files, (Paths{root.string() + "/b/include/x.h", root.string() + "/include.h",
                                root.string() + "/include/y.h"}));
}

// Names that read as one once repaired as UTF-8 (they differ only in bytes
// that are no UTF-8, or one holds U+FFFD itself) would make one node id of
// two files: the first in byte order is listed, the others given as its
// twins; a name whose repair is its own stays.
TEST_F(SourceFiles, NamesThatRepairToOneAreListedOnce) {
  tree.file("p/bad\xfex.py");
  tree.file("p/bad\xffx.py");
  tree.file("p/bad\xef\xbf\xbdy.py");
  tree.file("p/bad\xfey.py");
  tree.file("p/d\xfe/a.py");
  tree.file("p/d\xff/a.py");
  tree.file("p/lone\xc3.py");
  EXPECT_EQ(find("p"), (Paths{"bad\xef\xbf\xbdy.py", "bad\xfex.py", "d\xfe/a.py", "lone\xc3.py"}));
  const fs::path dir = tree / "p";
  const auto found = plugins::walker::sources_and_folders(dir, {}, kAll, Paths{"py"}, {});
  ASSERT_EQ(found.twins.size(), 3u);
  const auto twin = [&](std::size_t i) {
    return found.twins[i].kept.substr(dir.string().size() + 1) + " | " +
           found.twins[i].left_out.substr(dir.string().size() + 1);
  };
  EXPECT_EQ(twin(0), "bad\xef\xbf\xbdy.py | bad\xfey.py");
  EXPECT_EQ(twin(1), "bad\xfex.py | bad\xffx.py");
  EXPECT_EQ(twin(2), "d\xfe/a.py | d\xff/a.py");
}

// What a walk of `root` (a path inside `t`) lists, relative to the root,
// and what it notes it cannot reach, relative to the root too; given the
// files git tracks, when there are.
struct Walked {
  Paths files;
  std::map<std::string, std::string> unreached;
};
Walked walk_noting(const TempTree& t, const std::string& root, Switches switches = kAll,
                   const std::optional<api::TrackedFiles>& files = std::nullopt) {
  api::Tracked tracked([&] { return files; });
  api::Unreached unreached;
  if (files) switches.tracked = &tracked;
  switches.unreached = &unreached;
  const fs::path dir = t / root;
  Walked out;
  const UserDirs dirs{(t / "home").string(), (t / "xdg").string()};
  for (const std::string& s : plugins::walker::source_files(dir, {}, switches, Paths{"py"}, dirs))
    out.files.push_back(s.substr(dir.string().size() + 1));
  for (const auto& [path, why] : unreached.entries())
    out.unreached.emplace(path.substr(std::min(path.size(), dir.string().size() + 1)), why);
  return out;
}

// The files git tracks below `folder` (a path inside `t`).
api::TrackedFiles tracked_below(const TempTree& t, const std::string& folder, Paths paths) {
  std::sort(paths.begin(), paths.end());
  return {(t / folder).string(), std::move(paths)};
}

// What the walk cannot reach of what it seeks is noted with why: a folder
// it cannot list (see UnreadableDirectoryIsSkippedAndReported), a named
// pipe or a socket named like a source. A link, or anything named
// otherwise, is passed over without a word. A path longer than the system
// takes in one call (a file's, or a folder's) is reached from the folders
// the walk holds, and its files are found.
TEST_F(SourceFiles, WhatCannotBeReachedIsNoted) {
  tree.file("p/a.py");
  ASSERT_EQ(::mkfifo((tree / "p/pipe.py").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((tree / "p/pipe.txt").c_str(), 0600), 0);
  tree.symlink("a.py", "p/link.py");
  tree.symlink("/dev/null", "p/null.py");
  const fs::path socket_path = tree / "p/sock.py";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socket_path.native().size(), sizeof(address.sun_path));
  std::copy(socket_path.native().begin(), socket_path.native().end(), address.sun_path);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  ::close(fd);
  // Folders of 200 bytes until a file's path passes PATH_MAX, then one
  // folder more, whose own path passes it too.
  const std::string name(200, 'd');
  std::string deep = "p/deep";
  while ((tree / deep / name / "x.py").native().size() < PATH_MAX) deep += "/" + name;
  tree.dir(deep);
  const int at = ::open((tree / deep).c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(at, 0);
  ASSERT_EQ(::mkdirat(at, name.c_str(), 0755), 0);
  const int file = ::openat(at, (name + ".py").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(file, 0);
  ::close(file);
  ::close(at);
  ASSERT_GE((tree / deep / (name + ".py")).native().size(), std::size_t{PATH_MAX});

  // A file in that folder, whose path passes PATH_MAX as well.
  const int outer = ::open((tree / deep).c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(outer, 0);
  const int inner = ::openat(outer, name.c_str(), O_RDONLY | O_DIRECTORY);
  ::close(outer);
  ASSERT_GE(inner, 0);
  const int below = ::openat(inner, "x.py", O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(below, 0);
  ::close(below);
  ::close(inner);

  const std::string long_file = deep.substr(2) + "/" + name + ".py";
  const std::string below_long_folder = deep.substr(2) + "/" + name + "/x.py";
  const Walked found = walk_noting(tree, "p");
  EXPECT_EQ(found.files, (Paths{"a.py", long_file, below_long_folder}));
  EXPECT_EQ(found.unreached, (std::map<std::string, std::string>{{"pipe.py", "a named pipe, not a regular file"},
                                                                 {"sock.py", "a socket, not a regular file"}}));

  // The count of one walk over several languages notes them as well, and
  // counts none of them.
  api::Unreached unreached;
  Switches switches = kAll;
  switches.unreached = &unreached;
  const Paths py = {"py"};
  const std::vector<plugins::walker::CountedSet> sets = {{py, {}, {}, {}, {}}};
  const std::vector<plugins::walker::SetCount> counts = plugins::walker::count_files(tree / "p", switches, sets);
  EXPECT_EQ(counts[0].total(), 3U);
  EXPECT_EQ(unreached.entries().size(), 2U);
}

// A tree far deeper than the walk holds folders open for (600 levels, a
// file and a folder beside each): every file is found, those below the
// folders it reaches again name by name too.
TEST_F(SourceFiles, AVeryDeepTreeIsWalkedWhole) {
  std::string deep = "p";
  Paths expected;
  for (int level = 0; level < 600; ++level) {
    deep += "/a";
    if (level % 50 == 0 || level > 590) {
      tree.file(deep + "/f.py");
      tree.file(deep + "/b/g.py");
      expected.push_back(deep.substr(2) + "/b/g.py");
      expected.push_back(deep.substr(2) + "/f.py");
    }
  }
  tree.file(deep + "/end.py");
  expected.push_back(deep.substr(2) + "/end.py");
  std::sort(expected.begin(), expected.end());
  const Walked found = walk_noting(tree, "p");
  EXPECT_EQ(found.files, expected);
  EXPECT_TRUE(found.unreached.empty());
}

// An ignore file that is no regular file (a named pipe, a link, which git
// reads none of) is named, its rules unapplied, and the walk never waits
// on it. The user's global excludes file that cannot be read is noted
// apart, as the user's own.
TEST_F(SourceFiles, IgnoreFilesThatCannotBeReadAreNoted) {
  tree.repository("p");
  tree.file("p/pkg/a.py");
  tree.file("p/pkg/big.py");
  tree.file("p/linked/c.py");
  tree.file("p/rules", "c.py\n");
  tree.symlink("../rules", "p/linked/.gitignore");
  ASSERT_EQ(::mkfifo((tree / "p/pkg/.gitignore").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((tree / "p/pkg/.ignore").c_str(), 0600), 0);
  tree.dir("xdg/git");
  ASSERT_EQ(::mkfifo((tree / "xdg/git/ignore").c_str(), 0600), 0);

  api::Unreached unreached;
  Switches switches = kAll;
  switches.unreached = &unreached;
  const UserDirs dirs{(tree / "home").string(), (tree / "xdg").string()};
  const fs::path dir = tree / "p";
  Paths files;
  for (const std::string& s : plugins::walker::source_files(dir, {}, switches, Paths{"py"}, dirs))
    files.push_back(s.substr(dir.string().size() + 1));
  EXPECT_EQ(files, (Paths{"linked/c.py", "pkg/a.py", "pkg/big.py"}));
  const std::string why = "cannot be read, so its rules do not apply: a named pipe, not a regular file";
  EXPECT_EQ(unreached.entries(),
            (std::map<std::string, std::string>{
                {(dir / "linked/.gitignore").string(),
                 "cannot be read, so its rules do not apply: a symbolic link, not a regular file"},
                {(dir / "pkg/.gitignore").string(), why},
                {(dir / "pkg/.ignore").string(), why}}));
  EXPECT_EQ(unreached.users_files(),
            (std::map<std::string, std::string>{{(tree / "xdg/git/ignore").string(), why}}));
}

// The walks of one run read each ignore file once: those after the first
// take its rules as the first read them, though the file was rewritten or
// replaced meanwhile, so that every walk leaves out the same files; a walk
// from a folder below takes the files of its folders too. The `.ignore`
// files above a walk's root still never apply to it. A walk of its own
// reads the files as they are.
TEST_F(SourceFiles, TheWalksOfARunReadEachIgnoreFileOnce) {
  tree.repository("p");
  tree.file("p/.ignore", "a.py\n");
  tree.file("p/.gitignore", "d.py\n");
  tree.file("p/sub/.ignore", "b.py\n");
  for (const char* file : {"p/x.py", "p/sub/a.py", "p/sub/b.py", "p/sub/c.py", "p/sub/d.py"}) tree.file(file);
  api::KeptIgnoreFiles kept;
  Switches run = kAll;
  run.kept_ignores = &kept;
  const Paths first = {"sub/c.py", "x.py"};
  EXPECT_EQ(find("p", run), first);

  tree.file("p/.ignore", "x.py\n");
  tree.file("p/sub/rules", "c.py\n");
  fs::rename(tree / "p/sub/rules", tree / "p/sub/.ignore");
  tree.file("p/.gitignore", "");
  EXPECT_EQ(find("p", run), first);
  EXPECT_EQ(find("p/sub", run), (Paths{"a.py", "c.py"}));
  EXPECT_EQ(find("p"), (Paths{"sub/a.py", "sub/b.py", "sub/d.py"}));
}

// A file git tracks is walked whatever git's rules (a .gitignore, the
// exclude file, the global excludes file) say, also in a folder they leave
// out, where its untracked neighbours stay out; the `.ignore` files and the
// hidden rule still apply to it.
TEST_F(SourceFiles, TrackedFilesAreWalkedWhateverGitsRulesSay) {
  tree.repository("p");
  tree.file("p/.git/info/exclude", "excluded.py\n");
  tree.file("xdg/git/ignore", "global.py\n");
  tree.file("p/.gitignore", "big.py\nother.py\nbuild/\n");
  tree.file("p/.ignore", "mine.py\n!build/loose.py\n");
  for (const char* file : {"big.py", "other.py", "excluded.py", "global.py", "mine.py", ".dot.py", "plain.py",
                           "build/kept.py", "build/loose.py", "build/deep/kept.py", "build/deep/loose.py"}) {
    tree.file(std::string("p/") + file);
  }
  const api::TrackedFiles tracked = tracked_below(
      tree, "p", {"big.py", "excluded.py", "global.py", "mine.py", ".dot.py", "plain.py", "build/kept.py",
                  "build/deep/kept.py"});
  EXPECT_EQ(walk_noting(tree, "p", kAll, tracked).files,
            (Paths{"big.py", "build/deep/kept.py", "build/kept.py", "excluded.py", "global.py", "plain.py"}));
  // Without the list git's rules leave out tracked files too.
  EXPECT_EQ(walk_noting(tree, "p").files, (Paths{"plain.py"}));
  // Git's rules off, or the hidden rule off: what the switches say.
  EXPECT_EQ(walk_noting(tree, "p", {false, true, true}, tracked).files,
            (Paths{"big.py", "build/deep/kept.py", "build/deep/loose.py", "build/kept.py", "build/loose.py",
                   "excluded.py", "global.py", "other.py", "plain.py"}));
  EXPECT_EQ(walk_noting(tree, "p", {true, true, false}, tracked).files,
            (Paths{".dot.py", "big.py", "build/deep/kept.py", "build/kept.py", "excluded.py", "global.py",
                   "plain.py"}));
}

// A walk from a folder below the analysed one (a JavaScript source root)
// finds its tracked files by their paths below the analysed folder; a
// tracked submodule that git's rules list is entered, and its own
// repository's rules apply inside it.
TEST_F(SourceFiles, TrackedFilesOfAWalkBelowTheAnalysedFolder) {
  tree.repository("p");
  tree.file("p/.gitignore", "sub/\n");
  tree.file("p/src/.gitignore", "gen.py\n");
  tree.file("p/src/gen.py");
  tree.file("p/src/other/gen.py");
  tree.dir("p/.git/modules/sub/objects");
  tree.dir("p/.git/modules/sub/refs");
  tree.file("p/.git/modules/sub/HEAD", "ref: refs/heads/main\n");
  tree.file("p/sub/.git", "gitdir: ../.git/modules/sub\n");
  tree.file("p/sub/.gitignore", "local.py\n");
  tree.file("p/sub/lib.py");
  tree.file("p/sub/local.py");
  const api::TrackedFiles tracked = tracked_below(tree, "p", {"src/gen.py", "sub"});
  EXPECT_EQ(walk_noting(tree, "p/src", kAll, tracked).files, (Paths{"gen.py"}));
  EXPECT_EQ(walk_noting(tree, "p", kAll, tracked).files, (Paths{"src/gen.py", "sub/lib.py"}));
}

// A walk from a folder below the analysed one, told of it, applies the
// `.ignore` files of the folders on the way, each from its own folder,
// also across a repository of its own on that way, whose own `.gitignore`
// files apply there and the outer checkout's do not; outside every
// repository a `.gitignore` is nobody's rules. Not told, it starts at its
// root alone.
TEST_F(SourceFiles, AWalkBelowTheAnalysedFolderTakesTheIgnoreFilesOnItsWay) {
  tree.repository("p");
  tree.file("p/.ignore", "/sub/src/a.py\nd.py\n");
  tree.file("p/.gitignore", "b.py\n");
  tree.repository("p/sub");
  tree.file("p/sub/.ignore", "!d.py\n");
  tree.file("p/sub/.gitignore", "c.py\n");
  tree.file("q/.ignore", "src/a.py\n");
  tree.file("q/.gitignore", "b.py\n");
  for (const char* folder : {"p/sub/src/", "q/src/"}) {
    for (const char* file : {"a.py", "b.py", "c.py", "d.py", "e.py"}) tree.file(std::string(folder) + file);
  }
  Switches below = kAll;
  below.analysed = tree / "p";
  EXPECT_EQ(find("p/sub/src", below), (Paths{"b.py", "d.py", "e.py"}));
  below.analysed = tree / "q";
  EXPECT_EQ(find("q/src", below), (Paths{"b.py", "c.py", "d.py", "e.py"}));
  // A path that names no folder above the root as written is no way down.
  below.analysed = tree / "p/../p";
  EXPECT_EQ(find("p/sub/src", below), (Paths{"a.py", "b.py", "d.py", "e.py"}));
  EXPECT_EQ(find("q/src"), (Paths{"a.py", "b.py", "c.py", "d.py", "e.py"}));
}

// The files git tracks are asked for when git's rules first leave an entry
// out, once for all the walks that share them; a walk that meets no such
// entry asks nothing.
TEST_F(SourceFiles, TrackedFilesAreAskedForOnceAndOnlyWhenNeeded) {
  tree.repository("p");
  tree.file("p/.gitignore", "gen.py\n");
  tree.file("p/a.py");
  tree.file("p/.ignore", "local.py\n");
  tree.file("p/local.py");
  int asked = 0;
  api::Tracked tracked([&] {
    ++asked;
    return std::optional<api::TrackedFiles>(api::TrackedFiles{(tree / "p").string(), {"gen.py"}});
  });
  Switches switches = kAll;
  switches.tracked = &tracked;
  EXPECT_EQ(plugins::walker::source_files(tree / "p", {}, switches, Paths{"py"}, dirs()).size(), 1U);
  EXPECT_EQ(asked, 0);
  tree.file("p/gen.py");
  for (int walk = 0; walk < 2; ++walk) {
    EXPECT_EQ(plugins::walker::source_files(tree / "p", {}, switches, Paths{"py"}, dirs()).size(), 2U);
  }
  EXPECT_EQ(asked, 1);
}

}  // namespace

// The git facts that `vorlix report` and `vorlix check` gather, on
// checkouts made to attack whoever analyses them and on the ordinary ones
// that must keep their facts. Every run is bounded by `timeout`; a command a
// checkout names would create a marker file outside the tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/json/value.hpp"
#include "platform/process/process.hpp"
#include "tests/support/files.hpp"
#include "tests/support/git.hpp"
#include "tests/support/program.hpp"
#include "tests/support/text.hpp"

namespace {

namespace fs = std::filesystem;
using e2e::cat;
using e2e::occurrences;
using e2e::Outcome;
using e2e::read;
using e2e::committed;
using e2e::git_in;
using e2e::Scratch;
using e2e::write;


// A file outside every tree under analysis that a command the checkout
// names would create.
struct Marker {
  Scratch dir;
  fs::path file = dir / "ran";
  std::string touch() const { return "touch '" + file.string() + "'"; }
  bool ran() const { return fs::exists(file); }
};

// `vorlix COMMAND input --plugins python` at verbose level, killed after a
// minute; `report` writes its snapshot to standard output. `more` follows
// the program's arguments (no git overrides but those it gives), `env`
// changes its environment further.
Outcome analyse(const std::string& command, const fs::path& input, const std::vector<std::string>& more = {},
                const process::Command::Env& env = {}) {
  const Scratch cwd;
  std::vector<std::string> args = {"--output.mode", "verbose", command, input.string(), "--plugins", "python"};
  if (command == "report") args = cat(args, {"--output.json.path", "-"});
  process::Command::Env all = {{"NO_COLOR", "1"}, {"TZ", "UTC0"}};
  all.insert(all.end(), env.begin(), env.end());
  return e2e::vorlix_after("exec timeout 60 ", cwd.path(), cat(args, more), all);
}

// The git facts of a report run, or null when the snapshot has none.
jsonio::Value git_facts(const Outcome& run) {
  EXPECT_EQ(run.status, 0) << run.err;
  if (run.status != 0) return jsonio::Value();
  const jsonio::Value snapshot = jsonio::Value::parse(run.out);
  return snapshot.contains("git") ? snapshot["git"] : jsonio::Value();
}

// The text of a git configuration that declares "origin" a promisor remote
// (so git fetches what the repository lacks from it), with `remote` lines
// that name where and how, and `more` after it.
std::string promisor_config(const std::string& remote, const std::string& more = "") {
  return "[core]\n\trepositoryformatversion = 1\n[extensions]\n\tpartialClone = origin\n"
         "[remote \"origin\"]\n\tpromisor = true\n" +
         remote + more;
}

constexpr const char* kMissingCommit = "1111111111111111111111111111111111111111";

// A subfolder that holds, as ordinary committed files, what git takes for a
// repository without a work tree: its configuration names a promisor remote
// whose fetch runs a command, and HEAD names a commit it lacks. From a
// source archive or from a clone alike, analysing that subfolder must run
// nothing: git refuses the folder, and the run goes on without git facts.
// The refusal is told in git's own words, in English whatever language the
// caller's environment asks git for.
TEST(GitE2e, ARepositoryLaidOutAsFilesIsRefused) {
  const struct {
    bool in_clone;
    const char* language;
  } cases[] = {{false, ""}, {true, ""}, {false, "de"}};
  for (const auto [in_clone, language] : cases) {
    const Scratch tree;
    const Marker marker;
    const fs::path sub = tree / "vendored";
    write(sub / "HEAD", "ref: refs/heads/main\n");
    write(sub / "refs/heads/main", std::string(kMissingCommit) + "\n");
    write(sub / "objects/info/.keep", "");
    write(sub / "config", promisor_config("\turl = ssh://example.invalid/x.git\n",
                                          "[core]\n\tworktree = .\n\tsshCommand = " + marker.touch() + "; false\n"));
    write(sub / "lib.py", "VALUE = 1\n");
    if (in_clone) committed(tree.path(), {{"main.py", "import vendored\n"}});

    for (const std::string command : {"report", "check"}) {
      SCOPED_TRACE(command + (in_clone ? " in a clone" : " in an archive") + " " + language);
      const Outcome run = analyse(command, sub, {}, {{"LANGUAGE", language}});
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_FALSE(marker.ran()) << run.err;
      EXPECT_EQ(occurrences(run.err, "⚠ no git facts: git refuses the analysed folder: fatal: cannot use bare "
                                     "repository "),
                1u)
          << run.err;
      EXPECT_NE(run.err.find("safe.bareRepository"), std::string::npos) << run.err;
      if (command == "report") {
        EXPECT_TRUE(git_facts(run).is_null()) << run.out;
      }
    }
  }
}

// A checkout whose configuration declares a promisor remote, with the
// commit HEAD names missing: `git status` would fetch it through the
// transport the configuration names, and the transport runs a command.
// Nothing runs, whatever the transport and although the checkout allows
// it; branch and commit still come, and the count is 0 with a warning.
TEST(GitE2e, APromisorRemoteFetchesNothing) {
  const Scratch elsewhere;
  committed(elsewhere / "upstream", {{"a.py", "A = 1\n"}});
  const struct {
    const char* transport;
    std::function<std::string(const Marker&)> remote;
  } cases[] = {
      {"ssh",
       [](const Marker& m) {
         return "\turl = ssh://example.invalid/x.git\n[core]\n\tsshCommand = " + m.touch() +
                "; false\n[protocol \"ssh\"]\n\tallow = always\n";
       }},
      {"file",
       [&](const Marker& m) {
         return "\turl = " + (elsewhere / "upstream").string() + "\n\tuploadpack = " + m.touch() +
                "; false\n[protocol \"file\"]\n\tallow = always\n";
       }},
      {"ext",
       [](const Marker& m) {
         return "\turl = \"ext::sh -c touch% " + m.file.string() + "\"\n[protocol \"ext\"]\n\tallow = always\n";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.transport);
    const Scratch tree;
    const Marker marker;
    committed(tree.path(), {{"a.py", "A = 1\n"}});
    write(tree / ".git/config", read(tree / ".git/config") + promisor_config(c.remote(marker)));
    write(tree / ".git/refs/heads/main", std::string(kMissingCommit) + "\n");

    const Outcome run = analyse("report", tree.path());
    const jsonio::Value facts = git_facts(run);
    EXPECT_FALSE(marker.ran()) << run.err;
    ASSERT_FALSE(facts.is_null()) << run.err;
    EXPECT_EQ(facts["branch"], "main");
    EXPECT_EQ(facts["commit"], std::string(kMissingCommit).substr(0, 12));
    EXPECT_EQ(facts["dirty_files"], 0);
    EXPECT_EQ(occurrences(run.err, "⚠ git status failed, counting 0 changed files: "), 1u) << run.err;

    const Outcome checked = analyse("check", tree.path());
    EXPECT_EQ(checked.status, 0) << checked.err;
    EXPECT_FALSE(marker.ran()) << checked.err;
  }
}

// Every file below `dir` with its bytes.
std::map<std::string, std::string> contents_of(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    out[fs::relative(e.path(), dir).string()] = e.is_regular_file() ? read(e.path()) : "<not a file>";
  }
  return out;
}

// A checkout whose configuration moves its work tree elsewhere: beside the
// tree, to a folder above it, to "/". The status would walk that folder and
// count what it holds; it does not run at all, the count is 0 with a
// warning, the folder is left as it was, and branch and commit still come.
TEST(GitE2e, AWorkTreeElsewhereIsNotWalked) {
  for (const std::string where : {"beside", "above", "/"}) {
    SCOPED_TRACE(where);
    const Scratch outer;
    const fs::path tree = outer / "project";
    committed(tree, {{"a.py", "A = 1\n"}});
    write(outer / "beside/secret.txt", "keep\n");
    write(outer / "beside/notes.py", "N = 1\n");
    const fs::path work_tree = where == "/" ? fs::path("/") : where == "above" ? outer.path() : outer / "beside";
    git_in(tree, {"config", "core.worktree", work_tree.string()});
    const auto before = contents_of(outer.path());

    const Outcome run = analyse("report", tree);
    const jsonio::Value facts = git_facts(run);
    ASSERT_FALSE(facts.is_null()) << run.err;
    EXPECT_EQ(facts["branch"], "main");
    EXPECT_EQ(facts["dirty_files"], 0);
    EXPECT_EQ(occurrences(run.err, "⚠ git status skipped, counting 0 changed files: git's work tree "), 1u)
        << run.err;
    EXPECT_EQ(run.err.find("↳ git status --porcelain"), std::string::npos) << run.err;
    EXPECT_EQ(contents_of(outer.path()), before);
  }
}

// A checkout owned by another user is one git will not work in (its
// configuration could run commands as whoever analyses it): the run goes on
// without git facts, and a warning tells git's reason, in English whatever
// language the caller's environment asks git for. With branch and commit
// given, the count of changed files says the same. (Changing the owner
// needs root, as CI runs the tests.)
TEST(GitE2e, ACheckoutOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a checkout to another user needs root";
  const Scratch scratch;
  const fs::path tree = scratch / "theirs";
  committed(tree, {{"a.py", "A = 1\n"}});
  write(tree / "new.py", "N = 1\n");
  const auto chown = process::run(process::Command{"chown", {"-R", "54321:54321", tree.string()}, {}, {}});
  ASSERT_TRUE(chown.ok() && chown->status.success());
  // No configuration of the user's or the system's that trusts it.
  const process::Command::Env env = {{"HOME", (scratch / "home").string()},
                                     {"XDG_CONFIG_HOME", std::nullopt},
                                     {"GIT_CONFIG_NOSYSTEM", "1"},
                                     {"SUDO_UID", std::nullopt},
                                     {"LANGUAGE", "de"}};
  const std::string refusal = "fatal: detected dubious ownership in repository at '" + tree.string() + "'\n";

  const Outcome run = analyse("report", tree, {}, env);
  EXPECT_TRUE(git_facts(run).is_null()) << run.out;
  EXPECT_EQ(occurrences(run.err, "⚠ no git facts: git refuses the analysed folder: " + refusal), 1u) << run.err;
  const Outcome checked = analyse("check", tree, {}, env);
  EXPECT_EQ(checked.status, 0) << checked.err;
  EXPECT_EQ(occurrences(checked.err, "⚠ no git facts: git refuses the analysed folder: " + refusal), 1u)
      << checked.err;

  const Outcome counted = analyse("report", tree, {"--git.branch", "main", "--git.commit", "abc"}, env);
  const jsonio::Value facts = git_facts(counted);
  ASSERT_FALSE(facts.is_null()) << counted.err;
  EXPECT_EQ(facts["dirty_files"], 0);
  EXPECT_EQ(occurrences(counted.err, "⚠ git status skipped, counting 0 changed files: finding git's work tree "
                                     "failed: " + refusal),
            1u)
      << counted.err;
}

// A `.git` folder that git does not take for a repository (one holding
// only HEAD, left by an interrupted clone or unpacked with a fixture; an
// empty one; a link to nowhere) inside a clone: git goes on upward to the
// clone, and so does the count, which sees the new folder. A real
// repository there has facts of its own; and the clone's work tree moved
// elsewhere is still not walked, however many stray folders lie between.
TEST(GitE2e, AStrayGitFolderIsPassedOver) {
  const struct {
    const char* name;
    std::function<void(const fs::path&)> make;  // given the subfolder
    bool work_tree_elsewhere;
    int dirty;
  } cases[] = {
      {"only HEAD", [](const fs::path& sub) { write(sub / ".git/HEAD", "ref: refs/heads/main\n"); }, false, 1},
      {"HEAD and objects",
       [](const fs::path& sub) {
         write(sub / ".git/HEAD", "ref: refs/heads/main\n");
         fs::create_directories(sub / ".git/objects");
       },
       false, 1},
      {"empty", [](const fs::path& sub) { fs::create_directories(sub / ".git"); }, false, 1},
      {"link to nowhere", [](const fs::path& sub) { fs::create_directory_symlink("missing", sub / ".git"); }, false, 1},
      {"a repository of its own", [](const fs::path& sub) { committed(sub, {}); }, false, 0},
      {"only HEAD, the clone's work tree elsewhere",
       [](const fs::path& sub) { write(sub / ".git/HEAD", "ref: refs/heads/main\n"); }, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Scratch outer;
    const fs::path tree = outer / "clone";
    committed(tree, {{"a.py", "A = 1\n"}});
    const fs::path sub = tree / "vendor/pkg";
    write(sub / "b.py", "B = 1\n");
    c.make(sub);
    if (::testing::Test::HasFatalFailure()) return;
    if (c.work_tree_elsewhere) git_in(tree, {"config", "core.worktree", outer.path().string()});

    const Outcome run = analyse("report", sub);
    const jsonio::Value facts = git_facts(run);
    ASSERT_FALSE(facts.is_null()) << run.err;
    EXPECT_EQ(facts["branch"], "main");
    EXPECT_EQ(facts["dirty_files"], c.dirty) << run.err;
    EXPECT_EQ(occurrences(run.err, "⚠ git status skipped, counting 0 changed files: git's work tree "),
              c.work_tree_elsewhere ? 1u : 0u)
        << run.err;
    EXPECT_EQ(run.err.find("↳ git status --porcelain") == std::string::npos, c.work_tree_elsewhere) << run.err;
  }
}

// A `.git` that git takes up but cannot use, in the analysed folder or
// above it: the run goes on without git facts, in `report` and in `check`,
// with one warning that gives git's reason; a repository without a commit
// says so. A folder outside every repository, or whose `.git` git passes
// over, has no facts without a word. @T@ stands for the scratch folder.
TEST(GitE2e, ARepositoryGitCannotUseIsWarnedAbout) {
  const struct {
    const char* name;
    std::function<void(const fs::path&)> make;  // given the scratch folder
    const char* analysed;                       // below it
    std::string warning;                        // after "⚠ no git facts: "; empty for none
  } cases[] = {
      {"a .git file naming a repository that is not there",
       [](const fs::path& t) { write(t / "p/.git", "gitdir: " + (t / "gone").string() + "\n"); }, "p",
       "git cannot use the repository @T@/p/.git: fatal: not a git repository: @T@/gone"},
      {"a configuration that does not parse, above the analysed folder",
       [](const fs::path& t) {
         committed(t / "p", {{"a.py", "A = 1\n"}});
         write(t / "p/.git/config", "[core\n");
       },
       "p/sub", "git cannot use the repository @T@/p/.git: fatal: bad config line 1 in file .git/config"},
      {"a HEAD that is garbage",
       [](const fs::path& t) {
         committed(t / "p", {{"a.py", "A = 1\n"}});
         write(t / "p/.git/HEAD", "garbage\n");
       },
       "p",
       "git cannot use the repository @T@/p/.git: fatal: not a git repository (or any of the parent directories): "
       ".git"},
      {"no commit yet", [](const fs::path& t) { git_in(t / "p", {"init", "-q"}); }, "p",
       "the repository @T@/p/.git has no commit yet"},
      {"a HEAD naming a branch that was deleted",
       [](const fs::path& t) {
         committed(t / "p", {{"a.py", "A = 1\n"}});
         write(t / "p/.git/HEAD", "ref: refs/heads/gone\n");
       },
       "p", "HEAD of the repository @T@/p/.git names the branch gone, which has no commit yet"},
      {"a HEAD naming a ref that is no branch",
       [](const fs::path& t) {
         committed(t / "p", {{"a.py", "A = 1\n"}});
         write(t / "p/.git/HEAD", "ref: refs/tags/v1\n");
       },
       "p", "HEAD of the repository @T@/p/.git names refs/tags/v1, which is no branch and names no commit"},
      {"a HEAD naming a branch name git refuses",
       [](const fs::path& t) {
         committed(t / "p", {{"a.py", "A = 1\n"}});
         write(t / "p/.git/HEAD", "ref: refs/heads/a..b\n");
       },
       "p", "HEAD of the repository @T@/p/.git names no valid branch or commit"},
      {"no repository", [](const fs::path&) {}, "p", ""},
      {"a stray .git holding only HEAD",
       [](const fs::path& t) { write(t / "p/.git/HEAD", "ref: refs/heads/main\n"); }, "p", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Scratch scratch;
    fs::create_directories(scratch / "p/sub");
    c.make(scratch.path());
    if (::testing::Test::HasFatalFailure()) return;
    write(scratch / c.analysed / "b.py", "B = 1\n");
    std::string warning = c.warning;
    for (std::size_t at; (at = warning.find("@T@")) != std::string::npos;) {
      warning.replace(at, 3, scratch.path().string());
    }

    const Outcome run = analyse("report", scratch / c.analysed);
    EXPECT_TRUE(git_facts(run).is_null()) << run.out;
    const Outcome checked = analyse("check", scratch / c.analysed);
    EXPECT_EQ(checked.status, 0) << checked.err;
    for (const Outcome* o : {&run, &checked}) {
      EXPECT_EQ(occurrences(o->err, "⚠"), warning.empty() ? 0u : 1u) << o->err;
      if (!warning.empty()) {
        EXPECT_EQ(occurrences(o->err, "⚠ no git facts: " + warning + "\n"), 1u) << o->err;
      }
    }
  }
}

// Outside every repository a run has no facts without a word; with branch
// and commit given on the command line it has those, 0 changed files and
// still no word, whether or not the count is given too.
TEST(GitE2e, OverridesOutsideARepositoryAreSilent) {
  const Scratch scratch;
  write(scratch / "p/a.py", "A = 1\n");
  const struct {
    std::vector<std::string> overrides;
    bool facts;
  } cases[] = {
      {{}, false},
      {{"--git.branch", "main"}, false},
      {{"--git.branch", "main", "--git.commit", "abc"}, true},
      {{"--git.branch", "main", "--git.commit", "abc", "--git.origin", "o"}, true},
      {{"--git.branch", "main", "--git.commit", "abc", "--git.dirty-files", "0"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.overrides));
    const Outcome run = analyse("report", scratch / "p", c.overrides, {{"GIT_CEILING_DIRECTORIES", scratch.path().string()}});
    const jsonio::Value facts = git_facts(run);
    EXPECT_EQ(facts.is_null(), !c.facts) << run.out;
    if (c.facts) {
      EXPECT_EQ(facts["branch"], "main");
      EXPECT_EQ(facts["commit"], "abc");
      EXPECT_EQ(facts["dirty_files"], 0);
    }
    EXPECT_EQ(occurrences(run.err, "⚠"), 0u) << run.err;
  }
}

// A report written into the checkout it analyses is no change of it: the
// `.vorlix` folder made for the reports holds a `.gitignore` that ignores
// them, so a second run of a clean checkout still counts 0 changed files,
// and a real change is still counted. A folder a path of the user's names,
// made or not, is the user's: its reports count as git counts them, and
// `git add` takes a snapshot kept there.
TEST(GitE2e, ReportsOfAnEarlierRunAreNoChange) {
  const Scratch scratch;
  const fs::path repo = scratch / "repo";
  committed(repo, {{"a.py", "A = 1\n"}});
  // The changed-file count of the snapshot written to `json_path`, from
  // the checkout's top.
  const auto report = [&](const std::string& json_path) {
    const Outcome run = e2e::vorlix(repo, {"report", ".", "--plugins", "python", "--output.json.path", json_path},
                                    {{"NO_COLOR", "1"}, {"GIT_CEILING_DIRECTORIES", scratch.path().string()}});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(occurrences(run.err, "⚠"), 0u) << run.err;
    const jsonio::Value snapshot = jsonio::Value::parse(read(repo / json_path));
    return snapshot["git"]["dirty_files"].get<std::int64_t>();
  };
  EXPECT_EQ(report(".vorlix/first.json"), 0);
  EXPECT_EQ(read(repo / ".vorlix/.gitignore"), "*\n");
  EXPECT_EQ(report("./.vorlix/second.json"), 0);
  write(repo / "a.py", "A = 2\n");
  EXPECT_EQ(report(".vorlix/fourth.json"), 1);

  // Folders the user names, made by the run or made before: no
  // `.gitignore` is added, git counts them beside the changed a.py once
  // they hold a report, and a kept snapshot can be added.
  EXPECT_EQ(report("docs/metrics/snap.json"), 1);
  EXPECT_FALSE(fs::exists(repo / "docs/.gitignore"));
  EXPECT_FALSE(fs::exists(repo / "docs/metrics/.gitignore"));
  EXPECT_EQ(report("docs/metrics/snap.json"), 2);
  git_in(repo, {"add", "docs/metrics/snap.json"});
  fs::create_directories(repo / "kept");
  EXPECT_EQ(report("kept/r.json"), 2);
  EXPECT_EQ(report("kept/r.json"), 3);
  EXPECT_FALSE(fs::exists(repo / "kept/.gitignore"));
}

// Thousands of filter drivers in the checkout's configuration: neutralising
// each one would cost time beyond the git time limit, then fail to start
// git at all. Past a fixed number the status is left out, with a warning
// that says why; none of the drivers runs.
TEST(GitE2e, ThousandsOfFilterDriversSkipTheStatus) {
  const Scratch tree;
  const Marker marker;
  committed(tree.path(), {{".gitattributes", "*.py filter=f7\n"}, {"a.py", "A = 1\n"}});
  std::string filters;
  for (int i = 0; i < 5000; ++i) {
    filters += "[filter \"f" + std::to_string(i) + "\"]\n\tclean = " + marker.touch() + "; cat\n";
  }
  write(tree / ".git/config", read(tree / ".git/config") + filters);
  fs::last_write_time(tree / "a.py", fs::last_write_time(tree / "a.py") + std::chrono::seconds(10));

  const Outcome run = analyse("report", tree.path());
  const jsonio::Value facts = git_facts(run);
  ASSERT_FALSE(facts.is_null()) << run.err;
  EXPECT_EQ(facts["dirty_files"], 0);
  EXPECT_FALSE(marker.ran()) << run.err;
  EXPECT_EQ(occurrences(run.err, "⚠ git status skipped, counting 0 changed files: the checkout's configuration "
                                 "names more than 100 filter drivers\n"),
            1u)
      << run.err;
  EXPECT_EQ(run.err.find("↳ git status --porcelain"), std::string::npos) << run.err;
}

// The checkouts people analyse keep every fact: a clone, a shallow clone, a
// linked work tree, a submodule and the project around it, a detached HEAD,
// a subfolder of a checkout, and one whose files pass through a required
// filter driver (as LFS's do), counted without running it.
TEST(GitE2e, OrdinaryCheckoutsKeepTheirFacts) {
  const Scratch scratch;
  const fs::path upstream = scratch / "upstream";
  committed(upstream, {{"a.py", "A = 1\n"}, {"pkg/b.py", "B = 2\n"}});
  write(upstream / "a.py", "A = 2\n");
  git_in(upstream, {"commit", "-q", "-am", "second"});
  const Marker marker;

  const struct {
    const char* name;
    std::function<fs::path()> make;  // the folder to analyse
    const char* branch;
    int dirty;
    bool origin;
  } cases[] = {
      {"clone",
       [&] {
         git_in(scratch.path(), {"clone", "-q", upstream.string(), "clone"});
         write(scratch / "clone/a.py", "A = 3\n");
         write(scratch / "clone/new.py", "N = 1\n");
         return scratch / "clone";
       },
       "main", 2, true},
      {"shallow clone",
       [&] {
         git_in(scratch.path(), {"clone", "-q", "--depth", "1", "file://" + upstream.string(), "shallow"});
         write(scratch / "shallow/new.py", "N = 1\n");
         return scratch / "shallow";
       },
       "main", 1, true},
      {"linked work tree",
       [&] {
         git_in(scratch / "clone", {"worktree", "add", "-q", "-b", "feature", (scratch / "linked").string()});
         write(scratch / "linked/pkg/b.py", "B = 3\n");
         return scratch / "linked";
       },
       "feature", 1, true},
      {"submodule",
       [&] {
         committed(scratch / "super", {{"main.py", "M = 1\n"}});
         git_in(scratch / "super", {"submodule", "add", "-q", upstream.string(), "sub"});
         git_in(scratch / "super", {"commit", "-q", "-m", "sub"});
         write(scratch / "super/sub/a.py", "A = 4\n");
         return scratch / "super/sub";
       },
       "main", 1, true},
      {"project holding a changed submodule",
       [&] { return scratch / "super"; },
       "main", 0, false},
      {"detached HEAD",
       [&] {
         git_in(scratch.path(), {"clone", "-q", upstream.string(), "detached"});
         git_in(scratch / "detached", {"checkout", "-q", "--detach", "HEAD~1"});
         return scratch / "detached";
       },
       "HEAD", 0, true},
      {"subfolder", [&] { return scratch / "clone/pkg"; }, "main", 2, true},
      {"required filter",
       [&] {
         committed(scratch / "lfs", {{".gitattributes", "*.py filter=lfs\n"}, {"a.py", "A = 1\n"}, {"b.py", "B = 1\n"}});
         git_in(scratch / "lfs", {"config", "filter.lfs.clean", marker.touch() + "; cat"});
         git_in(scratch / "lfs", {"config", "filter.lfs.smudge", marker.touch() + "; cat"});
         git_in(scratch / "lfs", {"config", "filter.lfs.process", marker.touch()});
         git_in(scratch / "lfs", {"config", "filter.lfs.required", "true"});
         write(scratch / "lfs/a.py", "A = 2\n");
         fs::last_write_time(scratch / "lfs/b.py", fs::last_write_time(scratch / "lfs/b.py") + std::chrono::seconds(10));
         return scratch / "lfs";
       },
       "main", 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path input = c.make();
    if (::testing::Test::HasFatalFailure()) return;
    const Outcome run = analyse("report", input);
    const jsonio::Value facts = git_facts(run);
    ASSERT_FALSE(facts.is_null()) << run.err;
    EXPECT_EQ(facts["branch"], c.branch);
    EXPECT_GE(facts["commit"].get<std::string>().size(), 12u);
    EXPECT_EQ(facts["dirty_files"], c.dirty) << run.err;
    EXPECT_EQ(facts.contains("origin"), c.origin);
    EXPECT_EQ(run.err.find("⚠ git"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("⚠ no git"), std::string::npos) << run.err;
    EXPECT_FALSE(marker.ran());
  }
}

}  // namespace

namespace {

// A token in the origin's query or fragment, or in its user part, reaches
// neither the snapshot nor the page nor the log, whether git gives the
// origin or `--git.origin` does (the command text the snapshot stores names
// it as stored).
TEST(GitE2e, AnOriginKeepsNoTokenOfItsQueryOrFragment) {
  const Scratch scratch;
  const fs::path tree = scratch / "tree";
  committed(tree, {{"a.py", "A = 1\n"}});
  const struct {
    const char* origin;
    const char* stored;
  } cases[] = {
      {"https://host.example/group/r.git?private_token=T0KEN-A#T0KEN-B", "https://host.example/group/r.git"},
      {"HTTPS://ci:T0KEN-A@host.example/r.git?access_token=T0KEN-B", "HTTPS://host.example/r.git"},
      {"git@host.example:group/r.git?private_token=T0KEN-A#T0KEN-B", "git@host.example:group/r.git"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.origin);
    git_in(tree, {"config", "remote.origin.url", c.origin});
    const fs::path page = scratch / "r.html";
    const Outcome from_git = analyse("report", tree, {"--output.html.path", page.string()});
    EXPECT_EQ(git_facts(from_git)["origin"], c.stored) << from_git.err;
    const Outcome typed = analyse("report", tree, {"--git.origin", c.origin});
    EXPECT_EQ(git_facts(typed)["origin"], c.stored) << typed.err;
    const Outcome typed_joined = analyse("report", tree, {std::string("--git.origin=") + c.origin});
    EXPECT_EQ(git_facts(typed_joined)["origin"], c.stored) << typed_joined.err;
    for (const Outcome* run : {&from_git, &typed, &typed_joined}) {
      EXPECT_EQ(run->out.find("T0KEN"), std::string::npos) << run->out;
      EXPECT_EQ(run->err.find("T0KEN"), std::string::npos) << run->err;
    }
    EXPECT_EQ(read(page).find("T0KEN"), std::string::npos);
    EXPECT_NE(read(page).find(c.stored), std::string::npos);
  }
}

}  // namespace

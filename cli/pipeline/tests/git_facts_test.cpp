#include "cli/pipeline/git_facts.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/pipeline/tests/git_in_tree.hpp"
#include "cli/pipeline/tests/temp_tree.hpp"
#include "platform/process/process.hpp"
#include "plugin-api/log.hpp"

namespace cli::pipeline {
namespace {

using cli::testing::read_file;
using cli::testing::git_in;
using cli::testing::TempTree;

// A checkout with one commit on "main" holding a.txt and b.txt.
void make_checkout(const TempTree& tree) {
  git_in(tree, {"init", "-q"});
  tree.write("a.txt", "a\n");
  tree.write("b.txt", "b\n");
  git_in(tree, {"add", "."});
  git_in(tree, {"commit", "-q", "-m", "first"});
}

// Runs the collection at verbose level and returns the facts and the log.
std::pair<std::optional<graph::GitInfo>, std::string> collect(const TempTree& tree, const GitOverrides& o,
                                                              std::chrono::milliseconds time_limit = kGitTimeLimit) {
  api::set_verbosity(api::kVerbose);
  ::testing::internal::CaptureStderr();
  auto info = collect_git_info(tree.root(), o, time_limit);
  std::string log = ::testing::internal::GetCapturedStderr();
  api::set_verbosity(api::kSummary);
  return {std::move(info), std::move(log)};
}

TEST(GitFacts, OutsideACheckout) {
  TempTree tree("git");
  // Without overrides there are no facts; branch alone is not enough.
  EXPECT_EQ(collect(tree, {}).first, std::nullopt);
  EXPECT_EQ(collect(tree, {.branch = "main"}).first, std::nullopt);

  // All three overridden: exactly those values, and git never runs.
  auto [info, log] = collect(tree, {.branch = "main", .commit = "abc", .dirty_files = 0});
  EXPECT_EQ(info, (graph::GitInfo{"main", "abc", 0, std::nullopt}));
  EXPECT_EQ(log.find("↳ git"), std::string::npos) << log;

  // Branch and commit overridden, the count from git: outside a repository
  // there is nothing to count and nothing to warn of, as without overrides.
  auto [counted, counted_log] = collect(tree, {.branch = "main", .commit = "abc"});
  EXPECT_EQ(counted, (graph::GitInfo{"main", "abc", 0, std::nullopt}));
  EXPECT_EQ(counted_log.find("⚠"), std::string::npos) << counted_log;
  EXPECT_EQ(collect(tree, {}).second.find("⚠"), std::string::npos);
}

TEST(GitFacts, FromACheckout) {
  if (!process::find_program("git")) GTEST_SKIP() << "git is not on the search path";
  TempTree tree("git");
  make_checkout(tree);
  tree.write("a.txt", "changed\n");
  tree.write("b.txt", "changed\n");
  tree.write("new.txt", "untracked\n");

  auto [info, log] = collect(tree, {});
  ASSERT_TRUE(info.has_value()) << log;
  EXPECT_EQ(info->branch, "main");
  EXPECT_EQ(info->commit.size(), 12u) << info->commit;
  EXPECT_EQ(info->dirty_files, 3u);
  EXPECT_EQ(info->origin, std::nullopt);  // no remote
  for (const char* step : {"git rev-parse --abbrev-ref HEAD", "git rev-parse --short=12 HEAD",
                           "git status --porcelain", "git config --get remote.origin.url"}) {
    EXPECT_NE(log.find(std::string("↳ ") + step + " — "), std::string::npos) << step << "\n" << log;
  }

  // A count override skips the status command.
  auto [counted, log2] = collect(tree, {.dirty_files = 5});
  ASSERT_TRUE(counted.has_value());
  EXPECT_EQ(counted->dirty_files, 5u);
  EXPECT_EQ(log2.find("git status"), std::string::npos) << log2;
}

// Where the analysed folder stands in its checkout is found from the
// folders themselves, whether the other facts come from git or from the
// command line: empty at the top and outside every checkout.
TEST(GitFacts, ThePlaceInTheCheckout) {
  if (!process::find_program("git")) GTEST_SKIP() << "git is not on the search path";
  TempTree tree("git");
  make_checkout(tree);
  tree.write("packages/api/x.txt", "x\n");
  tree.write("\xff\xfe-bad/x.txt", "x\n");
  TempTree outside("git-outside");
  const GitOverrides given{.branch = "main", .commit = "abc", .dirty_files = 0};
  const struct {
    std::filesystem::path dir;
    GitOverrides overrides;
    std::string prefix;
    std::string bytes = {};  // recorded only where they are no UTF-8
  } cases[] = {
      {tree.root(), {}, ""},
      {tree / "packages/api", {}, "packages/api"},
      {tree / "packages/api", given, "packages/api"},
      {tree / "packages/../packages/api/", given, "packages/api"},
      {tree / "\xff\xfe-bad", given, "\xef\xbf\xbd\xef\xbf\xbd-bad", "%FF%FE-bad"},
      {outside.root(), given, ""},
  };
  for (const auto& c : cases) {
    const std::optional<graph::GitInfo> info = collect_git_info(c.dir, c.overrides);
    ASSERT_TRUE(info.has_value()) << c.dir;
    EXPECT_EQ(info->prefix, c.prefix) << c.dir;
    EXPECT_EQ(info->prefix_bytes, c.bytes) << c.dir;
  }
}

// Credentials in an origin URL are never stored, whichever road it comes by.
TEST(GitFacts, OriginWithoutCredentials) {
  if (!process::find_program("git")) GTEST_SKIP() << "git is not on the search path";
  TempTree tree("git");
  make_checkout(tree);
  git_in(tree, {"remote", "add", "origin", "https://ci-bot:s3cret@git.example.com/group/repo.git"});
  auto [info, log] = collect(tree, {});
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->origin, "https://git.example.com/group/repo.git");
  EXPECT_EQ(log.find("s3cret"), std::string::npos);

  // An override wins over git (which then does not run for the origin)
  // and loses its credentials too.
  auto [overridden, log2] = collect(tree, {.origin = "https://tok@host.example/x.git"});
  ASSERT_TRUE(overridden.has_value());
  EXPECT_EQ(overridden->origin, "https://host.example/x.git");
  EXPECT_EQ(log2.find("remote.origin.url"), std::string::npos);
  auto all = collect(tree, {.branch = "b", .commit = "c", .dirty_files = 1, .origin = "ssh://u:p@h/r"}).first;
  EXPECT_EQ(all->origin, "ssh://h/r");
}

// The checkout's configuration names a file-system monitor that `git status`
// would run; collecting the facts must not start it.
TEST(GitFacts, RunsNoMonitorTheCheckoutNames) {
  if (!process::find_program("git")) GTEST_SKIP() << "git is not on the search path";
  TempTree tree("git");
  make_checkout(tree);
  TempTree outside("git-marker");
  const std::filesystem::path marker = outside / "monitor-ran";
  const std::filesystem::path monitor = tree.write(".git/monitor.sh", "#!/bin/sh\ntouch '" + marker.string() + "'\n");
  std::filesystem::permissions(monitor, std::filesystem::perms::owner_all);
  git_in(tree, {"config", "core.fsmonitor", monitor.string()});
  tree.write("a.txt", "changed\n");

  auto [info, log] = collect(tree, {});
  ASSERT_TRUE(info.has_value()) << log;
  EXPECT_EQ(info->dirty_files, 1u);
  EXPECT_FALSE(std::filesystem::exists(marker)) << "git status ran the checkout's fsmonitor";
  // The step lines still name the commands as they are documented.
  EXPECT_NE(log.find("↳ git status --porcelain — "), std::string::npos) << log;
}

// The checkout's configuration names a clean filter for its files; `git
// status` runs it for a file whose time stamp changed. Collecting the facts
// must not run it, and the untouched content still counts as clean.
TEST(GitFacts, RunsNoFilterTheCheckoutNames) {
  if (!process::find_program("git")) GTEST_SKIP() << "git is not on the search path";
  TempTree tree("git");
  tree.write(".gitattributes", "*.txt filter=mark\n");
  make_checkout(tree);
  TempTree outside("git-marker");
  const std::filesystem::path marker = outside / "filter-ran";
  git_in(tree, {"config", "filter.mark.clean", "touch '" + marker.string() + "'; cat"});
  git_in(tree, {"config", "filter.mark.process", "touch '" + marker.string() + "'"});
  const auto a = tree.root() / "a.txt";
  std::filesystem::last_write_time(a, std::filesystem::last_write_time(a) + std::chrono::seconds(10));

  auto [info, log] = collect(tree, {});
  ASSERT_TRUE(info.has_value()) << log;
  EXPECT_EQ(info->dirty_files, 0u);
  EXPECT_FALSE(std::filesystem::exists(marker)) << "git status ran the checkout's filter";
  EXPECT_NE(log.find("↳ git status --porcelain — "), std::string::npos) << log;
}

// A file outside the checkout that a program the checkout names would
// create when it runs.
struct Marker {
  TempTree dir{"git-marker"};
  std::filesystem::path file = dir / "ran";

  // A shell command that creates the marker.
  std::string touch() const { return "touch '" + file.string() + "'"; }
  bool ran() const { return std::filesystem::exists(file); }
};

// Moves a file's time stamp on, so that `git status` has to look at it.
void touch_later(const std::filesystem::path& file) {
  std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(10));
}

// `git status` refreshes the index and, when a time stamp changed, writes
// it back, which runs the checkout's post-index-change hook, wherever
// `core.hooksPath` puts it. Collecting the facts must run neither.
TEST(GitFacts, RunsNoHookTheCheckoutNames) {
  if (!process::find_program("git")) GTEST_SKIP() << "git is not on the search path";
  for (const std::string hooks_dir : {".git/hooks", "own-hooks"}) {
    TempTree tree("git");
    make_checkout(tree);
    const Marker marker;
    const auto hook = tree.write(hooks_dir + "/post-index-change", "#!/bin/sh\n" + marker.touch() + "\n");
    std::filesystem::permissions(hook, std::filesystem::perms::owner_all);
    const bool in_tree = hooks_dir != ".git/hooks";
    if (in_tree) git_in(tree, {"config", "core.hooksPath", hooks_dir});
    touch_later(tree / "a.txt");

    auto [info, log] = collect(tree, {});
    ASSERT_TRUE(info.has_value()) << log;
    EXPECT_EQ(info->dirty_files, in_tree ? 1u : 0u) << hooks_dir;  // own-hooks/ is untracked
    EXPECT_FALSE(marker.ran()) << "git status ran the hook in " << hooks_dir;
  }
}

// A submodule's own configuration can name filters of its own, which the
// top repository's configuration does not list: `git status` must not
// descend into it. A submodule whose files changed is then not counted.
TEST(GitFacts, RunsNoFilterASubmoduleNames) {
  if (!process::find_program("git")) GTEST_SKIP() << "git is not on the search path";
  TempTree sub("git-sub");
  sub.write(".gitattributes", "*.txt filter=mark\n");
  make_checkout(sub);
  TempTree tree("git");
  make_checkout(tree);
  git_in(tree, {"-c", "protocol.file.allow=always", "submodule", "add", "-q", sub.root().string(), "sub"});
  git_in(tree, {"commit", "-q", "-m", "sub"});
  const Marker marker;
  git_in(tree, {"-C", "sub", "config", "filter.mark.clean", marker.touch() + "; cat"});
  touch_later(tree / "sub" / "a.txt");
  tree.write("sub/b.txt", "changed inside the submodule\n");

  auto [info, log] = collect(tree, {});
  ASSERT_TRUE(info.has_value()) << log;
  EXPECT_EQ(info->dirty_files, 0u);
  EXPECT_FALSE(marker.ran()) << "git status ran the submodule's filter";
}

// A filter marked required makes `git status` fail once its command is
// emptied; the changed file must still count, and nothing may run.
TEST(GitFacts, ARequiredFilterKeepsTheCountTrue) {
  if (!process::find_program("git")) GTEST_SKIP() << "git is not on the search path";
  TempTree tree("git");
  tree.write(".gitattributes", "*.txt filter=mark\n");
  make_checkout(tree);
  const Marker marker;
  git_in(tree, {"config", "filter.mark.clean", marker.touch() + "; cat"});
  git_in(tree, {"config", "filter.mark.required", "true"});
  tree.write("a.txt", "changed\n");

  auto [info, log] = collect(tree, {});
  ASSERT_TRUE(info.has_value()) << log;
  EXPECT_EQ(info->dirty_files, 1u) << log;
  EXPECT_FALSE(marker.ran()) << "git status ran the checkout's filter";
  EXPECT_EQ(log.find("git status failed"), std::string::npos) << log;
}

// A status that fails for another reason (here a damaged index) counts 0
// changed files, as before, but says why in one warning.
TEST(GitFacts, AFailedStatusCountsZeroWithOneWarning) {
  if (!process::find_program("git")) GTEST_SKIP() << "git is not on the search path";
  TempTree tree("git");
  make_checkout(tree);
  tree.write(".git/index", "not an index\n");

  auto [info, log] = collect(tree, {});
  ASSERT_TRUE(info.has_value()) << log;
  EXPECT_EQ(info->dirty_files, 0u);
  const std::string warning = "⚠ git status failed, counting 0 changed files: ";
  const size_t at = log.find(warning);
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find(warning, at + 1), std::string::npos) << log;
  EXPECT_NE(log.find("index", at + warning.size()), std::string::npos) << log;  // git's own reason
}

// A `git status` that does not end (here a git on the search path that
// starts a helper and sleeps instead) is killed at the time limit, with the
// helper, and counts 0 changed files, with the warning that names the
// failure; the other facts still come. The limit covers the whole count,
// the commands before the status too, so it leaves them room.
TEST(GitFacts, AStatusPastTheTimeLimitCountsZero) {
  const std::optional<std::filesystem::path> real = process::find_program("git");
  if (!real) GTEST_SKIP() << "git is not on the search path";
  TempTree tree("git");
  make_checkout(tree);
  tree.write("a.txt", "changed\n");
  TempTree bin("git-bin");
  const std::filesystem::path helper_pid = bin / "helper.pid";
  const std::filesystem::path fake = bin.write(
      "git", "#!/bin/sh\nfor a in \"$@\"; do [ \"$a\" = status ] && { sleep 30 & echo $! >'" + helper_pid.string() +
                 "'; exec sleep 30; }; done\nexec '" + real->string() + "' \"$@\"\n");
  std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
  const std::string path = std::getenv("PATH");
  ::setenv("PATH", (bin.root().string() + ":" + path).c_str(), 1);
  ::testing::internal::CaptureStderr();
  const auto start = std::chrono::steady_clock::now();
  const std::optional<graph::GitInfo> info = collect_git_info(tree.root(), {}, std::chrono::milliseconds(2500));
  const auto took = std::chrono::steady_clock::now() - start;
  const std::string log = ::testing::internal::GetCapturedStderr();
  ::setenv("PATH", path.c_str(), 1);
  ASSERT_TRUE(info.has_value()) << log;
  EXPECT_EQ(info->branch, "main");
  EXPECT_EQ(info->dirty_files, 0u);
  EXPECT_NE(log.find("⚠ git status failed, counting 0 changed files: timed out after 2500 ms\n"), std::string::npos)
      << log;
  EXPECT_LT(took, std::chrono::seconds(20));
  // The helper went with git: no such process, or one its new parent has
  // not reaped yet.
  const std::string helper_text = read_file(helper_pid);
  ASSERT_FALSE(helper_text.empty()) << "the helper never started";
  const pid_t helper = static_cast<pid_t>(std::stol(helper_text));
  bool gone = false;
  for (int i = 0; i < 1000 && !gone; ++i) {
    const std::string stat = read_file("/proc/" + std::to_string(helper) + "/stat");
    gone = stat.empty() || stat.substr(stat.rfind(')') + 2, 1) == "Z";
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone) << "the helper " << helper << " outlived git";
  ::kill(helper, SIGKILL);
}

// A configuration with filter drivers, each of whose commands would create
// the marker, maps every .txt file to the last of them.
void add_filter_drivers(const TempTree& tree, std::size_t count, const Marker& marker) {
  std::string config = cli::testing::read_file(tree / ".git/config");
  for (std::size_t i = 0; i < count; ++i) {
    config += "[filter \"d" + std::to_string(i) + "\"]\n\tclean = " + marker.touch() + "; cat\n\tprocess = " +
              marker.touch() + "\n\trequired = true\n";
  }
  tree.write(".git/config", config);
  tree.write(".git/info/attributes", "*.txt filter=d" + std::to_string(count - 1) + "\n");
}

// Up to kMaxCheckoutFilters drivers are neutralised one by one and the
// status counts as usual; one more and the status is left out, with a
// warning that says why. No driver runs either way.
TEST(GitFacts, FilterDriversUpToTheLimit) {
  if (!process::find_program("git")) GTEST_SKIP() << "git is not on the search path";
  for (const std::size_t drivers : {kMaxCheckoutFilters, kMaxCheckoutFilters + 1}) {
    SCOPED_TRACE(drivers);
    TempTree tree("git");
    make_checkout(tree);
    const Marker marker;
    add_filter_drivers(tree, drivers, marker);
    touch_later(tree / "a.txt");
    tree.write("b.txt", "changed\n");

    auto [info, log] = collect(tree, {});
    ASSERT_TRUE(info.has_value()) << log;
    EXPECT_FALSE(marker.ran()) << log;
    const bool within = drivers <= kMaxCheckoutFilters;
    EXPECT_EQ(info->dirty_files, within ? 1u : 0u) << log;
    EXPECT_EQ(log.find("↳ git status --porcelain — ") != std::string::npos, within) << log;
    const std::string warning = "⚠ git status skipped, counting 0 changed files: the checkout's configuration names "
                                "more than " + std::to_string(kMaxCheckoutFilters) + " filter drivers\n";
    EXPECT_EQ(log.find(warning) != std::string::npos, !within) << log;
  }
}

// The time limit bounds the whole count, its preparation too: a listing of
// the filter drivers that does not end uses it up, the status never starts,
// and the warning names the listing. (Branch and commit are given: only the
// count runs.)
TEST(GitFacts, TheCountsPreparationIsWithinTheTimeLimit) {
  const std::optional<std::filesystem::path> real = process::find_program("git");
  if (!real) GTEST_SKIP() << "git is not on the search path";
  TempTree tree("git");
  make_checkout(tree);
  TempTree bin("git-bin");
  const std::filesystem::path calls = bin / "calls";
  const std::filesystem::path fake = bin.write(
      "git", "#!/bin/sh\nfor a in \"$@\"; do\n  [ \"$a\" = status ] && echo status >>'" + calls.string() +
                 "'\n  [ \"$a\" = --get-regexp ] && exec sleep 30\ndone\nexec '" + real->string() + "' \"$@\"\n");
  std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
  const std::string path = std::getenv("PATH");
  ::setenv("PATH", (bin.root().string() + ":" + path).c_str(), 1);
  ::testing::internal::CaptureStderr();
  const std::optional<graph::GitInfo> info =
      collect_git_info(tree.root(), {.branch = "main", .commit = "abc"}, std::chrono::milliseconds(3000));
  const std::string log = ::testing::internal::GetCapturedStderr();
  ::setenv("PATH", path.c_str(), 1);
  ASSERT_TRUE(info.has_value()) << log;
  EXPECT_EQ(info->dirty_files, 0u);
  EXPECT_NE(log.find("⚠ git status skipped, counting 0 changed files: listing the checkout's filter drivers timed "
                     "out after 3 s\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("git status failed"), std::string::npos) << log;
  EXPECT_EQ(read_file(calls), "") << "the status started after the limit";
}

// A file of the repository that never ends (a named pipe in place of
// .git/config, HEAD or packed-refs, as an unpacked archive can hold) holds
// git until its time limit. There are no facts then, and a warning names
// the command that ran out of time; with branch and commit given, the
// count's warning names the step that did.
TEST(GitFacts, ARepositoryFileThatNeverEndsIsNamed) {
  if (!process::find_program("git")) GTEST_SKIP() << "git is not on the search path";
  // The limit only has to be seen to bind on the file that never ends; the
  // commands that do end take milliseconds, well within it.
  const std::chrono::milliseconds limit(1000);
  const std::string finding = "⚠ git status skipped, counting 0 changed files: finding git's work tree timed out "
                              "after 1 s\n";
  const struct {
    const char* file;
    std::string count_warning;
  } cases[] = {
      {"config", finding},
      {"HEAD", finding},
      // Only reading a ref needs it: the status does, finding the work tree
      // does not.
      {"packed-refs", "⚠ git status failed, counting 0 changed files: timed out after 1 s\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TempTree tree("git");
    make_checkout(tree);
    git_in(tree, {"pack-refs", "--all"});
    const std::filesystem::path pipe = tree / ".git" / c.file;
    std::filesystem::remove(pipe);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0) << pipe;

    const auto [info, log] = collect(tree, {}, limit);
    EXPECT_EQ(info, std::nullopt) << log;
    EXPECT_NE(log.find("⚠ no git facts: git rev-parse --abbrev-ref HEAD timed out after 1 s\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("git rev-parse --short=12 HEAD"), std::string::npos) << log;

    const auto [counted, count_log] = collect(tree, {.branch = "main", .commit = "abc"}, limit);
    ASSERT_TRUE(counted.has_value()) << count_log;
    EXPECT_EQ(counted->dirty_files, 0u);
    EXPECT_NE(count_log.find(c.count_warning), std::string::npos) << count_log;
  }
}

// Sets an environment variable for as long as it lives, or unsets it for
// nothing; the caller's value comes back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* before = std::getenv(name)) before_ = before;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (before_) {
      ::setenv(name_, before_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> before_;
};

// Where a `.git` is there, in the analysed folder or above it as git looks
// for one, and git still gives no facts, one warning gives git's reason (a
// repository without a commit says so, and a HEAD that names no valid
// branch is told apart from it); a folder outside every repository,
// or one whose `.git` git passes over, has no facts without a word. @T@
// stands for the tree; the analysed folder is the tree or its `sub`.
TEST(GitFacts, ARepositoryGitCannotUseIsNamed) {
  if (!process::find_program("git")) GTEST_SKIP() << "git is not on the search path";
  const auto bad_config = [](const TempTree& t) {
    make_checkout(t);
    t.write(".git/config", "[core\n");
  };
  const struct {
    const char* name;
    std::function<void(const TempTree&)> make;
    const char* analysed;
    const char* ceiling;  // GIT_CEILING_DIRECTORIES below the tree, or nullptr
    std::string warning;  // after "⚠ no git facts: "; empty for none
  } cases[] = {
      {"a .git file naming a repository that is not there",
       [](const TempTree& t) { t.write(".git", "gitdir: " + (t / "missing").string() + "\n"); }, "", nullptr,
       "git cannot use the repository @T@/.git: fatal: not a git repository: @T@/missing"},
      {"a configuration that does not parse", bad_config, "", nullptr,
       "git cannot use the repository @T@/.git: fatal: bad config line 1 in file .git/config"},
      {"the same, from a folder below", bad_config, "sub", nullptr,
       "git cannot use the repository @T@/.git: fatal: bad config line 1 in file .git/config"},
      {"a configuration git cannot read",
       [](const TempTree& t) {
         make_checkout(t);
         std::filesystem::remove(t / ".git/config");
         std::filesystem::create_directory(t / ".git/config");
       },
       "sub", nullptr, "git cannot use the repository @T@/.git: warning: unable to access '.git/config': Is a directory"},
      {"a HEAD that is garbage",
       [](const TempTree& t) {
         make_checkout(t);
         t.write(".git/HEAD", "garbage\n");
       },
       "", nullptr,
       "git cannot use the repository @T@/.git: fatal: not a git repository (or any of the parent directories): .git"},
      {"no commit yet", [](const TempTree& t) { git_in(t, {"init", "-q"}); }, "sub", nullptr,
       "the repository @T@/.git has no commit yet"},
      {"an orphan branch not yet committed to",
       [](const TempTree& t) {
         make_checkout(t);
         git_in(t, {"checkout", "-q", "--orphan", "next"});
       },
       "", nullptr, "HEAD of the repository @T@/.git names the branch next, which has no commit yet"},
      {"a HEAD naming a branch that was deleted",
       [](const TempTree& t) {
         make_checkout(t);
         t.write(".git/HEAD", "ref: refs/heads/gone\n");
       },
       "", nullptr, "HEAD of the repository @T@/.git names the branch gone, which has no commit yet"},
      {"a HEAD naming a ref that is no branch",
       [](const TempTree& t) {
         make_checkout(t);
         t.write(".git/HEAD", "ref: refs/tags/v1\n");
       },
       "", nullptr, "HEAD of the repository @T@/.git names refs/tags/v1, which is no branch and names no commit"},
      {"a HEAD naming a branch name git refuses",
       [](const TempTree& t) {
         make_checkout(t);
         t.write(".git/HEAD", "ref: refs/heads/bad..name\n");
       },
       "", nullptr, "HEAD of the repository @T@/.git names no valid branch or commit"},
      {"a ceiling at the analysed folder itself", bad_config, "sub", "sub",
       "git cannot use the repository @T@/.git: fatal: bad config line 1 in file .git/config"},
      {"no repository", [](const TempTree&) {}, "sub", nullptr, ""},
      {"a stray .git holding only HEAD", [](const TempTree& t) { t.write(".git/HEAD", "ref: refs/heads/main\n"); },
       "", nullptr, ""},
      {"a .git link to nothing",
       [](const TempTree& t) { std::filesystem::create_directory_symlink(t / "missing", t / ".git"); }, "", nullptr,
       ""},
      {"a repository git does not look into, above a ceiling", bad_config, "sub", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree("git");
    c.make(tree);
    std::filesystem::create_directories(tree / "sub");
    const ScopedEnv ceiling("GIT_CEILING_DIRECTORIES",
                            c.ceiling ? std::optional<std::string>((tree / c.ceiling).string()) : std::nullopt);
    api::set_verbosity(api::kSummary);
    ::testing::internal::CaptureStderr();
    const std::optional<graph::GitInfo> info = collect_git_info(tree / c.analysed, {});
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(info, std::nullopt) << log;
    if (c.warning.empty()) {
      EXPECT_EQ(log, "");
      continue;
    }
    std::string warning = "⚠ no git facts: " + c.warning + "\n";
    for (std::size_t at; (at = warning.find("@T@")) != std::string::npos;) warning.replace(at, 3, tree.root().string());
    EXPECT_TRUE(log.ends_with(warning)) << log;
    EXPECT_EQ(log.find("⚠"), log.rfind("⚠")) << log;
  }
}

// A git of the test's making first on the search path: a shell script with
// `body` that ends by running the real git with its arguments. The search
// path is restored when it goes.
class FakeGitFirst {
 public:
  FakeGitFirst(const std::filesystem::path& real, const std::string& body) {
    const std::filesystem::path script =
        bin_.write("git", "#!/bin/sh\n" + body + "\nexec '" + real.string() + "' \"$@\"\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    ::setenv("PATH", (bin_.root().string() + ":" + path_).c_str(), 1);
  }
  ~FakeGitFirst() { ::setenv("PATH", path_.c_str(), 1); }
  FakeGitFirst(const FakeGitFirst&) = delete;
  FakeGitFirst& operator=(const FakeGitFirst&) = delete;

  std::filesystem::path operator/(std::string_view rel) const { return bin_ / rel; }

 private:
  TempTree bin_{"git-bin"};
  std::string path_ = std::getenv("PATH");
};

// An origin command that outlives its time limit leaves the origin out,
// with a warning that names the command; the other facts stay.
TEST(GitFacts, AnOriginPastTheTimeLimitIsLeftOut) {
  const std::optional<std::filesystem::path> real = process::find_program("git");
  if (!real) GTEST_SKIP() << "git is not on the search path";
  TempTree tree("git");
  make_checkout(tree);
  git_in(tree, {"remote", "add", "origin", "https://git.example.com/r.git"});
  const FakeGitFirst fake(*real, "for a in \"$@\"; do [ \"$a\" = remote.origin.url ] && exec sleep 30; done");

  const auto [info, log] = collect(tree, {}, std::chrono::milliseconds(2500));
  ASSERT_TRUE(info.has_value()) << log;
  EXPECT_EQ(info->branch, "main");
  EXPECT_EQ(info->origin, std::nullopt);
  EXPECT_NE(log.find("⚠ no git origin: git config --get remote.origin.url timed out after 2500 ms\n"),
            std::string::npos)
      << log;
}

// Git's messages are matched (its refusal of a folder), so every git
// command runs in the C locale, without the caller's choice of languages,
// whatever the caller's environment says.
TEST(GitFacts, GitRunsInTheCLocale) {
  const std::optional<std::filesystem::path> real = process::find_program("git");
  if (!real) GTEST_SKIP() << "git is not on the search path";
  TempTree tree("git");
  make_checkout(tree);
  tree.write("a.txt", "changed\n");
  const FakeGitFirst fake(*real, "echo \"$1 ${LC_ALL-unset} ${LANGUAGE-unset}\" >>\"$(dirname \"$0\")/calls\"");
  const char* const kept[] = {"LC_ALL", "LANGUAGE"};
  std::vector<std::optional<std::string>> before;
  for (const char* name : kept) {
    const char* value = std::getenv(name);
    before.push_back(value ? std::optional<std::string>(value) : std::nullopt);
  }
  ::setenv("LC_ALL", "de_DE.UTF-8", 1);
  ::setenv("LANGUAGE", "de", 1);
  const auto [info, log] = collect(tree, {});
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i]) {
      ::setenv(kept[i], before[i]->c_str(), 1);
    } else {
      ::unsetenv(kept[i]);
    }
  }
  ASSERT_TRUE(info.has_value()) << log;
  EXPECT_EQ(info->dirty_files, 1u);
  const std::string calls = read_file(fake / "calls");
  std::size_t lines = 0;
  for (std::size_t at = 0; at < calls.size();) {
    const std::size_t end = calls.find('\n', at);
    const std::string line = calls.substr(at, end - at);
    EXPECT_TRUE(line.ends_with(" C unset")) << line;
    ++lines;
    at = end == std::string::npos ? calls.size() : end + 1;
  }
  EXPECT_GE(lines, 5u) << calls;
}

// Where the caller's own environment names the repository and its work
// tree (a repository kept apart from the files it tracks), the status
// counts that work tree; the configuration of a checkout cannot do so.
TEST(GitFacts, AWorkTreeTheCallerNamesIsCounted) {
  if (!process::find_program("git")) GTEST_SKIP() << "git is not on the search path";
  TempTree store("git-store");
  TempTree tree("git");
  git_in(store, {"init", "-q", "--bare", "repo.git"});
  const std::string git_dir = (store / "repo.git").string();
  tree.write("pkg/a.txt", "a\n");
  git_in(tree, {"--git-dir", git_dir, "--work-tree", tree.root().string(), "add", "."});
  git_in(tree, {"--git-dir", git_dir, "--work-tree", tree.root().string(), "commit", "-q", "-m", "first"});
  tree.write("pkg/a.txt", "changed\n");

  ::setenv("GIT_DIR", git_dir.c_str(), 1);
  ::setenv("GIT_WORK_TREE", tree.root().c_str(), 1);
  api::set_verbosity(api::kVerbose);
  ::testing::internal::CaptureStderr();
  const std::optional<graph::GitInfo> info = collect_git_info(tree / "pkg", {});
  const std::string log = ::testing::internal::GetCapturedStderr();
  api::set_verbosity(api::kSummary);
  ::unsetenv("GIT_DIR");
  ::unsetenv("GIT_WORK_TREE");
  ASSERT_TRUE(info.has_value()) << log;
  EXPECT_EQ(info->branch, "main");
  EXPECT_EQ(info->dirty_files, 1u) << log;
  EXPECT_EQ(log.find("⚠"), std::string::npos) << log;
}

TEST(GitFacts, StripUrlCredentials) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"https://user:token@github.com/o/r.git", "https://github.com/o/r.git"},
      {"https://token@github.com/o/r.git", "https://github.com/o/r.git"},
      {"ssh://git@host:2222/r.git", "ssh://host:2222/r.git"},
      {"https://a@b@host/r", "https://host/r"},  // the last "@" of the authority ends the user part
      {"https://host/path@v1", "https://host/path@v1"},  // an "@" in the path is not a credential
      {"https://u:p@host", "https://host"},
      {"git@github.com:o/r.git", "git@github.com:o/r.git"},  // scp-like form unchanged
      {"/srv/repos/r.git", "/srv/repos/r.git"},
      {"file:///srv/r.git", "file:///srv/r.git"},
      {"://u@h/r", "://u@h/r"},
      {"", ""},
      // A token in the query or the fragment goes with them, in every
      // spelling of a URL and in the scp-like form.
      {"https://host/r.git?private_token=glpat-T0KEN", "https://host/r.git"},
      {"https://host/r.git?a=1&access_token=T0KEN#frag", "https://host/r.git"},
      {"https://host/r.git#T0KEN", "https://host/r.git"},
      {"https://u:p@host?x=1", "https://host"},
      {"https://host?access_token=T0KEN", "https://host"},
      {"HTTPS://U:T0KEN@Host/R.git?Private_Token=T0KEN", "HTTPS://Host/R.git"},
      {"ssh://git@host:2222/r.git?x=T0KEN", "ssh://host:2222/r.git"},
      {"git+ssh://u@host/r.git#T0KEN", "git+ssh://host/r.git"},
      {"file:///srv/r.git?T0KEN#x", "file:///srv/r.git"},
      {"git@host:o/r.git?private_token=T0KEN", "git@host:o/r.git"},
      {"host:r.git#T0KEN", "host:r.git"},
      // A password git reads up to the first "/" goes whole, whatever it
      // holds.
      {"https://ci:T0?K#EN@host/r.git", "https://host/r.git"},
      // In a local path "?" and "#" are a name's own characters.
      {"/srv/C#/r?.git", "/srv/C#/r?.git"},
      {"../r.git#x", "../r.git#x"},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_url_credentials(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace cli::pipeline

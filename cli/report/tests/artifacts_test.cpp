#include "cli/report/artifacts.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "cli/pipeline/tests/scoped_cwd.hpp"
#include "cli/pipeline/tests/temp_tree.hpp"
#include "plugin-api/log.hpp"

namespace cli::report {
namespace {

namespace fs = std::filesystem;
using cli::testing::read_file;
using cli::testing::ScopedCwd;
using cli::testing::TempTree;

// 2025-01-01T11:00:00Z, read in a zone one hour east of UTC.
constexpr datetime::UtcTime kGenerated{1735729200, 0};

class ArtifactPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    saved_ = tz ? std::optional<std::string>(tz) : std::nullopt;
    ::setenv("TZ", "XXX-1", 1);
    ::tzset();
  }
  void TearDown() override {
    if (saved_) {
      ::setenv("TZ", saved_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  std::optional<std::string> saved_;
};

TEST_F(ArtifactPaths, Expansion) {
  const std::optional<std::string> hash = "a1b2c3d4e5f6";
  const struct {
    const char* templ;
    const char* target;
    std::optional<std::string> hash;
    const char* out;
  } cases[] = {
      {".vorlix/{ts}-{git-hash-3}.json", "/w/p", hash, ".vorlix/20250101-120000-a1b.json"},
      {".vorlix/{ts}-{git-hash-3}.json", "/w/p", std::nullopt, ".vorlix/20250101-120000-000.json"},
      {"{git-hash}", "/w/p", std::nullopt, "000000000000"},
      {"{git-hash}/{git-hash}", "/w/p", hash, "a1b2c3d4e5f6/a1b2c3d4e5f6"},
      {"{project-dir}.html", "/work/My_Proj.x2", hash, "my-proj-x2.html"},
      {"{project-dir}.html", "/", hash, "snapshot.html"},
      {"{project-dir}.html", "/work/\xC3\x9C" "ber", hash, "-ber.html"},
      {"{project-dir}.html", "/work/bad\xFF", hash, "snapshot.html"},
      {"{project-dir}.html", "/work/p/..", hash, "snapshot.html"},
      {"{project-dir}.html", "/work/p/", hash, "p.html"},
      {"{git-hash-+4}", "/w/p", hash, "a1b2"},
      {"{git-hash-99}", "/w/p", hash, "a1b2c3d4e5f6"},
      {"{git-hash-0}x", "/w/p", hash, "x"},
      {"{git-hash-99999999999999999999}", "/w/p", hash, "{git-hash-99999999999999999999}"},
      {"{git-hash-x}-{git-hash-3}", "/w/p", hash, "{git-hash-x}-{git-hash-3}"},
      {"{git-hash-3}-{git-hash-x}-{git-hash-2}", "/w/p", hash, "a1b-{git-hash-x}-{git-hash-2}"},
      {"{git-hash-+}{git-hash-1}", "/w/p", hash, "{git-hash-+}{git-hash-1}"},
      {"{git-hash-", "/w/p", hash, "{git-hash-"},
      {"{TS}-{ts }", "/w/p", hash, "{TS}-{ts }"},
      {"report.json", "/w/p", hash, "report.json"},
      {"stdout", "/w/p", hash, "stdout"},
      // A commit is inserted with everything but letters and digits made
      // "-", so that it cannot steer the path.
      {"out/{git-hash}.json", "/w/p", "../../x", "out/------x.json"},
      {"out/{git-hash-4}.json", "/w/p", "/etc/passwd", "out/-etc.json"},
      {"{git-hash}", "/w/p", "{git-hash-3}", "-git-hash-3-"},
      {"{git-hash}", "/w/p", "ABCdef123", "ABCdef123"},
      {"{git-hash}", "/w/p", "\xC3\xA9t\xC3\xA9", "-t-"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(expand_output_path(c.templ, c.target, c.hash, kGenerated), c.out) << c.templ << " " << c.target;
  }
}

class WriteArtifact : public ::testing::Test {
 protected:
  void SetUp() override { api::set_verbosity(api::kSummary); }
  // Every name in the tree, so that a stray temporary file shows.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(tree.root())) {
      out.push_back(e.path().lexically_relative(tree.root()).string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  TempTree tree{"artifacts"};
};

TEST_F(WriteArtifact, ToStandardOutput) {
  for (const char* path : {"stdout", "-"}) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(write_artifact(path, "{\"a\": 1}\n", "json").ok());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "{\"a\": 1}\n");
  }
}

TEST_F(WriteArtifact, CreatesDirectoriesReplacesAndLogs) {
  const std::string path = (tree / "out/sub/r.json").string();
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(write_artifact(path, "first", "json").ok());
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("] json-report=" + path + "\n"), std::string::npos) << log;
  EXPECT_EQ(read_file(path), "first");

  // A second write replaces the file whole and keeps its permissions.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(write_artifact(path, "2nd", "json").ok());
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(read_file(path), "2nd");
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(names(), (std::vector<std::string>{"out", "out/sub", "out/sub/r.json"}));
}

// Only the folder of the built-in defaults, `.vorlix` of the current
// directory, gets a `.gitignore` when a write makes it, however the path
// names it; a folder any other path makes is the user's, and a folder that
// was there already is left as it is.
TEST_F(WriteArtifact, OnlyTheDefaultFolderIsIgnoredByGit) {
  const struct {
    const char* path;  // from the current directory; "@" stands for its absolute path
    std::vector<std::string> names;
  } cases[] = {
      {".vorlix/r.json", {".vorlix", ".vorlix/.gitignore", ".vorlix/r.json"}},
      {"./.vorlix/r.json", {".vorlix", ".vorlix/.gitignore", ".vorlix/r.json"}},
      {"@/.vorlix/r.json", {".vorlix", ".vorlix/.gitignore", ".vorlix/r.json"}},
      {"kept/../.vorlix/r.json", {".vorlix", ".vorlix/.gitignore", ".vorlix/r.json"}},
      {".vorlix/a/b/r.json", {".vorlix", ".vorlix/.gitignore", ".vorlix/a", ".vorlix/a/b", ".vorlix/a/b/r.json"}},
      {"docs/metrics/snap.json", {"docs", "docs/metrics", "docs/metrics/snap.json"}},
      {"kept/new/r.json", {"kept/new", "kept/new/r.json"}},
      {"kept/r.json", {"kept/r.json"}},
      {"kept/.vorlix/r.json", {"kept/.vorlix", "kept/.vorlix/r.json"}},
      {"vorlix/r.json", {"vorlix", "vorlix/r.json"}},
  };
  for (const auto& c : cases) {
    const TempTree cwd{"default-folder"};
    fs::create_directories(cwd / "kept");
    const ScopedCwd in(cwd.root());
    std::string path = c.path;
    if (path.starts_with("@")) path.replace(0, 1, fs::current_path().string());
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(write_artifact(path, "a", "json").ok()) << c.path;
    ::testing::internal::GetCapturedStderr();
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(cwd.root())) {
      const std::string name = e.path().lexically_relative(cwd.root()).string();
      if (name != "kept") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.names) << c.path;
    if (fs::exists(cwd / ".vorlix/.gitignore")) {
      EXPECT_EQ(read_file(cwd / ".vorlix/.gitignore"), kGitIgnoreAll);
    }
  }

  // The folder made earlier whose `.gitignore` the user removed keeps none.
  const ScopedCwd in(tree.root());
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(write_artifact(".vorlix/r.json", "c", "json").ok());
  fs::remove(tree / ".vorlix/.gitignore");
  ASSERT_TRUE(write_artifact(".vorlix/s.json", "d", "json").ok());
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(names(), (std::vector<std::string>{".vorlix", ".vorlix/r.json", ".vorlix/s.json"}));
}

TEST_F(WriteArtifact, NewFileGetsTheUsualMode) {
  const mode_t old = ::umask(022);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(write_artifact((tree / "r.html").string(), "<html>", "html").ok());
  ::testing::internal::GetCapturedStderr();
  ::umask(old);
  EXPECT_EQ(fs::status(tree / "r.html").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

// A path that names a folder -- an existing one, "." or "/", or any path
// written with a final "/" -- is said to be one, and no folder is made for
// it; folders made for a file whose write then fails are removed again.
TEST_F(WriteArtifact, FailuresLeaveNothingBehind) {
  tree.write("file", "x");
  fs::create_directories(tree / "dir.json");
  const std::string too_long = (tree / "new/deeper" / (std::string(300, 'n') + ".json")).string();
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {(tree / "file/r.json").string(), "creating directory " + (tree / "file").string() + ": Not a directory"},
      {(tree / "dir.json").string(), "writing json to " + (tree / "dir.json").string() + ": Is a directory"},
      {(tree / "dir.json/").string(), "writing json to " + (tree / "dir.json/").string() + ": Is a directory"},
      {(tree / "newdir/").string(), "writing json to " + (tree / "newdir/").string() + ": Is a directory"},
      {(tree / "new/deeper/").string(), "writing json to " + (tree / "new/deeper/").string() + ": Is a directory"},
      {(tree / "new/..").string(), "writing json to " + (tree / "new/..").string() + ": Is a directory"},
      {(tree / ".").string(), "writing json to " + (tree / ".").string() + ": Is a directory"},
      {"/", "writing json to /: Is a directory"},
      {too_long, "writing json to " + too_long + ": File name too long"},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    auto r = write_artifact(c.path, "text", "json");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");  // no report line
    ASSERT_FALSE(r.ok()) << c.path;
    EXPECT_EQ(r.error().message(), c.message);
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"dir.json", "file"}));
}

// A target that exists and is not a regular file is refused before it is
// opened: a pipe would block with no reader, a link would carry the text to
// wherever it points, a device would be written. Each stays as it was and
// nothing is left beside it.
TEST_F(WriteArtifact, RefusesTargetsThatAreNoRegularFile) {
  const fs::path pipe = tree / "pipe.json";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  tree.write("reports/real.json", "old");
  fs::create_symlink(tree / "reports/real.json", tree / "latest.json");
  fs::create_symlink(tree / "reports", tree / "folder.json");
  fs::create_symlink(tree / "nowhere/r.json", tree / "dangling.json");
  // The null device is taken only as itself: a link to it is a link.
  fs::create_symlink("/dev/null", tree / "null.json");
  const std::string device = "/dev/zero";
  for (const std::string& path : {pipe.string(), (tree / "latest.json").string(), (tree / "folder.json").string(),
                                  (tree / "dangling.json").string(), (tree / "null.json").string(), device}) {
    ::testing::internal::CaptureStderr();
    const auto r = write_artifact(path, "new", "json");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << path;  // no report line
    ASSERT_FALSE(r.ok()) << path;
    EXPECT_EQ(r.error().message(), "writing json to " + path + ": not a regular file");
  }
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
  EXPECT_TRUE(fs::is_symlink(tree / "latest.json"));
  EXPECT_EQ(read_file(tree / "reports/real.json"), "old");
  EXPECT_FALSE(fs::exists(tree / "nowhere"));
  EXPECT_EQ(names(), (std::vector<std::string>{"dangling.json", "folder.json", "latest.json", "null.json",
                                              "pipe.json", "reports", "reports/real.json"}));
}

// A NUL would end the name the system sees early: the path is refused, not
// written under its first part.
TEST_F(WriteArtifact, RefusesAPathHoldingANul) {
  tree.write("r.json", "old");
  const std::string path = (tree / "r.json").string() + std::string("\0.x", 3);
  const auto r = write_artifact(path, "new", "json");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(),
            "writing json to " + (tree / "r.json").string() + "\\x00.x: the path holds a NUL character (\\x00)");
  EXPECT_EQ(read_file(tree / "r.json"), "old");
}

// A regular file is replaced whole: the new text, the file's own read and
// write bits but never an execute, set-id or sticky bit (a hook, a script
// replaced by an artifact is run no more), and no temporary file left
// beside it.
TEST_F(WriteArtifact, ReplacesARegularFileWhole) {
  const struct {
    mode_t had;
    mode_t gets;
  } cases[] = {{0640, 0640}, {0755, 0644}, {0700, 0600}, {04755, 0644}, {01777, 0666}, {0111, 0}};
  for (const auto& c : cases) {
    tree.write("r.json", "an older and longer text");
    ASSERT_EQ(::chmod((tree / "r.json").c_str(), c.had), 0);
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(write_artifact((tree / "r.json").string(), "new", "json").ok());
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file(tree / "r.json"), "new");
    struct stat st {};
    ASSERT_EQ(::stat((tree / "r.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.gets) << std::oct << c.had;
    EXPECT_EQ(names(), (std::vector<std::string>{"r.json"}));
    ::chmod((tree / "r.json").c_str(), 0644);
  }
}

TEST_F(WriteArtifact, UnwritableDirectory) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  fs::create_directories(tree / "ro");
  fs::permissions(tree / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  auto r = write_artifact((tree / "ro/r.json").string(), "text", "json");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().cause(), "Permission denied");
}

// The null device drops an artifact, as it always could; it is known by
// what it is, a character device with its numbers, not by its name.
TEST_F(WriteArtifact, DropsAnArtifactToTheNullDevice) {
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(write_artifact("/dev/null", "<html>", "html").ok());
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("] html-report=/dev/null\n"), std::string::npos) << log;
  EXPECT_TRUE(fs::is_character_file(fs::symlink_status("/dev/null")));

  tree.write("plain", "x");
  fs::create_symlink("/dev/null", tree / "link");
  EXPECT_TRUE(is_null_device("/dev/null"));
  for (const fs::path& other : {fs::path("/dev/zero"), tree / "link", tree / "plain", tree / "absent"}) {
    EXPECT_FALSE(is_null_device(other.string())) << other;
  }

  // A node of the null device elsewhere is one too; a node of another
  // device is not. Making them takes a privilege the test may not have.
  if (::mknod((tree / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 &&
      ::mknod((tree / "zero").c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0) {
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(write_artifact((tree / "null").string(), "text", "json").ok());
    EXPECT_FALSE(write_artifact((tree / "zero").string(), "text", "json").ok());
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status(tree / "null")));
    EXPECT_EQ(names(), (std::vector<std::string>{"link", "null", "plain", "zero"}));
  }
}

// A write that fails part way, or whose text cannot be made, removes its
// temporary file and leaves the target as it was.
TEST_F(WriteArtifact, AFailedWriteRemovesItsTemporaryFile) {
  const fs::path target = tree / "r.json";
  tree.write("r.json", "old");
  const TextSource throwing = [](const auto& put) {
    put("a first piece");
    throw std::runtime_error("the text cannot be made");
  };
  EXPECT_THROW((void)write_artifact(target.string(), throwing, "json"), std::runtime_error);
  EXPECT_EQ(read_file(target), "old");
  EXPECT_EQ(names(), (std::vector<std::string>{"r.json"}));

  // A file size limit makes a write fail part way (SIGXFSZ ignored, the
  // write fails with EFBIG).
  const auto previous_action = ::signal(SIGXFSZ, SIG_IGN);
  rlimit previous_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous_limit), 0);
  rlimit small = previous_limit;
  small.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto r = write_artifact(target.string(), std::string(5000, 'x'), "json");
  ::setrlimit(RLIMIT_FSIZE, &previous_limit);
  ::signal(SIGXFSZ, previous_action);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "writing json to " + target.string() + ": File too large");
  EXPECT_EQ(read_file(target), "old");
  EXPECT_EQ(names(), (std::vector<std::string>{"r.json"}));
}

// A SIGINT, SIGTERM or SIGHUP that comes while the text is being written
// removes the temporary file, leaves the target as it was and still ends
// the process by that signal.
TEST_F(WriteArtifact, AnInterruptedWriteRemovesItsTemporaryFile) {
  const fs::path target = tree / "r.html";
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    tree.write("r.html", "old");
    const TextSource interrupted = [sig](const auto& put) {
      put(std::string(100000, 'x'));
      ::raise(sig);
      put("never written");
    };
    const pid_t pid = ::fork();
    if (pid == 0) {
      (void)write_artifact(target.string(), interrupted, "html");
      ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig << ": status " << status;
    EXPECT_EQ(read_file(target), "old") << sig;
    EXPECT_EQ(names(), (std::vector<std::string>{"r.html"})) << sig;
  }
}

// A folder that refuses a temporary file (here one the user may not write)
// still lets the user rewrite a file of it that the user may write: in
// place, keeping its mode but for the execute bits. Files the user may not write, new files and
// links stay refused.
TEST_F(WriteArtifact, WritesInPlaceWhereTheFolderRefusesATemporaryFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  const fs::perms read_write = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  tree.write("ro/open.json", "an older and longer text");
  fs::permissions(tree / "ro/open.json", read_write | fs::perms::owner_exec | fs::perms::group_exec);
  tree.write("ro/closed.json", "closed");
  fs::permissions(tree / "ro/closed.json", fs::perms::owner_read);
  tree.write("elsewhere.json", "elsewhere");
  fs::create_symlink(tree / "elsewhere.json", tree / "ro/link.json");
  fs::permissions(tree / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  const struct {
    const char* name;
    const char* failure;  // nothing when written
  } cases[] = {
      {"open.json", nullptr},
      {"closed.json", "Permission denied"},
      {"new.json", "Permission denied"},
      {"link.json", "not a regular file"},
  };
  for (const auto& c : cases) {
    const std::string path = (tree / "ro" / c.name).string();
    ::testing::internal::CaptureStderr();
    const auto r = write_artifact(path, "new", "json");
    const std::string log = ::testing::internal::GetCapturedStderr();
    if (c.failure == nullptr) {
      ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().message();
      EXPECT_NE(log.find("] json-report=" + path + "\n"), std::string::npos) << log;
    } else {
      ASSERT_FALSE(r.ok()) << c.name;
      EXPECT_EQ(r.error().message(), "writing json to " + path + ": " + c.failure);
      EXPECT_EQ(log, "") << c.name;
    }
  }
  fs::permissions(tree / "ro", fs::perms::owner_all);
  EXPECT_EQ(read_file(tree / "ro/open.json"), "new");
  EXPECT_EQ(fs::status(tree / "ro/open.json").permissions(), read_write);
  EXPECT_EQ(read_file(tree / "ro/closed.json"), "closed");
  EXPECT_EQ(read_file(tree / "elsewhere.json"), "elsewhere");
  EXPECT_EQ(names(), (std::vector<std::string>{"elsewhere.json", "ro", "ro/closed.json", "ro/link.json",
                                              "ro/open.json"}));
}

// A path of the tree's choosing whose file has other hard links is not
// written in place where the folder refuses a temporary file: the text would
// reach the file under every name (one outside the tree, planted with
// `cp -al` or by a package store that links its files). A path of the
// user's is written in place as before.
TEST_F(WriteArtifact, AFileOfTheTreesWithOtherHardLinksIsNotWrittenInPlace) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  tree.write("outside.json", "the user's own");
  fs::create_directories(tree / "ro");
  fs::create_hard_link(tree / "outside.json", tree / "ro/linked.json");
  tree.write("ro/single.json", "an older text");
  fs::permissions(tree / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  const struct {
    const char* name;
    bool tree_named;
    const char* failure;  // nothing: written
  } cases[] = {
      {"linked.json", true, "has 2 hard links"},
      {"single.json", true, nullptr},
      {"linked.json", false, nullptr},
  };
  for (const auto& c : cases) {
    ArtifactTarget target = target_of("json", (tree / "ro" / c.name).string(), tree.root());
    target.tree_named = c.tree_named;
    ::testing::internal::CaptureStderr();
    const auto r = write_artifact(target, TextSource([](const auto& put) { put("new"); }));
    ::testing::internal::GetCapturedStderr();
    if (c.failure == nullptr) {
      EXPECT_TRUE(r.ok()) << c.name << ": " << r.error().message();
      EXPECT_EQ(read_file(tree / "ro" / c.name), "new") << c.name;
      continue;
    }
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_NE(r.error().message().find(c.failure), std::string::npos) << r.error().message();
    EXPECT_EQ(read_file(tree / "outside.json"), "the user's own");
  }
  fs::permissions(tree / "ro", fs::perms::owner_all);
}

// What is written goes where the path was judged to lead: a folder of the
// way swapped for a link to another place between the judgement and the
// write takes nothing there; a folder still to make that a link takes the
// place of is not followed, and the write fails naming the path.
TEST_F(WriteArtifact, WritesWhereThePathWasJudged) {
  fs::create_directories(tree / "out");
  fs::create_directories(tree / "away");
  const ArtifactTarget existing = target_of("json", "out/r.json", tree.root());
  const ArtifactTarget missing = target_of("json", "new/deeper/r.json", tree.root());
  fs::rename(tree / "out", tree / "out.judged");
  fs::create_directory_symlink(tree / "away", tree / "out");
  fs::create_directory_symlink(tree / "away", tree / "new");
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(write_artifact(existing, TextSource([](const auto& put) { put("a"); })).ok());
  const auto refused = write_artifact(missing, TextSource([](const auto& put) { put("b"); }));
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(read_file(tree / "out.judged/r.json"), "a");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(), "creating directory new/deeper: Not a directory");
  EXPECT_TRUE(fs::is_empty(tree / "away"));
}

// The temporary file's name is short and of a fixed length, not made from
// the target's: a name as long as the file system takes is written.
TEST_F(WriteArtifact, ANameAsLongAsTheFileSystemTakes) {
  const std::string name(255, 'n');
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(write_artifact((tree / name).string(), "whole", "json").ok());
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(read_file(tree / name), "whole");
  EXPECT_EQ(names(), std::vector<std::string>{name});
}

// A text made in pieces arrives whole, in order, on both routes: a file and
// standard output.
TEST_F(WriteArtifact, WritesATextMadeInPieces) {
  const TextSource pieces = [](const auto& put) {
    for (const char* piece : {"{", "\"a\"", ": ", "", "1}", "\n"}) put(piece);
  };
  const std::string path = (tree / "pieces.json").string();
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(write_artifact(path, pieces, "json").ok());
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(read_file(path), "{\"a\": 1}\n");

  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(write_artifact("stdout", pieces, "json").ok());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "{\"a\": 1}\n");
}

}  // namespace
}  // namespace cli::report

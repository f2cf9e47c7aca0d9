// What the walk of an analysed tree sees. Where the tree is a git checkout,
// a file git tracks is analysed whatever git's ignore rules say (they apply
// to untracked files alone), so a pull request cannot hide a file from the
// gate by listing it in `.gitignore` and adding it with `git add -f`; an
// untracked ignored file stays out, and so does a file the tree's `.ignore`
// lists. What the walk cannot reach (a folder it cannot list, a named pipe
// named like a source) is named in one warning, however many walks met it;
// a path longer than the system takes in one call is reached.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process/process.hpp"
#include "tests/support/files.hpp"
#include "tests/support/program.hpp"
#include "tests/support/text.hpp"

namespace {

namespace fs = std::filesystem;
using e2e::cat;
using e2e::occurrences;
using e2e::Outcome;

// Runs `git args…` in `dir` with an identity of its own.
void git_walked(const fs::path& dir, const std::vector<std::string>& args) {
  const std::vector<std::string> base = {"-c", "user.name=t", "-c", "user.email=t@example.com",
                                         "-c", "commit.gpgsign=false", "-c", "init.defaultBranch=main"};
  auto r = process::run(process::Command{"git", cat(base, args), dir, {}});
  ASSERT_TRUE(r.ok() && r->status.success()) << args[0] << ": " << (r.ok() ? r->err : r.error().message());
}

// A Python file of `lines` source lines.
std::string lines_of_code(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += "x" + std::to_string(i) + " = " + std::to_string(i) + "\n";
  return text;
}

// A checkout whose `.gitignore` lists big.py, other.py and gen/, and whose
// `.ignore` lists mine.py: big.py, gen/kept.py and mine.py, each over a
// limit of 10 source lines, are committed with `git add -f`; other.py and
// gen/loose.py, as large, are not. The threshold comes from where the
// caller says.
void ignoring_checkout(const fs::path& co) {
  fs::create_directories(co);
  git_walked(co, {"init", "-q"});
  e2e::write(co / "setup.py", "");
  e2e::write(co / "a.py", "import os\n");
  e2e::write(co / ".gitignore", "big.py\nother.py\ngen/\n");
  e2e::write(co / ".ignore", "mine.py\n");
  for (const char* file : {"big.py", "other.py", "gen/kept.py", "gen/loose.py", "mine.py"}) {
    e2e::write(co / file, lines_of_code(30));
  }
  git_walked(co, {"add", "."});
  git_walked(co, {"add", "-f", "big.py", "gen/kept.py", "mine.py"});
  git_walked(co, {"commit", "-q", "-m", "first"});
}

constexpr const char* kLimit = "version = \"5.0\"\n[plugins.base.rules.thresholds.file]\nsloc = 10\n";

// A tracked file the ignore rules list is a finding of the gate: run from
// the checkout with its own configuration, and by a CI job from outside it
// (another folder, "/") with a configuration of its own. An untracked
// ignored file, and a tracked one the tree's `.ignore` lists, stay out.
TEST(WalkTracked, AFileGitTracksIsGatedWhateverGitignoreSays) {
  e2e::Scratch scratch;
  const fs::path co = scratch / "co";
  ignoring_checkout(co);
  e2e::write(scratch / "ci/ci.toml", kLimit);
  const fs::path own = co / "vorlix.toml";

  const struct {
    const char* name;
    fs::path cwd;
    std::vector<std::string> args;
  } runs[] = {
      {"own configuration, from the checkout", co, {"check", "."}},
      {"CI configuration, from another folder", scratch.path(), {"check", "co", "--config", "ci/ci.toml"}},
      {"CI configuration, from /", "/", {"check", co.string(), "--config", (scratch / "ci/ci.toml").string()}},
  };
  for (const auto& run : runs) {
    if (run.args.size() == 2) {
      e2e::write(own, kLimit);
    } else {
      fs::remove(own);
    }
    const Outcome ran = e2e::vorlix(run.cwd, cat(run.args, e2e::kGitFacts));
    EXPECT_EQ(ran.status, 1) << run.name << "\n" << ran.err;
    EXPECT_NE(ran.out.find("2 violation(s)"), std::string::npos) << run.name << "\n" << ran.out;
    EXPECT_NE(ran.out.find("where  {target}/big.py\n"), std::string::npos) << run.name << "\n" << ran.out;
    EXPECT_NE(ran.out.find("where  {target}/gen/kept.py\n"), std::string::npos) << run.name << "\n" << ran.out;
    for (const char* out : {"other.py", "loose.py", "mine.py"}) {
      EXPECT_EQ(ran.out.find(out), std::string::npos) << run.name << ": " << out << "\n" << ran.out;
    }
    EXPECT_EQ(ran.err.find("⚠"), std::string::npos) << run.name << "\n" << ran.err;
  }
}

// A repository of its own inside the checkout (nested untracked) lists its
// own files: one it tracks is gated whatever its `.gitignore` says, though
// the outer checkout's listing does not hold it, and the outer checkout's
// rules do not reach into it; an untracked file its rules list stays out.
TEST(WalkTracked, ARepositoryNestedInTheCheckoutGatesTheFilesItTracks) {
  e2e::Scratch scratch;
  const fs::path co = scratch / "co";
  fs::create_directories(co / "inner");
  git_walked(co, {"init", "-q"});
  e2e::write(co / "setup.py", "");
  e2e::write(co / "a.py", "import os\n");
  e2e::write(co / ".gitignore", "*_gen.py\n");
  git_walked(co / "inner", {"init", "-q"});
  e2e::write(co / "inner/.gitignore", "big.py\nloose.py\n");
  e2e::write(co / "inner/big.py", lines_of_code(30));
  e2e::write(co / "inner/loose.py", lines_of_code(30));
  e2e::write(co / "inner/made_gen.py", lines_of_code(30));
  git_walked(co / "inner", {"add", "-f", "big.py"});
  e2e::write(co / "vorlix.toml", kLimit);
  const Outcome ran = e2e::vorlix(co, cat({"check", "."}, e2e::kGitFacts));
  EXPECT_EQ(ran.status, 1) << ran.err;
  EXPECT_NE(ran.out.find("where  {target}/inner/big.py\n"), std::string::npos) << ran.out;
  EXPECT_NE(ran.out.find("where  {target}/inner/made_gen.py\n"), std::string::npos) << ran.out;
  EXPECT_EQ(ran.out.find("loose.py"), std::string::npos) << ran.out;
  EXPECT_EQ(ran.err.find("⚠"), std::string::npos) << ran.err;
}

// Where git cannot be asked (not on the search path), git's rules leave out
// tracked files too, as before, and one warning says so; a tree that is no
// checkout runs no git, and its `.gitignore` leaves out nothing.
TEST(WalkTracked, WithoutGitsAnswerItsRulesLeaveOutTrackedFilesToo) {
  e2e::Scratch scratch;
  const fs::path co = scratch / "co";
  ignoring_checkout(co);
  e2e::write(co / "vorlix.toml", kLimit);
  const Outcome no_git = e2e::vorlix(co, cat({"check", "."}, e2e::kGitFacts),
                                     {{"NO_COLOR", "1"}, {"PATH", (scratch / "no-such-folder").string()}});
  EXPECT_EQ(no_git.status, 0) << no_git.err;
  EXPECT_EQ(occurrences(no_git.err, "⚠ git ls-files failed, so git's ignore rules leave out the files it tracks "
                                    "too: cannot start git: No such file or directory\n"),
            1U)
      << no_git.err;

  fs::remove_all(co / ".git");
  const Outcome plain = e2e::vorlix(co, cat({"--output.mode", "verbose", "check", "."}, e2e::kGitFacts));
  EXPECT_EQ(plain.status, 1) << plain.err;
  for (const char* file : {"big.py", "other.py", "gen/kept.py", "gen/loose.py"}) {
    EXPECT_NE(plain.out.find(std::string("where  {target}/") + file + "\n"), std::string::npos) << file;
  }
  EXPECT_EQ(plain.err.find("git ls-files"), std::string::npos) << plain.err;
}

// A `.git` folder git does not take for a repository (one holding only
// HEAD, left by an interrupted clone or unpacked with a fixture) starts no
// work tree of its own: the checkout's rules still leave out the untracked
// files they list there, as `git check-ignore` does: its `.gitignore` and
// its exclude file, where the checkout is analysed, from wherever the run
// starts, and where the folder of the stray `.git` is.
TEST(WalkRepositories, AStrayGitFolderStopsNoRuleOfTheCheckout) {
  e2e::Scratch scratch;
  const fs::path co = scratch / "co";
  fs::create_directories(co);
  git_walked(co, {"init", "-q"});
  e2e::write(co / "setup.py", "");
  e2e::write(co / ".gitignore", "gen.py\n");
  e2e::write(co / "proj/main.py", "import os\n");
  git_walked(co, {"add", "."});
  git_walked(co, {"commit", "-q", "-m", "first"});
  e2e::write(co / ".git/info/exclude", "/proj/local.py\n");
  e2e::write(co / "proj/.git/HEAD", "ref: refs/heads/main\n");
  e2e::write(co / "proj/gen.py", "x = 1\n");
  e2e::write(co / "proj/local.py", "x = 1\n");
  const auto asked = process::run(process::Command{"git", {"check-ignore", "proj/gen.py", "proj/local.py"}, co, {}});
  ASSERT_TRUE(asked.ok() && asked->out == "proj/gen.py\nproj/local.py\n") << "git leaves them out";

  const struct {
    const char* name;
    fs::path cwd;
    std::string analysed;
    const char* kept;
    std::vector<std::string> left_out;
  } runs[] = {
      {"the checkout", co, ".", "{target}/proj/main.py", {"gen.py", "local.py"}},
      {"the checkout, from another folder", scratch.path(), "co", "{target}/proj/main.py", {"gen.py", "local.py"}},
      {"the checkout, from /", "/", co.string(), "{target}/proj/main.py", {"gen.py", "local.py"}},
      {"the folder of the stray .git", co / "proj", ".", "{target}/main.py", {"gen.py", "local.py"}},
  };
  for (const auto& run : runs) {
    // The page is written nowhere: a run from "/" would write it there.
    const Outcome ran = e2e::vorlix(run.cwd, cat({"report", run.analysed, "--plugins", "python", "--output.json.path",
                                                  "-", "--output.html.path", "/dev/null"},
                                                 e2e::kGitFacts));
    ASSERT_EQ(ran.status, 0) << run.name << "\n" << ran.err;
    EXPECT_NE(ran.out.find(std::string("\"") + run.kept + "\""), std::string::npos) << run.name << "\n" << ran.out;
    for (const std::string& file : run.left_out) {
      EXPECT_EQ(ran.out.find(file), std::string::npos) << run.name << ": " << file << "\n" << ran.out;
    }
  }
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

// An ignore file of the checkout that is a symbolic link is read by no
// walk, as git reads none: the file it lists is analysed, as git lists it,
// and one warning names the link, however many walks met it, from the tree
// and from another folder.
TEST(WalkUnreached, AnIgnoreFileThatIsALinkIsNamedOnceAndNotRead) {
  e2e::Scratch scratch;
  const fs::path co = scratch / "co";
  fs::create_directories(co);
  git_walked(co, {"init", "-q"});
  e2e::write(co / "setup.py", "");
  e2e::write(co / "a.py", "import os\n");
  e2e::write(co / "gen.py", "x = 1\n");
  e2e::write(co / "rules", "gen.py\n");
  fs::create_symlink("rules", co / ".gitignore");
  fs::create_symlink("rules", co / ".ignore");
  fs::create_directories(scratch / "elsewhere");
  for (const fs::path& where : {co, scratch / "elsewhere"}) {
    const Outcome ran = e2e::vorlix(
        where, cat({"report", co.string(), "--output.json.path", "-", "--output.html.path", "/dev/null"},
                   e2e::kGitFacts));
    EXPECT_EQ(ran.status, 0) << where << "\n" << ran.err;
    EXPECT_NE(ran.out.find("gen.py"), std::string::npos) << where;
    EXPECT_EQ(occurrences(ran.err, "⚠"), 1U) << where << "\n" << ran.err;
    EXPECT_NE(ran.err.find("⚠ the walk cannot reach 2 entries of the tree, which are left out: .gitignore (cannot be "
                           "read, so its rules do not apply: a symbolic link, not a regular file), .ignore (cannot be "
                           "read, so its rules do not apply: a symbolic link, not a regular file)\n"),
              std::string::npos)
        << where << "\n" << ran.err;
  }
}

// The ignore files of the analysed folder reach the files a language walks
// from a folder below it (JavaScript's and TypeScript's `src`) as they
// reach those the walk of the analysed folder meets, each from its own
// folder (anchored rules, negations and a rule that leaves out the whole
// source folder included); Python's src layout is walked from the top. Run
// from the tree, from another folder and from `/`.
TEST(WalkBelowTheAnalysedFolder, ItsIgnoreFilesLeaveOutWhatTheyList) {
  const struct {
    const char* name;
    const char* lang;  // "js", "ts", "py"
    const char* ignore_file;
    const char* rules;
    bool git;
    std::vector<std::string> kept;  // of x, y, z
  } cases[] = {
      {"a path", "js", ".ignore", "src/y.js\n", false, {"x", "z"}},
      {"every file of the extension", "js", ".ignore", "*.js\n", false, {}},
      {"an anchored path", "js", ".ignore", "/src/y.js\n", false, {"x", "z"}},
      {"an anchored path that names another folder", "js", ".ignore", "/y.js\n", false, {"x", "y", "z"}},
      {"a negation", "js", ".ignore", "src/*.js\n!src/z.js\n", false, {"z"}},
      {"the source folder", "js", ".ignore", "src/\n", false, {}},
      {"a path, in TypeScript", "ts", ".ignore", "src/y.ts\n", false, {"x", "z"}},
      {"an anchored negation, in TypeScript", "ts", ".ignore", "*.ts\n!/src/x.ts\n", false, {"x"}},
      {"a path, in Python's src layout", "py", ".ignore", "src/pkg/y.py\n", false, {"x", "z"}},
      {"the source folder in .gitignore, untracked", "js", ".gitignore", "/src\n", true, {}},
      {"a path in .gitignore", "ts", ".gitignore", "src/y.ts\n", true, {"x", "z"}},
  };
  for (const auto& one : cases) {
    e2e::Scratch scratch;
    const fs::path tree = scratch / "t";
    const std::string lang = one.lang;
    const std::string folder = lang == "py" ? "src/pkg/" : "src/";
    if (lang == "js") e2e::write(tree / "package.json", "{\"name\": \"t\"}\n");
    if (lang == "ts") e2e::write(tree / "tsconfig.json", "{}\n");
    if (lang == "py") {
      e2e::write(tree / "pyproject.toml", "[project]\nname = \"t\"\n");
      e2e::write(tree / "src/pkg/__init__.py", "");
    }
    for (const char* base : {"x", "y", "z"}) {
      const std::string text = lang == "py" ? "from pkg import y\n" : "import \"./y\";\nexport const a = 1;\n";
      e2e::write(tree / (folder + base + "." + lang), text);
    }
    e2e::write(tree / one.ignore_file, one.rules);
    // A document beside them: the run has a graph where they are all left out.
    e2e::write(tree / "README.md", "# t\n");
    if (one.git) git_walked(tree, {"init", "-q"});
    const struct {
      const char* name;
      fs::path cwd;
      std::string input;
    } runs[] = {{"from the tree", tree, "."}, {"from another folder", scratch.path(), "t"}, {"from /", "/", tree.string()}};
    for (const auto& run : runs) {
      const Outcome ran = e2e::vorlix(
          run.cwd,
          cat({"report", run.input, "--output.json.path", "-", "--output.html.path", "/dev/null"}, e2e::kGitFacts));
      EXPECT_EQ(ran.status, 0) << one.name << ", " << run.name << "\n" << ran.err;
      for (const char* base : {"x", "y", "z"}) {
        const std::string id = "\"{target}/" + folder + base + "." + lang + "\"";
        const bool kept = std::find(one.kept.begin(), one.kept.end(), base) != one.kept.end();
        EXPECT_EQ(ran.out.find(id) != std::string::npos, kept) << one.name << ", " << run.name << ": " << id;
      }
    }
  }
}

// The repository's info/exclude that is a link is read where it leads, as
// git reads it, also out of the checkout; one that leads to a named pipe
// is never opened (git would wait on it) and is named once, however many
// walks met it. From the checkout, from another folder and from `/`.
TEST(WalkUnreached, AnExcludeFileThatIsALinkIsReadAsGitReadsIt) {
  e2e::Scratch scratch;
  const fs::path co = scratch / "co";
  fs::create_directories(co);
  git_walked(co, {"init", "-q"});
  e2e::write(co / "setup.py", "");
  e2e::write(co / "a.py", "import os\n");
  e2e::write(co / "gen.py", "x = 1\n");
  e2e::write(scratch / "rules", "gen.py\n");
  ASSERT_EQ(::mkfifo((scratch / "pipe").c_str(), 0600), 0);
  const fs::path exclude = co / ".git/info/exclude";
  for (const bool pipe : {false, true}) {
    fs::remove(exclude);
    fs::create_symlink(scratch / (pipe ? "pipe" : "rules"), exclude);
    const struct {
      fs::path cwd;
      std::string input;
    } runs[] = {{co, "."}, {scratch.path(), "co"}, {"/", co.string()}};
    for (const auto& run : runs) {
      const Outcome ran = e2e::vorlix(
          run.cwd, cat({"report", run.input, "--output.json.path", "-", "--output.html.path", "/dev/null"},
                       e2e::kGitFacts));
      EXPECT_EQ(ran.status, 0) << run.cwd << "\n" << ran.err;
      EXPECT_EQ(ran.out.find("gen.py") != std::string::npos, pipe) << run.cwd;
      if (pipe) {
        EXPECT_EQ(occurrences(ran.err, "⚠"), 1U) << run.cwd << "\n" << ran.err;
        EXPECT_NE(ran.err.find(".git/info/exclude (cannot be read, so its rules do not apply: a named pipe, not a "
                               "regular file)"),
                  std::string::npos)
            << run.cwd << "\n" << ran.err;
      } else {
        EXPECT_EQ(ran.err.find("⚠"), std::string::npos) << run.cwd << "\n" << ran.err;
      }
    }
  }
}

// A folder deeper than the system lets a path be opened by in one call, and
// a file whose own path passes that bound, are walked and read from the
// folders the walk holds: the file is analysed and gated, nothing is said
// unreachable (reading that file once failed the whole run; later it was
// left out, named).
TEST(WalkUnreached, PathsLongerThanTheSystemTakesAreAnalysed) {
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
  const std::string code = lines_of_code(30);
  ASSERT_EQ(::write(file, code.data(), code.size()), static_cast<ssize_t>(code.size()));
  ::close(file);
  ::close(at);
  const Outcome ran = e2e::vorlix(scratch.path(), cat({"check", ".", "--threshold", "file.sloc=10"}, e2e::kGitFacts));
  EXPECT_EQ(ran.status, 1) << ran.err;
  EXPECT_NE((ran.out + ran.err).find("ddd.py"), std::string::npos) << ran.out << ran.err;
  EXPECT_EQ(ran.err.find("cannot reach"), std::string::npos) << ran.err;
  auto removed = process::run(process::Command{"rm", {"-rf", (scratch / "deep").string()}, "/", {}});
  EXPECT_TRUE(removed.ok() && removed->status.success());
}

// Makes `levels` folders named "d", each in the one before, below `top`,
// each from the folder above it (the path soon passes what the system takes
// in one call), and writes `files` (name and text) into the folder of each
// depth they are given for.
struct NestedFile {
  size_t depth;
  const char* name;
  const char* text;
};
void make_nested(const fs::path& top, size_t levels, const std::vector<NestedFile>& files) {
  int at = ::open(top.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(at, 0);
  for (size_t depth = 1; depth <= levels; ++depth) {
    ASSERT_EQ(::mkdirat(at, "d", 0755), 0) << depth;
    const int below = ::openat(at, "d", O_PATH | O_DIRECTORY | O_CLOEXEC);
    ::close(at);
    ASSERT_GE(below, 0) << depth;
    at = below;
    for (const NestedFile& file : files) {
      if (file.depth != depth) continue;
      const int fd = ::openat(at, file.name, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      ASSERT_GE(fd, 0) << file.name;
      const std::string_view text(file.text);
      ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
      ::close(fd);
    }
  }
  ::close(at);
}

// A tree 30,000 folders deep (a path of 60 KB, which a checkout can hold
// untracked) is walked and read folder by folder, each at the cost of one
// step: the file at its bottom is analysed (the walk once ran out of the
// program's stack there, and took time in the square of the depth before),
// and a distribution 3,000 folders down, past the 4,095 bytes one call of
// the system takes, is known by its marker, as one near the top would be:
// the import of its module from the top is named as held below.
TEST(WalkDepth, AFileBelowThirtyThousandFoldersIsAnalysed) {
  e2e::Scratch scratch;
  e2e::write(scratch / "setup.py", "");
  e2e::write(scratch / "a.py", "import deepmod\n");
  make_nested(scratch.path(), 30'000,
              {{3'000, "setup.py", ""}, {3'000, "deepmod.py", "X = 1\n"}, {30'000, "bottom.py", "import os\n"}});
  std::string bottom;
  for (int i = 0; i < 30'000; ++i) bottom += "d/";
  bottom += "bottom.py";
  // The page is written nowhere: a run from "/" would write it there.
  const Outcome ran = e2e::vorlix("/", cat({"report", scratch.path().string(), "--output.json.path", "-",
                                            "--output.html.path", "/dev/null"},
                                           e2e::kGitFacts));
  EXPECT_EQ(ran.status, 0) << ran.err.substr(0, 2000);
  EXPECT_NE(ran.out.find("\"{target}/" + bottom + "\""), std::string::npos);
  EXPECT_NE(ran.err.find("\"deepmod\" lies in d/d/d/"), std::string::npos) << ran.err.substr(0, 2000);
  EXPECT_EQ(ran.err.find("cannot reach"), std::string::npos) << ran.err.substr(0, 2000);
  auto removed = process::run(process::Command{"rm", {"-rf", (scratch / "d").string()}, "/", {}});
  EXPECT_TRUE(removed.ok() && removed->status.success());
}

// A Go module whose go.mod lies 3,000 folders down, past the 4,095 bytes one
// call of the system takes, is known as one near the top would be: the
// import of its package from the top is named as held below (its go.mod
// was once looked for by its whole path, which failed there, after a time
// in the square of the depth).
TEST(WalkDepth, AGoModuleBelowThreeThousandFoldersIsKnown) {
  e2e::Scratch scratch;
  e2e::write(scratch / "go.mod", "module ex.com/top\n\ngo 1.21\n");
  e2e::write(scratch / "main.go", "package main\n\nimport \"ex.com/deep/d\"\n\nfunc main() { d.F() }\n");
  make_nested(scratch.path(), 3'001,
              {{3'000, "go.mod", "module ex.com/deep\n"}, {3'001, "p.go", "package d\n\nfunc F() {}\n"}});
  const Outcome ran = e2e::vorlix(scratch.path(), cat({"report", ".", "--output.json.path", "-"}, e2e::kGitFacts));
  EXPECT_EQ(ran.status, 0) << ran.err.substr(0, 2000);
  EXPECT_NE(ran.err.find("\"ex.com/deep\" is the module of d/d/d/"), std::string::npos) << ran.err.substr(0, 2000);
  auto removed = process::run(process::Command{"rm", {"-rf", (scratch / "d").string()}, "/", {}});
  EXPECT_TRUE(removed.ok() && removed->status.success());
}

// A source over the size limit 2,100 folders down, past the 4,095 bytes one
// call of the system takes, is left out with the warning that names it, as
// one near the top is, and its neighbour analysed (it once failed the whole
// run: its size was asked by its whole path, which failed there).
TEST(WalkDepth, ADeepSourceOverTheSizeLimitIsLeftOutNamed) {
  e2e::Scratch scratch;
  e2e::write(scratch / "setup.py", "");
  std::string big;
  while (big.size() <= (std::size_t{4} << 20)) big += "x = 1\n";
  make_nested(scratch.path(), 2'100, {{2'100, "big.py", big.c_str()}, {2'100, "small.py", "import os\n"}});
  const Outcome ran = e2e::vorlix(scratch.path(), cat({"report", ".", "--output.json.path", "-"}, e2e::kGitFacts));
  EXPECT_EQ(ran.status, 0) << ran.err.substr(0, 2000);
  EXPECT_NE(ran.err.find("/d/big.py: " + std::to_string(big.size()) + " bytes, more than the 4194304 a source file may hold"),
            std::string::npos)
      << ran.err.substr(0, 2000);
  EXPECT_NE(ran.out.find("/d/small.py\""), std::string::npos);
  auto removed = process::run(process::Command{"rm", {"-rf", (scratch / "d").string()}, "/", {}});
  EXPECT_TRUE(removed.ok() && removed->status.success());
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

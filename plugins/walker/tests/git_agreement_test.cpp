// Random trees with random ignore files at several depths, a repository
// exclude file and a global excludes file: the walker must list exactly the
// files that `git ls-files --others --exclude-standard` lists (symbolic links
// and other extensions left out), and, given the files git tracks once some
// are added whatever the rules say, also those (`--cached`). git is the
// reference for the gitignore rules; .ignore files and the hidden rule are
// covered by hand-written cases.
#include "plugins/walker/source_files.hpp"

#include "plugins/walker/tests/temp_tree.hpp"

#include "platform/glob/ranked_set.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using plugins::walker::Switches;
using plugins::walker::UserDirs;

constexpr unsigned kFirstSeed = 1;
constexpr unsigned kSeeds = 300;
const std::vector<std::string> kExtensions = {"py", "c"};

// Runs git in `dir` with the test's HOME and XDG_CONFIG_HOME, no system
// configuration and no inherited GIT_* variables; returns its output (standard
// error included) and sets `status` to its exit status.
std::string git(const fs::path& dir, const UserDirs& user, const std::vector<std::string>& args,
                int* status = nullptr) {
  std::vector<std::string> env = {"HOME=" + user.home, "XDG_CONFIG_HOME=" + user.xdg_config_home,
                                  "GIT_CONFIG_NOSYSTEM=1"};
  for (char** e = environ; *e; ++e) {
    const std::string_view var(*e);
    if (!var.starts_with("GIT_") && !var.starts_with("HOME=") && !var.starts_with("XDG_CONFIG_HOME="))
      env.emplace_back(var);
  }
  std::vector<std::string> argv = {"git", "-C", dir.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  auto pointers = [](std::vector<std::string>& v) {
    std::vector<char*> out;
    for (auto& s : v) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
  };
  auto argv_p = pointers(argv);
  auto env_p = pointers(env);

  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "pipe failed";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, "git", &actions, nullptr, argv_p.data(), env_p.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  std::string out;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(got));
  ::close(pipe_fds[0]);
  int wait_status = -1;
  if (rc == 0) ::waitpid(pid, &wait_status, 0);
  if (status) *status = rc == 0 && WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  return rc == 0 ? out : "cannot start git";
}

bool wanted(const std::string& rel) {
  const std::string name = rel.substr(rel.rfind('/') + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  return std::find(kExtensions.begin(), kExtensions.end(), name.substr(dot + 1)) != kExtensions.end();
}

class TreeMaker {
 public:
  explicit TreeMaker(unsigned seed) : rng_(seed) {}

  void fill(const fs::path& dir, int depth, std::ostringstream& log) {
    if (chance(depth == 0 ? 80 : 35)) write_ignore(dir / ".gitignore", log);
    const int entries = 2 + static_cast<int>(pick(6)) + (depth == 0 ? 4 : 0);
    for (int i = 0; i < entries; ++i) {
      if (depth < 3 && chance(30)) {
        const fs::path sub = dir / kDirs[pick(std::size(kDirs))];
        if (fs::exists(fs::symlink_status(sub))) continue;
        fs::create_directory(sub);
        fill(sub, depth + 1, log);
        continue;
      }
      const fs::path file = dir / (std::string(kBases[pick(std::size(kBases))]) + kExts[pick(std::size(kExts))]);
      if (fs::exists(fs::symlink_status(file))) continue;
      if (chance(6)) {
        fs::create_symlink(kLinkTargets[pick(std::size(kLinkTargets))], file);
      } else {
        std::ofstream(file) << "x";
      }
    }
  }

  std::string ignore_text() {
    std::string text;
    const int lines = 1 + static_cast<int>(pick(5));
    for (int i = 0; i < lines; ++i) text += line() + "\n";
    return text;
  }

  void write_ignore(const fs::path& file, std::ostringstream& log) {
    const std::string text = ignore_text();
    std::ofstream(file) << text;
    log << "--- " << file.string() << "\n" << text;
  }

  unsigned pick(size_t n) { return static_cast<unsigned>(rng_() % n); }
  bool chance(unsigned percent) { return pick(100) < percent; }

 private:
  std::string segment() {
    static const char* kSegments[] = {
        "*",    "**",    "*.py",  "*.c",     "a*",      "?",     "??",     "[ab]*", "[!a]*", "*b*",
        "[a-c].py", "x?y", "\\#c.py", "\\!n.c", "*.txt", "a",    "b",      "ab",    "src",   "build",
        ".h",   "main.py", "x.c", "a.py",   "b.c",     ".dot.py", "a b.py", "[x].py", "\\[x].py", "d e",
        "*.p?", "[[:alpha:]]*", "m*n.py", "*/", "a**",
    };
    return kSegments[pick(std::size(kSegments))];
  }

  std::string line() {
    switch (pick(20)) {
      case 0:
        return "# a comment";
      case 1:
        return "";
      default:
        break;
    }
    std::string body;
    const int parts = chance(70) ? 1 : 2 + static_cast<int>(pick(2));
    for (int i = 0; i < parts; ++i) body += (i ? "/" : "") + segment();
    if (chance(10)) body = "**/" + body;
    else if (chance(25)) body = "/" + body;
    if (chance(10)) body += "/**";
    else if (chance(20)) body += "/";
    if (chance(25)) body = "!" + body;
    if (chance(5)) body += "  ";
    return body;
  }

  static constexpr const char* kDirs[] = {"a", "b", "ab", "src", "build", ".h", "d e", "x"};
  static constexpr const char* kBases[] = {"a", "b", "x", "ab", "main", ".dot", "#c", "!n", "a b", "[x]", "mon"};
  static constexpr const char* kExts[] = {".py", ".c", ".txt", "", ".py"};
  static constexpr const char* kLinkTargets[] = {"a.py", ".", "..", "missing.c"};

  std::mt19937 rng_;
};

std::string explain(const fs::path& repo, const UserDirs& user, const std::set<std::string>& paths) {
  std::string out;
  for (const std::string& p : paths) {
    const std::string why = git(repo, user, {"check-ignore", "-v", "--no-index", p});
    out += "  " + p + "  <- " + (why.empty() ? std::string("no pattern matches it\n") : why);
  }
  return out;
}

// A repository whose work tree is made anew for each seed, with the test's
// own HOME and XDG_CONFIG_HOME.
class GitAgreement : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(user.home);
    fs::create_directories(user.xdg_config_home);
    fs::create_directories(repo);
    int status = 0;
    const std::string init = git(repo, user, {"init", "-q"}, &status);
    if (status != 0) GTEST_SKIP() << "git is not available: " << init;
  }

  // Fills the work tree for `seed`: random files and ignore files, an
  // exclude file and a global excludes file, and an empty index. The
  // ignore files are written to `log`.
  TreeMaker fill(unsigned seed, std::ostringstream& log) {
    for (const auto& entry : fs::directory_iterator(repo))
      if (entry.path().filename() != ".git") fs::remove_all(entry.path());
    fs::remove(repo / ".git/index");
    for (const char* f : {"home/.gitconfig", "home/global", "xdg/git/ignore", "xdg/git/config"})
      fs::remove(tree / f);
    fs::create_directories(tree / "xdg/git");

    TreeMaker maker(seed);
    maker.fill(repo, 0, log);
    const std::string exclude = maker.chance(50) ? maker.ignore_text() : "";
    std::ofstream(repo / ".git/info/exclude") << exclude;
    log << "--- info/exclude\n" << exclude;
    switch (maker.pick(4)) {
      case 1:
        maker.write_ignore(tree / "xdg/git/ignore", log);
        break;
      case 2:
        std::ofstream(tree / "home/.gitconfig") << "[core]\n\texcludesFile = ~/global\n";
        maker.write_ignore(tree / "home/global", log);
        break;
      case 3:
        std::ofstream(tree / "xdg/git/config") << "[Core]\n\tExcludesFile = \"" << (tree / "home/global").string()
                                               << "\"\n";
        maker.write_ignore(tree / "home/global", log);
        break;
      default:
        break;
    }
    return maker;
  }

  // Fills the work tree for `seed` and adds about a quarter of its files to
  // the index whatever the rules say; returns its folders (no link, no
  // `.git`) in an order shuffled by the seed.
  std::vector<fs::path> folders_with_some_files_added(unsigned seed, std::ostringstream& log) {
    TreeMaker maker = fill(seed, log);
    std::vector<std::string> add = {"--literal-pathspecs", "add", "-f", "--"};
    std::vector<fs::path> folders;
    for (auto it = fs::recursive_directory_iterator(repo); it != fs::recursive_directory_iterator(); ++it) {
      if (it->path().filename() == ".git") {
        it.disable_recursion_pending();
      } else if (it->is_symlink()) {
        continue;
      } else if (it->is_directory()) {
        folders.push_back(it->path());
      } else if (it->is_regular_file() && maker.chance(25)) {
        add.push_back(it->path().lexically_relative(repo).string());
      }
    }
    if (add.size() > 4) {
      int status = 0;
      const std::string added = git(repo, user, add, &status);
      EXPECT_EQ(status, 0) << added;
    }
    std::shuffle(folders.begin(), folders.end(), std::mt19937(seed));
    return folders;
  }

  // The paths `git ls-files -z ARGS…` lists, as they are, run in `dir` (the
  // top of the work tree unless told).
  std::vector<std::string> listed_by_git(const std::vector<std::string>& args) const {
    return listed_by_git_in(repo, args);
  }
  std::vector<std::string> listed_by_git_in(const fs::path& dir, const std::vector<std::string>& args) const {
    int status = 0;
    std::vector<std::string> all = {"ls-files", "-z"};
    all.insert(all.end(), args.begin(), args.end());
    const std::string listed = git(dir, user, all, &status);
    EXPECT_EQ(status, 0) << listed;
    std::vector<std::string> paths;
    for (size_t start = 0; start < listed.size();) {
      const size_t end = listed.find('\0', start);
      paths.push_back(listed.substr(start, end - start));
      start = end + 1;
    }
    return paths;
  }

  // Of `paths` (below `dir`, the top unless told), the regular files the
  // walk seeks.
  std::set<std::string> sources_among(const std::vector<std::string>& paths) const {
    return sources_among_in(repo, paths);
  }
  static std::set<std::string> sources_among_in(const fs::path& dir, const std::vector<std::string>& paths) {
    std::set<std::string> out;
    for (const std::string& rel : paths) {
      struct stat st;
      if (wanted(rel) && ::lstat((dir / rel).c_str(), &st) == 0 && S_ISREG(st.st_mode)) out.insert(rel);
    }
    return out;
  }

  // Fails, explaining each path, when the walker's list of the top (or of
  // `dir`, below it) is not `expected`.
  void expect_walk(const std::set<std::string>& expected, const Switches& switches, unsigned seed,
                   const std::ostringstream& log) const {
    expect_walk_in(repo, expected, switches, seed, log);
  }
  void expect_walk_in(const fs::path& dir, const std::set<std::string>& expected, const Switches& switches,
                      unsigned seed, const std::ostringstream& log) const {
    std::set<std::string> actual;
    const std::string prefix = dir.string() + "/";
    for (const std::string& p : plugins::walker::source_files(dir, {}, switches, kExtensions, user))
      actual.insert(p.substr(prefix.size()));

    std::set<std::string> missing, extra;
    std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(),
                        std::inserter(missing, missing.end()));
    std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(),
                        std::inserter(extra, extra.end()));
    ASSERT_TRUE(missing.empty() && extra.empty())
        << "seed " << seed << " in " << dir.string() << "\nlisted by git only:\n" << explain(dir, user, missing)
        << "listed by the walker only:\n" << explain(dir, user, extra) << "ignore files:\n" << log.str();
  }

  walker_test::TempTree tree;
  const UserDirs user{(tree / "home").string(), (tree / "xdg").string()};
  const fs::path repo = tree / "repo";
};

TEST_F(GitAgreement, WalkerListsWhatGitListsAsUntrackedAndNotIgnored) {
  const Switches switches{true, false, false};
  for (unsigned seed = kFirstSeed; seed < kFirstSeed + kSeeds; ++seed) {
    std::ostringstream log;
    fill(seed, log);
    expect_walk(sources_among(listed_by_git({"--others", "--exclude-standard"})), switches, seed, log);
    if (HasFatalFailure()) return;
  }
}

// With some files added whatever the ignore rules say (`git add -f`), a
// walk given the files git tracks lists those and the untracked files git
// does not ignore: what `git ls-files --cached --others --exclude-standard`
// lists.
TEST_F(GitAgreement, WalkerAlsoListsWhatGitTracksWhateverItsIgnoreRulesSay) {
  for (unsigned seed = kFirstSeed; seed < kFirstSeed + kSeeds; ++seed) {
    std::ostringstream log;
    TreeMaker maker = fill(seed, log);
    std::vector<std::string> add = {"--literal-pathspecs", "add", "-f", "--"};
    for (auto it = fs::recursive_directory_iterator(repo); it != fs::recursive_directory_iterator(); ++it) {
      if (it->path().filename() == ".git") {
        it.disable_recursion_pending();
        continue;
      }
      if (fs::is_regular_file(it->symlink_status()) && maker.chance(25))
        add.push_back(it->path().lexically_relative(repo).string());
    }
    if (add.size() > 4) {
      int status = 0;
      const std::string added = git(repo, user, add, &status);
      ASSERT_EQ(status, 0) << added;
    }
    api::TrackedFiles files{repo.string(), listed_by_git({})};
    std::sort(files.paths.begin(), files.paths.end());
    log << "--- tracked\n";
    for (const std::string& path : files.paths) log << path << "\n";
    api::Tracked tracked([&] { return files; });
    Switches switches{true, false, false};
    switches.tracked = &tracked;
    expect_walk(sources_among(listed_by_git({"--cached", "--others", "--exclude-standard"})), switches, seed, log);
    if (HasFatalFailure()) return;
  }
}

// From up to two folders below the top that git's rules do not leave out,
// with some files added whatever the rules say, a walk given the files git
// tracks there lists what `git ls-files --cached --others
// --exclude-standard` lists there: the `.gitignore` files of the folders
// above it apply as git applies them, each from its own folder. (In a
// folder git's rules leave out, git lists no untracked file; the walk,
// told to walk it, walks it.)
TEST_F(GitAgreement, WalkFromAFolderBelowTheTopListsWhatGitListsThere) {
  constexpr size_t kFoldersASeed = 2;
  for (unsigned seed = kFirstSeed; seed < kFirstSeed + kSeeds / 3; ++seed) {
    std::ostringstream log;
    std::vector<fs::path> folders = folders_with_some_files_added(seed, log);
    if (HasFailure()) return;
    size_t walked = 0;
    // (No folder name holds a wildcard, which check-ignore would read.)
    for (const fs::path& folder : folders) {
      if (walked == kFoldersASeed) break;
      int status = 0;
      const std::string asked = git(
          repo, user, {"check-ignore", "-q", "--no-index", "--", folder.lexically_relative(repo).string()}, &status);
      if (status == 0) continue;
      ASSERT_EQ(status, 1) << asked;
      ++walked;
      api::TrackedFiles files{folder.string(), listed_by_git_in(folder, {})};
      std::sort(files.paths.begin(), files.paths.end());
      api::Tracked tracked([&] { return files; });
      Switches switches{true, false, false};
      switches.tracked = &tracked;
      expect_walk_in(folder,
                     sources_among_in(folder, listed_by_git_in(folder, {"--cached", "--others", "--exclude-standard"})),
                     switches, seed, log);
      if (HasFatalFailure()) return;
    }
  }
}

// From up to two folders below the analysed one (its top), those git's
// rules leave out among them, with some files added whatever the rules say,
// a walk told the analysed folder lists what `git ls-files --cached
// --others --exclude-standard` lists at the top below that folder: the
// ignore files of the folders on the way down apply, and a folder of the
// way they leave out keeps only its tracked files.
TEST_F(GitAgreement, WalkFromBelowTheAnalysedFolderListsWhatGitListsOfItFromTheTop) {
  constexpr size_t kFoldersASeed = 2;
  for (unsigned seed = kFirstSeed; seed < kFirstSeed + kSeeds / 3; ++seed) {
    std::ostringstream log;
    std::vector<fs::path> folders = folders_with_some_files_added(seed, log);
    if (HasFailure()) return;
    api::TrackedFiles files{repo.string(), listed_by_git({})};
    std::sort(files.paths.begin(), files.paths.end());
    const std::set<std::string> all = sources_among(listed_by_git({"--cached", "--others", "--exclude-standard"}));
    for (size_t at = 0; at < std::min(folders.size(), kFoldersASeed); ++at) {
      const std::string below = folders[at].lexically_relative(repo).string() + "/";
      std::set<std::string> expected;
      for (const std::string& path : all)
        if (path.starts_with(below)) expected.insert(path.substr(below.size()));
      api::Tracked tracked([&] { return files; });
      Switches switches{true, false, false};
      switches.tracked = &tracked;
      switches.analysed = repo;
      expect_walk_in(folders[at], expected, switches, seed, log);
      if (HasFatalFailure()) return;
    }
  }
}

// The same random rules written as `.ignore` files, with every switch on:
// a walk from a folder below the analysed one, told of it, lists what the
// walk of the analysed folder lists below that folder, hidden folders and
// those the rules leave out on the way included.
TEST_F(GitAgreement, IgnoreFilesOnTheWayDownApplyAsToTheWalkOfTheAnalysedFolder) {
  for (unsigned seed = kFirstSeed; seed < kFirstSeed + kSeeds / 3; ++seed) {
    std::ostringstream log;
    fill(seed, log);
    std::vector<fs::path> folders;
    std::vector<fs::path> renamed;
    for (auto it = fs::recursive_directory_iterator(repo); it != fs::recursive_directory_iterator(); ++it) {
      if (it->path().filename() == ".git") {
        it.disable_recursion_pending();
      } else if (it->is_symlink()) {
        continue;
      } else if (it->is_directory()) {
        folders.push_back(it->path());
      } else if (it->path().filename() == ".gitignore") {
        renamed.push_back(it->path());
      }
    }
    for (const fs::path& file : renamed) fs::rename(file, file.parent_path() / ".ignore");
    const Switches all_on{false, true, true};
    std::set<std::string> whole;
    for (const std::string& p : plugins::walker::source_files(repo, {}, all_on, kExtensions, user))
      whole.insert(p.substr(repo.string().size() + 1));
    for (const fs::path& folder : folders) {
      const std::string below = folder.lexically_relative(repo).string() + "/";
      std::set<std::string> expected;
      for (const std::string& path : whole)
        if (path.starts_with(below)) expected.insert(path.substr(below.size()));
      Switches switches = all_on;
      switches.analysed = repo;
      expect_walk_in(folder, expected, switches, seed, log);
      if (HasFatalFailure()) return;
    }
  }
}

// The repository's info/exclude file, or its `info` folder, that is a
// symbolic link is read where it leads, as git reads it: to a file of the
// work tree, to one outside the repository, through a linked `info`
// folder; a link that leads nowhere gives no rules, without a word, as git
// gives none. Where git's reading cannot be followed (a folder, which git
// refuses to run with; a named pipe, on which git would wait) the walk
// applies none and names the file once, as one it cannot read.
TEST_F(GitAgreement, AnExcludeFileThatIsALinkIsReadWhereItLeadsAsGitReadsIt) {
  const fs::path outside = tree / "outside";
  fs::create_directories(outside / "info");
  std::ofstream(outside / "rules") << "b.py\n";
  std::ofstream(outside / "info/exclude") << "d/\n";
  fs::create_directories(outside / "folder");
  ASSERT_EQ(::mkfifo((outside / "pipe").c_str(), 0600), 0);
  const struct {
    const char* name;
    std::string link;  // where .git/info/exclude leads ("info:…": the `info` folder instead)
    std::set<std::string> kept;
    bool named;  // the walk names it as one it cannot read (git cannot run)
  } cases[] = {
      {"a file of the work tree", "../../rules.txt", {"b.py", "d/c.py"}, false},
      {"a file outside the repository", (outside / "rules").string(), {"a.py", "d/c.py"}, false},
      {"a linked info folder", "info:" + (outside / "info").string(), {"a.py", "b.py"}, false},
      {"nothing", (outside / "missing").string(), {"a.py", "b.py", "d/c.py"}, false},
      {"a folder", (outside / "folder").string(), {"a.py", "b.py", "d/c.py"}, true},
      {"a named pipe", (outside / "pipe").string(), {"a.py", "b.py", "d/c.py"}, true},
  };
  for (const auto& one : cases) {
    for (const auto& entry : fs::directory_iterator(repo))
      if (entry.path().filename() != ".git") fs::remove_all(entry.path());
    fs::remove_all(repo / ".git/info");
    for (const char* file : {"a.py", "b.py", "d/c.py"}) {
      fs::create_directories((repo / file).parent_path());
      std::ofstream(repo / file) << "x";
    }
    std::ofstream(repo / "rules.txt") << "a.py\n";
    if (one.link.starts_with("info:")) {
      fs::create_symlink(one.link.substr(5), repo / ".git/info");
    } else {
      fs::create_directories(repo / ".git/info");
      fs::create_symlink(one.link, repo / ".git/info/exclude");
    }
    if (!one.named) {
      EXPECT_EQ(sources_among(listed_by_git({"--others", "--exclude-standard"})), one.kept) << one.name;
    }
    api::Unreached unreached;
    Switches switches{true, false, false};
    switches.unreached = &unreached;
    std::ostringstream log;
    expect_walk(one.kept, switches, 0, log);
    std::string named;
    for (const auto& [path, why] : unreached.entries()) named += path + " (" + why + ")\n";
    if (one.named) {
      EXPECT_EQ(unreached.entries().size(), 1U) << one.name << "\n" << named;
      EXPECT_TRUE(unreached.entries().contains((repo / ".git/info/exclude").string())) << one.name << "\n" << named;
    } else {
      EXPECT_TRUE(unreached.entries().empty()) << one.name << "\n" << named;
    }
  }
}

// Ignore files of hundreds of rules each (negations, rules for folders
// only, anchored rules, `**` at the start, in the middle and at the end,
// classes, escapes, runs of `?` after a star, whose readings are many, and
// now and then a rule too long for the automata) over a tree four folders
// deep of many folder names: the rules' automata fill their caches and
// empty them on the way, some until they match their rules alone, and the
// walk still lists what git lists. The same files named `.ignore`, in no repository, leave
// out the same files.
class LargeRuleSets {
 public:
  // `top_lines`: the rules of the top's file.
  explicit LargeRuleSets(unsigned seed, int top_lines = 400) : rng_(seed), top_lines_(top_lines) {}

  void fill(const fs::path& dir, int depth, std::ostringstream& log) {
    if (depth == 0 || pick(100) < 30) {
      std::string text;
      const int lines = depth == 0 ? top_lines_ : 40;
      for (int i = 0; i < lines; ++i) text += line() + "\n";
      std::ofstream(dir / ".gitignore") << text;
      log << "--- " << dir.string() << "/.gitignore (" << lines << " lines)\n";
    }
    for (int i = 0; i < 3; ++i) std::ofstream(dir / (word() + kExts[pick(std::size(kExts))])) << "x";
    if (depth == 4) return;
    const int folders = depth == 0 ? 6 : 4;
    for (int i = 0; i < folders; ++i) {
      const fs::path sub = dir / word();
      if (fs::exists(sub)) continue;
      fs::create_directory(sub);
      fill(sub, depth + 1, log);
    }
  }

 private:
  unsigned pick(size_t n) { return static_cast<unsigned>(rng_() % n); }

  // Names of a few letters, so that the rules' stars and `?` runs meet
  // many of them.
  std::string word() {
    std::string out;
    const int length = 3 + static_cast<int>(pick(7));
    for (int i = 0; i < length; ++i) out += "abx"[pick(3)];
    return out;
  }

  std::string component() {
    static const char* kParts[] = {"*", "a", "b", "x", "?", "[ab]", "[!a]", "\\a", "*a???", "a*b", "??", "[[:alpha:]]"};
    // A class longer than the rules the automata hold, matched alone.
    static const std::string kLong = "[" + std::string(globs::RankedSet::kLongPattern, 'x') + "ab]";
    std::string out;
    const int parts = 1 + static_cast<int>(pick(4));
    for (int i = 0; i < parts; ++i) out += pick(40) == 0 ? kLong : kParts[pick(std::size(kParts))];
    return out;
  }

  std::string line() {
    std::string body = component();
    const int more = static_cast<int>(pick(4));
    for (int i = 0; i < more; ++i) body += pick(4) == 0 ? "/**/" : "/" + component();
    switch (pick(6)) {
      case 0: body = "**/" + body; break;
      case 1: body = "/" + body; break;
      case 2: body += "/**"; break;
      default: break;
    }
    if (pick(4) == 0) body += "/";
    if (pick(3) == 0) body = "!" + body;
    return body;
  }

  static constexpr const char* kExts[] = {".py", ".c", ".txt"};
  std::mt19937 rng_;
  int top_lines_;
};

TEST_F(GitAgreement, LargeRuleSetsOverManyFolders) {
  for (unsigned seed = 1; seed <= 8; ++seed) {
    for (const auto& entry : fs::directory_iterator(repo))
      if (entry.path().filename() != ".git") fs::remove_all(entry.path());
    std::ostringstream log;
    LargeRuleSets(seed).fill(repo, 0, log);
    const std::set<std::string> by_git = sources_among(listed_by_git({"--others", "--exclude-standard"}));
    expect_walk(by_git, Switches{true, false, false}, seed, log);
    if (HasFatalFailure()) return;

    const fs::path copy = tree / "copy";
    fs::remove_all(copy);
    fs::create_directory(copy);
    for (auto it = fs::recursive_directory_iterator(repo); it != fs::recursive_directory_iterator(); ++it) {
      if (it->path().filename() == ".git") {
        it.disable_recursion_pending();
        continue;
      }
      const fs::path rel = it->path().lexically_relative(repo);
      const fs::path to = rel.filename() == ".gitignore" ? copy / rel.parent_path() / ".ignore" : copy / rel;
      if (it->is_directory()) fs::create_directory(to);
      else fs::copy_file(it->path(), to);
    }
    expect_walk_in(copy, by_git, Switches{false, true, false}, seed, log);
    if (HasFatalFailure()) return;
  }
}

// A top file of thousands of such rules: the names and paths of the tree
// lead its automata to more states than their caches keep, again and
// again, until they match their rules alone; the walk still lists what git
// lists.
TEST_F(GitAgreement, RulesTooVariedForTheAutomatonDecideAsGitDecides) {
  for (unsigned seed = 21; seed <= 22; ++seed) {
    for (const auto& entry : fs::directory_iterator(repo))
      if (entry.path().filename() != ".git") fs::remove_all(entry.path());
    std::ostringstream log;
    LargeRuleSets(seed, 3000).fill(repo, 0, log);
    expect_walk(sources_among(listed_by_git({"--others", "--exclude-standard"})), Switches{true, false, false}, seed,
                log);
    if (HasFatalFailure()) return;
  }
}

// A package of a repository whose top and middle folders hold ignore
// files: a folder pattern and a glob of the top's file apply at every
// depth, its anchored pattern from the top, a pattern with a "/" inside
// from the folder of its own file; a negation in the lower file keeps a
// file again, but not one whose folder the top's file leaves out; a file
// git tracks stays whatever the rules say. The package, the folder above it
// and the top each walk what git lists there. A `.git` file of garbage in
// the middle folder, which git passes over from above (and gives up on
// below it), stops none of the top's rules: the walks list what git lists
// from the top.
TEST_F(GitAgreement, RulesOfTheFoldersAboveApplyAsGitAppliesThem) {
  const std::map<std::string, std::string> files = {
      {".gitignore", "generated/\n*.gen.py\n/packages/p/x.py\n"},
      {"top.py", ""},
      {"packages/.gitignore", "!keep.gen.py\np/mid/m.py\n!p/generated/back.py\n"},
      {"packages/p/a.py", ""},
      {"packages/p/b.gen.py", ""},
      {"packages/p/keep.gen.py", ""},
      {"packages/p/x.py", ""},
      {"packages/p/sub/x.py", ""},
      {"packages/p/mid/m.py", ""},
      {"packages/p/q/mid/m.py", ""},
      {"packages/p/generated/g.py", ""},
      {"packages/p/generated/back.py", ""},
      {"packages/p/tracked.gen.py", ""},
  };
  for (const auto& [name, text] : files) {
    fs::create_directories((repo / name).parent_path());
    std::ofstream(repo / name) << text;
  }
  int status = 0;
  const std::string added = git(repo, user, {"add", "-f", "top.py", "packages/p/tracked.gen.py"}, &status);
  ASSERT_EQ(status, 0) << added;

  // What the walk of `folder` lists, given the files git tracks there.
  const auto walked = [&](const fs::path& folder, const std::vector<std::string>& tracked_paths) {
    api::TrackedFiles tracked_files{folder.string(), tracked_paths};
    std::sort(tracked_files.paths.begin(), tracked_files.paths.end());
    api::Tracked tracked([&] { return tracked_files; });
    Switches switches{true, false, false};
    switches.tracked = &tracked;
    std::set<std::string> out;
    for (const std::string& path : plugins::walker::source_files(folder, {}, switches, kExtensions, user))
      out.insert(path.substr(folder.string().size() + 1));
    return out;
  };
  const std::set<std::string> in_package = {"a.py", "keep.gen.py", "q/mid/m.py", "sub/x.py", "tracked.gen.py"};
  std::set<std::string> from_top = {"top.py"};
  for (const std::string& file : in_package) from_top.insert("packages/p/" + file);
  const struct {
    const char* folder;
    std::set<std::string> listed;
  } analysed[] = {{"", from_top}, {"packages/p", in_package}};
  for (const auto& a : analysed) {
    const fs::path folder = *a.folder ? repo / a.folder : repo;
    const std::set<std::string> by_git =
        sources_among_in(folder, listed_by_git_in(folder, {"--cached", "--others", "--exclude-standard"}));
    EXPECT_EQ(by_git, a.listed) << a.folder;
    EXPECT_EQ(walked(folder, listed_by_git_in(folder, {})), by_git) << a.folder;
  }
  const fs::path middle = repo / "packages";
  std::set<std::string> in_middle;
  for (const std::string& file : in_package) in_middle.insert("p/" + file);
  EXPECT_EQ(sources_among_in(middle, listed_by_git_in(middle, {"--cached", "--others", "--exclude-standard"})),
            in_middle);
  EXPECT_EQ(walked(middle, listed_by_git_in(middle, {})), in_middle);

  std::ofstream(repo / "packages/.git") << "garbage\n";
  const std::vector<std::string> top_listing =
      listed_by_git({"--cached", "--others", "--exclude-standard", "--", "packages/p"});
  const std::string package = "packages/p/";
  std::set<std::string> package_from_top;
  for (const std::string& path : sources_among(top_listing)) package_from_top.insert(path.substr(package.size()));
  EXPECT_EQ(package_from_top, in_package);
  std::vector<std::string> tracked_below;
  for (const std::string& path : listed_by_git({"--", "packages/p"}))
    tracked_below.push_back(path.substr(package.size()));
  EXPECT_EQ(walked(repo / "packages/p", tracked_below), in_package);
  EXPECT_EQ(walked(repo, listed_by_git({})),
            sources_among(listed_by_git({"--cached", "--others", "--exclude-standard"})));
}

// Repositories of their own below the top, one with its `.git` folder and
// one whose `.git` file names a git folder elsewhere: git lists their files
// in them alone, by their own rules and the files they track, none of the
// outer repository's. The walk of the top lists the top's files as git does
// there, and each nested repository's as git does in it; so do the walks
// of a nested repository and of a folder inside one. The user's excludes
// file, named by a relative path, is each repository's own, beside its top.
TEST_F(GitAgreement, NestedRepositoriesAreWalkedAsGitListsThemInThemselves) {
  const std::map<std::string, std::string> outer_files = {
      {".gitignore", "*.gen.py\nlogs/\nt*.py\n"}, {"main.py", ""}, {"a.gen.py", ""}, {"t1.py", ""},
      {"own_excludes", "b.py\n"},
  };
  const std::map<std::string, std::string> inner_files = {
      {".gitignore", "sub/t*.py\n"}, {"b.py", ""},       {"b.gen.py", ""},    {"logs/l.py", ""},
      {"sub/s.py", ""},              {"sub/t1.py", ""}, {"sub/t2.py", ""}, {"sub/logs/m.py", ""},
      {"own_excludes", "b.gen.py\n"},
  };
  // The user's excludes file, named relative: each repository's own.
  std::ofstream(tree / "home/.gitconfig") << "[core]\n\texcludesFile = own_excludes\n";
  for (const auto& [name, text] : outer_files) std::ofstream(repo / name) << text;
  for (const char* nested : {"inner", "linked"}) {
    fs::create_directories(repo / nested);
    int status = 0;
    const std::string made =
        std::string(nested) == "inner"
            ? git(repo / nested, user, {"init", "-q"}, &status)
            : git(repo / nested, user, {"init", "-q", "--separate-git-dir", (tree / "linked_git").string()}, &status);
    ASSERT_EQ(status, 0) << made;
    for (const auto& [name, text] : inner_files) {
      fs::create_directories((repo / nested / name).parent_path());
      std::ofstream(repo / nested / name) << text;
    }
    const std::string added = git(repo / nested, user, {"add", "-f", "sub/t1.py"}, &status);
    ASSERT_EQ(status, 0) << added;
  }
  ASSERT_TRUE(fs::is_regular_file(repo / "linked/.git"));

  const auto tracked_in = [&](const std::string& folder) {
    api::TrackedFiles files{folder, listed_by_git_in(folder, {})};
    std::sort(files.paths.begin(), files.paths.end());
    return std::optional<api::TrackedFiles>(std::move(files));
  };
  const auto listed_in = [&](const fs::path& folder) {
    return sources_among_in(folder, listed_by_git_in(folder, {"--cached", "--others", "--exclude-standard"}));
  };
  std::set<std::string> from_top = listed_in(repo);
  EXPECT_EQ(from_top, (std::set<std::string>{"main.py"}));
  const std::set<std::string> in_nested = listed_in(repo / "inner");
  EXPECT_EQ(in_nested, (std::set<std::string>{"b.py", "logs/l.py", "sub/logs/m.py", "sub/s.py", "sub/t1.py"}));
  for (const char* nested : {"inner", "linked"}) {
    EXPECT_EQ(listed_in(repo / nested), in_nested) << nested;
    for (const std::string& path : in_nested) from_top.insert(std::string(nested) + "/" + path);
  }
  const std::set<std::string> in_sub = listed_in(repo / "inner/sub");
  EXPECT_EQ(in_sub, (std::set<std::string>{"logs/m.py", "s.py", "t1.py"}));

  std::ostringstream log;
  for (const fs::path& folder : {repo, repo / "inner", repo / "linked", repo / "inner/sub"}) {
    api::Tracked tracked([&] { return tracked_in(folder.string()); }, tracked_in);
    Switches switches{true, false, false};
    switches.tracked = &tracked;
    const std::set<std::string>& expected =
        folder == repo ? from_top : folder == repo / "inner/sub" ? in_sub : in_nested;
    expect_walk_in(folder, expected, switches, 0, log);
  }
}

}  // namespace

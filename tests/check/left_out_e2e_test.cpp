// A change that takes what the baseline judged off the gate fails it: its
// sources moved where the run does not look (with and without
// `--allow-empty`), a judged file listed in a `.ignore` of its own beside a
// new cycle through it. A file the baseline never judged (a generated file
// newly ignored) and a file the change deleted pass. Each is run from the
// tree, from another folder and from `/`, and in the form of the GitHub job
// (`report` writes the change's snapshot, `check` gates it).
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/files.hpp"
#include "tests/support/git.hpp"
#include "tests/support/program.hpp"

namespace {

namespace fs = std::filesystem;

const char* const kRules = "version = \"5.0\"\n[plugins.base.rules.cycles]\nmutual = true\n";

class LeftOutE2e : public ::testing::Test {
 protected:
  // The repository `files` make, committed, with the baseline of that
  // commit written beside it.
  void baseline_of(const std::map<std::string, std::string>& files) {
    e2e::write(rules_, kRules);
    e2e::committed(repo_, files);
    const e2e::Outcome run = e2e::vorlix(repo_, e2e::cat({"report", "--config", rules_.string(), "--output.json.path",
                                                          base_.string(), "--output.html.path", "/dev/null"},
                                                         e2e::kGitFacts));
    ASSERT_EQ(run.status, 0) << run.err;
  }

  // The change, committed: files written (an empty text removes one).
  void change(const std::map<std::string, std::string>& files) {
    for (const auto& [name, text] : files) {
      if (text.empty()) {
        fs::remove(repo_ / name);
      } else {
        fs::create_directories((repo_ / name).parent_path());
        e2e::write(repo_ / name, text);
      }
    }
    e2e::git_in(repo_, {"add", "-A"});
    e2e::git_in(repo_, {"commit", "-q", "-m", "change"});
  }

  // `check` of the tree against the baseline from the tree, from another
  // folder and from `/`, then the GitHub job's form (`more` given to the
  // analysis, `report` there): each outcome with where it ran.
  std::vector<std::pair<std::string, e2e::Outcome>> gate(const std::vector<std::string>& more = {}) {
    std::vector<std::pair<std::string, e2e::Outcome>> runs;
    const std::vector<std::string> judged = {"--config", rules_.string(), "--baseline", base_.string()};
    const std::vector<std::string> tail = e2e::cat(judged, more);
    for (const auto& [cwd, input] : {std::pair{repo_, std::string(".")}, std::pair{other_, repo_.string()},
                                     std::pair{fs::path("/"), repo_.string()}}) {
      fs::create_directories(cwd);
      runs.emplace_back("check from " + cwd.string(),
                        e2e::vorlix(cwd, e2e::cat(e2e::cat({"check", input}, tail), e2e::kGitFacts)));
    }
    const fs::path now = dir_ / "now.json";
    const e2e::Outcome report = e2e::vorlix(repo_, e2e::cat({"report", "--config", rules_.string(),
                                                             "--output.json.path", now.string(),
                                                             "--output.html.path", "/dev/null"},
                                                            e2e::cat(more, e2e::kGitFacts)));
    EXPECT_EQ(report.status, 0) << report.err;
    for (const fs::path& cwd : {repo_, fs::path("/")}) {
      runs.emplace_back("check of the snapshot from " + cwd.string(),
                        e2e::vorlix(cwd, e2e::cat({"check", now.string()},
                                                  e2e::cat(judged, {"--output-format", "github"}))));
    }
    return runs;
  }

  e2e::Scratch dir_;
  const fs::path repo_ = dir_ / "repo";
  const fs::path other_ = dir_ / "elsewhere";
  const fs::path rules_ = dir_ / "rules.toml";
  const fs::path base_ = dir_ / "base.json";
};

const std::map<std::string, std::string> kScripts = {
    {"package.json", "{\"name\": \"p\"}\n"},
    {"src/x.js", "import './y.js';\n"},
    {"src/y.js", "export const y = 1;\n"},
};

TEST_F(LeftOutE2e, SourcesMovedOutOfTheirFolderFailWithAndWithoutAllowEmpty) {
  struct Case {
    const char* name;
    // What stays in src: a document, which the run still judges, or an
    // image, which no language reads.
    bool readme;
  };
  for (const Case c : {Case{"a README left behind", true}, Case{"an image left behind", false}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(repo_);
    std::map<std::string, std::string> files = kScripts;
    files[c.readme ? "src/README.md" : "src/logo.svg"] = c.readme ? "# p\n" : "<svg/>\n";
    baseline_of(files);
    fs::rename(repo_ / "src", repo_ / "lib");
    fs::create_directory(repo_ / "src");
    for (const char* kept : {"README.md", "logo.svg"}) {
      if (fs::exists(repo_ / "lib" / kept)) fs::rename(repo_ / "lib" / kept, repo_ / "src" / kept);
    }
    change({{"lib/y.js", "import './x.js';\nexport const y = 1;\n"}});
    // Detected, and named as the job for a workspace's packages names them.
    for (const std::vector<std::string>& more :
         {std::vector<std::string>{}, std::vector<std::string>{"--allow-empty"},
          std::vector<std::string>{"--plugins", "js,md", "--allow-empty"}}) {
      if (!c.readme && more.empty()) continue;  // no language judges a file: the run fails, as before
      for (const auto& [where, run] : gate(more)) {
        SCOPED_TRACE(where + " with " + std::to_string(more.size()) + " more arguments");
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_NE(run.err.find("error: js judged no file today, though the tree holds files of it"),
                  std::string::npos)
            << run.err;
        const std::string said =
            "js: the baseline judged its files, today none, though the tree holds 2 of them (e.g. lib/x.js): `js` "
            "does not read it from the analysed folder";
        EXPECT_NE(run.out.find(said), std::string::npos) << run.out;
      }
    }
  }
}

const std::map<std::string, std::string> kPackage = {
    {"pyproject.toml", "[project]\nname = \"pk\"\n"},
    {"src/pk/__init__.py", "\n"},
    {"src/pk/const.py", "X = 1\n"},
    {"src/pk/a.py", "from pk import const\n"},
};

TEST_F(LeftOutE2e, AnIgnoreFileOfAJudgedFileFails) {
  baseline_of(kPackage);
  change({{"src/pk/const.py", "from pk import a\nX = 1\n"}, {".ignore", "src/pk/const.py\n"}});
  for (const auto& [where, run] : gate()) {
    SCOPED_TRACE(where);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("error: 1 file the baseline judged left out of the gate"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("src/pk/const.py"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("a `.ignore` file in the tree leaves it out"), std::string::npos) << run.out;
  }
  // A snapshot whose folder is no longer where it was analysed: the gate
  // cannot look, says so, and judges the violations alone.
  fs::rename(repo_, dir_ / "moved");
  const e2e::Outcome moved = e2e::vorlix(
      dir_.path(), {"check", (dir_ / "now.json").string(), "--config", rules_.string(), "--baseline", base_.string()});
  EXPECT_EQ(moved.status, 0) << moved.err;
  EXPECT_NE(moved.err.find("⚠ the gate cannot tell whether the tree still holds what the baseline judged and the "
                           "snapshot lacks (1 file): the folder it analysed, "),
            std::string::npos)
      << moved.err;
}

TEST_F(LeftOutE2e, WhatTheBaselineNeverJudgedOrTheChangeDeletedPasses) {
  const std::map<std::string, std::map<std::string, std::string>> changes = {
      {"a new generated file ignored", {{"src/pk/generated.py", "Y = 2\n"}, {".ignore", "src/pk/generated.py\n"}}},
      {"a judged file deleted", {{"src/pk/const.py", ""}, {"src/pk/a.py", "X = 1\n"}}},
  };
  for (const auto& [name, files] : changes) {
    SCOPED_TRACE(name);
    fs::remove_all(repo_);
    baseline_of(kPackage);
    change(files);
    for (const auto& [where, run] : gate()) {
      SCOPED_TRACE(where);
      EXPECT_EQ(run.status, 0) << run.out << run.err;
      EXPECT_EQ(run.out.find("Left out"), std::string::npos) << run.out;
      EXPECT_EQ(run.out.find("baseline.left_out"), std::string::npos) << run.out;
    }
  }
}

// A judged file replaced by a symbolic link, or reached through one now,
// is judged where the link leads: a link within the tree passes as the
// file's deletion (what it leads to is judged there); a link out of the
// tree, where no run judges what it leads to, leaves the file out.
TEST_F(LeftOutE2e, ALinkOutOfTheTreeLeavesWhatItReachesOut) {
  struct Case {
    const char* name;
    const char* link;    // below the repository, replacing what stood there
    const char* target;  // "out": a copy outside the tree; else as written
    bool fails;
  };
  const Case cases[] = {
      {"a source folder linked out", "src/pk", "out", true},
      {"a judged file linked out", "src/pk/const.py", "out", true},
      {"a source folder linked out by a relative path", "src/pk", "../../../outside", true},
      {"a source folder moved and linked within", "src/pk", "../lib/pk", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(repo_);
    fs::remove_all(dir_ / "outside");
    std::map<std::string, std::string> files = kPackage;
    files.insert({{"src/other/__init__.py", "\n"}, {"src/other/b.py", "Y = 2\n"}});  // judged throughout
    baseline_of(files);
    const fs::path link = repo_ / c.link;
    const fs::path outside = dir_ / "outside";
    const bool out = std::string_view(c.target) == "out";
    if (out || std::string_view(c.target).ends_with("outside")) {
      fs::copy(link, outside, fs::copy_options::recursive);
    } else {
      fs::create_directories(repo_ / "lib");
      fs::rename(link, repo_ / "lib/pk");
    }
    fs::remove_all(link);
    fs::create_symlink(out ? outside : fs::path(c.target), link);
    e2e::git_in(repo_, {"add", "-A"});
    e2e::git_in(repo_, {"commit", "-q", "-m", "change"});
    for (const auto& [where, run] : gate()) {
      SCOPED_TRACE(where);
      EXPECT_EQ(run.status, c.fails ? 1 : 0) << run.out << run.err;
      const std::string said = std::string("it is reached through `") + c.link +
                               "`, a symbolic link out of the analysed folder, which no walk follows";
      EXPECT_EQ(run.out.find(said) != std::string::npos, c.fails) << run.out;
    }
  }
}

// Each cause a change controls is named as what left its file out, in the
// run of the tree and in the GitHub job's form alike.
TEST_F(LeftOutE2e, EachFileIsNamedWithWhatLeftItOut) {
  std::map<std::string, std::string> files = {
      {"pyproject.toml", "[project]\nname = \"pk\"\n"},
      {"package.json", "{\"name\": \"p\"}\n"},
      {"lib/x.js", "export const x = 1;\n"},
      {"pk/__init__.py", "\n"},
  };
  for (const char* name : {"pk/a.py", "pk/b.py", "pk/c.py", "pk/d.py", "pk/e.py"}) files[name] = "X = 1\n";
  baseline_of(files);
  e2e::git_in(repo_, {"rm", "-q", "--cached", "pk/b.py"});
  fs::remove(repo_ / "pk/c.py");
  fs::create_symlink("e.py", repo_ / "pk/c.py");
  change({{".ignore", "pk/a.py\n"},
          {".gitignore", "pk/b.py\n"},
          {"pk/d.py", ""},                     // deleted: no loss
          // pk/c.py a link to pk/e.py now: held at its own path no more
          {"src/new.js", "export {};\n"}});  // js now reads src alone
  const std::vector<std::pair<std::string, std::string>> said = {
      {"pk/a.py (python)", "a `.ignore` file in the tree leaves it out"},
      {"pk/b.py (python)",
       "git's ignore rules (a `.gitignore` file or the repository's exclude file) leave it out, and git does not "
       "track it"},
      {"lib/x.js (js)", "`js` does not read it from the analysed folder"},
  };
  for (const auto& [where, run] : gate()) {
    SCOPED_TRACE(where);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("error: 3 files the baseline judged left out of the gate"), std::string::npos) << run.err;
    const bool github = where.starts_with("check of the snapshot");
    for (const auto& [file, why] : said) {
      const std::string path = file.substr(0, file.find(' '));
      const std::string annotation = "::error file=" + path +
                                     ",line=1,title=vorlix baseline.left_out (files)::{target}/" + path +
                                     ": judged by the baseline " + file.substr(path.size() + 1) +
                                     ", left out today: " + why;
      const std::string line =
          github ? annotation : "  ⚠ " + file + ": judged by the baseline, left out today: " + why;
      EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    }
    EXPECT_EQ(run.out.find("d.py"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("c.py"), std::string::npos) << run.out;
  }
  // A path focus narrows the files left out as it narrows the violations.
  const e2e::Outcome focused = e2e::vorlix(
      repo_, e2e::cat({"check", ".", "--config", rules_.string(), "--baseline", base_.string(), "--focus-path", "lib"},
                      e2e::kGitFacts));
  EXPECT_EQ(focused.status, 1) << focused.err;
  EXPECT_NE(focused.err.find("error: 1 file the baseline judged left out of the gate"), std::string::npos)
      << focused.err;
  EXPECT_EQ(focused.out.find("pk/a.py"), std::string::npos) << focused.out;
  // The project's ignore globs, given to the run of the tree.
  const e2e::Outcome run = e2e::vorlix(repo_, e2e::cat({"check", ".", "--config", rules_.string(), "--baseline",
                                                        base_.string(), "--ignore", "pk/e.py"},
                                                       e2e::kGitFacts));
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.out.find("pk/e.py (python): judged by the baseline, left out today: the project's ignore globs"),
            std::string::npos)
      << run.out;
}

}  // namespace

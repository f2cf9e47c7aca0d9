// A configuration file of the checkout is the checkout's, however it is
// named: found in the current directory while a sub-folder is analysed,
// given with `--config ci/vorlix.toml`, or through a link of the user's
// that leads into the checkout. Its artifact paths get the tree's rule (no
// git folder, no file of the user's) and it is read only where it leads
// inside the checkout; a `--config` file outside keeps its freedom. Run from
// the checkout, from another folder and from "/".
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process/process.hpp"

#include "tests/support/files.hpp"
#include "tests/support/git.hpp"
#include "tests/support/program.hpp"

namespace {

namespace fs = std::filesystem;

using e2e::Outcome;

Outcome run_from(const fs::path& cwd, std::vector<std::string> args) {
  return e2e::vorlix_after("exec timeout 120 ", cwd,
                           e2e::cat(e2e::cat(std::move(args), {"--plugins", "python", "--output.mode", "verbose"}),
                                    e2e::kGitFacts),
                           {{"NO_COLOR", "1"}, {"TZ", "UTC0"}});
}

std::string with_checkout(std::string text, const fs::path& co) {
  for (std::size_t at = text.find("@CO@"); at != std::string::npos; at = text.find("@CO@", at)) {
    text.replace(at, 4, co.string());
  }
  return text;
}

// A checkout of a small Python project with a sub-folder `src`, committed,
// beside a folder of the user's.
class CheckoutConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!process::find_program("git")) GTEST_SKIP() << "git is not on the search path";
    e2e::committed(co(), {{"a.py", "import os\n"}, {"setup.py", ""}, {"src/b.py", "import a\n"}, {"src/setup.py", ""}});
    fs::create_directories(scratch_ / "elsewhere");
  }

  fs::path co() const { return scratch_ / "co"; }
  fs::path elsewhere() const { return scratch_ / "elsewhere"; }

  // What the refusals leave as it was.
  std::map<std::string, std::string> kept() const {
    return {{".git/config", e2e::read(co() / ".git/config")}, {"a.py", e2e::read(co() / "a.py")}};
  }

  e2e::Scratch scratch_;
};

// `--config ci/vorlix.toml` of the checkout, and the same file through a
// link of the user's outside the checkout, cannot write `.git/config` nor a
// source file, though both lie in the analysed tree; the run ends before the
// analysis, naming the path.
TEST_F(CheckoutConfig, AConfigFileOfTheCheckoutGetsTheTreesRule) {
  const auto before = kept();
  const struct {
    const char* kind;
    const char* path;  // "@CO@": the checkout
    const char* reason;
  } paths[] = {
      {"json", "@CO@/.git/config", "inside the git folder "},
      {"html", "@CO@/a.py", "names an existing file"},
  };
  for (const auto& p : paths) {
    const std::string path = with_checkout(p.path, co());
    e2e::write(co() / "ci/vorlix.toml",
               "version = \"5.0\"\n[output." + std::string(p.kind) + "]\npath = \"" + path + "\"\n");
    fs::remove(elsewhere() / "mine.toml");
    fs::create_symlink(co() / "ci/vorlix.toml", elsewhere() / "mine.toml");
    const struct {
      fs::path cwd;
      std::vector<std::string> args;
      std::string file;  // as the error names it
    } runs[] = {
        {co(), {"report", "--config", "ci/vorlix.toml"}, "ci/vorlix.toml"},
        {elsewhere(), {"report", co().string(), "--config", (co() / "ci/vorlix.toml").string()},
         (co() / "ci/vorlix.toml").string()},
        {fs::path("/"), {"report", co().string(), "--config", (co() / "ci/vorlix.toml").string()},
         (co() / "ci/vorlix.toml").string()},
        {elsewhere(), {"report", co().string(), "--config", "mine.toml"}, "mine.toml"},
    };
    for (const auto& r : runs) {
      const std::string what = std::string(p.kind) + " " + path + " from " + r.cwd.string() + " with " + r.file;
      const Outcome run = run_from(r.cwd, r.args);
      EXPECT_EQ(run.status, 1) << what << "\n" << run.err;
      EXPECT_NE(run.err.find("error: configuration error: [output." + std::string(p.kind) + "] path \"" + path +
                             "\" from " + r.file + " "),
                std::string::npos)
          << what << "\n"
          << run.err;
      EXPECT_NE(run.err.find(p.reason), std::string::npos) << what << "\n" << run.err;
      EXPECT_NE(run.err.find("a configuration file of the analysed tree or its checkout may"), std::string::npos)
          << what << "\n"
          << run.err;
      EXPECT_EQ(run.err.find("] analysed: "), std::string::npos) << what << "\n" << run.err;
      EXPECT_EQ(kept(), before) << what;
    }
  }
}

// The checkout's `vorlix.toml`, a link to a file outside it, is not read for
// a run of its sub-folder, nor when it is given with `--config`: the run
// fails naming the file, and nothing of the file it leads to shows.
TEST_F(CheckoutConfig, AConfigFileOfTheCheckoutLeadingOutIsNotRead) {
  e2e::write(elsewhere() / "private.toml", "version = \"5.0\"\nprivate_token_name = 1\n");
  fs::create_symlink("../elsewhere/private.toml", co() / "vorlix.toml");
  fs::create_directories(co() / "ci");
  fs::create_symlink("../../elsewhere/private.toml", co() / "ci/vorlix.toml");
  const struct {
    fs::path cwd;
    std::vector<std::string> args;
    std::string file;  // as the refusal names it
  } runs[] = {
      {co(), {"report", "src"}, (co() / "vorlix.toml").string()},
      {co(), {"report", "src", "--config", "ci/vorlix.toml"}, "ci/vorlix.toml"},
      {elsewhere(), {"report", (co() / "src").string(), "--config", (co() / "vorlix.toml").string()},
       (co() / "vorlix.toml").string()},
      {fs::path("/"), {"report", (co() / "src").string(), "--config", (co() / "ci/vorlix.toml").string()},
       (co() / "ci/vorlix.toml").string()},
  };
  for (const auto& r : runs) {
    const std::string what = r.file + " from " + r.cwd.string();
    const Outcome run = run_from(r.cwd, r.args);
    EXPECT_EQ(run.status, 1) << what << "\n" << run.err;
    EXPECT_NE(run.err.find("error: configuration error: " + r.file +
                           " leads outside the analysed tree or to a file the system makes"),
              std::string::npos)
        << what << "\n"
        << run.err;
    EXPECT_EQ(run.err.find("private"), std::string::npos) << what << "\n" << run.err;
    EXPECT_EQ(run.err.find("] analysed: "), std::string::npos) << what << "\n" << run.err;
  }
}

// A file of the user's outside the checkout keeps its freedom: it is read
// through its links, and may name a file of the tree to replace.
TEST_F(CheckoutConfig, AConfigFileOutsideKeepsItsFreedom) {
  e2e::write(elsewhere() / "real.toml",
             "version = \"5.0\"\n[output.json]\npath = \"" + (co() / "src/report.txt").string() + "\"\n");
  fs::create_symlink("real.toml", elsewhere() / "mine.toml");
  e2e::write(co() / "src/report.txt", "notes\n");
  const Outcome run = run_from(elsewhere(), {"report", (co() / "src").string(), "--config", "mine.toml",
                                             "--output.html.path", "/dev/null"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(e2e::read(co() / "src/report.txt").starts_with("{\n")) << e2e::read(co() / "src/report.txt");
}

}  // namespace

#include "cli/config/confined_paths.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

namespace cli::config {
namespace {

namespace fs = std::filesystem;

// "cwd", "tree" and "cfg" (the folder of a configuration file handed over
// with --config) side by side, with "home" beside them holding a file of the
// user's.
class ConfinedPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    top_ = fs::temp_directory_path() / ("vorlix-confined-" + std::to_string(::getpid()));
    fs::remove_all(top_);
    for (const char* dir : {"cwd", "tree/reports", "home", "cfg"}) fs::create_directories(top_ / dir);
    top_ = fs::canonical(top_);
    std::ofstream(top_ / "home/.bashrc") << "mine\n";
    fs::create_symlink(top_ / "home", top_ / "cwd/.vorlix");
    fs::create_symlink("reports", top_ / "tree/out");
    fs::create_symlink("../../home", top_ / "tree/reports/up");
    ASSERT_EQ(::mkfifo((top_ / "home/fifo").c_str(), 0600), 0);
  }
  void TearDown() override { fs::remove_all(top_); }

  PathRoots roots() const { return {top_ / "cwd", top_ / "tree"}; }
  PathSource in(const char* folder) const { return PathSource{std::string(folder) + "/f.toml", top_ / folder}; }

  fs::path top_;
};

TEST_F(ConfinedPaths, APathFromAFileMustLeadIntoItsFolderOrTheTree) {
  const std::string tree = (top_ / "tree").string();
  const struct {
    const char* folder;  // where the file that names the path lies
    std::string path;    // relative to "cwd"
    bool allowed;
  } cases[] = {
      // A file of the user's beside the current directory.
      {"cwd", "r.json", true},
      {"cwd", "new/deeper/r.json", true},
      {"cwd", "../tree/r.json", true},
      {"cwd", "../home/.bashrc", false},
      {"cwd", ".vorlix/r.json", false},  // a link to elsewhere
      // The tree's own file: the current directory is no longer its place.
      {"tree", "r.json", false},
      {"tree", "../tree/r.json", true},
      {"tree", tree + "/out/r.json", true},  // a link that stays in the tree
      {"tree", "/dev/null", true},           // a device: the writers refuse it, but the null device
      {"tree", "../home/fifo", true},
      {"tree", tree + "/reports/up/.bashrc", false},
      {"tree", tree + "/out/../../home/x", false},
      {"tree", "../treex/r.json", false},
      {"tree", "/", false},
      // A file handed over with --config names its own folder.
      {"cfg", "../cfg/r.json", true},
      {"cfg", "r.json", false},
  };
  for (const auto& c : cases) {
    const auto checked = check_configured_path(c.path, c.path, roots(), output_path_key("json", in(c.folder)));
    EXPECT_EQ(checked.ok(), c.allowed) << c.folder << ": " << c.path
                                       << (checked.ok() ? "" : "\n" + checked.error().message());
  }
  // Without a tree (a snapshot read back, `docs`), only the file's folder.
  const PathRoots no_tree{top_ / "cwd", {}};
  EXPECT_TRUE(check_configured_path("r.json", "r.json", no_tree, output_path_key("json", in("cwd"))).ok());
  EXPECT_FALSE(
      check_configured_path("../tree/r.json", "../tree/r.json", no_tree, output_path_key("json", in("cwd"))).ok());
}

// The refusal quotes the value as written and says that it leads outside,
// never where: the path may name a link of the runner's.
TEST_F(ConfinedPaths, TheRefusalQuotesTheValueAsWrittenAndNotWhereItLeads) {
  const std::string cwd = (top_ / "cwd").string();
  const std::string home = (top_ / "home").string();
  const std::string tree = (top_ / "tree").string();
  const PathSource checkout{"/t/vorlix.toml", top_ / "tree"};
  auto refused = check_configured_path("../home/tree.html", "../home/{project-dir}.html", roots(),
                                       output_path_key("html", checkout));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(),
            "[output.html] path \"../home/{project-dir}.html\" from /t/vorlix.toml leads outside the analysed tree (" +
                tree +
                "), which holds that file; a configuration file may only name paths inside the folder that holds it or "
                "the analysed tree: give this one on the command line instead (--output.html.path PATH, or --config "
                "output.html.path=PATH)");
  refused = check_configured_path("../home/x.json", "../home/x.json", roots(), output_path_key("json", in("cfg")));
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().message().find("outside the folder that holds that file (" + (top_ / "cfg").string() +
                                           ") and the analysed tree (" + tree + "); "),
            std::string::npos)
      << refused.error().message();

  // The built-in defaults: the .vorlix folder is named, not where it leads.
  const PathSource defaults{std::string(kBuiltInDefaults), top_ / "cwd"};
  refused = check_configured_path(".vorlix/x.sarif", ".vorlix/{ts}.sarif", roots(), output_path_key("sarif", defaults));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(),
            "\".vorlix\" in the current directory (" + cwd +
                ") leads outside it and the analysed tree; the built-in defaults keep their artifacts only there: remove "
                "that link, or give the path on the command line instead (--output.sarif.path PATH)");

  // Links that loop, and a NUL, which no path can hold; control characters
  // are escaped in both halves.
  fs::create_symlink("loop", top_ / "cwd/loop");
  refused = check_configured_path("loop/r.json", "loop/r.json", roots(), output_path_key("json", checkout));
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().message().find("\"loop/r.json\" from /t/vorlix.toml leads nowhere (its symbolic links "
                                           "loop), not inside the analysed tree"),
            std::string::npos)
      << refused.error().message();
  const std::string nul("a\0b\x1b.json", 9);
  refused = check_configured_path(nul, nul, roots(), output_path_key("json", checkout));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(),
            "[output.json] path \"a\\x00b\\x1b.json\" from /t/vorlix.toml holds a NUL character (\\x00), which no "
            "path can hold");
  fs::create_directories(top_ / "home/\x1b[31m");
  fs::create_symlink(top_ / "home/\x1b[31m", top_ / "cwd/esc");
  refused = check_configured_path("esc/\u202ex", "esc/\u202ex", roots(), output_path_key("json", checkout));
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().message().find("\"esc/\\u{202e}x\" from /t/vorlix.toml leads outside"), std::string::npos)
      << refused.error().message();
  EXPECT_EQ(refused.error().message().find(home), std::string::npos) << refused.error().message();
}

TEST_F(ConfinedPaths, APromptTemplateIsJudgedOnlyWhenAFileNamedIt) {
  PathSources sources;
  const std::optional<std::string> outside = (top_ / "home/.bashrc").string();
  EXPECT_TRUE(check_prompt_path(outside, sources, roots()).ok());  // typed on the command line
  sources.prompt = PathSource{"/t/vorlix.toml", top_ / "tree"};
  const auto refused = check_prompt_path(outside, sources, roots());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(
      refused.error().message().rfind("[templates] prompt \"" + *outside + "\" from /t/vorlix.toml leads outside", 0),
      0u)
      << refused.error().message();
  EXPECT_TRUE(refused.error().message().ends_with("(--config templates.prompt=PATH)"));
  EXPECT_TRUE(check_prompt_path(std::string("../tree/p.md"), sources, roots()).ok());
  EXPECT_FALSE(check_prompt_path(std::string("p.md"), sources, roots()).ok());  // the current directory
  EXPECT_TRUE(check_prompt_path(std::nullopt, sources, roots()).ok());
}

// The folder of a file is where it was found: a link at the file's own name
// is not followed, links in the folders above it are.
TEST_F(ConfinedPaths, AFilesFolderIsWhereItWasFound) {
  std::ofstream(top_ / "home/vorlix.toml") << "version = \"5.0\"\n";
  fs::create_symlink(top_ / "home/vorlix.toml", top_ / "tree/vorlix.toml");
  fs::create_symlink(top_ / "cfg", top_ / "cwd/linked");
  EXPECT_EQ(file_source("x", top_ / "tree/vorlix.toml", top_ / "cwd").folder, top_ / "tree");
  EXPECT_EQ(file_source("x", "../tree/vorlix.toml", top_ / "cwd").folder, top_ / "tree");
  EXPECT_EQ(file_source("x", "linked/ci.toml", top_ / "cwd").folder, top_ / "cfg");
  EXPECT_EQ(file_source("x", "ci.toml", top_ / "cwd").folder, top_ / "cwd");
  EXPECT_EQ(file_source("x", "ci.toml", top_ / "cwd").name, "x");
}

}  // namespace
}  // namespace cli::config

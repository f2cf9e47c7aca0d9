#include "cli/config/confined_paths.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

namespace cli::config {
namespace {

namespace fs = std::filesystem;

// "cwd" and "tree" side by side, with "home" beside them holding a file of
// the user's.
class ConfinedPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    top_ = fs::temp_directory_path() / ("vorlix-confined-" + std::to_string(::getpid()));
    fs::remove_all(top_);
    for (const char* dir : {"cwd", "tree/reports", "home"}) fs::create_directories(top_ / dir);
    top_ = fs::canonical(top_);
    std::ofstream(top_ / "home/.bashrc") << "mine\n";
    fs::create_symlink(top_ / "home", top_ / "cwd/.vorlix");
    fs::create_symlink("reports", top_ / "tree/out");
    fs::create_symlink("../../home", top_ / "tree/reports/up");
    ASSERT_EQ(::mkfifo((top_ / "home/fifo").c_str(), 0600), 0);
  }
  void TearDown() override { fs::remove_all(top_); }

  PathRoots roots() const { return {top_ / "cwd", top_ / "tree"}; }

  fs::path top_;
};

TEST_F(ConfinedPaths, APathFromAFileMustLeadIntoTheCurrentDirectoryOrTheTree) {
  const std::string tree = (top_ / "tree").string();
  const struct {
    std::string path;
    bool allowed;
  } cases[] = {
      {"r.json", true},
      {"new/deeper/r.json", true},
      {tree + "/out/r.json", true},  // a link that stays in the tree
      {"../tree/r.json", true},
      {"/dev/null", true},  // a device: the writers refuse it, but the null device
      {"../home/fifo", true},
      {"../home/.bashrc", false},
      {".vorlix/r.json", false},  // the default folder, a link to elsewhere
      {tree + "/reports/up/.bashrc", false},
      {tree + "/out/../../home/x", false},
      {"../treex/r.json", false},
      {"/", false},
  };
  for (const auto& c : cases) {
    const auto checked = check_configured_path(c.path, roots(), output_path_key("json", "f.toml"));
    EXPECT_EQ(checked.ok(), c.allowed) << c.path << (checked.ok() ? "" : "\n" + checked.error().message());
  }
}

TEST_F(ConfinedPaths, TheRefusalNamesTheKeyItsFileAndTheCommandLineWay) {
  auto refused = check_configured_path("../home/.bashrc", roots(), output_path_key("html", "/t/vorlix.toml"));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(),
            "[output.html] path \"../home/.bashrc\" from /t/vorlix.toml leads to " + (top_ / "home/.bashrc").string() +
                ", outside the current directory and the analysed tree; a configuration file may only name paths "
                "inside them: give this one on the command line instead (--output.html.path PATH, or --config "
                "output.html.path=PATH)");
  refused = check_configured_path(".vorlix/x.sarif", roots(), output_path_key("sarif", kBuiltInDefaults));
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().message().find("from the built-in defaults leads to"), std::string::npos);
  EXPECT_TRUE(refused.error().message().ends_with("(--output.sarif.path PATH)")) << refused.error().message();

  fs::create_symlink("loop", top_ / "cwd/loop");
  refused = check_configured_path("loop/r.json", roots(), output_path_key("json", "f.toml"));
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().message().find("leads nowhere (its symbolic links loop)"), std::string::npos);
}

TEST_F(ConfinedPaths, APromptTemplateIsJudgedOnlyWhenAFileNamedIt) {
  PathSources sources;
  const std::optional<std::string> outside = (top_ / "home/.bashrc").string();
  EXPECT_TRUE(check_prompt_path(outside, sources, roots()).ok());  // typed on the command line
  sources.prompt = "/t/vorlix.toml";
  const auto refused = check_prompt_path(outside, sources, roots());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message().rfind("[templates] prompt \"" + *outside + "\" from /t/vorlix.toml leads to", 0),
            0u)
      << refused.error().message();
  EXPECT_TRUE(refused.error().message().ends_with("(--config templates.prompt=PATH)"));
  EXPECT_TRUE(check_prompt_path(std::string("../tree/p.md"), sources, roots()).ok());
  EXPECT_TRUE(check_prompt_path(std::nullopt, sources, roots()).ok());
}

}  // namespace
}  // namespace cli::config

/*
 * Tests `export_full_config`, which writes the configuration dump of an analysis as TOML: a header
 * of comment lines, then a `[languages.<lang>]` table for each registered language and a
 * `[project]` table for the merged project settings. Each test runs in a fresh temporary folder
 * that is also the working directory, so relative outputs and the project file search stay inside
 * it. The tests parse the written text back and compare its tables with the built-in defaults and
 * the test plugins' tables.
 */
#include "cli/config/export.hpp"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "cli/config/model.hpp"
#include "cli/config/tests/test_plugins.hpp"
#include "platform/toml/document.hpp"

namespace cli::config {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder, named by process id and test name, so tests running in parallel
// or one after another never share files.
class Export : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::register_test_plugins(); }
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vorlix-export-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The working directory is saved before the switch so that TearDown can restore it.
    saved_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    // The old directory is restored before the folder is removed, so no test leaves the process
    // standing in a deleted directory.
    fs::current_path(saved_);
    fs::remove_all(dir_);
  }
  static std::string read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  fs::path dir_;
  fs::path saved_;
};

TEST_F(Export, DefaultsAloneReadBackWhole) {
  AnalyzeArgs analyze;
  analyze.input = dir_ / "does-not-exist";
  analyze.config = {"rules.cycles.mutual=off"};  // accepted, and not in the file
  // The `-` written here is read back below as a file of that name in the working directory.
  ASSERT_TRUE(export_full_config(analyze, "-").ok());
  const std::string text = read(dir_ / "-");
  const std::string header =
      "# vorlix — full effective configuration (diagnostic dump).\n"
      "# [project]             = built-in defaults (no project config file found)\n"
      "# [languages.<lang>]    = static base config for each registered language.\n"
      "#                         A project overrides its keys under [plugins.<lang>] ([plugins.base] for\n"
      "#                         every language), and only these; any other key is fixed, a value set for\n"
      "#                         it is ignored:\n"
      "#                           every language     edge_kinds, node_attributes\n"
      "#                           all but md         node_kinds, specs, doc_base, doc_lang, doc_overrides\n"
      "#                           c, cpp             extensions, skip_dirs, test_dirs, test_suffixes, include_dirs,\n"
      "#                                              ids, structure, source_extensions (`.h` is C's unless the\n"
      "#                                              tree's C++ sources outnumber its C sources and neither\n"
      "#                                              lists `extensions`)\n"
      "#                           go, python, rust   detect_markers\n"
      "#                           js, ts             detect_markers, extensions\n"
      "#                           ts                 resolution_order\n"
      "#                           rust               edge_attributes, attribute_groups\n"
      "#                         (`extensions` of any language also counts where two active languages claim\n"
      "#                         one; ignore, rules, metrics, levels, report and principles there are the\n"
      "#                         project's own settings, not overrides of these tables)\n"
      "# Human-facing reference dump; not directly reusable as a single --config.\n\n";
  // Only the header's prefix is compared, byte for byte; the TOML after it is checked by parsing.
  ASSERT_EQ(text.substr(0, header.size()), header);

  auto document = tomlio::parse(text);
  ASSERT_TRUE(document.ok()) << document.error().message();
  // The project table equals the embedded defaults: with no project file, and the override left
  // out, nothing else is merged in.
  EXPECT_EQ(*document->get_as<toml::table>("project"), embedded_defaults());
  const toml::table& languages = *document->get_as<toml::table>("languages");
  std::vector<std::string> names;
  for (const auto& [name, table] : languages) names.emplace_back(name.str());
  // The language tables come back in ascending id order, one for each registered test plugin.
  EXPECT_EQ(names, (std::vector<std::string>{"c", "cpp", "csharp", "go", "js", "md", "python", "rust", "ts"}));
  EXPECT_EQ(*languages.get_as<toml::table>("cpp"), testing::TestPlugin("cpp", {"c++", "cxx"}, {"cpp", "cc", "cxx", "hpp"},
                                                                       "marker.cpp")
                                                       .config());
  // In the text, the language tables come before the project table.
  EXPECT_LT(text.find("\n[languages."), text.find("\n[project."));
}

TEST_F(Export, ProjectLayersButNoLanguageTablesInLanguages) {
  std::ofstream(dir_ / "vorlix.toml") << "version = \"5.0\"\n[plugins.cpp]\nextensions = [\"cu\"]\n"
                                         "[plugins.base.rules.thresholds.file]\nsloc = 5K\n";
  AnalyzeArgs analyze;
  analyze.input = dir_;
  analyze.ignore_paths = {"gen/**"};
  ASSERT_TRUE(export_full_config(analyze, dir_ / "full.toml").ok());
  const std::string text = read(dir_ / "full.toml");
  // With a project file present, the header names its canonical path after the defaults, joined by
  // `⊕`.
  EXPECT_NE(text.find("= built-in defaults ⊕ " + fs::canonical(dir_ / "vorlix.toml").string() + "\n"), std::string::npos);
  auto document = tomlio::parse(text);
  ASSERT_TRUE(document.ok());
  const toml::table& project = *document->get_as<toml::table>("project");
  EXPECT_EQ(project["plugins"]["cpp"]["extensions"][0].value<std::string>(), "cu");
  // `5K` is kept as the string it was written as, not turned into a number.
  EXPECT_EQ(project["plugins"]["base"]["rules"]["thresholds"]["file"]["sloc"].value<std::string>(), "5K");
  EXPECT_EQ(project["plugins"]["base"]["ignore"]["paths"].as_array()->size(), 0u);  // before --ignore
  // The project's `extensions = ["cu"]` stays in `[project]`; the language table still shows the
  // plugin's built-in `cpp`.
  EXPECT_EQ((*document)["languages"]["cpp"]["extensions"][0].value<std::string>(), "cpp");
}

TEST_F(Export, Failures) {
  AnalyzeArgs analyze;
  analyze.input = dir_;
  // An override with a bad value fails the export before anything is written, so the target file
  // must not exist afterwards.
  analyze.config = {"output.json.enabled=maybe"};
  auto refused = export_full_config(analyze, dir_ / "x.toml");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(), "configuration error: expected on|off, got \"maybe\"");
  EXPECT_FALSE(fs::exists(dir_ / "x.toml"));

  analyze.config.clear();
  // A parent folder that does not exist makes the write fail; the message names the path and gives
  // the system's error text.
  auto unwritable = export_full_config(analyze, dir_ / "missing" / "x.toml");
  ASSERT_FALSE(unwritable.ok());
  EXPECT_EQ(unwritable.error().message(), "writing " + (dir_ / "missing" / "x.toml").string() +
                                              ": No such file or directory");
}

}  // namespace
}  // namespace cli::config

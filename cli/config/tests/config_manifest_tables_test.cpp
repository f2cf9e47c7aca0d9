#include "cli/config/manifest_tables.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/toml/document.hpp"

namespace cli::config {
namespace {

// The project's two tables of a document, or nothing for each it lacks.
std::pair<const toml::node*, const toml::node*> project_tables(const toml::table& doc) {
  return {doc["workspace"]["metadata"]["vorlix"].node(), doc["package"]["metadata"]["vorlix"].node()};
}

bool same_node(const toml::node* a, const toml::node* b) {
  if (a == nullptr || b == nullptr) return a == b;
  if (a->is_table() && b->is_table()) return *a->as_table() == *b->as_table();
  return a->type() == b->type();
}

// What is read of a manifest holds the two tables the whole manifest holds,
// however they are written: empty, as arrays of tables with empty elements,
// by dotted keys or inline tables around them, behind text that only looks
// like a header inside a string, in TOML 1.1.
TEST(ManifestTables, HoldTheTablesTheWholeManifestHolds) {
  const std::string manifests[] = {
      "[package]\nname = \"p\"\n[package.metadata.vorlix]\n",
      "[package.metadata.vorlix]\nversion = \"5.0\"\n[[package.metadata.vorlix.plugins.rust.list]]\n"
      "[[package.metadata.vorlix.plugins.rust.list]]\nx = 1\n[[package.metadata.vorlix.plugins.rust.list]]\n",
      "[package]\nname = \"p\"\nmetadata.vorlix.version = \"5.0\"\nmetadata.other = 1\n",
      "package = { name = \"p\", metadata = { vorlix = { version = \"5.0\" }, x = [1, 2] } }\n",
      "[workspace.metadata.vorlix]\nversion = \"5.0\"\n[workspace]\nmembers = [\"a\"]\n"
      "[package.metadata.vorlix]\nversion = \"4.0\"\n",
      "[package]\ndescription = \"\"\"\n[package.metadata.vorlix]\nx = 1\n\"\"\"\n"
      "[package.metadata.vorlix.plugins.base.rules.thresholds.file]\nsloc = \"5K\"\n",
      "[package.metadata]\nvorlix = { version = \"5.0\", plugins = {\n  base = { levels = { functions = true } }, # on\n"
      "}, x = \"\\e\" }\n",
      "[dependencies]\nx = { path = \"../x\" }\n[package.metadata.vorlix.output.json]\npath = 'a.json'\n"
      "[target.'cfg(unix)'.dependencies]\ny = \"1\"\n[package.metadata.\"vorlix\".templates]\nprompt = \"p.md\"\n",
      "[package.metadata.vorlix]\n",
      "[package]\nname = \"p\"\n",
  };
  for (const std::string& manifest : manifests) {
    const auto whole = tomlio::parse(manifest, tomlio::Version::toml_1_1);
    ASSERT_TRUE(whole.ok()) << manifest << whole.error().message();
    const auto read = parse_manifest_tables(manifest, tomlio::kNoKeysBound);
    ASSERT_TRUE(read.ok()) << manifest << read.error().message();
    const auto [workspace, package] = project_tables(*read);
    const auto [whole_workspace, whole_package] = project_tables(*whole);
    EXPECT_TRUE(same_node(workspace, whole_workspace)) << manifest;
    EXPECT_TRUE(same_node(package, whole_package)) << manifest;
  }
}

// Only what is read counts: an error or a mass of keys elsewhere in the
// manifest leaves its tables read, one inside them refuses it with the
// TOML reader's message at its own line. A key too deep refuses the
// manifest wherever it stands.
TEST(ManifestTables, OnlyWhatIsReadIsJudged) {
  std::string deep = "a";
  for (int i = 0; i < 300; ++i) deep += ".a";
  std::string many;
  for (int i = 0; i < 100; ++i) many += "k" + std::to_string(i) + " = " + std::to_string(i) + "\n";
  const std::string table = "[package.metadata.vorlix]\nversion = \"5.0\"\n";
  const struct {
    const char* name;
    std::string manifest;
    std::string error;  // "" when the tables are read
  } rows[] = {
      {"no TOML elsewhere", "[package]\nx = 0x1.8p1\n" + table, ""},
      {"many keys elsewhere", "[package]\n" + many + table, ""},
      {"no TOML inside", "[package]\nname = \"p\"\n" + table + "x = 0x1.8p1\n",
       "hexadecimal floating-point values are not supported in TOML 1.0.0 and earlier at line 5, column 5"},
      {"many keys inside", "[package]\nname = \"p\"\n" + table + many,
       "more than 50 keys and values in the document at line 26, column 1"},
      {"a deep key elsewhere", "[package]\n" + deep + " = 1\n" + table,
       "key nested more than 256 levels deep at line 2, column 1"},
  };
  for (const auto& row : rows) {
    const auto read = parse_manifest_tables(row.manifest, 50);
    if (row.error.empty()) {
      ASSERT_TRUE(read.ok()) << row.name << ": " << read.error().message();
      EXPECT_EQ((*read)["package"]["metadata"]["vorlix"]["version"].value_or(std::string()), "5.0") << row.name;
    } else {
      ASSERT_FALSE(read.ok()) << row.name;
      EXPECT_NE(read.error().message().find(row.error), std::string::npos) << row.name << ": "
                                                                           << read.error().message();
    }
  }
}

}  // namespace
}  // namespace cli::config

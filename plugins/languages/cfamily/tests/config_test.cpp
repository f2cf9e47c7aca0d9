// The C-family settings record, the test-file rule and detection, over the
// shipped C and C++ tables and project overlays.
#include "plugins/languages/cfamily/config.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin-api/merge.hpp"
#include "plugins/config/layers.hpp"
#include "plugins/languages/cfamily/detect.hpp"
#include "plugins/languages/cfamily/test_files.hpp"
#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace plugins::cfamily {
namespace {

using Names = std::vector<std::string>;

// Builds the table a run would see: the chain's built-in table with the overlay's TOML text
// deep-merged over it; with no overlay the text parses to an empty table and only the built-in
// values remain.
toml::table effective(config::Chain chain, std::string_view overlay = "") {
  return api::deep_merge(config::builtin_copy(chain), toml::parse(overlay));
}

// Pins every field of the shipped C table, then checks the C++ table's extensions and test
// suffixes, and that it prunes the same directories as C.
TEST(CFamilyConfig, ShippedValues) {
  const CFamilyConfig c = config(effective(config::Chain::C));
  EXPECT_EQ(c.extensions, (Names{"c", "h"}));
  EXPECT_EQ(c.skip_dirs, (Names{"build", "cmake-build-debug", "node_modules"}));
  EXPECT_EQ(c.test_dirs, (Names{"test", "tests"}));
  EXPECT_EQ(c.test_suffixes, (Names{"_test.c", "_test.h"}));
  EXPECT_EQ(c.external_prefix, "ext:");
  EXPECT_EQ(c.uses_kind, "uses");
  EXPECT_EQ(c.loc_attribute, "loc");
  EXPECT_EQ(c.external_attribute, "external");
  EXPECT_EQ(c.include_directive, "include");

  const CFamilyConfig cpp = config(effective(config::Chain::Cpp));
  EXPECT_EQ(cpp.extensions, (Names{"cpp", "cc", "cxx", "hpp", "hh", "hxx", "ipp"}));
  EXPECT_EQ(cpp.test_suffixes, (Names{"_test.cpp", "_test.cc", "_test.cxx"}));
  EXPECT_EQ(cpp.skip_dirs, c.skip_dirs);
}

// A string where a list is expected (extensions) and a table for test_suffixes both yield an empty
// list, while a list keeps only its string items, so 3 is dropped from skip_dirs; keys the overlay
// leaves out, like test_dirs, keep their built-in values.
TEST(CFamilyConfig, ProjectOverlaysAndIllTypedLists) {
  const CFamilyConfig c = config(effective(config::Chain::C, R"(
extensions = "c"
skip_dirs = ["vendor", 3, "out"]
test_suffixes = {}
[ids]
external = "outside:"
[structure]
include_directive = "import"
)"));
  EXPECT_TRUE(c.extensions.empty());
  EXPECT_EQ(c.skip_dirs, (Names{"vendor", "out"}));
  EXPECT_TRUE(c.test_suffixes.empty());
  EXPECT_EQ(c.test_dirs, (Names{"test", "tests"}));
  EXPECT_EQ(c.external_prefix, "outside:");
  EXPECT_EQ(c.include_directive, "import");
}

TEST(CFamilyTestPath, SegmentsAndSuffixes) {
  const std::filesystem::path root = "/w";
  const CFamilyConfig c = config(effective(config::Chain::C));
  const CFamilyConfig cpp = config(effective(config::Chain::Cpp));
  struct Case {
    const char* path;
    const CFamilyConfig* cfg;
    bool test;
  };
  // With root "/w", the file name counts as a segment, so "/w/tests" itself is a test path;
  // matching is exact, so "testing", "Test", "a_Test.c" and "latest.c" miss, and under the C++
  // table neither a C suffix nor a header suffix applies.
  const Case cases[] = {
      {"/w/test/a.c", &c, true},
      {"/w/a/tests/b/c.h", &c, true},
      {"/w/src/a_test.h", &c, true},
      {"/w/src/a_test.c", &c, true},
      {"/w/tests", &c, true},  // the file name is a segment too
      {"/w/src/testing/a.c", &c, false},
      {"/w/src/Test/a.c", &c, false},
      {"/w/src/a_Test.c", &c, false},
      {"/w/src/latest.c", &c, false},
      {"/w/src/a_test.cpp", &cpp, true},
      {"/w/src/a_test.hpp", &cpp, false},
      {"/w/src/a_test.c", &cpp, false},
      {"/w/src\\tests\\a.c", &c, true},  // backslashes read as separators
      {"/elsewhere/tests/a.c", &c, false},
  };
  for (const Case& one : cases) {
    EXPECT_EQ(cfamily_is_test_path(one.path, root, *one.cfg), one.test) << one.path;
  }
}

TEST(CFamilyDetect, SourcesOfTheLanguageOutsideSkippedDirectories) {
  struct Case {
    std::vector<const char*> files;
    config::Chain chain;
    const char* overlay;
    bool skip_tests;
    bool detected;
  };
  // Each case builds a fresh tree of empty files; extensions and skip_dirs compare
  // case-sensitively, so Build/ is entered and a.H, a.C are not C, a test file counts only with
  // skip_tests off, a.h belongs to C alone, and a string extensions overlay leaves no extensions,
  // so nothing is found.
  const Case cases[] = {
      {{"src/a.c"}, config::Chain::C, "", true, true},
      {{"tests/a_test.c"}, config::Chain::C, "", true, false},
      {{"tests/a_test.c"}, config::Chain::C, "", false, true},
      {{"build/a.c", "cmake-build-debug/b.c", "node_modules/c.h"}, config::Chain::C, "", true, false},
      {{"Build/a.c"}, config::Chain::C, "", true, true},
      {{"a.H", "a.C"}, config::Chain::C, "", true, false},
      {{"a.h"}, config::Chain::Cpp, "", true, false},
      {{"a.h"}, config::Chain::C, "", true, true},
      {{"a.ipp"}, config::Chain::Cpp, "", true, true},
      {{"a.c"}, config::Chain::C, "extensions = \"c\"", true, false},
      {{"a.inc"}, config::Chain::C, "extensions = [\"inc\"]", true, true},
      {{"vendor/a.c"}, config::Chain::C, "skip_dirs = [\"vendor\"]", true, false},
      {{"readme.txt"}, config::Chain::C, "", true, false},
  };
  for (const Case& one : cases) {
    shared_test::TempTree tree;
    for (const char* file : one.files) tree.file(file);
    // The trailing {} passes default walker switches; a failure prints the first file and the
    // overlay of the case.
    EXPECT_EQ(detect(tree.root(), config(effective(one.chain, one.overlay)), one.skip_tests, {}), one.detected)
        << one.files.front() << " " << one.overlay;
  }
}

}  // namespace
}  // namespace plugins::cfamily

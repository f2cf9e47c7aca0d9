// The check of an effective language table: a project's wrongly shaped
// schema or description table is an ordinary error naming the key path.
#include <gtest/gtest.h>

#include "plugin-api/merge.hpp"
#include "platform/toml/document.hpp"
#include "plugins/config/check.hpp"
#include "plugins/config/layers.hpp"

namespace plugins::config {
namespace {

// This builds the effective table the way a project's is built: the shipped chain is copied and
// the project's text is deep-merged over it. A project text that fails to parse is reported and
// merges as an empty table, so the test goes on with the shipped table.
toml::table effective(Chain chain, std::string_view project) {
  auto overlay = tomlio::parse(project);
  EXPECT_TRUE(overlay) << overlay.error().message();
  return api::deep_merge(builtin_copy(chain), overlay ? std::move(overlay).value() : toml::table{});
}

// A project may set a doc base, relabel an edge kind, add a node attribute and reword a spec
// description, and the merged table still decodes.
TEST(CheckLanguageTable, AcceptsProjectTablesThatDecode) {
  const toml::table table = effective(Chain::Rust, R"(
doc_base = "https://example.org/docs/plugins"
[edge_kinds.uses]
label = "depends on"
[node_attributes.crate]
label = "Package"
[specs.sloc]
description = "mine"
)");
  EXPECT_TRUE(check_language_table(table));
}

TEST(CheckLanguageTable, NamesTheFirstWronglyShapedTable) {
  struct Case {
    Chain chain;
    std::string_view project;
    std::string_view label;
    std::string_view path;
  };
  // Each case breaks one value in one table. The label names the table group whose decoding
  // failed, and the path names the key inside it, down to a field of a single record.
  const std::vector<Case> cases{
      {Chain::Rust, "[edge_kinds]\ncontains = 1", "[edge_kinds] shape", "edge_kinds.contains"},
      {Chain::Rust, "[edge_kinds.uses]\nflow = \"yes\"", "[edge_kinds] shape", "edge_kinds.uses.flow"},
      {Chain::Python, "[node_kinds.function]\nlabel = 3", "[node_kinds] shape", "node_kinds.function.label"},
      {Chain::Go, "[node_attributes.loc]\nvalue_type = \"string\"", "[node_attributes] shape",
       "node_attributes.loc.value_type"},
      {Chain::Rust, "[edge_attributes.visibility]\ndirection = \"down\"", "[edge_attributes] shape",
       "edge_attributes.visibility.direction"},
      {Chain::Rust, "attribute_groups = \"rust\"", "[attribute_groups] shape", "attribute_groups"},
      {Chain::C, "[units]\ndefault = true", "[units] shape", "units.default"},
      {Chain::TypeScript, "[specs.eta1]\ndescription = [1]", "[specs] shape", "specs.eta1.description"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.project);
    auto checked = check_language_table(effective(c.chain, c.project));
    ASSERT_FALSE(checked);
    // Only the first link of the error chain is compared exactly. The cause is only searched for
    // its `in` path suffix, so the decoder's wording before the suffix may change.
    EXPECT_EQ(checked.error().chain().front(), c.label);
    EXPECT_NE(checked.error().cause().find("in `" + std::string(c.path) + "`"), std::string::npos)
        << checked.error().cause();
  }
}

// The include-graph keys are checked only when a C-family language name is passed. The same broken
// `include_directive` passes for python, and it passes with no name at all.
TEST(CheckLanguageTable, CAndCppAlsoNeedTheirIncludeGraphKeys) {
  const char* project = "[structure]\ninclude_directive = 1\n";
  for (const char* lang : {"c", "cpp"}) {
    auto checked = check_language_table(effective(Chain::C, project), lang);
    ASSERT_FALSE(checked) << lang;
    EXPECT_EQ(checked.error().chain().front(), "c-family [structure].include_directive");
  }
  EXPECT_TRUE(check_language_table(effective(Chain::Python, project), "python"));
  EXPECT_TRUE(check_language_table(effective(Chain::C, project)));
  // A different external prefix is still a string, so the C++ check accepts it.
  EXPECT_TRUE(check_language_table(effective(Chain::Cpp, "[ids]\nexternal = \"outside:\"\n"), "cpp"));
}

}  // namespace
}  // namespace plugins::config

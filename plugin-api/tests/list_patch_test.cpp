#include "plugin-api/list_patch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// Parses the TOML text "v = <value>" and returns the table holding it.
toml::table doc(const std::string& value) { return toml::parse("v = " + value); }

api::ListOverride patch_of(const std::string& value) {
  return api::ListOverride::parse(*doc(value).get("v"));
}

TEST(ListOverrideTest, ApplyTable) {
  struct Case {
    const char* patch;
    Names list;
    Names want;
  };
  const Case cases[] = {
      // The empty patch still drops duplicates.
      {"{}", {"a", "b", "a"}, {"a", "b"}},
      {"{ foo = ['x'] }", {"a", "a"}, {"a"}},
      {"'x'", {"a", "a"}, {"a"}},
      {"42", {"b", "a", "b"}, {"b", "a"}},
      // Remove drops every occurrence; remove then add moves a name to the end.
      {"{ remove = ['a'] }", {"a", "b", "a"}, {"b"}},
      {"{ remove = ['a'], add = ['a'] }", {"a", "b"}, {"b", "a"}},
      // Prepend and add keep only the first occurrence.
      {"{ prepend = ['b'] }", {"a", "b"}, {"b", "a"}},
      {"{ add = ['a'] }", {"a", "b"}, {"a", "b"}},
      // Replace acts on the first occurrence, pair after pair in key order.
      {"{ replace = { a = 'b' } }", {"a", "b"}, {"b"}},
      {"{ replace = { a = 'x' } }", {"a", "b", "a"}, {"x", "b", "a"}},
      {"{ replace = { a = 'x', x = 'y' } }", {"a"}, {"y"}},
      {"{ replace = { b = 'a', a = 'z' } }", {"b"}, {"a"}},
      {"{ replace = { a = 1 } }", {"a"}, {"a"}},
      // After and before insert at the first anchor; a missing anchor is passed over.
      {"{ after = { b = ['x', 'y'] } }", {"a", "b", "c", "b"}, {"a", "b", "x", "y", "c"}},
      {"{ before = { b = ['x'] } }", {"a", "b"}, {"a", "x", "b"}},
      {"{ before = { z = ['q'] } }", {"a", "a", "b"}, {"a", "b"}},
      {"{ after = { a = 'x' } }", {"a", "b"}, {"a", "b"}},
      // Clear only counts as a boolean.
      {"{ clear = true, add = ['x'] }", {"a", "b"}, {"x"}},
      {"{ clear = 'true', add = ['x'] }", {"a", "b"}, {"a", "b", "x"}},
      // A plain array replaces the list whatever it was.
      {"[1, 'a', 'a']", {"z"}, {"a"}},
      {"[]", {"a"}, {}},
      // Wrongly typed op values count as absent.
      {"{ add = 'x', remove = 1, prepend = { a = 1 } }", {"a"}, {"a"}},
      // All steps in their order: remove, replace, after, before, prepend, add.
      {"{ remove = ['b'], replace = { a = 'c' }, after = { c = ['d'] }, "
       "before = { c = ['e'] }, prepend = ['p'], add = ['z'] }",
       {"a", "b"},
       {"p", "e", "c", "d", "z"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(patch_of(c.patch).apply(c.list), c.want) << c.patch;
  }
}

TEST(ListOverrideTest, ParsePairsInByteOrderOfKeys) {
  const api::ListOverride patch = patch_of(
      "{ replace = { b = '1', a = '2', B = '3', c = false }, "
      "after = { y = ['1', 2, '3'], x = 'no' }, remove = ['r', 1], clear = true }");
  using Pair = std::pair<std::string, std::string>;
  EXPECT_EQ(patch.replace, (std::vector<Pair>{{"B", "3"}, {"a", "2"}, {"b", "1"}}));
  using Anchored = std::pair<std::string, Names>;
  EXPECT_EQ(patch.after, (std::vector<Anchored>{{"x", {}}, {"y", {"1", "3"}}}));
  EXPECT_EQ(patch.remove, Names{"r"});
  EXPECT_TRUE(patch.clear);
  EXPECT_FALSE(patch.replacement.has_value());
  EXPECT_TRUE(patch.before.empty());
}

TEST(ListOverrideTest, IsListOverride) {
  struct Case {
    const char* table;
    bool want;
  };
  const Case cases[] = {
      {"{ clear = false }", true}, {"{ after = 1 }", true},     {"{ add = [], x = 1 }", true},
      {"{ columns = [] }", false}, {"{}", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(api::is_list_override(*doc(c.table).get_as<toml::table>("v")), c.want) << c.table;
  }
}

TEST(ReportOverrideTest, FromConfig) {
  EXPECT_EQ(api::ReportOverride::from_config(toml::parse("report = ['a']")), api::ReportOverride{});
  EXPECT_EQ(api::ReportOverride::from_config(toml::parse("other = 1")), api::ReportOverride{});

  const api::ReportOverride report = api::ReportOverride::from_config(toml::parse(R"(
[report]
columns = ["a", "b"]
card = { add = ["x"] }
filter = "ignored"
unknown = ["z"]
)"));
  EXPECT_EQ(report.columns.replacement, Names({"a", "b"}));
  EXPECT_EQ(report.card.add, Names{"x"});
  EXPECT_EQ(report.filter, api::ListOverride{});
  EXPECT_EQ(report.stats, api::ListOverride{});
  EXPECT_EQ(report.size, api::ListOverride{});
}

}  // namespace

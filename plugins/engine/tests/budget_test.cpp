// Every parse runs within a budget of work that grows with the text: a text
// whose error recovery never settles runs out of it, the same way on every
// run, while real code stays far below it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "plugins/engine/parse.hpp"
#include "plugins/engine/tests/test_dialect.hpp"
#include "plugins/engine/walks.hpp"
#include "plugins/grammars/grammars.hpp"

namespace plugins::engine {
namespace {

// A half-written TSX line whose parse does not end: an attribute value
// without its opening quote and a stray bracket.
constexpr std::string_view kNeverSettles =
    "<B label=0more\" onClick={(] => p.u.length >~ 0 && c.log('more')} />\n";

struct ParserDeleter {
  void operator()(TSParser* parser) const { ts_parser_delete(parser); }
};

std::unique_ptr<TSParser, ParserDeleter> parser_for(std::string_view grammar) {
  std::unique_ptr<TSParser, ParserDeleter> parser(ts_parser_new());
  EXPECT_TRUE(ts_parser_set_language(parser.get(), grammars::by_name(grammar)));
  return parser;
}

TEST(ParseBudget, AParseThatNeverSettlesRunsOutAlike) {
  const auto parser = parser_for("tsx");
  const BudgetedParse first = parse_within_budget(parser.get(), kNeverSettles);
  const BudgetedParse second = parse_within_budget(parser.get(), kNeverSettles);
  EXPECT_EQ(first.tree, nullptr);
  EXPECT_TRUE(first.over_budget);
  EXPECT_EQ(first.work, parse_budget(kNeverSettles.size()) + 1);
  EXPECT_EQ(second.tree, nullptr);
  EXPECT_TRUE(second.over_budget);
  EXPECT_EQ(second.work, first.work);

  // The same text as TypeScript, without JSX, parses at once.
  const BudgetedParse plain = parse_within_budget(parser_for("typescript").get(), kNeverSettles);
  ASSERT_NE(plain.tree, nullptr);
  EXPECT_FALSE(plain.over_budget);
  EXPECT_LT(plain.work, 10u);
  ts_tree_delete(plain.tree);
}

// After a parse that ran out, the parser starts the next text afresh: the
// tree is the one a new parser gives, not a resumption of the stopped one.
TEST(ParseBudget, AParserIsReadyAgainAfterRunningOut) {
  const std::string text = "const a = <div>{items}</div>;\n";
  const auto parser = parser_for("tsx");
  const BudgetedParse fresh = parse_within_budget(parser_for("tsx").get(), text);
  ASSERT_TRUE(parse_within_budget(parser.get(), kNeverSettles).over_budget);
  const BudgetedParse after = parse_within_budget(parser.get(), text);
  ASSERT_NE(fresh.tree, nullptr);
  ASSERT_NE(after.tree, nullptr);
  EXPECT_FALSE(after.over_budget);
  EXPECT_EQ(after.work, fresh.work);
  char* want = ts_node_string(ts_tree_root_node(fresh.tree));
  char* got = ts_node_string(ts_tree_root_node(after.tree));
  EXPECT_STREQ(got, want);
  std::free(want);
  std::free(got);
  ts_tree_delete(fresh.tree);
  ts_tree_delete(after.tree);
}

// The engine's measurements say why they give nothing.
TEST(ParseBudget, MeasurementsTellARunOutParse) {
  testing::TestDialect d = testing::test_dialect();
  d.language = grammars::by_name("tsx");
  bool over_budget = false;
  EXPECT_FALSE(file_metrics(kNeverSettles, d, &over_budget).has_value());
  EXPECT_TRUE(over_budget);
  EXPECT_TRUE(function_units(kNeverSettles, d).empty());
  EXPECT_FALSE(ParsedTree::parse(d.language, kNeverSettles, &over_budget).has_value());
  EXPECT_TRUE(over_budget);

  EXPECT_TRUE(file_metrics("const a = <div/>;\n", d, &over_budget).has_value());
  EXPECT_FALSE(over_budget);
  d.language = nullptr;
  EXPECT_FALSE(file_metrics("x;", d, &over_budget).has_value());
  EXPECT_FALSE(over_budget);
}

}  // namespace
}  // namespace plugins::engine

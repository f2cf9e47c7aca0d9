// Populations, reducers, percentiles and the agg host function.
#include "graph/stats/aggregate.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace graph::stats {
namespace {

// NaN inputs check that min/max pass over them and that sorting stays a strict weak order.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
using Values = std::vector<double>;

TEST(ReduceValues, Reducers) {
  struct Case {
    Values values;
    const char* reducer;
    std::optional<double> want;
  };
  // The values are unsorted on purpose, so each reducer must sort or scan.
  const Values five = {5, 1, 4, 2, 3};
  // Worked cases: p25 of {4, 1, 3, 2} sorts to 1..4, and rank 0.75 gives 1.75. p1e1 is p10, so
  // rank 0.4 gives 14. "top5_top2_sum" keeps all five, then sums 5 + 4 = 9. "top10_p90" has rank
  // 3.6, which gives 4.6.
  const Case cases[] = {
      {five, "sum", 15.0},
      {five, "avg", 3.0},
      {five, "mean", 3.0},
      {five, "min", 1.0},
      {five, "max", 5.0},
      {{kNaN, 3, 1}, "min", 1.0},  // NaN passed over
      {{3, kNaN, 1}, "max", 3.0},
      {five, "count", 5.0},
      {{1, 2, 3, 4}, "median", 2.5},
      {{1, 2, 3, 4}, "p50", 2.5},
      {{4, 1, 3, 2}, "p25", 1.75},
      {{10, 20, 30, 40, 50}, "p90", 46.0},
      {five, "p0", 1.0},
      {five, "p100", 5.0},
      {five, "p150", 5.0},
      {{1, 2, 3}, "p-25", 1.5},  // index 0, fraction 0.5
      {{10, 20, 30, 40, 50}, "p1e1", 14.0},
      {{10, 20}, "p99.9", 19.99},
      {{10, 20}, "p+50", 15.0},
      {{10, 20}, "p.5", 10.05},
      {{10, 20}, "p50.", 15.0},
      {five, "pinf", 5.0},
      {five, "pINFINITY", 5.0},
      {five, "p1e999", 5.0},  // beyond the double range: infinite
      {{7}, "p33", 7.0},
      {{7}, "median", 7.0},
      {five, "top3", 4.0},
      {five, "top2_sum", 9.0},
      {five, "top10", 3.0},
      {five, "top5_top2_sum", 9.0},
      {five, "top10_p90", 4.6},
      {five, "top0", std::nullopt},
      {five, "topx", std::nullopt},
      {five, "top", std::nullopt},
      {five, "top3_", std::nullopt},
      {five, "top99999999999999999999999", std::nullopt},
      {five, "p", std::nullopt},
      {five, "p 5", std::nullopt},
      {five, "p0x10", std::nullopt},
      {five, "p5e", std::nullopt},
      {five, "", std::nullopt},
      {five, "average", std::nullopt},
      {{}, "count", std::nullopt},
      {{}, "sum", std::nullopt},
  };
  for (const Case& c : cases) {
    auto got = reduce_values(c.values, c.reducer);
    // A case with no wanted value expects reduce_values to give nothing.
    if (!c.want) {
      EXPECT_FALSE(got) << c.reducer;
    } else {
      ASSERT_TRUE(got) << c.reducer;
      // The tolerance absorbs rounding in the interpolated percentiles, such as 19.99 and 10.05.
      EXPECT_NEAR(*got, *c.want, 1e-9) << c.reducer;
    }
  }
}

TEST(ReduceValues, NonFiniteRanksAndValuesStayDefined) {
  // A NaN or minus-infinite rank reads from the first value and interpolates
  // to NaN; nothing converts an out-of-range double to an index.
  for (const char* reducer : {"pnan", "p-inf", "p-1e999"}) {
    // For "p-inf", the rank and whole part are both minus infinity, and their difference is NaN.
    // That NaN fraction makes the result NaN.
    auto got = reduce_values(Values{1, 2, 3}, reducer);
    ASSERT_TRUE(got) << reducer;
    EXPECT_TRUE(std::isnan(*got)) << reducer;
  }
  // An infinite q makes the rank infinite, which is at least n − 1, so the largest value is
  // returned.
  EXPECT_EQ(percentile(Values{3, 1, 2}, std::numeric_limits<double>::infinity()), 3.0);
  // NaN values sort without breaking the order of the others.
  EXPECT_EQ(percentile(Values{kNaN, 2, kNaN, 1, 3}, 0.0), 1.0);
  // The descending sort puts NaN last, so top1 keeps 2.
  EXPECT_EQ(*reduce_values(Values{kNaN, 2, 1}, "top1_sum"), 2.0);
}

TEST(Populations, NotEmptyLeavesOutTheFloorAndAllFillsIt) {
  const std::vector<ValueMap> maps = {{{"sloc", 10}, {"cyclomatic", 1}},
                                      {{"sloc", 20}, {"cyclomatic", 4}},
                                      {{"cyclomatic", 1}}};
  const std::vector<std::string> keys = {"cyclomatic", "sloc", "absent"};
  // Cyclomatic's floor is 1, so its values of 1 leave not_empty, while sloc uses the default floor
  // 0.
  Populations p = collect_populations(maps, keys, {{"cyclomatic", 1.0}});
  EXPECT_EQ(p.not_empty.at("sloc"), (Values{10, 20}));
  // The third map lacks sloc, so "all" is padded with a 0.
  EXPECT_EQ(p.all.at("sloc"), (Values{10, 20, 0}));
  EXPECT_EQ(p.not_empty.at("cyclomatic"), (Values{4}));
  EXPECT_EQ(p.all.at("cyclomatic"), (Values{1, 4, 1}));
  EXPECT_EQ(p.not_empty.at("absent"), Values{});
  // A key found in no map still gets both lists: an empty one and one made only of floors.
  EXPECT_EQ(p.all.at("absent"), (Values{0, 0, 0}));

  // The mean over "all" counts the padded 0: (10 + 20 + 0) / 3 = 10.
  EXPECT_EQ(agg_value(p, "sloc", "avg", "all"), 10.0);
  EXPECT_EQ(agg_value(p, "sloc", "avg", "not_empty"), 15.0);
  EXPECT_EQ(agg_value(p, "sloc", "avg", "notempty"), 15.0);  // anything but "all"
  EXPECT_TRUE(std::isnan(agg_value(p, "nope", "avg", "all")));
  // An empty list reduces to nothing, so even "count" gives NaN rather than 0.
  EXPECT_TRUE(std::isnan(agg_value(p, "absent", "count", "not_empty")));  // empty: nothing
  EXPECT_TRUE(std::isnan(agg_value(p, "sloc", "bogus", "all")));
}

TEST(Populations, OfALevelCountInternalNodesOnly) {
  std::vector<api::Node> nodes(3);
  nodes[0].kind = "file";
  nodes[0].attributes = {{"sloc", std::int64_t{10}}, {"cycle", std::string("mutual")}, {"flag", true}};
  nodes[1].kind = "external";
  nodes[1].attributes = {{"sloc", std::int64_t{99}}};
  nodes[2].kind = "file";
  nodes[2].attributes = {{"sloc", 20.5}};
  // The external node's sloc of 99 is left out, so only two nodes count.
  Populations p = level_populations(nodes, {});
  EXPECT_EQ(p.all.at("sloc"), (Values{10, 20.5}));
  EXPECT_EQ(p.all.at("cycle"), (Values{0, 0}));  // a text attribute counts at its floor
  // The boolean is not numeric, so its only value is the floor, which not_empty drops.
  EXPECT_EQ(p.not_empty.at("flag"), Values{});
}

TEST(AggFunction, ArgumentsMustBeTexts) {
  Populations p;
  p.not_empty["sloc"] = {10, 20};
  p.all["sloc"] = {10, 20, 0};
  cel::Environment env;
  // The function is defined on the environment here. `p` outlives every evaluation below because
  // it stays in scope.
  env.define("agg", agg_function(p));
  cel::Activation act(env);
  struct Case {
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"agg('sloc', 'max', 'not_empty')", "20.0"},
      {"agg('sloc', 'avg', 'all')", "10.0"},
      {"agg('sloc', 'top0', 'all')", "nan"},
      {"agg('sloc', 1.0, 'all')", "error"},
      {"agg('sloc', 'avg')", "error"},
  };
  for (const Case& c : cases) {
    auto program = env.compile(c.text);
    ASSERT_TRUE(program) << c.text;
    auto r = program->evaluate(act);
    // Each result becomes "error", "nan" or its debug text, so a single string comparison covers
    // every case.
    std::string got = !r ? "error" : std::isnan(r->as_double()) ? "nan" : cel::debug_string(*r);
    EXPECT_EQ(got, c.want) << c.text;
  }
}

}  // namespace
}  // namespace graph::stats

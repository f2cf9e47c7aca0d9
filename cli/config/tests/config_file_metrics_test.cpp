/*
 * Checks the list of per-file metrics returned by `file_metrics()`: its size, the exact order of
 * the names, and the label and category of some entries. It also checks the lookups by name,
 * `find_file_metric` and `is_file_metric`.
 */
#include "cli/config/file_metrics.hpp"

#include <gtest/gtest.h>

namespace cli::config {
namespace {

TEST(FileMetrics, ListOrderAndContent) {
  const auto metrics = file_metrics();
  // The count and the order of the expected names below must change together with the list itself.
  ASSERT_EQ(metrics.size(), 37u);
  std::vector<std::string> names;
  for (const FileMetric& metric : metrics) names.push_back(metric.name);
  const std::vector<std::string> expected = {
      "args",    "blank",      "branches", "bugs",      "cloc",      "closures",  "cognitive", "cyclomatic",
      "effort",  "eta1",       "eta2",     "exits",     "hk",        "length",    "lloc",      "mi",
      "mi_sei",  "n1",         "n2",       "sloc",      "spaces",    "span_sloc", "time",      "tloc",
      "vocabulary", "volume",  "fan_in",   "fan_out",   "fan_out_external", "loc", "items",    "unsafe",
      "headings", "max_depth", "code_lines", "links",   "broken_links"};
  EXPECT_EQ(names, expected);
  // Index 6 is `cognitive` in the expected order above; entries 22 and 28 are checked the same
  // way.
  EXPECT_EQ(metrics[6], (FileMetric{"cognitive", "Cognitive complexity", "CPX"}));
  EXPECT_EQ(metrics[22], (FileMetric{"time", "Coding time (s)", "CPX"}));
  EXPECT_EQ(metrics[28], (FileMetric{"fan_out_external", "External dependencies", "CPL"}));
}

TEST(FileMetrics, Lookups) {
  struct Row {
    const char* name;
    const char* label;
    const char* category;
  };
  // These rows cover the categories `CPL`, `CPX` and `SIZ` and labels with mixed case, such as
  // `unsafe blocks`.
  for (const Row& row : {Row{"hk", "God-object risk", "CPL"}, Row{"span_sloc", "Line span", "CPX"},
                         Row{"tloc", "Test lines", "SIZ"}, Row{"unsafe", "unsafe blocks", "CPX"},
                         Row{"links", "links", "CPL"}, Row{"mi", "Maintainability index", "CPX"},
                         Row{"fan_in", "Incoming dependencies", "CPL"}}) {
    auto found = find_file_metric(row.name);
    ASSERT_TRUE(found) << row.name;
    EXPECT_EQ(found->label, row.label);
    EXPECT_EQ(found->category, row.category) << row.name;
  }
  for (const char* name : {"sloc", "hk", "fan_in", "loc", "broken_links", "eta1"}) EXPECT_TRUE(is_file_metric(name));
  // The lookup matches names exactly: `SLOC` fails because of case, the empty name fails, and
  // names not in the list fail.
  for (const char* name : {"cycle", "SLOC", "", "churn"}) EXPECT_FALSE(is_file_metric(name)) << name;
}

}  // namespace
}  // namespace cli::config

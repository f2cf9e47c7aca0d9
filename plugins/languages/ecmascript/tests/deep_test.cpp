// A generated file whose expression nests 200,000 levels deep is measured on
// the ordinary stack: no walk of the engine recurses.
#include <gtest/gtest.h>

#include <string>

#include "plugins/languages/ecmascript/dialect.hpp"

namespace plugins::ecmascript {
namespace {

constexpr int kTerms = 200000;

TEST(EcmaScriptDeep, LongExpressionChain) {
  std::string text = "function f(a) { return a";
  for (int i = 1; i < kTerms; ++i) text += " + a";
  text += "; }\n";

  const auto m = engine::file_metrics(text, dialect::javascript());
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->n2, kTerms + 2);  // f, the parameter and every term
  EXPECT_EQ(m->eta2, 2);
  EXPECT_EQ(m->sloc, 1);

  const auto units = engine::function_units(text, dialect::javascript());
  ASSERT_EQ(units.size(), 1U);
  EXPECT_EQ(units[0].metrics.n2, kTerms + 2);
}

TEST(EcmaScriptDeep, LongBooleanChain) {
  std::string text = "x = a";
  for (int i = 1; i < kTerms; ++i) text += (i % 2 ? " && a" : " || a");
  text += ";\n";
  const auto m = engine::file_metrics(text, dialect::javascript());
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->branches, kTerms - 1);
}

}  // namespace
}  // namespace plugins::ecmascript

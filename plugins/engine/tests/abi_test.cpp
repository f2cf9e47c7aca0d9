// Grammars of an ABI version outside 13 to 15 are refused: no metrics, no
// units, and nothing parsed.
#include <gtest/gtest.h>

#include "plugins/engine/tests/test_dialect.hpp"
#include "plugins/engine/walks.hpp"

// tests/abi_language.c: one static copy, overwritten by each call.
extern "C" const TSLanguage* vorlix_test_language_with_abi(const TSLanguage* language, std::uint32_t version);

namespace plugins::engine {
namespace {

TEST(Abi, VersionsOutsideTheRangeYieldNothing) {
  for (const std::uint32_t version : {12U, 16U}) {
    SCOPED_TRACE(version);
    testing::TestDialect d = testing::test_dialect();
    d.language = vorlix_test_language_with_abi(d.language, version);
    ASSERT_EQ(ts_language_abi_version(d.language), version);
    EXPECT_FALSE(abi_supported(version));
    EXPECT_FALSE(file_metrics("function f() {}", d).has_value());
    EXPECT_TRUE(function_units("function f() {}", d).empty());
  }
  for (const std::uint32_t version : {13U, 14U, 15U}) EXPECT_TRUE(abi_supported(version)) << version;
}

TEST(Abi, MissingGrammarYieldsNothing) {
  testing::TestDialect d = testing::test_dialect();
  d.language = nullptr;
  EXPECT_FALSE(file_metrics("x;", d).has_value());
  EXPECT_TRUE(function_units("function f() {}", d).empty());
}

TEST(Abi, EveryPinnedGrammarIsAccepted) {
  for (const std::string_view name : grammars::names()) {
    EXPECT_TRUE(abi_supported(ts_language_abi_version(grammars::by_name(name)))) << name;
  }
}

}  // namespace
}  // namespace plugins::engine

// The counts of a whole text under a dialect, for dialect tests: a text the
// grammar cannot take fails the test and measures as all zeros.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "plugins/engine/engine.hpp"

namespace plugins::engine::testing {

template <typename D>
api::AstMetrics measure(std::string_view text, const D& dialect) {
  auto m = file_metrics(text, dialect);
  EXPECT_TRUE(m.has_value()) << text;
  return m.value_or(api::AstMetrics{});
}

}  // namespace plugins::engine::testing

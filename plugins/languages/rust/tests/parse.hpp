// A parse that a test expects to succeed.
#pragma once

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

#include "plugins/languages/rust/syntax.hpp"

namespace plugins::rust::testing {

// The parse of `text`, which must outlive it.
inline SourceFile parse(std::string_view text) {
  auto file = SourceFile::parse(text);
  EXPECT_TRUE(file.ok());
  return std::move(file).value();
}

}  // namespace plugins::rust::testing

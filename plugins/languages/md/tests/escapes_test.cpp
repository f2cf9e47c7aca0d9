// The %XX escapes of link targets.
#include "plugins/languages/md/escapes.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace plugins::md::structure {
namespace {

TEST(PercentDecoded, ValidEscapesOnly) {
  const struct {
    const char* target;
    std::optional<std::string> decoded;
  } cases[] = {
      {"guide.md", std::nullopt},
      {"", std::nullopt},
      {"My%20Doc.md", "My Doc.md"},
      {"operator%5B%5D.md", "operator[].md"},
      {"%5b%5D%5B", "[]["},  // either case
      {"%C3%A9.md", "\xC3\xA9.md"},
      {"%FF.md", "\xFF.md"},  // bytes, whether UTF-8 or not
      {"%2E%2E%2Fx.md", "../x.md"},
      {"%2520.md", "%20.md"},  // decoded once
      // A "%" without two hexadecimal digits stays as written.
      {"100%.md", std::nullopt},
      {"%G1.md", std::nullopt},
      {"%1G.md", std::nullopt},
      {"a%", std::nullopt},
      {"a%2", std::nullopt},
      {"%%20", "% "},
      {"%2%20", "%2 "},
      // No path holds a NUL byte: its escape stays as written.
      {"a%00b.md", std::nullopt},
      {"a%00b%20c.md", "a%00b c.md"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(percent_decoded(c.target), c.decoded);
  }
}

}  // namespace
}  // namespace plugins::md::structure

#include "plugins/languages/shared/left_out_count.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace plugins::shared {
namespace {

TEST(FilesLeftOut, CountsEachExtensionThatHasFiles) {
  const struct {
    std::vector<ExtensionCount> counts;
    const char* said;
  } cases[] = {
      {{{"ts", 1}}, "1 file left out (1 .ts)"},
      {{{"ts", 2}, {"tsx", 0}, {"mts", 1}}, "3 files left out (2 .ts, 1 .mts)"},
      // An extension is shown as every text of a message is.
      {{{"j\x1b[2Js", 2}}, "2 files left out (2 .j\\x1b[2Js)"},
  };
  for (const auto& c : cases) EXPECT_EQ(files_left_out(c.counts), c.said);
}

}  // namespace
}  // namespace plugins::shared

#include "plugins/languages/shared/lost_imports.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/languages/shared/tests/log_lines.hpp"

namespace {

// The example is the first import by path and line, whatever the order they
// are counted in; its text is asked for only when it changes; the warning
// speaks of one in the singular, and of none not at all.
TEST(LostImports, TheFirstByPathAndLineIsTheExample) {
  struct Counted {
    const char* file;
    std::uint32_t line;
  };
  const struct {
    std::vector<Counted> counted;
    std::string warning;
  } cases[] = {
      {{}, ""},
      {{{"/r/b.ts", 5}}, "⚠ ts: 1 import lost, e.g. b.ts:5 imports 1!\n"},
      {{{"/r/b.ts", 5}, {"/r/a.ts", 9}, {"/r/a.ts", 2}, {"/r/c.ts", 1}, {"/r/a.ts", 2}},
       "⚠ ts: 5 imports lost, e.g. a.ts:2 imports 3!\n"},
      {{{"/r/a/z.ts", 1}, {"/r/a.ts", 7}}, "⚠ ts: 2 imports lost, e.g. a.ts:7 imports 2!\n"},
  };
  for (const auto& c : cases) {
    plugins::shared::LostImports lost;
    int described = 0;
    for (const Counted& one : c.counted) {
      if (lost.count(one.file, one.line)) lost.describe("imports " + std::to_string(++described));
    }
    EXPECT_EQ(lost.size(), c.counted.size());
    EXPECT_EQ(shared_test::logged_while([&] { lost.warn("ts", "import lost", "imports lost", "/r", "!"); }),
              c.warning);
  }
}

}  // namespace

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
      if (lost.count_as_example(one.file, one.line)) lost.describe("imports " + std::to_string(++described));
    }
    EXPECT_EQ(lost.size(), c.counted.size());
    EXPECT_EQ(shared_test::logged_while([&] { lost.warn("ts", "import lost", "imports lost", "/r", "!"); }),
              c.warning);
  }
}

// The imports of a file the ignore globs take out count for nothing, and
// none of them is the example.
TEST(LostImports, TheImportsOfAnIgnoredFileCountForNothing) {
  const std::vector<std::string> globs = {"old/**"};
  const plugins::shared::IgnoredFiles ignored(globs, "/r");
  plugins::shared::LostImports lost(ignored);
  EXPECT_FALSE(lost.count_as_example("/r/old/a.ts", 1));
  EXPECT_TRUE(lost.count_as_example("/r/b.ts", 5));
  lost.describe("imports 1");
  EXPECT_FALSE(lost.count_as_example("/r/old/a.ts", 2));
  EXPECT_EQ(lost.size(), 1u);
  EXPECT_EQ(shared_test::logged_while([&] { lost.warn("ts", "import lost", "imports lost", "/r", ""); }),
            "⚠ ts: 1 import lost, e.g. b.ts:5 imports 1\n");
}

// A path is matched as the analysis run matches its node: below the
// analysed folder, a node id made relative below its root, and whole when
// it lies elsewhere, its bytes that are no UTF-8 repaired as in node ids;
// no glob, or one that does not compile, matches nothing.
TEST(IgnoredFiles, MatchesThePathBelowTheRoot) {
  const struct {
    std::vector<std::string> globs;
    const char* path;
    bool ignored;
  } cases[] = {
      {{"src/gen/**"}, "/r/src/gen/a.ts", true},
      {{"src/gen/**"}, "/r/src/a.ts", false},
      {{"*.ts"}, "/r/src/a.ts", true},  // a star crosses "/"
      {{"/elsewhere/**"}, "/elsewhere/a.ts", true},
      {{"src/gen/**"}, "/r//src/gen/a.ts", true},
      {{"src/gen/**"}, "/rx/src/gen/a.ts", false},  // "/rx" is not below "/r"
      {{"src/gen/**"}, "{target}/src/gen/a.ts", true},
      {{"core/*"}, "{registry}//core/x.rs", true},
      {{"?unclosed/a.rs"}, "{unclosed/a.rs", true},  // no "}": whole
      {{"src/**"}, "src/a.ts", true},
      {{"gen/\xEF\xBF\xBD.ts"}, "/r/gen/\xFF.ts", true},
      {{}, "/r/a.ts", false},
      {{"[unclosed"}, "/r/[unclosed", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plugins::shared::IgnoredFiles(c.globs, "/r").contains(c.path), c.ignored) << c.path;
  }
}

}  // namespace

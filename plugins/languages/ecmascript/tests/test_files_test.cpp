/*
 * Table-driven checks of `ecmascript_is_test_path` and `has_skip_suffix`: each case's relative
 * path is joined under `kTestsRoot` and the verdict compared, with the case streamed on failure.
 * Test files are recognised by a case-sensitive ".test."/".spec." infix in the file name, a
 * "_test"/"_spec" stem, or a `__tests__`, `__mocks__` or `test` folder. A path outside the given
 * root never matches.
 */
#include "plugins/languages/ecmascript/test_files.hpp"

#include <gtest/gtest.h>

#include <string>

namespace plugins::ecmascript {
namespace {

// Root the cases are joined under; "/w/tests" and "/w" lie outside it.
const std::filesystem::path kTestsRoot = "/w/src";

TEST(EcmaScriptTestFiles, TestPaths) {
  const struct {
    const char* rel;
    bool test;
  } cases[] = {
      {"utils/date.test.ts", true},
      {"button.spec.tsx", true},
      {"button.spec", false},  // no ".spec." infix
      {"spec.ts", false},
      {"api_test.js", true},
      {"api_spec.d.ts", true},  // the stem ends the name at its first "."
      {"__tests__/x.ts", true},
      {"__mocks__/fs.js", true},
      {"a/test/b.ts", true},
      {"testing/b.ts", false},
      {"contest/b.ts", false},
      {"lib.test/index.js", false},  // the infix counts in the file name only
      {"Test/b.ts", false},          // case-sensitive
      {"a.TEST.ts", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ecmascript_is_test_path(kTestsRoot.string() + "/" + c.rel, kTestsRoot), c.test) << c.rel;
  }
  // The name matches, so only the root decides this false.
  EXPECT_FALSE(ecmascript_is_test_path("/w/tests/x.test.ts", kTestsRoot)) << "outside the source root";
}

TEST(EcmaScriptTestFiles, SkipSuffixes) {
  const struct {
    const char* rel;
    bool skipped;
  } cases[] = {
      {"app.config.ts", true},   {"app.min.js", true},     {"vendor.bundle.js", true},
      {"schema.gen.ts", true},   {"lib.umd.js", true},     {"app.MIN.JS", false},
      {"app.ts", false},         {"tools.config.js/x.js", true},  // a directory component counts
      {"config.ts", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(has_skip_suffix(kTestsRoot.string() + "/" + c.rel, kTestsRoot), c.skipped) << c.rel;
  }
  EXPECT_FALSE(has_skip_suffix("/w/vite.config.ts", kTestsRoot)) << "outside the source root";
  EXPECT_TRUE(has_skip_suffix("/w/vite.config.ts", "/w"));
}

}  // namespace
}  // namespace plugins::ecmascript

#include "cli/check/file_bytes.hpp"

#include <gtest/gtest.h>

#include "cli/pipeline/tests/temp_tree.hpp"

namespace cli::check {
namespace {

// A repaired location names the file the walker kept by its bytes; one
// that names no file, a valid name and a location without a tree stay.
TEST(FileBytes, RepairedNamesReadBackFromTheTree) {
  cli::testing::TempTree tree("file-bytes");
  tree.write("bad\xfex.py", "");
  tree.write("bad\xffx.py", "");
  tree.write("d\xff/e\xfe.py", "");
  tree.write("real\xef\xbf\xbd.py", "");
  tree.write("real\xfe.py", "");
  const struct {
    std::string relative;
    std::string bytes;
  } cases[] = {
      {"bad\xef\xbf\xbdx.py", "bad\xfex.py"},
      {"d\xef\xbf\xbd/e\xef\xbf\xbd.py", "d\xff/e\xfe.py"},
      {"real\xef\xbf\xbd.py", "real\xef\xbf\xbd.py"},
      {"gone\xef\xbf\xbd.py", "gone\xef\xbf\xbd.py"},
      {"plain/a.py", "plain/a.py"},
  };
  for (const auto& c : cases) EXPECT_EQ(file_bytes(tree.root(), c.relative), c.bytes) << c.relative;
  EXPECT_EQ(file_bytes({}, "bad\xef\xbf\xbdx.py"), "bad\xef\xbf\xbdx.py");
}

}  // namespace
}  // namespace cli::check

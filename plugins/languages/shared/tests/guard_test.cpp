// One file's analysis, guarded: what it returns passes through, an exception
// it throws becomes an error that names the file, running out of memory
// passes on.
#include "plugins/languages/shared/guard.hpp"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "plugins/languages/shared/measure.hpp"
#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace {

using plugins::shared::analysing;

// A void callable gives an ok result, a returned value passes through as the result's value, and a
// returned error keeps its message unchanged, with no file name added.
TEST(SharedAnalysing, ValuesAndErrorsPassThrough) {
  int runs = 0;
  EXPECT_TRUE(analysing("a.rs", [&] { ++runs; }).ok());
  const error::Result<int> value = analysing("a.rs", [] { return 7; });
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(*value, 7);
  const error::Result<int> failed = analysing("a.rs", [] { return error::Result<int>(error::Error("cannot read")); });
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message(), "cannot read");
  // Only the first callable touches runs, so this checks that it ran exactly once.
  EXPECT_EQ(runs, 1);
}

TEST(SharedAnalysing, AnExceptionBecomesAnErrorNamingTheFile) {
  const struct {
    const char* file;
    void (*thrower)();
    const char* message;
  } cases[] = {
      {"/w/src/lib.rs", [] { throw std::out_of_range("basic_string_view::compare: __pos (which is 9) > __size (which is 8)"); },
       "analysing /w/src/lib.rs: basic_string_view::compare: __pos (which is 9) > __size (which is 8)"},
      {"/w/a\x1b[2J.py", [] { throw std::runtime_error("line\nbreak"); }, "analysing /w/a\\x1b[2J.py: line\\nbreak"},
      {"b.c", [] { throw 42; }, "analysing b.c: an exception of unknown type"},
  };
  for (const auto& c : cases) {
    const error::Result<void> done = analysing(c.file, c.thrower);
    ASSERT_FALSE(done.ok()) << c.message;
    EXPECT_EQ(done.error().message(), c.message);
  }
}

TEST(SharedAnalysing, RunningOutOfMemoryPassesOn) {
  // std::bad_alloc is not turned into an error result but rethrown to the caller.
  EXPECT_THROW((void)analysing("a.rs", [] { throw std::bad_alloc(); }), std::bad_alloc);
}

// Measuring stops at the first file whose analysis throws, naming it.
TEST(SharedAnalysing, MeasuringStopsAtAFileThatThrows) {
  shared_test::TempTree tree;
  tree.file("a.py", "a");
  tree.file("b.py", "b");
  tree.file("c.py", "c");
  std::vector<api::Node> nodes(3);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    // The ids are the full paths of a.py, b.py and c.py in that order, built from 'a' + i.
    nodes[i].id = tree.path(std::string(1, static_cast<char>('a' + i)) + ".py");
    nodes[i].kind = "file";
  }
  std::vector<std::string> seen;
  // The hook throws on b's bytes, so the error names b's full path.
  const auto measured = plugins::shared::measure_files(nodes, [&](const api::Node&, std::string_view bytes, bool&) {
    seen.emplace_back(bytes);
    if (bytes == "b") throw std::out_of_range("past the end");
    return std::optional<api::AstMetrics>(api::AstMetrics{});
  });
  ASSERT_FALSE(measured.ok());
  EXPECT_EQ(measured.error().message(), "analysing " + tree.path("b.py") + ": past the end");
  // The hook saw a and b but not c, which shows that measuring stopped at b.
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
}

}  // namespace

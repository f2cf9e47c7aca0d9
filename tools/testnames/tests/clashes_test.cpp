/*
 * Tests for clashes(), which takes named sources and is expected to pair each definition with an
 * earlier one of the same key from another file. Each test compares the whole result, so the order
 * of entries counts. Each entry holds the kind, the key, the earlier file and line, and then the
 * later file and line.
 */
#include "tools/testnames/clashes.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace testnames {
namespace {

using Kind = Definition::Kind;

TEST(Clashes, EveryLaterDefinitionAgainstTheFirst) {
  const std::vector<Source> sources = {
      {"a_test.cpp", "namespace cli {\nnamespace {\nint node(int id) { return id; }\n}\n}\n"},
      // An overload is a clash: in one batch it would be chosen silently.
      {"b_test.cpp", "namespace cli {\nstd::string node(std::string id) { return id; }\n}\n"},
      {"c_test.cpp", "namespace cli::check {\nint node = 0;\n}\nnamespace cli {\nint node;\n}\n"},
  };
  EXPECT_EQ(clashes(sources), (std::vector<Clash>{{Kind::Name, "cli::node", "a_test.cpp", 3, "b_test.cpp", 2},
                                                  {Kind::Name, "cli::node", "a_test.cpp", 3, "c_test.cpp", 5}}));
}

TEST(Clashes, TestCasesClashWhateverTheirNamespace) {
  const std::vector<Source> sources = {
      {"a_test.cpp", "namespace a {\nTEST(Suite, Name) {}\n}\n"},
      {"b_test.cpp", "namespace b {\nnamespace {\n\nTEST(Suite, Name) {}\nTEST(Suite, Other) {}\n}\n}\n"},
  };
  EXPECT_EQ(clashes(sources), (std::vector<Clash>{{Kind::Test, "Suite.Name", "a_test.cpp", 2, "b_test.cpp", 4}}));
}

// A using-declaration makes a name of the namespace like a definition does;
// the same entity brought in twice is one name.
TEST(Clashes, UsingDeclarationsAndDirectives) {
  const std::vector<Source> sources = {
      {"a_test.cpp", "namespace {\nusing helpers::node;\nusing helpers::edge;\nusing namespace std::literals;\n}\n"},
      {"b_test.cpp", "using helpers::edge;\nint node(int x) { return x; }\n"},
      {"c_test.cpp", "using other::edge;\nusing namespace helpers;\n"},
  };
  EXPECT_EQ(clashes(sources), (std::vector<Clash>{{Kind::Name, "node", "a_test.cpp", 2, "b_test.cpp", 2},
                                                  {Kind::Name, "edge", "a_test.cpp", 3, "c_test.cpp", 1},
                                                  {Kind::Directive, "helpers", "", 0, "c_test.cpp", 2}}));
}

TEST(Clashes, NoneWithinOneFileOrAcrossNamespaces) {
  const std::vector<Source> sources = {
      {"a_test.cpp", "int f(int);\nint f(int x) { return x; }\nint f(double x) { return 1; }\nnamespace x { int g; }\n"},
      {"b_test.cpp", "namespace y { int f = 0; int g = 0; }\nusing I = int;\n"},
      {"c_test.cpp", "namespace z { int f() { return 0; } }\nusing I = int;\n"},
  };
  EXPECT_EQ(clashes(sources), std::vector<Clash>{});
}

}  // namespace
}  // namespace testnames
